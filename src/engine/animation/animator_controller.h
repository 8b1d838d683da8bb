// Animator controllers: the state machines that content defines (parameters, layers, states,
// transitions, transform clips and the skeletal clips of models). Immutable once loaded;
// AnimatorState runs one per animator.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/animation/transform_clip.h"
#include "engine/scene/model_asset.h"

namespace wf {

enum class AnimParamType { Trigger, Bool, Int, Float };

struct AnimParamDef {
  std::string name;
  AnimParamType type = AnimParamType::Float;
  float defaultValue = 0;  // bool and trigger: 0 or 1; int: a whole number
};

enum class ConditionMode { Greater, Less, Equals, NotEqual, If, IfNot };

// Greater and Less apply to int and float parameters, Equals and NotEqual to int, If and IfNot
// to bool and trigger (a trigger only with If).
struct AnimCondition {
  int parameter = -1;  // index into AnimatorController::parameters
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;
};

constexpr int kAnyState = -1;

// Conditions all have to hold. With an exit time the transition waits until the source state's
// normalized time reaches it (in every loop of a looping state); a transition with an exit time
// and no conditions fires when the time comes.
struct AnimTransition {
  int from = kAnyState;  // state index in the layer, or kAnyState
  int to = 0;
  std::vector<AnimCondition> conditions;
  std::optional<float> exitTime;    // normalized
  float duration = 0;               // seconds of animator time spent crossfading
  bool canTransitionToSelf = true;  // any-state transitions only
};

struct AnimStateDef {
  std::string name;
  float length = 1;  // seconds at speed 1
  bool loop = false;
  float speed = 1;
  int clip = -1;       // index into AnimatorController::clips, -1 without a transform clip
  int modelClip = -1;  // index into AnimatorController::modelClips, -1 without a skeletal clip
};

struct AnimLayerDef {
  std::string name;
  float weight = 1;
  int defaultState = 0;
  std::vector<AnimStateDef> states;
  std::vector<AnimTransition> transitions;  // any-state ones are tried first, then in file order
  // Bones whose branches this layer's skeletal clips drive (the bone and everything below it);
  // empty for the whole skeleton.
  std::vector<std::string> mask;

  int findState(std::string_view stateName) const;
};

// A skeletal clip of a model file, played on the bone objects named as the model's nodes.
struct ModelClipRef {
  std::string model;  // content path
  std::string clip;
  std::shared_ptr<const ModelData> data;
  int index = -1;  // into data->clips

  const ModelClip& get() const { return data->clips[index]; }
};

struct AnimatorController {
  std::string name;  // the file it came from
  std::vector<AnimParamDef> parameters;
  std::vector<AnimLayerDef> layers;  // at least one
  std::vector<TransformClip> clips;
  std::vector<ModelClipRef> modelClips;  // one per distinct model and clip the states play

  int findParameter(std::string_view paramName) const;
  int findLayer(std::string_view layerName) const;
  int findClip(std::string_view clipName) const;
};

// Parses a controller; every error is an AnimationError that names `file` and the parameter,
// layer, state, transition or clip at fault.
AnimatorController parseAnimatorController(const nlohmann::json& json, std::string_view file);

// Reads and parses a JSON file (the path is the name used in errors).
AnimatorController loadAnimatorController(const std::filesystem::path& path);

std::string_view paramTypeName(AnimParamType type);

}  // namespace wf
