// What the two world benches share with the peer engine's side of the same scene: the frame
// counts both sides time and the peer's own run.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/runtime/engine.h"
#include "registration/registration.h"

namespace wf::world_bench {

constexpr int kWarmFrames = 120;
constexpr int kFrames = 600;

// The peer engine's mean frame time in microseconds for the scene with `agents` agents; negative
// when it cannot be run. WF_PEER_BENCH names the peer project's folder.
inline double runPeer(int agents) {
  const char* dir = std::getenv("WF_PEER_BENCH");
  const std::string cmd = std::string("godot3-server --path ") +
                          (dir ? dir : "/work/shared/peers/godot-bench") +
                          " -s bench.gd --fixed-fps 60 -- agents=" + std::to_string(agents) +
                          " frames=" + std::to_string(kFrames) + " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  double us = -1;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe)) {
    if (const char* at = std::strstr(line, "mean_frame_us=")) us = std::atof(at + 14);
  }
  pclose(pipe);
  return us;
}

// Runs the scene in `content` headless (its navigation mesh cached under `scratch`): kWarmFrames,
// then the mean of kFrames in microseconds; negative, said on stderr, when it does not start.
// `after` looks at the engine once the frames are timed.
template <class After>
double timeScene(const std::filesystem::path& content, const std::filesystem::path& scratch,
                 const char* bench, After&& after) {
  EngineOptions options;
  options.headless = true;
  options.contentDir = content;
  options.dataDir = scratch / "data";  // the mesh is cached here after the first run
  options.memoryPrefs = true;
  options.seed = 7;
  Engine engine(options);
  installEngineSystems(engine);
  std::string error;
  if (!engine.start(error)) {
    std::fprintf(stderr, "%s: %s\n", bench, error.c_str());
    return -1;
  }
  for (int f = 0; f < kWarmFrames; ++f)
    engine.runFrame(1.0f / 60);
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f)
    engine.runFrame(1.0f / 60);
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  after(engine);
  return us / kFrames;
}

}  // namespace wf::world_bench
