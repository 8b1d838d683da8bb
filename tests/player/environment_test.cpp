// The level acting on the player, on the test level in process: riding the fast elevator,
// ladders, damage and death volumes, water and drowning, and grabbing, carrying and throwing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "combat/weapons.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/scene/scene_components.h"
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

// ---- ladders, damage and death
// ---------------------------------------------------------------------

TEST(Ladder, ForwardAndJumpClimbAndLeavingHoldsTheNextJump) {
  // Jump held on the rungs climbs at three quarters of the ladder speed (4 m/s here).
  TestLevel level({placePlayer(0.5, "LadderFoot"), hold(1.0, "Jump", 1.0)});
  level.run(0.9);
  auto* walker = level.find<FPSRigidBodyWalker>();
  ASSERT_TRUE(walker);
  float startY = walker->transform().position().y;
  level.run(1.0);
  EXPECT_TRUE(walker->climbing);
  EXPECT_GT(walker->transform().position().y - startY, 2.0f) << "climbed the rungs";
  level.run(0.5);  // jump let go at the top of the climb: holds on the ladder
  EXPECT_TRUE(walker->climbing);
}

TEST(DamageVolume, HurtsOncePerDelayWhileThePlayerStaysInside) {
  TestLevel level(Json::array({placePlayer(0.5, "InDamageZone")}));
  level.run(0.45);
  auto* player = level.find<FPSPlayer>();
  auto* zone = level.find<DamageZone>();
  ASSERT_TRUE(player && zone);
  float hp = player->hitPoints;
  level.run(3.3);  // in from 0.5 s to 3.75 s: ticks at about 0.5, 1.5, 2.5 and 3.5 s
  EXPECT_EQ(zone->ticks, 4);
  EXPECT_FLOAT_EQ(hp - player->hitPoints, 4 * zone->damage);
}

TEST(DeathVolume, KillsThePlayerEvenWhenInvulnerable) {
  TestLevel level(Json::array({placePlayer(0.5, "InDeathVolume")}));
  level.run(0.45);
  auto* player = level.find<FPSPlayer>();
  ASSERT_TRUE(player);
  player->invulnerable = true;
  level.run(0.3);
  EXPECT_LE(player->hitPoints, 0);
  EXPECT_FALSE(player->invulnerable);
}

// ---- water
// ---------------------------------------------------------------------------------------

// Dropped into the deep pool: diving (crouch held) runs the breath out and drowning hurts; swimming
// up to the surface (jump held) catches breath and nothing hurts.
TEST(Water, DrowningAfterTheBreathRunsOutAndNoneWhileSurfacing) {
  struct Case {
    const char* control;
    bool drowns;
  } cases[] = {{"Crouch", true}, {"Jump", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    TestLevel level({placePlayer(0.5, "DropWater"), hold(1.2, c.control, 6)});
    level.run(0.45);
    auto* walker = level.find<FPSRigidBodyWalker>();
    auto* player = level.find<FPSPlayer>();
    auto* water = level.find<WaterZone>();
    ASSERT_TRUE(walker && player && water);
    walker->holdBreathDuration = 2;
    float hp = player->hitPoints;
    level.run(2.5);
    EXPECT_TRUE(walker->inWater);
    EXPECT_TRUE(walker->swimming);
    EXPECT_EQ(water->splashes, 1) << "falling in splashes once";
    if (c.drowns) {
      EXPECT_TRUE(walker->holdingBreath);
      EXPECT_TRUE(water->effectsState) << "the underwater look is on";
    }
    level.run(3.5);
    EXPECT_EQ(player->hitPoints < hp, c.drowns);
    EXPECT_EQ(walker->holdingBreath, c.drowns);
  }
}

TEST(Water, TheUnderwaterLookSetsTheFogAndPutsTheSceneBackWhenTheHeadComesUp) {
  TestLevel level({placePlayer(0.5, "DropWater"), hold(1.2, "Crouch", 2), hold(3.4, "Jump", 3)});
  level.run(0.45);
  RenderSettings above = RenderSettings::active();
  level.run(2.5);
  auto* water = level.find<WaterZone>();
  ASSERT_TRUE(water && water->effectsState);
  EXPECT_TRUE(RenderSettings::active().fog);
  EXPECT_EQ(RenderSettings::active().fogColor, water->underwaterFogColor);
  EXPECT_TRUE(water->bubblesEffect->activeSelf());
  EXPECT_TRUE(water->waterPlane->activeSelf());
  EXPECT_FALSE(water->waterPlaneTop->activeSelf());
  level.run(3.5);
  EXPECT_FALSE(water->effectsState);
  EXPECT_EQ(RenderSettings::active(), above);
  EXPECT_TRUE(water->waterPlaneTop->activeSelf());
}

// ---- dragging
// ------------------------------------------------------------------------------------

struct DragRun {
  TestLevel level;
  DragRigidbody* drag = nullptr;
  Rigidbody* crate = nullptr;
  explicit DragRun(Json events) : level(std::move(events)) {
    level.run(0.45);
    drag = level.find<DragRigidbody>();
    if (SceneObject* c = level.world().findObject("Drag Crate"))
      crate = c->getComponent<Rigidbody>();
  }
};

Json atDragSpot(std::initializer_list<Json> more) {
  Json events = Json::array({placePlayer(0.5, "DragSpot")});
  for (const Json& e : more)
    events.push_back(e);
  return events;
}

TEST(Dragging, AShortHoldDoesNotGrabAndAHoldOfPointThreeSecondsCarriesUntilRelease) {
  DragRun shortHold(atDragSpot({hold(1.0, "Use", 0.2)}));
  ASSERT_TRUE(shortHold.drag && shortHold.crate);
  shortHold.level.run(1.5);
  EXPECT_EQ(shortHold.drag->grabs, 0);

  DragRun carry(atDragSpot({hold(1.0, "Use", 1.5)}));
  ASSERT_TRUE(carry.drag && carry.crate);
  float ownDrag = carry.crate->drag;
  carry.level.run(1.4);  // to 1.85 s
  EXPECT_EQ(carry.drag->grabs, 1);
  EXPECT_TRUE(carry.drag->dragState);
  EXPECT_FLOAT_EQ(carry.crate->drag, carry.drag->drag);
  auto* walker = carry.level.find<FPSRigidBodyWalker>();
  EXPECT_TRUE(walker->holdingObject);
  carry.level.run(1.0);  // released at 2.5 s
  EXPECT_FALSE(carry.drag->dragState);
  EXPECT_EQ(carry.drag->drops, 1);
  EXPECT_FLOAT_EQ(carry.crate->drag, ownDrag) << "its own drag back";
  EXPECT_FALSE(walker->holdingObject);
  EXPECT_GT(walker->dropTime, 2.4f) << "enemies hear the drop";
}

TEST(Dragging, FireThrowsTheCarriedBodyAlongTheView) {
  DragRun run(atDragSpot({hold(1.0, "Use", 2.0), hold(1.8, "Fire", 0.05)}));
  ASSERT_TRUE(run.drag && run.crate);
  run.level.run(1.45);  // to 1.9 s
  EXPECT_EQ(run.drag->throws, 1);
  EXPECT_FALSE(run.drag->dragState);
  // 7 × mass 4 = an impulse of 28 along the view (+z): 7 m/s on a 4 kg crate, less the drag.
  EXPECT_GT(run.crate->velocity().z, 3.0f);
  run.level.run(0.5);
  EXPECT_EQ(run.drag->grabs, 1) << "a fresh press is needed for the next grab";
}

// Aiming (the flag other parts set; the lowered gun refuses the aim control itself while a body is
// carried) and death both let the body go.
TEST(Dragging, AimingOrDyingLetsTheBodyGo) {
  for (bool dying : {false, true}) {
    SCOPED_TRACE(dying ? "dying" : "aiming");
    DragRun run(atDragSpot({hold(1.0, "Use", 3.0)}));
    ASSERT_TRUE(run.drag);
    run.level.run(1.0);  // to 1.45 s: carried
    ASSERT_TRUE(run.drag->dragState);
    FPSPlayer* p = run.level.find<FPSPlayer>();
    if (dying) {
      p->hitPoints = 0;
    } else {
      p->zoomed = true;
    }
    run.level.run(0.1);
    EXPECT_FALSE(run.drag->dragState);
    EXPECT_EQ(run.drag->drops, 1);
  }
}

TEST(Dragging, HoldingUseOnEmptySpaceGrabsNothingUntilTheControlIsPressedAgain) {
  // Turned away from the crate: nothing in reach.
  DragRun run(atDragSpot({hold(1.0, "Use", 1.0), hold(2.5, "Use", 1.0)}));
  ASSERT_TRUE(run.drag);
  FPSPlayer* p = run.level.find<FPSPlayer>();
  if (auto* look = run.level.find<SmoothMouseLook>()) look->rotationX = 180;
  run.level.run(1.0);  // to 1.45 s
  EXPECT_EQ(run.drag->grabs, 0);
  EXPECT_TRUE(p->pressButtonUpState) << "no second try while the control stays down";
  if (auto* look = run.level.find<SmoothMouseLook>()) look->rotationX = 0;
  run.level.run(0.4);  // still held, now facing the crate: no grab
  EXPECT_EQ(run.drag->grabs, 0);
  run.level.run(1.2);  // pressed again at 2.5 s
  EXPECT_EQ(run.drag->grabs, 1);
}

// ---- pickups through the use control ------------------------------------------------------------

TEST(PickupUse, ATapOfUseTakesTheAmmunitionAndTheCrosshairShowsItsSprite) {
  TestLevel level(Json::array({placePlayer(0.5, "PickupSpot"), tapUse(1.5)}));
  level.run(0.9);
  auto* player = level.find<FPSPlayer>();
  auto* weapons = level.find<PlayerWeapons>();
  SceneObject* box = level.world().findObject("Ammo Box");
  ASSERT_TRUE(player && box && weapons && weapons->slot(7));
  ObjectHandle boxHandle = box->handle();
  const int ammo = weapons->slot(7)->ammo;
  level.run(0.3);
  EXPECT_EQ(player->pickupTex.path, "sprites/reticle_ammo.png");
  EXPECT_TRUE(player->crosshairTextureState);
  level.run(0.6);  // the tap at 1.5 s
  EXPECT_EQ(weapons->slot(7)->ammo, std::min(ammo + 20, weapons->slot(7)->maxAmmo));
  EXPECT_FALSE(boxHandle) << "taken";
}

}  // namespace
}  // namespace wf::test
