// What a new player meets in the first minutes, through the real executable and content: the
// countdown's end, the objective and info dialogs, the pause key and the menu's back key.
#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;

json press(double t, const std::string& control) {
  return at(t, {{"hold", control}, {"for", 0}});
}
bool active(const GameRun& run, const std::string& path) {
  const json* o = run.object(path);
  return o && (*o)["activeInHierarchy"].get<bool>();
}

// The menu's loading wait is 2 s; the objective dialog of level 0 is up from about 5 s.
const std::vector<json> kOpenLevelZero = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0")};

GameRun runUntil(double seconds, const std::vector<json>& events) {
  TempDir data;
  return runGame(data.path(), {"--frames", frames(seconds)}, json{{"events", events}});
}

// Level 0's countdown (90 s from the objective's OK) runs out: the video offer goes, and the
// failed screen's buttons take the taps that the offer used to swallow.
TEST(FirstMinutes, TheCountdownEndsOnAFailedScreenWhoseButtonsWork) {
  std::vector<json> events = kOpenLevelZero;
  events.push_back(tap(9.0, "OkButton"));
  events.push_back(tap(106.0, "FailedRestartButton"));

  GameRun offer = runUntil(100.0, events);
  ASSERT_EQ(offer.exitCode, 0) << offer.output;
  EXPECT_TRUE(active(offer, "GameplayCanvas/RewardedAd")) << "the time ran out";
  EXPECT_FALSE(active(offer, "GameplayCanvas/FailedScreen"));

  GameRun failed = runUntil(105.0, events);
  ASSERT_EQ(failed.exitCode, 0) << failed.output;
  EXPECT_TRUE(active(failed, "GameplayCanvas/FailedScreen"));
  EXPECT_FALSE(active(failed, "GameplayCanvas/RewardedAd"));
  EXPECT_EQ(failed.dump["timeScale"], 0.0);

  GameRun restarted = runUntil(106.5, events);
  ASSERT_EQ(restarted.exitCode, 0) << restarted.output;
  EXPECT_FALSE(active(restarted, "GameplayCanvas/FailedScreen"));
  EXPECT_TRUE(active(restarted, "GameplayCanvas/LoadingScreen")) << "the level starts again";
  EXPECT_LT(restarted.dump["timeSinceLevelLoad"].get<double>(), 1.0);
}

TEST(FirstMinutes, OkClosesTheInfoDialogAndAnEarlyOkIsNotUndone) {
  std::vector<json> events = kOpenLevelZero;
  // OK at once, long before the dialog's first hold (2.3 s at a time scale of 0.27) is over.
  events.push_back(tap(5.6, "OkButton"));
  events.push_back(tap(20.0, "InfoButton"));
  events.push_back(tap(21.0, "OkButton"));

  GameRun early = runUntil(5.55, events);
  ASSERT_EQ(early.exitCode, 0) << early.output;
  ASSERT_TRUE(active(early, "GameplayCanvas/ObjDialoug")) << "the objective dialog is up";

  GameRun later = runUntil(19.0, events);
  ASSERT_EQ(later.exitCode, 0) << later.output;
  EXPECT_EQ(later.dump["timeScale"], 1.0) << "the closing routine froze the world again";
  EXPECT_FALSE(active(later, "GameplayCanvas/ObjDialoug"));

  GameRun info = runUntil(20.5, events);
  EXPECT_TRUE(active(info, "GameplayCanvas/ObjDialoug"));
  GameRun closed = runUntil(21.5, events);
  ASSERT_EQ(closed.exitCode, 0) << closed.output;
  EXPECT_FALSE(active(closed, "GameplayCanvas/ObjDialoug")) << "OK closes the info dialog";
  EXPECT_EQ(closed.dump["timeScale"], 1.0);
}

// The pause key stops the world and says so; the crosshair and the read-outs stay under every
// panel that takes the pointer.
TEST(FirstMinutes, ThePauseKeyShowsABannerAndPanelsHideTheCrosshair) {
  const std::string banner = "HUD/PausedBanner";
  const std::string crosshair = "HUD/Crosshair";
  std::vector<json> events = kOpenLevelZero;
  events.push_back(tap(5.6, "OkButton"));
  events.push_back(press(15.0, "Pause"));
  events.push_back(press(16.0, "Pause"));
  events.push_back(key(17.0, "Escape"));

  GameRun loading = runUntil(3.0, events);
  ASSERT_EQ(loading.exitCode, 0) << loading.output;
  ASSERT_TRUE(active(loading, "GameplayCanvas/LoadingScreen"));
  EXPECT_FALSE(active(loading, crosshair)) << "no crosshair over \"Loading...\"";
  GameRun dialog = runUntil(5.55, events);
  EXPECT_FALSE(active(dialog, crosshair)) << "no crosshair over the objective dialog";

  GameRun playing = runUntil(14.5, events);
  ASSERT_EQ(playing.exitCode, 0) << playing.output;
  EXPECT_TRUE(active(playing, crosshair));
  EXPECT_FALSE(active(playing, banner));

  GameRun paused = runUntil(15.5, events);
  EXPECT_EQ(paused.dump["timeScale"], 0.0);
  EXPECT_TRUE(active(paused, banner));
  EXPECT_EQ(paused.field(banner + "/Hint", "Text", "text"), "Press Tab to go on");
  EXPECT_TRUE(active(paused, crosshair)) << "a banner does not take the pointer";

  GameRun resumed = runUntil(16.5, events);
  EXPECT_EQ(resumed.dump["timeScale"], 1.0);
  EXPECT_FALSE(active(resumed, banner));

  GameRun pauseScreen = runUntil(17.5, events);
  ASSERT_TRUE(active(pauseScreen, "GameplayCanvas/PauseScreen"));
  EXPECT_FALSE(active(pauseScreen, banner)) << "the pause screen says it already";
  EXPECT_FALSE(active(pauseScreen, crosshair));
  // The read-outs are drawn first: the screens' canvas sorts above the player's HUD.
  EXPECT_GT(pauseScreen.field("GameplayCanvas", "Canvas", "sortingOrder").get<int>(),
            pauseScreen.field("HUD", "Canvas", "sortingOrder").get<int>());
  EXPECT_GT(pauseScreen.field("GameplayCanvas", "Canvas", "sortingOrder").get<int>(),
            pauseScreen.field("Mission1/Countdown", "Canvas", "sortingOrder").get<int>());
}

// The menu's back key asks before quitting, in the platform's exit dialog; the back key again
// dismisses it and the menu stays; yes ends the run with a clean exit.
TEST(FirstMinutes, EscOnTheMainMenuAsksQuitAndYesQuits) {
  std::vector<json> events = {key(2.3, "Escape"), key(2.6, "Escape"), key(2.9, "Escape"),
                              tap(3.2, "DialogYes")};
  GameRun asked = runUntil(2.5, events);
  ASSERT_EQ(asked.exitCode, 0) << asked.output;
  EXPECT_TRUE(active(asked, "NativeDialog"));
  EXPECT_EQ(asked.field("NativeDialog/DialogCard/DialogTitle", "Text", "text"), "Exit Game");
  GameRun stayed = runUntil(2.8, events);
  EXPECT_EQ(stayed.object("NativeDialog"), nullptr) << "the back key again means no";
  EXPECT_TRUE(active(stayed, "MenuCanvas/MainMenu"));

  GameRun quit = runUntil(10.0, events);
  ASSERT_EQ(quit.exitCode, 0) << quit.output;
  EXPECT_LT(quit.dump["frame"].get<int>(), 200) << "the run ended on yes, long before 10 s";
}

// A tap on a locked mission says why nothing happens; the sound buttons say which is in effect;
// the coin balance has its label.
TEST(FirstMinutes, TheMenuExplainsLocksSoundAndCoins) {
  std::vector<json> events = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton3"),
                              tap(5.6, "LevelSelectionBack"), tap(5.8, "SoundOffButton")};
  GameRun locked = runUntil(2.6, events);
  ASSERT_EQ(locked.exitCode, 0) << locked.output;
  EXPECT_FALSE(locked.dump["prefs"].contains("SelectedLevel"));
  EXPECT_TRUE(active(locked, "MenuCanvas/LevelSelection/LockedNotice"));
  EXPECT_EQ(locked.field("MenuCanvas/LevelSelection/LockedNotice", "Text", "text"),
            "Mission 4 is locked: complete Mission 1 first");
  EXPECT_EQ(locked.field("MenuCanvas/LevelSelection/LSCoinsLabel", "Text", "text"), "Coins");
  GameRun later = runUntil(5.4, events);
  EXPECT_FALSE(active(later, "MenuCanvas/LevelSelection/LockedNotice"));

  GameRun before = runUntil(5.7, events);
  EXPECT_EQ(before.field("MenuCanvas/MainMenu/SoundState", "Text", "text"), "Sound is on");
  GameRun off = runUntil(6.0, events);
  EXPECT_EQ(off.field("MenuCanvas/MainMenu/SoundState", "Text", "text"), "Sound is off");
  EXPECT_EQ(off.field("SoundManager", "SoundManager", "listenerVolume"), 0.0);
}

}  // namespace
}  // namespace wf::test
