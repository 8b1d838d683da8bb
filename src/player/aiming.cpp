#include "player/aiming.h"

#include <algorithm>
#include <cmath>

#include "combat/weapons.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/scene/scene_components.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/weapon_motion.h"

namespace wf {

namespace {

constexpr float kTau = 6.2831853f;

float moveToward(float current, float target, float maxStep) {
  if (std::abs(target - current) <= maxStep) return target;
  return current + (target > current ? maxStep : -maxStep);
}

Camera* cameraOn(const ObjectHandle& h) {
  SceneObject* o = h.get();
  return o ? o->getComponent<Camera>() : nullptr;
}

}  // namespace

void Ironsights::onStart() {
  FPSPlayer* player = getComponent<FPSPlayer>();
  FPSRigidBodyWalker* walker = getComponent<FPSRigidBodyWalker>();
  if (walker) weaponObj = walker->weaponObj;
  if (player) {
    CameraObj = player->mainCamTransform;
    WeapCameraObj = player->weaponCameraObj;
  }
  if (Camera* cam = cameraOn(CameraObj)) cam->fieldOfView = defaultFov;
  nextFov = newFov = defaultFov;
  yDampSpeedAmt = yDampSpeed;
  zDampSpeedAmt = zDampSpeed;
  if (SceneObject* weapons = weaponObj.get())
    newPos = nextPos = weapons->transform().localPosition();
}

void Ironsights::playSights(const SoundRef& clip) {
  if (clip.empty()) return;
  lastSound = clip.path;
  if (AudioSource* s = getComponent<AudioSource>()) {
    s->pitch = static_cast<float>(timeScale());
    s->playOneShot(clip, 1);
  }
}

void Ironsights::onUpdate() {
  float dt = static_cast<float>(deltaTime());
  FPSPlayer* player = getComponent<FPSPlayer>();
  if (dt <= 0 || !player) return;
  FPSRigidBodyWalker* walker = getComponent<FPSRigidBodyWalker>();
  WeaponBehavior* w = player->WeaponBehaviorComponent.get();
  float t = static_cast<float>(time().time);
  bool melee = !w || w->unarmed || w->isMelee();
  // Aiming with dead-zone zooming narrows the view but leaves the weapon free at the hip.
  bool aiming = player->zoomed && !melee && !dzAiming;
  bool moving = walker && walker->moving;
  bool sprinting = walker && walker->sprintActive && moving && walker->grounded && !aiming &&
                   !walker->crouched && walker->fallingDistance < 0.75f && !reloading;
  aimingSights = aiming;

  // The sights sounds, once as the weapon comes up and once as it goes down.
  if (aiming && !wasAiming_) playSights(sightsUpSnd);
  if (!aiming && wasAiming_) playSights(sightsDownSnd);
  zoomSfxState = !aiming;
  wasAiming_ = aiming;

  stepFov(*player, w, aiming, sprinting, dt);
  stepBob(walker, aiming, sprinting, dt);

  // Recoil pushes the weapon back for a moment; a drawn bow or grenade is held back by the draw.
  if (w && t < w->shootStartTime + 0.1f) {
    zPosRecNext = aiming ? w->kickBackAmtZoom : w->kickBackAmtUnzoom;
  } else {
    zPosRecNext = w ? w->pullBackAmt * w->fireHoldMult : 0;
  }
  zPosRec = smoothDamp(zPosRec, zPosRecNext, recZDamp, 0.05f, dt);

  // Idle sway only while standing still.
  if (!moving && w) {
    float k = aiming ? 0.0005f : (walker && walker->swimming ? 0.003f : 0.0012f);
    float amount = aiming ? w->zoomIdleSwayAmt : w->idleSwayAmt;
    idleX = std::sin(t * 1.25f) * k * amount * idleBobAmt;
    idleY = std::sin(t * 1.5f) * k * amount * idleBobAmt;
  } else {
    idleX = moveToward(idleX, 0, dt * 0.01f);
    idleY = moveToward(idleY, 0, dt * 0.01f);
  }
  bool crouchedLow = walker && walker->crouched && !aiming && !reloading;
  bobMove = crouchedLow && w ? w->crouchYPosition : 0;
  sideMove = crouchedLow && w ? w->crouchXPosition : 0;
  horizontalGunPosAmt =
      moveToward(horizontalGunPosAmt, sprinting && w ? w->sprintXPosition : 0, dt * 0.25f);
  float lean = walker ? walker->leanAmt / 60 : 0;

  if (!w) {
    nextPos = {};
  } else if (aiming) {
    nextPos = {
        idleX + w->zoomXPosition + side / 1.5f,
        idleY + w->zoomYPosition + raise / 1.5f + switchMove + climbMove + jumpAmt + jumpmove,
        w->zoomZPosition};
  } else if (melee && player->canBackstab) {
    // Ready to stab: the blade comes up and forward toward the enemy's back.
    nextPos = {side + idleX + w->backstabXPosition,
               raise + idleY + w->backstabYPosition + switchMove + jumpAmt, w->backstabZPosition};
  } else {
    nextPos = {
        side + idleX + sideMove + horizontalGunPosAmt + w->unzoomXPosition + lean,
        raise + idleY + bobMove + climbMove + switchMove + jumpAmt + jumpmove + w->unzoomYPosition,
        w->unzoomZPosition};
  }

  // Faster to the sights than back to the hip.
  float ySpeed = aiming ? 0.09f : yDampSpeed;
  float zSpeed = aiming ? 0.15f : zDampSpeed;
  yDampSpeedAmt = moveToward(yDampSpeedAmt, ySpeed, dt);
  zDampSpeedAmt = zSpeed;
  SmoothMouseLook* look = player->MouseLookComponent.get();
  bool justMoved = look && t < look->playerMovedTime + 0.1f && !moving;
  if (justMoved) {
    newPos = nextPos;
    dampVel = {};
  } else {
    newPos.x = smoothDamp(newPos.x, nextPos.x, dampVel.x, yDampSpeedAmt, dt);
    newPos.y = smoothDamp(newPos.y, nextPos.y, dampVel.y, yDampSpeedAmt, dt);
    newPos.z = smoothDamp(newPos.z, nextPos.z, dampVel.z, zDampSpeedAmt, dt);
  }

  // The weapon's own bob: a figure of eight with the steps, smaller at the sights.
  float s1 = std::sin(bobPhase);
  float c2 = std::cos(bobPhase * 2);
  Vec3 bob{s1 * 0.006f * weapPositionBobAmt, -(1 - c2) * 0.0035f * weapPositionBobAmt, 0};
  Vec3 bobTurn{-(1 - c2) * 0.6f * weapAngleBobAmt, s1 * 0.8f * weapAngleBobAmt,
               s1 * 1.2f * weapAngleBobAmt};
  // Dead-zone aiming turns the weapon inside its window, leading with roll and pitch.
  Quat free;
  if (SceneObject* p = WeaponPivotComponent.get()) {
    if (auto* pivot = p->getComponent<WeaponPivot>())
      free = pivot->aimOffset() * Quat::euler({-pivot->leadPitch, 0, pivot->leadRoll});
  }
  if (SceneObject* weapons = weaponObj.get()) {
    weapons->transform().setLocalPosition(newPos + bob + Vec3{0, 0, zPosRec});
    weapons->transform().setLocalRotation(free * Quat::euler(bobTurn + Vec3{0, 0, swayRoll}));
  }

  // Aiming slows the look, except with a blocking weapon.
  if (look) {
    look->sensitivityAmt =
        aiming && w && !w->zoomIsBlock ? look->sensitivity * w->zoomSensitivity : look->sensitivity;
  }
  if (walker) walker->zoomSpeed = aiming;
}

void Ironsights::stepFov(FPSPlayer& player, WeaponBehavior* w, bool aiming, bool sprinting,
                         float dt) {
  CameraControl* cc = player.CameraControlComponent.get();
  bool thirdPerson = cc && cc->thirdPersonActive;
  if (dzAiming && w) {
    nextFov = w->zoomFOVDz > 0 ? w->zoomFOVDz : w->zoomFOV;
  } else if (aiming && w) {
    nextFov = thirdPerson && w->zoomFOVTp > 0 ? w->zoomFOVTp : w->zoomFOV;
  } else if (sprinting) {
    nextFov = sprintFov;
  } else {
    nextFov = defaultFov;
  }
  FovSmoothSpeed = aiming || dzAiming ? 0.09f : 0.15f;
  Camera* cam = cameraOn(CameraObj);
  if (!cam) return;
  newFov = smoothDamp(cam->fieldOfView, nextFov, dampFOV, FovSmoothSpeed, dt);
  cam->fieldOfView = std::clamp(newFov, 1.0f, 179.0f);
  // A scoped weapon, once the view has narrowed, is looked through rather than at.
  bool scoped = aiming && w && w->fpZoomForTp && !thirdPerson && newFov < nextFov + 3;
  if (scoped != scopeView && !thirdPerson) {
    if (SceneObject* wc = WeapCameraObj.get()) wc->setActive(!scoped);
  }
  scopeView = scoped;
  if (Camera* weaponCam = cameraOn(WeapCameraObj))
    weaponCam->fieldOfView = std::clamp(newFov - weaponCamFovDiff, 10.0f, 179.0f);
}

void Ironsights::stepBob(FPSRigidBodyWalker* walker, bool aiming, bool sprinting, float dt) {
  bool moving = walker && walker->moving && walker->grounded;
  float pos = 0, ang = 0, speed = walkBobSpeed;
  if (moving) {
    if (aiming) {
      pos = zoomPositionBob, ang = zoomAngleBob, speed = zoomBobSpeed;
    } else if (sprinting) {
      pos = sprintPositionBob, ang = sprintAngleBob, speed = sprintBobSpeed;
    } else if (walker->crouched) {
      pos = crouchPositionBob, ang = crouchAngleBob, speed = crouchBobSpeed;
    } else {
      pos = walkPositionBob, ang = walkAngleBob, speed = walkBobSpeed;
    }
  } else if (aiming) {
    speed = zoomBobSpeed;
  }
  if (walker && walker->swimming) speed *= 0.6f;
  // The amounts glide so the bob fades in and out with the walk.
  float step = 24 * dt * 0.25f;
  camPositionBobAmt = moveToward(camPositionBobAmt, pos, step);
  camAngleBobAmt = moveToward(camAngleBobAmt, ang, step);
  weapPositionBobAmt = moveToward(weapPositionBobAmt, pos, step);
  weapAngleBobAmt = moveToward(weapAngleBobAmt, ang, step);
  bobSpeedAmt = speed;
  // About two steps a second at a walk: the phase turns once per pair of steps.
  bobPhase = std::fmod(bobPhase + dt * kTau * 0.95f * bobSpeedAmt, kTau * 4);
  float s1 = std::sin(bobPhase);
  float c2 = std::cos(bobPhase * 2);
  bobAngles = {(1 - c2) * 0.35f * camAngleBobAmt, s1 * 0.15f * camAngleBobAmt,
               s1 * 0.3f * camAngleBobAmt};
}

}  // namespace wf
