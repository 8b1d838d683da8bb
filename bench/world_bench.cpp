// The whole game layer on the peer engine's benchmark scene, headless: a 200 m ground, 500 static
// 2x3x2 boxes on a 2 m grid, N agents walking the navigation mesh through the crowd at 4 m/s
// (a new random goal every second, a sight ray to the player every 0.3 s) and 200 dynamic boxes
// dropped on the ground. The scene is real content (a scene file in a scratch content folder)
// run by the engine's own frame loop with every system of a run. The peer engine's figure comes
// from running its script (/work/shared/peers/godot-bench/bench.gd) through godot3-server in the
// same sitting; the ratio is ours over theirs.
//   world_bench [--no-peer] [agents...]        (default 0 50 100 200; --no-peer: ours alone,
//   for profiling)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflection.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_queries.h"
#include "engine/runtime/engine.h"
#include "registration/registration.h"
#include "world_peer.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using world_bench::kFrames;
using world_bench::kWarmFrames;
using world_bench::runPeer;
constexpr Vec3 kPlayer{0, 1, 0};

// One walker of the scene: re-targets through its NavMeshAgent and looks for the player.
class WorldBenchAgent : public Component {
 public:
  WF_COMPONENT(WorldBenchAgent);
  WF_STATE(float, repath) = 0;  // seconds to the next goal
  WF_STATE(float, sight) = 0;   // seconds to the next look at the player
  WF_STATE(bool, seen) = false;

  void onStart() override {
    agent_ = Handle<NavMeshAgent>(getComponent<NavMeshAgent>());
    repath = random::value();
    sight = random::value() * 0.3f;
  }
  void onUpdate() override {
    const float dt = deltaTime();
    repath -= dt;
    if (repath <= 0) {
      repath += 1;
      if (NavMeshAgent* a = agent_.get())
        a->setDestination({random::range(-95.0f, 95.0f), 0, random::range(-95.0f, 95.0f)});
    }
    sight -= dt;
    if (sight <= 0) {
      sight += 0.3f;
      const Vec3 eye = transform().position() + Vec3{0, 1.5f, 0};
      const Vec3 to = kPlayer - eye;
      seen = !Physics::raycast(eye, to, to.length()).has_value();
    }
  }

 private:
  Handle<NavMeshAgent> agent_;
};

Json component(const char* type, Json fields = Json::object()) {
  return {{"type", type}, {"fields", std::move(fields)}};
}

Json object(const std::string& name, Vec3 p, Json components) {
  return {{"name", name}, {"position", {p.x, p.y, p.z}}, {"components", std::move(components)}};
}

// The peer scene, laid out with the same rules (its own random numbers differ).
void writeContent(const fs::path& dir, int agents) {
  std::mt19937 rng(7);
  auto cell = [&] { return std::uniform_int_distribution<int>(0, 99)(rng); };
  auto real = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto centre = [](int i, int j) { return Vec3{-100.0f + i * 2 + 1, 0, -100.0f + j * 2 + 1}; };
  Json objects = Json::array();
  objects.push_back(object("Ground", {0, -0.5f, 0},
                           {component("BoxCollider", {{"size", {200, 1, 200}}}),
                            component("NavMeshSettings", {{"agentRadius", 0.4}})}));
  std::set<int> blocked;
  while (blocked.size() < 500) {
    int i = cell(), j = cell();
    if (blocked.count(i * 100 + j) || (std::abs(i - 50) < 3 && std::abs(j - 50) < 3)) continue;
    blocked.insert(i * 100 + j);
    objects.push_back(object("Box", centre(i, j) + Vec3{0, 1.5f, 0},
                             {component("BoxCollider", {{"size", {2, 3, 2}}})}));
  }
  for (int k = 0; k < 200; ++k) {
    objects.push_back(
        object("Crate", {real(-90, 90), real(2, 10), real(-90, 90)},
               {component("BoxCollider", {{"size", {0.5, 0.5, 0.5}}}), component("Rigidbody")}));
  }
  for (int k = 0; k < agents; ++k) {
    int i = cell(), j = cell();
    while (blocked.count(i * 100 + j)) {
      i = cell();
      j = cell();
    }
    objects.push_back(object(
        "Agent", centre(i, j),
        {component("CapsuleCollider", {{"radius", 0.4}, {"height", 1.8}, {"center", {0, 0.9, 0}}}),
         component("Rigidbody", {{"isKinematic", true}, {"useGravity", false}}),
         component("NavMeshAgent", {{"speed", 4}, {"radius", 0.4}, {"height", 1.8}}),
         component("WorldBenchAgent")}));
  }
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "game.json")
      << Json{{"scenes", {"scenes/world.json"}}, {"physicsStep", 1.0 / 60}}.dump(1);
  std::ofstream(dir / "scenes" / "world.json")
      << Json{{"scene", "World"}, {"objects", objects}}.dump(1);
}

// Mean frame time in microseconds over kFrames after kWarmFrames; negative on failure.
double runOurs(int agents, const fs::path& scratch) {
  const fs::path content = scratch / ("content_" + std::to_string(agents));
  writeContent(content, agents);
  return world_bench::timeScene(content, scratch, "world_bench", [](Engine&) {});
}

}  // namespace
}  // namespace wf

int main(int argc, char** argv) {
  std::vector<int> counts;
  bool peer = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0)
      peer = false;
    else
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {0, 50, 100, 200};
  wf::log::setEcho(false, true);
  wf::registerAll();
  wf::ClassRegistry::global().add<wf::WorldBenchAgent>();
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "wf_world_bench";
  std::printf("world_bench: %d warm-up frames, then the mean of %d frames at 60 fps, headless\n",
              wf::kWarmFrames, wf::kFrames);
  std::printf("%8s %14s %14s %8s\n", "agents", "wildfront_ms", "peer_ms", "ratio");
  for (int n : counts) {
    const double ours = wf::runOurs(n, scratch);
    const double theirs = peer ? wf::runPeer(n) : -1;
    if (ours < 0) return 1;
    if (!peer) {
      std::printf("%8d %14.3f %14s %8s\n", n, ours / 1000, "-", "-");
    } else if (theirs < 0) {
      std::printf("%8d %14.3f %14s %8s\n", n, ours / 1000, "(no godot3-server)", "-");
    } else {
      std::printf("%8d %14.3f %14.3f %8.3f\n", n, ours / 1000, theirs / 1000, ours / theirs);
    }
    std::fflush(stdout);
  }
  return 0;
}
