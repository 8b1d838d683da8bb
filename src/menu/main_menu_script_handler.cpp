/*
 * Runs the menu by showing one panel object and hiding another, and carries a level choice into
 * the gameplay scene. Creation fills the level list and starts the music, then a routine holds the
 * loading image before it touches the wallet and the coin labels. The flags inLevelSelection and
 * inSelectionScene steer the back key; panels switched by a plain show and hide pair leave both
 * flags alone. Locks follow one saved unlock count, and initLevelSelection has to run before the
 * list is shown, because selectLevel trusts the lock objects on screen.
 */
#include "menu/main_menu_script_handler.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/active_prefs.h"
#include "engine/runtime/engine.h"
#include "menu/sound_manager.h"
#include "mission/achievements.h"
#include "progress/pref_keys.h"
#include "progress/store_script_handler.h"

namespace wf {
namespace {

// An empty handle is passed over, so a panel left unset does not stop the rest of a switch.
void show(const ObjectHandle& o, bool visible) {
  if (SceneObject* obj = o.get()) obj->setActive(visible);
}

void setText(const Handle<Text>& t, const std::string& s) {
  if (Text* text = t.get()) text->text = s;
}

}  // namespace

void MainMenuScriptHandler::onCreate() {
  // A handle to the controller of an unloaded menu reads empty, so it counts as none.
  if (!mmsh) mmsh = Handle<MainMenuScriptHandler>(*this);
  // The time scale is global state, so the menu sets normal speed itself instead of relying on
  // what the last scene left.
  setTimeScale(1);
  Levels.clear();
  if (SceneObject* parent = levelsParent.get()) {
    // Child order becomes the level index: selectLevel, the saved choice and the unlock count all
    // refer to positions in this list.
    for (SceneObject* child : parent->transform().children())
      Levels.push_back(child->handle());
  }
  if (SoundManager* sound = SoundManager::_SoundManager.get()) {
    sound->playMainMenuSounds(1.0f);
  } else {
    log::error("MainMenuScriptHandler: no SoundManager in the scene; the menu music is skipped");
  }
  startRoutine("loadingRoutine", loadingRoutine());
}

Routine MainMenuScriptHandler::loadingRoutine() {
  show(loadingImage, true);
  co_await waitSeconds(loadingDelayTime);
  show(loadingImage, false);
  if (prefs().getInt(pref_keys::kComingFromGP, 0) == 1) prefs().setInt(pref_keys::kComingFromGP, 0);
  // The wallet call comes before the labels are filled, so any change it makes to the total is
  // already in them.
  if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get())
    wallet->firstTimeComing(50);
  updateCoins();
  showSoundState();
}

void MainMenuScriptHandler::onUpdate() {
  if (!Input::current().keyDown("Escape")) return;
  // With neither flag set there is no screen to step back to, so the key leads to the exit
  // question.
  if (!inLevelSelection && !inSelectionScene) {
    // The platform's exit dialog asks; while it is up the back key dismisses it. Without an ad
    // manager (a test bed) the menu's own "Quit?" panel asks, and the back key again means no.
    if (AdsManager* ads = AdsManager::adsManager.get()) {
      ads->showExitMenu();
      return;
    }
    SceneObject* exit = GameExit.get();
    if (exit && exit->activeSelf()) {
      BackFromExitToMenu();
    } else {
      show(GameExit, true);
    }
    return;
  }
  backFromLevelSelection();
}

void MainMenuScriptHandler::QuitGame() {
  log::info("MainMenuScriptHandler: quitting");
  if (Engine* engine = Engine::current()) engine->requestQuit(0);
}

// This method and showLevelSelection write both flags together, so that at most one is true and
// the back key has a single answer.
void MainMenuScriptHandler::showSelectionScene() {
  inLevelSelection = false;
  inSelectionScene = true;
  show(selectionScene, true);
  show(mainMenu, false);
  show(levelSelection, false);
}

void MainMenuScriptHandler::showLevelSelection() {
  inLevelSelection = true;
  inSelectionScene = false;
  // The locks are brought up to date before the list appears.
  initLevelSelection();
  show(mainMenu, false);
  show(levelSelection, true);
  show(selectionScene, false);
}

// Goes back one step per call: from the level list to the carousel, whose call sets
// inSelectionScene, and on the next call from the carousel to the main menu. With neither flag set
// it does nothing.
void MainMenuScriptHandler::backFromLevelSelection() {
  if (inLevelSelection) {
    showSelectionScene();
  } else if (inSelectionScene) {
    inSelectionScene = false;
    show(selectionScene, false);
    show(mainMenu, true);
  }
}

void MainMenuScriptHandler::initLevelSelection() {
  totalLevelsUnlocked = prefs().getInt(pref_keys::kTotalLevelsUnlocked, 0);
  // The count is also the highest open index: 0 opens the first level, and 3 opens indexes 0 to 3.
  // With 10 levels a count of 20 is cut to 9, and an empty list gives -1, so the loop is skipped.
  // The cast comes before the subtraction because an unsigned size of 0 would wrap.
  int last = std::min(totalLevelsUnlocked, static_cast<int>(Levels.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    SceneObject* button = Levels[static_cast<std::size_t>(i)].get();
    // A button's first child is its lock. It is only ever hidden here, so a lower count read later
    // does not lock a level again.
    if (button && button->transform().childCount() > 0)
      button->transform().child(0)->setActive(false);
  }
}

void MainMenuScriptHandler::selectLevel(int temp) {
  if (temp < 0 || temp >= static_cast<int>(Levels.size())) return;
  SceneObject* button = Levels[static_cast<std::size_t>(temp)].get();
  if (!button) return;
  SceneObject* lock = button->transform().child(0);
  // The lock object's own active state decides, not the count, so a level opens only once its lock
  // has been hidden.
  if (lock && lock->activeSelf()) {
    if (Text* notice = lockedNotice.get()) {
      // Indexes count from 0 and the text from 1. With a count of 2, tapping index 5 reads
      // "Mission 6 is locked: complete Mission 3 first". A negative count is treated as 0 and
      // names Mission 1.
      int open = std::max(0, totalLevelsUnlocked);
      notice->text = "Mission " + std::to_string(temp + 1) + " is locked: complete Mission " +
                     std::to_string(open + 1) + " first";
      notice->object().setActive(true);
      // A second tap restarts the wait; otherwise the first tap's routine would hide the new
      // notice too early.
      stopRoutine("hideLockedNotice");
      startRoutine("hideLockedNotice", hideLockedNotice());
    }
    return;
  }
  show(loadingImage, true);
  // The zero-based index is stored before the load is requested, so it is in place when the next
  // scene starts.
  prefs().setInt(pref_keys::kSelectedLevel, temp);
  world().requestSceneLoad("Gameplay");
}

Routine MainMenuScriptHandler::hideLockedNotice() {
  co_await waitSeconds(2.5);
  if (Text* notice = lockedNotice.get()) notice->object().setActive(false);
}

// LevelSelection and levelSelection are two separate fields that differ only in the first letter.
// This entry shows the former and does not set inLevelSelection, which is how OkLevelBtn tells the
// two ways in apart.
void MainMenuScriptHandler::levelsSelection() {
  initLevelSelection();
  show(LevelSelection, true);
  show(mainMenu, false);
}

void MainMenuScriptHandler::OkLevelBtn() {
  // The carousel's way into the list goes back to the carousel, as the back key does.
  if (inLevelSelection) {
    backFromLevelSelection();
    return;
  }
  show(mainMenu, true);
  show(LevelSelection, false);
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showHomeScreenAd();
}

void MainMenuScriptHandler::settingsDialougStatus(bool temp) {
  show(settingsDialoug, temp);
  // Closing the dialog ends here; the ad belongs to opening it.
  if (!temp) return;
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showAd();
}

void MainMenuScriptHandler::showSetting() {
  show(GameSetting, true);
  show(mainMenu, false);
}
void MainMenuScriptHandler::OkSettingBtn() {
  show(GameSetting, false);
  show(mainMenu, true);
}
void MainMenuScriptHandler::showMode() {
  show(Modes, true);
  show(mainMenu, false);
}
void MainMenuScriptHandler::showRateUs() {
  show(RateUs, true);
  show(mainMenu, false);
}
void MainMenuScriptHandler::NoRateBtn() {
  show(RateUs, false);
  show(mainMenu, true);
}
void MainMenuScriptHandler::showStore() {
  show(Store, true);
  show(mainMenu, false);
}
void MainMenuScriptHandler::OkStoreBtn() {
  show(Store, false);
  show(mainMenu, true);
}
void MainMenuScriptHandler::ShowGunUpgradeStore() {
  show(Store, false);
  show(GunUpgrade, true);
}
void MainMenuScriptHandler::BackToStoreFromGun() {
  show(Store, true);
  show(GunUpgrade, false);
}
void MainMenuScriptHandler::StartPlayStoreFromGun() {
  // Refreshed here too: without it every level of a fresh list shows locked.
  initLevelSelection();
  show(GunUpgrade, false);
  show(LevelSelection, true);
}
void MainMenuScriptHandler::ActiveAchievement() {
  show(Achievement, true);
  show(mainMenu, false);
  // The banner that opens the locks is the one that survives from the first menu load; the
  // scene's own copy is gone by now, so the panel reaches it through its registered instance.
  if (CustomAchivements* banner = CustomAchivements::customAchivements.get()) banner->DeactiveAch();
}
void MainMenuScriptHandler::BackFromAchievement() {
  show(Achievement, false);
  show(mainMenu, true);
}
void MainMenuScriptHandler::BackFromExitToMenu() {
  show(GameExit, false);
  show(mainMenu, true);
}
void MainMenuScriptHandler::BackFromGameOverToMenu() {
  show(GameExit, false);
  show(mainMenu, true);
}

void MainMenuScriptHandler::updateCoins() {
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  // Without a wallet the labels keep the text they have.
  if (!wallet) return;
  std::string coins = std::to_string(wallet->getTotalEarnedCoins());
  setText(LS_Scene, coins);
  setText(MMScene, coins);
  setText(SScene, coins);
}

void MainMenuScriptHandler::PlayButtonClickSound() {
  if (SoundManager* sound = SoundManager::_SoundManager.get()) sound->playButtonClickSound();
}

void MainMenuScriptHandler::SoundON() {
  if (SoundManager* sound = SoundManager::_SoundManager.get()) sound->setListenerVolume(1);
  // The label is worked out from the manager's stored volume, so it is refreshed after the volume
  // is set.
  showSoundState();
}

void MainMenuScriptHandler::SoundSwtichOff() {
  if (SoundManager* sound = SoundManager::_SoundManager.get()) sound->setListenerVolume(0);
  showSoundState();
}

void MainMenuScriptHandler::showSoundState() {
  SoundManager* sound = SoundManager::_SoundManager.get();
  // The whole "or" is tested before the choice of text, so a missing manager reads as on, like any
  // volume above 0.
  if (Text* state = soundState.get())
    state->text = !sound || sound->listenerVolume > 0 ? "Sound is on" : "Sound is off";
}

// Links, ratings and invitations go through the ad manager, the game's door to the outside.
void MainMenuScriptHandler::moreAppsButtonClicked() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->moreApps();
}
void MainMenuScriptHandler::rateUsApp() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->openURL(ads->rateLink());
}
void MainMenuScriptHandler::PrivacyPolicy() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->openURL(ads->returnPrivacyLink());
}
void MainMenuScriptHandler::InviteFriend() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->Invite();
}

void MainMenuScriptHandler::openAchievementLocks(int n) {
  // The bound is inclusive: n = 2 hides images 0, 1 and 2. A negative n or an empty list hides
  // none.
  int last = std::min(n, static_cast<int>(AchieveLockImages.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    if (Image* lock = AchieveLockImages[static_cast<std::size_t>(i)].get())
      lock->object().setActive(false);
  }
}

}  // namespace wf
