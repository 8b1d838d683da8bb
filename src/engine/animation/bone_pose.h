// Bone poses sampled from a model's skeletal clips: a node's keyed local position, rotation and
// scale at a time, and blends between two poses for crossfades and layers.
#pragma once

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

// a at t = 0, b at t = 1. Rotations take the shorter way round; bones blend by normalized
// interpolation, which for the small steps between keys and poses is as good as a slerp and
// much cheaper when thirty characters move at once.
BonePose blendPoses(const BonePose& a, const BonePose& b, float t);
Quat nlerp(Quat a, Quat b, float t);

}  // namespace wf
