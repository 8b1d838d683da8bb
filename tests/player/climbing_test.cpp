// Climbing on the test level in process: the ladder speed follows the look's pitch while moving
// forward, and a held jump climbs at a fixed speed.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/physics_components.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "test_level.h"

namespace wf::test {
namespace {

struct Climber {
  TestLevel level;
  FPSRigidBodyWalker* walker = nullptr;
  Rigidbody* body = nullptr;

  // On a ladder in the open from 0.7 s, looking up or down by `pitch` degrees.
  Climber(const Json& events, float pitch, float climbSpeed) : level(events) {
    level.run(0.7);
    walker = level.find<FPSRigidBodyWalker>();
    auto* look = level.find<SmoothMouseLook>();
    if (!walker || !look) return;
    body = walker->RigidbodyComponent.get();
    walker->climbing = true;
    walker->climbSpeed = climbSpeed;
    look->rotationY = pitch;
  }
};

TEST(Climbing, ForwardClimbsAtASpeedSetByThePitch) {
  struct Case {
    float pitch, climbSpeed, speed;
  } cases[] = {{0, 4, 0.2f},    {48, 4, 1.2f},    {85, 4, 4 * 0.25f * 85 / 48 + 0.2f},
               {-48, 4, -0.8f}, {85, 0.2f, 0.2f},  // never faster than the ladder speed
               {-24, 2, -0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", ladder " + std::to_string(c.climbSpeed));
    Climber up({placePlayer(0.5, "OpenGround"), {{"at", 0.8}, {"hold", "Forward"}, {"for", 1.0}}},
               c.pitch, c.climbSpeed);
    ASSERT_TRUE(up.walker && up.body);
    up.level.run(0.5);
    EXPECT_NEAR(up.walker->verticalSpeedAmt, c.speed, 1e-4);
    if (c.speed > 0) {
      EXPECT_NEAR(up.body->velocity().y, c.speed, 0.05);
    }
  }
}

TEST(Climbing, HeldJumpClimbsAtAFixedSpeedWithoutForwardInput) {
  struct Case {
    const char* control;  // nullptr: nothing held
    float rise, inputY;
  } cases[] = {{"Jump", 3, 1}, {nullptr, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control ? c.control : "nothing");
    Json events = {placePlayer(0.5, "OpenGround")};
    if (c.control) events.push_back({{"at", 0.8}, {"hold", c.control}, {"for", 1.0}});
    Climber up(events, 48, 4);
    ASSERT_TRUE(up.walker && up.body);
    up.level.run(0.5);
    EXPECT_NEAR(up.body->velocity().y, c.rise, 0.05);
    EXPECT_FLOAT_EQ(up.walker->inputY, c.inputY);
  }
}

}  // namespace
}  // namespace wf::test
