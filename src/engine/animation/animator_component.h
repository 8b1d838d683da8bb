// The Animator component: runs a content-defined controller on its object. Game code drives it
// through parameters and triggers; when the current state plays a transform clip, the sampled
// pose becomes the object's local position and rotation (camera and weapon jump and land kicks);
// states that play a model's skeletal clip pose the bone objects below the object.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/animator_state.h"
#include "engine/animation/bone_animation.h"
#include "engine/core/reflection.h"

namespace wf {

// Dumps the parameter values of a running animator as {"Name": value}; run-time state only.
struct AnimatorParameterView {
  const AnimatorState* state = nullptr;
};
template <>
struct FieldCodec<AnimatorParameterView> {
  static bool read(const Json& j, AnimatorParameterView& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const AnimatorParameterView& v);
};

// A controller file, parsed once per path for the whole run. Null with `error` set (naming the
// file) when it cannot be read.
std::shared_ptr<const AnimatorController> cachedAnimatorController(
    const std::filesystem::path& file, std::string* error = nullptr);

class Animator : public Component {
 public:
  WF_COMPONENT(Animator);

  // ---- designer fields ----
  WF_FIELD(AnimatorRef, controller);  // a JSON controller under content/
  WF_FIELD(float, speed, range(0, 100)) = 1;
  // Clip poses offset the local pose the object had when the animator was made, instead of
  // replacing it.
  WF_FIELD(bool, additive) = false;
  // A state of the first layer to start in instead of its default (a figure shown in one clip,
  // a body that starts dead); empty for the default.
  WF_FIELD(std::string, startState);

  // ---- run-time state (dumped) ----
  WF_STATE(std::string, currentState);  // layer 0
  WF_STATE(float, normalizedTime) = 0;  // layer 0
  WF_STATE(AnimatorParameterView, parameters);

  static std::vector<Animator*> liveAnimators();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // Advances the controller by dt (game seconds) × speed and writes the clip pose; the
  // animation system calls it once a frame on every live animator.
  void animate(float dt);

  // ---- controller ----
  // Loads the controller file (cached per path); false and logged when it cannot be read. An
  // empty reference leaves the animator without a controller.
  bool setController(const AnimatorRef& ref);
  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controllerData() const { return state_.controller(); }
  AnimatorState& state() { return state_; }
  const AnimatorState& state() const { return state_; }

  // ---- parameters (false for an unknown name or a parameter of another kind) ----
  bool setTrigger(std::string_view name);
  bool resetTrigger(std::string_view name);
  bool setBool(std::string_view name, bool value);
  bool setInt(std::string_view name, int value);
  bool setFloat(std::string_view name, float value);
  // Damped toward `value` over about dampTime seconds; dt is the caller's frame time.
  bool setFloat(std::string_view name, float value, float dampTime, float dt);
  bool isTriggerSet(std::string_view name) const { return state_.isTriggerSet(name); }
  bool getBool(std::string_view name) const { return state_.getBool(name); }
  int getInt(std::string_view name) const { return state_.getInt(name); }
  float getFloat(std::string_view name) const { return state_.getFloat(name); }

  // ---- playback ----
  WF_OP(setSpeed);
  void setSpeed(float newSpeed) { speed = newSpeed < 0 ? 0 : newSpeed; }
  bool play(std::string_view stateName, int layer = 0, float normalizedStart = 0);
  const std::string& currentStateName(int layer = 0) const {
    return state_.currentStateName(layer);
  }
  bool isInState(std::string_view stateName, int layer = 0) const {
    return state_.isInState(stateName, layer);
  }
  float normalizedTimeOf(int layer) const { return state_.normalizedTime(layer); }
  float progress(int layer = 0) const { return state_.progress(layer); }
  bool isInTransition(int layer = 0) const { return state_.isInTransition(layer); }
  // The bones the controller's skeletal clips drive, bound on the first frame (after every
  // creation hook, so bones made then are found).
  const BoneAnimation& boneAnimation() const { return bones_; }
  // Finds the bones again on the next frame (after code made or replaced a skeleton).
  WF_OP(rebindBones);
  void rebindBones() { bones_.clear(); }
  int layerIndex(std::string_view name) const { return state_.layerIndex(name); }
  void setLayerWeight(int layer, float weight) { state_.setLayerWeight(layer, weight); }

 private:
  WF_OP_AS("setTrigger", opSetTrigger);
  void opSetTrigger(const std::string& name) { setTrigger(name); }
  WF_OP_AS("resetTrigger", opResetTrigger);
  void opResetTrigger(const std::string& name) { resetTrigger(name); }
  WF_OP_AS("play", opPlay);
  void opPlay(const std::string& name) { play(name); }
  bool clipPlaying() const;
  void applyPose();
  void applyBones();
  void refreshDumpedState();

  AnimatorState state_;
  BoneAnimation bones_;
  Vec3 restPosition_;
  Quat restRotation_;
};

// The "animator" asset checker: a controller file that does not parse is a content error.
std::string checkAnimatorFile(const std::filesystem::path& file);

}  // namespace wf
