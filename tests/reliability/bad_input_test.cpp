// Hostile and broken input (content, scripts, arguments, full disks) ends in one clear message and
// the documented exit status, without a crash, a hang or a lost byte of saved progress.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace wf::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One run of the real game on a scratch copy of the content, with a fresh data directory.
struct Trial {
  // Declared first because the two paths below are built from it, and members are initialised in
  // declaration order.
  TempDir dir;
  fs::path content = dir / "content";
  // Only a path at this point: cases that need a saved file there create the directory themselves.
  fs::path data = dir / "data";
  std::vector<std::string> args;
  // Pasted in unquoted, so it must end with its own separator, as in "unset DISPLAY; ".
  std::string shellPrefix;  // run before the game in the same shell (limits)
  bool window = false;      // a window run instead of a headless one

  // Copying the whole tree lets a case break or add files without touching the source content.
  Trial() { fs::copy(fs::path(WF_SOURCE_DIR) / "content", content, fs::copy_options::recursive); }
  // Adds a file or replaces one of the same name. Call it before run(), which only passes the path
  // on.
  void writeContent(const std::string& relative, const std::string& text) const {
    fs::create_directories((content / relative).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the game starts.
    std::ofstream(content / relative, std::ios::binary) << text;
  }
  // Throws when the file is not valid JSON, so read a file before breaking it.
  json readContent(const std::string& relative) const {
    std::ifstream in(content / relative);
    return json::parse(in);
  }
  // The script goes into a file given with --input.
  void scriptText(const std::string& text) {
    std::ofstream(dir / "input.json", std::ios::binary) << text;
    // Appends to args, so a case that assigns args as a whole must do so before it gives a script.
    args.insert(args.end(), {"--input", (dir / "input.json").string()});
  }
  // For events that json can hold as values. Text that is too deep to build that way goes to
  // scriptText directly.
  void script(const json& events) { scriptText(json{{"events", events}}.dump()); }
};

// The status stays -1 if the shell could not be started, which matches no expected status.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

// Builds one shell command from the trial, runs it to its end and returns the exit status with
// stdout and stderr merged in the order written.
Outcome run(const Trial& s) {
  std::string cmd = s.shellPrefix + shellQuote(WF_GAME_EXE) +
                    (s.window ? " --content " : " --headless --content ") +
                    shellQuote(s.content.string()) + " --data-dir " + shellQuote(s.data.string());
  // Each argument is quoted on its own, so spaces and shell characters reach the game unchanged.
  for (const auto& a : s.args)
    cmd += " " + shellQuote(a);
  // The run's output goes to a pipe read here, outside any file-size limit of the prefix.
  std::string full = "{ " + cmd + "; } 2>&1";
  Outcome out;
  // The command is quoted a second time because popen hands it to sh, which then starts bash. The
  // braces around it let the redirection cover the prefix's messages as well as the game's.
  FILE* pipe = popen(("bash -c " + shellQuote(full)).c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Reads until end of file before pclose: a game with more output than the pipe holds would
  // otherwise block on its write. The last block may be short, hence the explicit length.
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.output.append(buffer, n);
  int status = pclose(pipe);
  // A crash gives the same number by either route: bash reports a game killed by signal 11 as 139,
  // and if the shell itself was killed the sum is 128 + 11 = 139. No case expects such a status.
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

// For example, nested('[', ']', 3, "1") gives [[[1]]]. It works on plain text, so the depth costs
// the test itself no recursion.
std::string nested(char open, char close, std::size_t depth, const std::string& inner = "") {
  return std::string(depth, open) + inner + std::string(depth, close);
}

// The event is due at frame 1, which the default run of 3 frames reaches.
json invoke(const std::string& object, const std::string& component, const std::string& op,
            const json& arg) {
  return json{{"frame", 1},
              {"invoke", {{"object", object}, {"component", component}, {"op", op}, {"arg", arg}}}};
}
// The argument stays a json value so that its kind survives into the script: 2147483648 (one past
// the largest 32-bit int) stays an integer, 1e10 a floating-point number and true a boolean.
json setCoins(const json& arg) {
  return json::array({invoke("Wallet", "StoreScriptHandler", "setTotalEarnedCoins", arg)});
}

// A disk with no room left: every write past byte 0 fails (SIGXFSZ ignored, so it is an error).
constexpr const char* kFullDisk = "trap '' XFSZ; ulimit -f 0; ";

// One row of the table: prepare changes the trial before the run, then the status and the message
// are compared, then check looks at the files left behind.
struct BadInput {
  // Also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(Trial&)> prepare;
  int exitCode;
  std::string message;  // a fragment of the output
  // Empty by default, in which case the test skips it.
  std::function<void(const Trial&)> check = {};
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of BadInput. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) {
  *os << c.name;
}

class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Every row runs in its own Trial, so no row sees files or saved progress of another.
TEST_P(BadInputs, EndInOneClearMessageAndTheDocumentedStatus) {
  const BadInput& c = GetParam();
  Trial s;
  c.prepare(s);
  // A row that names neither option gets a small frame count, which bounds a run that wrongly
  // accepts its input. The search compares whole arguments, so "--frames" must be an element of
  // its own.
  if (std::find(s.args.begin(), s.args.end(), "--frames") == s.args.end() &&
      std::find(s.args.begin(), s.args.end(), "--validate") == s.args.end()) {
    s.args.insert(s.args.end(), {"--frames", "3"});
  }
  Outcome out = run(s);
  EXPECT_EQ(out.exitCode, c.exitCode) << out.output;
  EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
  // Runs while the trial is still alive, since its scratch directory holds the files to look at.
  if (c.check) c.check(s);
}

// Having this option in args also keeps the default frame count from being added.
void validate(Trial& s) {
  s.args.push_back("--validate");
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, BadInputs,
    ::testing::Values(
        // ---- the machine the game runs on
        BadInput{"WindowWithoutADisplay",
                 [](Trial& s) {
                   // All three are unset so that a developer's desktop gives the same result as a
                   // bare build machine. SDL_VIDEODRIVER could otherwise pick a driver that needs
                   // no display.
                   s.window = true;
                   s.shellPrefix = "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER; ";
                 },
                 2, "no display to open the window on"},
        // ---- limits on nesting and size
        BadInput{"DeepInvokeArgument",
                 [](Trial& s) {
                   // The argument is spliced in as text because json::dump makes one nested call
                   // per level, and 300000 of them could exhaust the test's own stack.
                   s.scriptText(
                       R"({"events": [{"frame": 1, "invoke": {"object": "Wallet", )"
                       R"("component": "StoreScriptHandler", "op": "setTotalEarnedCoins", )"
                       R"("arg": )" +
                       nested('[', ']', 300000) + "}}]}");
                 },
                 2, "nested deeper than 256 levels"},
        BadInput{"DeepTemplateChildren",
                 [](Trial& s) {
                   std::string chain;
                   // Each turn opens an object and a list, so 10000 turns make 20000 levels
                   // against the limit of 256.
                   for (int i = 0; i < 10000; ++i)
                     chain += R"({"name": "n", "children": [)";
                   chain += R"({"name": "leaf"})";
                   // Closes in the reverse order of the opening, list before object. One turn each
                   // way gives {"name": "n", "children": [{"name": "leaf"}]}.
                   for (int i = 0; i < 10000; ++i)
                     chain += "]}";
                   s.writeContent("templates/deep.json",
                                  R"({"template": "Deep", "root": )" + chain + "}");
                   validate(s);
                 },
                 1, "templates/deep.json: nested deeper than 256 levels"},
        BadInput{"DeepTemplateChildrenOnStart",
                 [](Trial& s) {
                   // Without --validate, so an ordinary start has to report it. The root is also a
                   // list where a template has an object, yet the depth is what the message must
                   // name.
                   s.writeContent("templates/deep.json", R"({"template": "Deep", "root": )" +
                                                             nested('[', ']', 5000) + "}");
                 },
                 1, "templates/deep.json: nested deeper than 256 levels"},
        BadInput{"DeepObjectInSceneList",
                 [](Trial& s) {
                   // Each level but the innermost needs a key: {"a": {"a": ... 1}}.
                   std::string deep;
                   // Objects nest through their values, so nested() with its single characters
                   // cannot build this text.
                   for (int i = 0; i < 200000; ++i)
                     deep += R"({"a": )";
                   deep += "1" + std::string(200000, '}');
                   // The deep object stands where a scene's path belongs, after a valid one. The
                   // list and the outer object add two more levels to the 200000.
                   s.writeContent("game.json",
                                  R"({"scenes": ["scenes/main_menu.json", )" + deep + "]}");
                   validate(s);
                 },
                 1, "game.json: nested deeper than 256 levels"},
        BadInput{"InputFromAnEndlessDevice",
                 [](Trial& s) {
                   // The device never reaches end of file, so reading it whole would not finish.
                   // The refusal has to come from the kind of file, before any content is read.
                   s.args = {"--input", "/dev/zero"};
                 },
                 2, "/dev/zero: not a regular file"},
        BadInput{"InputFromAPipeWithNoWriter",
                 [](Trial& s) {
                   // Opening a pipe for reading normally waits until someone opens it for writing.
                   // Nobody does here, so the game must look at the file's kind before it opens
                   // it.
                   ASSERT_EQ(mkfifo((s.dir / "fifo").c_str(), 0600), 0);
                   s.args = {"--input", (s.dir / "fifo").string()};
                 },
                 2, "fifo: not a regular file"},
        // ---- templates that create themselves
        BadInput{"RigThatSpawnsItself",
                 [](Trial& s) {
                   // Starts from the real rig, so the added component is the only thing that
                   // differs from accepted content.
                   json rig = s.readContent("templates/player/player_rig.json");
                   rig["root"]["components"].push_back(
                       {{"type", "PlayerSpawn"},
                        {"fields", {{"playerRig", "templates/player/player_rig.json"}}}});
                   // Written under the rig's own path, which closes the shortest possible cycle:
                   // the message names the same file at both ends.
                   s.writeContent("templates/player/player_rig.json", rig.dump());
                   validate(s);
                 },
                 1,
                 "template cycle templates/player/player_rig.json -> "
                 "templates/player/player_rig.json"},
        BadInput{"TwoTemplatesThatCreateEachOther",
                 [](Trial& s) {
                   // Gives the text of a template whose only component refers to the other file.
                   // The extra pair of braces around the component makes it a list of one object.
                   auto spawner = [](const std::string& other) {
                     return json{
                         {"template", "T"},
                         {"root",
                          {{"name", "R"},
                           {"components",
                            {{{"type", "PlayerSpawn"}, {"fields", {{"playerRig", other}}}}}}}}}
                         .dump();
                   };
                   // Each file is fine alone and only the pair forms a cycle. There is no
                   // --validate, so the ordinary start has to find it, and the path in the message
                   // returns to the file it began with.
                   s.writeContent("templates/a.json", spawner("templates/b.json"));
                   s.writeContent("templates/b.json", spawner("templates/a.json"));
                 },
                 1, "templates/a.json -> templates/b.json -> templates/a.json"},
        // ---- numbers out of their type's range
        BadInput{"IntArgumentPastInt", [](Trial& s) { s.script(setCoins(2147483648LL)); }, 2,
                 "input event 0: StoreScriptHandler.setTotalEarnedCoins: argument 2147483648 is "
                 "outside the range of an int"},
        BadInput{"IntArgumentPastUnsigned64",
                 [](Trial& s) { s.script(setCoins(18446744073709551615ULL)); }, 2,
                 "argument 18446744073709551615 is outside the range of an int"},
        BadInput{"IntArgumentAsExponent", [](Trial& s) { s.script(setCoins(1e10)); }, 2,
                 "StoreScriptHandler.setTotalEarnedCoins takes int (a whole number)"},
        BadInput{"FloatFieldPastFloat",
                 [](Trial& s) {
                   // 1e39 fits a double but not a float, whose largest value is about 3.4e38. The
                   // parser therefore accepts the number and the field's own range check must
                   // refuse it.
                   s.writeContent("templates/huge.json",
                                  R"({"template": "Huge", "root": {"name": "Huge", "components":
                                      [{"type": "CharacterDamage", "fields": {"hitPoints": 1e39}}]}})");
                   validate(s);
                 },
                 1,
                 "templates/huge.json: Huge: CharacterDamage.hitPoints: value 1e+39 is outside the "
                 "range "
                 "of a float"},
        // ---- the controls list of the scene list
        BadInput{"ControlsNumber",
                 [](Trial& s) {
                   // The scene list is valid in these rows, so the controls entry alone decides
                   // the result.
                   s.writeContent("game.json",
                                  R"({"scenes": ["scenes/main_menu.json"], "controls": 3})");
                   validate(s);
                 },
                 1, "game.json: controls: expected {"},
        BadInput{"ControlsList",
                 [](Trial& s) {
                   // An empty list is still the wrong kind of value and must not pass for an empty
                   // table.
                   s.writeContent("game.json",
                                  R"({"scenes": ["scenes/main_menu.json"], "controls": []})");
                   validate(s);
                 },
                 1, "found array"},
        BadInput{"ControlsText",
                 [](Trial& s) {
                   s.writeContent("game.json",
                                  R"({"scenes": ["scenes/main_menu.json"], "controls": "Jump"})");
                   validate(s);
                 },
                 1, "found string"},
        BadInput{"ControlsNull",
                 [](Trial& s) {
                   // A null that is written out is an error too, not the same as leaving the key
                   // away.
                   s.writeContent("game.json",
                                  R"({"scenes": ["scenes/main_menu.json"], "controls": null})");
                   validate(s);
                 },
                 1, "found null"},
        BadInput{"ControlsButtonsNotNames",
                 [](Trial& s) {
                   // The table itself has the right shape here and the fault is one level down, so
                   // the message carries the index of the entry.
                   s.writeContent(
                       "game.json",
                       R"({"scenes": ["scenes/main_menu.json"], "controls": {"buttons": [1]}})");
                   validate(s);
                 },
                 1, "controls.buttons[0]: expected a non-empty name"},
        // ---- output that cannot be written
        BadInput{"DumpToAFullDisk",
                 [](Trial& s) {
                   // On Linux this device opens normally and then fails every write with "No space
                   // left on device", so the error shows only when data is written or flushed.
                   s.args = {"--dump", "/dev/full"};
                 },
                 2, "cannot write /dev/full: No space left on device"},
        BadInput{"LogToAFullDisk",
                 [](Trial& s) {
                   // The rest of the message sets this row apart from the dump's, since both name
                   // the same device.
                   s.args = {"--log", "/dev/full"};
                 },
                 2, "cannot write /dev/full: No space left on device; the log file stops here"},
        BadInput{"ProfileToAFullDisk",
                 [](Trial& s) {
                   s.args = {"--profile", "/dev/full"};
                 },
                 2, "cannot write /dev/full: No space left on device; the profile"},
        // ---- saved progress on a full disk: nothing left behind, nothing lost
        BadInput{"FreshDataDirOnAFullDisk", [](Trial& s) { s.shellPrefix = kFullDisk; }, 1,
                 "nothing was left behind",
                 [](const Trial& s) { EXPECT_FALSE(fs::exists(s.data / "prefs.db")); }},
        BadInput{"UnreadableFileOnAFullDisk",
                 [](Trial& s) {
                   // Created by the test process, which is outside the limit: the prefix binds
                   // only the shell that starts the game.
                   fs::create_directories(s.data);
                   // Placeholder text that SQLite cannot open as a database, short enough to
                   // compare whole afterwards.
                   std::ofstream(s.data / "prefs.db") << "not a database";
                   s.shellPrefix = kFullDisk;
                 },
                 1, "no fresh store can be made beside it",
                 [](const Trial& s) {
                   // Reads through stream buffer iterators, which keep white space, so the
                   // comparison covers the file's exact bytes.
                   std::ifstream in(s.data / "prefs.db");
                   std::string text((std::istreambuf_iterator<char>(in)), {});
                   EXPECT_EQ(text, "not a database") << "the file is back, byte for byte";
                   // Catches a renamed copy or a half-made store that the failed attempt might
                   // leave next to the file.
                   for (const auto& e : fs::directory_iterator(s.data))
                     EXPECT_EQ(e.path().filename(), "prefs.db") << "nothing else is left";
                 }},
        // A saved file SQLite reads but will not write (a newer format byte), holding a key that
        // is not UTF-8: its writes fail, reported, and the dump still comes out.
        BadInput{"SavedFileNotWritableWithAKeyNotUtf8",
                 [](Trial& s) {
                   fs::create_directories(s.data);
                   // The copy takes the name the game opens. copy_file throws if the source is
                   // gone, so the case cannot pass without it.
                   fs::copy_file(fs::path(WF_SOURCE_DIR) /
                                     "fuzz/corpus/pref_store/newer_format_and_a_key_not_utf8.db",
                                 s.data / "prefs.db");
                   // The dump is the evidence that check reads, so it goes into the trial's own
                   // directory.
                   s.args = {"--dump", (s.dir / "dump.json").string(), "--frames", "3"};
                 },
                 0, "ignoring the entry \"MusicVolum",
                 [](const Trial& s) {
                   std::ifstream in(s.dir / "dump.json");
                   // With exceptions turned off a broken dump comes back as a discarded value,
                   // which the next line turns into an ordinary test failure.
                   json dump = json::parse(in, nullptr, false);
                   ASSERT_FALSE(dump.is_discarded());
                   // The value comes from the saved file: the bad key is skipped alone and the
                   // readable entry is still loaded.
                   EXPECT_EQ(dump["prefs"]["TotalCoinsEarned"], 550);
                 }},
        // ---- scripts: exact keys, key names and argument kinds
        BadInput{"MisspeltKeyInAnEvent",
                 [](Trial& s) {
                   // All but the last key is valid, so only a check for unknown keys can refuse
                   // the event.
                   s.scriptText(R"({"events": [{"frame": 1, "hold": "Jump", "fro": 1}]})");
                 },
                 2, "input event 0: unknown key \"fro\" in a \"hold\" event"},
        BadInput{"UnknownKeyInAnInvoke",
                 [](Trial& s) {
                   // The stray key sits inside the inner object, so the message names "invoke"
                   // where the row above names the event.
                   s.scriptText(R"({"events": [{"frame": 1, "invoke": {"object": "Wallet",
                     "component": "StoreScriptHandler", "op": "firstTimeComing", "args": 1}}]})");
                 },
                 2, "input event 0: unknown key \"args\" in \"invoke\""},
        BadInput{"UnknownKeyName",
                 [](Trial& s) { s.scriptText(R"({"events": [{"frame": 1, "key": "Escpe"}]})"); }, 2,
                 "input event 0: unknown key name \"Escpe\""},
        BadInput{"TrueForAnIntOperation", [](Trial& s) { s.script(setCoins(true)); }, 2,
                 "StoreScriptHandler.setTotalEarnedCoins takes int (a whole number)"},
        BadInput{"OneForABoolOperation",
                 [](Trial& s) {
                   // The counterpart of giving true to an int operation: neither kind is converted
                   // to the other.
                   s.script(json::array({invoke("MenuController", "MainMenuScriptHandler",
                                                "settingsDialougStatus", 1)}));
                 },
                 2, "MainMenuScriptHandler.settingsDialougStatus takes bool (true or false)"},
        BadInput{"ArgumentForAnOperationWithoutOne",
                 [](Trial& s) {
                   // invoke() writes an "arg" key whatever it is given, which is what this
                   // operation must refuse.
                   s.script(json::array({invoke("MenuController", "MainMenuScriptHandler",
                                                "showLevelSelection", 1)}));
                 },
                 2, "MainMenuScriptHandler.showLevelSelection takes no argument"},
        // ---- one number parser for every option
        BadInput{"HexadecimalFps",
                 [](Trial& s) {
                   // strtod would read 0x10 as 16, inside the allowed range, so the row holds only
                   // with a stricter parser.
                   s.args = {"--fps", "0x10"};
                 },
                 2, "--fps expects a number of frames per second in (0, 1000], got \"0x10\""},
        BadInput{"HexadecimalFrames",
                 [](Trial& s) {
                   // The row brings its own --frames, so the test adds no second, valid one that
                   // could hide the bad value.
                   s.args = {"--frames", "0x10"};
                 },
                 2, "--frames expects a whole number, got \"0x10\""},
        BadInput{"HexadecimalSeed",
                 [](Trial& s) {
                   s.args = {"--seed", "0x10"};
                 },
                 2, "--seed expects a whole number, got \"0x10\""},
        BadInput{"SignedFps",
                 [](Trial& s) {
                   // The C number functions accept a leading plus, and this parser must not.
                   s.args = {"--fps", "+30"};
                 },
                 2, "--fps expects"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Reliability, AFailedLogWriteIsReportedOnce) {
  Trial s;
  // Thirty frames give a failing log many chances to complain again. The assignment comes before
  // script(), which appends --input and would lose it the other way round.
  s.args = {"--log", "/dev/full", "--frames", "30"};
  s.script(setCoins(5));
  Outcome out = run(s);
  EXPECT_EQ(out.exitCode, 2) << out.output;
  std::size_t count = 0;
  // Each search starts one character past the last hit. Without that step find would return the
  // same place forever.
  for (std::size_t at = 0;
       (at = out.output.find("the log file stops here", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 1u) << out.output;
}

// Events listed out of order fire at their own frame or time; events due together fire in the
// order the script lists them (the last value written wins).
TEST(Reliability, ScriptedEventsFireByDueFrameThenScriptOrder) {
  // The script lists frame 20, then 0.2 seconds, frame 20 again and frame 5, with the values 30,
  // 10, 40 and 5. The log must show 5, 10, 30, 40.
  Trial s;
  json events = json::array();
  events.push_back({{"frame", 20},
                    {"invoke",
                     {{"object", "Wallet"},
                      {"component", "StoreScriptHandler"},
                      {"op", "setTotalEarnedCoins"},
                      {"arg", 30}}}});
  // Due by time instead of by frame. The expected order places it after frame 5 and before frame
  // 20.
  events.push_back({{"at", 0.2},
                    {"invoke",
                     {{"object", "Wallet"},
                      {"component", "StoreScriptHandler"},
                      {"op", "setTotalEarnedCoins"},
                      {"arg", 10}}}});
  // Shares its frame with the first event, so only the place in the list puts 40 after 30.
  events.push_back({{"frame", 20},
                    {"invoke",
                     {{"object", "Wallet"},
                      {"component", "StoreScriptHandler"},
                      {"op", "setTotalEarnedCoins"},
                      {"arg", 40}}}});
  events.push_back({{"frame", 5},
                    {"invoke",
                     {{"object", "Wallet"},
                      {"component", "StoreScriptHandler"},
                      {"op", "setTotalEarnedCoins"},
                      {"arg", 5}}}});
  s.script(events);
  // 25 frames carry the run past the last events at frame 20.
  s.args.insert(s.args.end(), {"--frames", "25", "--log", (s.dir / "log.txt").string()});
  Outcome out = run(s);
  ASSERT_EQ(out.exitCode, 0) << out.output;
  std::ifstream in(s.dir / "log.txt");
  std::vector<std::string> saved;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 tests whether the line starts with the text. The value is whatever
    // follows the last space, so a line ending in "= 30" gives "30".
    if (line.rfind("prefs: saved \"TotalCoinsEarned\" = ", 0) == 0)
      saved.push_back(line.substr(line.rfind(' ') + 1));
  }
  // Compares every save in order, so a lost, repeated or swapped event fails, not just a wrong
  // final value.
  EXPECT_EQ(saved, (std::vector<std::string>{"5", "10", "30", "40"}));
}

// A thousand spawns on one object give the scene one player, in as many frames as asked.
TEST(Reliability, AThousandPlayerSpawnsOnOneObjectMakeOnePlayer) {
  Trial s;
  json spawns = json::array();
  for (int i = 0; i < 1000; ++i) {
    spawns.push_back(
        {{"type", "PlayerSpawn"}, {"fields", {{"playerRig", "templates/player/player_rig.json"}}}});
  }
  // The scene holds a single object, which carries all thousand components.
  s.writeContent(
      "scenes/spawns.json",
      json{{"scene", "Spawns"}, {"objects", {{{"name", "Spawner"}, {"components", spawns}}}}}
          .dump());
  // Starts from the real manifest so that its other entries stay valid, and replaces only the
  // scene list.
  json manifest = s.readContent("game.json");
  manifest["scenes"] = {"scenes/spawns.json"};
  s.writeContent("spawns.json", manifest.dump());
  // --content now names a file instead of a directory. This must follow the writes above, which
  // join their paths onto content.
  s.content /= "spawns.json";
  s.args = {"--frames", "60", "--dump", (s.dir / "dump.json").string()};
  Outcome out = run(s);
  ASSERT_EQ(out.exitCode, 0) << out.output;
  std::ifstream in(s.dir / "dump.json");
  json dump = json::parse(in);
  // Shows that the run went through all the frames asked for and did not stop early.
  EXPECT_EQ(dump["frame"], 60);
  int players = 0;
  // A set drops equal values, so a thousand references to one player leave a single entry.
  std::set<json> pointedAt;
  for (const auto& o : dump["objects"]) {
    players += o["name"] == "Player";
    for (const auto& c : o["components"]) {
      if (c["type"] == "PlayerSpawn") pointedAt.insert(c["fields"]["player"]);
    }
  }
  EXPECT_EQ(players, 1);
  EXPECT_EQ(pointedAt.size(), 1u) << "every spawn points at the one player";
  // A thousand null references would also leave one entry, so the size alone does not prove that
  // there is a player.
  EXPECT_FALSE(pointedAt.begin()->is_null());
}

}  // namespace
}  // namespace wf::test
