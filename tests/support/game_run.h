// Runs the real game executable headless for scenario tests and reads what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace wf::test {

struct GameRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
  nlohmann::json dump;

  // The first object whose path is `path`, or null.
  const nlohmann::json* object(const std::string& path) const {
    for (const auto& o : dump["objects"]) {
      if (o["path"] == path) return &o;
    }
    return nullptr;
  }
  const nlohmann::json* component(const std::string& path, const std::string& type) const {
    const nlohmann::json* o = object(path);
    if (!o) return nullptr;
    for (const auto& c : (*o)["components"]) {
      if (c["type"] == type) return &c;
    }
    return nullptr;
  }
  nlohmann::json field(const std::string& path, const std::string& type,
                       const std::string& name) const {
    const nlohmann::json* c = component(path, type);
    return c ? (*c)["fields"].value(name, nlohmann::json()) : nlohmann::json();
  }
  std::size_t countNamed(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& o : dump["objects"])
      n += o["name"] == name;
    return n;
  }
};

// A fresh directory under the system's temp folder, removed when the test ends.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "wildfront-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name) << text;
  }

 private:
  std::filesystem::path path_;
};

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Navigation meshes built by earlier test runs, kept beside the game executable. A fresh data dir
// would rebuild the same mesh on every run (about a second on the player's test level); the game
// checks a cached mesh against its level before using it, so sharing them changes nothing else.
// Test processes run in parallel: a mesh enters the shared folder by an atomic rename only.
inline std::filesystem::path navMeshSeed() {
  return std::filesystem::path(WF_GAME_EXE).parent_path() / "test-navcache";
}
inline void copyNavMeshes(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return;
  fs::create_directories(to, ec);
  for (const auto& e : fs::directory_iterator(from, ec)) {
    fs::path target = to / e.path().filename();
    if (e.path().extension() != ".bin" || fs::exists(target, ec)) continue;
    fs::path part = target;
    part += ".part" + std::to_string(getpid());
    if (fs::copy_file(e.path(), part, ec)) fs::rename(part, target, ec);
    fs::remove(part, ec);
  }
}

// Runs `wildfront --headless --data-dir <dataDir> --dump <tmp> [args...]`, with the script as
// --input when given.
inline GameRun runGame(const std::filesystem::path& dataDir, const std::vector<std::string>& args,
                       const nlohmann::json& script = nullptr) {
  TempDir scratch;
  std::string cmd = shellQuote(WF_GAME_EXE) + " --headless --data-dir " +
                    shellQuote(dataDir.string()) + " --dump " +
                    shellQuote((scratch / "dump.json").string());
  if (!script.is_null()) {
    scratch.write("input.json", script.dump());
    cmd += " --input " + shellQuote((scratch / "input.json").string());
  }
  // A scenario that says nothing of the outside world plays with no ad in stock, so no
  // interstitial stands between its taps and the screens it checks; ad scenarios name their
  // service settings (and may fill the networks again).
  if (std::find(args.begin(), args.end(), "--service") == args.end()) {
    for (const char* network : {"primary", "video", "homescreen", "secondary"})
      cmd += std::string(" --service ads.") + network + ".fill=false";
  }
  for (const auto& a : args)
    cmd += " " + shellQuote(a);
  cmd += " 2>&1";
  copyNavMeshes(navMeshSeed(), dataDir / "navcache");
  GameRun run;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    run.output.append(buffer, n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  copyNavMeshes(dataDir / "navcache", navMeshSeed());
  std::ifstream in(scratch / "dump.json");
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    run.dump = nlohmann::json::parse(text.str(), nullptr, false);
  }
  return run;
}

}  // namespace wf::test
