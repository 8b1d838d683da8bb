// The HUD's objective mark in mission 1: over the nearest group of standing enemies with its
// distance, and on to the next group once that one is down.
#include <cmath>

#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;

std::vector<double> vec(const json& v) {
  return {v[0].get<double>(), v[1].get<double>(), v[2].get<double>()};
}

TEST(ObjectiveMarker, PointsAtTheNearestStandingGroupThenTheNext) {
  std::vector<json> events = {at(2.2, {{"tap", "PlayButton"}}), at(2.4, {{"tap", "LevelButton0"}}),
                              at(9.0, {{"tap", "OkButton"}})};
  TempDir before;
  GameRun first = runGame(before.path(), {"--frames", "660"}, json{{"events", events}});
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const std::string marker = "GameplayCanvas/ObjectiveMarker";
  ASSERT_EQ(first.field(marker, "ObjectiveMarker", "hasTarget"), true);
  // The three soldiers of the first group hold the city's square at x = 50, 52, 55 and z = 7, 1,
  // 5: the mark is over their centre.
  std::vector<double> target = vec(first.field(marker, "ObjectiveMarker", "target"));
  EXPECT_NEAR(target[0], 52.33, 0.5);
  EXPECT_NEAR(target[2], 4.33, 0.5);
  const double metres = first.field(marker, "ObjectiveMarker", "distance").get<double>();
  EXPECT_EQ(first.field(marker + "/Distance", "Text", "text"),
            std::to_string(std::lround(metres)) + " m");
  EXPECT_EQ(first.field(marker, "ObjectiveMarker", "onScreen"), true) << "the player faces them";

  for (int k = 0; k < 3; ++k)
    events.push_back(kill(10.0, "Mission1/Enemies/Enemy" + std::to_string(k)));
  TempDir after;
  GameRun second = runGame(after.path(), {"--frames", "660"}, json{{"events", events}});
  ASSERT_EQ(second.exitCode, 0) << second.output;
  std::vector<double> next = vec(second.field(marker, "ObjectiveMarker", "target"));
  EXPECT_GT(std::hypot(next[0] - target[0], next[2] - target[2]), 2.0)
      << "the mark moved on from the fallen group";
}

}  // namespace
}  // namespace wf::test
