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
  WF_COMPONENT(CustomAchivements);
  static inline Handle<CustomAchivements> customAchivements;

  WF_FIELD(Handle<Image>, achivementImage);
  WF_FIELD(Handle<Text>, achivementText);
  WF_FIELD(std::vector<Achivements>, achivements);

  void onCreate() override;

  WF_OP(showAchivement);
  void showAchivement(int temp);
  WF_OP(DeactiveAch);
  void DeactiveAch();
  WF_OP(delayedAchivementHide);
  Routine delayedAchivementHide();
};

// How long the mission has been played; counts from the first frame its object is shown.
class TotalTime : public Component {
 public:
  WF_COMPONENT(TotalTime);
  WF_STATE(float, playedTime) = 0;
  WF_FIELD(Handle<Text>, timeDisplay);

  void onStart() override;
  void onUpdate() override;
};

// The mission countdown: shown on request; at 0.5 s left it offers a rewarded video and runs the
// fill bar, and a full bar fails the level.
class TimerScript : public Component {
 public:
  WF_COMPONENT(TimerScript);
  WF_FIELD(Handle<Text>, timerText);
  WF_FIELD(float, time, atLeast(0)) = 1200;
  WF_STATE(bool, stopTimer) = false;
  WF_STATE(bool, stopSpinner) = false;

  void onStart() override;
  void onLateUpdate() override;
  WF_OP(StartCoundownTimer);
  Routine StartCoundownTimer();
};

}  // namespace wf
