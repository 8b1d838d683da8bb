/*
 * Places the view in late update. The parent follows the player's drawn position, eye height and
 * lean, and the camera then sits either at the parent's origin with roll, kick and bob, or behind
 * it at a distance shortened by walls. The toggle button is read first and only sets flags; the
 * two placing methods act on them, with tpState telling each when it has just taken over. View and
 * weapon feed each other: the roll and bob come from Ironsights, and the landing dip is written
 * back to it.
 */
#include "player/camera_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/scene/scene_components.h"
#include "player/aiming.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/weapon_motion.h"

namespace wf {

namespace {

// Covers a share of the remaining way each call: a rate of 6 at a dt of 0.02 covers 12 percent.
// The clamp makes a very long frame land on the target instead of beyond it.
float glideToward(float current, float target, float ratePerSecond, float dt) {
  return current + (target - current) * std::clamp(ratePerSecond * dt, 0.0f, 1.0f);
}

}  // namespace

// A camera whose player object is gone or has no FPSPlayer is passed over. The result can be null,
// and callers must check it.
FPSPlayer* playerThroughCamera(World& world) {
  // Asked several times a frame by the rig and by every NPC that starts: the world's index of
  // live cameras answers without walking the scene; a switched-off camera is still found below.
  for (Component* c : world.liveComponents<CameraControl>()) {
    if (SceneObject* p = static_cast<CameraControl*>(c)->playerObj.get()) {
      if (auto* player = p->getComponent<FPSPlayer>()) return player;
    }
  }
  for (CameraControl* cam : world.findComponents<CameraControl>()) {
    if (SceneObject* p = cam->playerObj.get()) {
      if (auto* player = p->getComponent<FPSPlayer>()) return player;
    }
  }
  return nullptr;
}

void CameraControl::onStart() {
  SceneObject* player = playerObj.get();
  auto* walker = player ? player->getComponent<FPSRigidBodyWalker>() : nullptr;
  // Starting at the walker's own height keeps the view from gliding up or down on the first
  // frames.
  dampOrg = walker ? walker->midPos : 0.9f;
  dampVelocity = 0;
  currentDistance = 0;
  zoomDistance = 0;
  offsetAmt = offset;
}

// Going out happens at once, but coming in only sets tpSwitching: placeThirdPerson first glides
// toward the head and then clears thirdPersonActive.
void CameraControl::ToggleThirdPerson() {
  if (!thirdPersonActive) {
    if (allowThirdPerson) thirdPersonActive = true;
  } else if (allowFirstPerson) {
    tpSwitching = true;
  }
}

// Returns a correction to add to the reach's length, zero or negative, not a distance. With a
// reach of 3, a hit at 2 and a padding of 0.2 it gives -0.8.
float CameraControl::AdjustLineOfSight(Vec3 target, Vec3 direction) {
  float length = direction.length();
  // A zero reach has no direction to cast along.
  if (length <= 0) return 0;
  auto hit = Physics::sphereCast(target, sphereSizeTpCol, direction, length,
                                 static_cast<uint32_t>(clipMask));
  if (!hit) return 0;
  std::string tag = hit->tag();
  if (tag == "Usable" || tag == "NoHitMark") return 0;
  // The upper limit of 0 stops the padding from pushing the camera past its reach: a hit at 2.9 of
  // 3 with a padding of 0.2 would otherwise add 0.1.
  return std::min(0.0f, hit->distance - length + rayTestPadding);
}

// Tells a tap from a hold. tpPressState means the press has been used up, so one press can't
// switch the view twice.
void CameraControl::stepModes(FPSPlayer* player) {
  InputControl* in = player ? player->InputComponent.get() : nullptr;
  if (!in || !allowThirdPerson) return;
  float t = static_cast<float>(time().time);
  if (in->toggleCameraDown) {
    tpPressTime = t;
    tpPressState = false;
    // From first person the view goes out at once; a tap in third person comes back in.
    if (!thirdPersonActive) {
      thirdPersonActive = true;
      // Marks the press as used, or letting go of the button would send the view straight back in.
      tpPressState = true;
    }
  }
  if (!in->toggleCameraHold) {
    // The tap window is about 30 frames long, which is half a second at 60 frames a second.
    if (!tpPressState && t - tpPressTime < 30 * static_cast<float>(deltaTime()) + 0.001f &&
        thirdPersonActive && allowFirstPerson) {
      tpSwitching = true;
    }
    rotating = false;
    tpPressState = true;
  } else if (thirdPersonActive && t - tpPressTime > 0.2f && !player->zoomed) {
    rotating = true;
  }
}

void CameraControl::stepLanding(float dt) {
  SceneObject* player = playerObj.get();
  auto* walker = player ? player->getComponent<FPSRigidBodyWalker>() : nullptr;
  auto* sights = player ? player->getComponent<Ironsights>() : nullptr;
  auto* fps = player ? player->getComponent<FPSPlayer>() : nullptr;
  if (!walker || !sights) return;
  float t = static_cast<float>(time().time);
  bool onGround = walker->grounded && !walker->jumping;
  // Each landing dips the weapon once: down for the first half, back up for the second.
  if (onGround && !landState) {
    landState = true;
    landStartTime = t;
  } else if (!onGround && t > landStartTime + landTime) {
    // Ready for the next landing only once this dip's time is over, so a short hop in the middle
    // doesn't restart it.
    landState = false;
  }
  float since = t - landStartTime;
  // The cap keeps a long frame from throwing the weapon far down in one step.
  float step = landAmt * std::min(0.1f, dt);
  // In the first 0.75 seconds of a level the downward half is skipped, so the player settling on
  // the ground doesn't dip the weapon.
  if (since < landTime * 0.5f && time().timeSinceLevelLoad() > 0.75) {
    landValue -= step;
  } else if (since < landTime) {
    landValue = std::min(0.0f, landValue + step);
  } else {
    // Uneven frame times can leave the way up short of the way down; this clears what remains.
    landValue = 0;
  }
  // At the sights the dip is a tenth of that at the hip.
  gunDown = landValue * (fps && fps->zoomed ? 0.03f : 0.3f);
  sights->jumpAmt = gunDown;
}

void CameraControl::onLateUpdate() {
  SceneObject* player = playerObj.get();
  SceneObject* parent = transform().parent();
  if (!player || !parent) return;
  auto* walker = player->getComponent<FPSRigidBodyWalker>();
  auto* fps = player->getComponent<FPSPlayer>();
  float dt = static_cast<float>(time().deltaTime);
  if (walker && dt > 0) {
    dampOrg = smoothDamp(dampOrg, walker->midPos, dampVelocity, walker->camDampSpeed, dt);
  }
  Vec3 lean = walker ? player->transform().right() * walker->leanPos : Vec3{};
  // The view follows the body as it is drawn, between its physics steps: at 60 frames a second
  // over 50 steps the last step's position would stand still every sixth frame.
  auto* body = player->getComponent<Rigidbody>();
  Vec3 at = body ? body->renderPosition() : player->transform().position();
  // Done before the check for stopped time, so the view stays with the player even while the game
  // is paused.
  parent->transform().setPosition(at + Vec3{0, dampOrg, 0} + lean);
  if (dt <= 0 || timeScale() <= 0) return;
  stepModes(fps);
  stepLanding(dt);
  if (thirdPersonActive) {
    placeThirdPerson(fps, dt);
  } else {
    placeFirstPerson(fps, dt);
  }
}

void CameraControl::placeFirstPerson(FPSPlayer* player, float dt) {
  SceneObject* weaponCam = player ? player->weaponCameraObj.get() : nullptr;
  if (tpState) {
    // Back from third person: the weapons come back into view where the look points.
    tpState = false;
    // Third person left the camera behind the player, and nothing else in first person moves it
    // back to the parent's origin.
    transform().setLocalPosition({});
    if (weaponCam) weaponCam->setActive(true);
    // Ironsights reads this stamp: for a tenth of a second, if the player isn't walking, the
    // weapon jumps to its place instead of gliding there.
    if (SmoothMouseLook* look = player ? player->MouseLookComponent.get() : nullptr)
      look->playerMovedTime = static_cast<float>(time().time);
  }
  auto* walker = player ? player->FPSWalkerComponent.get() : nullptr;
  auto* sights = player ? player->IronsightsComponent.get() : nullptr;
  if (!sights) return;
  bool swimming = walker && walker->swimming;
  float scale = static_cast<float>(timeScale());
  // In the first second a high speed levels the view almost at once: at 60 frames a second about
  // half of any tilt goes each frame.
  returnSpeedAmt = time().timeSinceLevelLoad() < 1
                       ? 32
                       : (swimming ? sights->rollReturnSpeedSwim : sights->rollReturnSpeed);
  bool sprinting = walker && walker->sprintActive;
  rollAmt = sprinting ? sights->sprintStrafeRoll : sights->walkStrafeRoll;
  if (swimming) {
    lookRollAmt = sights->swimLookRoll * -100;
  } else if (scale < 1) {
    // The slower time runs, the stronger the roll: at half speed the factor is -250, or -500 when
    // sprinting, times btLookRoll.
    lookRollAmt = (1 - scale) * (sprinting ? -1000 : -500) * sights->btLookRoll;
  } else {
    lookRollAmt = sights->lookRoll * -100;
  }
  // Lean, strafe and the weapon's lag behind the look roll the view a little.
  float roll = 0;
  if (walker) roll -= walker->leanAmt * 25 + walker->inputX * rollAmt * 1.5f;
  roll += sights->side * lookRollAmt;
  cameraRoll = std::clamp(roll, -15.0f, 15.0f);
  // Kicks (shots, hits) turned the camera away from level; it eases back at the return speed
  // while the step's bob rides on top without being eased.
  Quat current = transform().localRotation() * lastBob_.inverse();
  Quat level = Quat::euler({0, 0, cameraRoll});
  Quat eased = slerp(current, level, std::clamp(dt * returnSpeedAmt, 0.0f, 1.0f));
  // The absolute value is needed because a quaternion and its negative are the same rotation. The
  // cap at 1 keeps rounding from handing acos a value outside its range.
  float cosHalf = std::min(1.0f, std::abs(eased.x * level.x + eased.y * level.y +
                                          eased.z * level.z + eased.w * level.w));
  // The dot product gives the cosine of half the angle, hence the doubling: 0.9962 is 5 degrees,
  // so a kick of 10.
  kickAngle = 2 * std::acos(cosHalf) * 57.29578f;
  // Kept so the next frame can take exactly this bob off again before easing.
  lastBob_ = Quat::euler(sights->bobAngles);
  transform().setLocalRotation(eased * lastBob_);
}

void CameraControl::placeThirdPerson(FPSPlayer* player, float dt) {
  SceneObject* parent = transform().parent();
  SceneObject* weaponCam = player ? player->weaponCameraObj.get() : nullptr;
  InputControl* in = player ? player->InputComponent.get() : nullptr;
  if (!tpState) {
    tpState = true;
    currentDistance = 0;
    // Starts close to the head, so the view glides outward to zoomDistance instead of jumping
    // there.
    smoothedDistance = tpModeSwitchZoomDist - 0.2f;
    zoomDistance = maxZoom * 0.65f;
    offsetAmt = offset;
    if (weaponCam) weaponCam->setActive(false);
    // Third person clears the camera's rotation, so no bob is left in it for first person to take
    // off later.
    lastBob_ = {};
  }
  bool aiming = player && player->zoomed;
  if (!tpSwitching) {
    if (aiming) {
      if (!zoomState) {
        // Saved only on the first aiming frame, since zoomDistance is overwritten just below.
        previousZoomDist = zoomDistance;
        zoomState = true;
      }
      zoomDistance = minZoom;
    } else {
      if (zoomState) {
        zoomDistance = previousZoomDist;
        zoomState = false;
      }
      if (rotating && in)
        zoomDistance = std::clamp(zoomDistance - in->mouseWheel, minZoom, maxZoom);
    }
    offsetAmt = {glideToward(offsetAmt.x, offset.x, 6, dt),
                 glideToward(offsetAmt.y, offset.y, 6, dt)};
  } else {
    // Coming back in: toward the head, then first person.
    offsetAmt = {glideToward(offsetAmt.x, 0, 6, dt), glideToward(offsetAmt.y, 0, 6, dt)};
    zoomDistance = tpModeSwitchZoomDist;
    // The glide slows as it nears its target and might never quite reach it, so being within 0.2
    // counts as arrived.
    if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
      smoothedDistance = currentDistance = targetDistance = 0;
      thirdPersonActive = false;
      tpSwitching = false;
      // Places the first person view in this same frame; going on below would put the camera
      // behind the player again.
      placeFirstPerson(player, dt);
      return;
    }
  }
  smoothedDistance = glideToward(smoothedDistance, zoomDistance, 9, dt);
  Quat rot = parent->transform().rotation();
  // The height offset lifts the pivot, while the sideways offset is part of the reach, so the wall
  // test covers the shift to the side too.
  Vec3 pivot = parent->transform().position() + rot * Vec3{0, offsetAmt.y, 0};
  Vec3 reach = rot * Vec3{offsetAmt.x, 0, -smoothedDistance};
  float length = reach.length();
  targetDistance = AdjustLineOfSight(pivot, reach);
  // In at once when a wall comes between, out again smoothly.
  if (targetDistance < currentDistance) {
    currentDistance = targetDistance;
    // Clears the speed so the later way out starts from rest.
    distanceVelocity = 0;
  } else {
    currentDistance = smoothDamp(currentDistance, targetDistance, distanceVelocity, 0.2f, dt);
  }
  // The correction is negative or zero: a reach of 3 with -0.8 puts the camera 2.2 along it. The
  // floor of 0.1 keeps it from passing through the pivot.
  float d = std::max(0.1f, length + currentDistance);
  Vec3 place = length > 0 ? pivot + reach * (d / length) : pivot;
  transform().setPosition(place);
  transform().setLocalRotation({});
}

}  // namespace wf
