// The player on the test level, through the command line with scripted input and the dump.
#include "support/game_run.h"

namespace wf::test {
namespace {

// Each test builds a list of input events, runs the game for a number of frames and reads the
// player's fields from the dump at the end. Events are timed in seconds and the run in frames, 60
// to the second. The tests assert the exit code before they read fields, so a failed run reports
// its output.
nlohmann::json placeAt(double at, const char* spot) {
  return {{"at", at},
          {"invoke",
           {{"object", "Testbed"},
            {"component", "PlayerTestbed"},
            {"op", "placePlayerAt"},
            {"arg", spot}}}};
}

GameRun play(int frames, nlohmann::json events) {
  TempDir data;
  std::string content = std::string(WF_SOURCE_DIR) + "/content/testbed.json";
  return runGame(data.path(), {"--frames", std::to_string(frames), "--content", content},
                 {{"events", events}});
}

// The conversion throws if the field is not a number, so a wrong field name fails the test instead
// of passing as zero.
double walkerNumber(const GameRun& run, const char* field) {
  return run.field("Player", "FPSRigidBodyWalker", field).get<double>();
}

TEST(PlayerTestbed, WalksAtFourAndSprintsAtNine) {
  // The hold lasts from 1 s to 4 s and the run ends at 3 s, so the dump catches the player still
  // at full speed.
  GameRun walk = play(180, {{{"at", 1}, {"hold", "Forward"}, {"for", 3}}});
  ASSERT_EQ(walk.exitCode, 0) << walk.output;
  EXPECT_NEAR(walk.field("Player", "FPSRigidBodyWalker", "velocity")[2].get<double>(), 4, 0.01);
  // A reload press on the way: the weapon starts no reload, so the sprint goes on.
  GameRun sprint = play(180, {{{"at", 1}, {"hold", "Forward"}, {"for", 3}},
                              {{"at", 1.1}, {"hold", "Sprint"}, {"for", 3}},
                              {{"at", 2}, {"hold", "Reload"}, {"for", 0.05}}});
  ASSERT_EQ(sprint.exitCode, 0) << sprint.output;
  EXPECT_NEAR(sprint.field("Player", "FPSRigidBodyWalker", "velocity")[2].get<double>(), 9, 0.01);
  EXPECT_EQ(sprint.field("Player", "FPSRigidBodyWalker", "cancelSprint"), false);
}

TEST(PlayerTestbed, FallDamageFromSixMetresOnlyAndNeverIntoWater) {
  struct C {
    const char* spot;
    double hp;
  };
  // From 100 hit points the six metre drop costs 12; the other two spots must cost none. The run
  // leaves 3.5 s after the placement to land.
  for (C c : {C{"Drop6", 88}, C{"Drop5", 100}, C{"DropWater", 100}}) {
    GameRun run = play(240, {placeAt(0.5, c.spot)});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NEAR(run.field("Player", "FPSPlayer", "hitPoints").get<double>(), c.hp, 1e-3) << c.spot;
  }
}

TEST(PlayerTestbed, StaminaRunsOutOnceAndRefillsAfterTheWait) {
  // 5 s of sprint from 1.1 s: out at about 6.1 s, refilled 3 s after the sprint stopped.
  GameRun out = play(60 * 7, {{{"at", 1}, {"hold", "Forward"}, {"for", 8}},
                              {{"at", 1.1}, {"hold", "Sprint"}, {"for", 8}}});
  ASSERT_EQ(out.exitCode, 0) << out.output;
  EXPECT_FALSE(out.field("Player", "FPSRigidBodyWalker", "sprintActive").get<bool>());
  EXPECT_TRUE(out.field("Player", "FPSRigidBodyWalker", "staminaDepleted").get<bool>());
  EXPECT_EQ(out.field("Player", "FPSPlayer", "lastSound"), "sounds/catch_breath.wav");
  // The same events run longer: the sprint stops near 6.1 s and the 3 s wait ends near 9.1 s,
  // inside these ten seconds.
  GameRun back = play(60 * 10, {{{"at", 1}, {"hold", "Forward"}, {"for", 8}},
                                {{"at", 1.1}, {"hold", "Sprint"}, {"for", 8}}});
  ASSERT_EQ(back.exitCode, 0) << back.output;
  EXPECT_NEAR(walkerNumber(back, "staminaForSprintAmt"), 5, 1e-3);
  EXPECT_EQ(back.field("Player", "FPSPlayer", "soundCount"), 1) << "catch breath once";
}

}  // namespace
}  // namespace wf::test
