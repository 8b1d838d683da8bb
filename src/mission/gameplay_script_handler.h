// The gameplay controller: creates the chosen level, runs the loading screen, the cut-scene and
// the objective dialogs, pause and navigation, and ends every level with its reward or failure.
#pragma once

#include <vector>

#include "engine/core/reflection.h"
#include "engine/ui/widgets.h"

namespace wf {

class LevelModel_Handler;

class GameplayScript_Handler : public Component {
 public:
  WF_COMPONENT(GameplayScript_Handler);
  static inline Handle<GameplayScript_Handler> gsh;

  WF_FIELD(std::vector<TemplateRef>, Levels, minCount(1));
  WF_FIELD(ObjectHandle, loadingScreen);
  WF_FIELD(float, loadingScreenDisplayTime, range(0, 60)) = 0;
  WF_FIELD(std::vector<ObjectHandle>, gpButtons);
  WF_FIELD(ObjectHandle, skipCutScene);
  WF_FIELD(ObjectHandle, objDialoug);
  WF_FIELD(Handle<Text>, objText);
  WF_FIELD(ObjectHandle, TransparentDailougeBG);
  WF_FIELD(ObjectHandle, ObjectiveBtn);
  WF_FIELD(Handle<Text>, ObjectiveBtnText);
  WF_FIELD(ObjectHandle, pauseScreen);
  WF_FIELD(ObjectHandle, failedScreen);
  WF_FIELD(ObjectHandle, completeScreen);
  WF_FIELD(Handle<Text>, TotalScore);
  WF_FIELD(Handle<Text>, totalCoinsEarned);
  WF_FIELD(Handle<Text>, timerText);
  WF_FIELD(ObjectHandle, rewardedAd);
  WF_FIELD(Handle<Image>, spinnerImage);
  WF_FIELD(float, timeToBeAlotedAfterRewardedVideo, range(0, 3600)) = 0;
  WF_FIELD(std::vector<ObjectHandle>, JoyStickArrows, count(4));

  WF_STATE(int, selectedLevel) = 0;
  WF_STATE(int, unlockedLevel) = 0;
  WF_STATE(ObjectHandle, spawnedLevel);
  WF_STATE(Handle<LevelModel_Handler>, currentLevelModel);
  WF_STATE(bool, primaryObjectives) = false;
  WF_STATE(bool, displayAdOnce) = false;
  WF_STATE(int, totalCoins) = 0;
  // Objective dialogs shown so far and the last one the player accepted with OK: a closing
  // routine never freezes the world under a dialog already accepted, and leaves a newer dialog
  // to its own routine.
  WF_STATE(int, dialogSerial) = 0;
  WF_STATE(int, acceptedDialog) = 0;
  // The dialog up now was opened by the Info button: its OK closes it.
  WF_STATE(bool, infoDialogShown) = false;
  // The handler's place among the rewarded-video event's subscribers while enabled.
  WF_STATE(int, rewardedSubscription) = 0;

  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onLateUpdate() override;
  void onDisable() override;

  WF_OP(spawnLevel);
  void spawnLevel(int level);
  WF_OP(loadingScreenHandler);
  Routine loadingScreenHandler();
  WF_OP(ObjectiveDialoug);
  void ObjectiveDialoug();
  WF_OP(SecondaryObjectiveDialoug);
  void SecondaryObjectiveDialoug(int Secondary);
  WF_OP(DailougeboxStop);
  Routine DailougeboxStop();
  void restartDialogClose();
  WF_OP(showButtons);
  void showButtons();
  WF_OP(hideButtons);
  void hideButtons();
  // The end screens take over: the objective, info and goal dialogs go.
  void closeDialogs();
  Handle<LevelModel_Handler> returnLevelModelHandler() const { return currentLevelModel; }

  WF_OP(OkB);
  void OkB();
  WF_OP(infoDialoug);
  void infoDialoug();
  WF_OP(ShowObjective);
  void ShowObjective();
  WF_OP(OkObjB);
  void OkObjB();
  WF_OP(skipButtonPressed);
  void skipButtonPressed();
  WF_OP(playButtonSound);
  void playButtonSound();
  WF_OP(displayTimerScript);
  void displayTimerScript();
  WF_OP(rewardedTimer);
  void rewardedTimer();

  WF_OP(pauseGameDialoug);
  void pauseGameDialoug();
  WF_OP(resumeGameplay);
  void resumeGameplay();
  WF_OP(restartGame);
  void restartGame();
  WF_OP(home);
  void home();
  WF_OP(next);
  void next();

  WF_OP(levelFail_CompleteStatusEvent);
  void levelFail_CompleteStatusEvent(bool temp);
  WF_OP(levelFail_CompleteStatus);
  Routine levelFail_CompleteStatus(bool temp);
  WF_OP(levelCompleteDialoug);
  void levelCompleteDialoug();
  WF_OP(delayedTotalCoinAdder);
  Routine delayedTotalCoinAdder();
  WF_OP(levelFailedDialoug);
  void levelFailedDialoug();
  WF_OP(showAds);
  void showAds();
  WF_OP(HandleonRewardedVideoViewedSuccessfull);
  void HandleonRewardedVideoViewedSuccessfull();
};

// Every component of the mission flow.

}  // namespace wf
