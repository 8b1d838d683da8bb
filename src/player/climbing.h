// Climbing volumes: ladders the player climbs while inside, and edges that pull the player up
// once when switched on by their trigger.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class InputControl;

// ---- Ladder: while the player is inside, the walker climbs -------------------------------------
class Ladder : public Component {
 public:
  WF_COMPONENT(Ladder);
  WF_FIELD(bool, playClimbingAudio) = true;
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(Handle<InputControl>, InputComponent);

  void onCreate() override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

// ---- EdgeClimbTrigger: pulls the player over an edge, once -------------------------------------
class EdgeClimbTrigger : public Component {
 public:
  WF_COMPONENT(EdgeClimbTrigger);
  WF_FIELD(float, upwardPullForce) = 0.3f;
  WF_STATE(ObjectHandle, playerObj);

  void onCreate() override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

// The main camera's player, as the level's volumes find it; empty without a rig.
SceneObject* findPlayerThroughCamera(World& world);
// The walker of the player whose collider this is (the tag "Player" marks the player's object).
class FPSRigidBodyWalker;
FPSRigidBodyWalker* playerWalkerOf(Collider& other);

}  // namespace wf
