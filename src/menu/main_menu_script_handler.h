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
  WF_COMPONENT(MainMenuScriptHandler);
  static inline Handle<MainMenuScriptHandler> mmsh;

  WF_FIELD(ObjectHandle, loadingImage);
  WF_FIELD(float, loadingDelayTime, range(0, 60)) = 0;
  WF_FIELD(ObjectHandle, mainMenu);
  WF_FIELD(ObjectHandle, settingsDialoug);
  WF_FIELD(ObjectHandle, GameSetting);
  WF_FIELD(ObjectHandle, Modes);
  WF_FIELD(ObjectHandle, RateUs);
  WF_FIELD(ObjectHandle, GameExit);
  WF_FIELD(ObjectHandle, Store);
  WF_FIELD(ObjectHandle, GunUpgrade);
  WF_FIELD(ObjectHandle, Achievement);
  WF_FIELD(ObjectHandle, LevelSelection);
  WF_FIELD(ObjectHandle, levelSelection);
  WF_FIELD(ObjectHandle, selectionScene);
  WF_FIELD(ObjectHandle, levelsParent);
  WF_STATE(std::vector<ObjectHandle>, Levels);
  WF_STATE(int, totalLevelsUnlocked) = 0;
  WF_STATE(bool, inLevelSelection) = false;
  WF_STATE(bool, inSelectionScene) = false;
  WF_FIELD(Handle<Text>, MMScene);
  WF_FIELD(Handle<Text>, LS_Scene);
  WF_FIELD(Handle<Text>, SScene);
  WF_FIELD(std::vector<Handle<Image>>, AchieveLockImages);
  // Feedback the player sees: a tap on a locked level says so for a moment, and the sound
  // buttons show which one is in effect.
  WF_FIELD(Handle<Text>, lockedNotice);
  WF_FIELD(Handle<Text>, soundState);

  void onCreate() override;
  void onUpdate() override;

  WF_OP(loadingRoutine);
  Routine loadingRoutine();
  Routine hideLockedNotice();
  void showSoundState();
  WF_OP(showSelectionScene);
  void showSelectionScene();
  WF_OP(showLevelSelection);
  void showLevelSelection();
  WF_OP(backFromLevelSelection);
  void backFromLevelSelection();
  WF_OP(initLevelSelection);
  void initLevelSelection();
  WF_OP(selectLevel);
  void selectLevel(int temp);
  WF_OP(levelsSelection);
  void levelsSelection();
  WF_OP(OkLevelBtn);
  void OkLevelBtn();
  WF_OP(settingsDialougStatus);
  void settingsDialougStatus(bool temp);
  WF_OP(showSetting);
  void showSetting();
  WF_OP(OkSettingBtn);
  void OkSettingBtn();
  WF_OP(showMode);
  void showMode();
  WF_OP(showRateUs);
  void showRateUs();
  WF_OP(NoRateBtn);
  void NoRateBtn();
  WF_OP(showStore);
  void showStore();
  WF_OP(OkStoreBtn);
  void OkStoreBtn();
  WF_OP(ShowGunUpgradeStore);
  void ShowGunUpgradeStore();
  WF_OP(BackToStoreFromGun);
  void BackToStoreFromGun();
  WF_OP(StartPlayStoreFromGun);
  void StartPlayStoreFromGun();
  WF_OP(ActiveAchievement);
  void ActiveAchievement();
  WF_OP(BackFromAchievement);
  void BackFromAchievement();
  // Yes on the "Quit?" panel: the application ends.
  WF_OP(QuitGame);
  void QuitGame();
  WF_OP(BackFromExitToMenu);
  void BackFromExitToMenu();
  WF_OP(BackFromGameOverToMenu);
  void BackFromGameOverToMenu();
  WF_OP(updateCoins);
  void updateCoins();
  WF_OP(PlayButtonClickSound);
  void PlayButtonClickSound();
  WF_OP(SoundON);
  void SoundON();
  WF_OP(SoundSwtichOff);
  void SoundSwtichOff();
  WF_OP(moreAppsButtonClicked);
  void moreAppsButtonClicked();
  WF_OP(rateUsApp);
  void rateUsApp();
  WF_OP(PrivacyPolicy);
  void PrivacyPolicy();
  WF_OP(InviteFriend);
  void InviteFriend();

  // Hides lock images 0 … n of the achievements panel, clamped to the list.
  void openAchievementLocks(int n);
};

}  // namespace wf
