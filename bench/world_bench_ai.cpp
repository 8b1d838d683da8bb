// The peer engine's benchmark scene again, with real enemies: the scene of world_bench (a 200 m
// ground, 500 static 2x3x2 boxes on a 2 m grid, 200 dynamic boxes dropped on the ground) where
// each of the N agents is a game NPC (AI with its NavMeshAgent, NPCAttack and CharacterDamage)
// running a patrol route of four random points at 4 m/s, asking the registry for targets,
// casting its sight rays and listening for shots; the player rig stands in the centre. The peer
// engine's figure comes from its plain agents (/work/shared/peers/godot-bench/bench.gd) run
// through godot3-server in the same sitting; the ratio is ours over theirs.
//   world_bench_ai [--no-peer] [agents...]        (default 0 50 100 200)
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

#include "combat/enemies.h"
#include "combat/npc_attack.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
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

Json component(const char* type, Json fields = Json::object()) {
  return {{"type", type}, {"fields", std::move(fields)}};
}

Json object(const std::string& name, Vec3 p, Json components) {
  return {{"name", name}, {"position", {p.x, p.y, p.z}}, {"components", std::move(components)}};
}

// The control names of the game, which the player's rig reads.
Json controls() {
  const fs::path game =
      fs::path(WF_BENCH_CONTENT).parent_path().parent_path().parent_path() / "content";
  std::ifstream in(game / "testbed.json");
  Json testbed = Json::parse(in, nullptr, false);
  return testbed.is_object() && testbed.contains("controls") ? testbed["controls"] : Json::object();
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
  auto freeCell = [&] {
    int i = cell(), j = cell();
    while (blocked.count(i * 100 + j)) {
      i = cell();
      j = cell();
    }
    return centre(i, j);
  };
  for (int k = 0; k < agents; ++k) {
    const std::string route = "Route" + std::to_string(k);
    Json points = Json::array();
    for (int p = 0; p < 4; ++p)
      points.push_back(object("P" + std::to_string(p), freeCell(), Json::array()));
    Json group = object(route, {0, 0, 0}, {component("WaypointGroup")});
    group["children"] = points;
    objects.push_back(group);
    objects.push_back(object(
        "Enemy" + std::to_string(k), freeCell(),
        {component("CapsuleCollider", {{"radius", 0.4}, {"height", 1.8}, {"center", {0, 0.9, 0}}}),
         component("Rigidbody", {{"isKinematic", true}, {"useGravity", false}}),
         component("NavMeshAgent", {{"speed", 4}, {"radius", 0.4}, {"height", 1.8}}),
         component("AI", {{"factionNum", 2},
                          {"runSpeed", 4},
                          {"walkOnPatrol", false},
                          {"eyeHeight", 1.6},
                          {"waypointGroup", route}}),
         component("NPCAttack", {{"damage", 0}, {"burstShots", 3}, {"randomShots", 3}}),
         component("CharacterDamage")}));
    objects.back()["layer"] = 13;
  }
  objects.push_back(object("NPC Manager", {0, 0, 0}, {component("NPCRegistry")}));
  objects.push_back(
      object("Testbed", {0, 1.02f, 0},
             {component("PlayerTestbed", {{"playerRig", "templates/player/player_rig.json"}})}));
  // The rig's models, sounds and pictures come from the game's content.
  const fs::path game =
      fs::path(WF_BENCH_CONTENT).parent_path().parent_path().parent_path() / "content";
  for (const char* d : {"templates", "models", "sounds", "sprites", "animators", "textures"}) {
    std::error_code ec;
    fs::remove(dir / d, ec);
    fs::create_directories(dir, ec);
    fs::create_directory_symlink(game / d, dir / d, ec);
  }
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "game.json") << Json{
      {"scenes", {"scenes/world.json"}},
      {"physicsStep", 1.0 / 60},
      {"controls", controls()}}.dump(1);
  std::ofstream(dir / "scenes" / "world.json")
      << Json{{"scene", "World"}, {"objects", objects}}.dump(1);
}

// Mean frame time in microseconds over kFrames after kWarmFrames; negative on failure.
// What the enemies did in the measured frames: that they walked, saw and shot.
struct Activity {
  int walking = 0;  // stepping at the end
  int seeing = 0;   // had the player in sight at the end
  int shots = 0;    // shots fired in all
};

double runOurs(int agents, const fs::path& scratch, Activity& activity) {
  const fs::path content = scratch / ("content_" + std::to_string(agents));
  writeContent(content, agents);
  return world_bench::timeScene(content, scratch, "world_bench_ai", [&](Engine& e) {
    for (AI* ai : e.world().findComponents<AI>()) {
      activity.walking += ai->stepInterval > 0;
      activity.seeing += ai->targetVisible;
      if (NPCAttack* gun = ai->getComponent<NPCAttack>()) activity.shots += gun->totalShots;
    }
  });
}

}  // namespace
}  // namespace wf

int main(int argc, char** argv) {
  std::vector<int> counts;
  bool peer = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0)
      peer = false;  // for profiling our side alone
    else
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {0, 50, 100, 200};
  wf::log::setEcho(false, true);
  wf::registerAll();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / "wf_world_bench_ai";
  std::printf(
      "world_bench_ai: real enemies; %d warm-up frames, then the mean of %d frames at 60 fps, "
      "headless\n",
      wf::kWarmFrames, wf::kFrames);
  std::printf("%8s %14s %14s %8s %8s %8s %8s\n", "enemies", "wildfront_ms", "peer_ms", "ratio",
              "walking", "seeing", "shots");
  for (int n : counts) {
    wf::Activity act;
    const double ours = wf::runOurs(n, scratch, act);
    const double peerUs = peer ? wf::runPeer(n) : -1;
    if (ours < 0) return 1;
    if (peerUs < 0) {
      std::printf("%8d %14.3f %14s %8s %8d %8d %8d\n", n, ours / 1000, "(no godot3-server)", "-",
                  act.walking, act.seeing, act.shots);
    } else {
      std::printf("%8d %14.3f %14.3f %8.3f %8d %8d %8d\n", n, ours / 1000, peerUs / 1000,
                  ours / peerUs, act.walking, act.seeing, act.shots);
    }
    std::fflush(stdout);
  }
  return 0;
}
