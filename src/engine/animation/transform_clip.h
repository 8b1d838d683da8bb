// Keyframed local transforms (camera bobs, weapon jump and land kicks): position keys are
// interpolated linearly, rotation keys by slerp. Content stores rotations as Euler degrees.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace wf {

struct PositionKey {
  float time = 0;
  Vec3 value;
};

struct RotationKey {
  float time = 0;
  Quat value;
};

struct TransformSample {
  Vec3 pos;
  Quat rot;
};

// One clip; keys of each track are in strictly increasing time. An empty track samples as the
// neutral value (zero offset, identity rotation).
struct TransformClip {
  std::string name;
  std::vector<PositionKey> position;
  std::vector<RotationKey> rotation;

  // Time of the last key over both tracks (0 for an empty clip).
  float length() const;
};

// Time is clamped to the clip; callers that loop wrap the time themselves.
TransformSample sample(const TransformClip& clip, float time);

// Blend of two samples: position by lerp, rotation by slerp; t in [0, 1].
TransformSample blend(const TransformSample& a, const TransformSample& b, float t);

// {"position": [[t, x, y, z], ...], "rotation": [[t, pitch, yaw, roll], ...]} (degrees, applied
// roll, pitch, yaw). Errors name `file` and the clip.
TransformClip parseTransformClip(const nlohmann::json& json, std::string_view file,
                                 std::string_view clipName);

}  // namespace wf
