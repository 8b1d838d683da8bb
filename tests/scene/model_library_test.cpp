// The committed model library (content/models/*.glb, made by tools/make_models): every file loads
// through the engine's loader with outward-facing triangles, and the gallery shows each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/humanoid.h"
#include "engine/scene/model_asset.h"

namespace wf::test {
namespace {

namespace fs = std::filesystem;

// Paths start at WF_SOURCE_DIR rather than the working directory, so the tests do not depend on
// where they are started.
fs::path contentDir() {
  return fs::path(WF_SOURCE_DIR) / "content";
}

// Directory iteration has no specified order, so the list is sorted to keep runs and failure
// output stable. Subfolders are not entered, and a missing folder throws.
std::vector<fs::path> committedModels() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(contentDir() / "models")) {
    if (e.path().extension() == ".glb") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ModelLibrary, EveryModelLoadsWithOutwardFacingTriangles) {
  std::vector<fs::path> models = committedModels();
  // Without a lower bound, an empty folder would let the loop below pass with nothing checked.
  ASSERT_GE(models.size(), 60u) << "content/models lost its models";
  for (const fs::path& file : models) {
    SCOPED_TRACE(file.filename().string());
    ModelData model;
    std::string error;
    ASSERT_TRUE(loadModel(file, model, error)) << error;
    ASSERT_FALSE(model.parts.empty());
    std::size_t facing = 0, triangles = 0;
    for (const ModelPart& part : model.parts) {
      const MeshData& m = part.mesh;
      // One index is used for both vectors below, so their sizes must agree first.
      ASSERT_EQ(m.normals.size(), m.positions.size()) << part.name;
      // Testing t + 2 against the size copes with an empty list, where size() - 2 would wrap
      // around, and leaves out an incomplete last triple.
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        Vec3 face = (m.positions[b] - m.positions[a]).cross(m.positions[c] - m.positions[a]);
        // The cross product's length is twice the triangle's area, so this drops areas below
        // 5e-10. Dropped triangles count in neither total.
        if (face.length() < 1e-9f) continue;  // a sliver has no side to face
        ++triangles;
        if (face.dot(m.normals[a] + m.normals[b] + m.normals[c]) > 0) ++facing;
      }
    }
    // The scripts build closed low-poly pieces with flat normals, so every triangle winds the
    // way its normals point; the game culls the other side.
    EXPECT_GT(triangles, 0u);
    // Comparing totals instead of asserting per triangle makes a failure show how many triangles
    // of the model face the wrong way.
    EXPECT_EQ(facing, triangles);
    // Textures travel inside the file, small enough for a phone.
    bool textured = false;
    for (const ModelPart& part : model.parts) {
      // A part can name its image by path or by an index into model.images. Only the index is
      // accepted here, and a negative one means the part has no image.
      EXPECT_TRUE(part.baseColorTexture.empty()) << part.name << " names an outside image";
      if (part.baseColorImage < 0) continue;
      textured = true;
      // Stops before the lookup on the next line could read past the images.
      ASSERT_LT(part.baseColorImage, static_cast<int>(model.images.size()));
      const ImageData& image = model.images[part.baseColorImage];
      EXPECT_TRUE(image.width >= 64 && image.width <= 512 && image.height >= 64 &&
                  image.height <= 512)
          << part.name << ": " << image.width << " x " << image.height;
    }
    EXPECT_TRUE(textured) << "no part has a texture";
  }
}

// The gallery is generated (tools/make_gallery); a model added without regenerating it would
// never be looked at.
TEST(ModelLibrary, TheGalleryShowsEveryModel) {
  std::ifstream in(contentDir() / "scenes" / "gallery.json");
  ASSERT_TRUE(in) << "content/scenes/gallery.json is missing";
  nlohmann::json scene = nlohmann::json::parse(in);
  std::set<std::string> shown;
  // An explicit stack walks the object tree without recursion. It holds pointers into scene, which
  // stay valid because scene is not changed during the walk.
  std::vector<const nlohmann::json*> stack;
  for (const auto& o : scene["objects"])
    stack.push_back(&o);
  while (!stack.empty()) {
    // The reference is to the JSON node, not to the stack's slot, so it outlives the pop.
    const nlohmann::json& o = *stack.back();
    stack.pop_back();
    if (auto comps = o.find("components"); comps != o.end()) {
      for (const auto& c : *comps) {
        auto fields = c.find("fields");
        if (fields != c.end() && fields->contains("model"))
          shown.insert((*fields)["model"].get<std::string>());
      }
    }
    if (auto children = o.find("children"); children != o.end()) {
      for (const auto& child : *children)
        stack.push_back(&child);
    }
  }
  // The check runs one way: every file must be shown, but a gallery entry without a file is not
  // reported here.
  for (const fs::path& file : committedModels())
    EXPECT_TRUE(shown.count("models/" + file.filename().string())) << file.filename();
}

// A failed load is recorded as a test failure, yet the model is still returned, so callers go on
// with whatever was loaded.
ModelData loaded(const std::string& name) {
  ModelData model;
  std::string error;
  EXPECT_TRUE(loadModel(contentDir() / "models" / (name + ".glb"), model, error)) << error;
  return model;
}

// "Armature/Hips/Spine" for the node named Spine: the path a bone map names it by.
std::string nodePath(const ModelData& model, int node) {
  // Climbs from the node to its root, putting each parent's name in front; a negative parent ends
  // the climb. The node must be a valid index, as its name is read before any check.
  std::string path = model.nodes[node].name;
  for (int p = model.nodes[node].parent; p >= 0; p = model.nodes[p].parent)
    path = model.nodes[p].name + "/" + path;
  return path;
}

// Carries the node's origin up through its parents, applying scale, then rotation, then
// translation at each level. A child at (0, 1, 0) under an unrotated root at (0, 2, 0) with scale
// 2 ends at (0, 4, 0).
Vec3 restPosition(const ModelData& model, int node) {
  Vec3 p;
  for (int n = node; n >= 0; n = model.nodes[n].parent) {
    const ModelNode& m = model.nodes[n];
    p = m.position + m.rotation * Vec3{p.x * m.scale.x, p.y * m.scale.y, p.z * m.scale.z};
  }
  return p;
}

// The assert leaves only this helper: a missing clip skips the names after it, while the calling
// test carries on.
void expectClips(const ModelData& model, const std::vector<std::string>& names) {
  for (const std::string& clip : names) {
    int c = model.findClip(clip);
    ASSERT_GE(c, 0) << "no clip " << clip;
    EXPECT_GT(model.clips[c].length, 0) << clip;
    EXPECT_FALSE(model.clips[c].tracks.empty()) << clip;
  }
}

// Each standard bone is the skin joint named for it ("leftUpperArm" -> "LeftUpperArm"), at the
// path docs/content.md gives for the bone map, on the side of the figure its name says.
TEST(ModelLibrary, CharactersShareTheHumanoidSkeletonAndItsClips) {
  const std::vector<std::string> clips = {"idle",   "walk",  "run",   "crouch_walk",
                                          "strafe", "aim",   "fire",  "reload",
                                          "hit",    "melee", "death", "climb"};
  for (const char* name : {"soldier", "gang_member", "friend", "player_body", "player_body_fp"}) {
    SCOPED_TRACE(name);
    ModelData model = loaded(name);
    int skin = model.primarySkin();
    ASSERT_GE(skin, 0);
    const std::vector<int>& joints = model.skins[skin].joints;
    for (std::size_t b = 0; b < kHumanBoneCount; ++b) {
      auto bone = static_cast<HumanBone>(b);
      std::string node(humanBoneName(bone));
      node[0] = static_cast<char>(std::toupper(node[0]));
      int n = model.findNode(node);
      ASSERT_GE(n, 0) << "no bone " << node;
      // Finding a node by name is not enough; it must also be among the primary skin's joints.
      EXPECT_NE(std::find(joints.begin(), joints.end(), n), joints.end()) << node;
      std::string path = nodePath(model, n);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(path.rfind("Armature/Hips", 0), 0u) << path;
      Vec3 at = restPosition(model, n);
      // The game's +X is the figure's right.
      if (node.rfind("Left", 0) == 0) {
        // The margin of 0.05 also rejects a bone that sits on the midline.
        EXPECT_LT(at.x, -0.05f) << node;
      } else if (node.rfind("Right", 0) == 0) {
        EXPECT_GT(at.x, 0.05f) << node;
      }
    }
    EXPECT_EQ(nodePath(model, model.findNode("Head")), "Armature/Hips/Spine/Chest/Neck/Head");
    // Together with the foot check below, this shows that the figure stands upright along y with
    // its feet near the ground.
    EXPECT_GT(restPosition(model, model.findNode("Head")).y, 1.5f);
    EXPECT_LT(restPosition(model, model.findNode("LeftFoot")).y, 0.15f);
    expectClips(model, clips);
  }
}

TEST(ModelLibrary, AnimalsAndHeldWeaponsCarryTheirClips) {
  for (const char* name : {"wolf", "boar"}) {
    SCOPED_TRACE(name);
    expectClips(loaded(name), {"idle", "walk", "run", "attack", "death"});
  }
  const std::vector<std::string> weaponClips = {"draw",   "holster", "idle", "fire",
                                                "reload", "sprint",  "melee"};
  for (const char* name : {"fp_pistol", "fp_rifle_assault", "fp_rifle_carbine", "fp_rifle_sniper",
                           "fp_shotgun", "fp_bow", "fp_knife", "fp_grenade"}) {
    SCOPED_TRACE(name);
    ModelData model = loaded(name);
    expectClips(model, weaponClips);
    // Each held weapon must also bring a node named RightArm.
    EXPECT_GE(model.findNode("RightArm"), 0);
  }
  // These two come on top of the common weapon clips, which the loop has already required of the
  // shotgun, "reload" included.
  expectClips(loaded("fp_shotgun"), {"reload_start", "reload_end"});
}

}  // namespace
}  // namespace wf::test
