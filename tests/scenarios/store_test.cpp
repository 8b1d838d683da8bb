// The main menu's stores and settings through the real menu, tapped as a player would: the gun
// carousel and its upgrades (and what they change in a mission), the coin store's tiers, the
// settings saved and applied across a restart, and the in-game options menu.
#include <functional>

#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;

// Coins for a test that buys more than the starting 50 (the wallet's own operation).
json coins(double t, int amount) {
  // This sets the balance rather than adding to it: after coins(t, 1000) the wallet holds 1000,
  // not 1050. It has to come before the first purchase, and the tests place it at 2.1 s, ahead of
  // their first tap.
  return at(t, {{"invoke",
                 {{"object", "Wallet"},
                  {"component", "StoreScriptHandler"},
                  {"op", "setTotalEarnedCoins"},
                  {"arg", amount}}}});
}
// The caller owns the data folder. Calling this twice with the same folder is a restart of one
// install, and a new folder is a fresh install.
GameRun run(const TempDir& data, double seconds, std::vector<json> events) {
  return runGame(data.path(), {"--frames", frames(seconds)}, json{{"events", events}});
}
// A path that is not in the dump gives false, the same as an object that is switched off.
bool active(const GameRun& r, const std::string& path) {
  const json* o = r.object(path);
  return o && (*o)["active"].get<bool>();
}
// The first component of a type on an object with this name, wherever it sits.
const json* named(const GameRun& r, const std::string& name, const std::string& type) {
  // The path is not needed, but names may repeat: an object with the right name and no such
  // component does not end the search. The result points into r.dump, so r must outlive it.
  for (const auto& o : r.dump["objects"]) {
    if (o["name"] != name) continue;
    for (const auto& c : o["components"])
      if (c["type"] == type) return &c["fields"];
  }
  // Null means that no object matched; a caller has to check this before reading a field.
  return nullptr;
}

// Taps the parts in order, each chosen then bought, from time t on; returns the next free time.
double buyParts(std::vector<json>& events, double t, const std::string& prefix,
                const std::vector<std::string>& parts) {
  // Each part takes 0.25 s. Four parts from 2.4 are chosen at 2.4, 2.65, 2.9 and 3.15, each bought
  // 0.1 s later, and 3.4 is returned.
  for (const std::string& part : parts) {
    events.push_back(tap(t, prefix + part + "Part"));
    events.push_back(tap(t + 0.1, prefix + "BuyUpgrade"));
    t += 0.25;
  }
  return t;
}

// The second gun costs the 50 coins of a first start, so this is the edge case where the balance
// equals the price and the purchase must still go through.
TEST(GunStore, AFreshInstallBuysTheSecondGunWithExactlyItsPriceAndHasNothingLeft) {
  TempDir data;
  GameRun r =
      run(data, 3.5, {tap(2.2, "GunsButton"), tap(2.4, "RightArrow"), tap(2.6, "BuyGunButton")});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.dump["prefs"]["TotalCoinsEarned"], 0);
  EXPECT_EQ(r.dump["prefs"]["UnlockedPlayer0"], 1);
  EXPECT_EQ(r.dump["prefs"]["UnlockedPlayer1"], 1);
  // Buying one gun must not open the next one; its key is not even written.
  EXPECT_FALSE(r.dump["prefs"].contains("UnlockedPlayer2"));
  EXPECT_TRUE(active(r, "MenuCanvas/SelectionScene/SelectGunButton"));
  EXPECT_FALSE(active(r, "MenuCanvas/SelectionScene/BuyGunButton"));
  EXPECT_FALSE(active(r, "MenuCanvas/SelectionScene/GunNotEnoughCoins"));
  EXPECT_EQ(r.field("MenuCanvas/MainMenu/MMCoins", "Text", "text"), "0");
  // The carousel shows the second gun's model and name, and nothing else.
  EXPECT_TRUE(active(r, "GunStand/Gun1"));
  // The previous model has to be hidden when the carousel moves, or two guns would stand in the
  // same place.
  EXPECT_FALSE(active(r, "GunStand/Gun0"));
  EXPECT_TRUE(active(r, "MenuCanvas/SelectionScene/GunName1"));

  // The third gun is dearer than nothing: the panel says so and nothing is spent.
  GameRun poor = run(data, 3.5,
                     {tap(2.2, "GunsButton"), tap(2.4, "RightArrow"), tap(2.6, "RightArrow"),
                      tap(2.8, "BuyGunButton")});
  // This run continues the same install, with 0 coins and two guns owned. The carousel begins at
  // the first gun again, which is why two arrow taps are needed to reach the third.
  ASSERT_EQ(poor.exitCode, 0) << poor.output;
  EXPECT_TRUE(active(poor, "MenuCanvas/SelectionScene/GunNotEnoughCoins"));
  EXPECT_FALSE(poor.dump["prefs"].contains("UnlockedPlayer2"));
  EXPECT_EQ(poor.dump["prefs"]["TotalCoinsEarned"], 0);
}

TEST(GunStore, EachUpgradeSellsOnceThenSaysItIsAlreadyUpgradedAndChangesTheGunInAMission) {
  TempDir data;
  std::vector<json> events = {coins(2.1, 1000), tap(2.2, "GunsButton")};
  double t = buyParts(events, 2.4, "", {"Barrel", "Ammo", "Muzzle", "Sight"});
  // The last purchase is at 3.25 and t is 3.4, so the run ends at 3.9 with time left for the panel
  // to settle.
  GameRun bought = run(data, t + 0.5, events);
  ASSERT_EQ(bought.exitCode, 0) << bought.output;
  const json& prefs = bought.dump["prefs"];
  // The four prices add up to 450, which leaves 550; the repeated purchases below must leave that
  // number alone.
  EXPECT_EQ(prefs["TotalCoinsEarned"], 1000 - 100 - 120 - 150 - 80);
  // The keys hold the bought values themselves, not flags, and the mission's rifle is checked for
  // the same numbers below. They number the guns from 1, while the models on the stand count from
  // 0, so Gun1 here is GunStand/Gun0.
  EXPECT_EQ(prefs["BuyBarrelGun1"], 150);
  EXPECT_EQ(prefs["BuyAmmoGun1"], 300);
  EXPECT_EQ(prefs["BuyMuzzleGun1"], 35);
  EXPECT_NEAR(prefs["BuySightGun1"].get<double>(), -0.05, 1e-6);
  EXPECT_NEAR(prefs["BarrelPowerFieldGun1"].get<double>(), 4.6, 1e-6);
  EXPECT_NEAR(prefs["SightPowerFieldGun1"].get<double>(), 4.5, 1e-6);
  // The bar shows the value saved as SightPowerFieldGun1, so the panel and the prefs agree.
  EXPECT_NEAR(bought.field("MenuCanvas/SelectionScene/Bar11", "Slider", "value").get<double>(), 4.5,
              1e-6);
  EXPECT_FALSE(active(bought, "MenuCanvas/SelectionScene/AlreadyUpgraded"));

  // Every part again: each says it is bought and costs nothing.
  for (const std::string part : {"Barrel", "Ammo", "Muzzle", "Sight"}) {
    // One part per run, so the message at the end can only come from that part and not from one
    // tried before it.
    std::vector<json> again = {tap(2.2, "GunsButton")};
    buyParts(again, 2.4, "", {part});
    GameRun r = run(data, 3.2, again);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(active(r, "MenuCanvas/SelectionScene/AlreadyUpgraded")) << part;
    // The balance is checked after each part, so a wrong charge is reported under the name of the
    // part that made it.
    EXPECT_EQ(r.dump["prefs"]["TotalCoinsEarned"], 550) << part;
  }

  // The next mission's rifle (the first gun) has the bought range, reserve, damage and sights.
  GameRun mission = run(data, 6, {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0")});
  ASSERT_EQ(mission.exitCode, 0) << mission.output;
  const json* rifle = named(mission, "Rifle", "WeaponBehavior");
  // The fields below are read through this pointer, so the test must stop here if the mission has
  // no rifle.
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ((*rifle)["range"], 150);
  EXPECT_EQ((*rifle)["ammo"], 300);
  EXPECT_EQ((*rifle)["damage"], 35);
  EXPECT_NEAR((*rifle)["zoomZPosition"].get<double>(), -0.05, 1e-6);
}

TEST(GunStore, TheThirdGunsSightIsComparedAsStoredAndThePriceShownIsThePriceCharged) {
  TempDir data;
  // Ammo chosen on the first gun, then two steps: the label and the charge are the third gun's.
  std::vector<json> events = {coins(2.1, 1000),       tap(2.2, "GunsButton"),
                              tap(2.3, "AmmoPart"),   tap(2.4, "RightArrow"),
                              tap(2.5, "RightArrow"), tap(2.6, "BuyUpgrade")};
  // The same part twice: bought at 2.9 and tried again at 3.15. The second attempt is the one that
  // must be refused.
  buyParts(events, 2.8, "", {"Sight", "Sight"});
  GameRun r = run(data, 3.8, events);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.dump["prefs"]["BuyAmmoGun3"], 300);
  // The label follows the part chosen last, the sight at 160. The ammo bought before it cost 220
  // on this gun; the first gun's 120 would show that the price had not followed the arrows.
  EXPECT_EQ(r.field("MenuCanvas/SelectionScene/UpgradePrice", "Text", "text"), "160");
  // -0.02 saved as a float reads back a hair above -0.02 as a double: bought once only.
  EXPECT_EQ(r.dump["prefs"]["TotalCoinsEarned"], 1000 - 220 - 160);
  // If the second sight had been sold as well, the balance would be 460 instead of 620.
  EXPECT_TRUE(active(r, "MenuCanvas/SelectionScene/AlreadyUpgraded"));
}

TEST(GunStore, TheUpgradeStoresPlayOpensAFreshLevelListAndTheCarouselsListStepsBack) {
  TempDir data;
  GameRun play =
      run(data, 3.2, {tap(2.2, "StoreButton"), tap(2.4, "GunUpgradeButton"), tap(2.6, "UpPlay")});
  ASSERT_EQ(play.exitCode, 0) << play.output;
  EXPECT_TRUE(active(play, "MenuCanvas/LevelSelection"));
  // The lock is checked as well as the panel: a list opened by this route must have its locks set
  // just as it has from the main menu's Play.
  EXPECT_FALSE(active(play, "MenuCanvas/LevelSelection/LevelsParent/LevelButton0/Lock"));

  GameRun back =
      run(data, 3.2,
          {tap(2.2, "GunsButton"), tap(2.4, "SelectGunButton"), at(2.7, {{"key", "Escape"}})});
  // Selecting a gun leads from the carousel to the level list, and Escape at 2.7 s should undo
  // just that one step.
  ASSERT_EQ(back.exitCode, 0) << back.output;
  EXPECT_TRUE(active(back, "MenuCanvas/SelectionScene"));
  EXPECT_FALSE(active(back, "MenuCanvas/LevelSelection"));
  // Escape must not go past the carousel and ask about leaving the game.
  EXPECT_FALSE(active(back, "MenuCanvas/GameExit"));
  // Stepping back does not undo the choice: the first gun, index 0, stays saved as the selected
  // one.
  EXPECT_EQ(back.dump["prefs"]["currentSelectedPlayer"], 0);
}

// The store is closed at 3.0 and opened again at 3.2, so the states checked below are those of the
// reopened panel, not what the purchases left on screen.
TEST(CoinStore, ATierMarksTheLowerOnesAndReopeningShowsTheSame) {
  TempDir data;
  GameRun r =
      run(data, 3.6,
          {coins(2.1, 1000), tap(2.2, "StoreButton"), tap(2.4, "Damage4x"), tap(2.6, "Arrows10"),
           tap(2.8, "Arrows15"), tap(3.0, "StoreBack"), tap(3.2, "StoreButton")});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.dump["prefs"]["buyDamage"], 4);
  EXPECT_EQ(r.dump["prefs"]["arrows"], 15);
  // A higher tier is charged in full, with nothing taken off for the lower one: 600 for the
  // damage, then 100 and 150 for the arrows, which leaves 150.
  EXPECT_EQ(r.dump["prefs"]["TotalCoinsEarned"], 1000 - 600 - 100 - 150);
  // Damage2x was never bought, yet it is marked like Arrows10, which was: owning a higher tier is
  // enough to close the lower ones. Arrows20 lies above the owned tier and stays for sale.
  struct Item {
    const char* name;
    const char* status;
    bool interactable;
  } items[] = {{"Damage2x", "Inapplicable", false},
               {"Damage4x", "Equipped", false},
               {"Arrows10", "Inapplicable", false},
               {"Arrows15", "Equipped", false},
               {"Arrows20", "", true},
               {"Health2x", "", true}};
  for (const Item& i : items) {
    const std::string path = std::string("MenuCanvas/Store/") + i.name;
    EXPECT_EQ(r.field(path, "StoreItemButton", "status"), i.status) << i.name;
    EXPECT_EQ(r.field(path, "Button", "interactable"), i.interactable) << i.name;
    // The std::string is needed, as comparing the char pointer with a literal would compare
    // addresses and not text.
    EXPECT_EQ(active(r, path + "/Status"), std::string(i.status) != "") << i.name;
  }
  EXPECT_EQ(r.field("MenuCanvas/Store/StoreCoins", "Text", "text"), "150");
}

TEST(Settings, SavedSettingsSurviveARestartAndChangeWhatTheyShould) {
  TempDir data;
  std::vector<json> events = {tap(2.2, "SettingsButton")};
  // Three steps down of a tenth each take the volume from 1.0 to 0.7. The taps fall at 2.3, 2.4
  // and 2.5, before the next loop begins at 2.6.
  for (int i = 0; i < 3; ++i)
    events.push_back(tap(2.3 + 0.1 * i, "VolDown"));
  for (int i = 0; i < 10; ++i)
    events.push_back(tap(2.6 + 0.1 * i, "LookSensitivityMouseUp"));
  // Two steps are needed to go from the default of 2, checked at the end of this test, down to 0.
  events.push_back(tap(3.65, "ShadowsDown"));
  events.push_back(tap(3.75, "ShadowsDown"));
  events.push_back(tap(3.85, "InvertLookToggle"));
  GameRun set = run(data, 4.1, events);
  ASSERT_EQ(set.exitCode, 0) << set.output;
  // Compared with a tolerance, because a tenth has no exact binary form and the repeated steps add
  // up the rounding.
  EXPECT_NEAR(set.dump["prefs"]["Vol"].get<double>(), 0.7, 1e-5);
  EXPECT_NEAR(set.dump["prefs"]["LookSensitivityMouse"].get<double>(), 2.0, 1e-5);
  EXPECT_EQ(set.dump["prefs"]["Shadows"], 0);
  EXPECT_EQ(set.field("MenuCanvas/GameSetting/VolRow/Value", "Text", "text"), "70%");

  // A mission after a restart: the listener, the shadow quality and the look follow the keys (a
  // window run shows the shadow pass gone: tests/render/graphics_settings_test.cpp).
  std::vector<json> look = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0"), tap(5.7, "OkButton"),
                            at(7.0, {{"axis", "Mouse X"}, {"value", 0.5}, {"for", 0.5}}),
                            at(7.0, {{"axis", "Mouse Y"}, {"value", 0.2}, {"for", 0.5}})};
  // The same data folder as the settings run, so this mission starts from the saved keys.
  GameRun after = run(data, 8.0, look);
  ASSERT_EQ(after.exitCode, 0) << after.output;
  EXPECT_NEAR(after.field("SoundManager", "SoundManager", "listenerVolume").get<double>(), 0.7,
              1e-5);
  EXPECT_EQ(after.field("Settings", "GameSettings", "shadows"), 0);

  // The same turn on a fresh install, and the view where both runs start.
  TempDir plain, still;
  GameRun before = run(plain, 8.0, look);
  // Just the first three events, without the two look movements, so this run gives the angles that
  // the turns are measured from.
  GameRun start = run(still, 8.0, {look.begin(), look.begin() + 3});
  ASSERT_EQ(before.exitCode, 0) << before.output;
  ASSERT_EQ(start.exitCode, 0) << start.output;
  // A missing camera gives 0 in each run, so the differences become 0 and the assertions below
  // stop the test.
  auto view = [](const GameRun& r, const char* field) {
    const json* camera = named(r, "CameraParent", "SmoothMouseLook");
    return camera ? (*camera)[field].get<double>() : 0.0;
  };
  double turned = view(before, "rotationX") - view(start, "rotationX");
  double pitched = view(before, "rotationY") - view(start, "rotationY");
  // Without these two checks a look that did not move at all would pass, since twice zero is zero
  // and the tolerance shrinks with the turn.
  ASSERT_GT(std::abs(turned), 1.0);
  ASSERT_GT(std::abs(pitched), 0.5);
  // The saved sensitivity of 2.0 doubles the turn. The tolerance is 5 % of the plain turn: for 10
  // degrees, the doubled one must lie between 19.5 and 20.5.
  EXPECT_NEAR(view(after, "rotationX") - view(start, "rotationX"), 2 * turned,
              std::abs(turned) * 0.05);
  // Inverted: the same pitch the other way, twice as fast.
  EXPECT_NEAR(view(after, "rotationY") - view(start, "rotationY"), -2 * pitched,
              std::abs(pitched) * 0.05);
  EXPECT_EQ(before.field("Settings", "GameSettings", "shadows"), 2);
}

// The options menu, opened with the menu key in a running mission and tapped.
std::vector<json> inMission(std::vector<json> more) {
  // The menu key is pressed at 7.0 and held for 0 s, a single press. The caller's events must come
  // later than that, and the tests start theirs at 7.2.
  std::vector<json> events = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0"),
                              tap(5.7, "OkButton"), at(7.0, {{"hold", "Main Menu"}, {"for", 0}})};
  events.insert(events.end(), more.begin(), more.end());
  return events;
}

TEST(OptionsMenu, ItsTogglesSwitchThePlayerAndResumeGivesTheTimeBack) {
  TempDir data;
  GameRun r = run(data, 8.0,
                  inMission({tap(7.2, "Invulnerable"), tap(7.3, "Hunger and Thirst"),
                             tap(7.4, "Free Aim Zooming"), tap(7.5, "Invulnerable"),
                             tap(7.6, "Invulnerable")}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const json* player = named(r, "Player", "FPSPlayer");
  ASSERT_NE(player, nullptr);
  // Tapped three times, so it went on, off and on again; a button that could only switch on, or
  // one that ignored later taps, is not told apart by this value alone.
  EXPECT_EQ((*player)["invulnerable"], true);
  // One button drives both needs, so hunger and thirst have to change together.
  EXPECT_EQ((*player)["usePlayerHunger"], true);
  EXPECT_EQ((*player)["usePlayerThirst"], true);
  EXPECT_EQ((*player)["menuDisplayed"], true);
  // The menu holds time at 0, and the taps above still had to take effect while it did.
  EXPECT_EQ(r.dump["timeScale"], 0);
  EXPECT_EQ((*named(r, "WeaponPivot", "WeaponPivot"))["deadzoneZooming"], true);
  const json* menu = named(r, "CameraParent", "MainMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ((*menu)["hungerThirstActive"], true);

  GameRun resumed = run(data, 8.0, inMission({tap(7.2, "Resume Game")}));
  ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
  EXPECT_EQ((*named(resumed, "Player", "FPSPlayer"))["menuDisplayed"], false);
  // Any running time will do here; the check is that resuming does not leave the game stopped.
  EXPECT_GT(resumed.dump["timeScale"].get<double>(), 0);
}

TEST(OptionsMenu, RestartLeavesNoMenuOrPauseBehindAndModesWithoutGroupsOnlyBeep) {
  TempDir data;
  // The run ends 0.3 s after the tap, early enough to find the restart still under way, as the
  // restarting flag below expects.
  GameRun r = run(data, 7.5, inMission({tap(7.2, "Restart Map")}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const json* player = named(r, "Player", "FPSPlayer");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ((*player)["menuDisplayed"], false);
  EXPECT_EQ((*player)["paused"], false);
  EXPECT_EQ((*player)["restarting"], true);
  // This asks for the whole component, since the enabled flag lies beside its fields and not among
  // them. With a default of true, a dump that lacks the flag fails the check.
  EXPECT_EQ(r.component("CameraParent", "MainMenu")->value("enabled", true), false);

  // The missions have no NPC groups per mode: the mode buttons refuse and change nothing.
  GameRun mode = run(data, 7.5, inMission({tap(7.2, "Wave Survival")}));
  // The menu must stay open and no game type may be saved, or a later start would read a mode that
  // was never entered.
  ASSERT_EQ(mode.exitCode, 0) << mode.output;
  EXPECT_FALSE(mode.dump["prefs"].contains("Game Type"));
  EXPECT_EQ((*named(mode, "Player", "FPSPlayer"))["menuDisplayed"], true);
  EXPECT_EQ((*named(mode, "CameraParent", "MainMenu"))["npcGoupsNull"], true);
}

TEST(Settings, TheLayoutEditedInTheMenuIsTheMissionsAndResetsToTheDefault) {
  TempDir data;
  GameRun edit =
      run(data, 3.5,
          {tap(2.2, "SettingsButton"), tap(2.3, "ControlLayoutButton"), tap(2.5, "FireButton"),
           tap(2.6, "LayoutBigger"), tap(2.7, "LayoutFainter"), tap(2.8, "LayoutDone")});
  ASSERT_EQ(edit.exitCode, 0) << edit.output;
  // One tap on LayoutBigger gives the 1.1 and one on LayoutFainter the 0.9; the mission below must
  // show the same factors in the button's width and alpha.
  EXPECT_EQ(edit.dump["prefs"]["ControlLayout.FireButton"], "0 0 1.1 0.9");
  EXPECT_TRUE(active(edit, "MenuCanvas/GameSetting"));

  std::vector<json> mission = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0")};
  GameRun edited = run(data, 3.0, mission);
  TempDir plain;
  // A second install that never opened the editor supplies the default size, so the test does not
  // have to repeat the scene's numbers.
  GameRun untouched = run(plain, 3.0, mission);
  ASSERT_EQ(edited.exitCode, 0) << edited.output;
  const std::string fire = "GameplayCanvas/Controls/FireButton";
  // Index 0 is the horizontal part of each offset, so this is the right edge minus the left.
  auto width = [&](const GameRun& r) {
    return r.field(fire, "UiRect", "offsetMax")[0].get<double>() -
           r.field(fire, "UiRect", "offsetMin")[0].get<double>();
  };
  EXPECT_NEAR(width(edited), 1.1 * width(untouched), 1e-3);
  // Index 3 of the colour is its alpha; the edited button must have nine tenths of the default.
  EXPECT_NEAR(edited.field(fire, "Image", "color")[3].get<double>(),
              0.9 * untouched.field(fire, "Image", "color")[3].get<double>(), 1e-3);

  // Reset all, from the pause screen's settings this time.
  GameRun reset = run(data, 8.0,
                      {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0"), tap(5.7, "OkButton"),
                       at(6.5, {{"key", "Escape"}}), tap(6.7, "PauseSettingsButton"),
                       tap(6.9, "PauseControlLayoutButton"), tap(7.1, "LayoutResetall")});
  ASSERT_EQ(reset.exitCode, 0) << reset.output;
  EXPECT_EQ(reset.dump["prefs"]["ControlLayout.FireButton"], "");
  // The reset is made from the pause screen and measured in that same run, so the controls of the
  // mission in progress must have changed without a new load.
  EXPECT_NEAR(width(reset), width(untouched), 1e-3);
}

TEST(SoundCues, TheFailedScreenPlaysItsJingleOnce) {
  TempDir data;
  // Both friends take their damage at the same moment, 6.0 s, the case in which a cue tied to each
  // death would sound twice.
  auto friendDies = [](const char* name) {
    return at(6.0, {{"invoke",
                     {{"object", std::string("Mission1/Friends/") + name},
                      {"component", "CharacterDamage"},
                      {"op", "ApplyDamage"},
                      {"arg", 250}}}});
  };
  GameRun r = run(data, 9.0,
                  {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0"), tap(5.7, "OkButton"),
                   friendDies("Friend0"), friendDies("Friend1")});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The sound is judged only if the screen is up; otherwise a count of one would say nothing about
  // this screen.
  ASSERT_TRUE(active(r, "GameplayCanvas/FailedScreen"));
  EXPECT_EQ(r.field("SoundManager", "SoundManager", "jingleClip"), "sounds/level_failed.wav");
  EXPECT_EQ(r.field("SoundManager", "SoundManager", "jingleStarts"), 1);
}

// A content folder that is the game's own but for the menu scene, changed by `edit`.
void menuContentWith(const TempDir& dir, const std::function<void(json&)>& edit) {
  namespace fs = std::filesystem;
  const fs::path content = fs::path(WF_SOURCE_DIR) / "content";
  // Everything but the scenes folder is linked, not copied. That folder has to be a real one:
  // through a link, writing the changed menu would overwrite the game's own file.
  for (const auto& e : fs::directory_iterator(content)) {
    if (e.path().filename() != "scenes")
      fs::create_symlink(e.path(), dir / e.path().filename().string());
  }
  fs::create_directories(dir / "scenes");
  // The other scenes are linked one by one, which leaves the name main_menu.json free for the
  // changed file.
  for (const auto& e : fs::directory_iterator(content / "scenes")) {
    if (e.path().filename() != "main_menu.json")
      fs::create_symlink(e.path(), dir / "scenes" / e.path().filename().string());
  }
  std::ifstream in(content / "scenes" / "main_menu.json");
  json scene = json::parse(in);
  // The edit works in place on the parsed scene, and the result is written after it returns. The
  // folder must live until the run that uses it has ended.
  edit(scene);
  std::ofstream(dir / "scenes" / "main_menu.json") << scene.dump(1);
}

TEST(GunStore, AMalformedPriceRefusesTheUpgradeWithAnErrorLineAndSpendsNothing) {
  TempDir content, data;
  // Walks from the canvas to its selection panel and then to the store component. If one of these
  // names changed, the price would stay as it was and the check for the error line would fail.
  menuContentWith(content, [](json& scene) {
    for (json& o : scene["objects"]) {
      if (o["name"] != "MenuCanvas") continue;
      for (json& panel : o["children"]) {
        if (panel["name"] != "SelectionScene") continue;
        for (json& c : panel["components"])
          if (c["type"] == "SelectionStoreHandler") c["fields"]["GunPrizes"][0] = "12O";
      }
    }
  });
  json script = {
      {"events",
       {coins(2.1, 1000), tap(2.2, "GunsButton"), tap(2.4, "BarrelPart"), tap(2.5, "BuyUpgrade")}}};
  // Calls runGame directly, because the run helper has no way to pass a content folder.
  GameRun r =
      runGame(data.path(), {"--frames", frames(3), "--content", content.path().string()}, script);
  // A bad price is not fatal: the game starts, runs to its end and refuses just the purchase.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("GunPrizes entry 0 \"12O\" is not a whole number"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.dump["prefs"]["TotalCoinsEarned"], 1000);
  EXPECT_FALSE(r.dump["prefs"].contains("BuyBarrelGun1"));
  // The refusal must not be shown as a lack of coins, since the wallet holds 1000.
  EXPECT_FALSE(active(r, "MenuCanvas/SelectionScene/NotCoins"));
}

}  // namespace
}  // namespace wf::test
