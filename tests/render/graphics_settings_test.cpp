// The graphics settings in a real window: with "Shadows" off the renderer draws no shadow pass,
// and with it on (the default) it does, in the first mission's first seconds.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/game_run.h"

namespace wf::test {
namespace {

using nlohmann::json;

// The shadow draw calls of the last frame of a window run of the first mission.
long long shadowDrawCalls(const std::vector<json>& settingsTaps) {
  TempDir dir;
  copyNavMeshes(navMeshSeed(), dir / "data/navcache");
  std::vector<json> events = settingsTaps;
  events.push_back({{"at", 3.0}, {"tap", "PlayButton"}});
  events.push_back({{"at", 3.2}, {"tap", "LevelButton0"}});
  dir.write("input.json", json{{"events", events}}.dump());
  std::string cmd =
      "xvfb-run -a -s '-screen 0 640x360x24' env LIBGL_ALWAYS_SOFTWARE=1 "
      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
      shellQuote(WF_GAME_EXE) + " --window 640x360 --fps 20 --frames 120" + " --data-dir " +
      shellQuote((dir / "data").string()) + " --input " +
      shellQuote((dir / "input.json").string()) + " --profile " +
      shellQuote((dir / "profile.csv").string()) + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return -1;
  std::ifstream in(dir / "profile.csv");
  std::string header, line, last;
  std::getline(in, header);
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  auto column = [](const std::string& row, std::size_t index) {
    std::stringstream cells(row);
    std::string cell;
    for (std::size_t i = 0; std::getline(cells, cell, ','); ++i)
      if (i == index) return cell;
    return std::string();
  };
  std::stringstream names(header);
  std::string name;
  for (std::size_t i = 0; std::getline(names, name, ','); ++i)
    if (name == "shadow_draw_calls") return std::stoll(column(last, i));
  return -1;
}

TEST(GraphicsSettings, ShadowsOffDrawsNoShadowPass) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb)";
  EXPECT_GT(shadowDrawCalls({}), 0);
  EXPECT_EQ(shadowDrawCalls({{{"at", 2.2}, {"tap", "SettingsButton"}},
                             {{"at", 2.4}, {"tap", "ShadowsDown"}},
                             {{"at", 2.5}, {"tap", "ShadowsDown"}},
                             {{"at", 2.6}, {"tap", "GameSettingBack"}}}),
            0);
}

}  // namespace
}  // namespace wf::test
