// The camera modes, on the main camera, and the way other components find the player through it.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class FPSPlayer;
class World;

// Places the view every frame. In first person the camera's parent sits at the player's eye (its
// height gliding after stance changes) and the camera itself rolls with strafing and leaning,
// bobs with the steps and eases every kick back to level. In third person the camera orbits
// behind the player's shoulder at the zoom distance, pulled in where a wall is in the way and
// close while aiming. It also makes the weapon dip on landing.
class CameraControl : public Component {
 public:
  WF_COMPONENT(CameraControl);
  WF_ORDER(50);
  WF_FIELD(ObjectHandle, playerObj);
  WF_FIELD(ObjectHandle, weaponObj);
  // ---- modes ----
  WF_FIELD(bool, allowThirdPerson) = true;
  WF_FIELD(bool, allowFirstPerson) = true;
  WF_STATE(bool, thirdPersonActive) = false;
  WF_STATE(float, tpPressTime) = -16;
  WF_STATE(bool, tpPressState) = true;
  WF_STATE(bool, tpSwitching) = false;
  WF_STATE(bool, tpState) = false;
  WF_STATE(bool, rotating) = false;
  // The player always faces the view (set each frame by the third-person body).
  WF_STATE(bool, constantLooking) = false;
  // The view is under the water's surface (set by the water the camera is in).
  WF_STATE(bool, viewUnderwater) = false;
  // ---- first person ----
  WF_FIELD(float, camSmoothSpeed) = 0.075f;
  WF_STATE(float, returnSpeedAmt) = 4;
  WF_STATE(float, rollAmt) = 0;
  WF_STATE(float, lookRollAmt) = 0;
  // The camera's roll this frame, and how far kicks have turned it from level, degrees.
  WF_STATE(float, cameraRoll) = 0;
  WF_STATE(float, kickAngle) = 0;
  // The eye's height above the player's origin: follows the stance's height without overshoot.
  WF_STATE(float, dampOrg) = 0;
  WF_STATE(float, dampVelocity) = 0;
  // ---- landing dip ----
  WF_FIELD(float, landTime, atLeast(0)) = 0.35f;
  WF_FIELD(float, landAmt) = 1;
  WF_STATE(bool, landState) = false;
  WF_STATE(float, landStartTime) = -16;
  WF_STATE(float, landValue) = 0;
  WF_STATE(float, gunDown) = 0;
  // ---- third person ----
  WF_FIELD(float, minZoom, atLeast(0)) = 1.45f;
  WF_FIELD(float, maxZoom, atLeast(0)) = 10;
  WF_FIELD(float, sphereSizeTpCol, atLeast(0)) = 0.3f;
  WF_FIELD(float, rayTestPadding) = -0.5f;
  WF_FIELD(float, tpModeSwitchZoomDist, atLeast(0)) = 0.65f;
  // The shoulder offset: x to the right, y up.
  WF_FIELD(Vec2, offset){0.45f, 0.35f};
  WF_STATE(Vec2, offsetAmt);
  WF_FIELD(int, clipMask) = -1;
  WF_STATE(float, zoomDistance) = 0;
  WF_STATE(float, previousZoomDist) = 0;
  WF_STATE(bool, zoomState) = false;
  WF_STATE(float, smoothedDistance) = 0;
  WF_STATE(float, targetDistance) = 0;
  WF_STATE(float, currentDistance) = 0;
  WF_STATE(float, distanceVelocity) = 0;

  void onStart() override;
  void onLateUpdate() override;

  // The pull-in (negative) that keeps a sphere cast from target along direction clear of walls
  // at the zoom distance; 0 when nothing is in the way.
  float AdjustLineOfSight(Vec3 target, Vec3 direction);
  // Switches between first and third person (the camera toggle's tap).
  WF_OP(ToggleThirdPerson);
  void ToggleThirdPerson();

 private:
  void stepModes(FPSPlayer* player);
  void stepLanding(float dt);
  void placeFirstPerson(FPSPlayer* player, float dt);
  void placeThirdPerson(FPSPlayer* player, float dt);

  Quat lastBob_;  // the step's bob applied to the camera last frame
};

// The player the scene's camera follows, or none.
FPSPlayer* playerThroughCamera(World& world);

}  // namespace wf
