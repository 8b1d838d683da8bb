// Where the player stands when a mission opens: at its level's PlayerStart, facing its heading
// with the view turned the same way, or, in a level without one, at the gameplay scene's spawn.
#include <cmath>
#include <fstream>

#include "engine/prefs/sqlite_pref_store.h"
#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Pose {
  double x, y, z, yaw;
};

const json* objectWith(const GameRun& run, const std::string& component) {
  for (const json& o : run.dump["objects"])
    for (const json& c : o["components"])
      if (c["type"] == component) return &o;
  return nullptr;
}

// Mission 6 opened from a save that reached it; the dump is taken on the second frame the
// player exists (the gameplay scene starts at frame 146 after the taps).
GameRun openMissionSix(const fs::path& content) {
  TempDir data;
  {
    auto prefs = SqlitePrefStore::open(data.path(), {});
    EXPECT_TRUE(prefs && prefs->setInt("TotalLevelsUnlocked", 9));
  }
  json script = {{"events", {tap(2.2, "PlayButton"), tap(2.4, "LevelButton5")}}};
  return runGame(data.path(), {"--content", content.string(), "--frames", "148"}, script);
}

void expectPlayerAt(const GameRun& run, const Pose& want) {
  const json* player = objectWith(run, "FPSPlayer");
  const json* look = objectWith(run, "SmoothMouseLook");
  ASSERT_TRUE(player && look) << run.output;
  const json& p = (*player)["position"];
  EXPECT_NEAR(p[0].get<double>(), want.x, 0.01);
  EXPECT_NEAR(p[1].get<double>(), want.y, 0.05) << "it may have begun to settle";
  EXPECT_NEAR(p[2].get<double>(), want.z, 0.01);
  EXPECT_NEAR((*player)["rotation"][1].get<double>(), want.yaw, 0.1);
  EXPECT_NEAR((*look)["rotation"][1].get<double>(), want.yaw, 0.1);
  double lookYaw = 0;
  for (const json& c : (*look)["components"])
    if (c["type"] == "SmoothMouseLook") lookYaw = c["fields"]["rotationX"].get<double>();
  EXPECT_NEAR(std::remainder(lookYaw - want.yaw, 360.0), 0, 0.1) << "the view looks the same way";
}

TEST(PlayerStart, TheMissionsPlayerStartsAtItsLevelsMarkFacingItsWay) {
  const fs::path content = fs::path(WF_SOURCE_DIR) / "content";
  GameRun run = openMissionSix(content);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const json* mark = run.object("Mission6/PlayerStart");
  ASSERT_TRUE(mark) << "mission 6 has its start";
  const json& p = (*mark)["position"];
  // The mark is on the ground; the rig's origin stands 1.02 m above it.
  expectPlayerAt(run, {p[0].get<double>(), p[1].get<double>() + 1.02, p[2].get<double>(),
                       (*mark)["rotation"][1].get<double>()});
  // The level names it; the gameplay scene's own spawn stands elsewhere.
  EXPECT_GT(std::hypot(p[0].get<double>() - 10, p[2].get<double>() - 5), 1);
}

TEST(PlayerStart, ALevelWithoutOneKeepsTheGameplaySpawn) {
  TempDir copy;
  fs::copy(fs::path(WF_SOURCE_DIR) / "content", copy.path(), fs::copy_options::recursive);
  const fs::path level = copy.path() / "levels" / "mission_06.json";
  json data = json::parse(std::ifstream(level));
  json& children = data["root"]["children"];
  for (auto it = children.begin(); it != children.end(); ++it) {
    if ((*it)["name"] == "PlayerStart") {
      children.erase(it);
      break;
    }
  }
  std::ofstream(level) << data.dump(1);
  GameRun run = openMissionSix(copy.path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(run.object("Mission6/PlayerStart"));
  expectPlayerAt(run, {10, 1.02, 5, 90});  // the scene's PlayerSpawn
}

}  // namespace
}  // namespace wf::test
