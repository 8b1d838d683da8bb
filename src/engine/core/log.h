// The engine's debug log: two levels, every line kept in memory so tests and dumps can read it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wf::log {

enum class Level { Info, Error };

struct Line {
  Level level;
  std::string text;
};

void info(std::string_view text);
void error(std::string_view text);
// An info line the person at the terminal should see even when info lines are not echoed.
void notice(std::string_view text);

const std::vector<Line>& lines();
void clear();
// Lines also go to this file (appended); an empty path stops that.
bool writeTo(const std::filesystem::path& file);
// Headless runs and tests keep stderr for errors only.
void setEcho(bool infoToStderr, bool errorsToStderr);
bool contains(std::string_view fragment);

}  // namespace wf::log
