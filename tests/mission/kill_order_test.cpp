// Every mission played the way a player would: only the enemies that are switched on can be
// killed, in any order. Each stage has to switch on the next one whatever order its enemies fell
// in, and every objective step has to be counted exactly once.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mission/pickups.h"
#include "mission/props.h"
#include "mission_world.h"

namespace wf::test {
namespace {

// When nothing is left to kill, the player takes the next mission item lying in the level (its
// pickup's own use) or blows up the jeep.
struct KillOrderCase {
  int level;
  friend void PrintTo(const KillOrderCase& c, std::ostream* os) { *os << "level " << c.level; }
};

enum class Order { Creation, Reverse, Shuffled };

class KillOrder : public MissionWorld, public ::testing::WithParamInterface<KillOrderCase> {
 protected:
  // The living enemies the player can reach now, in the world's creation order.
  std::vector<CharacterDamage*> reachable() {
    std::vector<CharacterDamage*> out;
    for (CharacterDamage* e : world().findComponents<CharacterDamage>()) {
      const std::string path = e->object().path();
      if (e->isDead() || !e->isActiveAndEnabled() || path.find("/Friends/") != std::string::npos ||
          path.find("/CutScene") != std::string::npos)
        continue;
      out.push_back(e);
    }
    return out;
  }

  // Lets game time pass, closing dialogs, until an enemy is reachable or the level ends.
  void waitForNextStage() {
    until(
        [&] {
          okDialogs();
          return shown(gsh().completeScreen) || shown(gsh().failedScreen) || !reachable().empty();
        },
        60 * 40);
  }

  // Plays the mission once; returns the number of rounds used, or -1 if it stalled.
  int play(Order order, unsigned seed) {
    std::mt19937 rng(seed);
    for (int round = 0; round < kMaxRounds; ++round) {
      waitForNextStage();
      if (shown(gsh().completeScreen) || shown(gsh().failedScreen)) return round;
      std::vector<CharacterDamage*> targets = reachable();
      if (targets.empty()) {
        if (!takeOneMissionItem()) return -1;
        continue;
      }
      if (order == Order::Reverse) std::reverse(targets.begin(), targets.end());
      if (order == Order::Shuffled) std::shuffle(targets.begin(), targets.end(), rng);
      // Each one is shot the way a weapon hits, with a second deadly hit on the body (the rest of
      // a shotgun's pellets): only the first may count.
      for (CharacterDamage* e : targets)
        for (int hit = 0; hit < 2; ++hit)
          EXPECT_TRUE(World::invoke(*e, "ApplyDamage", 250.0f));
    }
    return -1;
  }

  static constexpr int kMaxRounds = 30;
};

TEST_P(KillOrder, TheMissionCompletesWhateverOrderTheReachableEnemiesFallIn) {
  struct Run {
    Order order;
    unsigned seed;
    const char* name;
  };
  const Run runs[] = {{Order::Creation, 0, "creation order"},
                      {Order::Reverse, 0, "reverse order"},
                      {Order::Shuffled, 1, "shuffle 1"},
                      {Order::Shuffled, 2, "shuffle 2"},
                      {Order::Shuffled, 3, "shuffle 3"}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    startMission(GetParam().level, &r == runs);
    ASSERT_TRUE(until([&] { return !shown(gsh().loadingScreen); }));
    if (level().containsCutScene) level().skipCutSceneHandler();
    EXPECT_GE(play(r.order, r.seed), 0)
        << "stalled with " << level().Totall_Objective << " steps to go";
    EXPECT_TRUE(shown(gsh().completeScreen));
    EXPECT_FALSE(shown(gsh().failedScreen));
    EXPECT_EQ(level().Totall_Objective, 0) << "every step counted once, none early";
    EXPECT_FALSE(log::contains("LevelModel_Handler:")) << "a switch named a missing entry";
    log::clear();
  }
}

// Levels are numbered from 0: level 0 is mission 1.
INSTANTIATE_TEST_SUITE_P(
    Missions, KillOrder,
    // Missions 1, 4, 6 and 7 count their pickups and mission 5 its jeep among the steps.
    ::testing::Values(KillOrderCase{0}, KillOrderCase{1}, KillOrderCase{2}, KillOrderCase{3},
                      KillOrderCase{4}, KillOrderCase{5}, KillOrderCase{6}, KillOrderCase{7},
                      KillOrderCase{8}, KillOrderCase{9}),
    [](const ::testing::TestParamInfo<KillOrderCase>& p) {
      return "Mission" + std::to_string(p.param.level + 1);
    });

}  // namespace
}  // namespace wf::test
