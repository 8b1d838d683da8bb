// Game time and real time of the current frame. Game time is scaled by the global time scale
// (0 stops it); real time is what must keep running while the game is stopped.
#pragma once

#include <cstdint>

namespace wf {

struct Time {
  static constexpr float kMaxFrameDuration = 1.0f / 3.0f;
  static constexpr float kDefaultPhysicsStep = 0.02f;
  static constexpr int kMaxPhysicsStepsPerFrame = 8;

  float timeScale = 1.0f;
  float deltaTime = 0;          // scaled duration of this frame
  float unscaledDeltaTime = 0;  // real duration of this frame, capped
  double time = 0;              // game seconds since the run started
  double unscaledTime = 0;
  double levelLoadTime = 0;  // game time of the last scene load
  std::uint64_t frameCount = 0;

  // The physics step the game has set, and the length the content asked for at start.
  float fixedDeltaTime = kDefaultPhysicsStep;
  float baseFixedDeltaTime = kDefaultPhysicsStep;
  double physicsAccumulator = 0;
  bool inPhysicsStep = false;

  double timeSinceLevelLoad() const { return time - levelLoadTime; }
};

// The running world's clock; game code reads it through these.
const Time& time();
float deltaTime();
float timeScale();
void setTimeScale(float scale);
float fixedDeltaTime();
void setFixedDeltaTime(float step);
float baseFixedDeltaTime();

}  // namespace wf
