// Desktop bindings, on-screen stick values and the drawing matrices.
#include <gtest/gtest.h>

#include "engine/input/desktop_bindings.h"
#include "engine/render/render_math.h"
#include "engine/ui/touch_controls.h"
#include "player/desktop_controls.h"

namespace wf {
namespace {

class DesktopInputTest : public ::testing::Test {
 protected:
  // One frame of input in the order the engine needs: open the frame, let the desktop layer hand
  // over what it gathered, then work out buttons and axes from all sources.
  void frame() {
    input.beginFrame();
    desktop.flush();
    input.resolve();
  }
  Input input;
  // Built from input, so it must stay declared after it.
  DesktopInput desktop{input, desktopControls()};
};

TEST_F(DesktopInputTest, KeysFeedTheHelpReadOutsControlsAndTheKeyQueries) {
  struct Case {
    const char* key;
    const char* control;
  } cases[] = {{"Mouse 1", "Fire"},
               {"Mouse 2", "Zoom"},
               {"C", "Toggle Camera"},
               {"W", "Forward"},
               {"Left Shift", "Sprint"},
               {"Left Ctrl", "Crouch"},
               {"X", "Prone"},
               {"Q", "Lean Left"},
               {"Space", "Jump"},
               {"F", "Use"},
               {"R", "Reload"},
               {"B", "Fire Mode"},
               {"Backspace", "Drop Weapon"},
               {"Backslash", "Select Next Grenade"},
               {"T", "Bullet Time"},
               {"F2", "Main Menu"},
               {"Pad Back", "Main Menu"},
               {"Tab", "Pause"},
               {"3", "Select Weapon 3"},
               {"Pad A", "Jump"}};
  // Each key is released before the next row. Space and Pad A both drive Jump, so a key left down
  // would hide the press of the later one.
  for (const Case& c : cases) {
    desktop.press(c.key, true);
    frame();
    // Checks the change in this one frame, as the release below does, and not merely that the
    // control is held.
    EXPECT_TRUE(input.buttonDown(c.control)) << c.key;
    desktop.press(c.key, false);
    frame();
    EXPECT_TRUE(input.buttonUp(c.control)) << c.key;
  }
  // Read as a key by name, not through a control as in the rows above.
  desktop.press("Escape", true);
  frame();
  EXPECT_TRUE(input.keyDown("Escape"));  // the back button
}

TEST_F(DesktopInputTest, TwoKeysOnOneControlReleaseItOnlyWhenBothAreUp) {
  desktop.press("Pad Back", true);
  desktop.press("F2", true);
  frame();
  // The key pressed first goes up first, so the control must count its holders and not follow the
  // latest event.
  desktop.press("Pad Back", false);
  frame();
  EXPECT_TRUE(input.button("Main Menu"));
  desktop.press("F2", false);
  frame();
  EXPECT_FALSE(input.button("Main Menu"));
}

TEST_F(DesktopInputTest, MovementKeysSumIntoAxesAndMouseLookIsPerFrame) {
  desktop.press("D", true);
  desktop.press("W", true);
  frame();
  EXPECT_EQ(input.axis("Horizontal"), 1);
  EXPECT_EQ(input.axis("Vertical"), 1);
  // D is still held, so the axis adds +1 and -1.
  desktop.press("A", true);
  frame();
  EXPECT_EQ(input.axis("Horizontal"), 0);  // A and D cancel
  // Upward motion arrives as a negative y and must read as positive look.
  desktop.mouseMotion(4, -8);
  frame();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 4 * desktop.mouseSensitivity);
  EXPECT_FLOAT_EQ(input.axis("Mouse Y"), 8 * desktop.mouseSensitivity);  // up is positive
  // A frame without motion reads zero: flushing uses the movement up, unlike a held key.
  frame();
  EXPECT_EQ(input.axis("Mouse X"), 0);
}

// The engine names no control of its own: a table with made-up names drives exactly those.
TEST(DesktopBindingTable, DrivesOnlyTheControlsItNames) {
  // The third value is the share a key adds to an axis. K has none and acts as a button, while J
  // and L pull one axis in opposite directions.
  static constexpr DesktopBinding buttons[] = {
      {"K", "Kick"}, {"J", "Strafe", -1}, {"L", "Strafe", 1}};
  // The last value scales the reading: 0.25 on the stick gives 0.25 * 2 = 0.5 below.
  static constexpr DesktopAxisBinding axes[] = {{"Pad Left X", "Steer", 2}};
  static constexpr std::string_view lookX[] = {"Pan"};
  static constexpr std::string_view lookY[] = {"Tilt"};
  static constexpr std::string_view wheel[] = {"Zoom Level"};
  Input input;
  DesktopInput desktop(input, {buttons, axes, lookX, lookY, wheel});
  desktop.press("K", true);
  desktop.press("L", true);
  desktop.press("W", true);  // bound by the game's table, not by this one
  desktop.analogue("Pad Left X", 0.25f);
  desktop.mouseMotion(2, 0);
  desktop.mouseWheel(1);
  // The same three steps as the fixture's frame(), which this plain test does not have.
  input.beginFrame();
  desktop.flush();
  input.resolve();
  EXPECT_TRUE(input.button("Kick"));
  EXPECT_EQ(input.axis("Strafe"), 1);
  EXPECT_EQ(input.axis("Steer"), 0.5f);
  EXPECT_FLOAT_EQ(input.axis("Pan"), 2 * desktop.mouseSensitivity);
  EXPECT_EQ(input.axis("Zoom Level"), 1);
  // None of the game's own controls may react, since this table does not name them.
  EXPECT_FALSE(input.button("Forward"));
  EXPECT_EQ(input.axis("Vertical"), 0);
  EXPECT_EQ(input.axis("Mouse X"), 0);
  EXPECT_TRUE(input.key("W"));  // keys still reach the key queries by name
}

TEST_F(DesktopInputTest, AFastMouseFlickIsNotClampedButSticksAre) {
  desktop.mouseMotion(100, 0);  // 5 look units: past the sticks' 1
  // Past a stick's full range on purpose, to show that it is cut to 1 in the same frame in which
  // the mouse is not.
  desktop.analogue("Pad Right X", 1.5f);
  frame();
  EXPECT_FLOAT_EQ(input.axis("Mouse X"), 100 * desktop.mouseSensitivity);
  // The same motion feeds this second look axis, and it is not clamped there either.
  EXPECT_FLOAT_EQ(input.axis("LookX"), 100 * desktop.mouseSensitivity);
  EXPECT_EQ(input.axis("Joystick Look X"), 1);
  // A key-fed axis from another source next to a still mouse stays clamped.
  frame();
  // The still frame before this cleared the mouse's share, so the 3 comes from the other source
  // alone and is cut to 1.
  input.setAxisSource("Mouse X", "other", 3);
  input.resolve();
  EXPECT_EQ(input.axis("Mouse X"), 1);
}

TEST_F(DesktopInputTest, ControllerSticksTriggersAndDpad) {
  // Like the mouse, the stick reports up as negative, so -0.5 must read as +0.5.
  desktop.analogue("Pad Left Y", -0.5f);  // pushed up
  desktop.analogue("Pad Right Trigger", 0.7f);
  desktop.press("Pad Dpad Left", true);
  frame();
  EXPECT_FLOAT_EQ(input.axis("Joystick Move Y"), 0.5f);
  EXPECT_FLOAT_EQ(input.axis("Xbox R Trigger"), 0.7f);
  EXPECT_EQ(input.axis("Xbox Dpad X"), -1);
  // Must clear analogue readings as well as held keys, or the stick would keep moving the player
  // after its release.
  desktop.releaseAll();
  frame();
  EXPECT_EQ(input.axis("Joystick Move Y"), 0);
  EXPECT_EQ(input.axis("Xbox Dpad X"), 0);
}

TEST(TouchStick, ValueAfterRadiusAndDeadZone) {
  struct Case {
    Vec2 at;
    float radius, deadZone;
    Vec2 expected;
  } cases[] = {
      {{0.5f, 0.5f}, 1, 0.2f, {0, 0}},     // centre
      {{0.55f, 0.5f}, 1, 0.2f, {0, 0}},    // inside the dead zone
      {{0.5f, 0.8f}, 1, 0.2f, {0, 0.5f}},  // 0.6 up: (0.6 - 0.2) / 0.8
      {{1.5f, 0.5f}, 1, 0.2f, {1, 0}},     // beyond the edge: clamped
      {{0.75f, 0.5f}, 0.5f, 0, {1, 0}},    // half radius: the quarter point is full
  };
  for (const Case& c : cases) {
    // Positions run from 0 to 1 with the centre at 0.5, so an offset counts double and is then
    // divided by the radius. At 0.75 with radius 0.5 that is 0.25 * 2 / 0.5 = 1, full deflection.
    Vec2 v = stickValue(c.at, c.radius, c.deadZone);
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.at.x << "," << c.at.y;
  }
}

TEST(RenderMath, CameraSeesForwardAtTheCentreAndRightOnTheRight) {
  Vec3 eye{0, 1, -5};
  // The camera is turned and moved off the origin, so a view matrix that drops or swaps either
  // step misses the centre.
  Quat q = Quat::euler({0, 30, 0});
  // The view stands on the right because it applies to the point first, before the perspective.
  Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.3f, 100) * Mat4::view(eye, q);
  // Offsets are given in the camera's own directions and turned by q, so 10 along z is straight
  // ahead whatever the angle.
  Vec3 ahead = vp.project(eye + q * Vec3{0, 0, 10});
  EXPECT_NEAR(ahead.x, 0, 1e-4f);
  EXPECT_NEAR(ahead.y, 0, 1e-4f);
  EXPECT_GT(ahead.z, -1);
  EXPECT_LT(ahead.z, 1);
  EXPECT_GT(vp.project(eye + q * Vec3{1, 0, 10}).x, 0);
  EXPECT_GT(vp.project(eye + q * Vec3{0, 1, 10}).y, 0);
  // Behind the camera is outside the depth range.
  Vec3 behind = vp.project(eye + q * Vec3{0, 0, -10});
  // The sign of the divisor flips behind the eye. With the usual formula for depths of -1 to 1 and
  // these planes, 10 ahead gives about 0.95 and 10 behind about 1.07.
  EXPECT_TRUE(behind.z > 1 || behind.z < -1);
  Mat4 back = vp.inverse() * vp;
  // The diagonal of a 4x4 matrix sits at 0, 5, 10 and 15 whether it is stored by rows or by
  // columns.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(back.m[i], (i % 5 == 0) ? 1 : 0, 1e-4f);
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

// The look settings scale what each device feeds the look axes, after the device's own clamp.
TEST_F(DesktopInputTest, AxisGainsScaleOneDeviceOfAnAxisAndInvertWithASign) {
  struct Case {
    const char* what;
    const char* axis;
    const char* gainSource;  // "" for every source of the axis
    float gain;
    const char* feedSource;
    float fed;
    float expected;
  } cases[] = {
      {"the mouse's own axis, doubled", "Mouse X", "", 2, "mouse", 0.3f, 0.6f},
      {"a full stick past one when doubled", "Joystick Look X", "touch", 2, "touch", 1.5f, 2.0f},
      {"the pad's gain leaves the touch source alone", "Joystick Look X", "Pad Right X", 0.5f,
       "touch", 0.8f, 0.8f},
      {"the pad's own source halved", "Joystick Look X", "Pad Right X", 0.5f, "Pad Right X", 0.8f,
       0.4f},
      {"a negative gain inverts", "Joystick Look Y", "", -1, "touch", 0.5f, -0.5f},
  };
  for (const Case& c : cases) {
    // A new Input for each row, so no gain or source carries over.
    Input fresh;
    fresh.setAxisGain(c.axis, c.gainSource, c.gain);
    // The clamp comes before the gain: a stick fed 1.5 is cut to 1 and then doubled to 2, where
    // the other order would stop at 1.
    fresh.setAxisSource(c.axis, c.feedSource, c.fed);
    fresh.resolve();
    EXPECT_FLOAT_EQ(fresh.axis(c.axis), c.expected) << c.what;
  }
  // A gain of 1 forgets the gain: the axis reads as before any setting.
  Input plain;
  // Setting 3 first makes the reset visible, as a gain left in place would change the reading
  // below.
  plain.setAxisGain("Mouse X", "", 3);
  plain.setAxisGain("Mouse X", "", 1);
  EXPECT_FLOAT_EQ(plain.axisGain("Mouse X", ""), 1);
  // 2.5 must read as 1, the plain clamped value. It would be 3 if the old gain still applied.
  plain.setAxisSource("Mouse X", "keys", 2.5f);
  plain.resolve();
  EXPECT_FLOAT_EQ(plain.axis("Mouse X"), 1);
}

}  // namespace
}  // namespace wf
