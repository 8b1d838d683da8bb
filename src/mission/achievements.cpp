/*
 * Shows the rank banner for a completed level and keeps two mission clocks, one counting up and
 * one counting down. Banner entries come from JSON through the codec, are picked by level index in
 * showAchivement and are hidden again by a routine that then passes the stored achievement number
 * to the main menu. The countdown advances as a chain of short routine runs, while onLateUpdate
 * watches the remaining time, fills the bar and reports failure to the gameplay controller.
 */
#include "mission/achievements.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "menu/main_menu_script_handler.h"
#include "mission/gameplay_script_handler.h"
#include "progress/pref_keys.h"
#include "progress/store_script_handler.h"

namespace wf {

std::string formatMissionTime(float seconds) {
  // nearbyint rounds halves to even under the default rounding mode.
  double minutes = std::nearbyint(std::floor(seconds / 60.0));
  // For 150.5 s the minutes are floor(2.508) = 2 and the rest, 30.5, rounds to the even 30, giving
  // "02:30".
  double rest = std::nearbyint(std::fmod(static_cast<double>(seconds), 60.0));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02.0f:%02.0f", minutes, rest);
  return buf;
}

bool FieldCodec<Achivements>::read(const Json& j, Achivements& out, ReadContext& ctx,
                                   const FieldInfo& f) {
  if (!j.is_object()) {
    ctx.error("an achievement is {\"achivementName\", \"rankName\", \"rankImage\"}");
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "achivementName") {
      // The read stands before "&& ok" so that it still runs after an earlier failure and later
      // errors are reported in the same pass. A key that is absent leaves its field in out as it
      // was.
      ok = FieldCodec<std::string>::read(*it, out.achivementName, ctx, f) && ok;
    } else if (it.key() == "rankName") {
      ok = FieldCodec<std::string>::read(*it, out.rankName, ctx, f) && ok;
    } else if (it.key() == "rankImage") {
      ok = FieldCodec<SpriteRef>::read(*it, out.rankImage, ctx, f) && ok;
    } else {
      ctx.error("an achievement has no key \"" + it.key() + "\"");
      ok = false;
    }
  }
  return ok;
}

Json FieldCodec<Achivements>::write(const Achivements& v) {
  return Json{{"achivementName", v.achivementName},
              {"rankName", v.rankName},
              {"rankImage", FieldCodec<SpriteRef>::write(v.rankImage)}};
}

// ---- CustomAchivements -------------------------------------------------------------------------

void CustomAchivements::onCreate() {
  claimInstance(customAchivements, *this, true);
}

void CustomAchivements::showAchivement(int temp) {
  if (temp < 0 || temp >= static_cast<int>(achivements.size())) {
    log::error("CustomAchivements: no achievement entry for level " + std::to_string(temp));
    return;
  }
  const Achivements& entry = achivements[static_cast<std::size_t>(temp)];
  if (Image* image = achivementImage.get()) image->sprite = entry.rankImage;
  if (Text* text = achivementText.get()) text->text = entry.rankName + " Rank Achieved";
  startRoutine("delayedAchivementHide", delayedAchivementHide());
}

Routine CustomAchivements::delayedAchivementHide() {
  Image* image = achivementImage.get();
  if (image) image->object().setActive(true);
  int n = prefs().getInt(pref_keys::kAchieve, 0);
  co_await waitSeconds(1.5);
  // The handle is looked up again because the image may have been destroyed during the wait.
  if (Image* still = achivementImage.get()) still->object().setActive(false);
  if (MainMenuScriptHandler* menu = MainMenuScriptHandler::mmsh.get())
    menu->openAchievementLocks(n);
}

void CustomAchivements::DeactiveAch() {
  log::info("Deactive");
  int n = prefs().getInt(pref_keys::kAchieve, -1);
  if (MainMenuScriptHandler* menu = MainMenuScriptHandler::mmsh.get())
    menu->openAchievementLocks(n);
}

// ---- TotalTime ---------------------------------------------------------------------------------

void TotalTime::onStart() {
  playedTime = 0;
}

void TotalTime::onUpdate() {
  playedTime += deltaTime();
  if (Text* text = timeDisplay.get()) {
    text->text = formatMissionTime(playedTime);
    text->color = Color{1, 1, 1, 1};
  }
}

// ---- TimerScript -------------------------------------------------------------------------------

void TimerScript::onStart() {
  startRoutine("StartCoundownTimer", StartCoundownTimer());
}

Routine TimerScript::StartCoundownTimer() {
  // onLateUpdate ends the chain by setting stopTimer: the run still waiting starts one more, which
  // returns here without taking time off.
  if (stopTimer) co_return;
  time -= deltaTime();
  co_await waitSeconds(0.01);
  if (Text* text = timerText.get()) {
    text->text = formatMissionTime(time);
    text->color = Color{1, 1, 1, 1};
  }
  // One step per run: the next run carries the count on.
  startRoutine("StartCoundownTimer", StartCoundownTimer());
}

void TimerScript::onLateUpdate() {
  GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get();
  // At 0.5 s formatMissionTime already gives "00:00", since 0.5 rounds to the even 0. Setting
  // stopTimer keeps this branch from running again until a rewarded video clears the flag.
  if (time <= 0.5f && !stopTimer) {
    stopTimer = true;
    if (gsh && gsh->rewardedAd) gsh->rewardedAd->setActive(true);
  }
  if (!stopTimer) return;
  Image* spinner = gsh ? gsh->spinnerImage.get() : nullptr;
  // The bar advances per frame, whatever the time scale.
  if (!stopSpinner && spinner) spinner->fillAmount += 0.006f;
  // From an empty bar, steps of 0.006 pass 0.99 after about 165 frames, a little under three
  // seconds at 60 frames a second.
  if (spinner && spinner->fillAmount > 0.99f) {
    gsh->levelFail_CompleteStatusEvent(false);
    object().setActive(false);
  }
}

}  // namespace wf
