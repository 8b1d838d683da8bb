// Aiming down the sights and the view and weapon bob, on the player object.
#pragma once

#include "engine/audio/audio_components.h"
#include "engine/core/reflection.h"

namespace wf {

class Camera;
class FPSPlayer;
class FPSRigidBodyWalker;
class WeaponBehavior;

// Where the held weapon sits under the camera in each situation (hip, sights, sprint, crouch,
// switch, landing), the view's field of view, the look speed while aiming, the bob of view and
// weapon while walking, and the sights sounds.
class Ironsights : public Component {
 public:
  WF_COMPONENT(Ironsights);
  // After the player's zoom step, before the camera places the view.
  WF_ORDER(-20);
  enum ZoomMode { kHold = 0, kToggle = 1, kBoth = 2 };
  WF_FIELD(ObjectHandle, WeaponPivotComponent);  // the object carrying the WeaponPivot
  WF_STATE(ObjectHandle, weaponObj);             // the weapons root, moved under the camera
  WF_STATE(ObjectHandle, CameraObj);
  WF_STATE(ObjectHandle, WeapCameraObj);
  // ---- field of view ----
  WF_FIELD(float, defaultFov, range(1, 179)) = 75;
  WF_FIELD(float, sprintFov, range(1, 179)) = 85;
  // The weapon camera sees this many degrees less than the main camera.
  WF_FIELD(float, weaponCamFovDiff, range(0, 170)) = 20;
  WF_STATE(float, nextFov) = 75;
  WF_STATE(float, newFov) = 75;
  WF_STATE(float, FovSmoothSpeed) = 0.15f;
  WF_STATE(float, dampFOV) = 0;
  // ---- aiming ----
  WF_STATE(bool, dzAiming) = false;
  WF_FIELD(int, zoomMode, range(0, 2)) = kBoth;
  WF_FIELD(float, zoomSensitivity) = 0.5f;
  WF_FIELD(SoundRef, sightsUpSnd);
  WF_FIELD(SoundRef, sightsDownSnd);
  WF_STATE(bool, zoomSfxState) = true;
  // The shared reload-in-progress flag, set and cleared by the weapons.
  WF_STATE(bool, reloading) = false;
  WF_STATE(std::string, lastSound);
  // ---- bob: amplitude per state (1 = the normal amount) and steps a second ----
  WF_FIELD(float, walkPositionBob) = 1;
  WF_FIELD(float, walkAngleBob) = 1;
  WF_FIELD(float, walkBobSpeed) = 1;
  WF_FIELD(float, sprintPositionBob) = 1.6f;
  WF_FIELD(float, sprintAngleBob) = 1.6f;
  WF_FIELD(float, sprintBobSpeed) = 1.35f;
  WF_FIELD(float, crouchPositionBob) = 0.7f;
  WF_FIELD(float, crouchAngleBob) = 0.7f;
  WF_FIELD(float, crouchBobSpeed) = 0.75f;
  WF_FIELD(float, zoomPositionBob) = 0.25f;
  WF_FIELD(float, zoomAngleBob) = 0.3f;
  WF_FIELD(float, zoomBobSpeed) = 0.8f;
  WF_STATE(float, camPositionBobAmt) = 0;
  WF_STATE(float, camAngleBobAmt) = 0;
  WF_STATE(float, weapPositionBobAmt) = 0;
  WF_STATE(float, weapAngleBobAmt) = 0;
  WF_STATE(float, bobSpeedAmt) = 1;
  WF_STATE(float, bobPhase) = 0;
  // The view's bob this frame, pitch, yaw and roll in degrees (the camera adds it).
  WF_STATE(Vec3, bobAngles);
  // ---- roll (read by the camera) ----
  WF_FIELD(float, sprintStrafeRoll) = 2;
  WF_FIELD(float, walkStrafeRoll) = 1;
  WF_FIELD(float, lookRoll) = 1;
  WF_FIELD(float, btLookRoll) = 1;
  WF_FIELD(float, swimLookRoll) = 1;
  WF_FIELD(float, rollReturnSpeed) = 4;
  WF_FIELD(float, rollReturnSpeedSwim) = 2;
  // ---- weapon placement ----
  WF_FIELD(float, idleBobAmt) = 1;
  WF_FIELD(float, yDampSpeed) = 0.1f;
  WF_FIELD(float, zDampSpeed) = 0.1f;
  WF_STATE(float, yDampSpeedAmt) = 0.1f;
  WF_STATE(float, zDampSpeedAmt) = 0.1f;
  WF_STATE(float, horizontalGunPosAmt) = 0;
  WF_STATE(float, bobMove) = 0;
  WF_STATE(float, sideMove) = 0;
  WF_STATE(float, switchMove) = 0;
  WF_STATE(float, climbMove) = 0;
  WF_STATE(float, jumpmove) = 0;
  // The landing dip, from the camera.
  WF_STATE(float, jumpAmt) = 0;
  WF_STATE(float, idleX) = 0;
  WF_STATE(float, idleY) = 0;
  // The weapon's lag behind the look, from the sway, and its roll.
  WF_STATE(float, side) = 0;
  WF_STATE(float, raise) = 0;
  WF_STATE(float, swayRoll) = 0;
  WF_STATE(Vec3, nextPos);
  WF_STATE(Vec3, newPos);
  WF_STATE(Vec3, dampVel);
  WF_STATE(float, zPosRec) = 0;
  WF_STATE(float, zPosRecNext) = 0;
  WF_STATE(float, recZDamp) = 0;
  // Aiming this frame, and the placement it has reached (0 at the hip, 1 at the sights).
  WF_STATE(bool, aimingSights) = false;
  // Looking through a scope: the weapon itself is put out of the view.
  WF_STATE(bool, scopeView) = false;

  void onStart() override;
  void onUpdate() override;

 private:
  void stepFov(FPSPlayer& player, WeaponBehavior* w, bool aiming, bool sprinting, float dt);
  void stepBob(FPSRigidBodyWalker* walker, bool aiming, bool sprinting, float dt);
  void playSights(const SoundRef& clip);
  bool wasAiming_ = false;
};

}  // namespace wf
