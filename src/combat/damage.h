// How hits reach what they damage: the characters' health and death, their body parts, the timer
// that clears a dead body away, and the player's lean collider.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"
#include "engine/physics/physics_components.h"

namespace wf {

class AI;
class FPSPlayer;
class RemoveBody;

// A character's health: takes hits, dies once, raises onDie once, then falls as a ragdoll or is
// swapped for its dead body, and stops its behaviour.
class CharacterDamage : public Component {
 public:
  WF_COMPONENT(CharacterDamage);
  WF_FIELD(EventList, onDie);
  WF_FIELD(Handle<AI>, AIComponent);
  WF_FIELD(Handle<RemoveBody>, RemoveBodyComponent);
  WF_FIELD(float, hitPoints, atLeast(0)) = 100;
  WF_STATE(float, initialHitPoints) = 100;
  WF_FIELD(float, attackForce, atLeast(0)) = 2.75f;
  // The weapon pickup a ragdoll character drops as it falls, made where its gun was.
  WF_FIELD(TemplateRef, gunItem);
  WF_FIELD(ObjectHandle, gunObj);
  WF_STATE(ObjectHandle, gunInst);
  WF_FIELD(Vec3, gunItemRotation){0, 180, 180};
  // Seconds the dropped pickup stays; 0 or less: for good.
  WF_FIELD(float, gunStayTime) = -1;
  WF_STATE(std::vector<Handle<Rigidbody>>, bodies);
  WF_STATE(bool, ragdollActive) = false;
  WF_STATE(bool, ragdollState) = false;
  WF_FIELD(TemplateRef, deadReplacement);
  WF_STATE(ObjectHandle, dead);
  WF_FIELD(SoundRef, dieSound);
  WF_FIELD(bool, notParent) = false;
  WF_FIELD(bool, removeBody) = false;
  WF_FIELD(float, bodyStayTime, atLeast(0)) = 15;
  WF_FIELD(float, sloMoDeathChance, range(0, 1)) = 0;
  WF_FIELD(float, sloMoDeathTime, atLeast(0)) = 0.9f;
  WF_FIELD(bool, sloMoBackstab) = true;
  WF_FIELD(float, sloMoBackstabTime, atLeast(0)) = 0.9f;
  WF_STATE(Vec3, attackerPos2);
  WF_STATE(Vec3, attackDir2);
  WF_STATE(bool, explosionCheck) = false;
  WF_STATE(double, attackedTime) = -16;
  WF_FIELD(int, raymask) = 1 << 13;
  WF_STATE(int, backstabs) = 0;

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;

  // A hit from anything: the player's weapons, projectiles, explosions or other characters.
  void ApplyDamage(float damage, Vec3 attackDir, Vec3 attackerPos, SceneObject* attacker,
                   bool isPlayer, bool isExplosion, Rigidbody* hitBody, float bodyForce);
  // A hit by name (weapons, bindings, scripted runs): the player's, from where the player stands.
  WF_OP_AS("ApplyDamage", ApplyDamageAmount);
  void ApplyDamageAmount(float damage);

  bool isDead() const { return hitPoints <= 0; }
  bool isRagdoll() const { return bodies.size() > 1; }

  // The steps of death, called once by ApplyDamage.
  void Die();
  // Full health and a living body again, for a pooled NPC that is spawned once more.
  void Revive();
  // Hands a dead spawned NPC back to its spawner's pool instead of destroying it.
  bool recycle();
  void RagDollDie(Rigidbody* hitBody, float bodyForce);
  Routine ApplyForce(Handle<Rigidbody> body, float force);

 private:
  void retaliate(SceneObject* attacker, bool isPlayer, bool isExplosion);
  void leaveRegistry();
  void stopBehaviour();
  void startBodyRemoval(SceneObject& body);
  void deathPush(SceneObject& deadBody);
  void dropGun();
};

// One body part of a character: player hits are scaled by the part's multiplier (a head shot
// counts more than a hand), every other hit passes on unchanged to the owner.
class LocationDamage : public Component {
 public:
  WF_COMPONENT(LocationDamage);
  WF_FIELD(Handle<AI>, AIComponent);
  WF_FIELD(float, damageMultiplier, atLeast(0)) = 1;
  WF_FIELD(float, damageForce, atLeast(0)) = 2.75f;
  WF_FIELD(SoundRef, headShot);
  WF_STATE(bool, headShotState) = false;
  WF_FIELD(float, sloMoKillChance, range(0, 1)) = 0;
  WF_FIELD(float, sloMoTime, atLeast(0)) = 0.9f;
  WF_STATE(Handle<Rigidbody>, thisRigidBody);

  void onEnable() override;

  void ApplyDamage(float damage, Vec3 attackDir, Vec3 attackerPos, SceneObject* attacker,
                   bool isPlayer, bool isExplosion);
  WF_OP_AS("ApplyDamage", ApplyDamageAmount);
  void ApplyDamageAmount(float damage);
};

// On a dead body: after bodyStayTime the body goes, leaving its dropped weapon in the world.
class RemoveBody : public Component {
 public:
  WF_COMPONENT(RemoveBody);
  WF_FIELD(float, bodyStayTime, atLeast(0)) = 15;
  WF_FIELD(ObjectHandle, GunPickup);
  WF_STATE(double, startTime) = 0;

  // The clock starts when the timer is switched on: at death for a body that was a character.
  void onEnable() override;
  void onPhysicsStep() override;
};

// On the lean collider (layer 20): hits there are unblockable hits on the player.
class LeanColliderDamage : public Component {
 public:
  WF_COMPONENT(LeanColliderDamage);
  WF_FIELD(Handle<FPSPlayer>, FPSPlayerComponent);

  void onStart() override;
  WF_OP(ApplyDamage);
  void ApplyDamage(float damage);
};

}  // namespace wf
