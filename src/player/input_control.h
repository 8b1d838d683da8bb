// Input mapping and look: InputControl is the one place the player's controls are read each frame;
// SmoothMouseLook turns its look axes into the view's yaw and pitch with limits and recoil.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class FPSPlayer;

class InputControl : public Component {
 public:
  static constexpr std::string_view kClassName = "InputControl";

  bool fireHold = false, firePress = false, zoomHold = false, zoomPress = false;
  bool reloadPress = false, fireModePress = false, jumpHold = false, jumpPress = false;
  bool crouchHold = false, proneHold = false, sprintHold = false;
  bool leanLeftHold = false, leanRightHold = false;
  bool useHold = false, usePress = false, usePressUp = false;
  bool toggleCameraHold = false, toggleCameraDown = false, grenadeHold = false;
  bool meleePress = false, flashlightPress = false, holsterPress = false, dropPress = false;
  bool bulletTimePress = false, deadzonePress = false, helpPress = false, menuPress = false;
  bool pausePress = false;
  bool selectNextPress = false, selectPrevPress = false, selectGrenPress = false;
  bool selectWeap1Press = false, selectWeap2Press = false, selectWeap3Press = false,
       selectWeap4Press = false, selectWeap5Press = false, selectWeap6Press = false,
       selectWeap7Press = false, selectWeap8Press = false, selectWeap9Press = false,
       selectWeap0Press = false;
  bool leftHold = false, rightHold = false, forwardHold = false, backHold = false;
  float moveXButton = 0, moveYButton = 0;
  Vec2 moveInput, lookInput;
  float moveX = 0, moveY = 0, lookX = 0, lookY = 0;
  float mouseWheel = 0;
  bool xboxDpadLeftHold = false, xboxDpadRightHold = false, xboxDpadUpHold = false,
       xboxDpadDownHold = false;
  bool xboxDpadLeftPress = false, xboxDpadRightPress = false, xboxDpadUpPress = false,
       xboxDpadDownPress = false;
  bool xbdpLstate = false, xbdpRstate = false, xbdpUstate = false, xbdpDstate = false;
  float deadzone = 0.2f;
  bool moveHold = false, movePress = false, throwHold = false;
  Handle<FPSPlayer> FPSPlayerComponent;

  static void describe(Describe<InputControl>& d);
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
  static constexpr std::string_view kClassName = "SmoothMouseLook";

  float sensitivity = 4;
  float sensitivityAmt = 4;
  float minimumX = -360, maximumX = 360;
  float minimumY = -85, maximumY = 85;
  float rotationX = 0, rotationY = 0;
  Quat xQuaternion, yQuaternion;
  float inputY = 0;
  float horizontalDelta = 0;
  float smoothSpeed = 0.35f;
  float playerMovedTime = -1;
  Quat originalRotation;
  float recoilX = 0, recoilY = 0;
  bool dzAiming = false;
  bool invertVerticalLook = false;
  bool thirdPerson = false;
  bool tpIdleCamRotate = false;
  Handle<InputControl> InputComponent;
  ObjectHandle playerObj;
  Handle<FPSPlayer> FPSPlayerComponent;
  ObjectHandle myTransform;

  static void describe(Describe<SmoothMouseLook>& d);
  void onStart() override;
  void onUpdate() override;

  static float ClampAngle(float angle, float min, float max);
};

void registerInputComponents();

}  // namespace wf
