// The player bot plays through the controls only; what it does is input like a person's, so a
// recording of its run replays to the same world without it.
#include <fstream>
#include <sstream>

#include "engine/prefs/sqlite_pref_store.h"
#include "support/game_run.h"

namespace wf::test {
namespace {

using nlohmann::json;

TEST(Bot, FightsInMissionOneAndItsRecordedRunReplaysWithoutIt) {
  TempDir first, second, scratch;
  const std::string recording = (scratch / "bot.json").string();
  GameRun played = runGame(
      first.path(), {"--bot", "1", "--seed", "5", "--frames", "2400", "--record", recording});
  ASSERT_EQ(played.exitCode, 0) << played.output;
  // It reached the mission from the menu by taps and brought enemies down with the gun.
  EXPECT_NE(played.output.find("bot: mission 1 unfinished"), std::string::npos) << played.output;
  EXPECT_EQ(played.dump["scenes"], json::array({"Gameplay"}));
  int down = 0;
  for (int k = 0; k < 3; ++k) {
    json hp =
        played.field("Mission1/Enemies/Enemy" + std::to_string(k), "CharacterDamage", "hitPoints");
    down += hp.is_number() && hp.get<double>() <= 0;
  }
  EXPECT_GE(down, 1) << played.output;

  GameRun replayed =
      runGame(second.path(), {"--seed", "5", "--frames", "2400", "--input", recording});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_EQ(played.dump, replayed.dump) << "the recording of the bot's run went another way";
}

// From the menu to the complete screen through the controls alone; the run ends there with
// status 0 and the bot's line. The ad networks answer, as on a phone with a connection: the bot
// closes their ads and takes the video offer when the countdown runs out.
TEST(Bot, FinishesMissionOneFromAFreshInstall) {
  TempDir data;
  GameRun run = runGame(data.path(), {"--bot", "1", "--seed", "1", "--frames", "15000", "--service",
                                      "ads.video.fill=true"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("bot: mission 1 complete"), std::string::npos) << run.output;
  EXPECT_EQ(run.dump["prefs"]["TotalLevelsUnlocked"], 1) << "the next mission opened";
}

// A player whose save has reached mission 9 (the save is written as the game keeps it).
TEST(Bot, FinishesMissionNineFromASaveThatReachedIt) {
  TempDir data;
  {
    auto prefs = SqlitePrefStore::open(data.path(), {});
    ASSERT_TRUE(prefs);
    ASSERT_TRUE(prefs->setInt("TotalLevelsUnlocked", 8));
  }
  GameRun run = runGame(data.path(), {"--bot", "9", "--seed", "1", "--frames", "15000"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("bot: mission 9 complete"), std::string::npos) << run.output;
}

TEST(Bot, RefusesAMissionOrARoundCountThatCannotBePlayed) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--bot", "11"}, "--bot expects a mission number from 1 to 10"},
      {{"--bot", "1", "--bot-rounds", "0"}, "--bot-rounds expects a number of rounds from 1"},
  };
  for (const Case& c : cases) {
    TempDir data;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames", "1"});
    GameRun run = runGame(data.path(), args);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace wf::test
