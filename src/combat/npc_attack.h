// The weapons of enemies and friendly NPCs.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class AI;
class AudioSource;
class FPSRigidBodyWalker;

// An NPC's gun or claws: its brain starts a burst with Fire(); it then fires single hitscan
// shots at its own rate, each aimed at the brain's last sight of the target with its own
// inaccuracy, until burstShots plus a random few are out. Hits hurt the player, other
// characters and props.
class NPCAttack : public Component {
 public:
  WF_COMPONENT(NPCAttack);
  WF_STATE(Handle<AI>, AIComponent);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalker);
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(Vec3, targetPos);
  WF_FIELD(float, range, atLeast(0)) = 100;
  WF_FIELD(float, inaccuracy, atLeast(0)) = 0.5f;
  WF_FIELD(float, fireRate, atLeast(0)) = 0.097f;
  WF_FIELD(int, burstShots, atLeast(0)) = 0;
  WF_FIELD(int, randomShots, atLeast(0)) = 0;
  WF_FIELD(float, force, atLeast(0)) = 20;
  WF_FIELD(float, damage, atLeast(0)) = 10;
  WF_FIELD(bool, isMeleeAttack) = false;
  WF_STATE(float, damageAmt) = 0;
  WF_STATE(bool, doneShooting) = true;
  WF_STATE(int, shotsFired) = 0;
  WF_STATE(bool, randBurstState) = false;
  WF_STATE(int, randShotsAmt) = 0;
  WF_STATE(bool, shooting) = false;
  WF_STATE(bool, reloading) = false;
  WF_STATE(bool, mFlashState) = false;
  WF_STATE(Vec3, rayOrigin);
  WF_STATE(Vec3, targetDir);
  WF_STATE(bool, hitObject) = false;
  WF_FIELD(ObjectHandle, muzzleFlash);
  WF_FIELD(SoundRef, firesnd);
  WF_FIELD(float, fireFxRandPitch, range(0, 1)) = 0.86f;
  WF_STATE(Handle<AudioSource>, aSource);
  WF_STATE(double, shootStartTime) = 0;
  // Totals for the dump: shots out, and those that hit the player or a character.
  WF_STATE(int, totalShots) = 0;
  WF_STATE(int, playerHits) = 0;
  WF_STATE(int, characterHits) = 0;

  void onEnable() override;
  void onUpdate() override;
  void onLateUpdate() override;

  // Fires one shot now if allowed; the brain calls it to start a burst.
  WF_OP(Fire);
  void Fire();
  void FireOneShot();

 private:
  bool targetValid() const;
  double now() const;
};

}  // namespace wf
