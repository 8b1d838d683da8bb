// A player that plays a mission through the input layer only: it taps the menu's buttons and the
// dialogs' OK the way a finger does, and in the mission it turns the view with mouse motion,
// walks with the movement buttons along navigation paths, fires, reloads and uses. It reads the
// world as a player sees it (where enemies stand and whether they are in sight, where the HUD's
// objective mark points, what the screens show) and never calls a mission or combat operation.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace wf {

class Engine;
class SceneObject;

struct BotReport {
  std::string result = "unfinished";  // "complete", "failed" or "unfinished"
  double gameTime = 0;                // seconds of game time in the mission
  int kills = 0;
  int shots = 0;
  int hits = 0;
  double damageTaken = 0;
  double loadMs = 0;             // wall time from the level's tap to the mission's first frame
  std::uint64_t firstFrame = 0;  // the mission's first frame
};

class PlayerBot final : public EngineSystem {
 public:
  // `mission` counts from 1, as the level list shows them. With more than one round the bot
  // goes home from the end screen and plays the mission again, as a long session would.
  PlayerBot(Engine& engine, int mission, int rounds = 1)
      : engine_(engine), mission_(mission), rounds_(rounds) {}

  void beforeFrame() override;
  void afterSceneChange() override;

  bool finished() const { return finished_; }
  int roundsPlayed() const { return roundsPlayed_; }
  const BotReport& report() const { return report_; }
  // One line for a person and the playthrough tool; an unfinished run counts its time so far.
  std::string reportLine() const;

 private:
  struct Seen {
    float hitPoints = 0;
  };
  // Screens: true when a tap was made (nothing else happens in that frame).
  bool handleScreens();
  bool tap(const std::string& name);
  void releaseTap();
  void play(float dt);
  void keepScore();
  SceneObject* chooseEnemy(Vec3 eye, bool& visible);
  bool inSight(Vec3 eye, Vec3 point, const SceneObject& target) const;
  void lookAt(Vec3 eye, Vec3 point, float dt);
  // Aims at `target` and pulls the trigger in bursts once the view is on it.
  void fireAt(Vec3 eye, Vec3 target, const SceneObject& camera, std::uint64_t frame, float dt);
  static Vec3 centreOf(const SceneObject& thing);
  // The nearest live component of that class (a pickup kind), by its object's position.
  std::optional<Vec3> nearestOf(const char* kind, Vec3 from);
  void walkTo(Vec3 from, Vec3 to, float dt);
  void hold(const char* button);

  Engine& engine_;
  int mission_;
  int rounds_;
  int roundsPlayed_ = 0;
  bool allComplete_ = true;
  bool goingHome_ = false;  // a round is over and more are to come: back to the menu
  bool finished_ = false;
  int quitIn_ = 0;  // frames left on the last end screen
  BotReport report_;
  bool inMission_ = false;
  double missionStart_ = 0;

  // Pointer of a tap held down this frame, released the next.
  int tapPointer_ = -1;
  Vec2 tapPoint_{};
  float tapWait_ = 0;  // real seconds before the next tap, as a person pauses to read
  std::optional<std::chrono::steady_clock::time_point> levelTapped_;

  std::vector<std::string> held_;  // buttons held by the bot this frame
  // Walking.
  std::vector<Vec3> path_;
  std::size_t corner_ = 0;
  Vec3 pathGoal_{};
  float repath_ = 0;
  Vec3 lastPlace_{};
  float stuckTime_ = 0;
  float unstick_ = 0;
  // Firing: a trigger pulled in bursts, so single-shot guns fire again.
  int fireFrames_ = 0;
  // Taking a thing: which, and how long the bot has tried.
  ObjectHandle useTarget_;
  float useTime_ = 0;
  // Score keeping: what each character and the player had last frame.
  std::vector<std::pair<ObjectHandle, float>> enemyHealth_;
  float playerHealth_ = -1;
  int lastBullets_ = -1;
  ObjectHandle lastWeapon_;
};

}  // namespace wf
