// The committed model library (content/models/*.glb, made by tools/make_models): every file loads
// through the engine's loader with outward-facing triangles, and the gallery shows each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/model_asset.h"

namespace wf::test {
namespace {

namespace fs = std::filesystem;

fs::path contentDir() {
  return fs::path(WF_SOURCE_DIR) / "content";
}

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
      ASSERT_EQ(m.normals.size(), m.positions.size()) << part.name;
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        Vec3 face = (m.positions[b] - m.positions[a]).cross(m.positions[c] - m.positions[a]);
        if (face.length() < 1e-9f) continue;  // a sliver has no side to face
        ++triangles;
        if (face.dot(m.normals[a] + m.normals[b] + m.normals[c]) > 0) ++facing;
      }
    }
    // The scripts build closed low-poly pieces with flat normals, so every triangle winds the
    // way its normals point; the game culls the other side.
    EXPECT_GT(triangles, 0u);
    EXPECT_EQ(facing, triangles);
  }
}

// The gallery is generated (tools/make_gallery); a model added without regenerating it would
// never be looked at.
TEST(ModelLibrary, TheGalleryShowsEveryModel) {
  std::ifstream in(contentDir() / "scenes" / "gallery.json");
  ASSERT_TRUE(in) << "content/scenes/gallery.json is missing";
  nlohmann::json scene = nlohmann::json::parse(in);
  std::set<std::string> shown;
  std::vector<const nlohmann::json*> stack;
  for (const auto& o : scene["objects"])
    stack.push_back(&o);
  while (!stack.empty()) {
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
  for (const fs::path& file : committedModels())
    EXPECT_TRUE(shown.count("models/" + file.filename().string())) << file.filename();
}

}  // namespace
}  // namespace wf::test
