/*
 * Translates between humanoid bones and their text names, and reads a map from bone to object path
 * out of JSON. Parsing resolves each key to a bone and stores its path, throwing AnimationError at
 * the first bad entry, so a caller never receives a partly filled map.
 */
#include "engine/animation/humanoid.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_error.h"

namespace wf {

namespace {

// The order must match the HumanBone enumerators, since both lookups convert between position and
// enumerator by a plain cast.
constexpr std::array<std::string_view, kHumanBoneCount> kBoneNames = {
    "hips",     "spine",         "chest",         "head",      "leftUpperArm", "leftLowerArm",
    "leftHand", "rightUpperArm", "rightLowerArm", "rightHand", "leftUpperLeg", "leftLowerLeg",
    "leftFoot", "rightUpperLeg", "rightLowerLeg", "rightFoot",
};

}  // namespace

std::string_view humanBoneName(HumanBone bone) {
  return kBoneNames[static_cast<std::size_t>(bone)];
}

std::optional<HumanBone> humanBoneFromName(std::string_view name) {
  // The match is exact, including case: "Hips" is not found.
  for (std::size_t i = 0; i < kBoneNames.size(); ++i) {
    if (kBoneNames[i] == name) return static_cast<HumanBone>(i);
  }
  return std::nullopt;
}

void HumanoidBoneMap::set(HumanBone bone, std::string path) {
  paths_[index(bone)] = std::move(path);
}

void HumanoidBoneMap::clear(HumanBone bone) {
  paths_[index(bone)].clear();
}

std::size_t HumanoidBoneMap::mappedCount() const {
  // An empty path stands for an unmapped bone, which is also how clear removes one.
  return static_cast<std::size_t>(
      std::count_if(paths_.begin(), paths_.end(), [](const std::string& p) { return !p.empty(); }));
}

HumanoidBoneMap parseHumanoidBoneMap(const nlohmann::json& json, std::string_view file) {
  if (!json.is_object()) {
    throw AnimationError(animationText(file, ": humanoid bone map must be an object"));
  }
  HumanoidBoneMap map;
  for (const auto& [key, value] : json.items()) {
    std::optional<HumanBone> bone = humanBoneFromName(key);
    if (!bone) throw AnimationError(animationText(file, ": unknown humanoid bone '", key, "'"));
    // An empty path is refused because it would read as unmapped. Bones left out of the object are
    // accepted.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
      throw AnimationError(
          animationText(file, ": humanoid bone '", key, "' needs a non-empty path string"));
    }
    map.set(*bone, value.get<std::string>());
  }
  return map;
}

}  // namespace wf
