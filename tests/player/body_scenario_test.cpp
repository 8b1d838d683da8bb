// The player's own body on the test level: in first person a shadow and the visible legs, in
// third person the whole figure with the held gun; its arm poses follow shots and switches.
#include "player/testbed_run.h"

namespace wf::test {
namespace {

// Plays scripted input and reads which parts of the player's figure are drawn, and the pose
// numbers its animation is given. The full model stays in use in both views: in first person it is
// set to shadows only while a separate visible body is drawn, and in third person it is drawn
// itself and the visible body is switched off.
constexpr const char* kBody = "PlayerBody";
constexpr const char* kModel = "PlayerBody/Model";
constexpr const char* kVisible = "PlayerBody/Visible Body";
// The gun hangs below the hand's socket in the skeleton, so it follows the arm; the path must name
// every bone on the way.
constexpr const char* kHandRifle =
    "PlayerBody/Model/Armature/Hips/Spine/Chest/RightUpperArm/"
    "RightLowerArm/RightHand/RightHandSocket/TP rifle assault";

double body(const GameRun& run, const char* field) {
  return num(run, kBody, "PlayerCharacter", field);
}
// An object that is not in the run counts as not active.
bool active(const GameRun& run, const char* path) {
  const json* o = run.object(path);
  return o && (*o)["activeInHierarchy"] == true;
}

TEST(PlayerBody, FirstPersonShowsTheLegsAndCastsTheShadowThirdPersonTheWholeFigure) {
  GameRun fp = play(3.5, json::array());
  EXPECT_EQ(fp.field(kModel, "SkinnedMeshRenderer", "shadowsOnly"), true);
  EXPECT_TRUE(active(fp, kVisible)) << "the headless, armless body is drawn";
  // The full model already casts the player's shadow, so this one casts none.
  EXPECT_EQ(fp.field(kVisible, "SkinnedMeshRenderer", "castShadows"), false);
  EXPECT_FALSE(active(fp, kHandRifle)) << "no second gun in first person";
  GameRun tp = play(4.5, {press(3, "Toggle Camera")});
  EXPECT_EQ(tp.field(kModel, "SkinnedMeshRenderer", "shadowsOnly"), false);
  EXPECT_FALSE(active(tp, kVisible));
  EXPECT_TRUE(active(tp, kHandRifle)) << "the rifle in the figure's right hand";
  GameRun back = play(6.5, {press(3, "Toggle Camera"), press(4.5, "Toggle Camera")});
  EXPECT_EQ(back.field(kModel, "SkinnedMeshRenderer", "shadowsOnly"), true) << "once more";
  EXPECT_TRUE(active(back, kVisible));
}

TEST(PlayerBody, ArmPosesFollowShotsSwitchesAndTheWalk) {
  // In the cases below the arms read 0 relaxed, 1 still raised, 2 firing and 4 switching. The move
  // state is 1 for a sprint, and the direction is 1 for forward and 0 at rest.
  struct C {
    const char* name;
    double seconds;
    json events;
    int arms, moveState, moveDir;
  };
  // One shot at 3 s is looked at 0.2, 1 and 2.5 s later, which gives 2, 1 and 0.
  C cases[] = {
      {"relaxed at rest", 3.5, json::array(), 0, 0, 0},
      {"a shot raises the firing pose", 3.2, {press(3, "Fire")}, 2, 0, 0},
      {"the arms stay up a while after it", 4.0, {press(3, "Fire")}, 1, 0, 0},
      {"and come down", 5.5, {press(3, "Fire")}, 0, 0, 0},
      {"a switch shows the switch pose", 3.1, {press(3, "Select Weapon 1")}, 4, 0, 0},
      {"walking forward", 4, {hold(3, "Forward", 2)}, 0, 0, 1},
      {"sprinting", 4.5, {hold(3, "Forward", 2), hold(3.1, "Sprint", 2)}, 0, 1, 1},
  };
  for (const C& c : cases) {
    GameRun run = play(c.seconds, c.events);
    EXPECT_EQ(body(run, "armsState"), c.arms) << c.name;
    EXPECT_EQ(body(run, "moveState"), c.moveState) << c.name;
    EXPECT_EQ(body(run, "moveDir"), c.moveDir) << c.name;
  }
}

}  // namespace
}  // namespace wf::test
