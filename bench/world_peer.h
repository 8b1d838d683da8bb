// What the two world benches share with the peer engine's side of the same scene: the frame
// counts both sides time and the peer's own run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace wf::world_bench
