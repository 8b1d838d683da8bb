/*
 * Gathers keyboard, mouse and controller input into one set of values per frame and turns the look
 * part into a view rotation. InputControl merges the devices, shapes the sticks and publishes
 * holds and presses as members; without a player, or while one restarts, it publishes cleared
 * values instead. SmoothMouseLook finds the player through a CameraControl, reads lookX and lookY
 * from that player's InputControl, adds them to yaw and pitch, folds in recoil and glides the
 * transform toward the result. The look therefore depends on the input having been refreshed, and
 * on time running.
 */
#include "player/input_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_components.h"
#include "engine/runtime/engine.h"
#include "mission/gameplay_script_handler.h"
#include "player/camera_control.h"
#include "player/fps_player.h"

namespace wf {
namespace {

// The running engine's input. Input::current() is not used: its fallback instance registers
// itself as current on first use and hides the engine's.
Input& controls() {
  Engine* e = Engine::current();
  return e ? e->input() : Input::current();
}

}  // namespace

// ---- InputControl ----------------------------------------------------------------------------

void InputControl::onCreate() {
  if (FPSPlayer* p = getComponent<FPSPlayer>()) FPSPlayerComponent = Handle<FPSPlayer>(*p);
}

float InputControl::AccelerateInput(float input) const {
  // a squared response scaled to a 60 frames-per-second frame
  return input * 0.125f * (std::fabs(input) * 8) * time().deltaTime * 60;
}

// Works on the length of the stick vector, not on each axis, so the direction is kept. The rest is
// stretched so that output grows from 0 at the edge instead of jumping: with a deadzone of 0.2, a
// length of 0.6 becomes 0.4 / 0.8 = 0.5. The deadzone must lie above 0 and below 1, since the
// scale divides by the length and by 1 - deadzone.
Vec2 InputControl::applyDeadzone(Vec2 stick) const {
  float len = stick.length();
  if (len < deadzone) return {0, 0};
  float scale = (len - deadzone) / (1 - deadzone) / len;
  return {stick.x * scale, stick.y * scale};
}

// Writes 1 to show an arrow, 0 to hide it and -1 to leave it alone. A stick at (0.7, 0.7) gives 1,
// -1, -1, -1; the caller skips the negative entries.
void InputControl::arrowStates(float x, float y, int out[4]) {
  auto set = [out](int a, int b, int c, int d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
  };
  if (y > 0) {
    if (x > -0.5f && x < 0.5f) {
      set(1, 0, 0, 0);
    } else {
      set(1, -1, -1, -1);  // a diagonal keeps the side arrows as they were
    }
  } else if (y > -0.5f && x > 0.5f) {
    set(0, 1, 0, 0);
  } else if (y > -0.5f && x <= -0.5f) {
    set(0, 0, 0, 1);
  } else if (y <= -0.5f && x <= 0.5f) {
    set(0, 0, 1, 0);
  } else {
    set(0, 0, 0, 0);
  }
}

void InputControl::clearPressesAndHolds() {
  // A restarting player gets no input at all: nothing stays held or pressed from before.
  fireHold = firePress = zoomHold = zoomPress = reloadPress = fireModePress = false;
  jumpHold = jumpPress = crouchHold = proneHold = sprintHold = false;
  leanLeftHold = leanRightHold = useHold = usePress = usePressUp = false;
  toggleCameraHold = toggleCameraDown = grenadeHold = meleePress = flashlightPress = false;
  holsterPress = dropPress = bulletTimePress = deadzonePress = helpPress = false;
  menuPress = pausePress = selectNextPress = selectPrevPress = selectGrenPress = false;
  selectWeap1Press = selectWeap2Press = selectWeap3Press = selectWeap4Press = false;
  selectWeap5Press = selectWeap6Press = selectWeap7Press = selectWeap8Press = false;
  selectWeap9Press = selectWeap0Press = false;
  leftHold = rightHold = forwardHold = backHold = false;
  xboxDpadLeftPress = xboxDpadRightPress = xboxDpadUpPress = xboxDpadDownPress = false;
  moveXButton = moveYButton = moveX = moveY = lookX = lookY = mouseWheel = 0;
  moveInput = lookInput = {0, 0};
}

void InputControl::onUpdate() {
  FPSPlayer* player = FPSPlayerComponent.get();
  if (!player || player->restarting) {
    clearPressesAndHolds();
    return;
  }
  const Input& in = controls();
  bool left = in.button("Left"), right = in.button("Right");
  bool fwd = in.button("Forward"), back = in.button("Back");
  // Opposite keys held together cancel to 0, so neither side wins.
  moveXButton = right && !left ? 1.0f : (left && !right ? -1.0f : 0.0f);
  moveYButton = fwd && !back ? 1.0f : (back && !fwd ? -1.0f : 0.0f);

  Vec2 stick{in.axis("Joystick Move X"), in.axis("Joystick Move Y")};
  int arrows[4];
  arrowStates(stick.x, stick.y, arrows);
  // The arrows around the move stick belong to the gameplay controller: forward, right, back,
  // left.
  if (GameplayScript_Handler* gameplay = GameplayScript_Handler::gsh.get()) {
    for (std::size_t i = 0; i < gameplay->JoyStickArrows.size() && i < 4; ++i) {
      int state = arrows[i];
      SceneObject* arrow = gameplay->JoyStickArrows[i].get();
      if (arrow && state >= 0) arrow->setActive(state == 1);
    }
  }
  moveInput = applyDeadzone(stick);
  lookInput = applyDeadzone(
      {AccelerateInput(in.axis("Joystick Look X")), AccelerateInput(in.axis("Joystick Look Y"))});
  // Keys and stick add up but cannot exceed full input: a key's 1 plus a stick's 0.6 stays 1,
  // while a right key against a stick at -0.4 gives 0.6.
  moveX = std::clamp(moveXButton + moveInput.x, -1.0f, 1.0f);
  moveY = std::clamp(moveYButton + moveInput.y, -1.0f, 1.0f);
  lookX = in.axis("Mouse X") + lookInput.x;
  lookY = in.axis("Mouse Y") + lookInput.y;
  // An analog trigger counts as held only past 0.1, so a slight resting value does not fire.
  fireHold = in.button("Fire") || in.axis("Xbox R Trigger") > 0.1f;
  zoomHold = in.button("Zoom") || in.axis("Xbox L Trigger") > 0.1f;

  // A side that is not held is released, also when the thumb rolls straight over to the other
  // side: coming back to it is a new press.
  auto dpad = [](float v, bool& lowHold, bool& highHold, bool& lowPress, bool& highPress,
                 bool& lowState, bool& highState) {
    lowPress = highPress = false;
    if (v > 0) {
      highHold = true;
      lowHold = lowState = false;
      // Read the old state before setting it, or no press would ever show. Values of 1, 1, 0, 1
      // over four frames give a press in the first and the last.
      highPress = !highState;
      highState = true;
    } else if (v < 0) {
      lowHold = true;
      highHold = highState = false;
      lowPress = !lowState;
      lowState = true;
    } else {
      lowHold = highHold = lowState = highState = false;
    }
  };
  dpad(in.axis("Xbox Dpad X"), xboxDpadLeftHold, xboxDpadRightHold, xboxDpadLeftPress,
       xboxDpadRightPress, xbdpLstate, xbdpRstate);
  dpad(in.axis("Xbox Dpad Y"), xboxDpadDownHold, xboxDpadUpHold, xboxDpadDownPress, xboxDpadUpPress,
       xbdpDstate, xbdpUstate);

  mouseWheel = in.axis("Mouse Scroll Wheel");
  firePress = in.buttonDown("Fire");
  zoomPress = in.buttonDown("Zoom");
  reloadPress = in.buttonDown("Reload");
  fireModePress = in.buttonDown("Fire Mode");
  jumpHold = in.button("Jump");
  jumpPress = in.buttonDown("Jump");
  crouchHold = in.button("Crouch");
  proneHold = in.button("Prone");
  sprintHold = in.button("Sprint");
  leanLeftHold = in.button("Lean Left");
  leanRightHold = in.button("Lean Right");
  useHold = in.button("Use");
  usePress = in.buttonDown("Use");
  usePressUp = in.buttonUp("Use");
  toggleCameraHold = in.button("Toggle Camera");
  toggleCameraDown = in.buttonDown("Toggle Camera");
  grenadeHold = in.button("Throw Grenade");
  meleePress = in.buttonDown("Melee Attack");
  flashlightPress = in.buttonDown("Toggle Flashlight");
  holsterPress = in.buttonDown("Holster Weapon");
  dropPress = in.buttonDown("Drop Weapon");
  bulletTimePress = in.buttonDown("Bullet Time");
  deadzonePress = in.buttonDown("Toggle Deadzone Aiming");
  helpPress = in.buttonDown("Help");
  menuPress = in.buttonDown("Main Menu");
  pausePress = in.buttonDown("Pause");
  selectNextPress = in.buttonDown("Select Next Weapon");
  selectPrevPress = in.buttonDown("Select Previous Weapon");
  selectGrenPress = in.buttonDown("Select Next Grenade");
  selectWeap1Press = in.buttonDown("Select Weapon 1");
  selectWeap2Press = in.buttonDown("Select Weapon 2");
  selectWeap3Press = in.buttonDown("Select Weapon 3");
  selectWeap4Press = in.buttonDown("Select Weapon 4");
  selectWeap5Press = in.buttonDown("Select Weapon 5");
  selectWeap6Press = in.buttonDown("Select Weapon 6");
  selectWeap7Press = in.buttonDown("Select Weapon 7");
  selectWeap8Press = in.buttonDown("Select Weapon 8");
  selectWeap9Press = in.buttonDown("Select Weapon 9");
  selectWeap0Press = in.buttonDown("Select Weapon 0");
  leftHold = left;
  rightHold = right;
  forwardHold = fwd;
  backHold = back;
}

// ---- SmoothMouseLook -------------------------------------------------------------------------

float SmoothMouseLook::ClampAngle(float angle, float min, float max) {
  // fmod keeps the sign, so 370 becomes 10 and -370 becomes -10 before the limits apply.
  return std::clamp(std::fmod(angle, 360.0f), min, max);
}

void SmoothMouseLook::onStart() {
  myTransform = object().handle();
  // The first camera that names a player wins. If none does, the handles stay empty and onUpdate
  // runs with zero look input.
  for (CameraControl* cam : world().findComponents<CameraControl>()) {
    if (cam->playerObj) {
      playerObj = cam->playerObj;
      break;
    }
  }
  if (SceneObject* p = playerObj.get()) {
    if (auto* in = p->getComponent<InputControl>()) InputComponent = Handle<InputControl>(*in);
    if (auto* fp = p->getComponent<FPSPlayer>()) FPSPlayerComponent = Handle<FPSPlayer>(*fp);
  }
  // Otherwise physics contacts could turn the body against the rotation set here.
  if (auto* body = getComponent<Rigidbody>()) body->setFreezeRotation(true);
  Vec3 e = transform().eulerAngles();
  originalRotation = Quat::euler({0, 0, 0});
  // Euler angles may come as 0 to 360; a signed yaw suits limits around zero, so 270 becomes -90.
  rotationX = e.y > 180 ? e.y - 360 : e.y;
  sensitivityAmt = sensitivity;
  controls().setCursorLocked(true);
}

void SmoothMouseLook::onUpdate() {
  Input& in = controls();
  float scale = timeScale();
  float dt = time().deltaTime;  // game time: zero while paused
  // Leaving here also protects the later division by scale.
  if (scale <= 0 || dt <= 0) {
    in.setCursorLocked(false);
    in.setCursorVisible(true);
    return;
  }
  in.setCursorLocked(true);
  in.setCursorVisible(false);
  InputControl* input = InputComponent.get();
  float lookX = input ? input->lookX : 0;
  float lookY = input ? input->lookY : 0;

  float oldYaw = rotationX;
  // Deadzone aiming holds back only the look input; recoil and the limits below still apply.
  if (!dzAiming) {
    rotationX += lookX * sensitivityAmt * scale;
    rotationY += (invertVerticalLook ? -1.0f : 1.0f) * lookY * sensitivityAmt * scale;
  }
  // Moves the recoil into the base angle. The view uses their sum, so it does not jump: 10 + 5
  // becomes 15 + 0.
  if (recoilY > maximumY - lookY * sensitivityAmt * scale) {
    rotationY += recoilY;
    recoilY = 0;
  }
  if (recoilX > maximumX - lookX * sensitivityAmt * scale) {
    rotationX += recoilX;
    recoilX = 0;
  }
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  // Shifting both limits by the recoil keeps the sum in range: with a maximum of 80 and a recoil
  // of 5, the base stops at 75.
  rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
  inputY = rotationY + recoilY;

  xQuaternion = Quat::angleAxis(rotationX + recoilX, Vec3::up());
  yQuaternion = Quat::angleAxis(rotationY + recoilY, Vec3{-1, 0, 0});
  // Takes the short way round when the yaw wraps: from 359 to 1 the difference is -358, which
  // becomes 2.
  horizontalDelta = std::remainder(rotationX - oldYaw, 360.0f);

  // The angles are up to date by now; only the transform is left untouched.
  if (thirdPerson) return;
  Quat target = originalRotation * xQuaternion * yQuaternion;
  Quat r;
  // For 0.1 seconds after playerMovedTime the view snaps to the target instead of gliding there
  // from an old rotation.
  if (static_cast<float>(time().time) < playerMovedTime + 0.1f) {
    r = target;
  } else {
    // Game time over the time scale: the same glide in real time at any time scale. Past 1
    // (a very long frame) it would overshoot.
    float factor = std::clamp(smoothSpeed * dt * 60 / scale, 0.0f, 1.0f);
    r = slerp(transform().rotation(), target, factor);
  }
  Vec3 e = r.eulerAngles();
  // Blending two rotations can introduce roll, so only pitch and yaw are kept.
  transform().setRotation(Quat::euler({e.x, e.y, 0}));
}

}  // namespace wf
