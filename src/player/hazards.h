// Volumes that hurt: damage over time, instant death, and the crush under an elevator.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class FPSPlayer;

// ---- DamageZone: damage per tick to the player or a character inside --------------------------
class DamageZone : public Component {
 public:
  WF_COMPONENT(DamageZone);
  WF_FIELD(float, damage) = 0;
  WF_FIELD(float, delay, atLeast(0)) = 1;
  WF_STATE(float, damageTime) = 0;
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(int, ticks) = 0;

  void onCreate() override;
  void onTriggerStay(Collider& other) override;
};

// ---- InstantDeathCollider: kills the player, switches off any other body ----------------------
class InstantDeathCollider : public Component {
 public:
  WF_COMPONENT(InstantDeathCollider);
  WF_FIELD(bool, killInvulnerable) = true;

  void onTriggerEnter(Collider& other) override;
};

// ---- ElevatorCrushCollider: under an elevator, crushes the player once per contact -------------
class ElevatorCrushCollider : public Component {
 public:
  WF_COMPONENT(ElevatorCrushCollider);
  WF_FIELD(SoundRef, squishSnd);
  WF_STATE(bool, fxPlayed) = false;
  WF_STATE(float, crushTime) = 0;
  WF_STATE(int, crushes) = 0;

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace wf
