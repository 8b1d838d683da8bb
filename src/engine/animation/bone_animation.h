// Skeletal clips on bone objects: binds the model clips of an animator's controller to the bones
// below the animator's object (found by the names of the model's nodes) and each frame writes
// the layers' blended poses into the bones' local transforms.
//
// Per bone, layer 0 sets the pose; each further layer blends its pose over it by the layer's
// weight, on the bones its mask lets it drive. Within a layer a crossfade blends the two states'
// poses. A clip that does not key a bone poses it at the model's rest pose; bones no playing clip
// keys are left as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/animator_state.h"
#include "engine/animation/bone_pose.h"
#include "engine/core/handle.h"

namespace wf {

class BoneAnimation {
 public:
  // Binds the controller's skeletal clips to the bones below `root`. A controller without
  // skeletal clips binds nothing.
  void bind(const AnimatorController& controller, const SceneObject& root);
  void clear();
  bool boundTo(const AnimatorController* controller) const { return controller_ == controller; }
  std::size_t boneCount() const { return bones_.size(); }
  // The bone object playing a model clip's track; null when no object has its node's name.
  SceneObject* boneOf(int modelClip, int track) const;

  // Samples every layer of `state` and writes the bones it poses.
  void apply(const AnimatorState& state);

 private:
  struct Bone {
    ObjectHandle object;
    BonePose rest;
  };
  // One clip's sample into `out` for every bone it keys; stamps them with `stamp`.
  void sampleClip(const ClipPlayback& clip, std::vector<BonePose>& out, std::uint32_t stamp,
                  std::vector<std::uint32_t>& stamps, std::vector<int>& touched);

  const AnimatorController* controller_ = nullptr;
  std::vector<Bone> bones_;
  std::vector<std::vector<int>> trackBones_;  // per model clip, per track: bone index or -1
  std::vector<std::uint8_t> inLayer_;         // bone * layerCount + layer: the mask lets it in
  std::size_t layerCount_ = 0;

  // Scratch of apply(), kept between frames so a frame allocates nothing.
  std::vector<BonePose> pose_, current_, next_;
  std::vector<std::uint32_t> poseStamp_, currentStamp_, nextStamp_;
  std::vector<int> touched_, written_;
  std::uint32_t stamp_ = 0;
};

}  // namespace wf
