// --validate refuses a mission whose stage waits for more deaths than are bound to it, with the
// line naming the level, the object and the field, and the exit status of broken content.
#include <fstream>

#include "support/game_run.h"

namespace wf::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(MissionValidate, AStageThatWaitsForADeathNeverBoundIsBrokenContent) {
  TempDir data, copy;
  fs::copy(fs::path(WF_SOURCE_DIR) / "content", copy.path(), fs::copy_options::recursive);
  const fs::path level = copy.path() / "levels" / "mission_08.json";
  json mission = json::parse(std::ifstream(level));
  // The lookout's death no longer reaches the script: the camp never opens.
  for (json& group : mission["root"]["children"])
    if (group["name"] == "Enemies")
      for (json& c : group["children"][0]["components"])
        if (c["type"] == "CharacterDamage") c["fields"].erase("onDie");
  std::ofstream(level) << mission.dump(1);
  GameRun run = runGame(data.path(), {"--validate", "--content", copy.path().string()});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("levels/mission_08.json: Mission8/Objectives/Objective0/Camp2: "
                            "LevelModel_Handler.M8Obj3Activation: acts at count 4 of CountM8, "
                            "but 3 events are bound to its chain up to it (M8Obj3Activation 3)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("content error(s)"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace wf::test
