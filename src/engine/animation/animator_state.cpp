/*
 * Plays the layered state machines of a shared controller and turns their progress into clip
 * samples. One float per parameter and one run record per layer are kept in the controller's own
 * order, so an index found in the controller is used directly on these vectors; reset rebuilds
 * them and must follow a change of controller. An update moves the layer times first, then tests
 * transitions against the parameter values and clears the triggers that fired. The sampling
 * methods only read the resulting state, time and fade, so they can be called repeatedly between
 * updates.
 */
#include "engine/animation/animator_state.h"

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

const std::string kNoName;

float fraction(float v) {
  return v - std::floor(v);
}

// Not wrapped or clamped: 5 seconds into a 2 second state gives 2.5. The state's length must not
// be zero.
float normalized(const AnimStateDef& state, float time) {
  return time / state.length;
}

// An exit-time transition may fire from its exit point on; in a looping state the window opens
// again in every later loop (from the exit fraction to the loop's end), and a step that jumps
// over the exit point still counts.
bool pastExitTime(const AnimStateDef& state, float exitTime, float before, float after) {
  // Compared unwrapped, so an exit time of 1.5 holds a looping state through its whole first loop
  // and half of the second.
  if (after < exitTime) return false;
  if (!state.loop) return true;
  float exitFraction = fraction(exitTime);
  if (fraction(after) >= exitFraction) return true;
  // Counts exit points passed. With an exit at 0.75, a step from 1.7 to 2.1 ends at fraction 0.1
  // and fails the test above, but floor(1.35) = 1 exceeds floor(0.95) = 0, so the jump over 1.75
  // is noticed.
  return std::floor(after - exitFraction) > std::floor(before - exitFraction);
}

}  // namespace

AnimatorState::AnimatorState(std::shared_ptr<const AnimatorController> controller) {
  setController(std::move(controller));
}

void AnimatorState::setController(std::shared_ptr<const AnimatorController> controller) {
  // The old values and controller are moved out first because reset clears the vectors, and the
  // old controller is still needed to look up its parameters by name.
  std::vector<float> oldValues = std::move(values_);
  std::vector<float> oldVelocities = std::move(velocities_);
  std::shared_ptr<const AnimatorController> old = std::move(controller_);
  controller_ = std::move(controller);
  reset();
  if (!old || !controller_) return;
  for (std::size_t i = 0; i < controller_->parameters.size(); ++i) {
    const AnimParamDef& def = controller_->parameters[i];
    int before = old->findParameter(def.name);
    // The kinds share one float representation, so without the type test an old int of 7 could
    // turn up as the value of a bool.
    if (before >= 0 && old->parameters[before].type == def.type) {
      values_[i] = oldValues[before];
      velocities_[i] = oldVelocities[before];
    }
  }
}

void AnimatorState::reset() {
  values_.clear();
  velocities_.clear();
  layers_.clear();
  if (!controller_) return;
  for (const AnimParamDef& def : controller_->parameters) {
    // A trigger starts unset whatever default its definition carries.
    values_.push_back(def.type == AnimParamType::Trigger ? 0.0f : def.defaultValue);
    velocities_.push_back(0);
  }
  for (const AnimLayerDef& def : controller_->layers) {
    // A fresh run has time 0 and no crossfade. The weight comes from the definition again, so one
    // set through setLayerWeight is lost here.
    LayerRun run;
    run.state = def.defaultState;
    run.weight = def.weight;
    layers_.push_back(run);
  }
}

// ---- parameters -----------------------------------------------------------------------------

int AnimatorState::paramIndex(std::string_view name, AnimParamType type) const {
  // The single gate for access by name: -1 covers a lacking controller, an unknown name and a
  // wrong type alike, which writers turn into false and readers into 0 or false.
  if (!controller_) return -1;
  int i = controller_->findParameter(name);
  if (i < 0 || controller_->parameters[i].type != type) return -1;
  return i;
}

bool AnimatorState::hasParameter(std::string_view name, AnimParamType type) const {
  return paramIndex(name, type) >= 0;
}

bool AnimatorState::setTrigger(std::string_view name) {
  int i = paramIndex(name, AnimParamType::Trigger);
  if (i < 0) return false;
  values_[i] = 1;
  return true;
}

bool AnimatorState::resetTrigger(std::string_view name) {
  int i = paramIndex(name, AnimParamType::Trigger);
  if (i < 0) return false;
  values_[i] = 0;
  return true;
}

bool AnimatorState::setBool(std::string_view name, bool value) {
  int i = paramIndex(name, AnimParamType::Bool);
  if (i < 0) return false;
  values_[i] = value ? 1.0f : 0.0f;
  return true;
}

bool AnimatorState::setInt(std::string_view name, int value) {
  int i = paramIndex(name, AnimParamType::Int);
  if (i < 0) return false;
  // A float represents integers exactly up to 16777216 in magnitude; beyond that some are rounded.
  values_[i] = static_cast<float>(value);
  return true;
}

bool AnimatorState::setFloat(std::string_view name, float value) {
  int i = paramIndex(name, AnimParamType::Float);
  if (i < 0) return false;
  values_[i] = value;
  // Drops the speed left from earlier damping, so a later damped call starts from rest at the new
  // value.
  velocities_[i] = 0;
  return true;
}

bool AnimatorState::setFloat(std::string_view name, float value, float dampTime, float dt) {
  int i = paramIndex(name, AnimParamType::Float);
  if (i < 0) return false;
  if (dampTime <= 0) return setFloat(name, value);
  // A dt of zero or less leaves the value alone, yet the call still returns true because the
  // parameter exists.
  if (dt > 0) values_[i] = smoothDamp(values_[i], value, velocities_[i], dampTime, dt);
  return true;
}

bool AnimatorState::isTriggerSet(std::string_view name) const {
  int i = paramIndex(name, AnimParamType::Trigger);
  return i >= 0 && values_[i] != 0;
}

bool AnimatorState::getBool(std::string_view name) const {
  int i = paramIndex(name, AnimParamType::Bool);
  return i >= 0 && values_[i] != 0;
}

int AnimatorState::getInt(std::string_view name) const {
  int i = paramIndex(name, AnimParamType::Int);
  return i < 0 ? 0 : static_cast<int>(values_[i]);
}

float AnimatorState::getFloat(std::string_view name) const {
  int i = paramIndex(name, AnimParamType::Float);
  return i < 0 ? 0.0f : values_[i];
}

// ---- playback -------------------------------------------------------------------------------

void AnimatorState::setSpeed(float speed) {
  // NaN and infinity become 0, which freezes playback instead of spreading into the layer times.
  speed_ = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
}

// The conditions are joined by "and", so a transition without any holds at once. Equals and
// NotEqual compare floats exactly, which suits ints and bools better than damped values.
bool AnimatorState::conditionsHold(const AnimTransition& t) const {
  for (const AnimCondition& c : t.conditions) {
    float v = values_[c.parameter];
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::Greater:
        ok = v > c.threshold;
        break;
      case ConditionMode::Less:
        ok = v < c.threshold;
        break;
      case ConditionMode::Equals:
        ok = v == c.threshold;
        break;
      case ConditionMode::NotEqual:
        ok = v != c.threshold;
        break;
      case ConditionMode::If:
        ok = v != 0;
        break;
      case ConditionMode::IfNot:
        ok = v == 0;
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void AnimatorState::update(float dt) {
  // Written as a negated comparison so that a NaN dt is refused too. A dt of 0 passes: times stand
  // still, but transitions can still fire.
  if (!enabled_ || !controller_ || !(dt >= 0)) return;
  float step = dt * speed_;
  for (std::size_t i = 0; i < layers_.size(); ++i)
    updateLayer(i, step);
}

void AnimatorState::updateLayer(std::size_t index, float step) {
  const AnimLayerDef& def = controller_->layers[index];
  LayerRun& run = layers_[index];
  const AnimStateDef& state = def.states[run.state];

  // A crossfade runs to its end before the next transition is considered.
  if (run.next >= 0) {
    // Both states keep playing at their own speeds while the fade itself runs on the unscaled
    // step. With a duration of 0.25, steps of 0.125 and a next state of speed 2, the fade ends
    // after two steps and the new state carries on from 0.5 seconds, not from 0.
    run.time += step * state.speed;
    run.nextTime += step * def.states[run.next].speed;
    run.elapsed += step;
    if (run.elapsed >= run.duration) {
      run.state = run.next;
      run.time = run.nextTime;
      run.next = -1;
      run.elapsed = run.duration = run.nextTime = 0;
    }
    // Leaves even on the step that ends the fade, so a trigger set meanwhile stays set and is
    // first looked at in the next update.
    return;
  }

  // Both ends of the step are needed, since pastExitTime must see an exit point that lies between
  // them.
  float before = normalized(state, run.time);
  run.time += step * state.speed;
  float after = normalized(state, run.time);

  for (const AnimTransition& t : def.transitions) {
    if (t.from != kAnyState && t.from != run.state) continue;
    // Without this, an any-state transition whose condition stays true would restart its own
    // target again and again.
    if (t.from == kAnyState && t.to == run.state && !t.canTransitionToSelf) continue;
    if (t.exitTime && !pastExitTime(state, *t.exitTime, before, after)) continue;
    if (!conditionsHold(t)) continue;
    // Triggers are cleared only once the whole transition is accepted, so one is not used up when
    // another condition fails. This happens before the next layer is updated, which then sees them
    // unset.
    for (const AnimCondition& c : t.conditions) {
      if (controller_->parameters[c.parameter].type == AnimParamType::Trigger) {
        values_[c.parameter] = 0;
      }
    }
    // Only a positive duration starts a crossfade; transitionProgress relies on this when it
    // divides by the duration.
    if (t.duration > 0) {
      run.next = t.to;
      run.nextTime = 0;
      run.elapsed = 0;
      run.duration = t.duration;
    } else {
      run.state = t.to;
      run.time = 0;
    }
    // The first match in list order wins, and a state entered at once is not tested for a further
    // transition in the same update.
    return;
  }
}

bool AnimatorState::play(std::string_view stateName, int layer, float normalizedTime) {
  if (layer < 0 || layer >= layerCount()) return false;
  const AnimLayerDef& def = controller_->layers[layer];
  int state = def.findState(stateName);
  if (state < 0) return false;
  LayerRun& run = layers_[layer];
  run.state = state;
  // Negative starts count as 0. A start of 0.5 in a 2 second state sets the time to 1 second.
  run.time = std::max(0.0f, normalizedTime) * def.states[state].length;
  // A crossfade under way is dropped; left in place, the next update would carry it on and replace
  // the state chosen here.
  run.next = -1;
  run.elapsed = run.duration = run.nextTime = 0;
  return true;
}

// ---- layers and states ----------------------------------------------------------------------

int AnimatorState::layerIndex(std::string_view name) const {
  return controller_ ? controller_->findLayer(name) : -1;
}

float AnimatorState::layerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[layer].weight : 0.0f;
}

void AnimatorState::setLayerWeight(int layer, float weight) {
  if (layer >= 0 && layer < layerCount()) layers_[layer].weight = clamp01(weight);
}

// The range check behind the other getters: layers exist only with a controller, so a result of 0
// or more also means controller_ can be used.
int AnimatorState::currentState(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[layer].state : -1;
}

// The reference points into the controller or to a shared empty string, so copy the name if it
// must outlive the controller.
const std::string& AnimatorState::currentStateName(int layer) const {
  int s = currentState(layer);
  return s < 0 ? kNoName : controller_->layers[layer].states[s].name;
}

bool AnimatorState::isInState(std::string_view stateName, int layer) const {
  int s = currentState(layer);
  return s >= 0 && controller_->layers[layer].states[s].name == stateName;
}

float AnimatorState::currentStateLength(int layer) const {
  int s = currentState(layer);
  return s < 0 ? 0.0f : controller_->layers[layer].states[s].length;
}

float AnimatorState::stateTime(int layer) const {
  return currentState(layer) < 0 ? 0.0f : layers_[layer].time;
}

float AnimatorState::normalizedTime(int layer) const {
  int s = currentState(layer);
  return s < 0 ? 0.0f : normalized(controller_->layers[layer].states[s], layers_[layer].time);
}

float AnimatorState::progress(int layer) const {
  int s = currentState(layer);
  if (s < 0) return 0;
  float nt = normalizedTime(layer);
  // A looping state at 2.25 gives 0.25 and at exactly 2 gives 0, so it never reads 1; one that
  // plays once stays at 1 after its end.
  return controller_->layers[layer].states[s].loop ? fraction(nt) : clamp01(nt);
}

bool AnimatorState::isInTransition(int layer) const {
  return currentState(layer) >= 0 && layers_[layer].next >= 0;
}

const std::string& AnimatorState::nextStateName(int layer) const {
  if (!isInTransition(layer)) return kNoName;
  return controller_->layers[layer].states[layers_[layer].next].name;
}

float AnimatorState::transitionProgress(int layer) const {
  if (!isInTransition(layer)) return 0;
  return clamp01(layers_[layer].elapsed / layers_[layer].duration);
}

// ---- transform clips ------------------------------------------------------------------------

TransformSample AnimatorState::sampleState(const AnimLayerDef& layer, int state, float time) const {
  const AnimStateDef& def = layer.states[state];
  if (def.clip < 0) return {};
  const TransformClip& clip = controller_->clips[def.clip];
  float nt = normalized(def, time);
  // The clip is stretched over the state: 0.5 seconds into a 2 second state is 0.25, which samples
  // a 4 second clip at 1 second.
  float at = def.loop ? fraction(nt) : clamp01(nt);
  return sample(clip, at * clip.length());
}

TransformSample AnimatorState::sampleLayer(int layer) const {
  if (currentState(layer) < 0) return {};
  const AnimLayerDef& def = controller_->layers[layer];
  const LayerRun& run = layers_[layer];
  TransformSample current = sampleState(def, run.state, run.time);
  if (run.next < 0) return current;
  return blend(current, sampleState(def, run.next, run.nextTime), transitionProgress(layer));
}

TransformSample AnimatorState::samplePose() const {
  if (layers_.empty()) return {};
  // Layer 0 is the base and is taken whole, so its weight has no effect here.
  TransformSample pose = sampleLayer(0);
  for (int i = 1; i < layerCount(); ++i)
    pose = blend(pose, sampleLayer(i), layers_[i].weight);
  return pose;
}

// ---- skeletal clips -------------------------------------------------------------------------

// The state's time maps onto its clip the way a transform clip's does: a state given its own
// length stretches the clip over it.
ClipPlayback AnimatorState::clipPlayback(const AnimLayerDef& layer, int state, float time) const {
  const AnimStateDef& def = layer.states[state];
  // The default result carries clip index -1, which tells the caller that this state moves no
  // bones.
  if (def.modelClip < 0) return {};
  float nt = normalized(def, time);
  float at = def.loop ? fraction(nt) : clamp01(nt);
  return {def.modelClip, at * controller_->modelClips[def.modelClip].get().length};
}

LayerPlayback AnimatorState::layerPlayback(int layer) const {
  if (currentState(layer) < 0) return {};
  const AnimLayerDef& def = controller_->layers[layer];
  const LayerRun& run = layers_[layer];
  LayerPlayback out;
  out.current = clipPlayback(def, run.state, run.time);
  out.weight = run.weight;
  // Outside a crossfade next keeps its index of -1 and fade stays 0, so callers can test either
  // the flag or the index.
  if (run.next >= 0) {
    out.fading = true;
    out.next = clipPlayback(def, run.next, run.nextTime);
    out.fade = transitionProgress(layer);
  }
  return out;
}

}  // namespace wf
