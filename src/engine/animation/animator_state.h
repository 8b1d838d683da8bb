// AnimatorState: one running animator over a shared controller. It holds the parameter values
// and, per layer, the current state, its time and a crossfade in progress. The engine calls
// update(dt) once a frame after the timed routines; components read states and sampled clips.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/animation/transform_clip.h"

namespace wf {

// Where a layer's skeletal clips are: the state it is in and, during a crossfade, the state it
// fades to, each as a model clip and a time in that clip's seconds.
struct ClipPlayback {
  int modelClip = -1;  // index into AnimatorController::modelClips, -1 when the state has none
  float time = 0;
};
struct LayerPlayback {
  ClipPlayback current;
  ClipPlayback next;  // modelClip -1 outside a crossfade
  bool fading = false;
  float fade = 0;    // 0 all current, 1 all next
  float weight = 1;  // the layer's weight
};

class AnimatorState {
 public:
  // ---- construction ----------------------------------------------------------------------
  AnimatorState() = default;  // no controller: update and parameter writes do nothing
  explicit AnimatorState(std::shared_ptr<const AnimatorController> controller);

  // Swaps the controller at run time: parameter values whose name (and type) still exist are
  // kept, new ones take their defaults; every layer restarts in its default state.
  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Parameters back to their defaults and every layer to its default state at time 0.
  void reset();

  // ---- parameters ---------------------------------------------------------------------------
  // Writers return false and change nothing for an unknown name or a parameter of another kind.
  bool setTrigger(std::string_view name);
  bool resetTrigger(std::string_view name);
  bool setBool(std::string_view name, bool value);
  bool setInt(std::string_view name, int value);
  bool setFloat(std::string_view name, float value);
  // Moves the float toward `value` by critical damping over about `dampTime` seconds (the
  // velocity is kept per parameter); dampTime <= 0 sets it at once.
  bool setFloat(std::string_view name, float value, float dampTime, float dt);

  bool isTriggerSet(std::string_view name) const;
  bool getBool(std::string_view name) const;
  int getInt(std::string_view name) const;
  float getFloat(std::string_view name) const;
  bool hasParameter(std::string_view name, AnimParamType type) const;

  // ---- playback -------------------------------------------------------------------------
  float speed() const { return speed_; }
  void setSpeed(float speed);  // negative counts as 0
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  // Advances every layer by dt × speed, then fires at most one transition per layer (any-state
  // transitions first, then those of the current state, in file order). A trigger is consumed
  // by the transition it fires; layers are visited in order, so a lower layer wins a shared one.
  void update(float dt);

  // Jumps a layer to a state (no crossfade) at the given normalized time; false if unknown.
  bool play(std::string_view stateName, int layer = 0, float normalizedTime = 0);

  // ---- layers and states (layer indexes out of range read as empty) ---------------------
  int layerCount() const { return static_cast<int>(layers_.size()); }
  int layerIndex(std::string_view name) const;
  float layerWeight(int layer) const;
  void setLayerWeight(int layer, float weight);  // clamped to [0, 1]

  // The state the layer is in; during a crossfade that is still the source state.
  int currentState(int layer = 0) const;
  const std::string& currentStateName(int layer = 0) const;
  bool isInState(std::string_view stateName, int layer = 0) const;
  float currentStateLength(int layer = 0) const;
  // Seconds of state time (state speed included) since the state was entered.
  float stateTime(int layer = 0) const;
  // State time over length, growing past 1 (a looping state at 2.25 is a quarter into loop 3).
  float normalizedTime(int layer = 0) const;
  // Where in the state the layer is, in [0, 1]: the fraction of the current loop for a looping
  // state, clamped normalized time for a state that plays once.
  float progress(int layer = 0) const;

  bool isInTransition(int layer = 0) const;
  const std::string& nextStateName(int layer = 0) const;  // empty outside a crossfade
  float transitionProgress(int layer = 0) const;          // 0 outside a crossfade

  // ---- transform clips -----------------------------------------------------------------
  // The layer's clip pose (crossfaded during a transition); neutral for states without a clip.
  TransformSample sampleLayer(int layer = 0) const;
  // Layer 0, then each further layer blended over it by its weight.
  TransformSample samplePose() const;

  // ---- skeletal clips ------------------------------------------------------------------
  LayerPlayback layerPlayback(int layer) const;

 private:
  struct LayerRun {
    int state = 0;
    float time = 0;  // seconds of state time
    int next = -1;
    float nextTime = 0;
    float elapsed = 0;
    float duration = 0;
    float weight = 1;
  };

  int paramIndex(std::string_view name, AnimParamType type) const;
  bool conditionsHold(const AnimTransition& t) const;
  void updateLayer(std::size_t index, float step);
  TransformSample sampleState(const AnimLayerDef& layer, int state, float time) const;
  ClipPlayback clipPlayback(const AnimLayerDef& layer, int state, float time) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<float> values_;      // per parameter; bool and trigger as 0 or 1
  std::vector<float> velocities_;  // per parameter, for damped floats
  std::vector<LayerRun> layers_;
  float speed_ = 1;
  bool enabled_ = true;
};

}  // namespace wf
