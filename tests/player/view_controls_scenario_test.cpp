// The view's extra controls on the test level: the weapon lamp, dead-zone aiming (the weapon
// moves inside a window before the view turns) and the third-person orbit, free and idle.
#include <cmath>

#include "player/testbed_run.h"

namespace wf::test {
namespace {

// Each test puts together a timeline of events, plays it on the test level and checks components
// by their scene path in the dump. A dump holds only the state at the end of a run, so a change
// over time is shown by playing the same timeline to two different lengths, and the effect of a
// control by playing with and without it. Most timelines start from armed(), which leaves the
// player on the range with a chosen weapon up before the events from about 3 s on.
constexpr const char* kWeapons = "CameraParent/Main Camera/Weapons";
constexpr const char* kPistol = "CameraParent/Main Camera/Weapons/Pistol";
constexpr const char* kRifle = "CameraParent/Main Camera/Weapons/Rifle";
constexpr const char* kKnife = "CameraParent/Main Camera/Weapons/Knife";

json select(double at, int slot) {
  return invoke(at, kWeapons, "PlayerWeapons", "SelectWeapon", slot);
}
// The list is taken by value, so a caller can extend one base timeline several ways and the base
// stays as it was.
json concat(json a, std::initializer_list<json> b) {
  for (const json& e : b)
    a.push_back(e);
  return a;
}
// The order matters: all weapons are given at 0.6 s and the slot is selected at 2.3 s, when the
// player already owns it. Events under test should start later than that. The slots used here are
// 1 for the pistol, 2 for the knife, 3 for the bow and 7 for the rifle.
json armed(int slot) {
  return {placeAt(0.5, "Range"), invoke(0.6, kWeapons, "PlayerWeapons", "GiveAllWeaponsAndAmmo"),
          select(2.3, slot)};
}
// An object absent from the dump counts as inactive, so a false result alone does not prove that
// the path exists.
bool active(const GameRun& run, const std::string& path) {
  const json* o = run.object(path);
  return o && (*o)["active"] == true;
}

// The switch and the visible beam are checked apart, because they differ in one case: with the
// pistol put away, lightOn stays true while the beam parts are inactive. That kept value is what
// brings the light back when the pistol is selected again at 5.5 s.
TEST(PlayerLamp, TheLampSwitchesWithItsControlAndGoesOutWithItsWeapon) {
  struct Case {
    const char* name;
    double seconds;
    json extra;
    bool pistolOn, beamShown;
  } cases[] = {
      {"off at the start", 3.5, json::array(), false, false},
      {"one press: on", 3.5, json::array({press(3.0, "Toggle Flashlight")}), true, true},
      {"a second press: off again", 4.5,
       json::array({press(3.0, "Toggle Flashlight"), press(4.0, "Toggle Flashlight")}), false,
       false},
      {"put away with the pistol, remembered", 5.0,
       json::array({press(3.0, "Toggle Flashlight"), select(3.5, 7)}), true, false},
      {"back on as the pistol comes back", 7.0,
       json::array({press(3.0, "Toggle Flashlight"), select(3.5, 7), select(5.5, 1)}), true, true},
  };
  for (const Case& c : cases) {
    json events = armed(1);
    // The events are added one by one, since pushing the whole array would nest it as a single
    // element of the timeline.
    for (const json& e : c.extra)
      events.push_back(e);
    GameRun run = play(c.seconds, events);
    EXPECT_EQ(run.field(kPistol, "WeaponBehavior", "lightOn"), c.pistolOn) << c.name;
    for (const char* part : {"/Lamp Beam", "/Lamp Glow", "/Lamp Lens"})
      EXPECT_EQ(active(run, std::string(kPistol) + part), c.beamShown) << c.name << part;
  }
}

// One press is sent with the rifle held and one with the knife held. The pistol's own switch must
// stay off in the rifle run, which shows that the control does not reach weapons that are owned
// but put away.
TEST(PlayerLamp, OnlyTheHeldWeaponsLampAnswersAndAWeaponWithoutOneStaysDark) {
  GameRun rifle = play(4, concat(armed(7), {press(3.0, "Toggle Flashlight")}));
  EXPECT_EQ(rifle.field(kRifle, "WeaponBehavior", "lightOn"), true);
  EXPECT_EQ(rifle.field(kRifle, "WeaponBehavior", "lastSound"), "sounds/light_switch.wav");
  EXPECT_EQ(rifle.field(kPistol, "WeaponBehavior", "lightOn"), false);
  GameRun knife = play(4, concat(armed(2), {press(3.0, "Toggle Flashlight")}));
  EXPECT_EQ(knife.field(kKnife, "WeaponBehavior", "lightOn"), false) << "the knife has no lamp";
}

constexpr const char* kLook = "CameraParent";
constexpr const char* kPivot = "CameraParent/Main Camera/WeaponPivot";
constexpr const char* kCamera = "CameraParent/Main Camera";

// Reads the second rotation angle, in degrees. A missing object gives NAN, which fails the near
// and greater-than checks instead of passing as an angle of zero.
double yaw(const GameRun& run, const char* path) {
  const json* o = run.object(path);
  return o ? (*o)["rotation"][1].get<double>() : NAN;
}
// Gives the shortest signed turn, between -180 and 180 degrees, so crossing the wrap does no harm:
// from 350 to 10 the difference is -340 and the result is 20.
double turned(double from, double to) {
  return std::remainder(to - from, 360.0);
}

// The rifle up on the range with dead-zone looking switched on at 3 s, then the mouse moved
// right by `perFrame` for `seconds`.
GameRun deadZoneTurn(double perFrame, double seconds, bool deadZone, json extra = json::array()) {
  json events = armed(7);
  if (deadZone) events.push_back(press(3.0, "Toggle Deadzone Aiming"));
  // The longest turn used, 0.75 s, ends at 4.25 s, which leaves the view and weapon time to settle
  // before the dump at 5 s. Zero seconds means no mouse event, for a baseline.
  if (seconds > 0) events.push_back(axis(3.5, "Mouse X", perFrame, seconds));
  for (const json& e : extra)
    events.push_back(e);
  return play(5.0, events);
}

TEST(PlayerDeadZoneAiming, SmallTurnsMoveOnlyTheWeaponAndPastItsWindowTheViewFollows) {
  // Four degrees a frame of look (sensitivity 4 times 0.1): 6 frames stay inside the rifle's
  // 10 degree window, 45 frames carry the view 8 degrees past it.
  GameRun still = deadZoneTurn(0, 0, true);
  GameRun small = deadZoneTurn(0.1, 0.1, true);
  GameRun large = deadZoneTurn(0.1, 0.75, true);
  GameRun plain = deadZoneTurn(0.1, 0.1, false);
  // The run without mouse movement gives the starting angle that the other runs are measured from.
  double start = num(still, kLook, "SmoothMouseLook", "rotationX");
  EXPECT_EQ(still.field(kPivot, "WeaponPivot", "deadzoneLooking"), true);
  EXPECT_EQ(still.field(kLook, "SmoothMouseLook", "dzAiming"), true);
  EXPECT_NEAR(num(small, kLook, "SmoothMouseLook", "rotationX"), start, 0.01) << "view stands";
  // At 60 frames a second 0.1 s is 6 frames of 0.4 degrees, so 2.4 in all. The tolerance of 0.3 is
  // less than one frame's turn.
  EXPECT_NEAR(num(small, kPivot, "WeaponPivot", "sumX"), 2.4, 0.3) << "the weapon turned";
  EXPECT_NEAR(num(large, kPivot, "WeaponPivot", "sumX"), 10, 1e-3) << "held at the edge";
  // Here 45 frames of 0.4 degrees make 18; the weapon takes the first 10 and the view the
  // remaining 8.
  EXPECT_NEAR(turned(start, num(large, kLook, "SmoothMouseLook", "rotationX")), 8, 0.6);
  EXPECT_NEAR(turned(start, num(plain, kLook, "SmoothMouseLook", "rotationX")), 2.4, 0.3)
      << "without dead-zone aiming the view takes the whole turn";
  // The crosshair sits over where the turned weapon points: right of the middle.
  json at = small.field("Player", "FPSPlayer", "camCrosshairPos");
  EXPECT_GT(at[0].get<double>(), 0.51) << "2.4 degrees right of a 65 degree tall view";
  EXPECT_NEAR(at[1].get<double>(), 0.5, 0.01);
  EXPECT_NEAR(still.field("Player", "FPSPlayer", "camCrosshairPos")[0].get<double>(), 0.5, 0.01);
}

// The mouse stops at 3.6 s and the shot comes at 4.5 s, so both directions have settled and can be
// compared at the end of the run.
TEST(PlayerDeadZoneAiming, AShotLeavesAlongTheWeaponInsideItsWindow) {
  GameRun run = deadZoneTurn(0.1, 0.1, true, json::array({press(4.5, "Fire")}));
  EXPECT_EQ(num(run, kRifle, "WeaponBehavior", "shotsFired"), 1);
  json d = run.field(kRifle, "WeaponBehavior", "weaponLookDirection");
  // A direction along +z is yaw 0 and one along +x is yaw 90, which puts the shot in the same
  // degrees as the camera's rotation.
  double shotYaw = std::atan2(d[0].get<double>(), d[2].get<double>()) * 180 / 3.14159265;
  double viewYaw = yaw(run, kCamera);
  EXPECT_NEAR(turned(viewYaw, shotYaw), 2.4, 0.5) << "the weapon, not the view, aims the shot";
}

// Sprint and forward are held from 3.2 s to 4.2 s. The first run stops at 4.0 s, inside the
// sprint, and the second at 5.5 s, well after it. No second toggle press is sent, so the mode has
// to come back by itself.
TEST(PlayerDeadZoneAiming, ASprintSuspendsItUntilTheWeaponIsReadyAgain) {
  json sprint = json::array({hold(3.2, "Sprint", 1.0), hold(3.2, "Forward", 1.0)});
  json events = armed(7);
  events.push_back(press(3.0, "Toggle Deadzone Aiming"));
  for (const json& e : sprint)
    events.push_back(e);
  GameRun during = play(4.0, events);
  GameRun after = play(5.5, events);
  EXPECT_EQ(during.field(kPivot, "WeaponPivot", "dzSprintState"), true);
  EXPECT_EQ(during.field(kLook, "SmoothMouseLook", "dzAiming"), false);
  EXPECT_EQ(after.field(kPivot, "WeaponPivot", "dzSprintState"), false);
  EXPECT_EQ(after.field(kLook, "SmoothMouseLook", "dzAiming"), true);
}

// The menu's choice is made by a direct call at 3.0 s. After it, the first press gives dead-zone
// looking and the second, at 3.7 s, gives dead-zone zooming in its place; the two flags are not on
// together in either run.
TEST(PlayerDeadZoneAiming, TheControlCyclesThroughZoomingOnceTheMenuChoseIt) {
  json chosen = json::array({invoke(3.0, kPivot, "WeaponPivot", "ToggleDeadzoneZooming"),
                             press(3.2, "Toggle Deadzone Aiming")});
  GameRun looking = play(3.5, concat(armed(7), {chosen[0], chosen[1]}));
  EXPECT_EQ(looking.field(kPivot, "WeaponPivot", "deadzoneLooking"), true);
  EXPECT_EQ(looking.field(kPivot, "WeaponPivot", "deadzoneZooming"), false);
  // Zoom is held from 4.0 s to 4.5 s, right up to the end of the run, so the dump shows the player
  // while aiming.
  GameRun zooming =
      play(4.5, concat(armed(7), {chosen[0], chosen[1], press(3.7, "Toggle Deadzone Aiming"),
                                  hold(4.0, "Zoom", 0.5)}));
  EXPECT_EQ(zooming.field(kPivot, "WeaponPivot", "deadzoneLooking"), false);
  EXPECT_EQ(zooming.field(kPivot, "WeaponPivot", "deadzoneZooming"), true);
  EXPECT_EQ(zooming.field("Player", "FPSPlayer", "dzAiming"), true) << "aiming in the mode";
  EXPECT_EQ(zooming.field("Player", "Ironsights", "aimingSights"), false)
      << "the weapon stays free at the hip while the view narrows";
  EXPECT_LT(num(zooming, kCamera, "Camera", "fieldOfView"), 70);
}

// ---- third person ----

TEST(PlayerThirdPerson, StandingStillTheCameraCirclesThePlayerAloneAndMovingTurnsItBack) {
  json out = json::array({press(3.0, "Toggle Camera"), axis(3.6, "Mouse X", 0.5, 0.5)});
  // This run ends after the camera switch at 3.0 s but before the mouse moves at 3.6 s, so the
  // angles compared below differ only by the orbit.
  GameRun before = play(3.5, out);
  GameRun orbited = play(4.5, out);
  // Forward is held past the end of the run, so the player is still moving when the dump is taken.
  GameRun walked = play(5.0, concat(out, {hold(4.6, "Forward", 0.5)}));
  EXPECT_EQ(orbited.field(kCamera, "CameraControl", "idleRotating"), true);
  EXPECT_EQ(orbited.field(kLook, "SmoothMouseLook", "tpIdleCamRotate"), true);
  double cameraTurn = turned(yaw(before, kLook), yaw(orbited, kLook));
  EXPECT_GT(std::fabs(cameraTurn), 30) << "the camera went round";
  EXPECT_NEAR(turned(yaw(before, "Player"), yaw(orbited, "Player")), 0, 0.5)
      << "the player kept facing where it did";
  EXPECT_EQ(walked.field(kCamera, "CameraControl", "idleRotating"), false);
  EXPECT_NEAR(turned(yaw(walked, kLook), yaw(walked, "Player")), 0, 1) << "faces the view again";
}

TEST(PlayerThirdPerson, HoldingTheToggleOrbitsWhileThePlayerWalksOnItsOwnWay) {
  // Held from first person: out at once, orbiting after 0.2 s, walking meanwhile.
  json events = json::array(
      {hold(3.0, "Toggle Camera", 2.0), hold(3.0, "Forward", 2.0), axis(3.5, "Mouse X", 0.5, 0.5)});
  // At 3.4 s the toggle has been held for 0.4 s, so the orbit has begun, while the mouse waits
  // until 3.5 s.
  GameRun before = play(3.4, events);
  GameRun during = play(4.8, events);
  EXPECT_EQ(during.field(kCamera, "CameraControl", "rotating"), true);
  EXPECT_GT(std::fabs(turned(yaw(before, kLook), yaw(during, kLook))), 30);
  EXPECT_NEAR(turned(yaw(before, "Player"), yaw(during, "Player")), 0, 0.5);
  json p0 = position(before), p1 = position(during);
  // Only x and z count, so a change of height cannot pass for walking.
  double moved = std::hypot(p1[0].get<double>() - p0[0].get<double>(),
                            p1[2].get<double>() - p0[2].get<double>());
  EXPECT_GT(moved, 1.5) << "walked on meanwhile";
}

// Fire is held from 4.0 s to 5.5 s, past the end of each run, so the bow is never released: the
// runs show it 0.2 s and 1 s into the draw, and once before it.
TEST(PlayerThirdPerson, TheBodysHandHoldsAnArrowOnlyWhileTheBowIsDrawn) {
  constexpr const char* kArrow =
      "PlayerBody/Model/Armature/Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand/"
      "RightHandSocket/TP arrow";
  json bowOut = concat(armed(3), {press(2.6, "Toggle Camera")});
  struct Case {
    const char* name;
    double seconds;
    bool shown;
  } cases[] = {{"the bow up, not drawn", 3.5, false},
               {"just drawn: not yet", 4.2, false},
               {"drawn a while", 5.0, true}};
  for (const Case& c : cases) {
    GameRun run = play(c.seconds, concat(bowOut, {hold(4.0, "Fire", 1.5)}));
    EXPECT_EQ(active(run, kArrow), c.shown) << c.name;
  }
  // This has the same length and draw as the case that shows the arrow; leaving out the camera
  // switch is the only difference.
  GameRun firstPerson = play(5.0, concat(armed(3), {hold(4.0, "Fire", 1.5)}));
  EXPECT_FALSE(active(firstPerson, kArrow)) << "the body's hands are not seen in first person";
}

}  // namespace
}  // namespace wf::test
