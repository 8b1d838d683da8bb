/*
 * Runs an NPC as cooperating coroutines. Enabling gathers its handles, then SpawnNPC starts
 * footsteps, model yaw and one behaviour: hunting, patrol or standing watch. The patrol and watch
 * loops look for a target through CanSeeTarget, then the registry, and wait inside AttackTarget
 * until it lets the target go. The routines share state instead of passing it: target and its eye
 * height, the timeout that keeps a chase alive, and attackFinished, which holds back travel during
 * a shot. TravelToPoint reads speedAmt, so a caller that wants another pace must set it first;
 * SetSpeed then picks the animation and step rhythm.
 */
#include "combat/enemies.h"

#include <algorithm>
#include <cmath>

#include "combat/damage.h"
#include "combat/npc_attack.h"
#include "combat/npc_registry.h"
#include "combat/waypoint_group.h"
#include "combat/weapons.h"
#include "engine/animation/animator_component.h"
#include "engine/audio/audio_components.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"

namespace wf {
namespace {

// CanSeeTarget casts its ray against these layers only, so colliders on other layers neither block
// the view nor identify the target.
constexpr uint32_t kSearchMask =
    layerBit(0) | layerBit(10) | layerBit(11) | layerBit(13) | layerBit(20);

bool partOf(const SceneObject& o, const SceneObject& root) {
  return &o == &root || o.transform().isChildOf(root);
}

// The arguments are x then z, so yaw is 0 along +Z and grows toward +X: the direction (1, 0, 0)
// gives 90 degrees.
float yawOf(Vec3 dir) {
  return std::atan2(dir.x, dir.z) * 57.29578f;
}

// The angle in degrees between two directions seen from above.
float flatAngle(Vec3 a, Vec3 b) {
  a.y = 0;
  b.y = 0;
  const float la = a.length(), lb = b.length();
  // A vertical direction has no bearing. Returning 0 means "already facing", so a target straight
  // overhead passes any shootAngle above 0.
  if (la < 1e-5f || lb < 1e-5f) return 0;
  // Rounding can push the quotient just past 1, where acos would return NaN.
  return std::acos(std::clamp(a.dot(b) / (la * lb), -1.0f, 1.0f)) * 57.29578f;
}

AudioSource& addVoice(SceneObject& o, float volume) {
  AudioSource& s = o.addComponent<AudioSource>();
  s.playOnAwake = false;
  s.setVolume(volume);
  s.setPitch(1);
  s.setSpatialBlend(1);
  s.maxDistance = 10;
  s.rolloff = 1;
  return s;
}

}  // namespace

double AI::now() const {
  return world().clock().time;
}

Vec3 AI::eyePosition() const {
  return transform().position() + transform().up() * eyeHeight;
}

// Without a walker or capsule the height is taken as 2, which makes targetPlayer aim 0.25 * 2 =
// 0.5 above the player's origin.
float AI::playerCapsuleHeight() const {
  FPSRigidBodyWalker* w = FPSWalker.get();
  CapsuleCollider* c = w ? w->capsule.get() : nullptr;
  return c ? c->height : 2.0f;
}

bool AI::targetIsLeanPoint() const {
  FPSRigidBodyWalker* w = FPSWalker.get();
  SceneObject* lean = w ? w->leanObj.get() : nullptr;
  return lean && target.get() == lean;
}

// Both objects must be tested because CanSeeTarget moves target from the player to the lean object
// and back while the player leans.
bool AI::targetIsPlayer() const {
  SceneObject* t = target.get();
  return t && (t == playerObj.get() || targetIsLeanPoint());
}

// The NPC handles are cleared because a player target and an NPC target exclude each other: with a
// leftover TargetAIComponent, CanSeeTarget would drop the player as soon as that NPC was disabled.
void AI::targetPlayer() {
  SceneObject* p = playerObj.get();
  if (!p) return;
  target = p->handle();
  TargetAIComponent = {};
  TargetCharacterDamageComponent = {};
  targetEyeHeight = 0.25f * playerCapsuleHeight();
  lastVisibleTargetPosition = p->transform().position() + p->transform().up() * targetEyeHeight;
}

// Leaves the handles as they were when there is no player yet; CanSeeTarget tries again while
// playerObj is unset.
void AI::findPlayer() {
  FPSPlayer* player = playerThroughCamera(world());
  if (!player) return;
  playerObj = player->object().handle();
  FPSWalker = Handle<FPSRigidBodyWalker>(player->getComponent<FPSRigidBodyWalker>());
  PlayerWeaponsComponent = player->PlayerWeaponsComponent;
}

// One number drives both the animator parameter and the playback rate: 1 walks, 2 runs, 3 shoots,
// and other values play at rate 1. With animSpeed 1.5 and runAnimSpeed 2, state 2 plays at 3.
void AI::setAnimState(int state) {
  Animator* a = AnimatorComponent.get();
  if (!a) return;
  a->setInt("AnimState", state);
  const float rate = state == 2   ? runAnimSpeed
                     : state == 1 ? walkAnimSpeed
                     : state == 3 ? shootAnimSpeed
                                  : 1;
  a->setSpeed(animSpeed * rate);
}

void AI::playVoice(const SoundRef& clip, float volume) {
  AudioSource* v = vocalFx.get();
  if (!v || clip.empty()) return;
  v->setClip(clip);
  v->setVolume(volume);
  v->setPitch(random::range(0.94f, 1.0f));
  v->setSpatialBlend(1);
  v->play();
}

// ---- start ---------------------------------------------------------------------------------

void AI::onStart() {
  // The presence roll comes before joining the registry: an NPC that removes itself must not
  // stay listed as a living target.
  if (randomSpawnChance < 1 && random::value() >= std::clamp(randomSpawnChance, 0.0f, 1.0f)) {
    // A chance of 0.25 keeps the NPC on rolls below 0.25 and removes it on the rest; a chance of 1
    // or more skips the roll.
    removedBySpawnChance = true;
    stopAllRoutines();
    world().destroy(object());
    return;
  }
  // Without a manager the NPC stays unregistered, and perceiveOrAskRegistry skips the registry
  // query, leaving it to its own sight and hearing.
  SceneObject* manager = world().findObject("NPC Manager");
  NPCRegistry* registry = manager ? manager->getComponent<NPCRegistry>() : nullptr;
  if (!registry) return;
  NPCMgrObj = manager->handle();
  NPCRegistryComponent = Handle<NPCRegistry>(*registry);
  registry->RegisterNPC(*this);
}

void AI::onEnable() {
  startPosition = transform().position();
  timeout = 0;
  // Sixteen seconds before zero lies outside the six-second windows tested against this time, so
  // an NPC enabled at clock 0 does not act as if it had just been attacked.
  attackedTime = -16;
  // Enabling can happen more than once, as when a pooled NPC returns, so each source is added only
  // if its handle is unset.
  if (!footstepsFx) footstepsFx = Handle<AudioSource>(addVoice(object(), footStepVol));
  if (!vocalFx) vocalFx = Handle<AudioSource>(addVoice(object(), vocalVol));
  searchMask = static_cast<int>(kSearchMask);
  SceneObject* anims = objectWithAnims ? objectWithAnims.get() : &object();
  if (anims) AnimatorComponent = Handle<Animator>(anims->getComponent<Animator>());
  findPlayer();
  if (!NPCAttackComponent) NPCAttackComponent = Handle<NPCAttack>(getComponent<NPCAttack>());
  CharacterDamageComponent = Handle<CharacterDamage>(getComponent<CharacterDamage>());
  if (NavMeshAgent* a = getComponent<NavMeshAgent>()) {
    agent = Handle<NavMeshAgent>(*a);
    a->setSpeed(runSpeed);
    a->setAcceleration(60);
  }
  attackRangeAmt = attackRange;
  setAnimState(0);
  if (!spawned) SpawnNPC();
}

// Ends the running routines first, so a second call restarts the behaviour from the top.
// StandWatch and Patrol rely on this when huntPlayer is turned on, and return right after the
// call.
void AI::SpawnNPC() {
  stopAllRoutines();
  NavMeshAgent* a = agent.get();
  if (!a || !a->isOnNavMesh()) {
    // A new scene's mesh is made at the end of its first frame: wait for it before deciding
    // there is none.
    startRoutine("SpawnNPC", [](AI& self) -> Routine {
      for (int frame = 0; frame < 3; ++frame) {
        co_await nextFrame();
        if (NavMeshAgent* ag = self.agent.get(); ag && ag->isOnNavMesh()) break;
      }
      NavMeshAgent* ag = self.agent.get();
      if (!ag || !ag->isOnNavMesh()) {
        log::info(
            "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
            "reposition NPC closer to navmesh.");
        // The old routines were stopped on entry, so an NPC that finds no mesh has no behaviour
        // running until SpawnNPC is called again.
        co_return;
      }
      self.SpawnNPC();
    }(*this));
    return;
  }
  spawnTime = now();
  startRoutine("PlayFootSteps", PlayFootSteps());
  // Only a separate model gets its own yaw. If the model were this object, UpdateModelYaw and
  // RotateTowards would both write the same rotation.
  if (SceneObject* model = objectWithAnims.get(); model && model != &object())
    startRoutine("UpdateModelYaw", UpdateModelYaw());
  if (huntPlayer) {
    // Any faction but 1 makes hostileToPlayer true, which the hearing and retargeting steps in
    // CanSeeTarget require.
    factionNum = 2;
    targetPlayer();
    // CanSeeTarget reports a target beyond attackRangeAmt as blocked without casting a ray, so a
    // hunter needs a very long range.
    attackRange = 2048;
    attackRangeAmt = attackRange;
    startRoutine("AttackTarget", AttackTarget());
    speedAmt = runSpeed;
    if (SceneObject* p = playerObj.get()) TravelToPoint(p->transform().position());
    return;
  }
  WaypointGroup* group = waypointGroup.get();
  // firstWaypoint counts from 1 and the group from 0, so 1 asks for at(0). A null result falls
  // through to standing watch.
  SceneObject* first = group ? group->at(firstWaypoint - 1) : nullptr;
  if (!standWatch && first) {
    curWayPoint = first->handle();
    speedAmt = runSpeed;
    // The first waypoint also becomes the post, so StandWatch returns here if Patrol later loses
    // its waypoint or group.
    startPosition = first->transform().position();
    TravelToPoint(startPosition);
    startRoutine("Patrol", Patrol());
  } else {
    TravelToPoint(startPosition);
    startRoutine("StandWatch", StandWatch());
  }
}

// ---- perception ----------------------------------------------------------------------------

bool AI::onSameBody(const SceneObject& hit, const SceneObject& body) const {
  return partOf(hit, body);
}

// Refreshes targetVisible and may also change the target. The order matters: a lost target is
// dropped, then gunfire is heard, then the lean swap is made, and only then are range, facing and
// line of sight tested against the resulting target.
void AI::CanSeeTarget() {
  const double t = now();
  // Within the first second after spawning nothing is updated, so the earlier results stand.
  if (t < spawnTime + 1) return;
  // The player may be made after this NPC (a spawn point's start hook).
  if (!playerObj) findPlayer();
  SceneObject* tgt = target.get();
  AI* targetAI = TargetAIComponent.get();
  if ((TargetAIComponent && (!targetAI || !targetAI->isActiveAndEnabled())) ||
      (target && (!tgt || !tgt->activeInHierarchy()))) {
    target = {};
    TargetAIComponent = {};
    targetVisible = false;
    heardTarget = false;
    return;
  }
  SceneObject* player = playerObj.get();
  FPSRigidBodyWalker* walker = FPSWalker.get();
  SceneObject* lean = walker ? walker->leanObj.get() : nullptr;
  if (hostileToPlayer() && player && walker && walker->capsule) {
    const float d = (eyePosition() - player->transform().position()).length();
    PlayerWeapons* pw = PlayerWeaponsComponent.get();
    WeaponBehavior* gun = pw ? pw->CurrentWeaponBehaviorComponent.get() : nullptr;
    // Melee and empty hands make no noise.
    const bool loudShot = gun && !gun->unarmed && gun->meleeSwingDelay <= 0 &&
                          gun->shotsFired > 0 && t - gun->shootStartTime < 2.0;
    // One shot is enough: heardPlayer keeps this branch shut until it is cleared. A shot heard at
    // 40 sets timeout to 46, giving AttackTarget six seconds to run toward the player unseen. An
    // NPC whose target is another NPC ignores the noise.
    if (!heardPlayer && !huntPlayer && t > walker->dropTime + 2.5 && d < listenRange &&
        (!target || targetIsPlayer()) && loudShot) {
      if (targetIsLeanPoint())
        pursueTarget = true;
      else
        targetPlayer();
      timeout = t + 6;
      heardPlayer = true;
      return;
    }
    if (huntPlayer && !targetIsPlayer()) targetPlayer();
    // A leaning player is aimed at through the lean object, with no eye height because that object
    // is itself the aim point. It takes an NPC attacked in the last six seconds or one that heard
    // the player: at distance 5, leanAmt -0.3 switches the aim over. Straightening up or coming
    // within 2 units switches it back.
    if (d < attackRangeAmt && lean) {
      const float leanAmt = std::abs(walker->leanAmt);
      if (d > 2 && leanAmt > 0.1f && target.get() == player &&
          (t < attackedTime + 6 || heardPlayer)) {
        target = lean->handle();
        targetEyeHeight = 0;
      } else if ((d < 2 || leanAmt < 0.1f) && target.get() == lean) {
        targetPlayer();
      }
    }
  }
  // Read again, because the hearing and lean steps above may have replaced the target.
  tgt = target.get();
  targetAI = TargetAIComponent.get();
  const bool npcTarget = targetAI && targetAI->isActiveAndEnabled();
  if (!tgt || !(targetIsPlayer() || npcTarget)) {
    targetVisible = false;  // nothing to see: a dropped target is not still in sight
    return;
  }
  const Vec3 eye = eyePosition();
  targetPos = tgt->transform().position() + tgt->transform().up() * targetEyeHeight;
  const Vec3 toTarget = targetPos - eye;
  targetDistance = toTarget.length();
  targetDirection = targetDistance > 1e-5f ? toTarget / targetDistance : transform().forward();
  if (targetDistance > attackRangeAmt) {
    sightBlocked = true;
    targetVisible = false;
    return;
  }
  const bool playerTarget = targetIsPlayer();
  // Lets the player sneak up from behind. A dot product of -0.45 is about 117 degrees off the
  // NPC's facing, and beyond that the player goes unseen. Sprinting, being heard, a running
  // timeout or an attack in the last six seconds each cancel this.
  if (!huntPlayer && t > timeout && t > attackedTime + 6 && playerTarget && !heardPlayer &&
      !(walker && walker->sprintActive)) {
    if (targetDirection.dot(transform().forward()) < -0.45f) {
      targetVisible = false;
      playerIsBehind = true;
      return;
    }
  }
  playerIsBehind = false;
  // What the target is made of: the player with its lean collider, or the NPC with its body.
  SceneObject& targetBody = playerTarget && player ? *player : *tgt;
  bool blocked = false;
  attackHit = {};
  // The loop counts on hits ordered nearest first: the NPC's own colliders are skipped and the
  // first other one decides. An empty list counts as seen, as nothing stands between the eye and
  // the aim point.
  for (const PhysicsHit& h : Physics::raycastAll(eye, targetDirection, targetDistance,
                                                 static_cast<uint32_t>(searchMask))) {
    SceneObject* o = h.object.get();
    if (!o || onSameBody(*o, object())) continue;
    if (onSameBody(*o, targetBody) || (lean && o == lean && playerTarget)) {
      attackHit = o->handle();
      break;  // the target is nearer than anything behind it
    }
    blocked = true;
    break;
  }
  if (!blocked) {
    // Tells AttackTarget and RotateTowards to aim at the lean object instead of the target's
    // position plus eye height.
    pursueTarget = targetIsLeanPoint();
    targetVisible = true;
    sightBlocked = false;
    lastVisibleTime = t;
    return;
  }
  sightBlocked = true;
  // An NPC behind cover gives itself away by fighting: Shoot sets attackTime two seconds past each
  // shot, and while that lasts it can be heard within listenRange.
  if (npcTarget && targetAI->attackTime > t && !huntPlayer && targetDistance < listenRange) {
    heardTarget = true;
    timeout = t + 6;
  }
  targetVisible = false;
}

// ---- guard and patrol ----------------------------------------------------------------------

void AI::updateRangeAndCollision() {
  // For six seconds after being attacked the NPC notices targets at six times the distance, so a
  // range of 30 becomes 180.
  attackRangeAmt = now() < attackedTime + 6 ? attackRange * 6 : attackRange;
  // The collision exemption is made once. If the player's capsule does not exist yet, the flag
  // stays false and the next pass tries again.
  if (collisionState) return;
  FPSRigidBodyWalker* w = FPSWalker.get();
  CapsuleCollider* cap = w ? w->capsule.get() : nullptr;
  if (!cap) return;
  for (Collider* c : object().getComponentsInChildren<Collider>(true))
    Physics::ignoreCollision(*c, *cap);
  collisionState = true;
}

// Returns true for a target seen or merely heard. After asking the registry it still returns
// false, so a target set by that query is judged by CanSeeTarget on the next pass.
bool AI::perceiveOrAskRegistry() {
  CanSeeTarget();
  if (targetVisible || heardPlayer || heardTarget) return true;
  if (NPCRegistry* reg = NPCRegistryComponent.get())
    reg->FindClosestTarget(*this, transform().position(), attackRangeAmt, factionNum);
  return false;
}

// Following the player comes first, then the route, then the post. With pickNextDestDist at 2.5, a
// follower runs beyond 5 units, usually walks between 2.5 and 5, and stops when closer.
void AI::followOrReturn(bool patrolling) {
  NavMeshAgent* a = agent.get();
  SceneObject* player = playerObj.get();
  if (followPlayer && factionNum == 1 && player) {
    const Vec3 p = player->transform().position();
    const float d = (p - transform().position()).length();
    if (d > 2 * pickNextDestDist) {
      speedAmt = runSpeed;
      lastRunTime = now();
      TravelToPoint(p);
    } else if (d > pickNextDestDist) {
      // Running is held for two seconds after the last pass beyond the outer distance, which stops
      // the gait from flickering at that boundary.
      speedAmt = now() - lastRunTime > 2 ? walkSpeed : runSpeed;
      TravelToPoint(p);
    } else {
      speedAmt = 0;
      if (a) a->stop();
      SetSpeed(0);
    }
    return;
  }
  // While orderedMove is set the route is ignored and the NPC heads for startPosition, where
  // GoToPosition stored the ordered place.
  if (patrolling && !orderedMove) {
    SceneObject* wp = curWayPoint.get();
    if (!wp) return;
    speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
    TravelToPoint(wp->transform().position());
    return;
  }
  if ((transform().position() - startPosition).length() > pickNextDestDist) {
    speedAmt = orderedMove ? runSpeed : walkSpeed;
    TravelToPoint(startPosition);
  } else {
    speedAmt = 0;
    if (a) a->stop();
    SetSpeed(0);
  }
}

Routine AI::StandWatch() {
  while (true) {
    if (huntPlayer) {
      SpawnNPC();
      co_return;
    }
    updateRangeAndCollision();
    if (perceiveOrAskRegistry()) co_await AttackTarget();
    // attacking() stays true for two seconds after a shot, so the NPC holds its ground briefly
    // before going back to its post.
    if (!attacking()) followOrReturn(false);
    // Waits alternate between 0.3 seconds and one frame, so passes come in close pairs.
    // AttackTarget flips the same flag.
    animInit = !animInit;
    if (animInit)
      co_await waitSeconds(0.3);
    else
      co_await nextFrame();
  }
}

Routine AI::Patrol() {
  while (true) {
    if (huntPlayer) {
      SpawnNPC();
      co_return;
    }
    SceneObject* wp = curWayPoint.get();
    WaypointGroup* group = waypointGroup.get();
    if (!wp || !group) {
      startRoutine("StandWatch", StandWatch());
      co_return;
    }
    const Vec3 wpPos = wp->transform().position();
    const float dist = (wpPos - transform().position()).length();
    const int index = group->indexOf(wp);
    const bool arrived = dist < pickNextDestDist;
    // A one-time patrol of four waypoints ends on reaching index 3. The waypoint becomes
    // startPosition so that StandWatch guards it rather than walking back to the old post.
    if (arrived && ((patrolOnce && index == group->count() - 1) || group->count() == 1)) {
      speedAmt = 0;
      startPosition = wpPos;
      startRoutine("StandWatch", StandWatch());
      co_return;
    }
    if (arrived) {
      if (SceneObject* next = PickNextWaypoint(wp, index)) curWayPoint = next->handle();
      // A spawned NPC set to run its route does so only until its first arrival, then walks.
      if (spawned) walkOnPatrol = true;
    }
    updateRangeAndCollision();
    if (perceiveOrAskRegistry()) co_await AttackTarget();
    if (!attacking()) followOrReturn(true);
    co_await waitSeconds(0.3);
  }
}

// Walks the route back and forth instead of looping: three waypoints give 0, 1, 2, 1, 0, 1. An
// index below 0, for a waypoint not in the group, restarts at 0. The min and max keep a group of
// one at index 0.
SceneObject* AI::PickNextWaypoint(SceneObject* currentWaypoint, int curWaypointNumber) {
  WaypointGroup* group = waypointGroup.get();
  if (!group || group->count() == 0) return currentWaypoint;
  const int last = group->count() - 1;
  if (curWaypointNumber < 0) return group->at(0);
  if (!countBackwards) {
    if (curWaypointNumber < last) return group->at(curWaypointNumber + 1);
    countBackwards = true;
    return group->at(std::max(0, curWaypointNumber - 1));
  }
  if (curWaypointNumber > 0) return group->at(curWaypointNumber - 1);
  countBackwards = false;
  return group->at(std::min(1, last));
}

// ---- attack --------------------------------------------------------------------------------

Routine AI::AttackTarget() {
  if (world().clock().timeSinceLevelLoad() < 1) co_await waitSeconds(1);
  while (true) {
    // Looked up afresh on each pass, because the target can disappear during the waits below.
    SceneObject* tgt = target.get();
    AI* targetAI = TargetAIComponent.get();
    const bool npcGone = TargetAIComponent && (!targetAI || !targetAI->isActiveAndEnabled());
    if (!tgt || (npcGone && !huntPlayer)) {
      // The heard flags must go with the target. Left set, they would make perceiveOrAskRegistry
      // return true at once and never ask for a new one.
      damaged = heardPlayer = heardTarget = false;
      targetVisible = false;
      timeout = 0;
      TargetAIComponent = {};
      if (npcGone) target = {};
      co_return;
    }
    const double t = now();
    // When there are alert sounds, taunts wait until one has been played. A failed roll does not
    // touch lastTauntTime, so the next pass rolls again.
    if (t > lastTauntTime + tauntDelay && random::value() < tauntChance && !tauntSnds.empty() &&
        (alertTaunt || alertSnds.empty())) {
      playVoice(
          tauntSnds[static_cast<std::size_t>(random::range(0, static_cast<int>(tauntSnds.size())))],
          tauntVol);
      lastTauntTime = t;
    }
    if (!alertTaunt && !alertSnds.empty()) {
      playVoice(
          alertSnds[static_cast<std::size_t>(random::range(0, static_cast<int>(alertSnds.size())))],
          alertVol);
      alertTaunt = true;
    }
    // Measured before this pass's perception and movement, and reused for the shootRange tests
    // below.
    const float d = (tgt->transform().position() - transform().position()).length();
    if (!huntPlayer) {
      if ((heardPlayer && targetIsPlayer()) || heardTarget)
        SearchTarget(tgt->transform().position());
      // This loop does not recompute attackRangeAmt, so a range widened by an attack is not
      // narrowed here when the six seconds run out.
      if (d > attackRangeAmt) {
        target = {};
        TargetAIComponent = {};
        speedAmt = walkSpeed;
        co_return;
      }
    } else {
      if (!targetIsPlayer()) targetPlayer();
      tgt = target.get();
      if (!tgt) co_return;
      speedAmt = runSpeed;
      TravelToPoint(tgt->transform().position());
    }
    SceneObject* lean = FPSWalker ? FPSWalker.get()->leanObj.get() : nullptr;
    lastVisibleTargetPosition = pursueTarget && lean ? lean->transform().position()
                                                     : tgt->transform().position() +
                                                           tgt->transform().up() * targetEyeHeight;
    CanSeeTarget();
    tgt = target.get();
    // No wait is needed: the top of the loop sees the empty target, clears the state and returns.
    if (!tgt) continue;
    if (!targetVisible) {
      // Each sighting sets timeout six seconds ahead, so a target lost at 20 is chased until after
      // 26, toward its current position rather than where it was last seen. Clearing alertTaunt
      // lets the next encounter open with an alert again.
      if (!huntPlayer && attackFinished && now() > timeout) {
        heardPlayer = heardTarget = alertTaunt = false;
        speedAmt = 0;
        if (NavMeshAgent* a = agent.get()) a->stop();
        SetSpeed(0);
        target = {};
        TargetAIComponent = {};
        co_return;
      }
      speedAmt = runSpeed;
      TravelToPoint(tgt->transform().position());
    } else {
      timeout = now() + 6;
      if (d <= shootRange) {
        // A turn under way already follows the live target, so it is left to finish instead of
        // being restarted on each pass.
        if (!turning) {
          stopRoutine("RotateTowards");
          startRoutine("RotateTowards", RotateTowards(lastVisibleTargetPosition, 20, 2, true));
        }
        speedAmt = 0;
        if (NavMeshAgent* a = agent.get()) a->stop();
        SetSpeed(0);
      } else if (!huntPlayer) {
        speedAmt = runSpeed;
        TravelToPoint(tgt->transform().position());
      }
      // Seen from above: the NPC only turns about its vertical axis.
      if (d < shootRange && flatAngle(transform().forward(),
                                      lastVisibleTargetPosition - eyePosition()) < shootAngle) {
        if (attackFinished) {
          co_await Shoot();
        } else if (NavMeshAgent* a = agent.get()) {
          a->stop();
        }
      }
    }
    animInit = !animInit;
    if (animInit)
      co_await waitSeconds(0.3);
    else
      co_await nextFrame();
  }
}

// While attackFinished is false, TravelToPoint and SearchTarget return at once, which keeps the
// NPC planted for the whole shot. AttackTarget waits for this routine, so it does not look or
// chase meanwhile.
Routine AI::Shoot() {
  attackFinished = false;
  ++shotsStarted;
  speedAmt = 0;
  if (NavMeshAgent* a = agent.get()) a->stop();
  setAnimState(3);
  if (Animator* anim = AnimatorComponent.get()) anim->setTrigger("Attack");
  co_await waitSeconds(delayShootTime);
  if (NPCAttack* weapon = NPCAttackComponent.get()) weapon->Fire();
  if (cancelAttackTaunt)
    if (AudioSource* v = vocalFx.get()) v->stop();
  // Read by attacking(), by SetSpeed before it goes idle, and by other NPCs listening for a fight.
  attackTime = now() + 2.0;
  // delayShootTime counts twice, before the shot and again in the recovery. With the defaults that
  // is 0.35 seconds, then 0.35 plus up to 0.75, or about 0.7 to 1.45 in all.
  co_await waitSeconds(delayShootTime + random::range(shotDuration, shotDuration + randShotDelay));
  attackFinished = true;
  setAnimState(0);
}

// Runs to where the target is now, even out of sight. With no usable target, zeroing timeout ends
// the grace period for a chase.
void AI::SearchTarget(Vec3 /*position*/) {
  if (!attackFinished) return;
  AI* targetAI = TargetAIComponent.get();
  SceneObject* tgt = target.get();
  if (tgt && (targetIsPlayer() || (targetAI && targetAI->isActiveAndEnabled())) && !huntPlayer) {
    speedAmt = runSpeed;
    TravelToPoint(tgt->transform().position());
  } else {
    timeout = 0;
    damaged = false;
  }
}

// The squared limit 0.25 is a distance of 0.5: a goal that moves 0.4 keeps the current path, while
// one that moves 0.6 is planned anew.
void AI::TravelToPoint(Vec3 position) {
  if (!attackFinished) return;
  NavMeshAgent* a = agent.get();
  if (!a) return;
  // Asking again for the same point would plan the same path again.
  if (!a->hasPath() || (a->destination - position).lengthSquared() > 0.25f)
    a->setDestination(position);
  // Other steps leave the agent stopped, so it must resume before SetSpeed, which treats a stopped
  // agent as standing still whatever the speed.
  a->resume();
  a->setSpeed(speedAmt);
  SetSpeed(speedAmt);
}

// The gait depends on the agent having a path as well as on speed. Exactly walkSpeed still walks;
// only more than that runs.
void AI::SetSpeed(float speed) {
  NavMeshAgent* a = agent.get();
  const bool path = a && !a->isStopped() && (a->hasPath() || a->pathPending());
  if (speed > walkSpeed && path) {
    setAnimState(2);
    stepInterval = runStepTime;
  } else if (speed > 0 && path) {
    setAnimState(1);
    stepInterval = walkStepTime;
  } else {
    // A negative interval silences PlayFootSteps, which then checks every 0.1 seconds for
    // movement.
    stepInterval = -1;
    // The shooting pose is not cut short: idle waits until the shot is finished and attackTime has
    // passed.
    if (attackFinished && now() > attackTime) setAnimState(0);
  }
}

// The attacking parameter hides the method of the same name: true tracks the live target, false
// keeps facing the given point. The routine ends on time or cancelRotate, not on reaching the
// wanted facing.
Routine AI::RotateTowards(Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
  speedAmt = 0;
  if (NavMeshAgent* a = agent.get()) a->stop();
  const double end = now() + turnTimer;
  while (now() < end && !cancelRotate) {
    turning = true;
    Vec3 aim = position;
    if (attacking) {
      SceneObject* tgt = target.get();
      AI* targetAI = TargetAIComponent.get();
      if (tgt && (targetIsPlayer() || (targetAI && targetAI->isActiveAndEnabled()))) {
        SceneObject* lean = FPSWalker ? FPSWalker.get()->leanObj.get() : nullptr;
        lastVisibleTargetPosition =
            pursueTarget && lean
                ? lean->transform().position()
                : tgt->transform().position() + tgt->transform().up() * targetEyeHeight;
        aim = lastVisibleTargetPosition;
      }
    }
    Vec3 dir = aim - transform().position();
    dir.y = 0;
    // A point directly above or below gives no horizontal direction to turn to, so the frame is
    // skipped.
    if (dir.lengthSquared() > 1e-6f) {
      const Quat want = Quat::lookRotation(dir.normalized());
      // Each frame covers a share of the remaining angle: speed 20 over 0.02 seconds is 0.4 of it.
      // The clamp stops a long frame from overshooting.
      const Quat q = slerp(transform().rotation(), want, clamp01(rotationSpeed * deltaTime()));
      transform().setRotation(q);
      // The crowd keeps the agent's facing; it must turn with the body or it turns it back.
      NavMeshAgent* a = agent.get();
      NavigationSystem* nav = NavigationSystem::current();
      if (a && nav && a->agentId())
        nav->crowd().setFacingYaw(a->agentId(), yawOf(q * Vec3::forward()));
    }
    co_await nextFrame();
  }
  // Not reached when the routine is stopped from outside, so GoToPosition clears the flag itself.
  turning = false;
}

Routine AI::UpdateModelYaw() {
  while (true) {
    SceneObject* model = objectWithAnims.get();
    if (!model) co_return;
    NavMeshAgent* a = agent.get();
    const bool moving = a && a->velocity().lengthSquared() > 0.01f;
    const float want = moving ? movingYaw : idleYaw;
    // The model turns at 180 degrees per second, so going from idleYaw 0 to movingYaw 90 takes
    // half a second. The last step lands exactly on the goal.
    const float step = 180 * deltaTime();
    const float delta = want - yawAmt;
    yawAmt = std::abs(delta) <= step ? want : yawAmt + std::copysign(step, delta);
    Vec3 e = model->transform().localEulerAngles();
    model->transform().setLocalEulerAngles({e.x, yawAmt, e.z});
    co_await nextFrame();
  }
}

Routine AI::PlayFootSteps() {
  while (true) {
    if (stepInterval > 0) {
      AudioSource* s = footstepsFx.get();
      if (s && !footSteps.empty()) {
        s->setClip(footSteps[static_cast<std::size_t>(
            random::range(0, static_cast<int>(footSteps.size())))]);
        s->setVolume(footStepVol);
        s->play();
      }
      ++footstepsPlayed;
      co_await waitSeconds(stepInterval);
    } else {
      co_await waitSeconds(0.1);
    }
  }
}

void AI::ResetForReuse() {
  stopAllRoutines();
  target = {};
  TargetAIComponent = {};
  TargetCharacterDamageComponent = {};
  targetVisible = heardPlayer = heardTarget = damaged = false;
  playerAttacked = alertTaunt = turning = pursueTarget = cancelRotate = false;
  // An NPC taken out in the middle of a shot would otherwise keep this false, and TravelToPoint
  // would refuse to move it in its next life.
  attackFinished = true;
  attackTime = -16;
  lastTauntTime = -16;
  timeout = 0;
  curWayPoint = {};
  countBackwards = false;
  orderedMove = followed = false;
  setEnabled(true);
  if (NPCAttack* weapon = NPCAttackComponent.get()) weapon->setEnabled(true);
  if (NavMeshAgent* a = getComponent<NavMeshAgent>()) a->setEnabled(true);
  if (NPCRegistry* registry = NPCRegistryComponent.get()) registry->RegisterNPC(*this);
}

// ---- commands ------------------------------------------------------------------------------

void AI::CommandNPC() {
  // Repeated use within half a second is ignored, so it cannot toggle the order straight back.
  if (!followOnUse || factionNum != 1 || now() < commandedTime + 0.5) return;
  commandedTime = now();
  ++commandsReceived;
  followPlayer = !followPlayer;
  orderedMove = false;
  // GoToPosition leaves this set, and RotateTowards would end before its first turn if it were not
  // cleared here.
  cancelRotate = false;
  if (SceneObject* p = playerObj.get()) {
    stopRoutine("RotateTowards");
    startRoutine("RotateTowards", RotateTowards(p->transform().position(), 10, 2, false));
    // Told to stay, the follower takes its present place as its post; otherwise it would walk back
    // to the old one.
    if (!followPlayer) startPosition = transform().position();
  }
  AudioSource* voice = vocalFx.get();
  // The end of a joke is noticed only here, at the next command. During a joke the order still
  // takes effect, but it gets no reply and does not count toward the next joke.
  if (jokePlaying && !(voice && voice->isPlaying())) jokePlaying = false;
  if (jokePlaying) return;  // nobody talks over the punch line
  if (++jokeCount >= jokeActivate && !(jokeFx.empty() && jokeFx2.empty())) {
    jokeCount = 0;
    ++jokesTold;
    const SoundRef& joke = random::value() <= 0.5f && !jokeFx2.empty() ? jokeFx2
                           : jokeFx.empty()                            ? jokeFx2
                                                                       : jokeFx;
    playVoice(joke, vocalVol);
    jokePlaying = true;
    return;
  }
  const SoundRef& a = followPlayer ? followFx1 : stayFx1;
  const SoundRef& b = followPlayer ? followFx2 : stayFx2;
  // The second line is used half the time when it exists, and also when the first is empty. If
  // both are empty, playVoice does nothing.
  const SoundRef& line = random::value() <= 0.5f && !b.empty() ? b : a.empty() ? b : a;
  playVoice(line, vocalVol);
}

// Storing the place as startPosition keeps the order alive: if a shot makes TravelToPoint refuse
// now, followOrReturn sends the NPC there later from its post.
void AI::GoToPosition(Vec3 position, bool runToPos) {
  startPosition = position;
  orderedMove = runToPos;
  cancelRotate = true;
  stopRoutine("RotateTowards");
  turning = false;
  speedAmt = runToPos ? runSpeed : walkSpeed;
  TravelToPoint(position);
}

void AI::GoToObject(ObjectHandle place) {
  if (SceneObject* p = place.get()) GoToPosition(p->transform().position(), true);
}

// The current target may belong to the new faction, so it is dropped. A running AttackTarget then
// finds no target on its next pass and returns.
void AI::ChangeFaction(int factionChange) {
  target = {};
  TargetAIComponent = {};
  targetVisible = false;
  factionNum = factionChange;
}

}  // namespace wf
