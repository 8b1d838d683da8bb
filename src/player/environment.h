// What the level does to the player: deep water to swim in and the platforms and lifts that carry
// the player.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Deep water: while the player's capsule is inside, the walker swims and falls land softly.
class WaterZone : public Component {
 public:
  WF_COMPONENT(WaterZone);
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

// A kinematic platform travelling between two ends along z.
class MovingPlatform : public Component {
 public:
  WF_COMPONENT(MovingPlatform);
  WF_FIELD(ObjectHandle, pointA);
  WF_FIELD(ObjectHandle, pointB);
  WF_FIELD(float, speed, atLeast(0)) = 1;
  WF_STATE(float, direction) = 1;

  void onPhysicsStep() override;
};

// A kinematic lift travelling from its start up to pointB and back, on y.
class MovingElevator : public Component {
 public:
  WF_COMPONENT(MovingElevator);
  WF_FIELD(ObjectHandle, pointB);
  WF_STATE(Vec3, pointA);
  WF_FIELD(float, speed, atLeast(0)) = 1;
  WF_STATE(float, direction) = 1;

  void onStart() override;
  void onPhysicsStep() override;
};

}  // namespace wf
