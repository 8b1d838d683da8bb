// The camera set-up switch and the keyboard mover on the player test level.
#include <gtest/gtest.h>

#include "combat/weapons.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/scene_components.h"
#include "player/camera_setup.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/player_mover.h"
#include "player/test_level.h"
#include "player/testbed_run.h"

namespace wf::test {
namespace {

// Checks two tools that rearrange the player's cameras. The first test holds a live level, flips
// the set-up switch between short runs and reads the components directly; a count of applied
// set-ups shows that a change is acted on once. The second scripts key presses, plays them to the
// end and reads the recorded state.
TEST(CameraSetup, EachChangeOfTheSwitchAppliesItsSetUpOnceInTheNextFrame) {
  TestLevel level(Json::array());
  level.run(1);
  auto* setup = level.find<ReconfigurePrefab>();
  ASSERT_NE(setup, nullptr);
  Camera* main = setup->getComponent<Camera>();
  SceneObject* weaponCam = setup->WeaponCamera.get();
  auto* walker = level.find<FPSRigidBodyWalker>();
  // The pointers are used without further checks from here on, so the test stops if one is
  // missing.
  ASSERT_TRUE(main && weaponCam && walker);
  EXPECT_EQ(setup->appliedCount, 1) << "the two-camera set-up at the start";
  EXPECT_TRUE(setup->TwoCamState);
  EXPECT_EQ(main->cullingMask, setup->mainTwoCamMask) << "the weapons' layer left to their camera";
  EXPECT_TRUE(weaponCam->activeSelf());
  EXPECT_TRUE(walker->sphereCol.get()->enabled()) << "enemies aim at the head's sphere";

  // Setting the flag changes nothing by itself; the set-up is applied when the level runs on. Half
  // a second spans many frames, so a count of 2 shows it was not repeated.
  setup->TwoCameraSetup = false;
  level.run(0.5);
  EXPECT_EQ(setup->appliedCount, 2) << "applied once, not every frame";
  EXPECT_TRUE(setup->OneCamState);
  EXPECT_FALSE(setup->TwoCamState);
  EXPECT_EQ(main->cullingMask, setup->mainOneCamMask);
  EXPECT_FLOAT_EQ(main->nearClipPlane, setup->oneCamNearPlane);
  EXPECT_FALSE(weaponCam->activeSelf()) << "the main camera draws the weapons";
  EXPECT_TRUE(walker->sphereCol.get()->enabled());
  for (WeaponBehavior* w : level.world().findComponents<WeaponBehavior>(true)) {
    EXPECT_FALSE(w->shadeWeapon);
    // Weapons without a glow object are passed over.
    if (SceneObject* glow = w->point.get()) {
      EXPECT_FLOAT_EQ(glow->getComponent<Light>()->range, w->pointRange1Cam);
    }
  }

  setup->TwoCameraSetup = true;
  level.run(0.5);
  // One set-up at the start and one for each of the two changes make 3.
  EXPECT_EQ(setup->appliedCount, 3);
  EXPECT_TRUE(weaponCam->activeSelf());
  EXPECT_FLOAT_EQ(weaponCam->getComponent<Camera>()->nearClipPlane, setup->weaponCamNearPlane);
}

TEST(KeyboardMover, InsertPutsThePlayerOnTheSpotFacingItsViewAndEndSwitchesCinemaMode) {
  json moved = {{"at", 1.0}, {"key", "Insert"}};
  // The list is built explicitly, so that a single event still arrives as an array.
  GameRun run = play(1.5, json::array({moved}));
  json at = position(run);
  EXPECT_NEAR(at[0].get<double>(), -100, 0.05);
  EXPECT_NEAR(at[2].get<double>(), 8, 0.05);
  EXPECT_NEAR(at[1].get<double>(), 1.02, 0.1) << "standing on the spot";
  // The horizontal and vertical look angles are set along with the position; otherwise the player
  // would arrive still facing the old way.
  EXPECT_NEAR(num(run, "CameraParent", "SmoothMouseLook", "rotationX"), 90, 1e-3);
  EXPECT_NEAR(num(run, "CameraParent", "SmoothMouseLook", "rotationY"), 10, 1e-3);
  EXPECT_EQ(num(run, "Mover", "MovePlayerAndCamera", "moves"), 1);

  // The key comes at 0.1 s, inside the time in which the mover ignores input, so no move is
  // counted.
  GameRun early = play(0.5, json::array({{{"at", 0.1}, {"key", "Insert"}}}));
  EXPECT_EQ(num(early, "Mover", "MovePlayerAndCamera", "moves"), 0) << "not in the first 0.2 s";

  GameRun cinema = play(1.5, json::array({{{"at", 1.0}, {"key", "End"}}}));
  EXPECT_EQ(cinema.field("Mover", "MovePlayerAndCamera", "cinemaMode"), true);
  const json* player = cinema.object("Player");
  ASSERT_NE(player, nullptr);
  // Cinema mode switches the whole player object off, and the second press of End at 1.5 s below
  // must switch it on again.
  EXPECT_EQ((*player)["active"], false);
  json cam = position(cinema, "CameraParent/Main Camera");
  EXPECT_NEAR(cam[1].get<double>(), 6, 1e-3) << "the view from the cinematic camera";
  GameRun back =
      play(2.0, json::array({{{"at", 1.0}, {"key", "End"}}, {{"at", 1.5}, {"key", "End"}}}));
  EXPECT_EQ(back.field("Mover", "MovePlayerAndCamera", "cinemaMode"), false);
  EXPECT_EQ((*back.object("Player"))["active"], true);
  EXPECT_NEAR(position(back)[2].get<double>(), 8, 0.05) << "back at the mover's spot";
}

}  // namespace
}  // namespace wf::test
