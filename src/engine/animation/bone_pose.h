// Bone poses sampled from a model's skeletal clips: a node's keyed local position, rotation and
// scale at a time, and blends between two poses for crossfades and layers.
#pragma once

#include <cmath>

#include "engine/core/math.h"
#include "engine/scene/model_asset.h"

namespace wf {

struct BonePose {
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

BonePose restPose(const ModelNode& node);

// Writes the channels the track keys at `time` (clamped to each channel's keys) into `pose`;
// channels without keys keep what `pose` holds.
void sampleTrack(const NodeTrack& track, float time, BonePose& pose);

// Blends give a at t = 0 and b at t = 1. Rotations take the shorter way round by normalized
// interpolation, which for the small steps between keys and poses is as good as a slerp and much
// cheaper when thirty characters move at once. Inline: they run thousands of times a frame, and
// a call would pass the quaternions through memory.
inline Quat nlerp(Quat a, Quat b, float t) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  float s = dot < 0 ? -t : t;
  float r = 1 - t;
  Quat q{a.x * r + b.x * s, a.y * r + b.y * s, a.z * r + b.z * s, a.w * r + b.w * s};
  float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (length2 < 1e-18f) return a;  // opposite rotations halfway: keep the first
  float inv = 1.0f / std::sqrt(length2);
  return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

inline BonePose blendPoses(const BonePose& a, const BonePose& b, float t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  return {lerp(a.position, b.position, t), nlerp(a.rotation, b.rotation, t),
          lerp(a.scale, b.scale, t)};
}

}  // namespace wf
