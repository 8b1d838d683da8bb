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
  static constexpr std::string_view kClassName = "GameplayScript_Handler";
  static inline Handle<GameplayScript_Handler> gsh;

  std::vector<TemplateRef> Levels;
  ObjectHandle loadingScreen;
  float loadingScreenDisplayTime = 0;
  std::vector<ObjectHandle> gpButtons;
  ObjectHandle skipCutScene;
  ObjectHandle objDialoug;
  Handle<Text> objText;
  ObjectHandle TransparentDailougeBG;
  ObjectHandle ObjectiveBtn;
  Handle<Text> ObjectiveBtnText;
  ObjectHandle pauseScreen;
  ObjectHandle failedScreen;
  ObjectHandle completeScreen;
  Handle<Text> TotalScore;
  Handle<Text> totalCoinsEarned;
  Handle<Text> timerText;
  ObjectHandle rewardedAd;
  Handle<Image> spinnerImage;
  float timeToBeAlotedAfterRewardedVideo = 0;
  std::vector<ObjectHandle> JoyStickArrows;

  int selectedLevel = 0;
  int unlockedLevel = 0;
  ObjectHandle spawnedLevel;
  Handle<LevelModel_Handler> currentLevelModel;
  bool primaryObjectives = false;
  bool displayAdOnce = false;
  int totalCoins = 0;
  // Objective dialogs shown so far and the last one the player accepted with OK: a closing
  // routine never freezes the world under a dialog already accepted, and leaves a newer dialog
  // to its own routine.
  int dialogSerial = 0;
  int acceptedDialog = 0;
  // The dialog up now was opened by the Info button: its OK closes it.
  bool infoDialogShown = false;

  static void describe(Describe<GameplayScript_Handler>& d);
  void onCreate() override;
  void onStart() override;
  void onLateUpdate() override;

  void spawnLevel(int level);
  Routine loadingScreenHandler();
  void ObjectiveDialoug();
  void SecondaryObjectiveDialoug(int Secondary);
  Routine DailougeboxStop();
  void showButtons();
  void hideButtons();
  // The end screens take over: the objective, info and goal dialogs go.
  void closeDialogs();
  Handle<LevelModel_Handler> returnLevelModelHandler() const { return currentLevelModel; }

  void OkB();
  void infoDialoug();
  void ShowObjective();
  void OkObjB();
  void skipButtonPressed();
  void playButtonSound();
  void displayTimerScript();
  void rewardedTimer();

  void pauseGameDialoug();
  void resumeGameplay();
  void restartGame();
  void home();
  void next();

  void levelFail_CompleteStatusEvent(bool temp);
  Routine levelFail_CompleteStatus(bool temp);
  void levelCompleteDialoug();
  Routine delayedTotalCoinAdder();
  void levelFailedDialoug();
  void showAds();
  void HandleonRewardedVideoViewedSuccessfull();
};

// Every component of the mission flow.
void registerMissionComponents();

}  // namespace wf
