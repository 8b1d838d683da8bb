/*
 * Turns the program's arguments into a CommandLine and works out which folders and display to use
 * when the arguments don't say. The parser walks the list once from left to right and stops at the
 * first bad argument with a message, so the output may then be partly filled. Numbers go through
 * one strict reader, and each flag checks its own range afterwards. An empty path in the result
 * means "not given", which is what makes main ask for the default data or content folder.
 */
#include "app/command_line.h"

#include <unistd.h>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/render/render_quality.h"

namespace wf {
namespace fs = std::filesystem;

const char* usageText() {
  return "usage: wildfront [--headless] [--fps N] [--frames N] [--data-dir DIR] [--content DIR]\n"
         "                 [--input FILE] [--record FILE] [--seed N] [--dump FILE]\n"
         "                 [--screenshot FILE] [--profile FILE] [--validate] [--log FILE]\n"
         "                 [--window WxH] [--bot MISSION [--bot-rounds K]] [--shadows "
         "off|low|high]\n"
         "                 [--service KEY=VALUE]...\n";
}

namespace {
// Every number on the command line is read here, the same way: plain decimal digits (a rate may
// add a fraction or an exponent); no sign, no spaces, no hexadecimal, nothing after the number.
bool parseNumber(const std::string& text, bool whole, std::uint64_t& wholeOut, double& realOut) {
  // The first character must be a digit because the readers below accept more than that: strtod
  // skips leading spaces and takes a sign, and both real-number readers know "inf" and "nan". It
  // also means a fraction needs its leading zero: "0.5" passes, ".5" does not.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (whole) {
    auto [end, ec] = std::from_chars(first, last, wholeOut);
    // A number above the 64-bit range sets an error code instead of wrapping, and the end check
    // refuses trailing text such as "12a".
    return ec == std::errc() && end == last;
  }
#ifdef __EMSCRIPTEN__
  // The web toolchain's C++ library reads only whole numbers with from_chars; strtod reads the
  // same decimal forms once hexadecimal is ruled out (the page runs in the "C" locale).
  if (text.find_first_of("xXpP") != std::string::npos) return false;
  char* end = nullptr;
  realOut = std::strtod(first, &end);
  return end == last && std::isfinite(realOut);
#else
  auto [end, ec] = std::from_chars(first, last, realOut, std::chars_format::general);
  return ec == std::errc() && end == last && std::isfinite(realOut);
#endif
}
bool parseWhole(const std::string& text, std::uint64_t& out) {
  double ignored = 0;
  return parseNumber(text, true, out, ignored);
}
bool parseReal(const std::string& text, float& out) {
  std::uint64_t ignored = 0;
  double value = 0;
  if (!parseNumber(text, false, ignored, value)) return false;
  out = static_cast<float>(value);
  // Checked again after narrowing: 1e39 is finite as a double but too large for a float.
  return std::isfinite(out);
}
}  // namespace

bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's index onto the value, so the next round starts after it. The value is taken
    // whatever it looks like: "--dump --headless" names a file "--headless". The reference to the
    // flag was bound before the move, so messages still name the flag.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    auto path = [&](fs::path& p) {
      std::string v;
      if (!value(v)) return false;
      if (v.empty()) {
        error = a + " needs a non-empty path";
        return false;
      }
      p = v;
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out.headless = true;
    } else if (a == "--validate") {
      out.validate = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--fps") {
      if (!value(v)) return false;
      out.fpsGiven = true;
      // The range is tested on the float: 1e-50 parses, becomes 0 and is refused here. Zero must
      // not pass, since main divides by the rate to get a frame's duration.
      if (!parseReal(v, out.fps) || out.fps <= 0 || out.fps > 1000) {
        error = "--fps expects a number of frames per second in (0, 1000], got \"" + v + "\"";
        return false;
      }
    } else if (a == "--frames") {
      if (!value(v)) return false;
      std::uint64_t n;
      if (!parseWhole(v, n)) {
        error = "--frames expects a whole number, got \"" + v + "\"";
        return false;
      }
      // Zero differs from leaving the flag out: 0 runs no frames, while an unset count runs until
      // something quits.
      out.frames = n;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      std::uint64_t n;
      if (!parseWhole(v, n)) {
        error = "--seed expects a whole number, got \"" + v + "\"";
        return false;
      }
      out.seed = n;
    } else if (a == "--data-dir") {
      if (!path(out.dataDir)) return false;
    } else if (a == "--content") {
      if (!path(out.contentDir)) return false;
    } else if (a == "--input") {
      if (!path(out.inputFile)) return false;
    } else if (a == "--bot") {
      if (!value(v)) return false;
      std::uint64_t n;
      // The range is checked on the 64-bit number before the cast; 4294967297 cut down to an int
      // could otherwise pass as mission 1.
      if (!parseWhole(v, n) || n < 1 || n > 10) {
        error = "--bot expects a mission number from 1 to 10, got \"" + v + "\"";
        return false;
      }
      out.botMission = static_cast<int>(n);
    } else if (a == "--bot-rounds") {
      if (!value(v)) return false;
      std::uint64_t n;
      if (!parseWhole(v, n) || n < 1 || n > 100000) {
        error = "--bot-rounds expects a number of rounds from 1 to 100000, got \"" + v + "\"";
        return false;
      }
      out.botRounds = static_cast<int>(n);
    } else if (a == "--record") {
      if (!path(out.recordFile)) return false;
    } else if (a == "--dump") {
      if (!path(out.dumpFile)) return false;
    } else if (a == "--screenshot") {
      if (!path(out.screenshotFile)) return false;
    } else if (a == "--profile") {
      if (!path(out.profileFile)) return false;
    } else if (a == "--log") {
      if (!path(out.logFile)) return false;
    } else if (a == "--service") {
      if (!value(v)) return false;
      // Repeats add up here, while for the other flags with a value the last one wins. The text is
      // not checked until the service settings are loaded.
      out.serviceSettings.push_back(v);
    } else if (a == "--window") {
      if (!value(v)) return false;
      std::size_t x = v.find('x');
      std::uint64_t w = 0, h = 0;
      // The missing "x" must be tested first: npos + 1 wraps to 0, so "1280" would otherwise be
      // read as 1280 by 1280. The split is at the first "x", so "1280x720x2" leaves "720x2" as the
      // height and fails.
      if (x == std::string::npos || !parseWhole(v.substr(0, x), w) ||
          !parseWhole(v.substr(x + 1), h) || w < 320 || h < 180 || w > 8192 || h > 8192) {
        error = "--window expects WIDTHxHEIGHT in pixels (320x180 to 8192x8192), got \"" + v + "\"";
        return false;
      }
      out.windowWidth = static_cast<int>(w);
      out.windowHeight = static_cast<int>(h);
    } else if (a == "--shadows") {
      if (!value(v)) return false;
      ShadowQuality ignored;
      // Parsed only to refuse a bad word early; the text itself is kept, because empty stands for
      // no choice, and main parses it again once the engine has started.
      if (!parseShadowQuality(v, ignored)) {
        error = "--shadows expects off, low or high, got \"" + v + "\"";
        return false;
      }
      out.shadows = v;
    } else {
      error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  return true;
}

bool displayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    // A variable that is set but empty counts as unset.
    if (const char* v = std::getenv(name); v && *v) return true;
  }
  return false;
}

const char* noDisplayText() {
  return "wildfront: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
         "set).\n"
         "  Play without a window:   ./play --headless --frames 600 --dump /tmp/dump.json\n"
         "  or on a virtual display: xvfb-run -s \"-screen 0 1280x720x24\" ./play\n";
}

// Tries XDG_DATA_HOME, then HOME, skipping either when empty; with neither, the folder is relative
// to the working directory. Nothing is created here.
fs::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "wildfront";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return fs::path(home) / ".local" / "share" / "wildfront";
  }
  return fs::path(".wildfront");
}

fs::path defaultContentDir(const char* argv0) {
  std::error_code ec;
  // The environment's choice wins and is returned without looking for game.json in it.
  if (const char* env = std::getenv("WILDFRONT_CONTENT"); env && *env) return env;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc link, the path the program was started with is resolved against the
  // working directory.
  if (ec) exe = fs::absolute(argv0, ec);
  // build/bin/wildfront in a checkout: the content folder is two levels up.
  for (const fs::path& candidate :
       {exe.parent_path() / ".." / ".." / "content", exe.parent_path() / ".." / "content",
        exe.parent_path() / ".." / "share" / "wildfront" / "content"}) {
    // The first folder holding game.json wins: /src/build/bin/wildfront gives /src/content once
    // the ".." parts are resolved. Passing the error code makes a candidate that can't be examined
    // count as no match instead of throwing.
    if (fs::is_regular_file(candidate / "game.json", ec))
      return fs::weakly_canonical(candidate, ec);
  }
  return fs::path("content");
}

}  // namespace wf
