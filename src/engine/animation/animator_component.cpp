/*
 * Runs a state machine on a game object and writes the result into the scene. Controllers come
 * from one shared cache and state_ holds the running state; animate advances it, then writes the
 * sampled transform clip to the object's transform and the skeletal clips to the bones. The
 * parameter setters just hand values to state_. Enabling and disabling move the component in and
 * out of the registry that liveAnimators reads.
 */
#include "engine/animation/animator_component.h"

#include <nlohmann/json.hpp>

#include "engine/animation/animation_error.h"
#include "engine/content/file_cache.h"
#include "engine/core/log.h"
#include "engine/scene/asset_paths.h"
#include "engine/scene/live_list.h"
#include "engine/scene/skinned_mesh_renderer.h"

namespace wf {
namespace {

LiveList<Animator>& registry() {
  static LiveList<Animator> list;
  return list;
}

}  // namespace

bool FieldCodec<AnimatorParameterView>::read(const Json&, AnimatorParameterView&, ReadContext& ctx,
                                             const FieldInfo&) {
  ctx.error("parameter values are run-time state");
  return false;
}

// Names and kinds come from the controller, values from the state; without a controller the dump
// is an empty object.
Json FieldCodec<AnimatorParameterView>::write(const AnimatorParameterView& v) {
  Json out = Json::object();
  if (!v.state || !v.state->controller()) return out;
  for (const AnimParamDef& p : v.state->controller()->parameters) {
    switch (p.type) {
      case AnimParamType::Trigger:
        out[p.name] = v.state->isTriggerSet(p.name);
        break;
      case AnimParamType::Bool:
        out[p.name] = v.state->getBool(p.name);
        break;
      case AnimParamType::Int:
        out[p.name] = v.state->getInt(p.name);
        break;
      case AnimParamType::Float:
        out[p.name] = v.state->getFloat(p.name);
        break;
    }
  }
  return out;
}

std::shared_ptr<const AnimatorController> cachedAnimatorController(
    const std::filesystem::path& file, std::string* error) {
  static FileCache<AnimatorController> cache;
  return cache.get(file, loadAnimatorController, error);
}

std::string checkAnimatorFile(const std::filesystem::path& file) {
  std::string error;
  cachedAnimatorController(file, &error);
  return error;
}

std::vector<Animator*> Animator::liveAnimators() {
  return registry().live();
}

void Animator::onCreate() {
  parameters.state = &state_;
  // The rest pose has to be read before play below can write a clip pose to the transform, or
  // additive poses would be offset from an already animated one.
  restPosition_ = transform().localPosition();
  restRotation_ = transform().localRotation();
  if (!controller.empty()) setController(controller);
  if (!startState.empty() && state_.controller() && !play(startState)) {
    log::error("Animator on " + object().path() + ": the first layer of " + controller.path +
               " has no state \"" + startState + "\"");
  }
}

void Animator::onEnable() {
  registry().add(*this);
}

void Animator::onDisable() {
  registry().remove(*this);
}

bool Animator::setController(const AnimatorRef& ref) {
  controller = ref;
  if (ref.empty()) {
    setController(std::shared_ptr<const AnimatorController>());
    return true;
  }
  std::string error;
  auto loaded = cachedAnimatorController(contentFile(ref.path), &error);
  // A failed load returns before state_ and the bones are touched, so they stay on what they had.
  if (!loaded) {
    log::error("Animator on " + object().path() + ": " + error);
    return false;
  }
  setController(std::move(loaded));
  return true;
}

void Animator::setController(std::shared_ptr<const AnimatorController> loaded) {
  parameters.state = &state_;
  state_.setController(std::move(loaded));
  bones_.clear();  // bound again on the next frame
  refreshDumpedState();
}

bool Animator::setTrigger(std::string_view name) {
  return state_.setTrigger(name);
}
bool Animator::resetTrigger(std::string_view name) {
  return state_.resetTrigger(name);
}
bool Animator::setBool(std::string_view name, bool value) {
  return state_.setBool(name, value);
}
bool Animator::setInt(std::string_view name, int value) {
  return state_.setInt(name, value);
}
bool Animator::setFloat(std::string_view name, float value) {
  return state_.setFloat(name, value);
}
bool Animator::setFloat(std::string_view name, float value, float dampTime, float dt) {
  return state_.setFloat(name, value, dampTime, dt);
}

// Writes the pose at once, so the object shows the new state without waiting for the next animate.
bool Animator::play(std::string_view stateName, int layer, float normalizedStart) {
  if (!state_.play(stateName, layer, normalizedStart)) return false;
  applyPose();
  applyBones();
  refreshDumpedState();
  return true;
}

void Animator::animate(float dt) {
  if (!state_.controller()) return;
  // speed is a plain field that may change between frames, so it is handed over before each
  // update. The poses follow the update, or they would lag a frame behind.
  state_.setSpeed(speed);
  state_.update(dt);
  applyPose();
  applyBones();
  refreshDumpedState();
}

void Animator::applyBones() {
  const AnimatorController* c = state_.controller();
  if (!c || c->modelClips.empty()) return;
  if (!bones_.boundTo(c)) {
    // A skinned model on this object may come later in its list and not have made its bones yet.
    for (SkinnedMeshRenderer* skin : object().getComponents<SkinnedMeshRenderer>())
      skin->ensureBones();
    bones_.bind(*c, object());
  }
  bones_.apply(state_);
}

// Checks both ends of a crossfade, since the state being entered may be the only one with a
// transform clip. States that play a model's clip have clip -1 and do not count.
bool Animator::clipPlaying() const {
  const AnimatorController* c = state_.controller();
  if (!c || c->clips.empty()) return false;
  for (int l = 0; l < state_.layerCount(); ++l) {
    const AnimLayerDef& layer = c->layers[l];
    int current = state_.currentState(l);
    if (current >= 0 && layer.states[current].clip >= 0) return true;
    if (state_.isInTransition(l)) {
      int next = layer.findState(state_.nextStateName(l));
      if (next >= 0 && layer.states[next].clip >= 0) return true;
    }
  }
  return false;
}

void Animator::applyPose() {
  // With no transform clip in play the transform is left alone, so other code can move the object.
  if (!clipPlaying()) return;
  TransformSample pose = state_.samplePose();
  if (additive) {
    // The offset starts from the stored rest pose, not the current one, so it does not build up
    // over frames: rest y 1.5 and pose y -0.2 give 1.3 each time.
    transform().setLocalPosition(restPosition_ + pose.pos);
    transform().setLocalRotation((restRotation_ * pose.rot).normalized());
  } else {
    transform().setLocalPosition(pose.pos);
    transform().setLocalRotation(pose.rot);
  }
}

void Animator::refreshDumpedState() {
  const std::string& name = state_.currentStateName(0);
  if (currentState != name) currentState = name;
  normalizedTime = state_.normalizedTime(0);
}

}  // namespace wf
