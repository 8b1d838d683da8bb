/*
 * Each system walks the live list kept by a component class and passes the phase's call on,
 * holding no state of its own, while registerSceneComponents enters the component types in the
 * global class registry and sets one file checker per asset kind.
 */
#include "engine/scene/scene_systems.h"

#include <memory>

#include "engine/animation/animator_component.h"
#include "engine/animation/humanoid_ragdoll.h"
#include "engine/content/content_library.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scene/model_asset.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/skinned_mesh_renderer.h"
#include "engine/terrain/terrain_component.h"

namespace wf {

void AnimationSystem::animate(float dt) {
  for (Animator* a : Animator::liveAnimators())
    a->animate(dt);
}

void ParticleUpdateSystem::animate(float dt) {
  for (ParticleEmitter* e : ParticleEmitter::liveEmitters())
    e->step(dt);
}

// Palettes are computed from the bones as they stand at this moment, so a bone moved later in the
// frame shows only after the next refresh.
void SkinPaletteSystem::render() {
  for (SkinnedMeshRenderer* r : SkinnedMeshRenderer::allRenderers())
    r->refreshPalette();
}

void registerSceneComponents() {
  auto& r = ClassRegistry::global();
  r.add<Animator>();
  r.add<HumanoidRagdoll>();
  r.add<ParticleEmitter>();
  r.add<TerrainComponent>();
  r.add<Light>();
  r.add<Camera>();
  r.add<MeshRenderer>();
  r.add<SkinnedMeshRenderer>();
  r.add<RenderSettingsSource>();
  registerAssetChecker(AnimatorAsset::kKind, checkAnimatorFile);
  registerAssetChecker(TerrainAsset::kKind, checkTerrainFile);
  registerAssetChecker(ModelAsset::kKind, checkModelFile);
  registerAssetChecker(TextureAsset::kKind, checkTextureFile);
}

}  // namespace wf
