#include "engine/animation/bone_pose.h"

#include <algorithm>
#include <vector>

namespace wf {

namespace {

// The key before `time` and how far toward the next one it is; times never fall.
struct Segment {
  std::size_t key = 0;
  float t = 0;
};

Segment findSegment(const std::vector<float>& times, float time, KeyInterpolation mode) {
  if (time <= times.front()) return {0, 0};
  if (time >= times.back()) return {times.size() - 1, 0};
  // Exported clips are baked at a steady rate: the key is where an even spacing puts it, and
  // only keys at uneven times need the search.
  const std::size_t last = times.size() - 1;
  auto guess = static_cast<std::size_t>((time - times.front()) / (times.back() - times.front()) *
                                        static_cast<float>(last));
  std::size_t i = std::min(guess, last - 1);
  if (!(times[i] <= time && time < times[i + 1])) {
    auto it = std::upper_bound(times.begin(), times.end(), time);
    i = static_cast<std::size_t>(it - times.begin()) - 1;
  }
  if (mode == KeyInterpolation::Step) return {i, 0};
  float span = times[i + 1] - times[i];
  return {i, span > 0 ? (time - times[i]) / span : 0};
}

template <typename Value, typename Mix>
void sampleChannel(const std::vector<float>& times, const std::vector<Value>& values,
                   KeyInterpolation mode, float time, Value& out, Mix mix) {
  if (times.empty() || values.size() < times.size()) return;
  Segment s = findSegment(times, time, mode);
  out = s.t > 0 ? mix(values[s.key], values[s.key + 1], s.t) : values[s.key];
}

}  // namespace

BonePose restPose(const ModelNode& node) {
  return {node.position, node.rotation, node.scale};
}

void sampleTrack(const NodeTrack& track, float time, BonePose& pose) {
  auto mixVec = [](Vec3 a, Vec3 b, float t) { return lerp(a, b, t); };
  sampleChannel(track.positionTimes, track.positions, track.positionInterpolation, time,
                pose.position, mixVec);
  sampleChannel(track.rotationTimes, track.rotations, track.rotationInterpolation, time,
                pose.rotation, [](Quat a, Quat b, float t) { return nlerp(a, b, t); });
  sampleChannel(track.scaleTimes, track.scales, track.scaleInterpolation, time, pose.scale, mixVec);
}

}  // namespace wf
