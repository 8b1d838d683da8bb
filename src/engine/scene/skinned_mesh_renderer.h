// Skinned characters: a model whose parts bend with a skeleton of bone objects. The bones are
// ordinary child objects (so the humanoid map, aim bones and the ragdoll move them); after the
// animation phase each renderer refreshes its joint palette from the bones' world transforms and
// the renderer skins the vertices on the GPU with it.
#pragma once

#include <array>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/scene/asset_paths.h"
#include "engine/scene/scene_components.h"

namespace wf {

class SkinnedMeshRenderer : public Component {
 public:
  WF_COMPONENT(SkinnedMeshRenderer);
  // A palette larger than this is refused at load: the shaders keep it in one uniform array.
  static constexpr int kMaxJoints = 64;

  WF_FIELD(ModelRef, model);
  WF_FIELD(std::vector<Material>, materials);  // one per model part; the last repeats
  WF_FIELD(bool, castShadows) = true;
  WF_FIELD(bool, receiveShadows) = true;
  // the skeleton's top bone object; bones are found below it by name
  WF_FIELD(ObjectHandle, rootBone);

  static std::vector<SkinnedMeshRenderer*> allRenderers();

  // Column-major 4x4 matrices, one per joint of the model's skin, that carry a vertex from the
  // model's bind pose into this renderer's object space (bone world x inverse bind, expressed
  // relative to this object). Identity matrices until the first refresh.
  const std::vector<std::array<float, 16>>& jointPalette() const { return palette_; }
  std::vector<std::array<float, 16>>& mutableJointPalette() { return palette_; }

  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<std::array<float, 16>> palette_;
};

}  // namespace wf
