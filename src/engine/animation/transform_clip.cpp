/*
 * Samples, blends and parses keyframed position and rotation tracks. parseTransformClip checks the
 * JSON and builds a clip whose keys are finite and strictly rising in time; sample() relies on
 * that order for its search and its division. Both tracks go through the same sampleTrack
 * template, which differs only in the neutral value and the mixing function.
 */
#include "engine/animation/transform_clip.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_error.h"

namespace wf {

// Keys are sorted, so the last one of each track is its latest; the longer track decides.
float TransformClip::length() const {
  float end = 0;
  if (!position.empty()) end = std::max(end, position.back().time);
  if (!rotation.empty()) end = std::max(end, rotation.back().time);
  return end;
}

namespace {

// Index of the key that starts the segment containing `time`; keys are sorted by time.
template <typename Key>
std::size_t segmentStart(const std::vector<Key>& keys, float time) {
  // Finds the first key later than `time` and steps back one. With keys at 0, 1 and 2, time 1
  // gives index 1, so a time right on a key starts that key's segment.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const Key& key) { return t < key.time; });
  return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

template <typename Key, typename Mix>
auto sampleTrack(const std::vector<Key>& keys, float time, decltype(Key::value) neutral, Mix mix) {
  if (keys.empty()) return neutral;
  // These two returns hold the end values outside the track and also protect the code below: past
  // them there is a later key, so keys[i + 1] exists.
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  std::size_t i = segmentStart(keys, time);
  const Key& a = keys[i];
  const Key& b = keys[i + 1];
  // Between keys at 1 and 3, time 1.5 gives 0.25. The divisor is above zero because parsing
  // refuses equal times.
  float t = (time - a.time) / (b.time - a.time);
  return mix(a.value, b.value, t);
}

}  // namespace

TransformSample sample(const TransformClip& clip, float time) {
  TransformSample out;
  out.pos = sampleTrack(clip.position, time, Vec3::zero(),
                        [](Vec3 a, Vec3 b, float t) { return lerp(a, b, t); });
  out.rot = sampleTrack(clip.rotation, time, Quat::identity(),
                        [](Quat a, Quat b, float t) { return slerp(a, b, t); });
  return out;
}

TransformSample blend(const TransformSample& a, const TransformSample& b, float t) {
  t = clamp01(t);
  return {lerp(a.pos, b.pos, t), slerp(a.rot, b.rot, t)};
}

namespace {

struct KeyRow {
  float time;
  Vec3 value;
};

std::vector<KeyRow> parseTrack(const nlohmann::json& json, std::string_view track,
                               std::string_view file, std::string_view clipName) {
  std::vector<KeyRow> rows;
  // A missing track is allowed and stays empty.
  if (!json.contains(track)) return rows;
  const auto& keys = json.at(std::string(track));
  auto fail = [&](std::string_view what) {
    return AnimationError(
        animationText(file, ": clip '", clipName, "': track '", track, "': ", what));
  };
  if (!keys.is_array()) throw fail("must be an array of [time, x, y, z] keys");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& key = keys[i];
    if (!key.is_array() || key.size() != 4 ||
        !std::all_of(key.begin(), key.end(), [](const auto& v) { return v.is_number(); })) {
      throw fail(animationText("key ", i, " must be [time, x, y, z] numbers"));
    }
    KeyRow row{key[0].get<float>(),
               {key[1].get<float>(), key[2].get<float>(), key[3].get<float>()}};
    // Checked after the conversion to float, where a number like 1e39 no longer fits. It must
    // precede the time checks, since comparisons with NaN are false and would let it through.
    if (!std::isfinite(row.time) || !row.value.isFinite()) {
      throw fail(animationText("key ", i, " is not finite"));
    }
    if (row.time < 0) throw fail(animationText("key ", i, " has a negative time"));
    if (!rows.empty() && row.time <= rows.back().time) {
      throw fail(animationText("key ", i, " is not later than the key before it"));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TransformClip parseTransformClip(const nlohmann::json& json, std::string_view file,
                                 std::string_view clipName) {
  if (!json.is_object()) {
    throw AnimationError(animationText(file, ": clip '", clipName, "' must be an object"));
  }
  // Since tracks are optional, a misspelt name would otherwise just leave the clip without motion.
  for (const auto& [key, value] : json.items()) {
    if (key != "position" && key != "rotation") {
      throw AnimationError(
          animationText(file, ": clip '", clipName, "': unknown field '", key, "'"));
    }
  }
  TransformClip clip;
  clip.name = std::string(clipName);
  for (const KeyRow& row : parseTrack(json, "position", file, clipName)) {
    clip.position.push_back({row.time, row.value});
  }
  for (const KeyRow& row : parseTrack(json, "rotation", file, clipName)) {
    // Euler angles become quaternions once, at load, so sampling can slerp directly.
    clip.rotation.push_back({row.time, Quat::euler(row.value)});
  }
  return clip;
}

}  // namespace wf
