// The player on the test level through scripted input and the dump: each run puts the player on
// its spot, plays a few seconds of controls and reads the rig's state at the end.
#include "testbed_run.h"

namespace wf::test {
namespace {

TEST(PlayerMoves, DiagonalWalkIsCutToSeventyPercentPerAxis) {
  GameRun run = play(3, {placeAt(0.5, "OpenGround"), hold(1, "Forward", 3), hold(1, "Right", 3)});
  EXPECT_NEAR(walker(run, "limitStrafeSpeed"), 0.7071, 1e-4);
  json v = run.field("Player", "FPSRigidBodyWalker", "velocity");
  EXPECT_NEAR(v[0].get<double>(), 4 * 0.7071, 0.02);
  EXPECT_NEAR(v[2].get<double>(), 4 * 0.7071, 0.02);
}

TEST(PlayerMoves, CrouchTapsWithinTheDelayChangeTheStanceOnce) {
  struct Case {
    double second;
    bool crouched;
  } cases[] = {{1.3, true}, {1.7, false}};  // 0.3 s after the first: ignored; 0.7 s: stands up
  for (const Case& c : cases) {
    GameRun run = play(2.2, {hold(1, "Crouch", 0.05), hold(c.second, "Crouch", 0.05)});
    EXPECT_EQ(walkerFlag(run, "crouched"), c.crouched) << c.second;
  }
}

TEST(PlayerMoves, UnderTheCrawlSpaceTheProneNeitherStandsNorCrouchesNorJumpsUp) {
  // Prone at the entry, crawl under the 1.1 m ceiling, then try every way up.
  json base = {placeAt(0.5, "CrawlEntry"), hold(1, "Prone", 0.05), hold(2, "Forward", 3)};
  struct Case {
    const char* control;
  } cases[] = {{"Prone"}, {"Crouch"}, {"Jump"}};
  for (const Case& c : cases) {
    json events = base;
    events.push_back(hold(5.5, c.control, 0.3));
    GameRun run = play(6.5, events);
    EXPECT_GT(position(run)[2].get<double>(), 3.5) << "crawled under the ceiling";
    EXPECT_TRUE(walkerFlag(run, "prone")) << c.control;
    EXPECT_FALSE(walkerFlag(run, "crouched")) << c.control;
  }
}

TEST(PlayerMoves, NoJumpWithinTheHopDelayOfLanding) {
  GameRun first = play(2.6, {hold(1, "Jump", 0.05)});
  double landed = walker(first, "landStartTime");
  ASSERT_GT(landed, 1.2) << "the first jump landed";
  const char* pivot = "CameraParent/Main Camera/WeaponPivot";
  EXPECT_EQ(first.field(pivot, "WeaponPivot", "jumpAnims"), 1);
  EXPECT_EQ(first.field(pivot, "WeaponPivot", "landAnims"), 1);
  struct Case {
    double after;
    bool jumps;
  } cases[] = {{0.2, false}, {0.5, true}};
  for (const Case& c : cases) {
    double again = landed + c.after;
    GameRun run = play(again + 0.3, {hold(1, "Jump", 0.05), hold(again, "Jump", 0.05)});
    EXPECT_EQ(walker(run, "jumpTimer") > again - 0.05, c.jumps) << c.after;
  }
}

TEST(PlayerMoves, StepsUpTheLowLedgeNotTheHighOne) {
  struct Case {
    const char* spot;
    double minZ, maxZ, minY, maxY;
  } cases[] = {
      {"LedgeLow", 5, 99, 1.25, 1.45},  // on top of the 0.3 m ledge
      {"LedgeHigh", 0, 4, 0.9, 1.1},    // stopped at the 1 m face
  };
  for (const Case& c : cases) {
    GameRun run = play(2.2, {placeAt(0.5, c.spot), hold(1, "Forward", 1.2)});
    json p = position(run);
    EXPECT_GE(p[2].get<double>(), c.minZ) << c.spot;
    EXPECT_LE(p[2].get<double>(), c.maxZ) << c.spot;
    EXPECT_GE(p[1].get<double>(), c.minY) << c.spot;
    EXPECT_LE(p[1].get<double>(), c.maxY) << c.spot;
  }
}

TEST(PlayerMoves, IsRefusedByTheSteepRamp) {
  // Forward held into the 45 degree ramp (top 5.7 m up): the feet get no higher than about 1 m,
  // early (the run-up's momentum) or late (sliding back and pushing again).
  for (double seconds : {2.2, 5.0}) {
    GameRun run = play(seconds, {placeAt(0.5, "RampFoot"), hold(1, "Forward", 4)});
    json p = position(run);
    EXPECT_LE(p[1].get<double>(), 2.3) << seconds;
    EXPECT_LE(p[2].get<double>(), 4.3) << seconds;
  }
}

TEST(PlayerMoves, RidesThePlatform) {
  GameRun platform = play(3, {placeAt(0.5, "OnPlatform")});
  json p = position(platform), m = position(platform, "Moving Platform");
  EXPECT_GT(m[2].get<double>(), 1.5) << "the platform travelled";
  // Put on at 0.5 s where the platform had already gone 0.5 m: the gap stays.
  EXPECT_NEAR(p[2].get<double>(), m[2].get<double>() - 0.5, 0.1) << "the player rode along";
}

TEST(PlayerMoves, RidesTheElevatorNeverRisingPastTheSpeedLimit) {
  // The deck climbs at 12 m/s, faster than the 9 m/s limit, and turns at the top.
  GameRun rising = play(0.95, {placeAt(0.5, "Elevator Deck")});
  EXPECT_TRUE(walkerFlag(rising, "playerParented"));
  EXPECT_GT(position(rising)[1].get<double>(), 10) << "carried up";
  GameRun turned = play(1.6, {placeAt(0.5, "Elevator Deck")});
  EXPECT_LE(walker(turned, "peakRiseSpeed"), 9 + 1e-3);
  EXPECT_LT(position(turned)[1].get<double>(), 14) << "not flung off the top";
}

TEST(PlayerMoves, FloatsInDeepWaterAndCrouchDives) {
  // Falling in from 6 m takes the player under; jump swims back up to the surface.
  json drop = {placeAt(0.5, "DropWater"), hold(1.2, "Jump", 1.6)};
  GameRun floating = play(3.6, drop);
  drop.push_back(hold(2.5, "Crouch", 1));
  GameRun diving = play(3.6, drop);
  ASSERT_TRUE(walkerFlag(floating, "swimming"));
  double y = position(floating)[1].get<double>();
  EXPECT_NEAR(walker(floating, "swimmingVerticalSpeed"), 0, 1e-6) << "floats at the surface";
  EXPECT_LT(position(diving)[1].get<double>(), y - 0.5) << "crouch dives";
}

TEST(PlayerMoves, TheWorldRecentresPastSevenHundredMetres) {
  struct Case {
    double distance;
    bool recentred;
  } cases[] = {{701, true}, {700, false}};
  for (const Case& c : cases) {
    GameRun run = play(1.2, {testbed(1, "placePlayerFar", c.distance)});
    double x = position(run)[0].get<double>();
    EXPECT_EQ(std::fabs(x) < 1, c.recentred) << c.distance << ": x " << x;
  }
}

TEST(PlayerMoves, NothingMovesWhileTimeStandsStill) {
  GameRun run = play(3, {hold(1, "Pause", 0.05), hold(1.2, "Forward", 2)});
  EXPECT_EQ(run.dump["timeScale"], 0.0);
  EXPECT_NEAR(position(run)[2].get<double>(), 0, 1e-3);
}

double yaw(const GameRun& run) {
  return num(run, "CameraParent", "SmoothMouseLook", "rotationX");
}

TEST(PlayerLooks, TheTouchLookTurnsAsFarEachSecondAtAnyFrameRate) {
  // A full look stick for one second turns 240 degrees; a stick at 0.4, once inside the dead
  // pad, turns too, the same at every rate.
  for (int fps : {30, 60, 120, 144}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    double still = yaw(play(2.5, {placeAt(0.5, "OpenGround")}, fps));
    double full =
        yaw(play(2.5, {placeAt(0.5, "OpenGround"), axis(1, "Joystick Look X", 1, 1)}, fps));
    EXPECT_NEAR(full - still, 240, 240 * 0.02);
    double light =
        yaw(play(2.5, {placeAt(0.5, "OpenGround"), axis(1, "Joystick Look X", 0.4, 1)}, fps));
    // past the 0.2 dead zone: 0.25 of the travel, squared
    EXPECT_NEAR(light - still, 240 * 0.0625, 240 * 0.0625 * 0.02);
  }
}

TEST(PlayerMoves, AOneFramePressReachesTheStepAtAHighFrameRate) {
  // At 144 frames a second most frames have no physics step; a melee press on any of them still
  // ends the sprint, and is gone once a step has seen it.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("pressed on frame " + std::to_string(288 + k));
    json events = {placeAt(0.5, "OpenGround"),
                   hold(1, "Forward", 2),
                   hold(1.2, "Sprint", 0.05),
                   {{"frame", 288 + k}, {"hold", "Melee Attack"}, {"for", 0.001}}};
    GameRun sprinting = play(1.9, events, 144);
    EXPECT_TRUE(walkerFlag(sprinting, "sprintActive")) << "sprinting before the press";
    GameRun run = play(2.2, events, 144);
    EXPECT_FALSE(walkerFlag(run, "sprintActive"));
    EXPECT_EQ(run.field("Player", "InputControl", "meleePress"), false);
  }
}

TEST(PlayerMoves, WalkingIntoAWallAtAnAngleSlidesAlongIt) {
  // Down the narrow corridor with the view turned toward one wall or the other: the walk slides
  // along the wall at the speed left after the wall takes its share.
  struct Case {
    float yaw;
  } cases[] = {{0}, {20}, {-20}, {45}, {-45}};
  for (const Case& c : cases) {
    SCOPED_TRACE("yaw " + std::to_string(c.yaw));
    GameRun run = play(
        3, {placeAt(0.5, "Corridor"), testbed(0.6, "turnPlayerTo", c.yaw), hold(1, "Forward", 2)});
    json p = position(run);
    double along = p[2].get<double>() - 2.5;
    double expected = 4 * 2 * std::cos(c.yaw * 3.14159265 / 180);
    EXPECT_GT(along, expected * 0.8);
    EXPECT_NEAR(p[0].get<double>(), 60, 0.5) << "still inside the corridor";
  }
}

double eyeAbove(const GameRun& run) {
  const json* cam = run.object("CameraParent");
  return cam ? (*cam)["position"][1].get<double>() - position(run)[1].get<double>() : NAN;
}

TEST(PlayerMoves, TheCrouchedEyeStaysInsideTheCrouchedCapsule) {
  GameRun run = play(3, {placeAt(0.5, "OpenGround"), hold(1, "Crouch", 0.05)});
  ASSERT_TRUE(walkerFlag(run, "crouched"));
  json capsule = run.field("Player", "CapsuleCollider", "center");
  double height = num(run, "Player", "CapsuleCollider", "height");
  double top = capsule[1].get<double>() + height / 2;
  EXPECT_NEAR(height, 1.25, 1e-3);
  EXPECT_LT(eyeAbove(run), top - 0.05) << "more than the near plane below the top";
  EXPECT_GT(eyeAbove(run), top - 0.3);
}

TEST(PlayerMoves, TheRiseMarkersWaitForTheCameraToComeUp) {
  // Prone, then up: the markers come back only once the camera itself is high enough.
  json events = {placeAt(0.5, "OpenGround"), hold(1, "Prone", 0.05), hold(2.5, "Prone", 0.05)};
  GameRun rising = play(2.6, events);
  ASSERT_FALSE(walkerFlag(rising, "prone"));
  EXPECT_LT(eyeAbove(rising), 0.95 * 0.89);
  EXPECT_FALSE(walkerFlag(rising, "proneRisen"));
  GameRun up = play(4, events);
  EXPECT_NEAR(eyeAbove(up), 0.89, 0.01);
  EXPECT_TRUE(walkerFlag(up, "proneRisen"));
  EXPECT_TRUE(walkerFlag(up, "crouchRisen"));
}

}  // namespace
}  // namespace wf::test
