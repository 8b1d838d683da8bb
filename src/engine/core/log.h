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
// A run-time setter that keeps its old value says so, always in this form (an error line):
//   <who>: <setter> refused <value>: <why>
void refused(std::string_view who, std::string_view setter, std::string_view value,
             std::string_view why);
// A number as messages show it: no trailing zeros.
std::string number(double v);

const std::vector<Line>& lines();
void clear();
// Lines also go to this file (appended); an empty path stops that.
bool writeTo(const std::filesystem::path& file);
// A write to that file failed (reported once on stderr); the run should end with an error.
bool fileFailed();
// A trace line for the log file only (nothing kept in memory, nothing on stderr): the record of
// each saved preference, which tools check after a crash.
void toFileOnly(std::string_view text);
// Headless runs and tests keep stderr for errors only.
void setEcho(bool infoToStderr, bool errorsToStderr);
bool contains(std::string_view fragment);

}  // namespace wf::log
