// CPU cost of skeletal animation per frame: 30 skinned characters of 21 bones each, walking on a
// base layer (every bone keyed in position, rotation and scale, 25 keys a second, as an exporter
// bakes them) with an aiming upper-body layer masked to the spine over it, then every joint
// palette refreshed. Half of them are crossfading between two walk cycles at any time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/animation/animator_component.h"
#include "engine/core/world.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "engine/scene/skinned_mesh_renderer.h"
#include "median_reporter.h"
#include "registration/registration.h"
#include "support/glb_builder.h"

namespace {

using nlohmann::json;
using wf::test::GlbBuilder;

constexpr int kCharacters = 30;
constexpr int kKeysPerSecond = 25;

// The parent is an index into kBones, -1 for the root. A parent must come before its children,
// because writeCharacter adds up rest positions in a single pass.
struct BoneSpec {
  const char* name;
  int parent;
  wf::Vec3 offset;
};

// A humanoid skeleton of 21 bones under an armature node (index 0).
const std::vector<BoneSpec> kBones = {
    {"Armature", -1, {0, 0, 0}},
    {"Hips", 0, {0, 1, 0}},
    {"Spine", 1, {0, 0.12f, 0}},
    {"Chest", 2, {0, 0.2f, 0}},
    {"Neck", 3, {0, 0.25f, 0}},
    {"Head", 4, {0, 0.1f, 0}},
    {"LeftShoulder", 3, {0.08f, 0.2f, 0}},
    {"LeftUpperArm", 6, {0.1f, 0, 0}},
    {"LeftLowerArm", 7, {0.28f, 0, 0}},
    {"LeftHand", 8, {0.25f, 0, 0}},
    {"RightShoulder", 3, {-0.08f, 0.2f, 0}},
    {"RightUpperArm", 10, {-0.1f, 0, 0}},
    {"RightLowerArm", 11, {-0.28f, 0, 0}},
    {"RightHand", 12, {-0.25f, 0, 0}},
    {"LeftUpperLeg", 1, {0.1f, -0.05f, 0}},
    {"LeftLowerLeg", 14, {0, -0.45f, 0}},
    {"LeftFoot", 15, {0, -0.42f, 0}},
    {"LeftToes", 16, {0, -0.05f, 0.12f}},
    {"RightUpperLeg", 1, {-0.1f, -0.05f, 0}},
    {"RightLowerLeg", 18, {0, -0.45f, 0}},
    {"RightFoot", 19, {0, -0.42f, 0}},
    {"RightToes", 20, {0, -0.05f, 0.12f}},
};

// Keys of a swinging bone over one second: every bone, every channel.
json clip(GlbBuilder& b, const char* name, float amplitude, float phase, int firstBone) {
  std::vector<float> times;
  // Both ends are included, giving 26 keys from 0 to 1. The sine below completes one turn in that
  // second, so the last key repeats the first pose and the loop has no jump.
  for (int k = 0; k <= kKeysPerSecond; ++k)
    times.push_back(static_cast<float>(k) / kKeysPerSecond);
  // One time accessor serves every sampler of the clip.
  int input = b.floats(times, "SCALAR", 1);
  json samplers = json::array(), channels = json::array();
  for (int bone = firstBone; bone < static_cast<int>(kBones.size()); ++bone) {
    std::vector<float> pos, rot, scale;
    for (float t : times) {
      // Adding the bone index shifts each bone by one radian, so neighbouring bones do not swing
      // in step.
      float angle = amplitude * std::sin(6.2831853f * t + phase + bone);
      wf::Quat q = wf::Quat::angleAxis(angle, {1, 0, 0});
      wf::Vec3 p = kBones[bone].offset;
      // An animated translation replaces the node's own in glTF, so the keys must contain the rest
      // offset as well as the small bob.
      pos.insert(pos.end(), {p.x, p.y + 0.01f * std::sin(6.2831853f * t), p.z});
      rot.insert(rot.end(), {q.x, q.y, q.z, q.w});
      scale.insert(scale.end(), {1, 1, 1});
    }
    const std::pair<const char*, int> outputs[] = {{"translation", b.floats(pos, "VEC3", 3)},
                                                   {"rotation", b.floats(rot, "VEC4", 4)},
                                                   {"scale", b.floats(scale, "VEC3", 3)}};
    for (const auto& [path, output] : outputs) {
      // The channel goes in first, while samplers.size() is still the index of the sampler
      // appended next. Swapping the two pushes would make each channel point one too far.
      channels.push_back(
          {{"sampler", samplers.size()}, {"target", {{"node", bone}, {"path", path}}}});
      samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
    }
  }
  return {{"name", name}, {"samplers", samplers}, {"channels", channels}};
}

// Bone i of kBones becomes node i, and the clips, the children lists and the skin all rely on that
// numbering.
std::filesystem::path writeCharacter() {
  GlbBuilder b;
  json& g = b.gltf;
  g["scene"] = 0;
  json nodes = json::array();
  for (const BoneSpec& s : kBones)
    nodes.push_back({{"name", s.name}, {"translation", {s.offset.x, s.offset.y, s.offset.z}}});
  for (std::size_t i = 1; i < kBones.size(); ++i)
    nodes[kBones[i].parent]["children"].push_back(i);
  // The Body node is appended next, so its index is the current bone table size, 22.
  nodes[0]["children"].push_back(kBones.size());
  nodes.push_back({{"name", "Body"}, {"mesh", 0}, {"skin", 0}});
  g["nodes"] = nodes;
  g["scenes"] = json::array({{{"nodes", {0}}}});

  // One small box of vertices per bone, at the bone's rest place.
  std::vector<float> pos, weights, ibm;
  std::vector<std::uint8_t> joints;
  std::vector<std::uint16_t> idx;
  // Rest poses have no rotation, so a bone's place is the sum of offsets down its chain: Head is
  // at y = 1 + 0.12 + 0.2 + 0.25 + 0.1 = 1.67.
  std::vector<wf::Vec3> world(kBones.size());
  for (std::size_t i = 0; i < kBones.size(); ++i)
    world[i] = (kBones[i].parent >= 0 ? world[kBones[i].parent] : wf::Vec3{}) + kBones[i].offset;
  for (std::size_t j = 1; j < kBones.size(); ++j) {
    // Eight vertices per bone make 168 in all, well inside the 16-bit index range.
    auto first = static_cast<std::uint16_t>(pos.size() / 3);
    // The three low bits of c choose the side on x, y and z: c = 5 gives +x, -y, +z.
    for (int c = 0; c < 8; ++c) {
      wf::Vec3 p = world[j] +
                   wf::Vec3{c & 1 ? 0.05f : -0.05f, c & 2 ? 0.05f : -0.05f, c & 4 ? 0.05f : -0.05f};
      pos.insert(pos.end(), {p.x, p.y, p.z});
      // Joint numbers count within the skin, which leaves out the armature, so node j is joint j -
      // 1. With weight 1 the vertex follows that bone alone.
      joints.insert(joints.end(), {static_cast<std::uint8_t>(j - 1), 0, 0, 0});
      weights.insert(weights.end(), {1, 0, 0, 0});
    }
    for (int f : {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7})
      idx.push_back(static_cast<std::uint16_t>(first + f));
    // Column-major, with the translation last. The rest pose is a pure translation, so its inverse
    // is just the negated position.
    ibm.insert(ibm.end(),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -world[j].x, -world[j].y, -world[j].z, 1});
  }
  json attributes = {
      {"POSITION", b.floats(pos, "VEC3", 3)},
      {"JOINTS_0", b.accessor(joints, GlbBuilder::kUnsignedByte, joints.size() / 4, "VEC4")},
      {"WEIGHTS_0", b.floats(weights, "VEC4", 4)}};
  g["meshes"] = json::array(
      {{{"primitives",
         {{{"attributes", attributes},
           {"indices", b.accessor(idx, GlbBuilder::kUnsignedShort, idx.size(), "SCALAR")}}}}}});
  // This order must match that of the inverse bind matrices and the j - 1 written into the
  // vertices.
  json skinJoints = json::array();
  for (std::size_t j = 1; j < kBones.size(); ++j)
    skinJoints.push_back(j);
  g["skins"] =
      json::array({{{"joints", skinJoints}, {"inverseBindMatrices", b.floats(ibm, "MAT4", 16)}}});
  // Aim starts at bone 2 and leaves the hips unkeyed. It still keys the legs, which the
  // controller's Spine mask is there to exclude.
  g["animations"] =
      json::array({clip(b, "Walk", 30, 0, 1), clip(b, "Jog", 40, 1, 1), clip(b, "Aim", 20, 2, 2)});
  auto file = std::filesystem::temp_directory_path() / "wf_bench_character.glb";
  b.write(file);
  return file;
}

std::filesystem::path writeController(const std::filesystem::path& model) {
  auto file = std::filesystem::temp_directory_path() / "wf_bench_character.json";
  std::string m = model.string();
  // A single bool drives both directions of the base layer: true fades Walk to Jog, false fades
  // back, each over half a second. Upper has one looping state and no transitions.
  json controller = {
      {"parameters", {{{"name", "Jog"}, {"type", "bool"}}}},
      {"layers",
       {{{"name", "Base"},
         {"states",
          {{{"name", "Walk"}, {"model", m}, {"clip", "Walk"}, {"loop", true}},
           {{"name", "Jog"}, {"model", m}, {"clip", "Jog"}, {"loop", true}}}},
         {"transitions",
          {{{"from", "Walk"},
            {"to", "Jog"},
            {"duration", 0.5},
            {"conditions", {{{"parameter", "Jog"}, {"mode", "if"}}}}},
           {{"from", "Jog"},
            {"to", "Walk"},
            {"duration", 0.5},
            {"conditions", {{{"parameter", "Jog"}, {"mode", "ifNot"}}}}}}}},
        {{"name", "Upper"},
         {"mask", {"Spine"}},
         {"states", {{{"name", "Aim"}, {"model", m}, {"clip", "Aim"}, {"loop", true}}}}}}}};
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(file) << controller.dump();
  return file;
}

// Owns the world the characters live in. The animator pointers are borrowed from it and must not
// be used once the world is cleared.
struct Crowd {
  wf::World world;
  std::vector<wf::Animator*> animators;

  Crowd() {
    // Registration has to come first, as the class lookups below are dereferenced without a check.
    wf::registerAll();
    auto model = writeCharacter();
    auto controller = writeController(model);
    const wf::ClassInfo& skinned = *wf::ClassRegistry::global().find("SkinnedMeshRenderer");
    const wf::ClassInfo& animator = *wf::ClassRegistry::global().find("Animator");
    for (int i = 0; i < kCharacters; ++i) {
      wf::SceneObject& o = world.stageObject("Character", nullptr);
      o.transform().setLocalPosition({static_cast<float>(i), 0, 0});
      auto& r = static_cast<wf::SkinnedMeshRenderer&>(world.stageComponent(o, skinned));
      r.model = wf::ModelRef{model.string()};
      auto& a = static_cast<wf::Animator&>(world.stageComponent(o, animator));
      a.controller = wf::AnimatorRef{controller.string()};
      animators.push_back(&a);
    }
    // Objects are placed together, after each has its model and controller set.
    world.placeStaged();
  }
  ~Crowd() { world.clearQuietly(); }
};

void SkinnedCharactersAnimate(benchmark::State& state) {
  Crowd crowd;
  wf::AnimationSystem animation;
  wf::SkinPaletteSystem palettes;
  int frame = 0;
  for (auto _ : state) {
    // Every second a different half of the crowd starts a crossfade.
    if (frame++ % 60 == 0) {
      // frame is already incremented here, so it reads 1, 61, 121. At 1 the even animators get
      // true; at 61 the values swap.
      for (std::size_t i = 0; i < crowd.animators.size(); ++i)
        crowd.animators[i]->setBool("Jog", ((frame / 60 + i) % 2) == 0);
    }
    // Bones are posed before the palettes are refreshed, so both steps of a frame's work are timed
    // in sequence.
    animation.animate(1.0f / 60.0f);
    palettes.render();
  }
  state.counters["bones"] =
      static_cast<double>(crowd.animators.front()->boneAnimation().boneCount());
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(SkinnedCharactersAnimate)->Unit(benchmark::kMicrosecond);

// Adds a verdict against the frame goal to the median report. It only prints: a result over 300
// does not change the exit code.
class GoalReporter : public wf::bench::MedianReporter {
 public:
  GoalReporter() : MedianReporter(Clock::Cpu) {}
  void Finalize() override {
    MedianReporter::Finalize();
    // The key must equal the registered benchmark name. When a filter leaves that benchmark out,
    // no verdict is printed.
    auto it = times().find("SkinnedCharactersAnimate");
    if (it == times().end()) return;
    std::printf("30 skinned characters, two layers, palettes = %6.1f us a frame (goal 300 us) %s\n",
                it->second, it->second <= 300 ? "within" : "OVER");
  }
};

}  // namespace

int main(int argc, char** argv) {
  GoalReporter reporter;
  return wf::bench::runBenchmarks(argc, argv, reporter, "0.5");
}
