// Skinned models and their clips: a two-bone figure written by the test as a .glb, loaded,
// given bone objects, animated through a controller (crossfade, masked upper layer), skinned by
// its joint palette and finally taken over by a ragdoll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <stb_image_write.h>

#include "engine/animation/animation_error.h"
#include "engine/animation/animator_component.h"
#include "engine/animation/bone_pose.h"
#include "engine/animation/humanoid_ragdoll.h"
#include "engine/content/content_library.h"
#include "engine/core/affine.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/model_asset.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "engine/scene/skinned_mesh_renderer.h"
#include "registration/registration.h"
#include "support/game_run.h"
#include "support/glb_builder.h"

namespace wf {
namespace {

using nlohmann::json;
using test::GlbBuilder;

// sqrt(0.5) is both the sine and the cosine of 45 degrees, the half angle that a quaternion for a
// 90 degree turn uses.
const float kS = std::sqrt(0.5f);
const Quat kBendZ{0, 0, kS, kS};   // 90 degrees about Z
const Quat kRaiseX{kS, 0, 0, kS};  // 90 degrees about X

// Encodes a 2x2 RGBA image in memory. The pixels differ in colour and alpha, the last being fully
// transparent but not black, so swapped channels or colours multiplied by alpha would show up in
// the decoded bytes.
std::string pngBytes() {
  const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 8, 7, 0};
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        // The writer may hand over its output in pieces, so each piece is appended to the string
        // passed as context.
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
      },
      &out, 2, 2, 4, pixels, 8);
  return out;
}

// Armature > Hips (1 m up) > Spine (0.5 m above the hips), and a skinned strip: two vertices on
// the hips, two at the top of the spine, one shared half and half (its weights sum to 0.5 in the
// file). Clips: "Bow" holds the spine bent 90 degrees about Z and the hips 0.2 m higher; "Walk"
// lifts the hips linearly and steps the spine; "Aim" raises the spine about X (rotations stored
// as normalized shorts) and moves the hips far away, which a spine-only layer must not show.
GlbBuilder figure() {
  GlbBuilder b;
  // A reference into the builder: the document is edited in place while accessors and views are
  // added to the same object.
  json& g = b.gltf;
  g["scene"] = 0;
  g["scenes"] = json::array({{{"nodes", {0}}}});
  // Positions in this array are the node indices used by children, skin joints and animation
  // channels: 0 Armature, 1 Hips, 2 Spine, 3 Body. Reordering it would break those links and the
  // tests that index nodes.
  g["nodes"] = json::array({
      {{"name", "Armature"}, {"children", {1, 3}}},
      {{"name", "Hips"}, {"translation", {0, 1, 0}}, {"children", {2}}},
      {{"name", "Spine"}, {"translation", {0, 0.5, 0}}},
      {{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
  });
  // Five vertices: two at y = 1, two at y = 2 and the shared one at y = 1.5, given in bind space.
  int pos = b.floats({-0.1f, 1, 0, 0.1f, 1, 0, -0.1f, 2, 0, 0.1f, 2, 0, 0, 1.5f, 0}, "VEC3", 3);
  int uv = b.floats({0, 0, 1, 0, 0, 1, 1, 1, 0.5f, 0.5f}, "VEC2", 2);
  // Four bytes per vertex, read as normalized values: vertex 2 is opaque blue, and the last alpha,
  // 51 / 255, becomes 0.2.
  std::vector<std::uint8_t> colors = {255, 0,   0, 255, 255, 0,   0,   255, 0,   0,
                                      255, 255, 0, 0,   255, 255, 255, 255, 255, 51};
  int color = b.accessor(colors, GlbBuilder::kUnsignedByte, 5, "VEC4", true);
  // Joint numbers index the skin's joint list, not the nodes: 0 is the hips and 1 the spine. The
  // last vertex names both.
  std::vector<std::uint8_t> joints = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  int joint = b.accessor(joints, GlbBuilder::kUnsignedByte, 5, "VEC4");
  int weight =
      b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.25f, 0.25f, 0, 0}, "VEC4", 4);
  // Three triangles; the last one uses the shared vertex 4.
  std::vector<std::uint16_t> idx = {0, 1, 2, 1, 3, 2, 0, 1, 4};
  int index = b.accessor(idx, GlbBuilder::kUnsignedShort, idx.size(), "SCALAR");
  g["meshes"] = json::array({{{"name", "Body"},
                              {"primitives",
                               {{{"attributes",
                                  {{"POSITION", pos},
                                   {"TEXCOORD_0", uv},
                                   {"COLOR_0", color},
                                   {"JOINTS_0", joint},
                                   {"WEIGHTS_0", weight}}},
                                 {"indices", index},
                                 {"material", 0}}}}}});
  // The values differ from the glTF defaults (white, OPAQUE, cutoff 0.5, single sided), so a
  // material field that is not read cannot pass by accident.
  g["materials"] = json::array(
      {{{"pbrMetallicRoughness",
         {{"baseColorFactor", {1, 0.5, 0.25, 1}}, {"baseColorTexture", {{"index", 0}}}}},
        {"alphaMode", "MASK"},
        {"alphaCutoff", 0.3},
        {"doubleSided", true}}});
  std::string png = pngBytes();
  g["images"] =
      json::array({{{"bufferView", b.view(png.data(), png.size())}, {"mimeType", "image/png"}}});
  g["textures"] = json::array({{{"source", 0}}});
  // Column-major matrices, so the translation sits in elements 12 to 14. Each undoes its joint's
  // rest position in the model: hips at y = 1, spine at 1 + 0.5 = 1.5. They must stay in the order
  // of the skin's joints.
  int ibm = b.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1,    0, 1,  // hips
                      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.5f, 0, 1},
                     "MAT4", 16);
  g["skins"] = json::array({{{"name", "Rig"}, {"joints", {1, 2}}, {"inverseBindMatrices", ibm}}});

  // The sampler index counts within its own animation, while the node index counts over the whole
  // document.
  auto channel = [](int sampler, int node, const char* path) {
    return json{{"sampler", sampler}, {"target", {{"node", node}, {"path", path}}}};
  };
  auto sampler = [](int in, int out, const char* mode) {
    return json{{"input", in}, {"output", out}, {"interpolation", mode}};
  };
  // One key at time 0 gives a clip of length 0, a pose rather than a motion.
  int t0 = b.floats({0}, "SCALAR", 1);
  int t01 = b.floats({0, 1}, "SCALAR", 1);
  int tStep = b.floats({0, 0.5f}, "SCALAR", 1);
  int bowHips = b.floats({0, 1.2f, 0}, "VEC3", 3);
  int bowSpine = b.floats({kBendZ.x, kBendZ.y, kBendZ.z, kBendZ.w}, "VEC4", 4);
  int walkHips = b.floats({0, 1, 0, 0, 1.2f, 0}, "VEC3", 3);
  int walkSpine = b.floats({0, 0, 0, 1, kBendZ.x, kBendZ.y, kBendZ.z, kBendZ.w}, "VEC4", 4);
  // 23170 / 32767 is about 0.7071, so the first key is kRaiseX; the second, with w = 32767, is the
  // identity.
  std::vector<std::int16_t> aimRot = {23170, 0, 0, 23170, 0, 0, 0, 32767};
  int aimSpine = b.accessor(aimRot, GlbBuilder::kShort, 2, "VEC4", true);
  int aimHips = b.floats({0, 3, 0}, "VEC3", 3);
  // Channel order decides track order after loading: in Bow and Walk track 0 is the hips, in Aim
  // it is the spine.
  g["animations"] = json::array({
      {{"name", "Bow"},
       {"samplers", {sampler(t0, bowHips, "LINEAR"), sampler(t0, bowSpine, "LINEAR")}},
       {"channels", {channel(0, 1, "translation"), channel(1, 2, "rotation")}}},
      {{"name", "Walk"},
       {"samplers", {sampler(t01, walkHips, "LINEAR"), sampler(tStep, walkSpine, "STEP")}},
       {"channels", {channel(0, 1, "translation"), channel(1, 2, "rotation")}}},
      {{"name", "Aim"},
       {"samplers", {sampler(tStep, aimSpine, "STEP"), sampler(t0, aimHips, "LINEAR")}},
       {"channels", {channel(0, 2, "rotation"), channel(1, 1, "translation")}}},
  });
  return b;
}

::testing::AssertionResult near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  if (distance(a, b) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}
::testing::AssertionResult near(Quat a, Quat b, float degrees = 0.05f) {
  // Only the first rotation is normalized, since blending can leave it slightly off unit length;
  // the second is expected to be a unit quaternion already.
  float angle = angleBetween(a.normalized(), b);
  if (angle <= degrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << angle << " degrees apart";
}

TEST(SkinnedModel, LoadsSkinHierarchyClipsColoursMaterialAndEmbeddedImage) {
  test::TempDir dir;
  figure().write(dir / "figure.glb");
  ModelData m;
  std::string error;
  ASSERT_TRUE(loadModel(dir / "figure.glb", m, error)) << error;

  ASSERT_EQ(m.nodes.size(), 4u);
  EXPECT_EQ(m.nodes[2].name, "Spine");
  // glTF stores lists of children; the loader turns them into one parent index per node, with -1
  // for a root.
  EXPECT_EQ(m.nodes[2].parent, 1);
  EXPECT_EQ(m.nodes[1].parent, 0);
  EXPECT_EQ(m.nodes[0].parent, -1);
  EXPECT_TRUE(near(m.nodes[2].position, {0, 0.5f, 0}));
  EXPECT_EQ(m.findNode("Hips"), 1);

  ASSERT_EQ(m.skins.size(), 1u);
  EXPECT_EQ(m.skins[0].joints, (std::vector<int>{1, 2}));
  // Element 13 of a column-major matrix is its y translation, here the spine's -1.5.
  EXPECT_FLOAT_EQ(m.skins[0].inverseBind[1][13], -1.5f);

  ASSERT_EQ(m.parts.size(), 1u);
  const ModelPart& p = m.parts[0];
  EXPECT_EQ(p.skin, 0);
  EXPECT_EQ(m.primarySkin(), 0);
  EXPECT_EQ(p.alphaMode, AlphaMode::Mask);
  EXPECT_FLOAT_EQ(p.alphaCutoff, 0.3f);
  EXPECT_TRUE(p.doubleSided);
  EXPECT_EQ(p.baseColor, (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_TRUE(p.baseColorTexture.empty()) << "embedded, not a file";
  // An index into the model's own images, used when the texture has no file of its own.
  ASSERT_EQ(p.baseColorImage, 0);
  // A skinned part stays in bind space, with its joints and normalized weights.
  ASSERT_EQ(p.mesh.vertexCount(), 5u);
  EXPECT_TRUE(near(p.mesh.positions[3], {0.1f, 2, 0}));
  EXPECT_EQ(p.mesh.joints[3], (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  // The mesh keeps the file's joint numbers, which point into the skin's list rather than at
  // nodes.
  EXPECT_EQ(p.mesh.joints[4], (std::array<std::uint16_t, 4>{0, 1, 0, 0}));
  // The file has 0.25 and 0.25; divided by their sum of 0.5 they become 0.5 each. Without that
  // step the vertex would be pulled toward the origin when skinned.
  EXPECT_EQ(p.mesh.weights[4], (std::array<float, 4>{0.5f, 0.5f, 0, 0}));
  ASSERT_EQ(p.mesh.colors.size(), 5u);
  EXPECT_EQ(p.mesh.colors[2], (Color{0, 0, 1, 1}));
  EXPECT_NEAR(p.mesh.colors[4].a, 0.2f, 1e-6f);

  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.images[0].width, 2);
  EXPECT_EQ(m.images[0].height, 2);
  // Byte-exact, including the 9, 8, 7 under zero alpha.
  EXPECT_EQ(m.images[0].rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255,
                                                         255, 9, 8, 7, 0}));

  ASSERT_EQ(m.clips.size(), 3u);
  EXPECT_EQ(m.findClip("Walk"), 1);
  const ModelClip& walk = m.clips[1];
  // The length comes from the latest key, the hips' at 1 s; the spine's last key is at 0.5 s.
  EXPECT_FLOAT_EQ(walk.length, 1);
  ASSERT_EQ(walk.tracks.size(), 2u);
  EXPECT_EQ(walk.tracks[0].node, 1);
  EXPECT_EQ(walk.tracks[0].positionInterpolation, KeyInterpolation::Linear);
  EXPECT_EQ(walk.tracks[1].rotationInterpolation, KeyInterpolation::Step);
  // The hips have no rotation channel. An empty list is what later tells sampling to leave the
  // rotation alone.
  EXPECT_TRUE(walk.tracks[0].rotations.empty());
  EXPECT_FLOAT_EQ(m.clips[0].length, 0) << "a single key";
  EXPECT_TRUE(near(m.clips[2].tracks[0].rotations[0], kRaiseX)) << "normalized shorts";
}

// Encodes three bytes as four digits and pads a short last group with '='. One byte "M" (0x4D)
// gives digits 19 and 16, so "TQ==".
std::string base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to unsigned matters: a char of 0x80 or more may be negative, and widening it would
    // set bits across the whole group.
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 2]);
    // Digit k needs byte i + k - 1 to exist. The first two digits are written regardless, because
    // a group has at least one byte; this also covers i = 0, k = 0, where the unsigned subtraction
    // wraps round.
    for (int k = 0; k < 4; ++k)
      out += i + k - 1 < bytes.size() || k < 2 ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

TEST(SkinnedModel, ImageInADataUriIsDecodedToo) {
  test::TempDir dir;
  GlbBuilder b = figure();
  // Replaces the whole image entry, so no bufferView is left and the URI is the one source of the
  // picture.
  b.gltf["images"][0] = {{"uri", "data:image/png;base64," + base64(pngBytes())}};
  // The same document as text with its buffer beside it.
  std::string glb = b.bytes();
  // A .glb starts with a 12-byte header, then the JSON chunk: its length at offset 12, its type at
  // 16 and its text from 20. memcpy reads the number without needing an aligned address.
  std::uint32_t jsonLength;
  std::memcpy(&jsonLength, glb.data() + 12, 4);
  json doc = json::parse(glb.substr(20, jsonLength));
  // Skips the JSON text and the 8 bytes of length and type that open the binary chunk.
  std::string bin = glb.substr(20 + jsonLength + 8);
  // A .gltf has no chunk to hold its buffer, so the buffer gets a URI relative to the document.
  doc["buffers"][0]["uri"] = "figure.bin";
  dir.write("figure.bin", bin);
  dir.write("figure.gltf", doc.dump());
  ModelData m;
  std::string error;
  ASSERT_TRUE(loadModel(dir / "figure.gltf", m, error)) << error;
  ASSERT_EQ(m.images.size(), 1u);
  EXPECT_EQ(m.parts[0].baseColorImage, 0);
  // Byte 7 is the alpha of the second pixel and byte 12 the red of the fourth, so this checks that
  // the pixels came through and not just that an image exists.
  EXPECT_EQ(m.images[0].rgba[7], 128);
  EXPECT_EQ(m.images[0].rgba[12], 9);
}

TEST(SkinnedModel, RigidMeshBelowABoneMovesWithIt) {
  test::TempDir dir;
  GlbBuilder b = figure();
  // A hat 0.6 m above the spine, as a plain mesh child of the bone.
  int pos = b.floats({0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f}, "VEC3", 3);
  // Becomes mesh 1, after Body. It has no JOINTS_0 or WEIGHTS_0, so the loader has to supply them.
  b.gltf["meshes"].push_back(
      {{"name", "Hat"}, {"primitives", {{{"attributes", {{"POSITION", pos}}}}}}});
  b.gltf["nodes"].push_back({{"name", "Hat"}, {"mesh", 1}, {"translation", {0, 0.6, 0}}});
  // The hat was appended as node 4, and node 2 is the spine. Its node names no skin; the parent
  // link is what ties it to the rig.
  b.gltf["nodes"][2]["children"] = {4};
  b.write(dir / "hat.glb");
  ModelData m;
  std::string error;
  ASSERT_TRUE(loadModel(dir / "hat.glb", m, error)) << error;
  ASSERT_EQ(m.parts.size(), 2u);
  // Looks the part up by name, so the test does not depend on the order of parts.
  const ModelPart& hat = m.parts[0].name == "Hat" ? m.parts[0] : m.parts[1];
  ASSERT_EQ(hat.name, "Hat");
  EXPECT_EQ(hat.skin, 0);
  // The spine rests at y = 1.5 and the hat sits 0.6 above it, so its vertices end at 2.1.
  EXPECT_TRUE(near(hat.mesh.positions[1], {0.1f, 2.1f, 0})) << "bind space is model space here";
  // The whole weight goes to joint 1, the spine, which makes the mesh move rigidly with that bone.
  EXPECT_EQ(hat.mesh.joints[2], (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(hat.mesh.weights[2], (std::array<float, 4>{1, 0, 0, 0}));
}

TEST(SkinnedModel, SampledBonePosesAtTimes) {
  test::TempDir dir;
  figure().write(dir / "figure.glb");
  std::string error;
  auto m = cachedModel(dir / "figure.glb", &error);
  ASSERT_TRUE(m) << error;
  // Clip 1 is Walk; its track 0 drives the hips and track 1 the spine.
  const NodeTrack& hips = m->clips[1].tracks[0];
  const NodeTrack& spine = m->clips[1].tracks[1];
  struct Case {
    float time;
    float hipsY;
    Quat spine;
  };
  // The hips rise linearly from 1 to 1.2 in a second: 0.25 s gives 1.05 and 0.9 s gives 1.18. The
  // spine is unbent until its second key and bent from exactly 0.5 s on. Times -1 and 5 hold the
  // first and last keys.
  for (const Case& c :
       {Case{-1, 1, Quat{}}, Case{0, 1, Quat{}}, Case{0.25f, 1.05f, Quat{}},
        Case{0.5f, 1.1f, kBendZ}, Case{0.9f, 1.18f, kBendZ}, Case{5, 1.2f, kBendZ}}) {
    SCOPED_TRACE(c.time);
    // Sampling overwrites only the channels that have keys, so the pose has to be filled with the
    // node's rest values first.
    BonePose pose = restPose(m->nodes[1]);
    sampleTrack(hips, c.time, pose);
    EXPECT_TRUE(near(pose.position, {0, c.hipsY, 0}));
    EXPECT_TRUE(near(pose.rotation, Quat{})) << "an unkeyed channel keeps the rest pose";
    BonePose s = restPose(m->nodes[2]);
    sampleTrack(spine, c.time, s);
    EXPECT_TRUE(near(s.rotation, c.spine)) << "step keys jump";
    EXPECT_TRUE(near(s.position, {0, 0.5f, 0}));
  }
  // Halfway between two rotations is the rotation of half the angle.
  BonePose half = blendPoses(BonePose{}, BonePose{{0, 2, 0}, kBendZ, {1, 1, 1}}, 0.5f);
  // Half of the 90 degree bend about Z.
  EXPECT_TRUE(near(half.rotation, Quat::angleAxis(45, {0, 0, 1})));
  EXPECT_TRUE(near(half.position, {0, 1, 0}));
}

// Each case makes one edit to a fresh copy of the valid figure, so the reported error can be
// traced to that edit alone.
TEST(SkinnedModel, BrokenSkinsAndClipsAreErrorsNamingTheFile) {
  struct Case {
    const char* name;
    std::function<void(json&)> breakIt;
    std::string expect;
  };
  // How the edits break the file: one joint is left while vertices still name joint 1; nodes 9 and
  // 7 are past the four that exist; accessor 7 holds a single key time for two hip values; buffer
  // view 0 holds vertex data, not a picture.
  const std::vector<Case> cases = {
      {"joint_past_skin", [](json& g) { g["skins"][0]["joints"] = {1}; }, "names joint 1"},
      {"too_many_joints",
       [](json& g) {
         // Emptied first, so the loop leaves exactly 65 entries. They all name the same node,
         // which is enough because the count is what gets rejected.
         g["skins"][0]["joints"] = json::array();
         for (int i = 0; i < 65; ++i)
           g["skins"][0]["joints"].push_back(1);
       },
       "65 joints"},
      {"missing_joint_node", [](json& g) { g["skins"][0]["joints"][1] = 9; }, "missing joint"},
      {"channel_to_nowhere",
       [](json& g) { g["animations"][1]["channels"][0]["target"]["node"] = 7; },
       "clip 'Walk', channel 0: names a missing node"},
      {"keys_unpaired", [](json& g) { g["animations"][1]["samplers"][0]["input"] = 7; },
       "clip 'Walk', channel 0: the key times and values do not pair up"},
      {"two_parents",
       [](json& g) {
         // Node 2, the spine, is already a child of the hips, so listing it under the armature as
         // well gives it two parents.
         g["nodes"][0]["children"] = {1, 2, 3};
       },
       "more than one parent"},
      {"no_weights",
       [](json& g) { g["meshes"][0]["primitives"][0]["attributes"].erase("WEIGHTS_0"); },
       "no JOINTS_0 and WEIGHTS_0"},
      {"image_not_png", [](json& g) { g["images"][0]["bufferView"] = 0; },
       "image 0 is not a readable PNG or JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    GlbBuilder b = figure();
    c.breakIt(b.gltf);
    // The case name goes into the file name, so the path looked for in the error differs for each
    // case.
    auto file = dir / (std::string(c.name) + ".glb");
    b.write(file);
    std::string error = checkModelFile(file);
    // Two checks per case: the message has to say which file is broken and what is wrong with it.
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
}

TEST(SkinnedModel, ControllerErrorsNameTheModelClipOrMaskBone) {
  test::TempDir dir;
  figure().write(dir / "figure.glb");
  // A full path, because the parser is called directly here, with no content folder to resolve a
  // relative one.
  std::string model = (dir / "figure.glb").string();
  struct Case {
    json layer;
    std::string expect;
  };
  // In order: a clip the model lacks, with the ones it has listed in the message; a model without
  // a clip; a model file that does not exist; and a misspelt mask bone. The last loads its clip
  // properly, so only the mask can be at fault.
  const std::vector<Case> cases = {
      {{{"name", "Base"}, {"states", {{{"name", "Run"}, {"model", model}, {"clip", "Run"}}}}},
       "layer 'Base', state 'Run': model '" + model +
           "' has no clip 'Run' (it has Bow, Walk, Aim)"},
      {{{"name", "Base"}, {"states", {{{"name", "Walk"}, {"model", model}}}}},
       "names a model but no 'clip' of it"},
      {{{"name", "Base"},
        {"states", {{{"name", "Walk"}, {"model", (dir / "none.glb").string()}, {"clip", "Walk"}}}}},
       "none.glb"},
      {{{"name", "Upper"},
        {"mask", {"Spien"}},
        {"states", {{{"name", "Walk"}, {"model", model}, {"clip", "Walk"}}}}},
       "layer 'Upper': mask names bone 'Spien', which no model of its states has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    try {
      // The controller is built around the one layer under test, with no parameters or other
      // layers.
      parseAnimatorController(json{{"layers", {c.layer}}}, "soldier.json");
      ADD_FAILURE() << "accepted";
    } catch (const AnimationError& e) {
      std::string what = e.what();
      // rfind with position 0 is a starts-with test: the controller's file name has to open the
      // message.
      EXPECT_EQ(what.rfind("soldier.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    }
  }
}

// A figure made from a template in real content: the skinned renderer makes its bones, the
// animator plays the model's clips on them, and a ragdoll can take them over.
class FigureScene : public ::testing::Test {
 protected:
  test::TempDir dir;
  World world;
  std::unique_ptr<PhysicsSystem> physics;
  std::unique_ptr<ContentLibrary> content;
  // The two systems are not run by the world; frames() calls them by hand at their places in the
  // frame.
  AnimationSystem animation;
  SkinPaletteSystem palettes;

  // Stand and Relaxed have no clip, so they stand for the rest pose. Bow sets its own length
  // because its clip has a single key and so lasts 0 s. The change from Stand to Bow fades over
  // 0.4 s; the one to Aim gives no duration.
  static constexpr const char* kController = R"({
    "parameters": [{"name": "Bow", "type": "bool"}, {"name": "Aiming", "type": "bool"}],
    "layers": [
      {"name": "Base", "states": [
         {"name": "Stand", "length": 1, "loop": true},
         {"name": "Bow", "model": "models/figure.glb", "clip": "Bow", "length": 1, "loop": true},
         {"name": "Walk", "model": "models/figure.glb", "clip": "Walk", "loop": true}],
       "transitions": [{"from": "Stand", "to": "Bow", "duration": 0.4,
                        "conditions": [{"parameter": "Bow", "mode": "if"}]}]},
      {"name": "Upper", "mask": ["Spine"], "states": [
         {"name": "Relaxed", "length": 1, "loop": true},
         {"name": "Aim", "model": "models/figure.glb", "clip": "Aim", "loop": true}],
       "transitions": [{"from": "Relaxed", "to": "Aim",
                        "conditions": [{"parameter": "Aiming", "mode": "if"}]}]}]})";

  void SetUp() override {
    registerAll();
    dir.write("game.json", R"({"scenes": ["scenes/yard.json"]})");
    dir.write("scenes/yard.json", R"({"scene": "Yard", "objects": [{"name": "Ground",
        "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]}]})");
    figure().write(dir / "models/figure.glb");
    dir.write("animators/figure.json", kController);
    // The ragdoll comes first: it asks the renderer for the skeleton before the renderer's own
    // creation hook would make it.
    dir.write("templates/figure.json", R"({"template": "Figure", "root": {"name": "Figure",
        "layer": 13, "components": [
          {"type": "HumanoidRagdoll", "fields": {"bones": {"hips": "Armature/Hips",
                                                           "spine": "Armature/Hips/Spine"}}},
          {"type": "SkinnedMeshRenderer", "fields": {"model": "models/figure.glb"}},
          {"type": "Animator", "fields": {"controller": "animators/figure.json"}}]}})");
    // The animator first, starting in a clip before the renderer has made the bones.
    dir.write("templates/bowing.json", R"({"template": "Bowing", "root": {"name": "Bowing",
        "components": [
          {"type": "Animator", "fields": {"controller": "animators/figure.json",
                                          "startState": "Bow"}},
          {"type": "SkinnedMeshRenderer", "fields": {"model": "models/figure.glb"}}]}})");
    physics = std::make_unique<PhysicsSystem>(world);
    content = std::make_unique<ContentLibrary>(dir.path());
    ASSERT_TRUE(content->validate(world)) << content->errors().front().text();
    world.setSceneProvider(content.get());
    ASSERT_TRUE(world.loadSceneNow(0));
  }
  void TearDown() override {
    world.clearQuietly();
    physics.reset();
  }

  // Places the figure turned by yaw degrees about the vertical axis.
  SceneObject& make(Vec3 at, float yaw = 0) {
    ObjectHandle h = world.instantiate({"templates/figure.json"}, at, Quat::euler({0, yaw, 0}));
    EXPECT_TRUE(h);
    return *h;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.beginFrame(1.0f / 60);
      world.runPhysics([this](float s) { physics->physicsStep(s); });
      world.runStarts();
      world.runUpdates();
      world.runRoutines();
      // After the updates, which may set animator parameters, and before the late updates, which
      // may then adjust bones on top of the animated pose.
      animation.animate(world.clock().deltaTime);
      world.runLateUpdates();
      // Last, so that the palette is built from the bones as animation, physics and late updates
      // left them.
      palettes.render();
      world.endFrame();
    }
  }
  static Transform& bone(SceneObject& figure, const char* path) {
    // The path is relative to the figure and has to exist, since the result is used without a
    // check.
    return figure.transform().find(path)->transform();
  }
  // Skins one point as the renderer's palette would: the point is moved by each named joint's
  // matrix and the results are added up by weight. By default the full weight is on joint 0, the
  // hips. The weights should sum to 1, or the result shrinks toward the origin.
  static Vec3 skin(const SkinnedMeshRenderer& r, Vec3 p, std::array<float, 4> w = {1, 0, 0, 0},
                   std::array<int, 4> j = {0, 0, 0, 0}) {
    Vec3 out;
    for (int k = 0; k < 4; ++k)
      out += Affine::fromColumnMajor(r.jointPalette()[j[k]]).transformPoint(p) * w[k];
    return out;
  }
};

TEST_F(FigureScene, RendererMakesTheBonesInTheModelsHierarchyAndRestPose) {
  SceneObject& f = make({5, 0, 0}, 90);
  auto* r = f.getComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(r->rootBone);
  EXPECT_EQ(r->rootBone->path(), "Figure/Armature");
  ASSERT_NE(f.transform().find("Armature/Hips/Spine"), nullptr);
  EXPECT_EQ(f.transform().find("Armature/Body"), nullptr) << "only the skeleton";
  // The bones are on layer 13, the same as the template's root object.
  EXPECT_EQ(f.transform().find("Armature/Hips")->layer(), 13);
  EXPECT_TRUE(near(bone(f, "Armature/Hips/Spine").localPosition(), {0, 0.5f, 0}));
  auto* ragdoll = f.getComponent<HumanoidRagdoll>();
  // The template maps just hips and spine, so there are two bodies rather than a full set.
  EXPECT_EQ(ragdoll->bodies().size(), 2u) << "the ragdoll found both bones";
  // Numbered by skin joint, not by node: the spine is node 2 but joint 1.
  EXPECT_EQ(r->jointObject(1), f.transform().find("Armature/Hips/Spine"));
  // At rest every palette entry carries bind-pose vertices onto themselves.
  frames(1);
  ASSERT_EQ(r->jointPalette().size(), 2u);
  // Bone and inverse bind cancel at rest: the spine lifts by the 1.5 that its inverse bind takes
  // away. Any blend of the two joints therefore returns the same point, even though the figure
  // stands at x = 5, turned by 90 degrees.
  for (Vec3 p : {Vec3{0.1f, 1, 0}, Vec3{-0.1f, 2, 0.3f}})
    EXPECT_TRUE(near(skin(*r, p, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}), p));
}

TEST_F(FigureScene, AnimatorBeforeTheRendererStartsInItsStartStateOnTheBones) {
  ObjectHandle h = world.instantiate({"templates/bowing.json"}, {}, {});
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->getComponent<Animator>()->isInState("Bow"));
  // Checked before any frame has run: 1.2 is Bow's hip height, while the rest pose would be at 1.
  EXPECT_TRUE(near(bone(*h, "Armature/Hips").localPosition(), {0, 1.2f, 0})) << "posed at once";
  frames(1);
  // Hips and spine, the two bones that the controller's clips have tracks for.
  EXPECT_EQ(h->getComponent<Animator>()->boneAnimation().boneCount(), 2u);
  EXPECT_TRUE(near(bone(*h, "Armature/Hips/Spine").localRotation(), kBendZ));
}

TEST_F(FigureScene, CrossfadeHalfwayBlendsRestAndClipPose) {
  SceneObject& f = make({0, 0, 0});
  auto* a = f.getComponent<Animator>();
  frames(1);
  a->setBool("Bow", true);
  frames(1);  // the crossfade starts
  ASSERT_TRUE(a->isInTransition());
  // 12 / 60 s is half of the fade; the frame that started it added no time. Halfway between rest
  // and Bow the hips are at (1 + 1.2) / 2 = 1.1 and the spine is bent by 45 degrees.
  frames(12);  // 0.2 s of the 0.4 s fade
  EXPECT_NEAR(a->state().transitionProgress(0), 0.5f, 1e-3f);
  EXPECT_TRUE(near(bone(f, "Armature/Hips").localPosition(), {0, 1.1f, 0}));
  EXPECT_TRUE(near(bone(f, "Armature/Hips/Spine").localRotation(), Quat::angleAxis(45, {0, 0, 1})));
  // 25 frames after the start, about 0.417 s, the 0.4 s fade is over.
  frames(13);
  EXPECT_FALSE(a->isInTransition());
  EXPECT_TRUE(near(bone(f, "Armature/Hips/Spine").localRotation(), kBendZ));
}

TEST_F(FigureScene, MaskedUpperLayerDrivesOnlyItsBranchByItsWeight) {
  SceneObject& f = make({0, 0, 0});
  auto* a = f.getComponent<Animator>();
  // Jumps straight to Bow on the base layer, so no fade mixes into the values below.
  a->play("Bow");
  a->setBool("Aiming", true);
  frames(2);
  ASSERT_TRUE(a->isInState("Aim", 1));
  // Aim's own track would put the hips at y = 3, so a mask that let it through would be plain to
  // see.
  EXPECT_TRUE(near(bone(f, "Armature/Hips").localPosition(), {0, 1.2f, 0}))
      << "the hips keep the base layer: the mask leaves them out";
  // Two frames in, Aim still holds its first step key, which lasts until 0.5 s. At full weight it
  // replaces the bend of the base layer instead of adding to it.
  EXPECT_TRUE(near(bone(f, "Armature/Hips/Spine").localRotation(), kRaiseX));
  a->setLayerWeight(1, 0.5f);
  frames(1);
  // At weight 0.5 the spine lies halfway between the base layer's bend and the aim; the hips stay
  // as they were.
  EXPECT_TRUE(near(bone(f, "Armature/Hips/Spine").localRotation(), nlerp(kBendZ, kRaiseX, 0.5f)));
  EXPECT_TRUE(near(bone(f, "Armature/Hips").localPosition(), {0, 1.2f, 0}));
}

TEST_F(FigureScene, PaletteIsBoneWorldTimesInverseBindRelativeToTheRenderer) {
  // Placed and turned in the world: the palette is relative to the figure, so that does not show.
  SceneObject& f = make({5, 0, 3}, 90);
  auto* r = f.getComponent<SkinnedMeshRenderer>();
  auto* a = f.getComponent<Animator>();
  a->play("Bow");
  frames(1);
  // By hand: hips at (0, 1.2, 0); the spine 0.5 above them, turned 90 degrees about Z, so a point
  // 0.5 above the spine's bind position and 0.1 to its right ends 0.5 to the left, 0.1 up.
  EXPECT_TRUE(near(skin(*r, {0.1f, 1, 0}), {0.1f, 1.2f, 0}));
  // Traced: the inverse bind takes (0.1, 2, 0) to (0.1, 0.5, 0), the turn about Z makes that
  // (-0.5, 0.1, 0), and the spine's height of 1.2 + 0.5 = 1.7 brings it to (-0.5, 1.8, 0).
  EXPECT_TRUE(near(skin(*r, {0.1f, 2, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}), {-0.5f, 1.8f, 0}));
  // The point sits on the spine's pivot, which turning does not move. Both joints carry it to y =
  // 1.7, so the blend does too.
  EXPECT_TRUE(near(skin(*r, {0, 1.5f, 0}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}), {0, 1.7f, 0}));
  // Moving a bone by hand (an aim bone in a late hook) shows in the same frame's palette.
  bone(f, "Armature").setLocalPosition({0, 0, 1});
  // Rebuilds the palette without running a frame; the 1 m shift of the armature then appears as z
  // = 1.
  r->refreshPalette();
  EXPECT_TRUE(near(skin(*r, {0.1f, 1, 0}), {0.1f, 1.2f, 1}));
}

TEST_F(FigureScene, RagdollTakesTheBonesOverAndThePaletteFollowsThem) {
  SceneObject& f = make({0, 0, 0});
  auto* r = f.getComponent<SkinnedMeshRenderer>();
  auto* ragdoll = f.getComponent<HumanoidRagdoll>();
  f.getComponent<Animator>()->play("Walk");
  // After about 0.17 s the linear lift has raised the hips by some 0.033, enough to tell walking
  // from the rest height of 1.
  frames(10);
  EXPECT_GT(bone(f, "Armature/Hips").localPosition().y, 1.02f) << "walking";
  ragdoll->setRagdollActive(true);
  // The animator has to be off, or it would write its pose over the bones that physics is now
  // moving.
  EXPECT_FALSE(f.getComponent<Animator>()->enabled());
  frames(120);
  Vec3 hips = bone(f, "Armature/Hips").position();
  EXPECT_LT(hips.y, 0.3f) << "fell";
  // The hips vertex goes where the physics put the hips bone.
  Vec3 expected = f.transform().inverseTransformPoint(
      f.transform().find("Armature/Hips")->transform().transformPoint({0.1f, 0, 0}));
  // The bind-pose vertex (0.1, 1, 0) is 0.1 to the right of the hips, hence the local point (0.1,
  // 0, 0) above. It is brought into the figure's space because the palette is relative to the
  // figure.
  EXPECT_TRUE(near(skin(*r, {0.1f, 1, 0}), expected, 1e-3f));
}

// The shipped soldier with the bone map the art documents: it plays a clip, then dies into its
// ragdoll, and its skin follows the falling bones.
TEST(SoldierRagdoll, ShippedSoldierFallsIntoItsRagdollAndTheSkinFollows) {
  registerAll();
  test::TempDir dir;
  const std::filesystem::path source = std::filesystem::path(WF_SOURCE_DIR) / "content";
  // copy_file does not create missing folders, so the target folder has to exist first.
  std::filesystem::create_directories(dir / "models");
  std::filesystem::copy_file(source / "models/soldier.glb", dir / "models/soldier.glb");
  dir.write("game.json", R"({"scenes": ["scenes/yard.json"]})");
  dir.write("scenes/yard.json", R"({"scene": "Yard", "objects": [{"name": "Ground",
      "position": [0, -0.5, 0],
      "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]}]})");
  dir.write("animators/soldier.json", R"({"layers": [{"name": "Body", "states": [
      {"name": "walk", "model": "models/soldier.glb", "clip": "walk", "loop": true}]}]})");
  // The arm and head paths all start here. The neck is part of the head's path but has no entry of
  // its own in the map.
  const std::string chest = "Armature/Hips/Spine/Chest";
  json bones = {{"hips", "Armature/Hips"},
                {"spine", "Armature/Hips/Spine"},
                {"chest", chest},
                {"head", chest + "/Neck/Head"},
                {"leftUpperArm", chest + "/LeftUpperArm"},
                {"leftLowerArm", chest + "/LeftUpperArm/LeftLowerArm"},
                {"leftHand", chest + "/LeftUpperArm/LeftLowerArm/LeftHand"},
                {"rightUpperArm", chest + "/RightUpperArm"},
                {"rightLowerArm", chest + "/RightUpperArm/RightLowerArm"},
                {"rightHand", chest + "/RightUpperArm/RightLowerArm/RightHand"},
                {"leftUpperLeg", "Armature/Hips/LeftUpperLeg"},
                {"leftLowerLeg", "Armature/Hips/LeftUpperLeg/LeftLowerLeg"},
                {"leftFoot", "Armature/Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot"},
                {"rightUpperLeg", "Armature/Hips/RightUpperLeg"},
                {"rightLowerLeg", "Armature/Hips/RightUpperLeg/RightLowerLeg"},
                {"rightFoot", "Armature/Hips/RightUpperLeg/RightLowerLeg/RightFoot"}};
  // Here the renderer comes before the ragdoll, the reverse of the order in the FigureScene
  // template.
  json figure = {
      {"template", "Soldier"},
      {"root",
       {{"name", "Soldier"},
        {"layer", 13},
        {"components",
         {{{"type", "SkinnedMeshRenderer"}, {"fields", {{"model", "models/soldier.glb"}}}},
          {{"type", "Animator"}, {"fields", {{"controller", "animators/soldier.json"}}}},
          {{"type", "HumanoidRagdoll"}, {"fields", {{"bones", bones}}}}}}}}};
  dir.write("templates/soldier.json", figure.dump());

  World world;
  PhysicsSystem physics(world);
  ContentLibrary content(dir.path());
  ASSERT_TRUE(content.validate(world)) << content.errors().front().text();
  world.setSceneProvider(&content);
  ASSERT_TRUE(world.loadSceneNow(0));
  AnimationSystem animation;
  SkinPaletteSystem palettes;
  // The same frame order as in FigureScene, without the routines.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      world.beginFrame(1.0f / 60);
      world.runPhysics([&](float step) { physics.physicsStep(step); });
      world.runStarts();
      world.runUpdates();
      animation.animate(world.clock().deltaTime);
      world.runLateUpdates();
      palettes.render();
      world.endFrame();
    }
  };
  ObjectHandle h = world.instantiate({"templates/soldier.json"}, {0, 0, 0}, {});
  ASSERT_TRUE(h);
  auto* ragdoll = h->getComponent<HumanoidRagdoll>();
  auto* skin = h->getComponent<SkinnedMeshRenderer>();
  EXPECT_EQ(ragdoll->bodies().size(), kHumanBoneCount) << "every mapped bone was found";
  // A third of a second of the walk clip; the head must still be at standing height before the
  // switch.
  frames(20);
  // The same bone object is read again after the fall, since the ragdoll moves the existing bones.
  SceneObject* head = ragdoll->bone(HumanBone::Head);
  EXPECT_GT(head->transform().position().y, 1.4f);

  ragdoll->setRagdollActive(true);
  ragdoll->addImpulse(HumanBone::Chest, {0, 0, 40});
  frames(180);
  EXPECT_LT(head->transform().position().y, 0.6f) << "lying down";
  // An unstable simulation would show up as infinite or NaN positions, so they are checked before
  // the skin is compared.
  for (const Handle<Rigidbody>& b : ragdoll->bodies())
    ASSERT_TRUE(b->position().isFinite()) << b->object().name();

  // A point at the head's rest place in the bind pose is carried to where the head bone is now.
  auto data = cachedModel(dir / "models/soldier.glb");
  ASSERT_TRUE(data);
  const ModelSkin& rig = data->skins[data->primarySkin()];
  std::size_t joint = 0;
  // The position in the skin's joint list is also the index into the palette. The search has no
  // end check and relies on the skin having a joint named "Head".
  while (data->nodes[rig.joints[joint]].name != "Head")
    ++joint;
  // Inverting the inverse bind gives the head's bind transform, from joint space to model space.
  Affine bind = Affine::fromColumnMajor(rig.inverseBind[joint]).inverse();
  // Takes a point 0.1 along the head's y axis to its place in the bind pose, then applies the
  // palette, as skinning does for a vertex with its full weight on the head.
  Vec3 skinned = Affine::fromColumnMajor(skin->jointPalette()[joint])
                     .transformPoint(bind.transformPoint({0, 0.1f, 0}));
  // The same local point taken through the live bone instead, then from world space into the
  // figure's space, so that both sides can be compared.
  Vec3 bone = h->transform().inverseTransformPoint(head->transform().transformPoint({0, 0.1f, 0}));
  EXPECT_TRUE(near(skinned, bone, 1e-3f));
  // Called by hand because locals are destroyed in reverse order: the physics system would
  // otherwise be gone before the world and its objects.
  world.clearQuietly();
}

}  // namespace
}  // namespace wf
