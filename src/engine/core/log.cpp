/*
 * Keeps one process-wide log behind free functions. info(), error(), notice() and refused() pass
 * through append(), which stores the line, echoes it to stderr if its level's flag is on, then
 * offers it to the optional file. toFileOnly() goes straight to that last step. The file exists
 * only between a successful writeTo() and the next writeTo() or failed write.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <memory>

#include "engine/core/output_file.h"

namespace wf::log {
namespace {

struct LogState {
  std::vector<Line> lines;
  std::unique_ptr<OutputFile> file;
  bool fileFailed = false;
  bool echoInfo = false;
  bool echoErrors = true;
};

LogState& state() {
  // Built on first use, so code that logs during static initialisation finds a ready state.
  static LogState s;
  return s;
}

// Each line reaches the file as it is logged; the first failed write is reported once and the
// file is given up (the lines stay in memory and on stderr).
void writeToFile(std::string_view prefix, std::string_view text) {
  auto& s = state();
  if (!s.file) return;
  std::string line(prefix);
  line.append(text);
  line += '\n';
  // Flushing per line hands each one over before the next is logged, so a later crash does not
  // lose it in a buffer.
  if (s.file->write(line) && s.file->flush()) return;
  std::fprintf(stderr, "wildfront: %s; the log file stops here\n", s.file->error().c_str());
  s.fileFailed = true;
  s.file.reset();
}

void append(Level level, std::string_view text) {
  auto& s = state();
  s.lines.push_back({level, std::string(text)});
  const char* prefix = level == Level::Error ? "error: " : "";
  if ((level == Level::Error && s.echoErrors) || (level == Level::Info && s.echoInfo)) {
    // The text is a view and need not end in a zero byte, hence the explicit length.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
  writeToFile(prefix, text);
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
  // append() has already echoed the line when echoInfo is on; printing then would show it twice.
  if (!state().echoInfo) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}
void refused(std::string_view who, std::string_view setter, std::string_view value,
             std::string_view why) {
  error(std::string(who) + ": " + std::string(setter) + " refused " + std::string(value) + ": " +
        std::string(why));
}
std::string number(double v) {
  char buf[32];
  // Six significant digits: 2.50 gives "2.5", 1234567 gives "1.23457e+06".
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
  // The old file closes first, so a failed open leaves no log file at all.
  s.file.reset();
  if (file.empty()) return true;
  auto out = std::make_unique<OutputFile>();
  if (!out->open(file, true)) return false;
  s.file = std::move(out);
  s.fileFailed = false;
  return true;
}

bool fileFailed() {
  return state().fileFailed;
}

void toFileOnly(std::string_view text) {
  writeToFile("", text);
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
