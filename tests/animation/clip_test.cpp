/*
 * Checks parsing and sampling of position and rotation keys, playback of such clips through an
 * animator, and the table that maps humanoid bones to paths. Each test feeds inline JSON to a
 * parser and compares the result with values worked out by hand. The animator test depends on its
 * order of calls: the trigger is set before the update that reads it, and later updates build on
 * the time already played.
 */
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/animation/animation_error.h"
#include "engine/animation/animator_state.h"
#include "engine/animation/humanoid.h"
#include "engine/animation/transform_clip.h"

namespace wf {
namespace {

using nlohmann::json;

void expectVec(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// A landing dip: down and pitched forward at 0.2 s, back by 0.6 s.
TransformClip landClip() {
  // Each key is [time, x, y, z]; rotation values are Euler angles in degrees. The last two
  // arguments name the file and the clip.
  return parseTransformClip(json::parse(R"({
    "position": [[0, 0, 0, 0], [0.2, 0, -0.1, 0.05], [0.6, 0, 0, 0]],
    "rotation": [[0, 0, 0, 0], [0.2, 8, 0, 0], [0.6, 0, 0, 0]]
  })"),
                            "cam.json", "CamLand");
}

TEST(TransformClip, InterpolatesPositionLinearlyAndRotationBySlerp) {
  TransformClip clip = landClip();
  EXPECT_FLOAT_EQ(clip.length(), 0.6f);
  // 0.1 s is halfway to the key at 0.2 s, so half of (0, -0.1, 0.05) and half of the 8 degree
  // pitch are expected.
  TransformSample mid = sample(clip, 0.1f);
  expectVec(mid.pos, {0, -0.05f, 0.025f});
  EXPECT_NEAR(angleBetween(mid.rot, Quat::identity()), 4.0f, 1e-2f);
  // Being 4 degrees from both ends places the result on the direct arc between them.
  EXPECT_NEAR(angleBetween(mid.rot, Quat::euler({8, 0, 0})), 4.0f, 1e-2f);
  // 0.5 s lies 0.3 s into the 0.4 s return, so 25% of the dip is left: 0.25 * -0.1 = -0.025, and 2
  // of the 8 degrees.
  TransformSample late = sample(clip, 0.5f);  // a quarter of the way back up
  expectVec(late.pos, {0, -0.025f, 0.0125f});
  EXPECT_NEAR(angleBetween(late.rot, Quat::identity()), 2.0f, 1e-2f);
}

TEST(TransformClip, ClampsOutsideItsKeysAndEmptyTracksAreNeutral) {
  TransformClip clip = landClip();
  // Continuing the slope of the first or last segment instead of holding the end key would give
  // non-zero positions here.
  expectVec(sample(clip, -1.0f).pos, {0, 0, 0});
  expectVec(sample(clip, 10.0f).pos, {0, 0, 0});
  TransformClip onlyRotation = parseTransformClip(
      json::parse(R"({"rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]})"), "cam.json", "Turn");
  TransformSample s = sample(onlyRotation, 0.5f);
  expectVec(s.pos, {0, 0, 0});
  EXPECT_NEAR(angleBetween(s.rot, Quat::euler({0, 45, 0})), 0.0f, 1e-2f);
  TransformSample none = sample(TransformClip{}, 0.3f);
  EXPECT_EQ(none.rot, Quat::identity());
}

TEST(TransformClip, AnimatorSamplesItsStateClipAndCrossfades) {
  auto controller =
      std::make_shared<const AnimatorController>(parseAnimatorController(json::parse(R"({
        "parameters": [{"name": "CamLand", "type": "trigger"}],
        "clips": {"Dip": {"position": [[0, 0, 0, 0], [0.5, 0, -1, 0]]}},
        "layers": [{"name": "Base", "states": [
            {"name": "CamIdle", "length": 1, "loop": true},
            {"name": "CamLand", "clip": "Dip", "speed": 0.5}],
          "transitions": [
            {"from": "*", "to": "CamLand", "conditions": [{"parameter": "CamLand", "mode": "if"}]},
            {"from": "CamLand", "to": "CamIdle", "exitTime": 1, "duration": 0.4}]}]
      })"),
                                                                         "camera.json"));
  AnimatorState animator(controller);
  animator.setTrigger("CamLand");
  // A step of zero still evaluates transitions, so the state is entered with no clip time used up.
  animator.update(0.0f);
  ASSERT_EQ(animator.currentStateName(), "CamLand");
  EXPECT_FLOAT_EQ(animator.currentStateLength(), 0.5f);  // taken from the clip
  // 0.5 s at speed 0.5 advances the clip by 0.25 s, half of its 0.5 s length, which puts y at
  // -0.5.
  animator.update(0.5f);                                 // state speed 0.5: halfway
  EXPECT_NEAR(animator.progress(), 0.5f, 1e-5f);
  expectVec(animator.samplePose().pos, {0, -0.5f, 0});
  animator.update(0.5f);  // end of the dip: crossfade to the neutral idle begins
  ASSERT_TRUE(animator.isInTransition());
  // 0.1 s of the 0.4 s fade is a quarter. The dip holds its last key, -1, and the idle state adds
  // nothing, so y = 0.75 * -1.
  animator.update(0.1f);
  expectVec(animator.sampleLayer().pos, {0, -0.75f, 0});
}

TEST(HumanoidBoneMap, ParsesPathsAndRejectsUnknownBones) {
  HumanoidBoneMap map = parseHumanoidBoneMap(json::parse(R"({
    "hips": "Rig/Hips", "spine": "Rig/Hips/Spine", "chest": "Rig/Hips/Spine/Chest",
    "head": "Rig/Hips/Spine/Chest/Neck/Head", "rightHand": "Rig/Hips/Spine/Chest/R_Arm/R_Fore/R_Hand"
  })"),
                                             "player_body.json");
  EXPECT_EQ(map.mappedCount(), 5u);
  EXPECT_EQ(map.path(HumanBone::Head), "Rig/Hips/Spine/Chest/Neck/Head");
  EXPECT_TRUE(map.has(HumanBone::RightHand));
  EXPECT_FALSE(map.has(HumanBone::LeftFoot));
  EXPECT_EQ(map.path(HumanBone::LeftFoot), "");

  // Round trip over the whole enum: a bone whose name did not map back to itself would fail here.
  for (std::size_t i = 0; i < kHumanBoneCount; ++i) {
    auto bone = static_cast<HumanBone>(i);
    EXPECT_EQ(humanBoneFromName(humanBoneName(bone)), bone);
  }
  EXPECT_EQ(humanBoneName(HumanBone::LeftUpperLeg), "leftUpperLeg");

  // In order: an unknown bone name, an empty path, a path that is not a string, and a root that is
  // not an object.
  for (const char* bad : {R"({"tail": "Rig/Tail"})", R"({"head": ""})", R"({"head": 3})", "[]"}) {
    SCOPED_TRACE(bad);
    try {
      parseHumanoidBoneMap(json::parse(bad), "player_body.json");
      ADD_FAILURE() << "parsed";
    } catch (const AnimationError& e) {
      EXPECT_NE(std::string(e.what()).find("player_body.json"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace wf
