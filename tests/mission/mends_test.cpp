// The faults mended around the table-like parts: out-of-range lookups log and fall back instead
// of reading past a list, and missing managers or entries make their step a no-op.
#include "mission_world.h"

namespace wf::test {
namespace {

// Calls the wallet, level, menu and banner components with missing entries, wrong indexes and
// absent managers, and checks the log line or the unchanged state that results. Many tests build
// one bare component in the fixture's world, so its lists hold only what the test puts in; the
// lock and level-list tests load the menu scene instead. Preferences are stored before the call
// that reads them. The threshold cases give each operation a fresh level, and the time format
// cases need no world at all.
class Mends : public MissionWorld {};

TEST_F(Mends, WalletRewardOutsideTheListPaysNothingAndTheGrantHappensOnce) {
  SceneObject& o = world().createObject("Wallet");
  StoreScriptHandler& wallet = o.addComponent<StoreScriptHandler>();
  wallet.rewardPerLevels = {100, 150};
  wallet.costOfProduct = {50, 60};
  EXPECT_EQ(wallet.getRewardOfLevel(1), 150);
  EXPECT_EQ(wallet.getRewardOfLevel(2), 0);
  EXPECT_TRUE(log::contains("no reward for level 2"));
  EXPECT_EQ(wallet.getRewardOfLevel(-1), 0);
  wallet.firstTimeComing(50);
  // Setting the balance back to 0 between the two calls would make a second grant visible as 50.
  // It also shows that an empty wallet is not taken for a first visit.
  wallet.setTotalEarnedCoins(0);
  wallet.firstTimeComing(50);
  EXPECT_EQ(wallet.getTotalEarnedCoins(), 0) << "later grants leave even a zero balance alone";
  // The price of product 0 is 50, so a balance of 0 is refused here and exactly 50 is accepted
  // below.
  EXPECT_FALSE(wallet.buyCurrentProduct(0));
  wallet.setTotalEarnedCoins(50);
  EXPECT_TRUE(wallet.buyCurrentProduct(0)) << "a price equal to the balance can be paid";
}

TEST_F(Mends, SingleIndexSwitchesLogAMissingEntryInsteadOfCrashing) {
  SceneObject& o = world().createObject("Level");
  LevelModel_Handler& lmh = o.addComponent<LevelModel_Handler>();
  // High enough that no call in this test brings the count to 0 and starts a completion, for which
  // there is no controller set up here.
  lmh.Totall_Objective = 9;
  lmh.secondaryObjectives = {"a", "b"};
  lmh.M6Obj2Active();
  EXPECT_TRUE(log::contains("has no Objectives[0]"));
  // Five calls carry the count past both of its stages; with an empty Players list, each stage has
  // to log its own missing entries.
  for (int i = 0; i < 5; ++i)
    lmh.FightingAreaEnemy();
  EXPECT_TRUE(log::contains("has no Players[0]"));
  EXPECT_TRUE(log::contains("needs Players[3] and Players[4]"));
  SceneObject& marker = world().createObject("Marker");
  marker.setActive(false);
  // Entry 0 is an empty handle and entry 1 an inactive object, so the operation must find its own
  // entry despite the gap before it.
  lmh.Objectives = {ObjectHandle(), marker.handle()};
  lmh.M4JungleFindGrenades();
  EXPECT_TRUE(marker.activeSelf());
  // Range switches skip what is missing or destroyed and stop at the list's end.
  LevelModel_Handler::EnableCharacter(lmh.Objectives, 0, 13);
  LevelModel_Handler::EnableObjects(lmh.Enemy);
}

// The number is that of the first call that counts a step, including that call: 2 means that the
// first call does nothing and the second one acts.
struct ThresholdCase {
  const char* op;
  int callsBeforeAStep;
};
class FamilyThresholds : public MissionWorld,
                         public ::testing::WithParamInterface<ThresholdCase> {};

// A member acts first on the call that passes its threshold, then again on every later call.
TEST_P(FamilyThresholds, TheFirstStepComesOnTheCallThatPassesTheThreshold) {
  const ThresholdCase& c = GetParam();
  SceneObject& o = world().createObject("Level");
  LevelModel_Handler& lmh = o.addComponent<LevelModel_Handler>();
  lmh.Totall_Objective = 100;
  // Four live entries give the operations something to switch on when they reach their stage.
  for (int i = 0; i < 4; ++i) {
    SceneObject& obj = world().createObject("Objective" + std::to_string(i));
    lmh.Objectives.push_back(obj.handle());
  }
  // Makes one call fewer than the threshold. For EnemyM2 that is one call at 100 steps, then the
  // second call gives 99 and the third 98; for a threshold of 1 the loop does not run.
  for (int i = 1; i < c.callsBeforeAStep; ++i)
    World::invoke(lmh, c.op);
  EXPECT_EQ(lmh.Totall_Objective, 100) << "too early";
  World::invoke(lmh, c.op);
  EXPECT_EQ(lmh.Totall_Objective, 99);
  World::invoke(lmh, c.op);
  EXPECT_EQ(lmh.Totall_Objective, 98) << "acts again after the threshold";
}

// Operations of one mission can share a counter: 2, 4, 7 and 13 for M6 are positions on the single
// CountM6. Each row drives a new level with one operation, so the position equals its number of
// calls.
INSTANTIATE_TEST_SUITE_P(
    Family, FamilyThresholds,
    ::testing::Values(ThresholdCase{"EnemyM2", 2}, ThresholdCase{"RunningEnemy", 7},
                      ThresholdCase{"GaveyardEnemy", 13}, ThresholdCase{"GraveyardWildsDie", 3},
                      ThresholdCase{"GraveyardMixEneDie", 10}, ThresholdCase{"GraveyardEneDie", 12},
                      ThresholdCase{"JungleEneDie", 17}, ThresholdCase{"M4JungleBigWildDie", 5},
                      ThresholdCase{"M4JungleEnemy", 10}, ThresholdCase{"M4JungleEnemyDie", 13},
                      ThresholdCase{"M5JungleEnemy", 3}, ThresholdCase{"M5CityWildsDie", 8},
                      ThresholdCase{"M6Obj3Activation", 2}, ThresholdCase{"M6Obj4Activation", 4},
                      ThresholdCase{"M6Obj5Activation", 7}, ThresholdCase{"M6Obj5Complete", 13},
                      ThresholdCase{"M7Obj3Activation", 3}, ThresholdCase{"M7Obj4Activation", 5},
                      ThresholdCase{"M7Obj5Activation", 8}, ThresholdCase{"M7Obj5Complete", 18},
                      ThresholdCase{"M8Obj2Activation", 1}, ThresholdCase{"M8Obj3Activation", 4},
                      ThresholdCase{"M8Obj4Activation", 7}, ThresholdCase{"M8Obj4Compele", 11},
                      ThresholdCase{"M9Obj3Activation", 1}, ThresholdCase{"M9Obj4Activation", 5},
                      ThresholdCase{"M9Obj4Complete", 8}, ThresholdCase{"SniperDie", 1},
                      ThresholdCase{"JungleStartEneDie", 1}, ThresholdCase{"M5Jeep", 1}),
    [](const auto& p) { return std::string(p.param.op); });

TEST_F(Mends, LockImageRangesAreClampedAndAnEmptyStoreOpensNone) {
  ASSERT_TRUE(world().loadSceneNow(0));
  frames(1);
  MainMenuScriptHandler& menu = *MainMenuScriptHandler::mmsh.get();
  CustomAchivements& banner = *CustomAchivements::customAchivements.get();
  // A lock image that is switched off means an open achievement, so this counts the inactive ones.
  auto open = [&] {
    int n = 0;
    for (const auto& lock : menu.AchieveLockImages)
      n += !lock->object().activeSelf();
    return n;
  };
  banner.DeactiveAch();
  EXPECT_EQ(open(), 0);
  prefs_.setInt("Achieve", 3);
  menu.ActiveAchievement();
  // The stored value is an index counted from 0, so 3 opens the entries 0 to 3, four in all. With
  // nothing stored, as above, not even entry 0 may open.
  EXPECT_EQ(open(), 4);
  menu.openAchievementLocks(50);
  EXPECT_EQ(open(), 10);
}

TEST_F(Mends, TheMenuWithoutASoundManagerLogsAndCarriesOn) {
  SceneObject& o = world().createObject("Menu");
  MainMenuScriptHandler& menu = o.addComponent<MainMenuScriptHandler>();
  EXPECT_TRUE(log::contains("no SoundManager"));
  menu.PlayButtonClickSound();
  menu.updateCoins();
  frames(2);
  EXPECT_FALSE(menu.isRoutineRunning("loadingRoutine"));
}

TEST_F(Mends, TheLevelListUnlocksUpToTheSavedValueAndIgnoresLockedTaps) {
  // Stored before the menu scene loads, so the list is built from this value.
  prefs_.setInt("TotalLevelsUnlocked", 3);
  ASSERT_TRUE(world().loadSceneNow(0));
  frames(1);
  MainMenuScriptHandler& menu = *MainMenuScriptHandler::mmsh.get();
  menu.levelsSelection();
  for (int i = 0; i < 10; ++i) {
    // The first child of each level button is its lock. Levels 0 to 3 are open, so the lock stays
    // on from index 4.
    EXPECT_EQ(menu.Levels[static_cast<std::size_t>(i)]->transform().child(0)->activeSelf(), i > 3)
        << i;
  }
  // Level 4 exists but is locked, and 11 lies beyond the ten entries. Neither may store a
  // selection or leave the menu.
  menu.selectLevel(4);
  menu.selectLevel(11);
  frames(1);
  EXPECT_EQ(world().activeSceneName(), "MainMenu");
  EXPECT_FALSE(prefs_.hasKey("SelectedLevel"));
  // A stored value beyond the list opens every level up to the last one without reading past the
  // end.
  prefs_.setInt("TotalLevelsUnlocked", 99);
  menu.initLevelSelection();
  EXPECT_FALSE(menu.Levels[9]->transform().child(0)->activeSelf());
}

struct TimeCase {
  float seconds;
  const char* shown;
};
class TimeFormat : public ::testing::TestWithParam<TimeCase> {};
TEST_P(TimeFormat, MinutesAndRoundedSeconds) {
  EXPECT_EQ(formatMissionTime(GetParam().seconds), GetParam().shown);
}
// Seconds are rounded after the minutes are split off and do not carry over, so 59.6 shows as
// 00:60. Halves go to the even number: 2.5 gives 02 and 3.5 gives 04.
INSTANTIATE_TEST_SUITE_P(Display, TimeFormat,
                         ::testing::Values(TimeCase{75.2f, "01:15"}, TimeCase{59.6f, "00:60"},
                                           TimeCase{0, "00:00"}, TimeCase{2.5f, "00:02"},
                                           TimeCase{1200, "20:00"}, TimeCase{3.5f, "00:04"}));

}  // namespace
}  // namespace wf::test
