// The model gallery run headless: the characters play their clips on the shared skeleton, and a
// ragdoll built from the documented bone map takes the soldier over and drops him flat.
#include "support/game_run.h"

namespace wf::test {
namespace {

const std::string kGallery = std::string(WF_SOURCE_DIR) + "/content/gallery.json";

// The path of the live object whose path ends with `suffix` ("soldier climb/Armature/Hips").
std::string findPath(const GameRun& run, const std::string& suffix) {
  for (const auto& o : run.dump["objects"]) {
    std::string path = o["path"];
    if (path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return path;
    }
  }
  return {};
}

// Height of a bone above the figure's own object.
float boneHeight(const GameRun& run, const std::string& figure, const std::string& bone) {
  std::string root = findPath(run, "/" + figure);
  std::string path = findPath(run, "/" + figure + "/" + bone);
  EXPECT_FALSE(path.empty()) << figure << " has no " << bone;
  if (root.empty() || path.empty()) return 0;
  return run.object(path)->at("position")[1].get<float>() -
         run.object(root)->at("position")[1].get<float>();
}

const std::string kLeftHand = "Armature/Hips/Spine/Chest/LeftUpperArm/LeftLowerArm/LeftHand";
const std::string kHead = "Armature/Hips/Spine/Chest/Neck/Head";

TEST(Gallery, CharactersPlayTheirClipsAndTheRagdollFitsTheSkeleton) {
  TempDir data;
  nlohmann::json script = {{"events",
                            {{{"frame", 10},
                              {"invoke",
                               {{"object", "Characters/Ragdoll Soldier"},
                                {"component", "HumanoidRagdoll"},
                                {"op", "setRagdollActive"},
                                {"arg", true}}}}}}};
  // 2.5 s: the death clip (1.3 s) has ended and the ragdoll has settled.
  GameRun run = runGame(data.path(), {"--content", kGallery, "--frames", "150"}, script);
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // Standing still the hands hang by the hips; climbing they reach over the head; after the
  // death clip the head lies by the ground.
  EXPECT_LT(boneHeight(run, "soldier idle", kLeftHand), 1.0f);
  EXPECT_GT(boneHeight(run, "soldier climb", kLeftHand), 1.6f);
  EXPECT_GT(boneHeight(run, "soldier idle", kHead), 1.5f);
  EXPECT_LT(boneHeight(run, "soldier death", kHead), 0.5f);
  EXPECT_LT(boneHeight(run, "soldier crouch_walk", kHead), 1.35f);

  EXPECT_EQ(run.field("Characters/Ragdoll Soldier", "HumanoidRagdoll", "built"), true);
  EXPECT_EQ(run.field("Characters/Ragdoll Soldier", "HumanoidRagdoll", "bodies").size(), 16u)
      << "every bone of the map has a body";
  EXPECT_LT(boneHeight(run, "Ragdoll Soldier", kHead), 0.5f) << "the ragdoll fell";
}

}  // namespace
}  // namespace wf::test
