#include "combat/damage.h"

#include <algorithm>

#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/npc_attack.h"
#include "combat/npc_registry.h"
#include "combat/object_pool.h"
#include "combat/projectiles.h"
#include "combat/spawn_points.h"
#include "combat/weapons.h"
#include "engine/animation/animator_component.h"
#include "engine/animation/humanoid_ragdoll.h"
#include "engine/audio/audio_components.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_queries.h"
#include "player/camera_control.h"
#include "player/fps_player.h"

namespace wf {
namespace {

// Explosions push a body up and away from a point a little below the blast.
Vec3 awayFromBlast(Vec3 blastPos, Vec3 bodyPos) {
  return (bodyPos - (blastPos - Vec3{0, 2.5f, 0})).normalized();
}

void collectBodies(SceneObject& root, std::vector<Handle<Rigidbody>>& out) {
  out.clear();
  for (Rigidbody* b : root.getComponentsInChildren<Rigidbody>(true))
    out.emplace_back(*b);
}

}  // namespace

// ---- CharacterDamage ----------------------------------------------------------------------

void CharacterDamage::onEnable() {
  if (!RemoveBodyComponent) RemoveBodyComponent = Handle<RemoveBody>(getComponent<RemoveBody>());
  // The body's timer waits for the death; left on it would clear away a living character.
  if (RemoveBody* rb = RemoveBodyComponent.get(); rb && !isDead()) rb->setEnabled(false);
  if (!AIComponent) AIComponent = Handle<AI>(getComponent<AI>());
  initialHitPoints = hitPoints;
  collectBodies(object(), bodies);
  if (AI* ai = AIComponent.get()) ai->hitPoints = hitPoints;
}

void CharacterDamage::onStart() {
  // A ragdoll makes its bodies when its object is made, which may come after this enable.
  collectBodies(object(), bodies);
}

void CharacterDamage::ApplyDamageAmount(float damage) {
  FPSPlayer* player = playerThroughCamera(world());
  SceneObject* attacker = player ? &player->object() : nullptr;
  Vec3 from = attacker ? attacker->transform().position() : transform().position();
  Vec3 dir = (transform().position() - from).normalized();
  ApplyDamage(damage, dir, from, attacker, true, false, nullptr, 0);
}

void CharacterDamage::ApplyDamage(float damage, Vec3 attackDir, Vec3 attackerPos,
                                  SceneObject* attacker, bool isPlayer, bool isExplosion,
                                  Rigidbody* hitBody, float bodyForce) {
  // Dead characters take no more damage and raise nothing: onDie is raised exactly once.
  if (hitPoints <= 0) return;
  if (!(damage >= 0)) return;  // a negative or NaN hit would heal or poison the health
  // A blade in the back: the player's melee weapon, or a gun's quick melee, on a character
  // turned away from the player. A blow that kills anyway is an ordinary one.
  AI* brain = AIComponent.get();
  WeaponBehavior* blade = attacker && isPlayer ? attacker->getComponent<WeaponBehavior>() : nullptr;
  const bool backstab = blade && !isExplosion && (blade->isMelee() || blade->meleeActive) &&
                        brain && brain->playerIsBehind;
  retaliate(attacker, isPlayer, isExplosion);
  if (hitPoints - damage <= 0) {
    hitPoints = 0;
  } else if (backstab) {
    hitPoints = std::max(0.0f, hitPoints - 32 * damage);
    ++backstabs;
    FPSPlayer* p = playerThroughCamera(world());
    if (sloMoBackstab && p)
      p->startRoutine("ActivateBulletTime", p->ActivateBulletTime(sloMoBackstabTime));
  } else {
    hitPoints -= damage;
  }
  attackerPos2 = attackerPos;
  attackDir2 = attackDir;
  explosionCheck = isExplosion;
  attackedTime = world().clock().time;
  AI* ai = AIComponent.get();
  if (ai) {
    ai->hitPoints = hitPoints;
    ai->attackedTime = attackedTime;
  }
  if (hitPoints > 0) return;

  onDie.raise();
  FPSPlayer* player = playerThroughCamera(world());
  if (isPlayer && player && sloMoDeathChance > 0 && random::value() <= sloMoDeathChance)
    player->startRoutine("ActivateBulletTime", player->ActivateBulletTime(sloMoDeathTime));
  (void)attacker;
  if (!isRagdoll())
    Die();
  else if (!ragdollActive)
    RagDollDie(hitBody, bodyForce);
}

void CharacterDamage::retaliate(SceneObject* attacker, bool isPlayer, bool isExplosion) {
  // A character that has lost over a third of its health turns on whoever hurts it.
  AI* ai = AIComponent.get();
  if (!ai || ai->damaged || ai->huntPlayer || !attacker || isExplosion) return;
  if (!(initialHitPoints > 0) || hitPoints / initialHitPoints >= 0.65f) return;
  if (isPlayer) {
    if (!ai->ignoreFriendlyFire) {
      ai->targetPlayer();
      ai->playerAttacked = true;
    }
    ai->damaged = true;
    return;
  }
  AI* other = attacker->getComponent<AI>();
  if (!other || other->factionNum == ai->factionNum) return;
  ai->target = attacker->handle();
  ai->TargetAIComponent = Handle<AI>(*other);
  ai->targetEyeHeight = other->eyeHeight;
  ai->damaged = true;
}

void CharacterDamage::leaveRegistry() {
  AI* ai = AIComponent.get();
  if (!ai) return;
  if (NPCRegistry* reg = ai->NPCRegistryComponent.get()) reg->UnregisterNPC(*ai);
  if (NPCSpawner* spawner = ai->NPCSpawnerComponent.get()) spawner->UnregisterSpawnedNPC(*ai);
}

void CharacterDamage::stopBehaviour() {
  // A dead character neither thinks, walks nor shoots, whether or not a dead body replaces it.
  if (AI* ai = AIComponent.get()) {
    ai->stopAllRoutines();
    ai->setEnabled(false);
  }
  if (NPCAttack* weapon = getComponent<NPCAttack>()) weapon->setEnabled(false);
  if (NavMeshAgent* agent = getComponent<NavMeshAgent>()) agent->setEnabled(false);
  if (SceneObject* gun = gunObj.get()) gun->setActive(false);
  // A weapon on the gun it holds stops firing with it too.
  if (SceneObject* gun = gunObj.get())
    if (NPCAttack* weapon = gun->getComponent<NPCAttack>()) weapon->setEnabled(false);
}

void CharacterDamage::startBodyRemoval(SceneObject& body) {
  RemoveBody* rb = body.getComponent<RemoveBody>();
  if (!rb) return;
  rb->bodyStayTime = bodyStayTime;
  rb->setEnabled(removeBody);
}

void CharacterDamage::Die() {
  if (!dieSound.empty()) PlayAudioAtPos::PlayClipAt(dieSound, transform().position(), 1);
  leaveRegistry();
  stopBehaviour();
  if (deadReplacement.empty()) {
    // No dead body to swap in: the character plays its own death (the animals' clip) where it
    // stood, and its own timer clears it.
    if (Animator* anim = getComponent<Animator>()) anim->play("death");
    startBodyRemoval(object());
    return;
  }
  // Arrows in the living body drop to the ground to be picked up.
  releaseStuckArrows(object());
  ObjectHandle body =
      world().instantiate(deadReplacement, transform().position(), transform().rotation());
  SceneObject* deadBody = body.get();
  if (!deadBody) return;
  dead = body;
  HumanoidRagdoll::copyTransformsRecurse(transform(), deadBody->transform());
  deadBody->transform().setPosition(transform().position());
  deadBody->transform().setRotation(transform().rotation());
  if (HumanoidRagdoll* rag = deadBody->getComponent<HumanoidRagdoll>()) rag->setRagdollActive(true);
  deathPush(*deadBody);
  startBodyRemoval(*deadBody);
  if (recycle()) return;
  SceneObject* gone = notParent && transform().parent() ? transform().parent() : &object();
  world().destroy(*gone);
}

bool CharacterDamage::recycle() {
  AI* ai = AIComponent.get();
  NPCSpawner* spawner = ai ? ai->NPCSpawnerComponent.get() : nullptr;
  return spawner && spawner->RecycleNPC(*ai);
}

void CharacterDamage::Revive() {
  hitPoints = initialHitPoints;
  ragdollActive = false;
  ragdollState = false;  // the next frame makes the bodies kinematic and the animator drive them
  dead = {};
  if (HumanoidRagdoll* rag = getComponent<HumanoidRagdoll>()) rag->setRagdollActive(false);
  if (RemoveBody* rb = getComponent<RemoveBody>()) rb->setEnabled(false);
  if (SceneObject* gun = gunObj.get()) gun->setActive(true);
  for (LocationDamage* part : object().getComponentsInChildren<LocationDamage>(true))
    part->headShotState = false;
  if (Animator* anim = getComponent<Animator>()) anim->play("idle");
}

void CharacterDamage::deathPush(SceneObject& deadBody) {
  // The dead body neither blocks nor pushes the player.
  if (FPSPlayer* p = playerThroughCamera(world())) {
    if (Collider* capsule = p->getComponent<Collider>())
      for (Collider* c : deadBody.getComponentsInChildren<Collider>(true))
        Physics::ignoreCollision(*c, *capsule);
  }
  // The part the killing shot lines up with takes the push along the shot.
  auto cast =
      Physics::sphereCast(attackerPos2, 0.2f, attackDir2, 750, static_cast<uint32_t>(raymask));
  Rigidbody* struck = nullptr;
  if (cast) {
    Rigidbody* rb = cast->rigidbody.get();
    SceneObject* o = cast->object.get();
    if (rb && o && o->transform().isChildOf(deadBody)) struck = rb;
  }
  if (struck && attackDir2.x != 0) {
    struck->addForce(attackDir2 * 10, ForceMode::Impulse);
    return;
  }
  std::vector<Handle<Rigidbody>> parts;
  collectBodies(deadBody, parts);
  Vec3 pos = transform().position();
  for (const Handle<Rigidbody>& h : parts) {
    Rigidbody* part = h.get();
    if (!part) continue;
    if (explosionCheck)
      part->addForce(awayFromBlast(attackerPos2, pos) * random::range(4.5f, 7.5f),
                     ForceMode::Impulse);
    else if (part->object().name() == "Chest")
      part->addForce((pos - attackerPos2).normalized() * 10, ForceMode::Impulse);
  }
}

void CharacterDamage::RagDollDie(Rigidbody* hitBody, float bodyForce) {
  if (!dieSound.empty()) PlayAudioAtPos::PlayClipAt(dieSound, transform().position(), 1);
  leaveRegistry();
  ragdollActive = true;
  stopBehaviour();
  if (HumanoidRagdoll* rag = getComponent<HumanoidRagdoll>()) rag->setRagdollActive(true);
  startRoutine("ApplyForce", ApplyForce(Handle<Rigidbody>(hitBody), bodyForce));
  // The character itself stays as the corpse.
  startBodyRemoval(object());
}

void CharacterDamage::onUpdate() {
  if (!isRagdoll()) return;
  if (!ragdollActive && !ragdollState) {
    // Alive: the animation carries the body parts, and the gun is in hand, not on the ground.
    for (const Handle<Rigidbody>& h : bodies)
      if (Rigidbody* b = h.get()) b->setKinematic(true);
    if (SceneObject* drop = gunInst.get()) world().destroy(*drop);
    gunInst = ObjectHandle{};
    ragdollState = true;
  } else if (ragdollActive && ragdollState) {
    // Just died: physics takes the body parts over, and the gun falls from the hand.
    for (const Handle<Rigidbody>& h : bodies)
      if (Rigidbody* b = h.get()) b->setKinematic(false);
    dropGun();
    ragdollState = false;
  }
}

void CharacterDamage::dropGun() {
  SceneObject* gun = gunObj.get();
  if (!gun || gunItem.empty() || gunInst) return;
  gun->setActive(false);
  const Transform& hand = gun->transform();
  Quat turned = hand.rotation() * Quat::euler(gunItemRotation);
  gunInst = world().instantiate(gunItem, hand.position() + transform().forward() * 0.45f, turned);
  SceneObject* drop = gunInst.get();
  if (!drop) return;
  // The pickup falls clear of the body it came from.
  for (Collider* mine : drop->getComponentsInChildren<Collider>(true))
    for (Collider* body : object().getComponentsInChildren<Collider>(true))
      Physics::ignoreCollision(*mine, *body);
  if (gunStayTime > 0) drop->sendMessage("DestroyWeapon", Value(gunStayTime));
}

Routine CharacterDamage::ApplyForce(Handle<Rigidbody> body, float force) {
  (void)force;
  co_await waitSeconds(0.02);
  if (!explosionCheck) {
    if (Rigidbody* b = body.get()) b->addForce(attackDir2 * attackForce, ForceMode::Impulse);
    co_return;
  }
  Vec3 pos = transform().position();
  for (const Handle<Rigidbody>& h : bodies)
    if (Rigidbody* b = h.get())
      b->addForce(awayFromBlast(attackerPos2, pos) * random::range(2.5f, 4.5f), ForceMode::Impulse);
}

// ---- LocationDamage -----------------------------------------------------------------------

void LocationDamage::onEnable() {
  thisRigidBody = Handle<Rigidbody>(getComponent<Rigidbody>());
}

void LocationDamage::ApplyDamageAmount(float damage) {
  FPSPlayer* player = playerThroughCamera(world());
  SceneObject* attacker = player ? &player->object() : nullptr;
  Vec3 from = attacker ? attacker->transform().position() : transform().position();
  ApplyDamage(damage, (transform().position() - from).normalized(), from, attacker, true, false);
}

void LocationDamage::ApplyDamage(float damage, Vec3 attackDir, Vec3 attackerPos,
                                 SceneObject* attacker, bool isPlayer, bool isExplosion) {
  AI* ai = AIComponent.get();
  CharacterDamage* owner = ai ? ai->getComponent<CharacterDamage>() : nullptr;
  if (!owner) {
    log::info(
        "<color=red>LocationDamage:</color> NPC body part hit without reference to its main AI "
        "script component, please set reference in inspector.");
    return;
  }
  Rigidbody* body = thisRigidBody.get();
  if (!isPlayer) {
    owner->ApplyDamage(damage, attackDir, attackerPos, attacker, false, isExplosion, body,
                       damageForce);
    return;
  }
  owner->ApplyDamage(damage * damageMultiplier, attackDir, attackerPos, attacker, true, isExplosion,
                     body, damageForce);
  if (!headShot.empty() && !headShotState && owner->isDead() && !isExplosion &&
      (attackerPos - transform().position()).length() < 15) {
    PlayAudioAtPos::PlayClipAt(headShot, transform().position(), 1);
    FPSPlayer* p = playerThroughCamera(world());
    if (p && sloMoKillChance > 0 && random::value() <= sloMoKillChance)
      p->startRoutine("ActivateBulletTime", p->ActivateBulletTime(sloMoTime));
    headShotState = true;
  }
}

// ---- RemoveBody ---------------------------------------------------------------------------

void RemoveBody::onEnable() {
  startTime = world().clock().time;
}

void RemoveBody::onPhysicsStep() {
  if (world().clock().time < startTime + bodyStayTime) return;
  // The weapon the body dropped stays in the world.
  if (SceneObject* gun = GunPickup.get(); gun && gun->transform().parent())
    gun->transform().setParent(nullptr);
  releaseStuckArrows(object());
  returnMarks(object());
  if (CharacterDamage* health = getComponent<CharacterDamage>(); health && health->recycle())
    return;
  world().destroy(object());
}

// ---- LeanColliderDamage -------------------------------------------------------------------

void LeanColliderDamage::onStart() {
  if (FPSPlayerComponent) return;
  if (FPSPlayer* p = playerThroughCamera(world())) FPSPlayerComponent = Handle<FPSPlayer>(*p);
}

void LeanColliderDamage::ApplyDamage(float damage) {
  if (FPSPlayer* p = FPSPlayerComponent.get()) p->ApplyDamage(damage, nullptr, false);
}

}  // namespace wf
