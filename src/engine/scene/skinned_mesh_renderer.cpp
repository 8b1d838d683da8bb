#include "engine/scene/skinned_mesh_renderer.h"

#include "engine/scene/live_list.h"

namespace wf {
namespace {

LiveList<SkinnedMeshRenderer>& liveRenderers() {
  static LiveList<SkinnedMeshRenderer> list;
  return list;
}

}  // namespace

void SkinnedMeshRenderer::describe(Describe<SkinnedMeshRenderer>& d) {
  d.field("model", &SkinnedMeshRenderer::model);
  d.field("materials", &SkinnedMeshRenderer::materials);
  d.field("castShadows", &SkinnedMeshRenderer::castShadows);
  d.field("receiveShadows", &SkinnedMeshRenderer::receiveShadows);
  d.field("rootBone", &SkinnedMeshRenderer::rootBone);
}

std::vector<SkinnedMeshRenderer*> SkinnedMeshRenderer::allRenderers() {
  return liveRenderers().live();
}

void SkinnedMeshRenderer::onEnable() {
  liveRenderers().add(*this);
}

void SkinnedMeshRenderer::onDisable() {
  liveRenderers().remove(*this);
}

}  // namespace wf
