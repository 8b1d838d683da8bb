/*
 * Turns a JSON document into an AnimatorController, checking it strictly on the way. Parsing runs
 * from parameters and clips to layers, and within a layer from states to transitions, because the
 * later parts name the earlier ones and those names are replaced by vector indices as they are
 * read. Clips of models are collected in the controller as states mention them, and masks are
 * checked against those models at the end. The first problem throws an AnimationError through
 * Reader, so a caller gets either a complete controller or none.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_error.h"
#include "engine/scene/asset_paths.h"

namespace wf {

using nlohmann::json;

namespace {

// Returns the first match, or -1. Parameters, layers and states are refused when a name repeats,
// and clip names are keys of one JSON object, so a match is the only one.
template <typename Item>
int findByName(const std::vector<Item>& items, std::string_view name) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Parses with a context ("layer 'Base', state 'Idle'") so every message says where it went wrong.
class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  // Because this does not return, callers can use a value right after the check that guards it, as
  // parseParameters does with *type. An empty `where` is for faults of the whole document and
  // leaves out the middle part of the message.
  [[noreturn]] void fail(std::string_view where, std::string_view what) const {
    if (where.empty()) throw AnimationError(animationText(file_, ": ", what));
    throw AnimationError(animationText(file_, ": ", where, ": ", what));
  }

  // Refusing unknown fields catches a misspelt optional one, such as "lenght", which would
  // otherwise be ignored while the default applied. It also checks that the value is an object, so
  // parsers that call it first need no check of their own.
  void onlyFields(const json& obj, std::string_view where,
                  std::initializer_list<std::string_view> known) const {
    if (!obj.is_object()) fail(where, "must be an object");
    for (const auto& [key, value] : obj.items()) {
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        fail(where, animationText("unknown field '", key, "'"));
      }
    }
  }

  // The type is tested before get_ref, which would otherwise throw the JSON library's own
  // exception, without the file and element in its message.
  std::string string(const json& obj, std::string_view where, const char* field) const {
    if (!obj.contains(field)) fail(where, animationText("missing field '", field, "'"));
    const json& v = obj.at(field);
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
      fail(where, animationText("field '", field, "' must be a non-empty string"));
    }
    return v.get<std::string>();
  }

  // An absent field gives nullopt rather than 0, so callers can tell "not given" from a given
  // zero. The finite test is made on the float: 1e39 is a valid JSON number but does not fit one.
  std::optional<float> optionalNumber(const json& obj, std::string_view where,
                                      const char* field) const {
    if (!obj.contains(field)) return std::nullopt;
    const json& v = obj.at(field);
    if (!v.is_number()) fail(where, animationText("field '", field, "' must be a number"));
    float f = v.get<float>();
    if (!std::isfinite(f)) fail(where, animationText("field '", field, "' must be finite"));
    return f;
  }

  bool optionalBool(const json& obj, std::string_view where, const char* field,
                    bool fallback) const {
    if (!obj.contains(field)) return fallback;
    const json& v = obj.at(field);
    if (!v.is_boolean()) fail(where, animationText("field '", field, "' must be true or false"));
    return v.get<bool>();
  }

  // The result refers into `obj`, so the document has to outlive its use.
  const json& array(const json& obj, std::string_view where, const char* field) const {
    if (!obj.contains(field)) fail(where, animationText("missing field '", field, "'"));
    const json& v = obj.at(field);
    if (!v.is_array()) fail(where, animationText("field '", field, "' must be an array"));
    return v;
  }

 private:
  // A view, not a copy: the caller's file name must live as long as the reader.
  std::string_view file_;
};

std::optional<AnimParamType> paramTypeFromName(std::string_view name) {
  if (name == "trigger") return AnimParamType::Trigger;
  if (name == "bool") return AnimParamType::Bool;
  if (name == "int") return AnimParamType::Int;
  if (name == "float") return AnimParamType::Float;
  return std::nullopt;
}

std::optional<ConditionMode> modeFromName(std::string_view name) {
  if (name == "greater") return ConditionMode::Greater;
  if (name == "less") return ConditionMode::Less;
  if (name == "equals") return ConditionMode::Equals;
  if (name == "notEqual") return ConditionMode::NotEqual;
  if (name == "if") return ConditionMode::If;
  if (name == "ifNot") return ConditionMode::IfNot;
  return std::nullopt;
}

// Decides which comparisons a parameter kind accepts. Exact comparison is for int alone, and a
// trigger can be tested for being set but not for being unset. The return after the switch is
// reached only by a value outside the enum.
bool modeFits(ConditionMode mode, AnimParamType type) {
  switch (mode) {
    case ConditionMode::Greater:
    case ConditionMode::Less:
      return type == AnimParamType::Int || type == AnimParamType::Float;
    case ConditionMode::Equals:
    case ConditionMode::NotEqual:
      return type == AnimParamType::Int;
    case ConditionMode::If:
      return type == AnimParamType::Bool || type == AnimParamType::Trigger;
    case ConditionMode::IfNot:
      return type == AnimParamType::Bool;
  }
  return false;
}

void parseParameters(const Reader& r, const json& root, AnimatorController& out) {
  if (!root.contains("parameters")) return;
  const json& list = r.array(root, "", "parameters");
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Errors name the parameter by position until its name is known, then by name. States and
    // layers are handled the same way.
    std::string where = animationText("parameter ", i);
    // Tested before the name is read, since a non-object would otherwise be reported as missing
    // its 'name'.
    if (!list[i].is_object()) r.fail(where, "must be an object");
    AnimParamDef def;
    def.name = r.string(list[i], where, "name");
    where = animationText("parameter '", def.name, "'");
    r.onlyFields(list[i], where, {"name", "type", "default"});
    std::optional<AnimParamType> type = paramTypeFromName(r.string(list[i], where, "type"));
    if (!type) r.fail(where, "type must be one of trigger, bool, int, float");
    def.type = *type;
    if (list[i].contains("default")) {
      const json& v = list[i].at("default");
      switch (def.type) {
        case AnimParamType::Trigger:
          // fail throws, so this case does not run on into the next one.
          r.fail(where, "a trigger has no default");
        case AnimParamType::Bool:
          if (!v.is_boolean()) r.fail(where, "default must be true or false");
          // Defaults of every kind share one float field: true is stored as 1 and the int 3 as
          // 3.0.
          def.defaultValue = v.get<bool>() ? 1.0f : 0.0f;
          break;
        case AnimParamType::Int:
          if (!v.is_number_integer()) r.fail(where, "default must be a whole number");
          def.defaultValue = static_cast<float>(v.get<int>());
          break;
        case AnimParamType::Float:
          def.defaultValue = *r.optionalNumber(list[i], where, "default");
          break;
      }
    }
    // Has to come before the push, or the parameter would find itself.
    if (out.findParameter(def.name) >= 0) r.fail(where, "is declared twice");
    out.parameters.push_back(std::move(def));
  }
}

void parseClips(const Reader& r, const json& root, std::string_view file, AnimatorController& out) {
  if (!root.contains("clips")) return;
  const json& clips = root.at("clips");
  if (!clips.is_object()) r.fail("", "field 'clips' must be an object of named clips");
  // The JSON library's default object type iterates in key order, not file order, so a clip's
  // index says nothing about its place in the file. States refer to clips by name, so this does
  // not matter to them.
  for (const auto& [name, value] : clips.items()) {
    out.clips.push_back(parseTransformClip(value, file, name));
  }
}

// The index of a model's clip in the controller's list, adding it the first time.
int modelClipIndex(const Reader& r, const std::string& where, const std::string& model,
                   const std::string& clipName, AnimatorController& controller) {
  // Model and clip name together are the key, so two states that play the same clip of a model
  // share one entry, while clips of the same name in two models get one each.
  for (std::size_t i = 0; i < controller.modelClips.size(); ++i) {
    const ModelClipRef& c = controller.modelClips[i];
    if (c.model == model && c.clip == clipName) return static_cast<int>(i);
  }
  std::string error;
  std::shared_ptr<const ModelData> data = cachedModel(contentFile(model), &error);
  if (!data) r.fail(where, error);
  int index = data->findClip(clipName);
  if (index < 0) {
    std::string known;
    for (const ModelClip& c : data->clips)
      known += (known.empty() ? "" : ", ") + c.name;
    r.fail(where, animationText("model '", model, "' has no clip '", clipName, "' (it has ",
                                known.empty() ? std::string("none") : known, ")"));
  }
  // The entry shares ownership of the model data, which keeps it alive as long as the controller.
  // States store the returned index rather than a pointer, because this vector may still grow and
  // move its entries.
  controller.modelClips.push_back({model, clipName, std::move(data), index});
  return static_cast<int>(controller.modelClips.size()) - 1;
}

// Needs the controller's transform clips to be parsed already, and may add to its model clips. The
// meaning of 'clip' depends on 'model': with it, a clip of that model file, without it, one of the
// controller's own. A state therefore has at most one of clip and modelClip set.
AnimStateDef parseState(const Reader& r, const json& j, std::string_view layerWhere,
                        std::size_t index, AnimatorController& controller) {
  std::string where = animationText(layerWhere, ", state ", index);
  if (!j.is_object()) r.fail(where, "must be an object");
  AnimStateDef state;
  state.name = r.string(j, where, "name");
  where = animationText(layerWhere, ", state '", state.name, "'");
  r.onlyFields(j, where, {"name", "length", "loop", "speed", "clip", "model"});
  float clipLength = 0;
  if (j.contains("model")) {
    if (!j.contains("clip")) r.fail(where, "names a model but no 'clip' of it");
    state.modelClip = modelClipIndex(r, where, r.string(j, where, "model"),
                                     r.string(j, where, "clip"), controller);
    clipLength = controller.modelClips[state.modelClip].get().length;
  } else if (j.contains("clip")) {
    std::string clipName = r.string(j, where, "clip");
    state.clip = controller.findClip(clipName);
    if (state.clip < 0) r.fail(where, animationText("unknown clip '", clipName, "'"));
    clipLength = controller.clips[state.clip].length();
  }
  // Without an explicit length a state lasts as long as its clip.
  std::optional<float> length = r.optionalNumber(j, where, "length");
  // An explicit length wins over the clip's. With a clip of 0.8 seconds, no 'length' gives 0.8 and
  // a 'length' of 1.2 gives 1.2; with neither a length nor a clip longer than 0 the state is
  // refused.
  if (length) {
    state.length = *length;
  } else if (clipLength > 0) {
    state.length = clipLength;
  } else {
    r.fail(where, "needs a 'length' (or a clip with keys)");
  }
  // Only an explicit length can fail here, as a clip's length was taken only when above 0.
  if (state.length <= 0) r.fail(where, "length must be greater than 0");
  state.loop = r.optionalBool(j, where, "loop", false);
  state.speed = r.optionalNumber(j, where, "speed").value_or(1.0f);
  // Zero passes, so a state may stand still.
  if (state.speed < 0) r.fail(where, "speed must not be negative");
  return state;
}

// Resolves the parameter first, because its kind decides which modes and thresholds are allowed.
AnimCondition parseCondition(const Reader& r, const json& j, const std::string& where,
                             const AnimatorController& controller) {
  r.onlyFields(j, where, {"parameter", "mode", "threshold"});
  std::string paramName = r.string(j, where, "parameter");
  AnimCondition cond;
  cond.parameter = controller.findParameter(paramName);
  if (cond.parameter < 0) r.fail(where, animationText("unknown parameter '", paramName, "'"));
  std::string modeName = r.string(j, where, "mode");
  std::optional<ConditionMode> mode = modeFromName(modeName);
  if (!mode) {
    r.fail(where, animationText("mode '", modeName,
                                "' must be one of greater, less, equals, notEqual, if, ifNot"));
  }
  cond.mode = *mode;
  const AnimParamDef& param = controller.parameters[cond.parameter];
  if (!modeFits(cond.mode, param.type)) {
    r.fail(where, animationText("mode '", modeName, "' does not apply to ",
                                paramTypeName(param.type), " parameter '", param.name, "'"));
  }
  // The mode decides whether a threshold is required or forbidden. A stray threshold on "if" or
  // "ifNot" is an error instead of being ignored.
  bool compares = cond.mode != ConditionMode::If && cond.mode != ConditionMode::IfNot;
  std::optional<float> threshold = r.optionalNumber(j, where, "threshold");
  if (compares && !threshold) r.fail(where, "needs a 'threshold'");
  if (!compares && threshold) r.fail(where, "mode '" + modeName + "' takes no threshold");
  // A JSON 2.0 passes for an int parameter, since its floor is the same, while 2.5 is refused.
  if (param.type == AnimParamType::Int && threshold && *threshold != std::floor(*threshold)) {
    r.fail(where,
           animationText("threshold of int parameter '", param.name, "' must be a whole number"));
  }
  cond.threshold = threshold.value_or(0.0f);
  return cond;
}

// Both state names are looked up in `layer`, so all its states must have been added before the
// first transition is parsed.
AnimTransition parseTransition(const Reader& r, const json& j, const std::string& layerWhere,
                               std::size_t index, const AnimLayerDef& layer,
                               const AnimatorController& controller) {
  std::string where = animationText(layerWhere, ", transition ", index);
  r.onlyFields(j, where,
               {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"});
  std::string fromName = r.string(j, where, "from");
  std::string toName = r.string(j, where, "to");
  where = animationText(layerWhere, ", transition ", index, " (", fromName, " -> ", toName, ")");
  AnimTransition t;
  // kAnyState is -1, the same value findState returns for a miss. Handling "*" apart from the
  // lookup keeps a misspelt source from turning into an any-state transition.
  if (fromName == "*") {
    t.from = kAnyState;
  } else {
    t.from = layer.findState(fromName);
    if (t.from < 0) r.fail(where, animationText("unknown state '", fromName, "'"));
  }
  t.to = layer.findState(toName);
  if (t.to < 0) r.fail(where, animationText("unknown state '", toName, "'"));
  if (j.contains("conditions")) {
    const json& list = r.array(j, where, "conditions");
    for (std::size_t c = 0; c < list.size(); ++c) {
      t.conditions.push_back(
          parseCondition(r, list[c], animationText(where, ", condition ", c), controller));
    }
  }
  t.exitTime = r.optionalNumber(j, where, "exitTime");
  if (t.exitTime && *t.exitTime < 0) r.fail(where, "exitTime must not be negative");
  // Exit time is measured on the source state, and an any-state transition has no fixed one.
  if (t.exitTime && t.from == kAnyState) r.fail(where, "an any-state transition has no exitTime");
  // An exitTime of 0 counts as given, so it satisfies this rule without conditions.
  if (!t.exitTime && t.conditions.empty()) {
    r.fail(where, "needs at least one condition or an exitTime (it would fire every frame)");
  }
  t.duration = r.optionalNumber(j, where, "duration").value_or(0.0f);
  if (t.duration < 0) r.fail(where, "duration must not be negative");
  t.canTransitionToSelf = r.optionalBool(j, where, "canTransitionToSelf", true);
  return t;
}

// The layer joins the controller only after this returns, so the duplicate check sees just the
// earlier layers.
AnimLayerDef parseLayer(const Reader& r, const json& j, std::size_t index,
                        AnimatorController& controller) {
  std::string where = animationText("layer ", index);
  if (!j.is_object()) r.fail(where, "must be an object");
  AnimLayerDef layer;
  layer.name = r.string(j, where, "name");
  where = animationText("layer '", layer.name, "'");
  r.onlyFields(j, where, {"name", "weight", "defaultState", "states", "transitions", "mask"});
  if (controller.findLayer(layer.name) >= 0) r.fail(where, "is declared twice");
  layer.weight = r.optionalNumber(j, where, "weight").value_or(1.0f);
  if (layer.weight < 0 || layer.weight > 1) r.fail(where, "weight must be in [0, 1]");
  const json& states = r.array(j, where, "states");
  if (states.empty()) r.fail(where, "needs at least one state");
  for (std::size_t i = 0; i < states.size(); ++i) {
    AnimStateDef state = parseState(r, states[i], where, i, controller);
    if (layer.findState(state.name) >= 0) {
      r.fail(animationText(where, ", state '", state.name, "'"), "is declared twice");
    }
    layer.states.push_back(std::move(state));
  }
  if (j.contains("defaultState")) {
    std::string name = r.string(j, where, "defaultState");
    // Without 'defaultState' the index stays 0, the first state listed.
    layer.defaultState = layer.findState(name);
    if (layer.defaultState < 0) r.fail(where, animationText("unknown default state '", name, "'"));
  }
  if (j.contains("mask")) {
    const json& list = r.array(j, where, "mask");
    for (const json& bone : list) {
      if (!bone.is_string() || bone.get_ref<const std::string&>().empty())
        r.fail(where, "mask must list bone names");
      layer.mask.push_back(bone.get<std::string>());
    }
  }
  if (j.contains("transitions")) {
    const json& list = r.array(j, where, "transitions");
    // Splits the list so that any-state transitions come first, with file order kept inside both
    // groups. For example, Idle->Walk, *->Hit, Walk->Idle, *->Die is stored as *->Hit, *->Die,
    // Idle->Walk, Walk->Idle. Error messages still use the position in the file.
    std::vector<AnimTransition> fromStates;
    for (std::size_t i = 0; i < list.size(); ++i) {
      AnimTransition t = parseTransition(r, list[i], where, i, layer, controller);
      (t.from == kAnyState ? layer.transitions : fromStates).push_back(std::move(t));
    }
    layer.transitions.insert(layer.transitions.end(), fromStates.begin(), fromStates.end());
  }
  return layer;
}

}  // namespace

int AnimLayerDef::findState(std::string_view stateName) const {
  return findByName(states, stateName);
}

int AnimatorController::findParameter(std::string_view paramName) const {
  return findByName(parameters, paramName);
}

int AnimatorController::findLayer(std::string_view layerName) const {
  return findByName(layers, layerName);
}

int AnimatorController::findClip(std::string_view clipName) const {
  return findByName(clips, clipName);
}

// Gives the same words that paramTypeFromName reads, so messages speak the language of the file; a
// new kind has to be added to both.
std::string_view paramTypeName(AnimParamType type) {
  switch (type) {
    case AnimParamType::Trigger:
      return "trigger";
    case AnimParamType::Bool:
      return "bool";
    case AnimParamType::Int:
      return "int";
    case AnimParamType::Float:
      return "float";
  }
  return "?";
}

AnimatorController parseAnimatorController(const json& root, std::string_view file) {
  Reader r(file);
  r.onlyFields(root, "animator controller", {"parameters", "layers", "clips"});
  AnimatorController controller;
  controller.name = std::string(file);
  // Parameters and clips go before the layers, whose conditions and states look them up by name.
  parseParameters(r, root, controller);
  parseClips(r, root, file, controller);
  const json& layers = r.array(root, "", "layers");
  if (layers.empty()) r.fail("", "needs at least one layer");
  for (std::size_t i = 0; i < layers.size(); ++i) {
    controller.layers.push_back(parseLayer(r, layers[i], i, controller));
  }
  // A mask names bones of the models the controller plays: a misspelt bone would silently
  // leave the layer doing nothing.
  for (const AnimLayerDef& layer : controller.layers) {
    // Runs after all layers, when modelClips is complete. A bone is accepted if any model of the
    // controller has it, even one played by another layer. In a controller without model clips
    // any_of finds nothing, so a mask there is always an error.
    for (const std::string& bone : layer.mask) {
      bool known = std::any_of(controller.modelClips.begin(), controller.modelClips.end(),
                               [&](const ModelClipRef& c) { return c.data->findNode(bone) >= 0; });
      if (!known) {
        r.fail(animationText("layer '", layer.name, "'"),
               animationText("mask names bone '", bone, "', which no model of its states has"));
      }
    }
  }
  return controller;
}

AnimatorController loadAnimatorController(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw AnimationError(animationText(path.string(), ": cannot be read"));
  // The last argument turns off the parser's exceptions. Bad syntax then gives a discarded value,
  // which is reported below as an AnimationError with the path, like the other load errors.
  json root = json::parse(in, nullptr, false);
  if (root.is_discarded())
    throw AnimationError(animationText(path.string(), ": is not valid JSON"));
  // The temporary string lives until the call returns, which covers the reader's view of it; the
  // controller keeps its own copy as its name.
  return parseAnimatorController(root, path.string());
}

}  // namespace wf
