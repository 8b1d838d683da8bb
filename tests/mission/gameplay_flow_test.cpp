// The gameplay controller on the real content: loading, the objective dialog's time-scale
// sequence, completion with its reward and unlock, failure, the countdown and the cut-scene.
#include <vector>

#include "mission/pickups.h"
#include "mission/props.h"
#include "mission_world.h"

namespace wf::test {
namespace {

// Plays real missions frame by frame through the gameplay controller and compares screens, texts,
// time scale and stored preferences with what each step should leave behind. A test stores its
// preferences, calls startMission, waits for a state with until or steps with frames, and then
// acts through the controller, the level or single characters. Times taken with now and since are
// game seconds, so they stretch when a dialog slows the world and stand almost still while it is
// frozen. A dialog therefore has to be closed with OkB before delayed steps of the level can come
// due.
class GameplayFlow : public MissionWorld {
 protected:
  // Kills every living stand-in of the level except friends, until the mission asks to end.
  // Kills every live enemy; when none is left, takes the next mission item lying in the level
  // (its pickup, as the use action does) or blows up the jeep, until the level is complete.
  void playToTheEnd() {
    // At most 400 rounds of 30 frames, so a mission that stalls ends the loop after 12000 frames
    // and fails in the caller's check of the complete screen.
    for (int round = 0; round < 400 && !shown(gsh().completeScreen); ++round) {
      bool acted = false;
      for (CharacterDamage* e : world().findComponents<CharacterDamage>()) {
        std::string path = e->object().path();
        // Friends have to survive because losing the second one fails the mission. The cut-scene's
        // own character also carries a CharacterDamage and is found dead once the cut-scene has
        // run out, so it is no enemy to count.
        if (e->isDead() || path.find("/Friends/") != std::string::npos ||
            path.find("/CutScene") != std::string::npos)
          continue;
        World::invoke(*e, "ApplyDamage", 250.0f);
        acted = true;
      }
      // An item is taken only in a round that killed nothing, and not before the cut-scene routine
      // has finished, so pickups cannot overtake the stage that leads to them.
      if (!acted && !level().isRoutineRunning("OnEndCutScene")) acted = takeOneMissionItem();
      for (int f = 0; f < 30; ++f) {
        // Dialogs are closed on every frame, not once a round: an open one slows or stops game
        // time, and the delayed steps behind it would not arrive within the 30 frames.
        okDialogs();
        frames(1);
      }
    }
  }
};

TEST_F(GameplayFlow, LoadingThenTheObjectiveDialogRunsItsTimeScaleSequence) {
  startMission(0);
  EXPECT_EQ(prefs_.getInt("ComingFromGP", 0), 1);
  SceneObject* content = gsh().spawnedLevel.get();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->name(), "Mission1");
  EXPECT_EQ(content->transform().position(), gsh().transform().position());
  EXPECT_TRUE(shown(gsh().loadingScreen));
  EXPECT_FALSE(shown(gsh().gpButtons[0])) << "hidden behind the loading screen";
  EXPECT_EQ(SoundManager::_SoundManager->musicClip, "sounds/music_gameplay.wav");
  EXPECT_FLOAT_EQ(SoundManager::_SoundManager->musicVolume, 0.65f);

  double start = now();
  ASSERT_TRUE(until([&] { return !shown(gsh().loadingScreen); }));
  // The allowance of two frames covers a wait that is only noticed at the end of a frame.
  EXPECT_NEAR(since(start), gsh().loadingScreenDisplayTime, 2 * kFrame);
  EXPECT_TRUE(shown(gsh().objDialoug));
  EXPECT_TRUE(shown(gsh().TransparentDailougeBG));
  EXPECT_TRUE(shown(gsh().gpButtons[0])) << "a mission without a cut-scene gets its controls";
  EXPECT_EQ(text(gsh().objText), level().primaryObjective);
  EXPECT_FLOAT_EQ(timeScale(), 0.27f);
  EXPECT_TRUE(level().TotalTime->object().activeSelf())
      << "the elapsed time starts with the dialog";

  // The dialog runs at 0.27 speed, so 2.3 game seconds take about 8.5 real ones. One frame adds
  // only 0.27 * kFrame of game time here, which is why the allowance is tighter than elsewhere.
  double opened = now();
  ASSERT_TRUE(until([&] { return timeScale() == 0.0001f; }));
  EXPECT_NEAR(since(opened), 2.3, 0.27 * kFrame + 1e-6);
  // These are 120 rendered frames, not two game seconds: at a scale of 0.0001 the clock hardly
  // moves, so nothing timed in game seconds can close the background.
  frames(120);
  EXPECT_TRUE(shown(gsh().TransparentDailougeBG)) << "the world stays frozen until OK";

  gsh().OkB();
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  // Both closing times count from the same OK: the background goes after 2 s and the dialog itself
  // 3 s later, at 5 s.
  double ok = now();
  ASSERT_TRUE(until([&] { return !shown(gsh().TransparentDailougeBG); }));
  EXPECT_NEAR(since(ok), 2.0, 2 * kFrame);
  EXPECT_TRUE(shown(gsh().objDialoug));
  ASSERT_TRUE(until([&] { return !shown(gsh().objDialoug); }));
  EXPECT_NEAR(since(ok), 5.0, 2 * kFrame);
}

TEST_F(GameplayFlow, CompletingPaysTheRewardUnlocksCountsTheCoinsAndShowsTheRank) {
  startMission(0);
  const int before = StoreScriptHandler::storeScript->getTotalEarnedCoins();
  ASSERT_EQ(before, 0) << "the menu's loading wait did not end yet";
  // A scale of 0.27 marks the opening dialog as up. Pressing OK now puts the world back to full
  // speed before the kills, so the delays measured below run at normal pace.
  ASSERT_TRUE(until([&] { return timeScale() == 0.27f; }));
  gsh().OkB();
  auto kill = [&](const std::string& path) {
    find("Mission1/" + path)->getComponent<CharacterDamage>()->ApplyDamageAmount(250);
  };
  // The three city enemies make step one and bring out the supplies and their guards.
  for (int k = 0; k < 3; ++k)
    kill("Enemies/Enemy" + std::to_string(k));
  EXPECT_TRUE(find("Mission1/Supplies/AmmoCrate0")->activeSelf());
  EXPECT_TRUE(find("Mission1/SupplyGuards/Guard0")->activeInHierarchy());
  // Taking both supply crates makes step two: the guards go and the gang comes; the rifle in the
  // gang's camp makes step three; the gang lets the wild pack loose, which makes step four.
  for (const char* crate : {"Supplies/AmmoCrate0", "Supplies/AmmoCrate1"})
    find(std::string("Mission1/") + crate)->getComponent<AmmoPickup>()->PickUpItem();
  // Let a frame pass before looking for the guards. A null result means that the object is gone
  // from the level, not merely switched off.
  frames(1);
  EXPECT_EQ(find("Mission1/SupplyGuards/Guard0"), nullptr);
  ASSERT_TRUE(find("Mission1/Objectives/Gang")->activeSelf());
  find("Mission1/Objectives/Gang/Gun3")->getComponent<WeaponPickup>()->PickUpItem();
  for (int k = 0; k < 10; ++k)
    kill("Objectives/Gang/Gang" + std::to_string(k));
  EXPECT_TRUE(find("Mission1/WildPack/Wild0")->activeInHierarchy());
  kill("WildPack/Wild0");
  kill("WildPack/Wild1");
  // The count runs down from the number of steps to 0, so 0 here means that all four stages have
  // reported and the delay to the complete screen has begun.
  EXPECT_EQ(level().Totall_Objective, 0);
  double lastStep = now();

  // The secondary dialog of step one opens after 2 s and freezes the world; close it.
  ASSERT_TRUE(until([&] { return timeScale() == 0.3f; }));
  // A scale of 0.3 belongs to a secondary dialog, as 0.27 does to the opening one. Left open, it
  // would freeze the clock that the completion delay runs on.
  gsh().OkB();
  std::vector<std::string> counter;
  double requested = -1, screen = -1;
  ASSERT_TRUE(until([&] {
    okDialogs();
    if (requested < 0 && gsh().isRoutineRunning("") == false && !shown(gsh().gpButtons[0]) &&
        since(lastStep) >= 3.0)
      requested = now();
    // Keeps the first frame on which the screen is seen; the banner's 1.5 s are measured from the
    // same moment further down.
    if (screen < 0 && shown(gsh().completeScreen)) screen = now();
    if (screen >= 0) {
      std::string c = text(gsh().totalCoinsEarned);
      // Stores a text only when it differs from the last one, so a value that stays up for several
      // frames takes one entry and entry i can be compared with 25 * i.
      if (counter.empty() || counter.back() != c) counter.push_back(c);
    }
    // Waits on past the screen's appearance until the scale drops to 0.01, so the whole run of the
    // coin counter is collected.
    return screen >= 0 && timeScale() == 0.01f;
  }));
  EXPECT_NEAR(screen - lastStep, 5.0, 0.05) << "3 s to the request, 2 s to the screen";

  const int reward = StoreScriptHandler::storeScript->rewardPerLevels[0];
  EXPECT_EQ(StoreScriptHandler::storeScript->getTotalEarnedCoins(), before + reward);
  EXPECT_EQ(gsh().totalCoins, before + reward);
  EXPECT_EQ(prefs_.getInt("TotalLevelsUnlocked", 0), 1);
  EXPECT_EQ(gsh().unlockedLevel, 1);
  EXPECT_EQ(prefs_.getInt("Achieve", -1), 0);
  int score = std::stoi(text(gsh().TotalScore));
  EXPECT_GE(score, 900);
  EXPECT_LT(score, 1000);
  ASSERT_FALSE(counter.empty());
  // 0, 25, 50, ... then the exact total, which is no multiple of 25 here.
  ASSERT_NE((before + reward) % 25, 0);
  // Stops before the last entry, which is the exact total and is checked on its own. A total of
  // 60, for example, would give 0, 25, 50 and then 60.
  for (std::size_t i = 0; i + 1 < counter.size(); ++i)
    EXPECT_EQ(counter[i], std::to_string(25 * i)) << i;
  EXPECT_EQ(counter.back(), std::to_string(before + reward));
  EXPECT_FALSE(level().TotalTime->object().activeSelf());

  // The banner: the rank's name for 1.5 s of game time, then the locks in the menu.
  CustomAchivements& banner = *CustomAchivements::customAchivements.get();
  EXPECT_EQ(text(banner.achivementText), "Recruit Rank Achieved");
  EXPECT_EQ(banner.achivementImage->sprite.path, "sprites/rank_1.png");
  ASSERT_TRUE(banner.achivementImage->object().activeSelf());
  // At a scale of 0.01 the 1.5 game seconds take about 150 real ones, or 9000 frames, so this wait
  // is given a much higher limit of 24000 frames.
  ASSERT_TRUE(until([&] { return !banner.achivementImage->object().activeSelf(); }, 60 * 400));
  EXPECT_NEAR(since(screen), 1.5, 0.02);
  EXPECT_TRUE(gsh().displayAdOnce);
}

// Level numbers count from 0. The value in unlocked is the highest open level before completion,
// and expected is the same preference afterwards.
struct UnlockCase {
  int selected, unlocked, expected;
};
class UnlockRule : public MissionWorld, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(UnlockRule, OnlyTheHighestUnlockedLevelThatIsNotTheLastUnlocksOneMore) {
  const UnlockCase& c = GetParam();
  // Stored before the mission starts, so the run begins with this progress. The completion dialog
  // is then called directly, without playing the level.
  prefs_.setInt("TotalLevelsUnlocked", c.unlocked);
  startMission(c.selected);
  gsh().levelCompleteDialoug();
  EXPECT_EQ(prefs_.getInt("TotalLevelsUnlocked", 0), c.expected);
  // Kept as designed: the completed level is written, even when it is lower than before.
  EXPECT_EQ(prefs_.getInt("Achieve", -1), c.selected);
}

// Completing 0 with 0 open gives 1, and 3 with 3 open gives 4. Replaying 0 with 4 open must
// neither add a level nor lower the value, and 9 is the last level, so it stays at 9.
INSTANTIATE_TEST_SUITE_P(Completion, UnlockRule,
                         ::testing::Values(UnlockCase{0, 0, 1}, UnlockCase{3, 3, 4},
                                           UnlockCase{0, 4, 4}, UnlockCase{9, 9, 9}));

TEST_F(GameplayFlow, NextOnTheLastLevelGoesHomeAndOtherwiseToTheNextLevel) {
  prefs_.setInt("TotalLevelsUnlocked", 9);
  startMission(8);
  gsh().next();
  // The scene change needs frames to take effect: after these, the scene has been loaded again and
  // the next level spawned. The last call needs a single frame, as only the active scene is read.
  frames(2);
  EXPECT_EQ(world().activeSceneName(), "Gameplay");
  EXPECT_EQ(prefs_.getInt("SelectedLevel", 0), 9);
  ASSERT_TRUE(gsh().spawnedLevel);
  EXPECT_EQ(gsh().spawnedLevel->name(), "Mission10");
  gsh().next();
  frames(1);
  EXPECT_EQ(world().activeSceneIndex(), 0);
}

TEST_F(GameplayFlow, EveryMissionCompletesByRaisingItsBoundOperations) {
  // Missions 1, 4, 6 and 7 count their pickups and mission 5 its jeep among the steps.
  const int missions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int m : missions) {
    SCOPED_TRACE("level " + std::to_string(m));
    startMission(m, m == 0);
    ASSERT_TRUE(until([&] { return !shown(gsh().loadingScreen); }));
    if (level().containsCutScene) level().skipCutSceneHandler();
    // Read before playing, because the count is 0 at the end. The final step leads to the complete
    // screen instead of a secondary dialog, so a mission of n steps needs at least n - 1 secondary
    // texts.
    const int steps = level().Totall_Objective;
    EXPECT_GE(static_cast<int>(level().secondaryObjectives.size()), steps - 1);
    playToTheEnd();
    EXPECT_TRUE(shown(gsh().completeScreen));
    EXPECT_EQ(level().Totall_Objective, 0) << "every step counted once, none early";
    EXPECT_FALSE(log::contains("LevelModel_Handler:")) << "a switch named a missing entry";
    EXPECT_FALSE(shown(gsh().failedScreen));
  }
}

TEST_F(GameplayFlow, TwoStepsWithinTwoSecondsShowTheSameSecondaryTextTwice) {
  startMission(2);
  dismissObjective();
  // Each call counts a step at once, as this operation acts from its first call on. With no frame
  // between them, both delayed dialogs come due together.
  level().JungleStartEneDie();
  level().JungleStartEneDie();
  std::vector<std::string> shownTexts;
  ASSERT_TRUE(until([&] {
    // The scale is looked at before the count is tested, so an opening is still recorded when the
    // count reaches 2 on that same frame.
    if (timeScale() == 0.3f) {
      shownTexts.push_back(text(gsh().objText));
      gsh().OkB();
    }
    return level().SecondaryCount == 2;
  }));
  EXPECT_EQ(shownTexts.size(), 1u) << "both dialogs open in the same frame";
  EXPECT_EQ(text(gsh().objText), level().secondaryObjectives[0]);
}

// The player reads each dialog and presses OK once the world has stopped behind it; two steps
// counted 1 s after the first OK bring two dialogs close together. The world may only be stopped
// while a dialog is up, and ends at full speed with every dialog closed.
TEST_F(GameplayFlow, TwoStepsCountedOneSecondAfterAnOkNeverLeaveTheWorldStoppedBehindNoDialog) {
  startMission(2);
  dismissObjective();
  const double ok = now();
  // The opening dialog is hidden only 5 s after its OK. Steps counted at 1 s open their dialogs 2
  // s later, at about 3 s, so the older closing sequence is still pending when the new dialogs
  // appear.
  ASSERT_TRUE(until([&] { return since(ok) >= 1; }));
  level().Enemydie();
  level().Enemydie();
  int frozenFrames = 0;
  for (int f = 0; f < 60 * 40; ++f) {
    frames(1);
    // The limit of 0.001 takes in both the dialogs' 0.0001 and a full stop at 0, but not the slow
    // motion of 0.27 or 0.3 that comes before the freeze.
    if (timeScale() <= 0.001f) {
      ASSERT_TRUE(shown(gsh().objDialoug)) << "stopped behind no dialog at frame " << f;
      // Comparing with exactly 30 presses OK once per freeze, half a second after it began. The
      // counter returns to 0 when the world moves again, so a second dialog gets its own press.
      if (++frozenFrames == 30) gsh().OkB();
    } else {
      frozenFrames = 0;
    }
  }
  EXPECT_EQ(level().SecondaryCount, 2);
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  EXPECT_FALSE(shown(gsh().objDialoug));
}

TEST_F(GameplayFlow, ASingleStepMissionCompletesWithoutASecondaryDialog) {
  startMission(0);
  dismissObjective();
  // Replaces the mission's own count once it is running, so the next death is the last step and
  // must lead straight to completion.
  level().Totall_Objective = 1;
  level().Enemydie();
  bool secondary = false;
  ASSERT_TRUE(until([&] {
    // Remembers a slow-motion frame for the rest of the wait, since the dialog could have come and
    // gone before the complete screen appears.
    secondary = secondary || timeScale() == 0.3f;
    return shown(gsh().completeScreen);
  }));
  EXPECT_FALSE(secondary);
  EXPECT_EQ(level().SecondaryCount, 0);
}

TEST_F(GameplayFlow, ASecondaryDialogPastTheListIsSkippedAndLeavesTheTimeScale) {
  startMission(0);
  dismissObjective();
  const std::string before = text(gsh().objText);
  // The index has to be refused before text or time scale is touched; otherwise the world would
  // slow down for a dialog with nothing new to say.
  gsh().SecondaryObjectiveDialoug(7);
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  EXPECT_EQ(text(gsh().objText), before);
  EXPECT_TRUE(log::contains("no secondary objective 7"));
}

TEST_F(GameplayFlow, TheSecondFriendsDeathFailsAndRestartReloadsTheSameLevel) {
  startMission(0);
  dismissObjective();
  find("Mission1/Friends/Friend0")->getComponent<CharacterDamage>()->ApplyDamageAmount(250);
  // Three game seconds pass, longer than the 2 s between a failing death and the failed screen, so
  // a failure wrongly started by the first friend would show by now.
  frames(180);
  EXPECT_FALSE(shown(gsh().failedScreen)) << "one friend lost is not yet a failure";
  find("Mission1/Friends/Friend1")->getComponent<CharacterDamage>()->ApplyDamageAmount(250);
  double died = now();
  ASSERT_TRUE(until([&] { return shown(gsh().failedScreen); }));
  EXPECT_NEAR(since(died), 2.0, 2 * kFrame);
  EXPECT_FLOAT_EQ(timeScale(), 0.0f);
  EXPECT_TRUE(gsh().displayAdOnce);
  gsh().restartGame();
  // Full speed must be back before the scene loads again, because the failed screen left the scale
  // at 0 and nothing timed would advance in the new scene.
  EXPECT_FLOAT_EQ(timeScale(), 1.0f);
  frames(2);
  EXPECT_EQ(world().activeSceneName(), "Gameplay");
  EXPECT_FALSE(shown(gsh().failedScreen));
  ASSERT_TRUE(gsh().spawnedLevel);
  EXPECT_EQ(gsh().spawnedLevel->name(), "Mission1");
}

TEST_F(GameplayFlow, CompletionThenFailureShowsBothScreensAndAsksForOneAd) {
  startMission(0);
  // Both results are reported without a frame between them, so the failure arrives while the
  // completion is still waiting for its screen.
  gsh().levelFail_CompleteStatusEvent(true);
  gsh().levelFail_CompleteStatusEvent(false);
  ASSERT_TRUE(until([&] { return shown(gsh().failedScreen); }));
  EXPECT_TRUE(shown(gsh().completeScreen));
  EXPECT_FLOAT_EQ(timeScale(), 0.0f);
  int requests = 0;
  for (const auto& l : log::lines())
    requests += l.text.find("interstitial requested") != std::string::npos;
  EXPECT_EQ(requests, 1);
}

TEST_F(GameplayFlow, TheCountdownOffersAVideoThenFillsTheBarAndFails) {
  startMission(0);
  dismissObjective();
  gsh().displayTimerScript();
  TimerScript& timer = *level().timerScript.get();
  ASSERT_TRUE(timer.object().activeSelf());
  timer.time = 3;  // the designer's 90 s, shortened
  // The count stops on the first frame at or below 0.5 s. A frame takes off about 0.017 s, so the
  // remaining time lies just under 0.5 and well above 0.45.
  ASSERT_TRUE(until([&] { return timer.stopTimer; }));
  EXPECT_LE(timer.time, 0.5f);
  EXPECT_GT(timer.time, 0.45f);
  EXPECT_TRUE(shown(gsh().rewardedAd));
  EXPECT_EQ(text(timer.timerText), "00:01") << "0.5 s left shows as 00:00 or 00:01";

  // A rewarded video while the bar fills: more time, an empty bar, the count goes on.
  frames(30);
  // Thirty frames of 0.006 fill 0.18 of the bar. The allowance is a little more than one frame's
  // share, for a start one frame earlier or later.
  EXPECT_NEAR(gsh().spinnerImage->fillAmount, 30 * 0.006f, 0.007f);
  gsh().HandleonRewardedVideoViewedSuccessfull();
  EXPECT_FALSE(shown(gsh().rewardedAd));
  EXPECT_FLOAT_EQ(gsh().spinnerImage->fillAmount, 0);
  EXPECT_NEAR(timer.time, 0.5f + gsh().timeToBeAlotedAfterRewardedVideo, 0.05f);
  float t = timer.time;
  frames(60);
  // Sixty frames at full speed take one second off, which shows that the reward restarted the
  // count as well as raising the time.
  EXPECT_NEAR(timer.time, t - 1.0f, 0.05f);

  // Just above the 0.5 s limit, so the count stops again within a few frames, and this time no
  // video is watched.
  timer.time = 0.6f;
  int ranOut = -1, frame = 0;
  ASSERT_TRUE(until([&] {
    ++frame;
    // Marks the frame on which the count stopped. The wait ends when the timer object is switched
    // off, so the difference is the filling time of the bar: 0.99 / 0.006 = 165 frames.
    if (ranOut < 0 && timer.stopTimer) ranOut = frame;
    return !timer.object().activeSelf();
  }));
  EXPECT_NEAR(frame - ranOut, 165, 2) << "0.006 a frame until the bar passes 0.99";
  ASSERT_TRUE(until([&] { return shown(gsh().failedScreen); }));
}

TEST_F(GameplayFlow, TheRewardedHandlerDoesNothingWithoutACountdown) {
  startMission(2);
  ASSERT_FALSE(level().timerScript);
  gsh().HandleonRewardedVideoViewedSuccessfull();
  gsh().displayTimerScript();
  EXPECT_FALSE(shown(gsh().rewardedAd));
  EXPECT_TRUE(log::contains("no countdown"));
}

TEST_F(GameplayFlow, TheCutSceneShowsSkipAtHalfItsLengthAndSkippingEndsItOnce) {
  prefs_.setInt("TotalLevelsUnlocked", 1);
  startMission(1);
  // Count the end event with a button's click counter bound beside the level's own binding.
  SceneObject& probe = world().createObject("Probe");
  Button& counter = probe.addComponent<Button>();
  // Added while the cut-scene is still to end, so the probe's clicks equal the number of times the
  // end event is raised.
  level().onCutSceneEndEvent.add({probe.handle(), "Button", "click", {}});
  ASSERT_TRUE(until([&] { return !shown(gsh().loadingScreen); }));
  double loaded = now();
  EXPECT_FALSE(shown(gsh().gpButtons[0]));
  EXPECT_FALSE(shown(gsh().objDialoug));
  ASSERT_TRUE(until([&] { return shown(gsh().skipCutScene); }));
  EXPECT_NEAR(since(loaded), 0.5 * level().cutSceneDuration, 2 * kFrame);

  // The scene's skip button carries both bindings: the controller's and the level's.
  Button& skip = *gsh().skipCutScene->getComponent<Button>();
  // One press runs both bindings, so the cut-scene's end is reached from a click that calls two
  // handlers, and it must still be raised just once.
  ASSERT_EQ(skip.onClick.size(), 2u);
  skip.click();
  EXPECT_TRUE(level().skipCutScene);
  EXPECT_TRUE(shown(gsh().gpButtons[0]));
  EXPECT_TRUE(shown(gsh().objDialoug));
  EXPECT_FLOAT_EQ(timeScale(), 0.27f);
  EXPECT_EQ(counter.clicks, 1);
  EXPECT_FALSE(shown(gsh().skipCutScene)) << "the skip button goes with the cut-scene";
  level().skipCutSceneHandler();
  EXPECT_EQ(counter.clicks, 1) << "a second press ends nothing again";
  // OK comes first to restore full speed: the 600 frames then cover 10 game seconds, while at the
  // dialog's 0.27 they would cover no more than 2.7.
  gsh().OkB();
  frames(600);
  EXPECT_EQ(counter.clicks, 1) << "the cut-scene's own end does nothing after a skip";
}

TEST_F(GameplayFlow, ACutSceneThatRunsOutShowsTheButtonsAndTheDialog) {
  prefs_.setInt("TotalLevelsUnlocked", 1);
  startMission(1);
  ASSERT_TRUE(until([&] { return !shown(gsh().loadingScreen); }));
  double loaded = now();
  ASSERT_TRUE(until([&] { return shown(gsh().objDialoug); }));
  EXPECT_NEAR(since(loaded), level().cutSceneDuration, 2 * kFrame);
  EXPECT_TRUE(shown(gsh().gpButtons[0]));
  EXPECT_TRUE(find("Mission2/CutScene")->getComponent<CharacterDamage>()->isDead());
  EXPECT_FALSE(shown(gsh().skipCutScene)) << "no skip button left over";
  SceneObject& probe = world().createObject("Probe");
  Button& counter = probe.addComponent<Button>();
  // Bound only after the cut-scene has ended, so the probe misses the regular event and would
  // count nothing but a second one.
  level().onCutSceneEndEvent.add({probe.handle(), "Button", "click", {}});
  level().skipCutSceneHandler();
  EXPECT_EQ(counter.clicks, 0) << "a late skip does not end the cut-scene a second time";
}

TEST_F(GameplayFlow, AStoredLevelOutsideTheListPlaysLevelZero) {
  // Valid levels are 0 to 9. A stored 42 must be replaced before it is used as an index, and
  // selectedLevel then holds the level really played.
  startMission(42, false);
  EXPECT_EQ(gsh().selectedLevel, 0);
  EXPECT_EQ(gsh().spawnedLevel->name(), "Mission1");
  EXPECT_TRUE(log::contains("\"SelectedLevel\" 42 is outside the 10 levels; playing level 0"));
}

}  // namespace
}  // namespace wf::test
