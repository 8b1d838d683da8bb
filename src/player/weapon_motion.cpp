#include "player/weapon_motion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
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
  bool aiming = player && player->zoomed;
  swayVal = aiming ? swayAmount * 0.5f : swayAmount;
  swingAmt = swayVal * (aiming ? 0.025f : 0.035f);
  swingSpeed = swayVal * (aiming ? 0.0001f : 0.00015f);

  // A placed player's view jumps: no sway from that.
  SmoothMouseLook* look = world().findComponent<SmoothMouseLook>();
  bool placed = look && time().time < look->playerMovedTime + 0.2;
  float turnYaw = std::remainder(yaw - lastYaw_, 360.0f);
  float turnPitch = std::remainder(pitch - lastPitch_, 360.0f);
  lastYaw_ = yaw;
  lastPitch_ = pitch;
  // By the turn rate, so the lag is the same at any frame rate.
  localSide = placed ? 0 : std::clamp(-turnYaw * swingSpeed / dt, -swingAmt, swingAmt);
  localRaise = placed ? 0 : std::clamp(turnPitch * swingSpeed / dt, -swingAmt, swingAmt);
  Vec3 target{localSide, localRaise, 0};
  float follow = std::min(1.0f, 9 * dt);
  swayOffset = swayOffset + (target - swayOffset) * follow;
  transform().setLocalPosition(restPosition + swayOffset);
}

}  // namespace wf
