// The model gallery run headless: the characters' animators pose the bones the skinned renderers
// made, each in its clip, and the layered soldier walks with the legs of the walk clip under the
// arms of the aim clip.
#include "engine/core/math.h"
#include "support/game_run.h"

namespace wf::test {
namespace {

const std::filesystem::path kGallery =
    std::filesystem::path(WF_SOURCE_DIR) / "content/gallery.json";

// The world position of a figure's bone, found by the figure's name and the bone path below it.
Vec3 bonePosition(const GameRun& run, const std::string& figure, const std::string& bone) {
  std::string suffix = "/" + figure + "/Armature/" + bone;
  for (const auto& o : run.dump["objects"]) {
    const std::string& path = o["path"].get_ref<const std::string&>();
    if (path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      const auto& p = o["position"];
      return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
    }
  }
  ADD_FAILURE() << "no bone " << suffix;
  return {};
}

const std::string kHead = "Hips/Spine/Chest/Neck/Head";
const std::string kLeftHand = "Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand";
const std::string kRightHand = "Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand";
const std::string kLeftFoot = "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot";
const std::string kRightFoot = "Hips/RightUpperLeg/RightLowerLeg/RightFoot";

TEST(GalleryAnimation, FiguresArePosedInTheirClipsAndTheUpperLayerAimsOverWalkingLegs) {
  TempDir data;
  GameRun run = runGame(data.path(), {"--content", kGallery.string(), "--frames", "150"});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  auto height = [&](const std::string& figure) { return bonePosition(run, figure, kHead).y; };
  EXPECT_GT(height("soldier idle"), 1.4f) << "standing";
  EXPECT_LT(height("soldier death"), 0.5f) << "lying after the death clip";
  EXPECT_LT(height("soldier crouch_walk"), height("soldier idle") - 0.2f);

  // Distances between bones do not depend on where a figure stands: those within the upper body
  // come from the aim clip, those between the feet from the walk clip.
  auto span = [&](const std::string& figure, const std::string& a, const std::string& b) {
    return distance(bonePosition(run, figure, a), bonePosition(run, figure, b));
  };
  const std::string layered = "soldier walk + aim";
  for (const auto& [a, b] : {std::pair{kLeftHand, kRightHand}, std::pair{kHead, kRightHand}}) {
    SCOPED_TRACE(a + " to " + b);
    EXPECT_NEAR(span(layered, a, b), span("soldier aim", a, b), 1e-3f);
    EXPECT_GT(std::abs(span(layered, a, b) - span("soldier walk", a, b)), 0.02f)
        << "the arms do not swing with the walk";
  }
  EXPECT_NEAR(span(layered, kLeftFoot, kRightFoot), span("soldier walk", kLeftFoot, kRightFoot),
              1e-3f);
  EXPECT_GT(
      std::abs(span(layered, kLeftFoot, kRightFoot) - span("soldier aim", kLeftFoot, kRightFoot)),
      0.02f)
      << "the legs step";
}

}  // namespace
}  // namespace wf::test
