// A recorded run played again: --record writes what the controls, keys, axes and pointers did,
// and the recording given back as --input with the same seed ends in the same world.
#include <fstream>
#include <sstream>

#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Into mission 1, then a minute of play the way a thumb and a mouse give it: the move stick
// dragged, the look side swiped, holds that overlap, a raw mouse turn past the stick range, a
// focus loss in the middle of a hold, a key, and an operation invoked by the script.
json missionPlay() {
  json events = json::array({
      at(2.2, {{"tap", "PlayButton"}}),
      at(2.4, {{"tap", "LevelButton0"}}),
      at(9.0, {{"tap", "OkButton"}}),
      at(10.0, {{"pointer", "down"}, {"id", 1}, {"x", 180}, {"y", 540}}),
      at(10.1, {{"pointer", "move"}, {"id", 1}, {"x", 185}, {"y", 470}}),
      at(11.0, {{"pointer", "down"}, {"id", 2}, {"x", 900}, {"y", 360}}),
      at(11.2, {{"pointer", "move"}, {"id", 2}, {"x", 960}, {"y", 350}}),
      at(11.5, {{"pointer", "up"}, {"id", 2}, {"x", 960}, {"y", 350}}),
      at(12.5, {{"pointer", "up"}, {"id", 1}, {"x", 185}, {"y", 470}}),
      at(13.0, {{"hold", "Forward"}, {"for", 3.0}}),
      at(13.5, {{"axis", "Mouse X"}, {"value", 7.25}, {"for", 0.5}, {"raw", true}}),
      at(14.0, {{"hold", "Fire"}, {"for", 1.2}}),
      at(14.5, {{"focus", false}}),
      at(15.0, {{"focus", true}}),
      at(15.5, {{"hold", "Aim"}, {"for", 1.0}}),
      at(16.0, {{"key", "R"}}),
      at(17.0, {{"hold", "Sprint"}, {"for", 2.0}}),
      at(17.0, {{"hold", "Forward"}, {"for", 2.0}}),
      at(19.5, {{"hold", "Reload"}, {"for", 0}}),
  });
  return {{"events", events}};
}

TEST(Replay, ARecordedMissionRunReplaysToTheSameDump) {
  TempDir first, second, scratch;
  const std::filesystem::path recording = scratch / "recording.json";
  GameRun played =
      runGame(first.path(), {"--frames", "1300", "--seed", "11", "--record", recording.string()},
              missionPlay());
  ASSERT_EQ(played.exitCode, 0) << played.output;
  const std::string recorded = readText(recording);
  json script = json::parse(recorded, nullptr, false);
  ASSERT_TRUE(script.is_object()) << recorded;
  ASSERT_FALSE(script["events"].empty());

  // The run did something worth replaying: the player walked away from the spawn, and the
  // mouse turn kept its value past the stick range.
  const json* player = played.object("Player");
  const json* spawn = played.object("PlayerSpawn");
  ASSERT_TRUE(player && spawn);
  EXPECT_NE((*player)["position"], (*spawn)["position"]);
  bool rawTurn = false;
  for (const json& e : script["events"])
    rawTurn = rawTurn || (e.value("axis", "") == "Mouse X" && e.value("value", 0.0) == 7.25);
  EXPECT_TRUE(rawTurn) << recorded;

  TempDir copy;
  copy.write("input.json", recorded);
  GameRun replayed = runGame(second.path(), {"--frames", "1300", "--seed", "11", "--input",
                                             (copy / "input.json").string()});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_EQ(played.dump, replayed.dump) << "the replay went another way";

  // And the record of a replay is the same recording: nothing is lost in the round trip.
  TempDir third;
  const std::filesystem::path again = scratch / "again.json";
  GameRun rerecorded =
      runGame(third.path(), {"--frames", "1300", "--seed", "11", "--input",
                             (copy / "input.json").string(), "--record", again.string()});
  ASSERT_EQ(rerecorded.exitCode, 0) << rerecorded.output;
  EXPECT_EQ(json::parse(readText(again)), script);
}

}  // namespace
}  // namespace wf::test
