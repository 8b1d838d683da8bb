/*
 * Checks meshes, models and images from two sides: built-in shapes are measured directly, while
 * files are written to a scratch directory and read back through the loaders and check functions.
 * triangleBuffer supplies the bytes that the JSON from triangleGltf points at, so one good
 * triangle becomes several broken ones by changing the buffer name or the index count. Loaders
 * report failure through an error string, and the model checker returns an empty one for a good
 * file. The last test puts broken files into a small content tree and expects
 * ContentLibrary::validate to collect a message for each.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <stb_image_write.h>

#include "engine/content/content_library.h"
#include "engine/core/world.h"
#include "engine/scene/model_asset.h"
#include "engine/scene/primitive_mesh.h"
#include "engine/scene/scene_components.h"
#include "registration/registration.h"
#include "scene_test_util.h"

namespace wf::test {
namespace {

// The shape's bounding box must run from -extent to +extent, so each shape has to be centred on
// the origin.
struct ShapeCase {
  MeshPrimitive shape;
  Vec3 extent;  // half size along each axis
};

TEST(PrimitiveMesh, EveryShapeHasOutwardTrianglesOfTheDesignedSize) {
  for (const ShapeCase& c : {ShapeCase{MeshPrimitive::Box, {0.5f, 0.5f, 0.5f}},
                             ShapeCase{MeshPrimitive::Sphere, {0.5f, 0.5f, 0.5f}},
                             ShapeCase{MeshPrimitive::Capsule, {0.5f, 1, 0.5f}},
                             ShapeCase{MeshPrimitive::Cylinder, {0.5f, 1, 0.5f}},
                             ShapeCase{MeshPrimitive::Plane, {5, 0, 5}}}) {
    SCOPED_TRACE(std::string(meshPrimitiveName(c.shape)));
    const MeshData& m = primitiveMesh(c.shape);
    // Asserted rather than expected: with no vertices the bounds below would keep their starting
    // values.
    ASSERT_GT(m.triangleCount(), 0u);
    EXPECT_EQ(m.indices.size() % 3, 0u);
    EXPECT_EQ(m.normals.size(), m.vertexCount());
    EXPECT_EQ(m.uvs.size(), m.vertexCount());
    // The bounds start inverted, low at 1e9 and high at -1e9, so the first vertex replaces both.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi = -lo;
    for (Vec3 p : m.positions) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Each of the six differences is zero when the box fits. The capsule must reach y = 1 and y =
    // -1; the plane has extent.y = 0, so it must lie flat at y = 0.
    for (float v : {hi.x - c.extent.x, hi.y - c.extent.y, hi.z - c.extent.z, lo.x + c.extent.x,
                    lo.y + c.extent.y, lo.z + c.extent.z})
      EXPECT_NEAR(v, 0, 1e-4f);
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      std::uint32_t a = m.indices[t], b = m.indices[t + 1], i = m.indices[t + 2];
      // Checked before the lookups below, because an index past the end would read outside the
      // vectors.
      ASSERT_LT(std::max({a, b, i}), m.vertexCount());
      // Outward winding: the face normal agrees with the vertex normals.
      Vec3 face = (m.positions[b] - m.positions[a]).cross(m.positions[i] - m.positions[a]);
      // Strictly greater than zero, so a triangle with no area fails as well as one wound the
      // wrong way.
      ASSERT_GT(face.dot(m.normals[a] + m.normals[b] + m.normals[i]), 0) << "triangle " << t / 3;
    }
    for (Vec3 n : m.normals)
      ASSERT_NEAR(n.length(), 1, 1e-4f);
  }
  // Six faces of two triangles with three indices each make 36.
  EXPECT_EQ(primitiveMesh(MeshPrimitive::Box).indices.size(), 36u);
  EXPECT_EQ(primitiveMesh(MeshPrimitive::None).vertexCount(), 0u);
}

// One triangle lifted by its node's translation, indices as unsigned shorts.
std::string triangleGltf(const std::string& bin, int indexCount) {
  // bin becomes the buffer's uri and indexCount the count of the index accessor. The declared 44
  // bytes are 36 for positions (3 vertices x 3 floats x 4 bytes) and then 8 for four 2-byte
  // indices; triangleBuffer must keep to the same layout.
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0, "translation": [0, 2, 0]}],
    "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1,
                                               "material": 0}]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
    "buffers": [{"uri": ")" +
         bin + R"(", "byteLength": 44}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 36, "byteLength": 8}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
       "min": [0, 0, 0], "max": [1, 1, 0]},
      {"bufferView": 1, "componentType": 5123, "count": )" +
         std::to_string(indexCount) + R"(, "type": "SCALAR"}]})";
}

std::string triangleBuffer() {
  const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Three indices make the triangle. The fourth lets a count of 4 stay inside the buffer, so the
  // only thing wrong in that case is that 4 indices are not whole triangles.
  const std::uint16_t idx[4] = {0, 1, 2, 0};
  std::string bytes(44, '\0');
  std::memcpy(bytes.data(), p, 36);
  std::memcpy(bytes.data() + 36, idx, 8);
  return bytes;
}

TEST(ModelAsset, ReadsAGltfTriangleWithItsNodeTransformAndMaterial) {
  ScratchDir dir;
  dir.write("tri.bin", triangleBuffer());
  auto file = dir.write("tri.gltf", triangleGltf("tri.bin", 3));
  ModelData model;
  std::string error;
  ASSERT_TRUE(loadModel(file, model, error)) << error;
  ASSERT_EQ(model.parts.size(), 1u);
  const ModelPart& part = model.parts[0];
  EXPECT_EQ(part.mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
  // The buffer holds (0, 1, 0) for this vertex; the node's translation of (0, 2, 0) is already
  // applied to the mesh, giving y = 3.
  EXPECT_EQ(part.mesh.positions[2], (Vec3{0, 3, 0}));
  EXPECT_EQ(part.mesh.normals[0], (Vec3{0, 0, 1}));  // computed from the face
  EXPECT_EQ(part.baseColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(checkModelFile(file), "");
}

// Each case must fail with a message holding both the full path and the fragment in expect, so
// wording around the fragment can change freely.
TEST(ModelAsset, BrokenModelsAndImagesAreErrorsNamingTheFile) {
  ScratchDir dir;
  dir.write("tri.bin", triangleBuffer());
  // The glTF still declares 44 bytes, so this 20-byte file ends inside the position data.
  dir.write("short.bin", triangleBuffer().substr(0, 20));
  struct Case {
    const char* file;
    std::string text;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"garbage.gltf", "{ not json", "not a readable glTF model"},
      {"missing_buffer.gltf", triangleGltf("nowhere.bin", 3), "not a readable glTF model"},
      {"truncated.gltf", triangleGltf("short.bin", 3), "not a readable glTF model"},
      {"bad_index_count.gltf", triangleGltf("tri.bin", 4), "indices"},
      {"empty.gltf", R"({"asset": {"version": "2.0"}})", "no triangles"},
      {"noise.png", "\x89PNG not really", "not a readable image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto path = dir.write(c.file, c.text);
    // The extension picks the checker: noise.png goes to the texture check, the .gltf cases to the
    // model check.
    bool image = path.extension() == ".png";
    std::string error = image ? checkTextureFile(path) : checkModelFile(path);
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }

  // A real image loads.
  const unsigned char pixels[4 * 2 * 2] = {255, 0, 0,   255, 0,   255, 0,   255,
                                           0,   0, 255, 255, 255, 255, 255, 255};
  auto png = dir.root() / "ok.png";
  // The last argument is the row stride: 2 pixels x 4 channels = 8 bytes. The writer returns 0 on
  // failure.
  ASSERT_NE(stbi_write_png(png.string().c_str(), 2, 2, 4, pixels, 8), 0);
  ImageData img;
  std::string error;
  ASSERT_TRUE(loadImage(png, img, error)) << error;
  EXPECT_EQ(img.width, 2);
  // At four bytes per pixel, index 5 skips the first pixel and the second one's red channel.
  EXPECT_EQ(img.rgba[4 * 1 + 1], 255);  // the second pixel is green
}

// Content that names a controller with a condition on an undeclared parameter, a broken model
// and a broken texture: validation reports each, naming its file.
TEST(SceneContent, ValidationRefusesBrokenAssetsNamingThem) {
  registerAll();
  ScratchDir dir;
  dir.write("game.json", R"({"scenes": ["scenes/a.json"]})");
  // The condition asks for "Jmup" while the declared parameter is "Jump"; the JSON itself is well
  // formed, so only a check of the names can catch it.
  dir.write("animators/bad.json", R"({"parameters": [{"name": "Jump", "type": "trigger"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1}, {"name": "Up", "length": 1}],
      "transitions": [{"from": "Idle", "to": "Up",
                       "conditions": [{"parameter": "Jmup", "mode": "if"}]}]}]})");
  dir.write("models/crate.gltf", "{ nope");
  dir.write("textures/cookie.png", "not an image");
  // Besides pointing at the three broken files, the crate gives "cube" as its mesh, which is not
  // an accepted shape name; that produces the "expected one of none, box" message.
  dir.write("scenes/a.json", R"({"scene": "A", "objects": [
    {"name": "Cam", "components": [{"type": "Animator",
                                    "fields": {"controller": "animators/bad.json"}}]},
    {"name": "Crate", "components": [{"type": "MeshRenderer",
                                      "fields": {"model": "models/crate.gltf", "mesh": "cube"}}]},
    {"name": "Caustics", "components": [{"type": "Light",
                                         "fields": {"type": "spot", "cookie": "textures/cookie.png"}}]}
  ]})");
  World world;
  ContentLibrary library(dir.root());
  EXPECT_FALSE(library.validate(world));
  // The messages are joined so that each fragment may come from any error, in any order.
  std::string all;
  for (const ContentError& e : library.errors())
    all += e.text() + "\n";
  for (const char* expect : {"bad.json", "unknown parameter 'Jmup'", "crate.gltf", "cookie.png",
                             "expected one of none, box"}) {
    EXPECT_NE(all.find(expect), std::string::npos) << expect << " in:\n" << all;
  }
  // Validation must not leave objects behind in the world it was given.
  EXPECT_EQ(world.objectCount(), 0u);
}

}  // namespace
}  // namespace wf::test
