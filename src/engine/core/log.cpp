#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <memory>

namespace wf::log {
namespace {

struct LogState {
  std::vector<Line> lines;
  std::unique_ptr<std::ofstream> file;
  bool echoInfo = false;
  bool echoErrors = true;
};

LogState& state() {
  static LogState s;
  return s;
}

void append(Level level, std::string_view text) {
  auto& s = state();
  s.lines.push_back({level, std::string(text)});
  const char* prefix = level == Level::Error ? "error: " : "";
  if ((level == Level::Error && s.echoErrors) || (level == Level::Info && s.echoInfo)) {
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
  if (s.file) {
    *s.file << prefix << text << '\n';
    s.file->flush();
  }
}

}  // namespace

void info(std::string_view text) {
  append(Level::Info, text);
}
void error(std::string_view text) {
  append(Level::Error, text);
}
void notice(std::string_view text) {
  append(Level::Info, text);
  if (!state().echoInfo) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}
void refused(std::string_view who, std::string_view setter, std::string_view value,
             std::string_view why) {
  error(std::string(who) + ": " + std::string(setter) + " refused " + std::string(value) + ": " +
        std::string(why));
}
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
const std::vector<Line>& lines() {
  return state().lines;
}
void clear() {
  state().lines.clear();
}

bool writeTo(const std::filesystem::path& file) {
  auto& s = state();
  s.file.reset();
  if (file.empty()) return true;
  auto out = std::make_unique<std::ofstream>(file, std::ios::app);
  if (!*out) return false;
  s.file = std::move(out);
  return true;
}

void setEcho(bool infoToStderr, bool errorsToStderr) {
  state().echoInfo = infoToStderr;
  state().echoErrors = errorsToStderr;
}

bool contains(std::string_view fragment) {
  for (const auto& line : state().lines) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace wf::log
