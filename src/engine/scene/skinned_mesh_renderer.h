// Skinned characters: a model whose parts bend with a skeleton of bone objects. The bones are
// ordinary child objects (so the humanoid map, aim bones and the ragdoll move them); once a frame,
// after the animation phase and the late hooks, each renderer refreshes its joint palette from the
// bones' transforms and the renderer skins the vertices on the GPU with it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/affine.h"
#include "engine/core/reflection.h"
#include "engine/scene/asset_paths.h"
#include "engine/scene/model_asset.h"
#include "engine/scene/scene_components.h"

namespace wf {

class SkinnedMeshRenderer : public Component {
 public:
  WF_COMPONENT(SkinnedMeshRenderer);
  // A palette larger than this is refused at load: the shaders keep it in one uniform array.
  static constexpr int kMaxJoints = static_cast<int>(kMaxSkinJoints);

  // ---- designer fields ----
  WF_FIELD(ModelRef, model);
  WF_FIELD(std::vector<Material>, materials);  // one per model part; the last repeats
  WF_FIELD(bool, castShadows) = true;
  // Drawn into the shadow map only (a first-person body's shadow with no body in the view).
  WF_FIELD(bool, shadowsOnly) = false;
  WF_FIELD(bool, receiveShadows) = true;
  // The skeleton's top bone object; bones are found below it by name.
  WF_FIELD(ObjectHandle, rootBone);
  // Without a rootBone, the renderer makes the skeleton when it is created: one child object per
  // joint of the model's skin and per node above one, named as the model's nodes, in the model's
  // hierarchy and rest pose (children already there by those names are kept and posed).
  WF_FIELD(bool, createBones) = true;

  static std::vector<SkinnedMeshRenderer*> allRenderers();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // Makes the skeleton now when createBones is on and there is no rootBone yet (a ragdoll on
  // the same object asks before it looks for its bones). False when the model has no skin.
  WF_OP(ensureBones);
  bool ensureBones();

  // Column-major 4x4 matrices, one per joint of the model's skin, that carry a vertex from the
  // model's bind pose into this renderer's object space (bone world x inverse bind, expressed
  // relative to this object). Identity matrices until the first refresh.
  const std::vector<std::array<float, 16>>& jointPalette() const { return palette_; }
  std::vector<std::array<float, 16>>& mutableJointPalette() { return palette_; }
  // Recomputes the palette from the bones where they are now. A joint whose bone object is
  // missing keeps its place in the model's rest pose.
  WF_OP(refreshPalette);
  void refreshPalette();
  // The bone object of a palette entry; null when the skeleton has no such bone.
  SceneObject* jointObject(std::size_t joint) const;

 private:
  struct Joint {
    ObjectHandle object;
    int parent = -1;  // the joint whose bone is this bone's parent object, -1 when none is
    Affine inverseBind;
    Affine rest;  // the bone in model space at rest
  };
  const ModelData* loadedModel();
  void bindJoints();

  std::vector<std::array<float, 16>> palette_;
  std::shared_ptr<const ModelData> data_;
  std::string loadedPath_;
  int skin_ = -1;
  std::vector<Joint> joints_;
  std::vector<std::size_t> order_;  // joints, parents before children
  std::vector<Affine> relative_;    // scratch: each bone relative to this object
  ObjectHandle boundRoot_;
  bool bound_ = false;
};

}  // namespace wf
