// How the held weapon moves with the player: the pivot's jump and land animations and the sway.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// The pivot between the camera and the weapons. With dead-zone aiming the look moves the weapon
// inside a small window first and turns the view only past its edge; the shots and the
// crosshair follow the weapon. It also plays the weapon's jump and land animations.
class WeaponPivot : public Component {
 public:
  WF_COMPONENT(WeaponPivot);
  // After the player's zoom step, before the aiming part places the weapon.
  WF_ORDER(-25);
  WF_FIELD(bool, noDeadzoneAiming) = false;
  WF_FIELD(bool, deadzoneLooking) = false;
  WF_FIELD(bool, deadzoneZooming) = false;
  WF_FIELD(bool, swayLeadingMode) = false;
  // Dead-zone zooming was chosen once: the dead-zone control cycles through it too.
  WF_FIELD(bool, wasDeadzoneZooming) = false;
  WF_FIELD(bool, swayLeadingFollowCrosshair) = true;
  WF_FIELD(float, verticalSpeed, atLeast(0)) = 1;
  WF_FIELD(float, horizontalSpeed, atLeast(0)) = 1;
  WF_FIELD(float, swayAmount, atLeast(0)) = 1;
  // Seconds the weapon takes to come back to the middle once dead-zone looking ends.
  WF_FIELD(float, neutralSpeed, atLeast(0.001)) = 0.2f;
  // The widest window, degrees, while aiming with dead-zone zooming.
  WF_FIELD(float, maxFreeAimFOV, atLeast(0)) = 15;
  WF_FIELD(float, animSpeed, atLeast(0)) = 1;
  WF_FIELD(ObjectHandle, childTransform);
  // The weapon's turn inside the window, degrees: sumX/sumY as the look moved it, x/y as drawn.
  WF_STATE(float, sumX) = 0;
  WF_STATE(float, sumY) = 0;
  WF_STATE(float, x) = 0;
  WF_STATE(float, y) = 0;
  WF_STATE(float, velocity2) = 0;
  WF_STATE(float, velocity3) = 0;
  // What suspends dead-zone looking for a while: a sprint, a prone crawl, a climb, the sights.
  WF_STATE(bool, dzSprintState) = false;
  WF_STATE(bool, dzProneState) = false;
  WF_STATE(bool, dzClimbState) = false;
  WF_STATE(bool, dzAimState) = false;
  // Aiming with dead-zone zooming: the view narrows while the weapon stays free.
  WF_STATE(bool, dzZoomState) = false;
  // The weapon moves freely this frame.
  WF_STATE(bool, freeAim) = false;
  WF_STATE(float, leadRoll) = 0;
  WF_STATE(float, leadPitch) = 0;
  WF_STATE(float, swayAmt) = 1;
  WF_STATE(int, jumpAnims) = 0;
  WF_STATE(int, landAnims) = 0;

  void onStart() override;
  void onUpdate() override;

  WF_OP(PlayJumpAnim);
  void PlayJumpAnim() { ++jumpAnims; }
  WF_OP(PlayLandAnim);
  void PlayLandAnim() { ++landAnims; }
  WF_OP(ToggleDeadzoneZooming);
  void ToggleDeadzoneZooming();
  WF_OP(ToggleSwayLeadingMode);
  void ToggleSwayLeadingMode() { swayLeadingMode = !swayLeadingMode; }
  // Turn the view by this frame's look axis, as the look itself would.
  WF_OP(HorizontalLook);
  void HorizontalLook();
  WF_OP(VerticalLook);
  void VerticalLook();
  static float ClampAngle(float angle, float min, float max);

  // The weapon's turn from the view (identity while it points where the view does).
  Quat aimOffset() const;
  // Where the weapon points, for a camera turned by cameraRotation.
  Vec3 aimDirection(Quat cameraRotation) const;

 private:
  void turnView(float yaw, float pitch);
  bool suspended(float t, float readyAt);
};

// The weapon lags behind the look: turning moves it against the turn, by the view's turn rate,
// within a small window, and it settles back when the view stops.
class GunSway : public Component {
 public:
  WF_COMPONENT(GunSway);
  WF_FIELD(float, swayAmount) = 1;
  WF_STATE(float, swayVal) = 1;
  WF_STATE(float, swingAmt) = 0.035f;
  WF_STATE(float, swingSpeed) = 0.00015f;
  WF_STATE(float, localSide) = 0;
  WF_STATE(float, localRaise) = 0;
  WF_STATE(float, localRoll) = 0;
  WF_STATE(Vec3, restPosition);  // the pivot's own place under the camera
  WF_STATE(Vec3, swayOffset);
  // Dead-zone aiming: the lag comes from the look's input, the view itself stands.
  WF_STATE(bool, dzAiming) = false;

  void onStart() override;
  void onUpdate() override;

 private:
  bool seen_ = false;  // the camera's angles of the last frame are known
  float lastYaw_ = 0;
  float lastPitch_ = 0;
};

}  // namespace wf
