// Enemies, animals and friendly followers: the brain every non-player character runs. It has no
// per-frame hook; a few timed routines guard, patrol, attack, shoot, turn and step.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class Animator;
class AudioSource;
class CharacterDamage;
class FPSRigidBodyWalker;
class NavMeshAgent;
class NPCAttack;
class NPCRegistry;
class NPCSpawner;
class PlayerWeapons;
class WaypointGroup;

// An NPC's brain: joins the level's registry, guards its post or walks a waypoint route, sees
// and hears targets (the player or NPCs of a hostile faction), chases them on the navigation
// mesh, turns to them and attacks through its NPCAttack. Faction 1 is the player's side.
class AI : public Component {
 public:
  WF_COMPONENT(AI);

  // ---- set up ----
  WF_FIELD(bool, spawned) = false;  // made by a spawner, which starts it
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalker);
  WF_STATE(Handle<PlayerWeapons>, PlayerWeaponsComponent);
  WF_STATE(ObjectHandle, NPCMgrObj);
  WF_STATE(Handle<NPCRegistry>, NPCRegistryComponent);
  WF_FIELD(Handle<NPCAttack>, NPCAttackComponent);
  WF_STATE(Handle<CharacterDamage>, CharacterDamageComponent);
  WF_STATE(Handle<NPCSpawner>, NPCSpawnerComponent);
  WF_STATE(Handle<AI>, TargetAIComponent);
  WF_STATE(Handle<CharacterDamage>, TargetCharacterDamageComponent);
  WF_STATE(Handle<NavMeshAgent>, agent);
  WF_STATE(bool, collisionState) = false;
  WF_STATE(Handle<Animator>, AnimatorComponent);
  WF_FIELD(ObjectHandle, objectWithAnims);  // the visual model when it is a child; self if unset
  WF_FIELD(float, animSpeed, atLeast(0)) = 1;
  WF_FIELD(bool, recycleNpcObjOnDeath) = false;
  WF_STATE(TemplateRef, spawnedFrom);  // the spawner's template, for using the NPC again
  WF_FIELD(float, randomSpawnChance) = 1;
  WF_STATE(bool, removedBySpawnChance) = false;

  // ---- movement ----
  WF_FIELD(float, runSpeed, atLeast(0)) = 6;
  WF_FIELD(float, walkSpeed, atLeast(0)) = 1;
  WF_FIELD(float, walkAnimSpeed, atLeast(0)) = 1;
  WF_FIELD(float, runAnimSpeed, atLeast(0)) = 1;
  WF_STATE(float, speedAmt) = 1;
  WF_STATE(double, lastRunTime) = 0;
  WF_FIELD(float, idleYaw) = 0;
  WF_FIELD(float, movingYaw) = 0;
  WF_STATE(float, yawAmt) = 0;

  // ---- factions ----
  WF_FIELD(int, factionNum) = 1;
  WF_FIELD(bool, ignoreFriendlyFire) = false;
  WF_STATE(bool, playerAttacked) = false;
  WF_STATE(double, attackedTime) = -16;
  WF_STATE(Vec3, upVec){0, 1, 0};
  WF_FIELD(bool, huntPlayer) = false;

  // ---- patrol and guard ----
  WF_FIELD(bool, patrolOnce) = false;
  WF_FIELD(bool, walkOnPatrol) = true;
  WF_STATE(ObjectHandle, curWayPoint);
  WF_FIELD(Handle<WaypointGroup>, waypointGroup);
  WF_FIELD(int, firstWaypoint, atLeast(1)) = 1;
  WF_STATE(bool, countBackwards) = false;
  WF_FIELD(bool, standWatch) = false;

  // ---- friendly followers ----
  WF_FIELD(bool, followPlayer) = false;
  WF_FIELD(bool, followOnUse) = false;
  WF_FIELD(bool, leadPlayer) = false;
  WF_STATE(bool, orderedMove) = false;
  WF_STATE(bool, playerFollow) = false;
  WF_STATE(double, commandedTime) = -16;
  WF_STATE(bool, cancelRotate) = false;
  WF_STATE(int, commandsReceived) = 0;
  WF_STATE(bool, followed) = false;  // on a leg of a lead (MoveTrigger)

  WF_STATE(bool, animInit) = false;
  WF_FIELD(float, pickNextDestDist, atLeast(0)) = 2.5f;
  WF_STATE(Vec3, startPosition);
  WF_STATE(double, spawnTime) = 0;

  // ---- voice ----
  WF_FIELD(float, vocalVol, range(0, 1)) = 0.7f;
  WF_FIELD(SoundRef, stayFx1);
  WF_FIELD(SoundRef, stayFx2);
  WF_FIELD(SoundRef, followFx1);
  WF_FIELD(SoundRef, followFx2);
  WF_FIELD(SoundRef, moveToFx1);
  WF_FIELD(SoundRef, moveToFx2);
  // The joke: a follower told to follow or stay this many times answers with it instead.
  WF_FIELD(SoundRef, jokeFx);
  WF_FIELD(SoundRef, jokeFx2);
  WF_FIELD(int, jokeActivate, atLeast(1)) = 33;
  WF_STATE(bool, jokePlaying) = false;
  WF_STATE(int, jokeCount) = 0;
  WF_STATE(int, jokesTold) = 0;
  WF_FIELD(std::vector<SoundRef>, tauntSnds);
  WF_FIELD(bool, cancelAttackTaunt) = false;
  WF_STATE(double, lastTauntTime) = -16;
  WF_FIELD(float, tauntDelay, atLeast(0)) = 2;
  WF_FIELD(float, tauntChance, range(0, 1)) = 0.5f;
  WF_FIELD(float, tauntVol, range(0, 1)) = 0.7f;
  WF_FIELD(std::vector<SoundRef>, alertSnds);
  WF_FIELD(float, alertVol, range(0, 1)) = 0.7f;
  WF_STATE(bool, alertTaunt) = false;
  WF_STATE(Handle<AudioSource>, vocalFx);

  // ---- footsteps ----
  WF_STATE(Handle<AudioSource>, footstepsFx);
  WF_FIELD(std::vector<SoundRef>, footSteps);
  WF_FIELD(float, footStepVol, range(0, 1)) = 0.5f;
  WF_FIELD(float, walkStepTime, atLeast(0)) = 1;
  WF_FIELD(float, runStepTime, atLeast(0)) = 1;
  WF_STATE(float, stepInterval) = -1;
  WF_STATE(int, footstepsPlayed) = 0;

  // ---- perception and attack ----
  WF_FIELD(float, shootRange, atLeast(0)) = 15;
  WF_FIELD(float, attackRange, atLeast(0)) = 30;
  WF_STATE(float, attackRangeAmt) = 30;
  WF_FIELD(float, listenRange, atLeast(0)) = 30;
  WF_FIELD(float, shotDuration, atLeast(0)) = 0;
  WF_FIELD(float, shootAnimSpeed, atLeast(0)) = 1;
  WF_FIELD(float, delayShootTime, atLeast(0)) = 0.35f;
  WF_FIELD(float, randShotDelay, atLeast(0)) = 0.75f;
  WF_FIELD(float, sneakRangeMod, range(0, 1)) = 0.4f;
  WF_FIELD(float, shootAngle, range(0, 180)) = 3;
  WF_FIELD(float, eyeHeight) = 0.4f;
  WF_STATE(ObjectHandle, target);
  WF_STATE(bool, targetVisible) = false;
  WF_STATE(double, lastVisibleTime) = -16;
  WF_STATE(Vec3, targetPos);
  WF_STATE(float, targetDistance) = 0;
  WF_STATE(Vec3, targetDirection);
  WF_STATE(float, targetEyeHeight) = 0;
  WF_STATE(Vec3, lastVisibleTargetPosition);
  WF_STATE(bool, pursueTarget) = false;
  WF_STATE(double, attackTime) = -16;
  WF_STATE(bool, attackFinished) = true;
  WF_STATE(bool, turning) = false;
  WF_STATE(bool, sightBlocked) = false;
  WF_STATE(bool, playerIsBehind) = false;
  WF_STATE(ObjectHandle, attackHit);
  WF_STATE(double, timeout) = 0;
  WF_STATE(bool, heardPlayer) = false;
  WF_STATE(bool, heardTarget) = false;
  WF_STATE(bool, damaged) = false;
  WF_STATE(int, searchMask) = 0;
  WF_STATE(int, shotsStarted) = 0;
  // The character's health as its CharacterDamage last left it (the player's backstab check
  // reads it here).
  WF_STATE(float, hitPoints) = 100;

  void onStart() override;
  void onEnable() override;

  // Starts the behaviour: at enable for placed NPCs, by the spawner for spawned ones.
  WF_OP(SpawnNPC);
  void SpawnNPC();

  // ---- routines ----
  Routine StandWatch();
  Routine Patrol();
  Routine AttackTarget();
  Routine Shoot();
  Routine RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking);
  Routine UpdateModelYaw();
  Routine PlayFootSteps();

  // ---- steps ----
  void CanSeeTarget();
  void SearchTarget(Vec3 position);
  void TravelToPoint(Vec3 position);
  void SetSpeed(float speed);
  SceneObject* PickNextWaypoint(SceneObject* currentWaypoint, int curWaypointNumber);

  // A pooled NPC made ready to live again: no target, nothing heard, no grudge, back in the
  // registry; its spawner starts it as a new one.
  void ResetForReuse();

  // ---- commands ----
  // The player's use control on a follower: follow me, or stay here.
  WF_OP(CommandNPC);
  void CommandNPC();
  void GoToPosition(Vec3 position, bool runToPos);
  WF_OP_AS("GoToPosition", GoToObject);
  void GoToObject(ObjectHandle place);
  WF_OP(ChangeFaction);
  void ChangeFaction(int factionChange);

  // ---- reading the world ----
  SceneObject* playerObject() const { return playerObj.get(); }
  // The player or the player's lean collider.
  bool targetIsPlayer() const;
  bool targetIsLeanPoint() const;
  bool hostileToPlayer() const { return factionNum != 1 || playerAttacked; }
  float playerCapsuleHeight() const;
  Vec3 eyePosition() const;
  double now() const;
  bool attacking() const { return now() < attackTime; }
  // Targets the player (its capsule's upper quarter is aimed at).
  void targetPlayer();
  // Says a line through the NPC's voice, placed at the NPC.
  void playVoice(const SoundRef& clip, float volume);

 private:
  void findPlayer();
  void setAnimState(int state);
  bool onSameBody(const SceneObject& hit, const SceneObject& body) const;
  // StandWatch and Patrol share these steps.
  void updateRangeAndCollision();
  bool perceiveOrAskRegistry();
  void followOrReturn(bool patrolling);
};

}  // namespace wf
