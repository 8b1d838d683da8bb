/*
 * Turns the stored level choice into a running level and drives the mission screens from loading
 * to the win or fail screen. On start the controller instantiates the level's template, keeps a
 * handle to the LevelModel_Handler on its root and starts the loading routine, which leads to the
 * cut-scene or straight to the objective dialog. The level and its countdown report the outcome
 * through levelFail_CompleteStatusEvent, which waits before an end screen opens. Dialogs, pause
 * and end screens share one time scale, so the last call decides the speed. dialogSerial and
 * acceptedDialog tell a waiting routine whether its dialog is still current.
 */
#include "mission/gameplay_script_handler.h"

#include "ads/ads_manager.h"
#include "combat/enemies.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/active_prefs.h"
#include "menu/sound_manager.h"
#include "mission/achievements.h"
#include "mission/level_model_handler.h"
#include "progress/pref_keys.h"
#include "progress/store_script_handler.h"

namespace wf {
namespace {

// A handle that resolves to nothing is skipped, so a screen or button that is unset or already
// destroyed needs no check at the call.
void show(const ObjectHandle& o, bool visible) {
  if (SceneObject* obj = o.get()) obj->setActive(visible);
}

void setText(const Handle<Text>& t, const std::string& s) {
  if (Text* text = t.get()) text->text = s;
}

void clickSound() {
  if (SoundManager* sound = SoundManager::_SoundManager.get()) sound->playButtonClickSound();
}

}  // namespace

void GameplayScript_Handler::onCreate() {
  setTimeScale(1);
  if (!gsh) gsh = Handle<GameplayScript_Handler>(*this);
  // The controls stay hidden until loadingScreenHandler or the level's endCutScene shows them.
  hideButtons();
}

void GameplayScript_Handler::onStart() {
  selectedLevel = prefs().getInt(pref_keys::kSelectedLevel, 0);
  unlockedLevel = prefs().getInt(pref_keys::kTotalLevelsUnlocked, 0);
  // With 10 levels the valid numbers are 0 to 9, so a stored 10 falls back to level 0 instead of
  // leaving the scene empty.
  if (selectedLevel < 0 || selectedLevel >= static_cast<int>(Levels.size())) {
    log::error("GameplayScript_Handler: \"SelectedLevel\" " + std::to_string(selectedLevel) +
               " is outside the " + std::to_string(Levels.size()) + " levels; playing level 0");
    selectedLevel = 0;
  }
  if (SoundManager* sound = SoundManager::_SoundManager.get()) sound->playGameplaySounds(0.65f);
  if (prefs().getInt(pref_keys::kComingFromGP, 0) == 0) prefs().setInt(pref_keys::kComingFromGP, 1);
  // The level is created before the loading routine starts, because that routine reads
  // currentLevelModel after its wait to choose between cut-scene and dialog.
  spawnLevel(selectedLevel);
  startRoutine("loadingScreenHandler", loadingScreenHandler());
}

// Places the level at the controller's own position and rotation. If the root has no
// LevelModel_Handler, the handle is left empty, and methods that need the level's data test for
// that before using it.
void GameplayScript_Handler::spawnLevel(int level) {
  if (level < 0 || level >= static_cast<int>(Levels.size())) {
    log::error("GameplayScript_Handler: no level " + std::to_string(level));
    return;
  }
  spawnedLevel = world().instantiate(Levels[static_cast<std::size_t>(level)],
                                     transform().position(), transform().rotation());
  currentLevelModel =
      spawnedLevel ? Handle<LevelModel_Handler>(spawnedLevel->getComponent<LevelModel_Handler>())
                   : Handle<LevelModel_Handler>();
  if (!currentLevelModel) {
    log::error("GameplayScript_Handler: level " + std::to_string(level) +
               " has no LevelModel_Handler on its root");
  }
}

Routine GameplayScript_Handler::loadingScreenHandler() {
  show(loadingScreen, true);
  co_await waitSeconds(loadingScreenDisplayTime);
  show(loadingScreen, false);
  LevelModel_Handler* level = currentLevelModel.get();
  if (level && level->containsCutScene) {
    hideButtons();
    // The level times the full cut-scene in its own routine while this one waits for half of it:
    // with a duration of 10 s the skip button appears after 5 s and the cut-scene ends by itself
    // after 10 s.
    startRoutine("cutSceneCalled", level->cutSceneCalled());
    co_await waitSeconds(level->cutSceneDuration * 0.5);
    show(skipCutScene, true);
    co_return;
  }
  // Without a cut-scene nothing else would bring back the controls hidden at creation.
  showButtons();
  ObjectiveDialoug();
}

void GameplayScript_Handler::ObjectiveDialoug() {
  // The primary objective is presented once per controller; later calls leave the current dialog
  // and the time scale alone.
  if (primaryObjectives) return;
  primaryObjectives = true;
  show(objDialoug, true);
  // The serial must rise before the closing routine starts, since DailougeboxStop copies it as the
  // number of the dialog it serves.
  ++dialogSerial;
  infoDialogShown = false;
  restartDialogClose();
  show(TransparentDailougeBG, true);
  LevelModel_Handler* level = currentLevelModel.get();
  if (!level) return;
  setText(objText, level->primaryObjective);
  if (wf::TotalTime* display = level->TotalTime.get()) display->object().setActive(true);
  setTimeScale(0.27f);
}

void GameplayScript_Handler::SecondaryObjectiveDialoug(int Secondary) {
  LevelModel_Handler* level = currentLevelModel.get();
  // The index is checked before any state changes, so a bad one leaves the dialog now showing, its
  // serial and its closing routine as they were.
  if (!level || Secondary < 0 || Secondary >= static_cast<int>(level->secondaryObjectives.size())) {
    log::error("GameplayScript_Handler: no secondary objective " + std::to_string(Secondary) +
               "; the dialog is skipped");
    return;
  }
  ++dialogSerial;
  infoDialogShown = false;
  restartDialogClose();
  show(TransparentDailougeBG, true);
  show(objDialoug, true);
  setText(objText, level->secondaryObjectives[static_cast<std::size_t>(Secondary)]);
  setTimeScale(0.3f);
}

// A new dialog ends the closing routine of the one it replaces, so the last dialog shown is the
// one that closes: an older routine would otherwise freeze the world under the newer dialog.
void GameplayScript_Handler::restartDialogClose() {
  stopRoutine("DailougeboxStop");
  startRoutine("DailougeboxStop", DailougeboxStop());
}

Routine GameplayScript_Handler::DailougeboxStop() {
  // If this is dialog 1 and the player presses OK during the first wait, acceptedDialog becomes 1,
  // the test 1 > 1 fails and the world is not slowed again. If closeDialogs runs instead, both
  // numbers become 2, and this routine neither slows the world nor restores the speed.
  const int mine = dialogSerial;
  co_await waitSeconds(2.3);
  // The world is practically frozen while the player reads; OkB brings it back. A dialog the
  // player has already accepted is not frozen again.
  if (mine > acceptedDialog) setTimeScale(0.0001f);
  co_await waitSeconds(2);
  // A newer dialog is up: its own routine restores the time and closes it.
  if (mine != dialogSerial) co_return;
  setTimeScale(1);
  show(TransparentDailougeBG, false);
  // The backdrop goes first; the text box stays for three more seconds at normal speed.
  co_await waitSeconds(3);
  if (mine != dialogSerial) co_return;
  show(objDialoug, false);
}

void GameplayScript_Handler::closeDialogs() {
  // Any closing routine still waiting leaves these alone: the dialog is no longer its own.
  ++dialogSerial;
  acceptedDialog = dialogSerial;
  infoDialogShown = false;
  for (const ObjectHandle& o : {objDialoug, TransparentDailougeBG, ObjectiveBtn})
    show(o, false);
}

void GameplayScript_Handler::showButtons() {
  for (const ObjectHandle& b : gpButtons)
    show(b, true);
}

void GameplayScript_Handler::hideButtons() {
  for (const ObjectHandle& b : gpButtons)
    show(b, false);
}

// Accepting an objective dialog only restores the speed and leaves the box to DailougeboxStop. The
// info dialog starts no closing routine, so it has to be hidden here.
void GameplayScript_Handler::OkB() {
  setTimeScale(1);
  acceptedDialog = dialogSerial;
  if (infoDialogShown) {
    infoDialogShown = false;
    show(objDialoug, false);
  }
}

void GameplayScript_Handler::infoDialoug() {
  show(objDialoug, true);
  infoDialogShown = true;
  if (LevelModel_Handler* level = currentLevelModel.get())
    setText(objText, level->primaryObjective);
  setTimeScale(1);
}

void GameplayScript_Handler::ShowObjective() {
  show(ObjectiveBtn, true);
  // Copies whatever objText holds at this moment, so after a secondary goal the button shows that
  // goal and not the primary one.
  if (Text* source = objText.get()) setText(ObjectiveBtnText, source->text);
  setTimeScale(0);
}

void GameplayScript_Handler::OkObjB() {
  setTimeScale(1);
  show(ObjectiveBtn, false);
}

void GameplayScript_Handler::skipButtonPressed() {
  clickSound();
  // The flag only keeps cutSceneCalled from ending the cut-scene when its wait is over. The ending
  // itself comes from the level's skipCutSceneHandler, which the level adds to the same button.
  if (LevelModel_Handler* level = currentLevelModel.get()) level->skipCutScene = true;
}

void GameplayScript_Handler::playButtonSound() {
  clickSound();
}

void GameplayScript_Handler::displayTimerScript() {
  LevelModel_Handler* level = currentLevelModel.get();
  TimerScript* timer = level ? level->timerScript.get() : nullptr;
  if (!timer) {
    // Bound on the objective dialog's OK in every level: no countdown is not a fault.
    log::info("GameplayScript_Handler: this level has no countdown to show");
    return;
  }
  timer->object().setActive(true);
}

// Only asks for the video. The extra time is granted in HandleonRewardedVideoViewedSuccessfull,
// when the completion event arrives.
void GameplayScript_Handler::rewardedTimer() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showRewardedVideo();
}

void GameplayScript_Handler::onEnable() {
  if (!AdsManager::adsManager) return;
  // The callback holds a handle and not this, so an event that arrives after the controller is
  // gone finds nothing to call.
  Handle<GameplayScript_Handler> self(*this);
  rewardedSubscription = AdsManager::rewardedCompleted.add([self] {
    if (GameplayScript_Handler* controller = self.get())
      controller->HandleonRewardedVideoViewedSuccessfull();
  });
}

void GameplayScript_Handler::onDisable() {
  // Always taken off: a handler left behind would outlive this controller's scene.
  AdsManager::rewardedCompleted.remove(rewardedSubscription);
  rewardedSubscription = 0;
}

void GameplayScript_Handler::onLateUpdate() {
  if (Input::current().keyDown("Escape")) pauseGameDialoug();
}

void GameplayScript_Handler::pauseGameDialoug() {
  clickSound();
  show(pauseScreen, true);
  setTimeScale(0);
  // Every pause asks for an interstitial, not only the first.
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showAd();
}

void GameplayScript_Handler::resumeGameplay() {
  clickSound();
  show(pauseScreen, false);
  setTimeScale(1);
}

void GameplayScript_Handler::restartGame() {
  clickSound();
  show(loadingScreen, true);
  setTimeScale(1);
  // Loading the scene again creates a new controller whose onStart reads the unchanged
  // kSelectedLevel, which brings back the same level.
  world().requestSceneLoad(world().activeSceneName());
}

void GameplayScript_Handler::home() {
  clickSound();
  show(loadingScreen, true);
  setTimeScale(1);
  world().requestSceneLoad(0);
}

void GameplayScript_Handler::next() {
  clickSound();
  setTimeScale(1);
  int selected = prefs().getInt(pref_keys::kSelectedLevel, 0);
  // With 10 levels, 9 is the last index: from 8 the next level is stored as 9 and loaded, while
  // from 9 the player goes home. The new number is stored before the load because the next
  // controller reads it in onStart.
  if (selected >= static_cast<int>(Levels.size()) - 1) {
    home();
    return;
  }
  prefs().setInt(pref_keys::kSelectedLevel, selected + 1);
  world().requestSceneLoad(world().activeSceneName());
}

// The routine is started on this controller and not on the caller, since TimerScript switches its
// own object off right after this call.
void GameplayScript_Handler::levelFail_CompleteStatusEvent(bool temp) {
  startRoutine(levelFail_CompleteStatus(temp));
}

Routine GameplayScript_Handler::levelFail_CompleteStatus(bool temp) {
  hideButtons();
  co_await waitSeconds(2);
  if (temp) {
    levelCompleteDialoug();
  } else {
    levelFailedDialoug();
  }
}

void GameplayScript_Handler::levelCompleteDialoug() {
  LevelModel_Handler* level = currentLevelModel.get();
  if (level) {
    if (wf::TotalTime* display = level->TotalTime.get()) display->object().setActive(false);
  }
  closeDialogs();
  show(completeScreen, true);
  int selected = prefs().getInt(pref_keys::kSelectedLevel, 0);
  int unlocked = prefs().getInt(pref_keys::kTotalLevelsUnlocked, 0);
  // Progress grows only when the newest unlocked level is won. With 10 levels, winning level 3
  // while 3 is unlocked stores 4, replaying level 1 changes nothing, and winning level 9 stays at
  // 9.
  if (selected == unlocked && unlocked < static_cast<int>(Levels.size()) - 1) {
    prefs().setInt(pref_keys::kTotalLevelsUnlocked, unlocked + 1);
    unlockedLevel = unlocked + 1;
  }
  setText(TotalScore, std::to_string(random::range(900, 1000)));
  if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get()) {
    int reward = wallet->getRewardOfLevel(selectedLevel);
    wallet->setTotalEarnedCoins(wallet->getTotalEarnedCoins() + reward);
    // The total is read back from the wallet, so the counter on screen runs up to what the wallet
    // reports after the reward.
    totalCoins = wallet->getTotalEarnedCoins();
    startRoutine("delayedTotalCoinAdder", delayedTotalCoinAdder());
  }
  if (AdsManager* ads = AdsManager::adsManager.get()) {
    // Levels count from 0 in the code but from 1 in the logs, so level 0 is reported as 1.
    ads->recordSocialLogs("fb_mobile_level_achieved", std::to_string(selectedLevel + 1));
    ads->recordAnalyticsLogs("Level Status", "Level Complete", selectedLevel + 1);
  }
  // Stored before the banner is shown, because the banner's routine reads kAchieve to tell the
  // main menu which level was reached.
  prefs().setInt(pref_keys::kAchieve, selectedLevel);
  if (CustomAchivements* banner = CustomAchivements::customAchivements.get())
    banner->showAchivement(selectedLevel);
  showAds();
}

Routine GameplayScript_Handler::delayedTotalCoinAdder() {
  int counter = 0;
  // Counts up in steps of 25: for a total of 1010 the text runs 0, 25, up to 1000, and the line
  // after the loop sets the exact 1010. A total of 0 skips the loop.
  while (counter < totalCoins) {
    co_await waitSeconds(0.01);
    setText(totalCoinsEarned, std::to_string(counter));
    counter += 25;
  }
  setText(totalCoinsEarned, std::to_string(totalCoins));
  setTimeScale(0.01f);
}

void GameplayScript_Handler::levelFailedDialoug() {
  // The countdown's video offer has nothing left to save, and no dialog stays under the screen.
  show(rewardedAd, false);
  closeDialogs();
  show(failedScreen, true);
  // The stop holds because closeDialogs has advanced dialogSerial: a DailougeboxStop still waiting
  // now leaves before it would set the scale back to 1.
  setTimeScale(0);
  showAds();
}

void GameplayScript_Handler::showAds() {
  // The flag is shared by both end screens and never cleared here, so a controller asks for at
  // most one end-screen ad. Pausing calls the ads manager directly and does not use it up.
  if (displayAdOnce) return;
  displayAdOnce = true;
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showAd();
}

void GameplayScript_Handler::HandleonRewardedVideoViewedSuccessfull() {
  LevelModel_Handler* level = currentLevelModel.get();
  TimerScript* timer = level ? level->timerScript.get() : nullptr;
  if (!timer) return;  // a level without a countdown has nothing to extend
  // With 0.4 s left and 60 s granted, the count resumes from 60.4. The time has to end up above
  // 0.5, or onLateUpdate stops the countdown again.
  timer->time += timeToBeAlotedAfterRewardedVideo;
  // Cleared before the countdown is restarted, because StartCoundownTimer returns at once while
  // stopTimer is set. The old chain ended on that flag, so a new one is needed.
  timer->stopTimer = false;
  timer->stopSpinner = false;
  startRoutine(timer->StartCoundownTimer());
  show(rewardedAd, false);
  // An emptied bar gives the next run-out its full delay before the level fails.
  if (Image* spinner = spinnerImage.get()) spinner->fillAmount = 0;
}

}  // namespace wf
