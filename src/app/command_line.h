// The executable's command line (a contract that tests and tools rely on).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wf {

struct CommandLine {
  bool headless = false;
  float fps = 60;
  bool fpsGiven = false;  // a window run with --fps steps at that fixed rate too
  std::optional<std::uint64_t> frames;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  std::filesystem::path inputFile;
  std::filesystem::path recordFile;
  int botMission = 0;  // --bot N: the player bot plays mission N (1-10)
  int botRounds = 1;   // --bot-rounds K: ... K times, going home in between
  std::optional<std::uint64_t> seed;
  std::filesystem::path dumpFile;
  std::filesystem::path screenshotFile;
  std::filesystem::path profileFile;
  std::filesystem::path logFile;
  int windowWidth = 1280, windowHeight = 720;  // --window WxH
  std::string shadows;  // --shadows off|low|high; empty: the content's or the renderer's own
  // --service KEY=VALUE, in order: how the local outside services answer (over services.json).
  std::vector<std::string> serviceSettings;
  bool validate = false;
  bool help = false;
};

// False with a message for the user when an argument is unknown or its value is bad.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
const char* usageText();
std::filesystem::path defaultDataDir();
// A window can be shown: an X or Wayland display is set, or SDL was given a video driver.
bool displayAvailable();
// What to say when a window run finds no display.
const char* noDisplayText();
std::filesystem::path defaultContentDir(const char* argv0);

}  // namespace wf
