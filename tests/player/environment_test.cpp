// The level acting on the player, on the test level in process: riding the fast elevator,
// ladders, damage and death volumes, water and drowning, and grabbing, carrying and throwing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/weapons.h"
#include "engine/audio/audio_components.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/scene/scene_components.h"
#include "mission/pickups.h"
#include "player/aiming.h"
#include "player/camera_control.h"
#include "player/dragging.h"
#include "player/environment.h"
#include "player/footsteps.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/hazards.h"
#include "player/input_control.h"
#include "player/rustle.h"
#include "test_level.h"

namespace wf::test {
namespace {

Json hold(double at, const char* control, double seconds) {
  return {{"at", at}, {"hold", control}, {"for", seconds}};
}

// ---- the elevator ------------------------------------------------------------------------------

// The deck climbs to 12 m and comes back down, at 12 m/s and at 5 m/s: on the whole ride the
// player stays grounded with the feet on the deck, going up as going down, and walking moves the
// player across it. The crush volume under the deck never takes its rider.
TEST(Elevator, TheRiderStaysOnTheDeckGroundedAndWalksAtTwelveMetresASecond) {
  struct Case {
    float speed;
    double seconds;  // up to the top and back down
  } cases[] = {{12, 2}, {5, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    TestLevel level({placePlayer(0.5, "Elevator Deck"), hold(1.0, "Forward", 0.25)});
    level.run(0.45);
    auto* lift = level.find<MovingElevator>();
    ASSERT_TRUE(lift);
    lift->speed = c.speed;
    level.run(0.25);
    auto* walker = level.find<FPSRigidBodyWalker>();
    auto* player = level.find<FPSPlayer>();
    auto* crush = level.find<ElevatorCrushCollider>();
    SceneObject* deck = level.world().findObject("Elevator");
    ASSERT_TRUE(walker && player && crush && deck);
    const float deckHalf = 0.2f;
    float worstRising = 0, worstSinking = 0, startZ = walker->transform().position().z;
    float lastDeck = deck->transform().position().y;
    int lastDir = 1, settle = 0;
    int ungrounded = 0, risingFrames = 0, sinkingFrames = 0;
    for (int frame = 0; frame < std::lround(60 * c.seconds); ++frame) {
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
        ++(dir > 0 ? risingFrames : sinkingFrames);
      }
      lastDeck = deckY;
      lastDir = dir;
      if (!walker->grounded) ++ungrounded;
    }
    EXPECT_GT(risingFrames, 30);
    EXPECT_GT(sinkingFrames, 30);
    EXPECT_LE(worstSinking, 0.02f) << "the feet stay on the sinking deck";
    EXPECT_LE(worstRising, 0.02f) << "the feet stay on the rising deck";
    EXPECT_EQ(ungrounded, 0);
    EXPECT_GT(walker->transform().position().z - startZ, 0.3f) << "walked on the moving deck";
    EXPECT_FALSE(crush->fxPlayed);
    EXPECT_FLOAT_EQ(player->hitPoints, player->maximumHitPoints);
  }
}

// Jumping on the moving deck: the rider leaves it, is never left under it, and lands back on it.
TEST(Elevator, AJumpFromTheMovingDeckLandsBackOnIt) {
  for (double jumpAt : {0.9, 1.35, 1.7}) {  // rising, turning at the top, sinking
    SCOPED_TRACE(jumpAt);
    TestLevel level({placePlayer(0.5, "Elevator Deck"), hold(jumpAt, "Jump", 0.1)});
    level.run(0.7);
    auto* walker = level.find<FPSRigidBodyWalker>();
    SceneObject* deck = level.world().findObject("Elevator");
    ASSERT_TRUE(walker && deck);
    float lowest = 0, highest = 0;
    bool jumped = false;
    for (int i = 0; i < 60 * 3; ++i) {
      level.run(1.0 / 60);
      float gap = walker->bottomY() - (deck->transform().position().y + 0.2f);
      lowest = std::min(lowest, gap);
      highest = std::max(highest, gap);
      jumped = jumped || walker->jumping;
    }
    EXPECT_TRUE(jumped);
    EXPECT_GT(highest, 0.3f) << "left the deck";
    EXPECT_GT(lowest, -0.05f) << "never through the deck";
    float gap = walker->bottomY() - (deck->transform().position().y + 0.2f);
    EXPECT_NEAR(gap, 0, 0.02f) << "back on the deck";
    EXPECT_TRUE(walker->grounded);
  }
}

// Standing under the lift as it comes down: the crush volume under the deck kills the player
// once.
TEST(Elevator, ComingDownOnThePlayerBeneathCrushesOnce) {
  TestLevel level(Json::array({placePlayer(0.5, "UnderElevator")}));
  level.run(0.45);
  auto* player = level.find<FPSPlayer>();
  auto* crush = level.find<ElevatorCrushCollider>();
  SceneObject* lift = level.world().findObject("Elevator");
  ASSERT_TRUE(player && crush && lift);
  float hp = player->hitPoints;
  level.run(0.3);  // at 0.75 s the deck is on its way up, well above the player's head
  EXPECT_GT(lift->transform().position().y, 4.0f);
  EXPECT_FLOAT_EQ(player->hitPoints, hp);
  EXPECT_FALSE(crush->fxPlayed);
  level.run(1.5);  // up to 12 m and back down onto the player
  EXPECT_TRUE(crush->fxPlayed);
  EXPECT_LE(player->hitPoints, 0);
  EXPECT_GT(crush->crushTime, 1.0f);
  EXPECT_LT(crush->crushTime, 2.2f);
  EXPECT_EQ(crush->crushes, 1) << "one crush per contact";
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

// Walking at a wall too high to jump: crossing the activator switches the edge on, the edge
// pulls the player up and over onto the top, and leaving it switches it off for good. With the
// activator gone the wall stays out of reach.
TEST(EdgeClimb, TheActivatedEdgeTakesThePlayerOntoTheWallOnce) {
  for (bool activated : {true, false}) {
    SCOPED_TRACE(activated ? "activated" : "no activator");
    TestLevel level({placePlayer(0.5, "EdgeFoot"), hold(1.0, "Forward", 2.4)});
    level.run(0.45);
    auto* walker = level.find<FPSRigidBodyWalker>();
    SceneObject* edge = level.world().findObject("Edge Climb");
    SceneObject* activator = level.world().findObject("Edge Activator");
    ASSERT_TRUE(walker && edge && activator);
    if (auto* look = level.find<SmoothMouseLook>()) look->rotationY = 40;  // looking up the wall
    auto* box = edge->getComponent<BoxCollider>();
    EXPECT_FALSE(box->enabled()) << "off until its activator is crossed";
    if (!activated) activator->setActive(false);
    bool climbed = false;
    for (int i = 0; i < 60 * 5; ++i) {
      level.run(1.0 / 60);
      climbed = climbed || walker->climbing;
    }
    Vec3 p = walker->transform().position();
    EXPECT_EQ(climbed, activated);
    EXPECT_EQ(walker->bottomY() > 2.1f, activated) << "feet at " << walker->bottomY();
    EXPECT_EQ(p.z > 29.0f, activated) << "over the edge";
    EXPECT_FALSE(walker->climbing);
    EXPECT_FALSE(box->enabled()) << "each edge is climbed once";
  }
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

// Diving: fog, ambient light and sunlight take the water's colours, the surface is seen from below,
// the caustics light comes on, the underwater sound loops while the radio on the deck pauses, the
// bubbles rise in front of the camera and the camera knows it is under water. Surfacing puts every
// one of them back.
TEST(Water, TheUnderwaterLookChangesTheSceneAndPutsItBackWhenTheHeadComesUp) {
  TestLevel level({placePlayer(0.5, "DropWater"), hold(1.2, "Crouch", 2), hold(3.4, "Jump", 3)});
  level.run(0.45);
  RenderSettings above = RenderSettings::active();
  auto* water = level.find<WaterZone>();
  auto* camera = level.find<CameraControl>();
  SceneObject* radioObj = level.world().findObject("Pool Radio");
  ASSERT_TRUE(water && camera && radioObj && water->SunlightObj && water->causticsLight);
  AudioSource* radio = radioObj->getComponent<AudioSource>();
  Light* sun = water->SunlightObj.get();
  Color sunAbove = sun->color;
  EXPECT_TRUE(radio->isPlaying());
  EXPECT_FALSE(camera->viewUnderwater);
  level.run(2.5);
  ASSERT_TRUE(water->effectsState);
  const RenderSettings& under = RenderSettings::active();
  EXPECT_TRUE(under.fog);
  EXPECT_EQ(under.fogColor, water->underwaterFogColor);
  EXPECT_EQ(under.fogMode, FogMode::Linear);
  EXPECT_FLOAT_EQ(under.fogStartDistance, 0);
  EXPECT_FLOAT_EQ(under.fogEndDistance, 15);
  EXPECT_EQ(under.ambientLight, water->underwaterLightColor);
  EXPECT_EQ(sun->color, water->underwaterSunightColor);
  EXPECT_TRUE(camera->viewUnderwater);
  EXPECT_TRUE(water->audioSource->isPlaying()) << "the underwater loop";
  EXPECT_TRUE(radio->isPaused()) << "above-water sounds wait";
  EXPECT_TRUE(water->waterPlane->activeSelf());
  EXPECT_FALSE(water->waterPlaneTop->activeSelf());
  EXPECT_TRUE(water->causticsLight->object().activeSelf());
  // Deep under the surface the bubbles rise 3.25 m ahead of the camera, at its height.
  Transform& cam = camera->transform();
  Vec3 bubbles = water->bubblesEffect->transform().position();
  ASSERT_GT(water->surfaceY() - cam.position().y, 1.04f);
  Vec3 ahead = cam.position() + Vec3{cam.forward().x, 0, cam.forward().z} * 3.25f;
  EXPECT_NEAR(bubbles.x, ahead.x, 1e-3);
  EXPECT_NEAR(bubbles.y, cam.position().y, 1e-3);
  EXPECT_NEAR(bubbles.z, ahead.z, 1e-3);
  EXPECT_TRUE(water->bubblesEffect->activeSelf());
  level.run(3.5);
  EXPECT_FALSE(water->effectsState);
  EXPECT_EQ(RenderSettings::active(), above);
  EXPECT_EQ(sun->color, sunAbove);
  EXPECT_FALSE(camera->viewUnderwater);
  EXPECT_FALSE(water->audioSource->isPlaying());
  EXPECT_TRUE(radio->isPlaying());
  EXPECT_TRUE(water->waterPlaneTop->activeSelf());
  EXPECT_FALSE(water->waterPlane->activeSelf());
  EXPECT_FALSE(water->causticsLight->object().activeSelf());
  EXPECT_FALSE(water->bubblesEffect->activeSelf());
}

// The gun goes down out of view while the player holds breath under water and cannot fire; back
// at the surface it comes up again and fires.
TEST(Water, DivingLowersTheGunAndSurfacingRaisesIt) {
  TestLevel level({placePlayer(0.5, "DropWater"), hold(1.2, "Crouch", 2), hold(3.4, "Jump", 3)});
  level.run(0.45);
  auto* walker = level.find<FPSRigidBodyWalker>();
  auto* sights = level.find<Ironsights>();
  auto* player = level.find<FPSPlayer>();
  ASSERT_TRUE(walker && sights && player);
  WeaponBehavior* gun = player->WeaponBehaviorComponent.get();
  ASSERT_TRUE(gun && !gun->isMelee());
  float hipY = sights->newPos.y;
  level.run(2.5);
  ASSERT_TRUE(walker->holdingBreath);
  EXPECT_TRUE(walker->hideWeapon);
  EXPECT_FLOAT_EQ(sights->climbMove, -0.4f);
  EXPECT_LT(sights->newPos.y, hipY - 0.3f) << "lowered out of view";
  EXPECT_FALSE(gun->canShoot);
  level.run(3.5);
  ASSERT_FALSE(walker->holdingBreath);
  EXPECT_FALSE(walker->hideWeapon);
  EXPECT_FLOAT_EQ(sights->climbMove, 0);
  EXPECT_NEAR(sights->newPos.y, hipY, 0.05f) << "raised again";
  EXPECT_TRUE(gun->canShoot);
}

// ---- footsteps
// -----------------------------------------------------------------------------------

// Walking across each surface pad plays that surface's step; a surface the steps don't name, and
// the water pad seen as ground, play the default step; a surface with no clips plays none.
TEST(Footsteps, EachSurfaceHasItsOwnStepAndAnEmptyListPlaysNothing) {
  struct Case {
    const char* pad;
    const char* clip;  // nullptr: no step at all
    bool emptyGrass = false;
  } cases[] = {
      {"PadDirt", "sounds/footstep_dirt.wav"},   {"PadMetal", "sounds/footstep_metal.wav"},
      {"PadWood", "sounds/footstep_wood.wav"},   {"PadStone", "sounds/footstep_stone.wav"},
      {"PadGrass", "sounds/footstep_grass.wav"}, {"PadGravel", "sounds/footstep_gravel.wav"},
      {"PadSand", "sounds/footstep_sand.wav"},   {"PadGlass", "sounds/footstep_dirt.wav"},
      {"PadWater", "sounds/footstep_dirt.wav"},  {"PadGrass", nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pad) + (c.emptyGrass ? " without grass clips" : ""));
    TestLevel level({placePlayer(0.5, c.pad), hold(0.8, "Forward", 0.8)});
    level.run(0.45);
    auto* steps = level.find<Footsteps>();
    ASSERT_TRUE(steps);
    if (c.emptyGrass) steps->grassSteps.clear();
    level.run(0.3);
    int before = steps->stepsPlayed;
    level.run(1.0);
    if (!c.clip) {
      EXPECT_EQ(steps->stepsPlayed, before);
      continue;
    }
    EXPECT_GE(steps->stepsPlayed - before, 1);
    EXPECT_EQ(steps->footStepClip.path, c.clip);
  }
}

// On the rungs the steps are the climbing sounds; in the pool they are the water's sounds.
TEST(Footsteps, ClimbingAndSwimmingHaveTheirOwnSounds) {
  struct Case {
    const char* spot;
    double forwardAt;
    const char* clip;
  } cases[] = {{"LadderFoot", 0.8, "sounds/footstep_metal.wav"},
               {"DropWater", 2.5, "sounds/footstep_water.wav"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spot);
    TestLevel level({placePlayer(0.5, c.spot), hold(c.forwardAt, "Forward", 2)});
    level.run(0.45);
    auto* steps = level.find<Footsteps>();
    auto* walker = level.find<FPSRigidBodyWalker>();
    ASSERT_TRUE(steps && walker);
    if (auto* look = level.find<SmoothMouseLook>()) look->rotationY = 48;  // climbs at 1.2 m/s
    level.run(c.forwardAt - 0.45);
    int before = steps->stepsPlayed;
    level.run(1.8);
    EXPECT_TRUE(walker->climbing || walker->inWater);
    EXPECT_GE(steps->stepsPlayed - before, 1);
    EXPECT_EQ(steps->footStepClip.path, c.clip);
  }
}

// ---- rustling -----------------------------------------------------------------------------------

// Walking through a fence rattles it once, and again only after a second has passed; pushing
// through a bush plays one of the footsteps' foliage clips from the bush.
TEST(Rustle, AFenceRattlesAtMostOnceASecondAndABushRustlesFromItsOwnSource) {
  struct Case {
    double back;  // when the player is put back in front of the fence for a second pass
    int rattles;
  } cases[] = {{1.3, 1}, {2.2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.back);
    TestLevel level({placePlayer(0.5, "FenceFront"), hold(0.6, "Forward", 4),
                     placePlayer(c.back, "FenceFront")});
    level.run(0.45);
    auto* fence = level.find<FenceRustle>();
    ASSERT_TRUE(fence);
    level.run(0.9);
    EXPECT_EQ(fence->rustles, 1) << "walked through once";
    level.run(2.0);
    EXPECT_EQ(fence->rustles, c.rattles);
  }
  TestLevel level({placePlayer(0.5, "BushFront"), hold(0.6, "Forward", 2)});
  level.run(0.45);
  auto* bush = level.find<FoliageRustle>();
  ASSERT_TRUE(bush);
  AudioSource* source = bush->aSource.get();
  ASSERT_TRUE(source);
  bool heard = false;
  for (int i = 0; i < 90; ++i) {
    level.run(1.0 / 60);
    heard = heard || source->isPlaying();
  }
  // each of the player's colliders that pushes in rustles it
  EXPECT_GE(bush->rustles, 1);
  EXPECT_TRUE(heard) << "the bush's own source played the rustle";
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
