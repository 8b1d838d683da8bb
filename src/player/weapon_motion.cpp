#include "player/weapon_motion.h"

#include <algorithm>
#include <cmath>

#include "combat/weapons.h"
#include "engine/core/world.h"
#include "player/aiming.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/input_control.h"

namespace wf {

void GunSway::onStart() {
  restPosition = transform().localPosition();
}

void GunSway::onUpdate() {
  // Game time: while time stands still (a paused game, a closed menu) there is no turn rate to
  // sway by, and the step would divide by zero.
  float dt = time().deltaTime;
  if (dt <= 0) return;
  SceneObject* cam = transform().parent();
  if (!cam) return;
  Vec3 angles = cam->transform().eulerAngles();
  float yaw = angles.y;
  float pitch = angles.x;
  if (!seen_) {
    lastYaw_ = yaw;
    lastPitch_ = pitch;
    seen_ = true;
  }
  FPSPlayer* player = playerThroughCamera(world());
  Ironsights* sights = player ? player->IronsightsComponent.get() : nullptr;
  WeaponBehavior* w = player ? player->WeaponBehaviorComponent.get() : nullptr;
  bool aiming = player && player->zoomed;
  float perWeapon = w ? (aiming ? w->swayAmountZoomed : w->swayAmountUnzoomed) : 1;
  swayVal = aiming ? swayAmount * 0.5f : swayAmount;
  swingAmt = swayVal * (aiming ? 0.025f : 0.035f) * perWeapon;
  swingSpeed = swayVal * (aiming ? 0.0001f : 0.00015f) * perWeapon;
  float rollSpeed = swayVal * (aiming ? 0.075f : 0.025f) * perWeapon;

  // A placed player's view jumps: no sway from that.
  SmoothMouseLook* look = player ? player->MouseLookComponent.get() : nullptr;
  bool placed = look && time().time < look->playerMovedTime + 0.2;
  float turnYaw = std::remainder(yaw - lastYaw_, 360.0f);
  float turnPitch = std::remainder(pitch - lastPitch_, 360.0f);
  lastYaw_ = yaw;
  lastPitch_ = pitch;
  // By the turn rate, so the lag is the same at any frame rate.
  localSide = placed ? 0 : std::clamp(-turnYaw * swingSpeed / dt, -swingAmt, swingAmt);
  localRaise = placed ? 0 : std::clamp(turnPitch * swingSpeed / dt, -swingAmt, swingAmt);
  // The weapon rolls into a turn, a little more at the sights.
  float rollTarget = placed ? 0 : std::clamp(-turnYaw / dt * rollSpeed * 0.1f, -6.0f, 6.0f);
  float follow = std::min(1.0f, 9 * dt);
  swayOffset = swayOffset + (Vec3{localSide, localRaise, 0} - swayOffset) * follow;
  localRoll += (rollTarget - localRoll) * follow;
  // The aiming part places the weapon with this lag; without it the pivot carries it.
  if (sights) {
    sights->side = swayOffset.x;
    sights->raise = swayOffset.y;
    sights->swayRoll = localRoll;
  } else {
    transform().setLocalPosition(restPosition + swayOffset);
  }
}

}  // namespace wf
