// The game's outer loop through the command line on the real content: the first start's coins,
// the level list's locks, a mission played to its end and back, failure, pause and round trips.
#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;

// Sends an operation straight to the gameplay script instead of tapping a button, so it works even
// while the loading screen covers the canvas. The tests mix these calls with taps and kills in one
// timed script, run the game to a chosen second, and then judge the dump of objects and prefs
// taken there. To see several moments of one story they run the same script again with a later
// end.
json controller(double t, const std::string& op) {
  return invoke(t, "GameplayController", "GameplayScript_Handler", op);
}
// A missing object counts as inactive. EXPECT_TRUE therefore proves that the path exists, while
// EXPECT_FALSE would also pass on a mistyped path.
bool active(const GameRun& run, const std::string& path) {
  const json* o = run.object(path);
  return o && (*o)["active"].get<bool>();
}
std::string text(const GameRun& run, const std::string& path) {
  return run.field(path, "Text", "text").get<std::string>();
}

// The menu's loading wait is 2 s; the level list opens from the Play button.
// The same script dumped at several moments: each run starts from a fresh install.
GameRun freshRunUntil(double seconds, const json& script) {
  // The folder is local to this call, so callers can look at the returned GameRun but not at the
  // files the run saved.
  TempDir data;
  return runGame(data.path(), {"--frames", frames(seconds)}, script);
}

// The second tap needs the list that the first one opens, so both the order and the 0.2 s gap
// matter.
const std::vector<json> kOpenLevelZero = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0")};

// All four runs share one data folder, so each later run is a restart of the same install and
// reads the prefs saved before it.
TEST(MissionLoop, TheFirstStartGrantsFiftyCoinsOnceAndOnlyLevelZeroIsOpen) {
  TempDir data;
  json script = {{"events", {tap(2.2, "PlayButton"), tap(2.5, "LevelButton1")}}};
  GameRun first = runGame(data.path(), {"--frames", frames(3)}, script);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(first.dump["prefs"]["TotalCoinsEarned"], 50);
  EXPECT_EQ(first.dump["prefs"]["FirstTimeComing_1"], 1);
  // The absent key shows that the tap on the locked level was refused before anything was saved,
  // not just that no scene was loaded.
  EXPECT_FALSE(first.dump["prefs"].contains("SelectedLevel")) << "level 1 is locked";
  EXPECT_EQ(first.dump["scenes"], json::array({"MainMenu"}));
  const std::string list = "MenuCanvas/LevelSelection/LevelsParent/LevelButton";
  EXPECT_FALSE(active(first, list + "0/Lock"));
  // Indices 1 to 9, so together with the check on button 0 this covers ten entries of the list.
  for (int i = 1; i < 10; ++i)
    EXPECT_TRUE(active(first, list + std::to_string(i) + "/Lock")) << i;
  EXPECT_EQ(text(first, "MenuCanvas/MainMenu/MMCoins"), "50");
  EXPECT_EQ(text(first, "MenuCanvas/LevelSelection/LSCoins"), "50");

  GameRun second = runGame(data.path(), {"--frames", frames(3)});
  EXPECT_EQ(second.dump["prefs"]["TotalCoinsEarned"], 50);
  // Spent down to nothing: a later start still grants nothing.
  json spend = {
      {"events", {invoke(2.5, "Wallet", "StoreScriptHandler", "setTotalEarnedCoins", 0)}}};
  ASSERT_EQ(runGame(data.path(), {"--frames", frames(3)}, spend).exitCode, 0);
  GameRun fourth = runGame(data.path(), {"--frames", frames(3)});
  // A balance of 0 is not taken for a first start, so the grant cannot be decided by the coins
  // alone.
  EXPECT_EQ(fourth.dump["prefs"]["TotalCoinsEarned"], 0);
}

// Every way back through the menu's panels leaves nothing covering the way on to a level.
TEST(MissionLoop, MenuPanelsStepBackAndTheLevelListStillStartsLevelZero) {
  struct Path {
    const char* name;
    std::vector<std::string> taps;
  } paths[] = {
      {"modes", {"ModesButton", "ModesBack", "PlayButton", "LevelButton0"}},
      {"settings dialog",
       {"SettingsButton", "MoreSettingsButton", "SettingsDialogBack", "PlayButton",
        "LevelButton0"}},
      {"gun carousel", {"GunsButton", "SelectGunButton", "LevelButton0"}},
      {"gun upgrades", {"StoreButton", "GunUpgradeButton", "UpPlay", "LevelButton0"}},
  };
  // Taps are 0.2 s apart from 2.2 s. The four taps of "modes" fall at 2.2, 2.4, 2.6 and 2.8, t
  // ends at 3.0, and the run stops at 3.5, which leaves 0.7 s after the last tap for the scene to
  // change.
  for (const Path& p : paths) {
    std::vector<json> events;
    double t = 2.2;
    for (const std::string& name : p.taps) {
      events.push_back(tap(t, name));
      t += 0.2;
    }
    GameRun run = freshRunUntil(t + 0.5, {{"events", events}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The default of -1 keeps a key that was never saved apart from a saved level 0.
    EXPECT_EQ(run.dump["prefs"].value("SelectedLevel", -1), 0) << p.name;
    EXPECT_EQ(run.dump["scenes"], json::array({"Gameplay"})) << p.name;
  }
}

// Level 0 from the menu to its complete screen and back; dumped at three moments.
TEST(MissionLoop, LevelZeroFromTheMenuToItsCompleteScreenAndBack) {
  // The list is not kept in time order: the OkB presses run up to 21 s before the kills at 15 s
  // are added. The script counts on each event's time, not on its place.
  std::vector<json> events = kOpenLevelZero;
  // The player closes each objective dialog; the last OK comes before the complete screen.
  for (double t = 14.5; t <= 21.01; t += 0.5)
    events.push_back(controller(t, "OkB"));
  for (int k = 0; k < 3; ++k)
    events.push_back(kill(15.0, "Mission1/Enemies/Enemy" + std::to_string(k)));
  // Taking both supply crates: a step, and the gang comes; the rifle in its camp: a step.
  for (const char* crate : {"AmmoCrate0", "AmmoCrate1"})
    events.push_back(
        invoke(15.2, std::string("Mission1/Supplies/") + crate, "AmmoPickup", "PickUpItem"));
  events.push_back(invoke(15.25, "Mission1/Objectives/Gang/Gun3", "WeaponPickup", "PickUpItem"));
  // These kills must stay later than the crates at 15.2 s, because the gang is not there to be
  // killed until both are taken.
  for (int k = 0; k < 10; ++k)
    events.push_back(kill(15.3, "Mission1/Objectives/Gang/Gang" + std::to_string(k)));
  events.push_back(kill(15.5, "Mission1/WildPack/Wild0"));
  events.push_back(kill(15.5, "Mission1/WildPack/Wild1"));
  events.push_back(controller(24.0, "home"));
  // Home is called at 24.0 and the menu waits 2 s, so its buttons can be tapped from about 26.0;
  // 26.5 leaves a margin.
  events.push_back(tap(26.5, "AchievementButton"));
  json script = {{"events", events}};

  // The whole script is passed, but a run that ends at 4 s does not reach the events from 14.5 s
  // on.
  GameRun loading = freshRunUntil(4, script);
  ASSERT_EQ(loading.exitCode, 0) << loading.output;
  EXPECT_EQ(loading.dump["scenes"], json::array({"Gameplay"}));
  EXPECT_EQ(loading.dump["prefs"]["SelectedLevel"], 0);
  EXPECT_EQ(loading.dump["prefs"]["ComingFromGP"], 1);
  EXPECT_TRUE(active(loading, "GameplayCanvas/LoadingScreen"));
  // An assertion, because the next line dereferences the pointer.
  ASSERT_NE(loading.object("Mission1"), nullptr);
  EXPECT_EQ((*loading.object("Mission1"))["position"], json::array({10.0, 0.0, 5.0}));
  EXPECT_EQ(loading.field("SoundManager", "SoundManager", "musicClip"),
            "sounds/music_gameplay.wav");
  EXPECT_NEAR(loading.field("SoundManager", "SoundManager", "musicVolume").get<double>(), 0.65,
              1e-6);

  // Six seconds is past the loading screen and well before the first OkB at 14.5 s, so the first
  // objective dialog is still open.
  GameRun dialog = freshRunUntil(6, script);
  EXPECT_FALSE(active(dialog, "GameplayCanvas/LoadingScreen"));
  EXPECT_TRUE(active(dialog, "GameplayCanvas/ObjDialoug"));
  EXPECT_NEAR(dialog.dump["timeScale"].get<double>(), 0.27, 1e-6);

  // This moment lies between the last OkB at 21.0 and the call of home at 24.0; moving either
  // event means moving this time too.
  GameRun complete = freshRunUntil(23.5, script);
  ASSERT_EQ(complete.exitCode, 0) << complete.output;
  EXPECT_TRUE(active(complete, "GameplayCanvas/CompleteScreen"));
  EXPECT_FALSE(active(complete, "GameplayCanvas/FailedScreen"));
  EXPECT_EQ(complete.dump["prefs"]["TotalCoinsEarned"], 160) << "50 to start, 110 for level 0";
  EXPECT_EQ(complete.dump["prefs"]["TotalLevelsUnlocked"], 1);
  EXPECT_EQ(complete.dump["prefs"]["Achieve"], 0);
  EXPECT_EQ(text(complete, "GameplayCanvas/CompleteScreen/TotalCoinsEarned"), "160");
  // The complete screen slows time almost to a stop, unlike the pause and failed screens, which
  // set it to exactly 0.
  EXPECT_NEAR(complete.dump["timeScale"].get<double>(), 0.01, 1e-6);
  EXPECT_TRUE(active(complete, "AchievementBanner/Banner"));
  EXPECT_EQ(text(complete, "AchievementBanner/Banner/RankText"), "Recruit Rank Achieved");

  GameRun back = freshRunUntil(27, script);
  ASSERT_EQ(back.exitCode, 0) << back.output;
  EXPECT_EQ(back.dump["scenes"], json::array({"MainMenu"}));
  EXPECT_EQ(back.dump["prefs"]["ComingFromGP"], 0);
  EXPECT_FALSE(active(back, "MenuCanvas/Achievement/Achievement0/AchLock"));
  // The next achievement is still locked, which also shows that the path pattern used for the
  // first one is right.
  EXPECT_TRUE(active(back, "MenuCanvas/Achievement/Achievement1/AchLock"));
  EXPECT_EQ(text(back, "MenuCanvas/MainMenu/MMCoins"), "160");
  EXPECT_EQ(back.field("SoundManager", "SoundManager", "musicClip"), "sounds/music_menu.wav");
  // The banner was already there during the mission, so a second load of the menu must not add
  // another.
  EXPECT_EQ(back.countNamed("AchievementBanner"), 1u);
}

// Each dump falls between two events: 15.4 is after the key at 15.2 and before Resume at 15.6,
// 16.0 is before the first death at 16.5, 19.5 is before the restart at 20.0, and 20.5 is just
// after it.
TEST(MissionLoop, BackPausesResumeGoesOnAndTheSecondFriendLostFailsUntilRestart) {
  std::vector<json> events = kOpenLevelZero;
  // Paused once the loading screen is gone: while it is up it covers the pause screen's buttons.
  events.push_back(controller(15.0, "OkB"));
  events.push_back(at(15.2, {{"key", "Escape"}}));
  events.push_back(tap(15.6, "ResumeButton"));
  events.push_back(kill(16.5, "Mission1/Friends/Friend0"));
  events.push_back(kill(17.0, "Mission1/Friends/Friend1"));
  events.push_back(tap(20.0, "FailedRestartButton"));
  json script = {{"events", events}};

  GameRun paused = freshRunUntil(15.4, script);
  ASSERT_EQ(paused.exitCode, 0) << paused.output;
  EXPECT_EQ(paused.dump["timeScale"], 0.0);
  EXPECT_TRUE(active(paused, "GameplayCanvas/PauseScreen"));
  GameRun resumed = freshRunUntil(16.0, script);
  EXPECT_EQ(resumed.dump["timeScale"], 1.0);
  EXPECT_FALSE(active(resumed, "GameplayCanvas/PauseScreen"));

  GameRun failed = freshRunUntil(19.5, script);
  ASSERT_EQ(failed.exitCode, 0) << failed.output;
  EXPECT_TRUE(active(failed, "GameplayCanvas/FailedScreen"));
  EXPECT_EQ(failed.dump["timeScale"], 0.0);
  // The script kills nobody but the two friends, so their deaths are what this counter holds here.
  EXPECT_EQ(failed.field("Mission1", "LevelModel_Handler", "CountEne"), 2);

  GameRun restarted = freshRunUntil(20.5, script);
  ASSERT_EQ(restarted.exitCode, 0) << restarted.output;
  EXPECT_EQ(restarted.dump["timeScale"], 1.0);
  EXPECT_FALSE(active(restarted, "GameplayCanvas/FailedScreen"));
  EXPECT_TRUE(active(restarted, "GameplayCanvas/LoadingScreen"));
  // The mission was loaded anew: a count of 2 carried over would leave the restarted level with
  // deaths that never happened in it.
  EXPECT_EQ(restarted.field("Mission1", "LevelModel_Handler", "CountEne"), 0);
  EXPECT_EQ(restarted.dump["prefs"]["SelectedLevel"], 0);
}

TEST(MissionLoop, ThreeRoundTripsKeepOneOfEachManagerAndSwitchTheMusic) {
  TempDir data;
  std::vector<json> events;
  for (int trip = 0; trip < 3; ++trip) {
    // A trip takes 4.2 s. Home comes at t + 4.0 and the next Play at t + 6.4, so the menu has 2.4
    // s for its 2 s wait. The last home is at 12.4, and the run ends at 15 with the menu open
    // again.
    double t = trip * 4.2;
    events.push_back(tap(t + 2.2, "PlayButton"));
    events.push_back(tap(t + 2.4, "LevelButton0"));
    events.push_back(controller(t + 4.0, "home"));
  }
  GameRun run = runGame(data.path(), {"--frames", frames(15)}, json{{"events", events}});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.dump["scenes"], json::array({"MainMenu"}));
  for (const char* name : {"SoundManager", "Wallet", "AchievementBanner", "MenuController"})
    EXPECT_EQ(run.countNamed(name), 1u) << name;
  EXPECT_EQ(run.field("SoundManager", "SoundManager", "musicClip"), "sounds/music_menu.wav");
  EXPECT_EQ(run.field("SoundManager", "SoundManager", "musicVolume"), 1.0);
  // One start for the first menu, then two per trip, one for the mission and one for the menu
  // after it: 1 + 3 * 2 = 7.
  EXPECT_EQ(run.field("SoundManager", "SoundManager", "musicStarts"), 7) << "menu, then 3 trips";
  EXPECT_EQ(run.field("SoundManager", "SoundManager", "musicLoop"), true);
  EXPECT_EQ(run.dump["prefs"]["TotalCoinsEarned"], 50);
}

TEST(MissionLoop, TheRealContentValidates) {
  TempDir data;
  GameRun run = runGame(data.path(), {"--validate"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The count is part of the expected text, so adding a scene to the content means changing this
  // line.
  EXPECT_NE(run.output.find("content OK: 2 scene(s)"), std::string::npos) << run.output;
}

// The missions' baked navigation meshes record what they were built from; other navigation
// settings in the gameplay scene make every one of them stale.
TEST(MissionLoop, AStaleBakedNavMeshFailsValidation) {
  namespace fs = std::filesystem;
  // The scene is edited in a copy, so the real content that the other tests run on stays as it is.
  TempDir data, copy;
  fs::copy(fs::path(WF_SOURCE_DIR) / "content", copy.path(), fs::copy_options::recursive);
  const fs::path scene = copy.path() / "scenes" / "gameplay.json";
  std::ifstream in(scene);
  // The extra parentheses around the first iterator keep the compiler from reading this line as a
  // function declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string settings = R"("type": "NavMeshSettings")";
  // The edit below is a plain text search, so it depends on the exact spacing in the scene file; a
  // reformatted file stops here instead of passing through unchanged.
  ASSERT_NE(text.find(settings), std::string::npos);
  text.replace(text.find(settings), settings.size(), settings + R"(, "fields": {"cellSize": 0.4})");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // game reads it.
  std::ofstream(scene) << text;
  GameRun run = runGame(data.path(), {"--validate", "--content", copy.path().string()});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("navmesh/mission_01.navmesh: stale"), std::string::npos) << run.output;
  // Ten errors, as many as the level list has entries.
  EXPECT_NE(run.output.find("10 content error(s)"), std::string::npos) << run.output;
  // A test bed's scene list without the missions does not answer for their meshes.
  GameRun bed =
      runGame(data.path(), {"--validate", "--content", (copy.path() / "testbed.json").string()});
  EXPECT_EQ(bed.exitCode, 0) << bed.output;
}

}  // namespace
}  // namespace wf::test
