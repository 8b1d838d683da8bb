// The main menu's controller: panels, coin labels, the level list and its locks, the level
// choice that opens the gameplay scene, and the back key.
#pragma once

#include <vector>

#include "engine/core/reflection.h"
#include "engine/ui/widgets.h"

namespace wf {

// One per load of the main menu; Parts of the menu and the achievement banner reach it as `mmsh`.
class MainMenuScriptHandler : public Component {
 public:
  static constexpr std::string_view kClassName = "MainMenuScriptHandler";
  static inline Handle<MainMenuScriptHandler> mmsh;

  ObjectHandle loadingImage;
  float loadingDelayTime = 0;
  ObjectHandle mainMenu;
  ObjectHandle settingsDialoug;
  ObjectHandle GameSetting;
  ObjectHandle Modes;
  ObjectHandle RateUs;
  ObjectHandle GameExit;
  ObjectHandle Store;
  ObjectHandle GunUpgrade;
  ObjectHandle Achievement;
  ObjectHandle LevelSelection;
  ObjectHandle levelSelection;
  ObjectHandle selectionScene;
  ObjectHandle levelsParent;
  std::vector<ObjectHandle> Levels;
  int totalLevelsUnlocked = 0;
  bool inLevelSelection = false;
  bool inSelectionScene = false;
  Handle<Text> MMScene;
  Handle<Text> LS_Scene;
  Handle<Text> SScene;
  std::vector<Handle<Image>> AchieveLockImages;
  // Feedback the player sees: a tap on a locked level says so for a moment, and the sound
  // buttons show which one is in effect.
  Handle<Text> lockedNotice;
  Handle<Text> soundState;

  static void describe(Describe<MainMenuScriptHandler>& d);
  void onCreate() override;
  void onUpdate() override;

  Routine loadingRoutine();
  Routine hideLockedNotice();
  void showSoundState();
  void showSelectionScene();
  void showLevelSelection();
  void backFromLevelSelection();
  void initLevelSelection();
  void selectLevel(int temp);
  void levelsSelection();
  void OkLevelBtn();
  void settingsDialougStatus(bool temp);
  void showSetting();
  void OkSettingBtn();
  void showMode();
  void showRateUs();
  void NoRateBtn();
  void showStore();
  void OkStoreBtn();
  void ShowGunUpgradeStore();
  void BackToStoreFromGun();
  void StartPlayStoreFromGun();
  void ActiveAchievement();
  void BackFromAchievement();
  // Yes on the "Quit?" panel: the application ends.
  void QuitGame();
  void BackFromExitToMenu();
  void BackFromGameOverToMenu();
  void updateCoins();
  void PlayButtonClickSound();
  void SoundON();
  void SoundSwtichOff();
  void moreAppsButtonClicked();
  void rateUsApp();
  void PrivacyPolicy();
  void InviteFriend();

  // Hides lock images 0 … n of the achievements panel, clamped to the list.
  void openAchievementLocks(int n);
};

void registerMenuComponents();

}  // namespace wf
