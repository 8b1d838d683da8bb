// Achievements and timers: the rank banner after a completed level, the mission's elapsed-time
// display and the optional mission countdown that fails the level when it runs out.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/ui/widgets.h"

namespace wf {

// minutes:seconds, each at least two digits, rounded to the nearest (halves to even): 75.2 s is
// "01:15", 59.6 s is "00:60".
std::string formatMissionTime(float seconds);

// One banner entry per level index.
struct Achivements {
  std::string achivementName;
  std::string rankName;
  SpriteRef rankImage;
};

template <>
struct FieldCodec<Achivements> {
  static bool read(const Json& j, Achivements& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const Achivements& v);
};

// The rank banner: one for the whole run, created in the main menu.
class CustomAchivements : public Component {
 public:
  static constexpr std::string_view kClassName = "CustomAchivements";
  static inline Handle<CustomAchivements> customAchivements;

  Handle<Image> achivementImage;
  Handle<Text> achivementText;
  std::vector<Achivements> achivements;

  static void describe(Describe<CustomAchivements>& d);
  void onCreate() override;

  void showAchivement(int temp);
  void DeactiveAch();
  Routine delayedAchivementHide();
};

// How long the mission has been played; counts from the first frame its object is shown.
class TotalTime : public Component {
 public:
  static constexpr std::string_view kClassName = "TotalTime";
  float playedTime = 0;
  Handle<Text> timeDisplay;

  static void describe(Describe<TotalTime>& d);
  void onStart() override;
  void onUpdate() override;
};

// The mission countdown: shown on request; at 0.5 s left it offers a rewarded video and runs the
// fill bar, and a full bar fails the level.
class TimerScript : public Component {
 public:
  static constexpr std::string_view kClassName = "TimerScript";
  Handle<Text> timerText;
  float time = 1200;
  bool stopTimer = false;
  bool stopSpinner = false;

  static void describe(Describe<TimerScript>& d);
  void onStart() override;
  void onLateUpdate() override;
  Routine StartCoundownTimer();
};

void registerAchievementComponents();

}  // namespace wf
