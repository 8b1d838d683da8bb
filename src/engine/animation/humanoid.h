// Humanoid bone map: which transform of a character rig plays each standard bone, so code can
// turn the spine toward the aim or hide the head of the first-person body without knowing the rig.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace wf {

enum class HumanBone {
  Hips,
  Spine,
  Chest,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
};

constexpr std::size_t kHumanBoneCount = static_cast<std::size_t>(HumanBone::RightFoot) + 1;

// Content names: "hips", "spine", "chest", "head", "leftUpperArm", ... "rightFoot".
std::string_view humanBoneName(HumanBone bone);
std::optional<HumanBone> humanBoneFromName(std::string_view name);

// Bone -> path of the rig's transform below the animator's object ("Armature/Hips/Spine").
class HumanoidBoneMap {
 public:
  void set(HumanBone bone, std::string path);
  void clear(HumanBone bone);
  bool has(HumanBone bone) const { return !paths_[index(bone)].empty(); }
  // Empty when the rig has no such bone.
  const std::string& path(HumanBone bone) const { return paths_[index(bone)]; }
  std::size_t mappedCount() const;

 private:
  static std::size_t index(HumanBone bone) { return static_cast<std::size_t>(bone); }
  std::array<std::string, kHumanBoneCount> paths_;
};

// {"hips": "Armature/Hips", "head": "Armature/Hips/Spine/Chest/Neck/Head", ...}. Any subset of
// bones may be given (a rig without a head is reported by whoever needs the head); an unknown
// bone name or an empty path is an error naming `file`.
HumanoidBoneMap parseHumanoidBoneMap(const nlohmann::json& json, std::string_view file);

}  // namespace wf
