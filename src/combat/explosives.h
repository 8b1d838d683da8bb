// Things that blow up: explosive barrels (and the grenade's charge) and land mines. A blast
// damages what it reaches unshielded, pushes every body near it, and sets off its neighbours.
#pragma once

#include "engine/audio/audio_components.h"
#include "engine/core/reflection.h"
#include "engine/physics/physics_queries.h"

namespace wf {

class Collider;
class Rigidbody;

// An explosive prop: shot or caught in a blast until its hit points run out, it explodes after
// damageDelay, damaging by distance within radius; a pooled one goes back to the pool after.
class ExplosiveObject : public Component {
 public:
  WF_COMPONENT(ExplosiveObject);
  WF_FIELD(float, hitPoints) = 100;
  WF_FIELD(float, initialHitPoints) = 100;
  WF_FIELD(float, explosionDamage, atLeast(0)) = 200;
  WF_FIELD(float, damageDelay, atLeast(0)) = 0.2f;
  WF_STATE(float, explosionDamageAmt) = 0;
  WF_FIELD(float, blastForce, atLeast(0)) = 15;
  WF_FIELD(float, radius, atLeast(0.01)) = 7;
  WF_FIELD(int, blastMask) = -1;
  WF_FIELD(int, obstructionMask) = -1;
  WF_STATE(bool, detonated) = false;
  WF_STATE(bool, audioPlayed) = false;
  WF_FIELD(int, objectPoolIndex, atLeast(0)) = 0;
  WF_STATE(Handle<AudioSource>, aSource);
  WF_STATE(ObjectHandle, hitCollider);
  WF_STATE(Handle<Rigidbody>, hitRigidbody);
  // What the last blast reached (each receiver once): a dump shows the chain.
  WF_STATE(int, receiversDamaged) = 0;
  WF_STATE(int, explosions) = 0;

  void onCreate() override;

  WF_OP(ApplyDamage);
  void ApplyDamage(float damage);
  WF_OP(ResetExplosiveObject);
  void ResetExplosiveObject();
  // Sets it off now (the grenade's fuse, the jeep mission's delay).
  void startDetonation();
  Routine Detonate();
  Routine StartExplosion();
  Routine DetectDestroyed();

 private:
  void setVisible(bool visible);
  // A copy of this charge on an object of its own, where this one stands.
  ExplosiveObject& standIn();
};

// A land mine: a body entering its trigger sphere (the child that also carries this component
// with isRadiusCollider) sets it off with a beep; a shot sets it off at once. Full damage within
// 1.5 x the trigger radius.
class MineExplosion : public Component {
 public:
  WF_COMPONENT(MineExplosion);
  WF_FIELD(float, explosionDamage, atLeast(0)) = 200;
  WF_FIELD(float, damageDelay, atLeast(0)) = 0.2f;
  WF_FIELD(float, blastForce, atLeast(0)) = 15;
  WF_FIELD(SoundRef, explosionFX);
  WF_FIELD(SoundRef, beepFx);
  WF_STATE(float, radius) = 1;
  WF_FIELD(bool, isRadiusCollider) = false;
  WF_FIELD(int, blastMask) = -1;
  WF_FIELD(int, initPosMask) = 1;
  WF_STATE(bool, audioPlayed) = false;
  WF_STATE(bool, triggered) = false;
  WF_STATE(bool, detonated) = false;
  WF_STATE(bool, inPosition) = false;
  WF_STATE(Vec3, explodePos);
  WF_STATE(int, receiversDamaged) = 0;

  void onCreate() override;
  void onTriggerEnter(Collider& other) override;

  WF_OP(ApplyDamage);
  void ApplyDamage(float damage);
  WF_OP(AlignToGround);
  void AlignToGround();
  Routine Detonate();
  Routine DetectDestroyed();

 private:
  MineExplosion* mine();
  void setSphereEnabled(bool enabled);
};

// Sends a blast's damage to what a collider belongs to, by its layer: props (layer 0) through
// their receiver, the player (11), characters and their body parts (13). Shared by explosives,
// mines and the grenade's charge.
void damageByBlast(Collider& target, float damage, Vec3 blastPos, SceneObject* attacker);

// A blast's push on every body within radius (shielded ones too).
void pushByBlast(Collider& target, float blastForce, Vec3 blastPos, float radius);

}  // namespace wf
