// Mission 5's jeep in the real game, headless: it drives toward its target on the navigation
// mesh, the mountain trigger stops it for good, its destruction counts the mission's step, and the
// wreck takes its place 5 s later where the jeep stood.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/prefs/sqlite_pref_store.h"
#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using json = nlohmann::json;

// Mission 5 from the menu; its first two stages ended so the jeep's stage is on from 6.4 s.
std::vector<json> jeepStage() {
  std::vector<json> events = {at(2.2, {{"tap", "PlayButton"}}), at(2.4, {{"tap", "LevelButton4"}})};
  for (double t = 6.0; t <= 40.0; t += 0.5)
    events.push_back(invoke(t, "GameplayController", "GameplayScript_Handler", "OkB"));
  for (int k = 0; k < 3; ++k)
    events.push_back(invoke(6.2, "Mission5/Enemies/JungleEnemy" + std::to_string(k),
                            "CharacterDamage", "ApplyDamage", 250.0));
  for (int k = 0; k < 5; ++k)
    events.push_back(invoke(6.4, "Mission5/Objectives/Objective1/CityWild" + std::to_string(k),
                            "CharacterDamage", "ApplyDamage", 250.0));
  return events;
}

GameRun play(double seconds, std::vector<json> events) {
  TempDir dir;
  {
    auto store = SqlitePrefStore::open(dir / "data", {});
    if (store) store->setInt("TotalLevelsUnlocked", 9);
  }
  return runGame(dir / "data", {"--frames", std::to_string(std::lround(seconds * 60))},
                 json{{"events", events}});
}

std::vector<double> position(const GameRun& run, const std::string& path) {
  const json* o = run.object(path);
  return o ? (*o)["position"].get<std::vector<double>>() : std::vector<double>{};
}

const char* kJeep = "Mission5/Objectives/Objective2/Jeep";

TEST(MissionFiveJeep, DrivesOnTheMeshUntilTheMountainStopsItAndStaysStopped) {
  GameRun early = play(9, jeepStage());
  GameRun stopped = play(25, jeepStage());
  GameRun later = play(30, jeepStage());
  ASSERT_EQ(stopped.exitCode, 0) << stopped.output;
  auto start = position(early, kJeep), end = position(stopped, kJeep),
       after = position(later, kJeep);
  ASSERT_EQ(end.size(), 3u);
  auto mountain = position(stopped, "Mission5/Objectives/Objective2/MountainTrigger");
  EXPECT_TRUE(stopped.field(kJeep, "NavMeshAgent", "onNavMesh").get<bool>());
  EXPECT_TRUE(stopped.field(kJeep, "NavMeshAgent", "stopped").get<bool>());
  EXPECT_EQ(stopped.field(kJeep, "NavMeshAgent", "speed"), 0.0);
  // The trigger box is 8 m deep along the road: the jeep's front stops at its near face.
  double travelled = std::hypot(end[0] - start[0], end[2] - start[2]);
  EXPECT_GT(travelled, 5) << "drove toward its target";
  EXPECT_LT(std::hypot(end[0] - mountain[0], end[2] - mountain[2]), 5.5)
      << "stopped at the mountain";
  EXPECT_LT(std::hypot(after[0] - end[0], after[2] - end[2]), 0.05) << "stays stopped";
}

TEST(MissionFiveJeep, ItsDestructionIsTheStepAndTheWreckReplacesItFiveSecondsLater) {
  std::vector<json> events = jeepStage();
  events.push_back(invoke(20.0, kJeep, "ExplosiveObject", "ApplyDamage", 1000.0));
  GameRun burning = play(24.5, events);
  GameRun wrecked = play(25.5, events);
  ASSERT_EQ(wrecked.exitCode, 0) << wrecked.output;
  EXPECT_EQ(burning.field(kJeep, "JeepNavMeshScript", "ChangeNavMesh"), 1);
  EXPECT_TRUE((*burning.object(kJeep + std::string("/Smoke")))["active"].get<bool>());
  EXPECT_EQ(burning.countNamed("JeepWreck"), 0u);
  EXPECT_EQ(wrecked.object(kJeep), nullptr) << "the jeep is gone after 5 s";
  ASSERT_EQ(wrecked.countNamed("JeepWreck"), 1u);
  auto pose = burning.field(kJeep, "JeepNavMeshScript", "wreckPosition").get<std::vector<double>>();
  for (const auto& o : wrecked.dump["objects"]) {
    if (o["name"] != "JeepWreck") continue;
    auto p = o["position"].get<std::vector<double>>();
    EXPECT_NEAR(p[0], pose[0], 1e-3);
    EXPECT_NEAR(p[2], pose[2], 1e-3);
  }
  // Steps: the jungle, the city's animals and the jeep; the city boss still stands.
  EXPECT_EQ(wrecked.field("Mission5", "LevelModel_Handler", "Totall_Objective"), 1);
  EXPECT_TRUE((*wrecked.object("Mission5/Objectives/Objective3"))["active"].get<bool>());
}

// The rig's effects, wherever the level puts the player.
const json* effectsOf(const GameRun& run) {
  for (const auto& o : run.dump["objects"])
    for (const auto& c : o["components"])
      if (c["type"] == "WeaponEffects") return &c;
  return nullptr;
}

TEST(MissionFiveJeep, ItsChargeBurnsFiveSecondsThenBlowsUpWhereItStoodAsTheWreckComes) {
  std::vector<json> events = jeepStage();
  events.push_back(invoke(20.0, kJeep, "ExplosiveObject", "ApplyDamage", 1000.0));
  // (The step's dialog holds the world for a moment: game time runs a little behind.)
  GameRun burning = play(24.5, events);
  GameRun blown = play(25.6, events);
  ASSERT_EQ(blown.exitCode, 0) << blown.output;
  // Shot to pieces: the charge is spent at once, the blast waits for the jeep to burn out.
  EXPECT_EQ(burning.field(kJeep, "ExplosiveObject", "detonated"), true);
  EXPECT_EQ(burning.field("Jeep Blast", "ExplosiveObject", "explosions"), 0);
  ASSERT_TRUE(effectsOf(burning) && effectsOf(blown));
  EXPECT_EQ((*effectsOf(burning))["fields"]["explosionsShown"], 0);
  EXPECT_EQ(blown.countNamed("JeepWreck"), 1u);
  EXPECT_EQ((*effectsOf(blown))["fields"]["explosionsShown"], 1);
  EXPECT_GT((*effectsOf(blown))["fields"]["explosionLightLeft"].get<double>(), 0) << "lit";
  // Where the jeep stood: the explosion object is moved to the jeep's middle.
  auto pose = burning.field(kJeep, "JeepNavMeshScript", "wreckPosition").get<std::vector<double>>();
  const json* fire = nullptr;
  for (const auto& o : blown.dump["objects"])
    if (o["name"] == "Explosion") fire = &o;
  ASSERT_TRUE(fire);
  EXPECT_NEAR((*fire)["position"][0].get<double>(), pose[0], 0.5);
  EXPECT_NEAR((*fire)["position"][2].get<double>(), pose[2], 0.5);
  // The blast reaches what stands by the road, but the city boss waits in his square beyond its
  // reach, and the jeep's step is not counted a second time.
  const std::string boss = "Mission5/Objectives/Objective2/CityBoss";
  EXPECT_GT(blown.field("Jeep Blast", "ExplosiveObject", "receiversDamaged").get<int>(), 0);
  GameRun later = play(32, events);
  EXPECT_GT(later.field(boss, "CharacterDamage", "hitPoints").get<double>(), 0);
  EXPECT_EQ(later.field("Mission5", "LevelModel_Handler", "Totall_Objective"),
            burning.field("Mission5", "LevelModel_Handler", "Totall_Objective"));
  EXPECT_EQ(later.countNamed("Jeep Blast"), 0u) << "the blast's carrier goes once its sound ends";
  EXPECT_EQ(later.countNamed("JeepWreck"), 1u);
}

}  // namespace
}  // namespace wf::test
