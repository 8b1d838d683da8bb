// The level acting on the player, on the test level in process: riding the fast elevator,
// ladders, damage and death volumes, water and drowning, and grabbing, carrying and throwing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "mission/pickups.h"
#include "player/dragging.h"
#include "player/environment.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/hazards.h"
#include "player/input_control.h"
#include "test_level.h"

namespace wf::test {
namespace {

Json hold(double at, const char* control, double seconds) {
  return {{"at", at}, {"hold", control}, {"for", seconds}};
}

// ---- the elevator ------------------------------------------------------------------------------

// The deck climbs at 12 m/s to 12 m and comes back down: on the whole ride the player stays
// grounded and walking moves the player across it. On the way down the feet stay on the deck; on
// the way up the capsule rides at most one physics step's travel (0.24 m) above it.
TEST(Elevator, TheRiderStaysOnTheDeckGroundedAndWalksAtTwelveMetresASecond) {
  TestLevel level({placePlayer(0.5, "Elevator Deck"), hold(1.0, "Forward", 0.25)});
  level.run(0.7);
  auto* walker = level.find<FPSRigidBodyWalker>();
  SceneObject* deck = level.world().findObject("Elevator");
  ASSERT_TRUE(walker && deck);
  const float deckHalf = 0.2f;
  float worstRising = 0, worstSinking = 0, startZ = walker->transform().position().z;
  float lastDeck = deck->transform().position().y;
  int lastDir = 1, settle = 0;
  int ungrounded = 0, frames = 0;
  for (; frames < 60 * 2; ++frames) {
    level.run(1.0 / 60);
    float deckY = deck->transform().position().y;
    float gap = std::abs(walker->bottomY() - (deckY + deckHalf));
    // a few frames after the deck turns are left out: the rider learns of the turn a step late
    // and settles back onto the deck within 0.1 s
    int dir = deckY > lastDeck + 1e-3f ? 1 : deckY < lastDeck - 1e-3f ? -1 : lastDir;
    if (dir != lastDir) settle = 6;
    if (settle > 0) {
      --settle;
    } else {
      float& worst = dir > 0 ? worstRising : worstSinking;
      worst = std::max(worst, gap);
    }
    lastDeck = deckY;
    lastDir = dir;
    if (!walker->grounded) ++ungrounded;
  }
  EXPECT_LT(worstSinking, 0.03f) << "the feet stay on the sinking deck";
  EXPECT_LT(worstRising, 12 * 0.02f + 0.01f) << "at most a step above the rising deck";
  EXPECT_EQ(ungrounded, 0);
  EXPECT_GT(walker->transform().position().z - startZ, 0.3f) << "walked on the moving deck";
}

}  // namespace
}  // namespace wf::test
