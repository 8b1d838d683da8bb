// The examples in README.md and docs/content.md run as written: their scripts, their command
// lines and the worked example of a new mission, on the real executable and a copy of the content.
#include <filesystem>
#include <regex>

#include "support/game_run.h"

namespace wf::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Block {
  std::string language;
  std::string text;
};

std::vector<Block> codeBlocks(const std::string& file) {
  std::ifstream in(std::string(WF_SOURCE_DIR) + "/" + file);
  std::vector<Block> blocks;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (!inside) blocks.push_back({line.substr(3), ""});
      inside = !inside;
    } else if (inside) {
      blocks.back().text += line + "\n";
    }
  }
  return blocks;
}

// The first JSON block that contains `marker`.
json jsonBlock(const std::string& file, const std::string& marker) {
  for (const Block& b : codeBlocks(file)) {
    if (b.language == "json" && b.text.find(marker) != std::string::npos)
      return json::parse(b.text, nullptr, false);
  }
  return json();
}

// The game's command lines of a file's shell blocks (comments dropped), for runs that end on
// their own: `./play` builds and then starts the same executable.
std::vector<std::string> commandLines(const std::string& file) {
  std::vector<std::string> lines;
  for (const Block& b : codeBlocks(file)) {
    if (!b.language.empty()) continue;
    std::istringstream in(b.text);
    for (std::string line; std::getline(in, line);) {
      line = line.substr(0, line.find('#'));
      while (!line.empty() && line.back() == ' ')
        line.pop_back();
      bool game =
          line.find("build/bin/wildfront") != std::string::npos || line.rfind("./play ", 0) == 0;
      bool ends = line.find("--frames") != std::string::npos ||
                  line.find("--validate") != std::string::npos;
      if (game && ends) lines.push_back(line);
    }
  }
  return lines;
}

// The documented line with the executable, the output files, the script and the content put
// in the test's own places; saved data always goes to the test's folder.
std::string localised(std::string line, const TempDir& dir, const std::string& content = "") {
  line = std::regex_replace(line, std::regex("^\\./play "), "build/bin/wildfront ");
  line = std::regex_replace(line, std::regex("build/bin/wildfront"), shellQuote(WF_GAME_EXE));
  line = std::regex_replace(line, std::regex("/tmp/[a-z]+\\.(json|png)"),
                            (dir.path() / "out.$1").string());
  line = std::regex_replace(line, std::regex(" run\\.json"), " " + (dir / "run.json").string());
  line += " --data-dir " + shellQuote((dir / "data").string());
  if (!content.empty()) line += " --content " + shellQuote(content);
  return line;
}

GameRun runLine(const std::string& line, const TempDir& dir) {
  copyNavMeshes(navMeshSeed(), dir / "data/navcache");
  GameRun run;
  FILE* pipe = popen(("cd " + shellQuote(WF_SOURCE_DIR) + " && " + line + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    run.output.append(buffer, n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(dir / "out.json");
  if (in) run.dump = json::parse(in, nullptr, false);
  return run;
}

bool hasXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

TEST(DocsExamples, TheReadmesCommandsAndScriptRun) {
  std::vector<std::string> lines = commandLines("README.md");
  ASSERT_GE(lines.size(), 4u) << "the headless run, --validate, the script's run, the screenshot";
  json script = jsonBlock("README.md", "\"events\"");
  ASSERT_TRUE(script.is_object()) << "the scripted-input example parses";
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    if (line.find("xvfb-run") != std::string::npos && !hasXvfb()) continue;
    TempDir dir;
    dir.write("run.json", script.dump());
    // A window run's desktop libraries keep buffers for the process's life; leaks of the game's
    // own are found by the headless runs.
    std::string command = localised(line, dir);
    if (line.find("xvfb-run") != std::string::npos)
      command = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " + command;
    GameRun run = runLine(command, dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    if (line.find("run.json") != std::string::npos) {
      // The script opens the first mission and shoots its first enemy dead.
      EXPECT_EQ(run.dump["scenes"], json::array({"Gameplay"})) << run.output;
      EXPECT_EQ(run.field("Mission1/Enemies/Enemy0", "CharacterDamage", "hitPoints"), 0);
    }
  }
}

// Copies the content and makes the four changes the worked example asks for.
void addTheWorkedMission(const fs::path& content, const json& level) {
  fs::copy(std::string(WF_SOURCE_DIR) + "/content", content, fs::copy_options::recursive);
  std::ofstream(content / "levels/mission_11.json") << level.dump(1);
  auto edit = [&](const std::string& file, auto change) {
    std::ifstream in(content / file);
    json scene = json::parse(in);
    change(scene);
    std::ofstream(content / file) << scene.dump(1);
  };
  auto find = [](json& objects, const std::string& name) -> json& {
    for (json& o : objects) {
      if (o["name"] == name) return o;
    }
    throw std::runtime_error("no object " + name);
  };
  auto fields = [](json& object, const std::string& type) -> json& {
    for (json& c : object["components"]) {
      if (c["type"] == type) return c["fields"];
    }
    throw std::runtime_error("no component " + type);
  };
  edit("scenes/gameplay.json", [&](json& scene) {
    fields(find(scene["objects"], "GameplayController"), "GameplayScript_Handler")["Levels"]
        .push_back("levels/mission_11.json");
  });
  edit("scenes/main_menu.json", [&](json& scene) {
    fields(find(scene["objects"], "Wallet"), "StoreScriptHandler")["rewardPerLevels"].push_back(
        120);
    json& list =
        find(find(find(scene["objects"], "MenuCanvas")["children"], "LevelSelection")["children"],
             "LevelsParent")["children"];
    json button = list.back();
    button["name"] = "LevelButton10";
    for (json& binding : fields(button, "Button")["onClick"]) {
      if (binding["op"] == "selectLevel") binding["arg"] = 10;
    }
    fields(button, "UiRect")["offsetMin"] = {-100, -360};
    fields(button, "UiRect")["offsetMax"] = {100, -200};
    list.push_back(button);
  });
}

TEST(DocsExamples, TheWorkedMissionValidatesAndPlaysToItsEnd) {
  json level = jsonBlock("docs/content.md", "\"template\": \"Mission11\"");
  ASSERT_TRUE(level.is_object()) << "the worked example parses";
  json script = jsonBlock("docs/content.md", "\"events\"");
  ASSERT_TRUE(script.is_object()) << "its scripted run parses";
  json object = jsonBlock("docs/content.md", "\"name\": \"Crate\"");
  ASSERT_TRUE(object.is_object()) << "the object example parses";

  TempDir dir;
  const fs::path content = dir / "content";
  addTheWorkedMission(content, level);
  // The object example, as the root of a template of its own.
  std::ofstream(content / "templates/crate.json") << json{{"template", "Crate"}, {"root", object}};
  dir.write("run.json", script.dump());

  std::vector<std::string> lines = commandLines("docs/content.md");
  ASSERT_EQ(lines.size(), 1u) << "the scripted run";
  GameRun validate =
      runLine(localised("build/bin/wildfront --validate", dir, content.string()), dir);
  EXPECT_EQ(validate.exitCode, 0) << validate.output;
  EXPECT_NE(validate.output.find("content OK"), std::string::npos) << validate.output;

  GameRun played = runLine(localised(lines[0], dir, content.string()), dir);
  ASSERT_EQ(played.exitCode, 0) << played.output;
  EXPECT_EQ(played.dump["prefs"]["SelectedLevel"], 10);
  EXPECT_EQ(played.field("Mission11/Sentry", "CharacterDamage", "hitPoints"), 0);
  const json* complete = played.object("GameplayCanvas/CompleteScreen");
  ASSERT_NE(complete, nullptr);
  EXPECT_TRUE((*complete)["active"].get<bool>()) << "one objective: the mission is complete";
  EXPECT_EQ(played.dump["prefs"]["TotalCoinsEarned"], 50 + 120);
}

// The error line the docs show is the one the game prints for that mistake.
TEST(DocsExamples, TheDocumentedErrorLineIsWhatTheGameSays) {
  std::string example;
  for (const Block& b : codeBlocks("docs/content.md")) {
    if (b.text.find("expected a whole number") != std::string::npos) example = b.text;
  }
  ASSERT_FALSE(example.empty());
  example.pop_back();  // the block's last line break
  TempDir dir;
  fs::copy(std::string(WF_SOURCE_DIR) + "/content", dir / "content", fs::copy_options::recursive);
  std::ifstream in(dir / "content/levels/mission_03.json");
  json mission = json::parse(in);
  for (json& c : mission["root"]["components"]) {
    if (c["type"] == "LevelModel_Handler") c["fields"]["Totall_Objective"] = "five";
  }
  std::ofstream(dir / "content/levels/mission_03.json") << mission.dump(1);
  GameRun run =
      runLine(localised("build/bin/wildfront --validate", dir, (dir / "content").string()), dir);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find(example), std::string::npos) << example << "\n---\n" << run.output;
}

}  // namespace
}  // namespace wf::test
