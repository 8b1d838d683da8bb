// Damage, healing and death on a small rig: the player, a camera and a weapon, no scene file.
#include <gtest/gtest.h>

#include <vector>

#include "combat/weapons.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/ui/widgets.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/player_hud.h"
#include "registration/registration.h"

namespace wf {
namespace {

// Builds a fresh world for each test with a player, a camera, a weapon, a health readout and an
// enemy, wires them together by handle and runs one frame. Tests then set the player's fields
// directly, call its damage and healing methods and check the result at once, mostly without
// running further frames, so no game time passes between calls. The world owns the objects, and
// the raw pointers are good only until it is cleared. The input tests at the end need no world and
// call the mapping functions alone.
struct Rig : ::testing::Test {
  World world;
  FPSPlayer* player = nullptr;
  WeaponBehavior* weapon = nullptr;
  SceneObject* attacker = nullptr;
  Text* health = nullptr;
  HealthText* healthText = nullptr;

  void SetUp() override {
    registerAll();
    SceneObject& hud = world.createObject("Health");
    health = &hud.addComponent<Text>();
    healthText = &hud.addComponent<HealthText>();
    healthText->textColor = {0.2f, 0.9f, 0.2f, 1};
    SceneObject& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    SceneObject& w = world.createObject("Weapon");
    weapon = &w.addComponent<WeaponBehavior>();
    SceneObject& p = world.createObject("Player");
    p.addComponent<InputControl>();
    player = &p.addComponent<FPSPlayer>();
    player->removePrefabRoot = false;
    player->healthUiObj = hud.handle();
    player->painLittle.path = "sounds/pain_1.wav";
    player->painBig.path = "sounds/pain_2.wav";
    player->die.path = "sounds/death.wav";
    player->WeaponBehaviorComponent = Handle<WeaponBehavior>(*weapon);
    player->HealthText1 = Handle<HealthText>(*healthText);
    player->healthUiText = Handle<Text>(*health);
    player->mainCamTransform = cam.handle();
    attacker = &world.createObject("Enemy");
    attacker->transform().setPosition({0, 0, 3});  // straight ahead
    world.runFrame(1.0f / 60);
  }
  void TearDown() override { world.clearQuietly(); }
};

// The block takes off three quarters: 40 * (1 - 0.75) = 10, so 100 becomes 90. The attacker has to
// be passed in, as the block is tested against a hit from the front.
TEST_F(Rig, AFrontalMeleeHitOnABlockIsCutToAQuarterWithSparksNoFlashOrPainAndEndsAiming) {
  player->hitPoints = 100;
  weapon->zoomIsBlock = true;
  weapon->blockDefenseAmt = 0.75f;
  weapon->hitCancelsBlock = true;
  player->zoomed = true;
  // Sparks: every emitter under the sparks object bursts its rate, rounded.
  SceneObject& sparks = world.createObject("Sparks");
  std::vector<ParticleEmitter*> emitters;
  for (float rate : {2.4f, 3.6f}) {
    auto& e = world.createObject("Burst", &sparks).addComponent<ParticleEmitter>();
    // Stopped emitters add no particles of their own, so the live counts below come from the burst
    // alone: 2.4 gives 2 and 3.6 gives 4.
    e.stop();
    e.setEmissionRate(rate);
    emitters.push_back(&e);
  }
  player->blockParticles = sparks.handle();
  player->ApplyDamage(40, attacker, true);
  EXPECT_EQ(emitters[0]->liveCount(), 2);
  EXPECT_EQ(emitters[1]->liveCount(), 4);
  EXPECT_FLOAT_EQ(player->hitPoints, 90);
  EXPECT_TRUE(player->blockState);
  EXPECT_EQ(player->soundCount, 0) << "no pain sound on a block";
  EXPECT_FLOAT_EQ(player->lastKickAmt, 0.025f);
  EXPECT_FALSE(player->zoomed);
}

// Invulnerability guards only the number: the time of the hit is still noted and the pain sound
// still plays.
TEST_F(Rig, InvulnerableKeepsHitPointsButStillHurts) {
  player->hitPoints = 100;
  player->invulnerable = true;
  player->ApplyDamage(20, nullptr, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
  EXPECT_GT(player->timeLastDamaged, 0);
  EXPECT_EQ(player->soundCount, 1);
}

struct PainCase {
  float before, damage;
  const char* sound;
};

// The big sound depends on both the damage and the health: 31 from 100 gives it and 30 from 100
// does not, but 30 from 60 does.
TEST_F(Rig, PainSoundChoiceAndItsCooldown) {
  for (PainCase c : {PainCase{100, 31, "sounds/pain_2.wav"}, PainCase{100, 30, "sounds/pain_1.wav"},
                     PainCase{60, 30, "sounds/pain_2.wav"}}) {
    player->hitPoints = c.before;
    // Clears the cooldown left by the previous case, as no time passes between the hits of this
    // loop.
    player->gotHitTimer = -1;
    player->ApplyDamage(c.damage, nullptr, false);
    EXPECT_EQ(player->lastSound, c.sound) << c.before << " " << c.damage;
  }
  int sounds = player->soundCount;
  player->ApplyDamage(1, nullptr, false);  // within 0.5 s of the last pain
  EXPECT_EQ(player->soundCount, sounds);
}

// Halves go to the even neighbour, so 24.5 shows 24 and 25.5 shows 26. The colour is red up to 25,
// yellow up to 40 and above that the text's own colour, set in SetUp.
TEST_F(Rig, ReadoutRoundsHalvesToEvenAndColoursByHealth) {
  struct C {
    float hp;
    float shown;
    Color color;
  };
  for (C c : {C{24.5f, 24, kReadoutRed}, C{25.5f, 26, kReadoutYellow}, C{25, 25, kReadoutRed},
              C{26, 26, kReadoutYellow}, C{40, 40, kReadoutYellow},
              C{41, 41, Color{0.2f, 0.9f, 0.2f, 1}}}) {
    // One point is added and then taken by damage, so the readout is refreshed by the real damage
    // path at exactly the wanted health.
    player->hitPoints = c.hp + 1;
    player->ApplyDamage(1, nullptr, false);
    EXPECT_FLOAT_EQ(healthText->healthGui, c.shown) << c.hp;
    EXPECT_EQ(health->color, c.color) << c.hp;
  }
}

// Covers the cap (380 + 50 stops at 400), negative amounts with and without effects, and a player
// below one hit point, whom healing does not bring back.
TEST_F(Rig, HealPlayerBranches) {
  player->maximumHitPoints = 400;
  player->hitPoints = 380;
  player->HealPlayer(50, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 400);
  player->hitPoints = 100;
  player->HealPlayer(-10, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 90);
  EXPECT_EQ(player->soundCount, 1) << "a negative heal is damage with all its effects";
  player->HealPlayer(-5, true);
  EXPECT_FLOAT_EQ(player->hitPoints, 85);
  EXPECT_EQ(player->soundCount, 1);
  player->hitPoints = 0.5f;
  player->HealPlayer(50, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 0.5f);
}

// Death comes below one hit point, not at zero: 5 - 4.5 leaves 0.5, which is dead. Later damage
// and a direct call to Die must change neither the count nor the hit points.
TEST_F(Rig, DeathHappensOncePerLife) {
  player->hitPoints = 5;
  player->ApplyDamage(4.5f, nullptr, false);
  EXPECT_EQ(player->deathCount, 1);
  player->ApplyDamage(10, nullptr, false);
  player->Die();
  EXPECT_EQ(player->deathCount, 1);
  EXPECT_FLOAT_EQ(player->hitPoints, 0.5f);
}

// Twenty seconds at full hunger is more than enough to use up 6 hit points. The lower bound shows
// that the loss stops at death and does not go on for the rest of the loop.
TEST_F(Rig, StarvingRunsOnlyWhileAliveAndKillsOnce) {
  player->hitPoints = 6;
  player->usePlayerHunger = true;
  player->hungerPoints = player->maxHungerPoints;
  for (int i = 0; i < 60 * 20; ++i)
    world.runFrame(1.0f / 60);
  EXPECT_LT(player->hitPoints, 1);
  EXPECT_GT(player->hitPoints, -5) << "no penalties after death";
  EXPECT_EQ(player->deathCount, 1);
}

// The other side of the death limit: at exactly 1 the player is alive and can still be healed,
// unlike at 0.5.
TEST_F(Rig, ExactlyOneHitPointIsAlive) {
  player->hitPoints = 1;
  EXPECT_TRUE(player->alive());
  player->HealPlayer(2, false);
  EXPECT_FLOAT_EQ(player->hitPoints, 3);
}

// The numbers fit a dead zone of 0.2 with the rest stretched back to the full range: (0.6 - 0.2) /
// (1 - 0.2) = 0.5, and a full push stays 1.
TEST(InputMapping, DeadZoneAndClamp) {
  InputControl in;
  struct C {
    Vec2 stick, out;
  };
  for (C c : {C{{0.1f, 0}, {0, 0}}, C{{0, 0.6f}, {0, 0.5f}}, C{{0, 1}, {0, 1}}}) {
    Vec2 r = in.applyDeadzone(c.stick);
    EXPECT_NEAR(r.x, c.out.x, 1e-5);
    EXPECT_NEAR(r.y, c.out.y, 1e-5);
  }
}

// The four results stand for up, right, down and left, in that order. A stick pushed down and
// right at once gives no arrow.
TEST(InputMapping, DirectionArrows) {
  struct C {
    float x, y;
    int a[4];
  };
  for (C c : {C{0, 1, {1, 0, 0, 0}}, C{0.8f, 0.6f, {1, -1, -1, -1}}, C{0.8f, 0, {0, 1, 0, 0}},
              C{-0.8f, 0, {0, 0, 0, 1}}, C{0, -0.8f, {0, 0, 1, 0}}, C{0, 0, {0, 0, 0, 0}},
              C{0.8f, -0.8f, {0, 0, 0, 0}}}) {
    // The array starts unset and all four entries are compared, so arrowStates has to write each
    // of them on every call.
    int out[4];
    InputControl::arrowStates(c.x, c.y, out);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(out[i], c.a[i]) << c.x << "," << c.y << " arrow " << i;
  }
}

// Whole turns are removed before the limits apply, and the sign is kept: -400 becomes -40, not
// 320, though both lie within the limits.
TEST(InputMapping, ClampAngleKeepsTheSignOfTheRemainder) {
  EXPECT_FLOAT_EQ(SmoothMouseLook::ClampAngle(100, -85, 85), 85);
  EXPECT_FLOAT_EQ(SmoothMouseLook::ClampAngle(-400, -360, 360), -40);
  EXPECT_FLOAT_EQ(SmoothMouseLook::ClampAngle(-90, -88, 82), -88);
}

}  // namespace
}  // namespace wf
