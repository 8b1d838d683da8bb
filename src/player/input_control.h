// Input mapping and look: InputControl is the one place the player's controls are read each frame;
// SmoothMouseLook turns its look axes into the view's yaw and pitch with limits and recoil.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Two components share the player's controls through plain state fields. InputControl publishes
// buttons, sticks and axes, and other components read them directly: the help text, for one, finds
// it on the player object and polls helpPress. SmoothMouseLook holds a handle to it and keeps the
// view's angles as stored state beside their limits and the recoil. Code that places the view from
// outside, as MovePlayer does, has to write that stored state as well as the transform.
class FPSPlayer;

class InputControl : public Component {
 public:
  WF_COMPONENT(InputControl);
  WF_ORDER(-100);

  WF_STATE(bool, fireHold) = false;
  WF_STATE(bool, firePress) = false;
  WF_STATE(bool, zoomHold) = false;
  WF_STATE(bool, zoomPress) = false;
  WF_STATE(bool, reloadPress) = false;
  WF_STATE(bool, fireModePress) = false;
  WF_STATE(bool, jumpHold) = false;
  WF_STATE(bool, jumpPress) = false;
  WF_STATE(bool, crouchHold) = false;
  WF_STATE(bool, proneHold) = false;
  WF_STATE(bool, sprintHold) = false;
  WF_STATE(bool, leanLeftHold) = false;
  WF_STATE(bool, leanRightHold) = false;
  WF_STATE(bool, useHold) = false;
  WF_STATE(bool, usePress) = false;
  WF_STATE(bool, usePressUp) = false;
  WF_STATE(bool, toggleCameraHold) = false;
  WF_STATE(bool, toggleCameraDown) = false;
  WF_STATE(bool, grenadeHold) = false;
  WF_STATE(bool, meleePress) = false;
  WF_STATE(bool, flashlightPress) = false;
  WF_STATE(bool, holsterPress) = false;
  WF_STATE(bool, dropPress) = false;
  WF_STATE(bool, bulletTimePress) = false;
  WF_STATE(bool, deadzonePress) = false;
  // HelpText flips its list once and then waits to see this false before it flips again, so a
  // value that stayed true would count as a single press.
  WF_STATE(bool, helpPress) = false;
  WF_STATE(bool, menuPress) = false;
  WF_STATE(bool, pausePress) = false;
  WF_STATE(bool, selectNextPress) = false;
  WF_STATE(bool, selectPrevPress) = false;
  WF_STATE(bool, selectGrenPress) = false;
  WF_STATE(bool, selectWeap1Press) = false;
  WF_STATE(bool, selectWeap2Press) = false;
  WF_STATE(bool, selectWeap3Press) = false;
  WF_STATE(bool, selectWeap4Press) = false;
  WF_STATE(bool, selectWeap5Press) = false;
  WF_STATE(bool, selectWeap6Press) = false;
  WF_STATE(bool, selectWeap7Press) = false;
  WF_STATE(bool, selectWeap8Press) = false;
  WF_STATE(bool, selectWeap9Press) = false;
  WF_STATE(bool, selectWeap0Press) = false;
  WF_STATE(bool, leftHold) = false;
  WF_STATE(bool, rightHold) = false;
  WF_STATE(bool, forwardHold) = false;
  WF_STATE(bool, backHold) = false;
  WF_STATE(float, moveXButton) = 0;
  WF_STATE(float, moveYButton) = 0;
  WF_STATE(Vec2, moveInput);
  WF_STATE(Vec2, lookInput);
  WF_STATE(float, moveX) = 0;
  WF_STATE(float, moveY) = 0;
  WF_STATE(float, lookX) = 0;
  WF_STATE(float, lookY) = 0;
  WF_STATE(float, mouseWheel) = 0;
  WF_STATE(bool, xboxDpadLeftHold) = false;
  WF_STATE(bool, xboxDpadRightHold) = false;
  WF_STATE(bool, xboxDpadUpHold) = false;
  WF_STATE(bool, xboxDpadDownHold) = false;
  WF_STATE(bool, xboxDpadLeftPress) = false;
  WF_STATE(bool, xboxDpadRightPress) = false;
  WF_STATE(bool, xboxDpadUpPress) = false;
  WF_STATE(bool, xboxDpadDownPress) = false;
  WF_STATE(bool, xbdpLstate) = false;
  WF_STATE(bool, xbdpRstate) = false;
  WF_STATE(bool, xbdpUstate) = false;
  WF_STATE(bool, xbdpDstate) = false;
  // The range ends at 0.99, so no setting can swallow the whole stick travel from 0 to 1. At the
  // default 0.2 a stick tilted to 0.1 counts as at rest.
  WF_FIELD(float, deadzone, range(0, 0.99)) = 0.2f;
  WF_STATE(bool, moveHold) = false;
  WF_STATE(bool, movePress) = false;
  WF_STATE(bool, throwHold) = false;
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);

  void onCreate() override;
  void onUpdate() override;

  float AccelerateInput(float input) const;
  // The radial dead zone of both sticks.
  Vec2 applyDeadzone(Vec2 stick) const;
  // The four direction arrows (forward, right, back, left) for a stick before its dead zone;
  // -1 leaves an arrow as it was.
  static void arrowStates(float x, float y, int out[4]);

 private:
  void clearPressesAndHolds();
};

class SmoothMouseLook : public Component {
 public:
  WF_COMPONENT(SmoothMouseLook);
  WF_ORDER(-50);

  WF_FIELD(float, sensitivity, atLeast(0)) = 4;
  WF_STATE(float, sensitivityAmt) = 4;
  WF_FIELD(float, minimumX) = -360;
  WF_FIELD(float, maximumX) = 360;
  // At 85 degrees the pitch limits stop 5 degrees short of straight up and straight down.
  WF_FIELD(float, minimumY) = -85;
  WF_FIELD(float, maximumY) = 85;
  // Yaw in degrees, although the name says X: MovePlayer stores its camYaw here.
  WF_STATE(float, rotationX) = 0;
  // Pitch in degrees, with the opposite sign to the Euler x angle: MovePlayer stores 10 here for a
  // view built with an x of -10.
  WF_STATE(float, rotationY) = 0;
  WF_STATE(Quat, xQuaternion);
  WF_STATE(Quat, yQuaternion);
  WF_STATE(float, inputY) = 0;
  WF_STATE(float, horizontalDelta) = 0;
  WF_FIELD(float, smoothSpeed) = 0.35f;
  // Clock time of the last jump made by MovePlayer, set so that the view doesn't glide to the new
  // place. The initial -1 lies before the clock's start and so can't pass for a real jump.
  WF_STATE(float, playerMovedTime) = -1;
  WF_STATE(Quat, originalRotation);
  // MovePlayer clears both recoil values when it sets a new yaw, or recoil from before the jump
  // would carry into the new view.
  WF_STATE(float, recoilX) = 0;
  WF_STATE(float, recoilY) = 0;
  WF_STATE(bool, dzAiming) = false;
  WF_FIELD(bool, invertVerticalLook) = false;
  WF_STATE(bool, thirdPerson) = false;
  WF_FIELD(bool, tpIdleCamRotate) = false;
  WF_STATE(Handle<InputControl>, InputComponent);
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(ObjectHandle, myTransform);

  void onStart() override;
  void onUpdate() override;

  static float ClampAngle(float angle, float min, float max);
};

}  // namespace wf
