// NPCs on the fixture places of tests/fixtures/ai: the real game, headless, with the real player
// rig, physics and navigation. Sight and hearing run the game executable with a scripted shot;
// the longer fights run the same engine in this process so a test can watch them frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "combat/damage.h"
#include "combat/enemies.h"
#include "combat/monster_triggers.h"
#include "combat/move_triggers.h"
#include "combat/npc_attack.h"
#include "combat/npc_registry.h"
#include "combat/spawn_points.h"
#include "combat/waves.h"
#include "engine/animation/animator_component.h"
#include "engine/audio/audio_components.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/runtime/engine.h"
#include "engine/ui/widgets.h"
#include "mission/pickups.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "registration/registration.h"
#include "support/game_run.h"

namespace wf::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

fs::path place(const std::string& name) {
  return fs::path(WF_SOURCE_DIR) / "tests/fixtures/ai" / (name + ".json");
}

// ---- sight and hearing, through the game executable ------------------------------------------

struct Perceived {
  const char* npc;
  bool hasTarget;
  bool visible;
  bool behind;
  bool heard;
};

struct SightCase {
  const char* name;
  bool playerFires;
  std::vector<Perceived> expected;
};

class Sight : public ::testing::TestWithParam<SightCase> {};

TEST_P(Sight, GuardsSeeOnlyInViewAndRangeAndHearShotsWithinHearing) {
  TempDir data;
  json events = json::array();
  if (GetParam().playerFires) events.push_back({{"at", 3.0}, {"hold", "Fire"}, {"for", 0.3}});
  GameRun run = runGame(data.path(), {"--frames", "300", "--content", place("guard").string()},
                        json{{"events", events}});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const Perceived& p : GetParam().expected) {
    SCOPED_TRACE(p.npc);
    EXPECT_EQ(!run.field(p.npc, "AI", "target").is_null(), p.hasTarget);
    EXPECT_EQ(run.field(p.npc, "AI", "targetVisible"), p.visible);
    EXPECT_EQ(run.field(p.npc, "AI", "playerIsBehind"), p.behind);
    EXPECT_EQ(run.field(p.npc, "AI", "heardPlayer"), p.heard);
    if (p.hasTarget) {
      EXPECT_EQ(run.field(p.npc, "AI", "target"), "Player");
    }
  }
  // The one that saw the player opened fire.
  EXPECT_GT(run.field("Seen", "AI", "shotsStarted").get<int>(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Guard, Sight,
    ::testing::Values(
        // In view within 30 m: seen. Behind the wall: offered by the registry, not seen. Facing
        // away: the player is behind it. 40 m away: out of range, not even a candidate.
        SightCase{"quiet",
                  false,
                  {{"Seen", true, true, false, false},
                   {"Walled", true, false, false, false},
                   {"Turned", true, false, true, false},
                   {"Far", false, false, false, false}}},
        // A pistol shot: everyone within 30 m hears it, the wall and the back turned do not
        // matter; 40 m is beyond hearing.
        SightCase{"shot",
                  true,
                  {{"Seen", true, true, false, true},
                   {"Walled", true, false, false, true},
                   {"Turned", true, true, false, true},
                   {"Far", false, false, false, false}}}),
    [](const ::testing::TestParamInfo<SightCase>& p) { return std::string(p.param.name); });

// ---- fights watched frame by frame -----------------------------------------------------------

class NpcPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    registerAll();
    log::clear();
  }
  void TearDown() override {
    if (engine_) engine_->world().clearQuietly();
    engine_.reset();
  }

  void open(const std::string& name) {
    copyNavMeshes(navMeshSeed(), data_.path() / "navcache");
    EngineOptions o;
    o.headless = true;
    o.contentDir = place(name);
    o.dataDir = data_.path();
    o.memoryPrefs = true;
    o.seed = 7;
    engine_ = std::make_unique<Engine>(o);
    installEngineSystems(*engine_);
    std::string error;
    ASSERT_TRUE(engine_->start(error)) << error;
    frames(2);
    copyNavMeshes(data_.path() / "navcache", navMeshSeed());
  }
  World& world() { return engine_->world(); }
  Engine& engine() { return *engine_; }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      engine_->runFrame(1.0f / 60);
  }
  void seconds(double s) { frames(static_cast<int>(std::lround(s * 60))); }
  template <class T>
  T& on(const std::string& path) {
    SceneObject* o = world().findPath(path);
    T* c = o ? o->getComponent<T>() : nullptr;
    if (!c) ADD_FAILURE() << "no " << path;
    return *c;
  }
  Vec3 playerPos() {
    FPSPlayer* p = world().findComponent<FPSPlayer>();
    return p ? p->transform().position() : Vec3{};
  }
  static float flat(Vec3 a, Vec3 b) {
    a.y = b.y = 0;
    return (a - b).length();
  }

 private:
  TempDir data_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(NpcPlace, AChaserRunsInToItsShootingRangeAndFiresBursts) {
  open("chase");
  AI& ai = on<AI>("Chaser");
  NPCAttack& gun = on<NPCAttack>("Chaser");
  const float start = flat(ai.transform().position(), playerPos());
  std::vector<int> bursts;
  float distanceAtFirstShot = -1;
  int lastShots = 0;
  std::set<int> animStates;
  Animator* anim = ai.getComponent<Animator>();
  ASSERT_TRUE(anim);
  for (int f = 0; f < 60 * 15; ++f) {
    frames(1);
    animStates.insert(anim->getInt("AnimState"));
    if (gun.totalShots > 0 && distanceAtFirstShot < 0)
      distanceAtFirstShot = flat(ai.transform().position(), playerPos());
    if (gun.shotsFired == 0 && lastShots > 0) bursts.push_back(lastShots);
    lastShots = gun.shotsFired;
  }
  EXPECT_GT(start, 20.0f);
  ASSERT_GT(distanceAtFirstShot, 0) << "it never fired";
  EXPECT_LE(distanceAtFirstShot, ai.shootRange + 0.5f) << "fired before closing in";
  EXPECT_LE(flat(ai.transform().position(), playerPos()), ai.shootRange + 0.5f);
  ASSERT_GE(bursts.size(), 2u);
  for (int b : bursts) {
    EXPECT_GE(b, gun.burstShots);
    EXPECT_LE(b, gun.burstShots + gun.randomShots - 1);
  }
  EXPECT_GT(gun.playerHits, 0);
  // Idle, running in, attacking; and the footsteps of the run.
  EXPECT_EQ(animStates, (std::set<int>{0, 2, 3}));
  EXPECT_GT(ai.footstepsPlayed, 0);
  // It shouted on noticing the player and barked through the fight.
  EXPECT_TRUE(ai.alertTaunt);
  ASSERT_TRUE(ai.vocalFx.get());
  EXPECT_NE(ai.vocalFx.get()->clip.path.find("npc_"), std::string::npos);
  EXPECT_GT(ai.lastTauntTime, 0);
}

TEST_F(NpcPlace, ACrouchingPlayerIsOfferedOnlyWithinTheSneakRange) {
  open("guard");
  // Crouched from the start: 30 m x 0.4 = 12 m, and the nearest guard stands just beyond.
  engine().input().setButtonSource("Crouch", "test", true);
  seconds(3);
  FPSRigidBodyWalker* walker = world().findComponent<FPSRigidBodyWalker>();
  ASSERT_TRUE(walker && walker->crouched);
  for (const char* n : {"Seen", "Walled", "Turned", "Far"})
    EXPECT_FALSE(on<AI>(n).target) << n;
}

TEST_F(NpcPlace, AShotNpcLooksSixTimesAsFarForSixSeconds) {
  open("guard");
  AI& far = on<AI>("Far");
  seconds(3);
  ASSERT_FALSE(far.target) << "40 m is out of its 30 m range";
  on<CharacterDamage>("Far").ApplyDamageAmount(10);
  seconds(1.5);
  EXPECT_FLOAT_EQ(far.attackRangeAmt, 6 * far.attackRange);
  EXPECT_EQ(far.target, world().findComponent<FPSPlayer>()->object().handle());
  EXPECT_TRUE(far.targetVisible);
}

TEST_F(NpcPlace, HitsFallOffWithDistanceAsTheInaccuracyGives) {
  open("hitrate");
  seconds(40);
  NPCAttack& near = on<NPCAttack>("Near");
  NPCAttack& far = on<NPCAttack>("FarShooter");
  ASSERT_GE(near.totalShots, 20);
  ASSERT_GE(far.totalShots, 20);
  const double nearRate = double(near.playerHits) / near.totalShots;
  const double farRate = double(far.playerHits) / far.totalShots;
  // Within 2.5 m the aim is not spread at all.
  EXPECT_GE(nearRate, 0.9) << near.playerHits << "/" << near.totalShots;
  EXPECT_LT(farRate, nearRate - 0.25) << far.playerHits << "/" << far.totalShots;
  EXPECT_GT(farRate, 0.0) << "a metre of spread still lands some at 20 m";
}

TEST_F(NpcPlace, TwoFactionsPlacedApartFightEachOther) {
  open("factions");
  seconds(25);
  int redHits = 0, blueHits = 0;
  float redLost = 0, blueLost = 0;
  for (const char* n : {"Red0", "Red1"}) {
    redHits += on<NPCAttack>(n).characterHits;
    redLost += on<CharacterDamage>(n).initialHitPoints - on<CharacterDamage>(n).hitPoints;
  }
  for (const char* n : {"Blue0", "Blue1"}) {
    blueHits += on<NPCAttack>(n).characterHits;
    blueLost += on<CharacterDamage>(n).initialHitPoints - on<CharacterDamage>(n).hitPoints;
  }
  EXPECT_GT(redHits, 0);
  EXPECT_GT(blueHits, 0);
  EXPECT_GT(redLost, 0);
  EXPECT_GT(blueLost, 0);
  // Nobody turned on the player, who stood out of everyone's range.
  for (const char* n : {"Red0", "Red1", "Blue0", "Blue1"})
    EXPECT_NE(on<AI>(n).target, on<AI>(n).playerObj) << n;
  // The NPC that rolled itself away is gone and was never listed.
  EXPECT_EQ(world().findPath("Absent"), nullptr);
  for (const Handle<AI>& h : on<NPCRegistry>("NPC Manager").Npcs)
    if (AI* ai = h.get()) {
      EXPECT_NE(ai->object().name(), "Absent");
    }
}

TEST_F(NpcPlace, PatrolsWalkTheirRouteThereAndBackOrOnceToItsEnd) {
  open("patrol");
  AI& walker = on<AI>("Walker");
  AI& oneWay = on<AI>("OneWay");
  std::vector<std::string> walked, once;
  auto note = [](std::vector<std::string>& log, const AI& ai) {
    SceneObject* wp = ai.curWayPoint.get();
    std::string name = wp ? wp->name() : "-";
    if (log.empty() || log.back() != name) log.push_back(name);
  };
  for (int f = 0; f < 60 * 40 && walked.size() < 6; ++f) {
    frames(1);
    note(walked, walker);
    note(once, oneWay);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"A", "B", "C", "B", "A", "B"}));
  EXPECT_EQ(once, (std::vector<std::string>{"A", "B", "C"}));
  // At the end of its route it stands guard there.
  EXPECT_TRUE(oneWay.isRoutineRunning("StandWatch"));
  EXPECT_LE(flat(oneWay.transform().position(), world().findPath("Once/C")->transform().position()),
            oneWay.pickNextDestDist);
  EXPECT_GT(walker.footstepsPlayed, 0) << "patrols are heard walking";
}

TEST_F(NpcPlace, AFollowerStaysWithThePlayerThenWalksToAMoveOrder) {
  open("follower");
  AI& buddy = on<AI>("Buddy");
  seconds(3);
  EXPECT_LE(flat(buddy.transform().position(), playerPos()), 2 * buddy.pickNextDestDist + 0.5f);
  NPCRegistry& registry = on<NPCRegistry>("NPC Manager");
  SceneObject* point = world().findPath("MovePoint");
  ASSERT_TRUE(World::invoke(registry, "MoveFolowingNpcs", Value(point->handle())));
  EXPECT_FALSE(buddy.followPlayer);
  EXPECT_TRUE(buddy.orderedMove);
  seconds(10);
  EXPECT_LE(flat(buddy.transform().position(), point->transform().position()),
            buddy.pickNextDestDist + 0.5f);
}

TEST_F(NpcPlace, TheUseCommandTogglesFollowingAtMostTwiceASecond) {
  open("follower");
  AI& buddy = on<AI>("Buddy");
  seconds(2);
  ASSERT_TRUE(buddy.followPlayer);
  ASSERT_TRUE(World::invoke(buddy, "CommandNPC"));
  EXPECT_FALSE(buddy.followPlayer) << "told to stay";
  ASSERT_TRUE(World::invoke(buddy, "CommandNPC"));
  EXPECT_FALSE(buddy.followPlayer) << "a second use within 0.5 s is ignored";
  seconds(0.6);
  ASSERT_TRUE(World::invoke(buddy, "CommandNPC"));
  EXPECT_TRUE(buddy.followPlayer);
  EXPECT_EQ(buddy.commandsReceived, 2);
}

TEST_F(NpcPlace, AFollowerOrderedAboutTooOftenTellsItsJokeInsteadOfAnswering) {
  open("follower");
  AI& buddy = on<AI>("Buddy");
  AudioSource* voice = buddy.vocalFx.get();
  ASSERT_TRUE(voice);
  buddy.jokeActivate = 3;
  seconds(2);
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(World::invoke(buddy, "CommandNPC"));
    lines.push_back(voice->clip.path);
    seconds(0.6);
  }
  // Stay, follow, and the third order gets the joke; the orders still count.
  EXPECT_NE(lines[0].find("friend_stay"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("friend_follow"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("friend_joke"), std::string::npos) << lines[2];
  EXPECT_EQ(buddy.jokesTold, 1);
  EXPECT_EQ(buddy.commandsReceived, 3);
  EXPECT_FALSE(buddy.followPlayer);
}

TEST_F(NpcPlace, ALeadChainSendsTheGuideOnOneLegAtATime) {
  open("lead");
  AI& guide = on<AI>("Guide");
  SceneObject* second = world().findPath("Trigger2");
  ASSERT_TRUE(second);
  frames(1);
  EXPECT_TRUE(guide.leadPlayer);
  EXPECT_FALSE(guide.followOnUse) << "a guide cannot be told to follow";
  const Vec3 leg1 = world().findPath("Leg1")->transform().position();
  const Vec3 leg2 = world().findPath("Leg2")->transform().position();
  bool secondShown = false, reachedLeg1 = false, leftLeg1Early = false;
  for (int f = 0; f < 60 * 20; ++f) {
    frames(1);
    secondShown = secondShown || second->activeSelf();
    const bool atLeg1 = flat(guide.transform().position(), leg1) < guide.pickNextDestDist;
    reachedLeg1 = reachedLeg1 || atLeg1;
    // The second leg waits for the first to be walked.
    if (!reachedLeg1 && guide.startPosition == leg2) leftLeg1Early = true;
  }
  EXPECT_TRUE(secondShown);
  EXPECT_TRUE(reachedLeg1);
  EXPECT_FALSE(leftLeg1Early);
  EXPECT_LE(flat(guide.transform().position(), leg2), guide.pickNextDestDist + 0.5f);
  EXPECT_FALSE(guide.followed);
  // Both legs are done: each trigger hid itself once its leg was walked.
  EXPECT_FALSE(world().findPath("Trigger1")->activeSelf());
  EXPECT_FALSE(second->activeSelf());
  EXPECT_TRUE(on<MoveTrigger>("Trigger1").rotated);
  EXPECT_TRUE(second->getComponent<MoveTrigger>()->rotated);
}

TEST_F(NpcPlace, ATakenWeaponCaseComesBackAfterItsDelay) {
  open("weaponspawn");
  WeaponSpawn& spawn = on<WeaponSpawn>("CaseSpawn");
  frames(1);
  ASSERT_EQ(spawn.spawns, 1) << "the first case is there on the first frame";
  SceneObject* first = spawn.gunInstance.get();
  ASSERT_TRUE(first);
  ASSERT_TRUE(World::invoke(*first->getComponent<WeaponPickup>(), "PickUpItem"));
  frames(2);
  EXPECT_FALSE(spawn.gunInstance.get()) << "taken";
  seconds(1.5);
  EXPECT_FALSE(spawn.gunInstance.get()) << "not back before its 2 s";
  seconds(1);
  SceneObject* again = spawn.gunInstance.get();
  ASSERT_TRUE(again);
  EXPECT_EQ(spawn.spawns, 2);
  EXPECT_LT((again->transform().position() - spawn.transform().position()).length(), 0.01f);
  EXPECT_TRUE(again->getComponent<WeaponPickup>());
}

TEST_F(NpcPlace, AFriendThePlayerKeepsHurtingTurnsOnThePlayer) {
  open("follower");
  AI& buddy = on<AI>("Buddy");
  CharacterDamage& health = on<CharacterDamage>("Buddy");
  seconds(2);
  // Down to 60 %: the hit that took it there was taken at full health, so no grudge yet.
  health.ApplyDamageAmount(0.4f * health.initialHitPoints);
  seconds(1);
  EXPECT_FALSE(buddy.playerAttacked);
  EXPECT_EQ(buddy.shotsStarted, 0);
  // The next hit is taken below 65 %.
  health.ApplyDamageAmount(1);
  EXPECT_TRUE(buddy.playerAttacked);
  seconds(4);
  EXPECT_EQ(buddy.target, world().findComponent<FPSPlayer>()->object().handle());
  EXPECT_GT(buddy.shotsStarted, 0) << "it shoots back";
}

TEST_F(NpcPlace, TrapsRevealTheirHiddenNpcs) {
  open("traps");
  // The player stood in the zone from the start: the ambush is out and the zone gone.
  frames(5);
  EXPECT_EQ(world().findPath("Zone"), nullptr);
  EXPECT_TRUE(world().findPath("Ambush0")->activeSelf());
  EXPECT_TRUE(world().findPath("Ambush1")->activeSelf());
  SceneObject* hidden = world().findPath("Hidden");
  EXPECT_FALSE(hidden->activeSelf());
  ASSERT_TRUE(World::invoke(on<MonsterItemTrap>("Chest"), "ActivateObject"));
  EXPECT_TRUE(hidden->activeSelf());
  seconds(3);
  // Revealed NPCs start as placed ones do: they join the registry and notice the player.
  EXPECT_EQ(on<NPCRegistry>("NPC Manager").Npcs.size(), 3u);
  EXPECT_TRUE(on<AI>("Ambush0").targetVisible);
}

TEST_F(NpcPlace, ASpawnerStopsAtItsLimits) {
  open("spawner");
  NPCSpawner& spawner = on<NPCSpawner>("Spawner");
  seconds(5);
  EXPECT_EQ(spawner.spawnedNpcAmt, 2) << "two may live at once";
  ASSERT_EQ(spawner.Npcs.size(), 2u);
  // The route has two points, so there is no point at list index 2 to send them to.
  EXPECT_TRUE(log::contains("past the 2 points"));
  spawner.Npcs[0].get()->getComponent<CharacterDamage>()->ApplyDamageAmount(1000);
  seconds(3);
  EXPECT_EQ(spawner.spawnedNpcAmt, 3) << "a death makes room for one more";
  for (const Handle<AI>& h : std::vector<Handle<AI>>(spawner.Npcs))
    h.get()->getComponent<CharacterDamage>()->ApplyDamageAmount(1000);
  seconds(5);
  EXPECT_EQ(spawner.spawnedNpcAmt, 3) << "three in all";
  EXPECT_TRUE(spawner.Npcs.empty());
}

TEST_F(NpcPlace, ARecycledNpcComesBackFromItsSpawnerAliveInsteadOfANewOne) {
  open("den");
  NPCSpawner& den = on<NPCSpawner>("Den");
  NPCRegistry& registry = on<NPCRegistry>("NPC Manager");
  seconds(1);
  ASSERT_EQ(den.Npcs.size(), 1u);
  AI* first = den.Npcs[0].get();
  ASSERT_TRUE(first);
  const ObjectHandle body = first->object().handle();
  for (int life = 0; life < 3; ++life) {
    SCOPED_TRACE(life);
    AI* wolf = den.Npcs.empty() ? nullptr : den.Npcs[0].get();
    ASSERT_TRUE(wolf);
    ASSERT_EQ(wolf->object().handle(), body) << "the same wolf each time";
    wolf->recycleNpcObjOnDeath = true;
    CharacterDamage& health = *wolf->getComponent<CharacterDamage>();
    EXPECT_FLOAT_EQ(health.hitPoints, health.initialHitPoints);
    EXPECT_GT(health.initialHitPoints, 0);
    seconds(1.5);
    EXPECT_TRUE(wolf->isRoutineRunning("Patrol") || wolf->isRoutineRunning("StandWatch") ||
                wolf->isRoutineRunning("AttackTarget"))
        << "it thinks again";
    EXPECT_EQ(std::count(registry.Npcs.begin(), registry.Npcs.end(), Handle<AI>(*wolf)), 1);
    health.ApplyDamageAmount(1000);
    // Kept, switched off, until the den's next spawn (at once: its delay has long passed).
    EXPECT_FALSE(body.get()->activeSelf());
    EXPECT_EQ(den.pooledNpcs.size(), 1u);
    EXPECT_EQ(std::count(registry.Npcs.begin(), registry.Npcs.end(), Handle<AI>(*wolf)), 0);
    seconds(1);
  }
  EXPECT_EQ(den.npcsReused, 3);
  EXPECT_EQ(den.spawnedNpcAmt, 4);
  EXPECT_EQ(world().findComponents<AI>(true).size(), 1u) << "no new wolves were made";
  EXPECT_TRUE(body.get()->activeSelf());
}

TEST_F(NpcPlace, AWaveRunCountsItsWavesAndWrapsToTheFirst) {
  open("waves");
  WaveManager& waves = on<WaveManager>("Waves");
  FPSPlayer* player = world().findComponent<FPSPlayer>();
  ASSERT_TRUE(player);
  Text* warmup = player->warmupUiObj.get()->getComponent<Text>();
  ASSERT_TRUE(warmup);
  frames(1);
  EXPECT_EQ(warmup->text, "Warmup Time : 1");
  std::vector<int> numbers;
  std::set<std::string> texts;
  int started = 0;
  std::map<const AI*, double> seen;
  for (int f = 0; f < 60 * 90 && numbers.size() < 4; ++f) {
    frames(1);
    texts.insert(warmup->text);
    if (waves.wavesStarted != started) {
      started = waves.wavesStarted;
      numbers.push_back(waves.waveNumber);
    }
    // The player shoots each hunter a second after it appears.
    for (const Handle<AI>& h : std::vector<Handle<AI>>(on<NPCSpawner>("WaveSpawner").Npcs)) {
      AI* ai = h.get();
      if (!ai) continue;
      auto [it, fresh] = seen.emplace(ai, world().clock().time);
      if (!fresh && world().clock().time > it->second + 1)
        ai->getComponent<CharacterDamage>()->ApplyDamageAmount(1000);
    }
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_TRUE(texts.count("INCOMING WAVE")) << "the spawners opened without a start sound";
  EXPECT_TRUE(texts.count("WAVE COMPLETE"));
  // The manager whose table is short for its spawners ends its mode instead of reading past it.
  WaveManager& shortWaves = on<WaveManager>("ShortWaves");
  EXPECT_TRUE(shortWaves.stopped);
  EXPECT_TRUE(on<NPCSpawner>("ShortSpawnerA").pauseSpawning);
  EXPECT_EQ(on<NPCSpawner>("ShortSpawnerA").spawnedNpcAmt, 0);
  EXPECT_TRUE(log::contains("fewer entries than its 2 spawners"));
}

}  // namespace
}  // namespace wf::test
