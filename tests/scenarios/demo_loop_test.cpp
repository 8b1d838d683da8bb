// The demo content end to end through the command line: scenes that load each other, a
// template created at run time, a routine that writes a saved value, a survivor.
#include "support/game_run.h"

namespace wf::test {
namespace {

// Runs the game executable on a small demo content folder and judges it by exit status, printed
// text and the dump of its final state. The tests go through runDemo, which adds the content
// folder to the arguments; the validation test calls runGame itself because it needs a changed
// copy of that folder. Each test starts with an empty data folder, and runs share saved values
// only where a test passes the same folder twice. Frame counts stand for game time at 60 frames a
// second, so they decide which scene is on when the dump is taken.
const std::filesystem::path kDemoContent =
    std::filesystem::path(WF_SOURCE_DIR) / "tests/fixtures/demo_content";

// The demo lives in its own content folder, beside the game's.
GameRun runDemo(const std::filesystem::path& dataDir, std::vector<std::string> args,
                const nlohmann::json& script = nullptr) {
  // The arguments are taken by value, so the caller's list, such as a BadRun row, stays unchanged.
  args.push_back("--content");
  args.push_back(kDemoContent.string());
  return runGame(dataDir, args, script);
}

TEST(DemoLoop, TwoMinutesOfPlayCycleTheScenesAndKeepOneSurvivor) {
  TempDir data;
  GameRun run = runDemo(data.path(), {"--frames", "600"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.dump["frame"], 600);
  // The tolerance allows for rounding in the summed frame times; 600 frames at 60 a second make 10
  // s.
  EXPECT_NEAR(run.dump["time"].get<double>(), 10.0, 1e-3);
  // DemoStart lasts 1.5 s and DemoArena 2 s: at 10 s the third visit of DemoStart is on.
  EXPECT_EQ(run.dump["scenes"], nlohmann::json::array({"DemoArena"}));
  EXPECT_EQ(run.countNamed("Survivor"), 1u) << "later copies remove themselves";
  // One round of both scenes takes 3.5 s, so the third DemoArena runs from 8.5 s to 10.5 s and is
  // on at the end. Three visits to each scene make the 6 that the one survivor has counted.
  EXPECT_EQ(run.field("Survivor", "DemoSurvivor", "scenesSeen"), 6);
  EXPECT_GE(run.dump["prefs"]["DemoVisits"].get<int>(), 5);
}

// The run lasts 45 frames, or 0.75 s, which is less than the 1.5 s DemoStart takes by itself. Only
// the tap can therefore have brought DemoArena on. The invoke at frame 5 starts a second routine
// beside the scene's own, hence two visits.
TEST(DemoLoop, ScriptedTapInvokeAndDumpedFields) {
  TempDir data;
  nlohmann::json script = {
      {"events",
       {{{"frame", 5},
         {"invoke", {{"object", "Director"}, {"component", "DemoDirector"}, {"op", "runScene"}}}},
        {{"at", 0.6}, {"tap", "NextButton"}}}}};
  GameRun run = runDemo(data.path(), {"--frames", "45"}, script);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The tap at 0.6 s loads DemoArena at the end of the frame after the press.
  EXPECT_EQ(run.dump["scenes"], nlohmann::json::array({"DemoArena"}));
  // The survivor was made in the scene that ended, so finding it here shows that it outlives a
  // scene load.
  EXPECT_NE(run.object("Survivor"), nullptr);
  EXPECT_EQ(run.object("Crate"), nullptr) << "the crate belonged to the scene that ended";
  // Both routines in DemoStart wrote the counter before the tap.
  EXPECT_EQ(run.dump["prefs"]["DemoVisits"], 2);
}

// Each run lasts 1 s, too short to reach a second DemoStart, so each adds one visit. The second
// run can only show 2 if it read the first one's value from the shared data folder.
TEST(DemoLoop, SavedValuesOutliveTheProcess) {
  TempDir data;
  ASSERT_EQ(runDemo(data.path(), {"--frames", "60"}).exitCode, 0);
  GameRun second = runDemo(data.path(), {"--frames", "60"});
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(second.dump["prefs"]["DemoVisits"], 2);
  EXPECT_TRUE(std::filesystem::exists(data / "prefs.db"));
}

TEST(DemoLoop, TheDumpShowsTheCrateTemplateWithItsFields) {
  TempDir data;
  // At 40 frames, about 0.67 s, DemoStart is still on; a run long enough to leave the scene would
  // lose the crate.
  GameRun run = runDemo(data.path(), {"--frames", "40"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto* crate = run.object("Crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ((*crate)["tag"], "Wood");
  EXPECT_EQ((*crate)["position"], nlohmann::json::array({0.0, 2.0, 3.0}));
  EXPECT_EQ(run.field("Director", "DemoDirector", "spawnedCrate"), "Crate");
  // The child is addressed by its path below the crate. Its angle depends on elapsed time, so the
  // test asks only that it has turned.
  EXPECT_TRUE(run.field("Crate/Lid", "DemoSpinner", "turnedDegrees").get<double>() > 0);
}

struct BadRun {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> args;
  nlohmann::json script;
  // In the rows below, 2 stands for a command line, script or recording path refused as such, and
  // 3 for a well-formed event that names something the running game does not have.
  int exitCode;
  // Matched as a substring of the combined output, so a row may give only the telling part of the
  // line.
  const char* message;
};

class BadRuns : public ::testing::TestWithParam<BadRun> {};

TEST_P(BadRuns, EndWithOneClearMessageAndAFailingStatus) {
  TempDir data;
  const BadRun& c = GetParam();
  GameRun run = runDemo(data.path(), c.args, c.script);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
}

// The nested braces build JSON: a list made up only of pairs that start with a string becomes an
// object, and other lists become arrays. The extra pair around a lone event is what makes "events"
// an array. Events are numbered from 0 in the messages, so MissingOperation, whose second event is
// the bad one, expects "input event 1".
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadRuns,
    ::testing::Values(
        BadRun{"Frames", {"--frames", "ten"}, nullptr, 2, "--frames expects a whole number"},
        BadRun{"Fps", {"--fps", "0"}, nullptr, 2, "--fps expects"},
        BadRun{"Unknown", {"--bogus"}, nullptr, 2, "unknown argument \"--bogus\""},
        BadRun{
            "Shadows", {"--shadows", "medium"}, nullptr, 2, "--shadows expects off, low or high"},
        BadRun{"MissingObject",
               {"--frames", "10"},
               {{"events", {{{"frame", 2}, {"tap", "NoSuchButton"}}}}},
               3,
               "input event 0: no active object named \"NoSuchButton\""},
        BadRun{"MissingOperation",
               {"--frames", "10"},
               {{"events",
                 {{{"frame", 1}, {"key", "Escape"}},
                  {{"frame", 3},
                   {"invoke",
                    {{"object", "Director"}, {"component", "DemoDirector"}, {"op", "fly"}}}}}}},
               3,
               "input event 1: DemoDirector has no operation \"fly\""},
        BadRun{"UnknownControl",
               {"--frames", "10"},
               {{"events", {{{"at", 0}, {"hold", "Teleport"}, {"for", 1}}}}},
               3,
               "no control button \"Teleport\""},
        BadRun{"RecordedLengthOfNothing",
               {"--frames", "10"},
               {{"events", {{{"frame", 1}, {"hold", "Fire"}, {"frames", 0}}}}},
               2,
               "input event 0: \"frames\" must be a whole number >= 1"},
        BadRun{"TwoLengths",
               {"--frames", "10"},
               {{"events", {{{"frame", 1}, {"hold", "Fire"}, {"frames", 2}, {"for", 1}}}}},
               2,
               "input event 0: give \"for\" or \"frames\", not both"},
        BadRun{"PointerKind",
               {"--frames", "10"},
               {{"events", {{{"frame", 1}, {"pointer", "click"}, {"id", 1}}}}},
               2,
               "input event 0: \"pointer\" is \"down\", \"move\", \"up\" or \"leave\""},
        BadRun{"PressOfNothing",
               {"--frames", "10"},
               {{"events", {{{"frame", 2}, {"press", "Nowhere/Button"}}}}},
               3,
               "input event 0: no object \"Nowhere/Button\" to press"},
        BadRun{"RecordingNowhere",
               {"--frames", "10", "--record", "/nonexistent-dir/rec.json"},
               nullptr,
               2,
               "cannot record the input: cannot open /nonexistent-dir/rec.json"},
        BadRun{"MalformedScript",
               {"--frames", "10"},
               {{"events", {{{"at", 0}}}}},
               2,
               "input event 0: give exactly one of"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DemoLoop, ValidateNamesTheBrokenFileAndField) {
  TempDir content;
  // The broken template goes into a copy, so the fixture folder shared with the other tests stays
  // intact.
  std::filesystem::copy(kDemoContent, content.path(), std::filesystem::copy_options::recursive);
  content.write("templates/broken.json",
                R"({"template": "Broken", "root": {"name": "B", "components": [
                     {"type": "DemoSpinner", "fields": {"degreesPerSecond": "fast"}}]}})");
  TempDir data;
  // runDemo would add a second --content that points to the unbroken folder, so runGame is called
  // directly.
  GameRun run = runGame(data.path(), {"--validate", "--content", content.path().string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("templates/broken.json: B: DemoSpinner.degreesPerSecond: expected a "
                            "number, found string"),
            std::string::npos)
      << run.output;
  // A normal run on that content refuses to start and leaves the saved data alone.
  GameRun refused = runGame(data.path(), {"--frames", "5", "--content", content.path().string()});
  EXPECT_EQ(refused.exitCode, 1);
  // Both runs used this data folder, so the check also shows that --validate created no saved
  // data.
  EXPECT_FALSE(std::filesystem::exists(data / "prefs.db"));
}

}  // namespace
}  // namespace wf::test
