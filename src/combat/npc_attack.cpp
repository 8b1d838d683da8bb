/*
 * Fires an NPC's hitscan bursts. A call to Fire from outside lets off the first shot and clears
 * doneShooting; onUpdate then keeps calling Fire until the shot count is reached or the target is
 * lost. shootStartTime is the shared clock: it paces the shots and, in onLateUpdate, times the
 * muzzle flash. Target, aim point and search mask are read from the AI component on the same
 * object, and without one no shot leaves.
 */
#include "combat/npc_attack.h"

#include "combat/damage.h"
#include "combat/enemies.h"
#include "engine/audio/audio_components.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"

namespace wf {
namespace {

bool partOf(const SceneObject& o, const SceneObject& root) {
  return &o == &root || o.transform().isChildOf(root);
}

Vec3 randomOffset(float amount) {
  return {random::range(-amount, amount), random::range(-amount, amount),
          random::range(-amount, amount)};
}

}  // namespace

double NPCAttack::now() const {
  return world().clock().time;
}

void NPCAttack::onEnable() {
  AIComponent = Handle<AI>(getComponent<AI>());
  if (AI* ai = AIComponent.get()) {
    playerObj = ai->playerObj;
    FPSWalker = ai->FPSWalker;
  }
  if (!playerObj) {
    if (FPSPlayer* p = playerThroughCamera(world())) {
      playerObj = p->object().handle();
      FPSWalker = Handle<FPSRigidBodyWalker>(p->getComponent<FPSRigidBodyWalker>());
    }
  }
  // onEnable can run more than once; the handle check keeps it from adding another source each
  // time.
  if (!aSource) {
    // The brain adds its own two voices; the gun has its own so a shot never cuts a shout.
    AudioSource& s = object().addComponent<AudioSource>();
    s.playOnAwake = false;
    s.setSpatialBlend(1);
    s.maxDistance = 60;
    s.rolloff = 1;
    aSource = Handle<AudioSource>(s);
  }
  // Puts the last shot safely in the past, even at clock time 0: with fireRate 0.097 it is -0.194,
  // so the first shot isn't held back and the flash stays dark.
  shootStartTime = -2.0 * fireRate;
  if (SceneObject* flash = muzzleFlash.get()) flash->setActive(false);
}

bool NPCAttack::targetValid() const {
  AI* ai = AIComponent.get();
  if (!ai || !ai->target) return false;
  if (ai->targetIsPlayer()) return true;
  AI* t = ai->TargetAIComponent.get();
  return t && t->isActiveAndEnabled();
}

// While `shooting` is set, a call fires nothing and at most clears the flag, so calling this every
// frame can't exceed the fire rate.
void NPCAttack::Fire() {
  if (reloading) return;
  if (!shooting) {
    FireOneShot();
    shootStartTime = now();
    shooting = true;
    doneShooting = false;
  } else if (now() - shootStartTime > fireRate) {
    shooting = false;
  }
}

void NPCAttack::onUpdate() {
  // Cleared before Fire is reached, so the next shot can leave in this same frame. Shots fall on
  // whole frames: at 60 frames a second, a fireRate of 0.097 gives one every sixth frame, 0.1 s
  // apart.
  if (now() > shootStartTime + fireRate) shooting = false;
  auto endBurst = [&] {
    shotsFired = 0;
    doneShooting = true;
    randBurstState = false;
  };
  // doneShooting starts out true, so nothing fires until Fire is called from outside. With
  // burstShots 3 and a draw of 2, the burst ends once five shots are out.
  if (doneShooting || shotsFired >= burstShots + randShotsAmt) {
    endBurst();
    return;
  }
  if (!targetValid()) {
    endBurst();
    return;
  }
  // Drawn once per burst; a new draw each frame would keep moving the end of the burst.
  if (!randBurstState) {
    randShotsAmt = random::range(0, randomShots);
    randBurstState = true;
  }
  Fire();
}

void NPCAttack::onLateUpdate() {
  SceneObject* flash = muzzleFlash.get();
  if (!flash) return;
  // The flash lasts a third of the shot interval, about 0.032 s at 0.097. mFlashState is used up
  // on lighting, so each shot lights it once.
  const bool lit = now() < shootStartTime + 0.33 * fireRate;
  if (lit && mFlashState) {
    flash->setActive(true);
    mFlashState = false;
  } else if (!lit && flash->activeSelf()) {
    flash->setActive(false);
  }
}

void NPCAttack::FireOneShot() {
  AI* ai = AIComponent.get();
  if (!ai) return;
  if (!FPSWalker) {
    playerObj = ai->playerObj;
    FPSWalker = ai->FPSWalker;
  }
  const Vec3 aim = ai->lastVisibleTargetPosition;
  const float d = (transform().position() - aim).length();
  if (ai->targetIsPlayer()) {
    targetPos = aim;
    // At 2.5 or closer the shot goes exactly to the last seen position. Farther away it scatters
    // by up to `inaccuracy` on each axis, and a standing player's eye height is added.
    if (d > 2.5f) {
      targetPos = aim + randomOffset(inaccuracy);
      FPSRigidBodyWalker* w = FPSWalker.get();
      SceneObject* player = playerObj.get();
      if (w && player && !w->crouched && !w->prone)
        targetPos += player->transform().up() * ai->targetEyeHeight;
    }
  } else {
    targetPos = d > 2.5f ? aim + randomOffset(inaccuracy) : aim;
  }
  rayOrigin = transform().position() + transform().up() * ai->eyeHeight;
  const Vec3 toTarget = targetPos - rayOrigin;
  const float length = toTarget.length();
  targetDir = length > 1e-5f ? toTarget / length : transform().forward();
  hitObject = false;
  // The shot ends at the aim point: a near miss beyond it hits nothing.
  for (const PhysicsHit& h :
       Physics::raycastAll(rayOrigin, targetDir, length, static_cast<uint32_t>(ai->searchMask))) {
    SceneObject* o = h.object.get();
    // The ray starts within the shooter, so its own colliders are passed over. The `break` at the
    // end of the loop makes the first other object stop the shot.
    if (!o || partOf(*o, object())) continue;
    hitObject = true;
    // Dividing by the physics step keeps force times step constant: force 20 gives 10 at a step of
    // 0.02 and 20 at 0.01, both 0.2.
    if (Rigidbody* body = h.rigidbody.get(); body && !body->isKinematic)
      body->addForceAtPosition(targetDir * (force / (fixedDeltaTime() * 100)), h.point);
    damageAmt = random::range(damage, 2 * damage);
    switch (o->layer()) {
      case 0:
        o->sendMessage("ApplyDamage", Value(damageAmt));
        break;
      case 11:
        if (FPSPlayer* p = o->getComponent<FPSPlayer>()) {
          p->ApplyDamage(damageAmt, &object(), isMeleeAttack);
          ++playerHits;
        }
        break;
      case 13: {
        CharacterDamage* cd = o->getComponentInParent<CharacterDamage>();
        LocationDamage* ld = o->getComponent<LocationDamage>();
        // The body part's own receiver goes first and the character's is only the fallback, so one
        // shot is never dealt twice.
        if (ld)
          ld->ApplyDamage(damageAmt, {}, transform().position(), &object(), false, false);
        else if (cd)
          cd->ApplyDamage(damageAmt, {}, transform().position(), &object(), false, false, nullptr,
                          0);
        if (cd || ld) ++characterHits;
        break;
      }
      case 20:
        if (LeanColliderDamage* lean = o->getComponent<LeanColliderDamage>()) {
          lean->ApplyDamage(damageAmt);
          ++playerHits;
        }
        break;
      default:
        break;
    }
    break;
  }
  if (AudioSource* s = aSource.get(); s && !firesnd.empty() && s->volume > 0) {
    s->setClip(firesnd);
    s->setPitch(random::range(fireFxRandPitch, 1.0f));
    s->play();
  }
  ++shotsFired;
  ++totalShots;
  mFlashState = true;
  // The rest of the burst and the end of the flash depend on the update methods, which need the
  // component enabled.
  setEnabled(true);
}

}  // namespace wf
