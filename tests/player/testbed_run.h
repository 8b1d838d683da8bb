// Scripted runs of the player test level: events, the run itself and readers of the dump.
#pragma once

#include <cmath>

#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {

using nlohmann::json;

inline json hold(double at, const char* control, double seconds) {
  return {{"at", at}, {"hold", control}, {"for", seconds}};
}
// A control pressed for a moment, as a tap of a button.
inline json press(double at, const char* control) {
  return hold(at, control, 0.05);
}
inline json axis(double at, const char* name, double value, double seconds) {
  return {{"at", at}, {"axis", name}, {"value", value}, {"for", seconds}};
}
inline json testbed(double at, const char* op, json arg) {
  return {{"at", at},
          {"invoke",
           {{"object", "Testbed"}, {"component", "PlayerTestbed"}, {"op", op}, {"arg", arg}}}};
}
inline json placeAt(double at, const char* spot) {
  return testbed(at, "placePlayerAt", spot);
}

// The test level for that many seconds at a fixed frame rate.
inline GameRun play(double seconds, json events, int fps = 60) {
  TempDir data;
  std::string content = std::string(WF_SOURCE_DIR) + "/content/testbed.json";
  GameRun run = runGame(data.path(),
                        {"--frames", std::to_string(static_cast<int>(std::lround(seconds * fps))),
                         "--fps", std::to_string(fps), "--content", content},
                        {{"events", events}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run;
}

inline double num(const GameRun& run, const char* path, const char* type, const char* field) {
  json v = run.field(path, type, field);
  return v.is_number() ? v.get<double>() : NAN;
}
inline double walker(const GameRun& run, const char* field) {
  return num(run, "Player", "FPSRigidBodyWalker", field);
}
inline bool walkerFlag(const GameRun& run, const char* field) {
  return run.field("Player", "FPSRigidBodyWalker", field) == true;
}
inline double player(const GameRun& run, const char* field) {
  return num(run, "Player", "FPSPlayer", field);
}
inline json position(const GameRun& run, const char* path = "Player") {
  const json* o = run.object(path);
  return o ? (*o)["position"] : json::array({0, 0, 0});
}

}  // namespace wf::test
