// Input mapping in process: d-pad presses from a game controller, the look's pitch limits under
// recoil, and on the real test level move orders only on walkable ground, use only ahead and
// the hit marker's transparency.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "combat/npc_registry.h"
#include "engine/core/world.h"
#include "engine/input/desktop_bindings.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/input_script.h"
#include "engine/ui/widgets.h"
#include "player/desktop_controls.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/testbed.h"
#include "registration/registration.h"
#include "test_level.h"

namespace wf {
namespace {

using test::placePlayer;
using test::tapUse;
using test::TestLevel;

constexpr float kFrame = 1.0f / 60;

// The player's input and look without a scene file; a game controller and the mouse feed the
// input server the way the window does.
struct LookRig : ::testing::Test {
  World world;
  Input input;
  DesktopInput desktop{input, desktopControls()};
  InputControl* in = nullptr;
  SmoothMouseLook* look = nullptr;
  SceneObject* view = nullptr;

  void SetUp() override {
    registerAll();
    SceneObject& p = world.createObject("Player");
    // The hub first: the input mapping finds it when it is created.
    p.addComponent<FPSPlayer>().removePrefabRoot = false;
    in = &p.addComponent<InputControl>();
    view = &world.createObject("CameraParent");
    look = &view->addComponent<SmoothMouseLook>();
    SceneObject& cam = world.createObject("Main Camera", view);
    cam.setTag("MainCamera");
    cam.addComponent<CameraControl>().playerObj = p.handle();
    frame();
  }
  void TearDown() override { world.clearQuietly(); }

  void frame() {
    input.beginFrame();
    desktop.flush();
    input.resolve();
    world.runFrame(kFrame);
  }
  // The view's pitch as the camera shows it, degrees up.
  float viewPitch() const {
    Vec3 f = view->transform().forward();
    return std::asin(std::clamp(f.y, -1.0f, 1.0f)) * 57.29578f;
  }
};

TEST_F(LookRig, ADpadPressIsSeenInItsFirstFrameOnly) {
  // What the pad holds in each frame, and the presses InputControl reports there.
  struct Step {
    std::vector<const char*> held;
    bool up, down, left, right;
  };
  const Step steps[] = {
      {{"Pad Dpad Up"}, true, false, false, false},
      {{"Pad Dpad Up"}, false, false, false, false},
      {{"Pad Dpad Up"}, false, false, false, false},
      {{}, false, false, false, false},
      {{"Pad Dpad Up"}, true, false, false, false},  // pressed again
      // Rolled straight over to the other side and back, never through the centre.
      {{"Pad Dpad Down"}, false, true, false, false},
      {{"Pad Dpad Up"}, true, false, false, false},
      {{"Pad Dpad Down"}, false, true, false, false},
      {{"Pad Dpad Down", "Pad Dpad Left"}, false, false, true, false},  // a diagonal adds left
      {{"Pad Dpad Down", "Pad Dpad Left"}, false, false, false, false},
      {{"Pad Dpad Right"}, false, false, false, true},
      {{"Pad Dpad Left"}, false, false, true, false},
      {{}, false, false, false, false},
  };
  const char* all[] = {"Pad Dpad Up", "Pad Dpad Down", "Pad Dpad Left", "Pad Dpad Right"};
  int n = 0;
  for (const Step& s : steps) {
    for (const char* b : all)
      desktop.press(b,
                    std::find(s.held.begin(), s.held.end(), std::string_view(b)) != s.held.end());
    frame();
    SCOPED_TRACE("frame " + std::to_string(++n));
    EXPECT_EQ(in->xboxDpadUpPress, s.up);
    EXPECT_EQ(in->xboxDpadDownPress, s.down);
    EXPECT_EQ(in->xboxDpadLeftPress, s.left);
    EXPECT_EQ(in->xboxDpadRightPress, s.right);
  }
}

TEST_F(LookRig, RecoilNeverCarriesThePitchPastItsLimits) {
  // Looking hard one way with the mouse while a kick is on, then the kick taken back.
  struct Case {
    const char* name;
    float mouseY;  // pixels a frame, screen down
    float kick;    // degrees
  } cases[] = {{"up into a small kick", -40, 10},
               {"up into a kick past the limit", -40, 200},
               {"down under a kick", 40, 10},
               {"down under a downward kick", 40, -30},
               {"level, a kick within the limits", 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    look->rotationY = look->recoilY = 0;
    for (int i = 0; i < 30; ++i) {
      desktop.mouseMotion(0, c.mouseY);
      if (i == 10) look->recoilY = c.kick;
      if (i == 20) look->recoilY = 0;
      frame();
      ASSERT_GE(look->inputY, look->minimumY) << "frame " << i;
      ASSERT_LE(look->inputY, look->maximumY) << "frame " << i;
      ASSERT_GE(viewPitch(), look->minimumY - 0.01f) << "frame " << i;
      ASSERT_LE(viewPitch(), look->maximumY + 0.01f) << "frame " << i;
    }
    if (c.mouseY != 0) {
      EXPECT_FLOAT_EQ(look->inputY, c.mouseY < 0 ? look->maximumY : look->minimumY);
    }
  }
  // Within the limits the kick shows in full on top of the look.
  look->rotationY = 0;
  look->recoilY = 30;
  frame();
  EXPECT_FLOAT_EQ(look->inputY, 30);
}

// ---- move orders on the real test level ------------------------------------------------------

TEST(MoveOrders, OnlyGroundOfTheDefaultLayerTakesThem) {
  struct Case {
    int groundLayer;
    int orders;
  } cases[] = {{0, 2}, {10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("ground on layer " + std::to_string(c.groundLayer));
    // Looking down at open ground beyond reach; two taps more than 0.5 s apart.
    TestLevel level({placePlayer(0.5, "OpenGround"),
                     {{"at", 0.6}, {"axis", "Mouse Y"}, {"value", -1}, {"for", 0.12}},
                     tapUse(1.0),
                     tapUse(1.6)});
    SceneObject* ground = level.world().findObject("Ground");
    ASSERT_TRUE(ground);
    ground->setLayer(c.groundLayer);
    level.run(2.2);
    auto* registry = level.world().findComponent<NPCRegistry>();
    auto* player = level.world().findComponent<FPSPlayer>();
    ASSERT_TRUE(registry && player);
    EXPECT_EQ(registry->moveOrders, c.orders);
    // The look ray did reach the ground: only its layer decided.
    ASSERT_TRUE(player->hit2.has_value());
    EXPECT_EQ(player->hit2->object.get(), ground);
  }
}

TEST(UseRay, PicksUpOnlyWhatTheViewFaces) {
  // Standing in reach of a usable item ahead; the view turned before the tap.
  struct Case {
    float yaw;
    int pickUps;
  } cases[] = {{0, 1}, {180, 0}, {90, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("turned " + std::to_string(static_cast<int>(c.yaw)));
    TestLevel level({placePlayer(0.5, "FacingA"), tapUse(1.2)});
    level.run(0.7);
    auto* look = level.world().findComponent<SmoothMouseLook>();
    ASSERT_TRUE(look);
    look->rotationX = c.yaw;
    level.run(1.0);
    SceneObject* item = level.world().findObject("Usable A");
    auto* usable = item ? item->getComponent<TestbedUsable>() : nullptr;
    ASSERT_TRUE(usable);
    EXPECT_EQ(usable->pickUps, c.pickUps);
  }
}

TEST(Crosshair, TheHitMarkerIsSeeThroughAndHiddenWithTheCrosshairOff) {
  TestLevel level(Json::array());
  level.run(0.5);
  auto* player = level.find<FPSPlayer>();
  Image* marker = player ? player->hitmarkerUiImage.get() : nullptr;
  ASSERT_TRUE(marker);
  EXPECT_FLOAT_EQ(marker->color.a, 0.7f);
  player->crosshairEnabled = false;
  level.run(0.1);
  EXPECT_FLOAT_EQ(marker->color.a, 0);
}

}  // namespace
}  // namespace wf
