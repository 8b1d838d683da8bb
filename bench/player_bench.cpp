// Per-frame cost of the player: the whole rig (input, look, walker, hub, sights, camera, weapons,
// footsteps, HUD) on its test level, headless, walking or sprinting in a wide circle on open
// ground. Below it, the walker's kind of queries on their own, through the physics server and in
// raw Bullet, as a reference.
//
// The engine keeps no figures per component class, and the rig's cost is spread over the frame
// phases (its body in the physics step, contacts, hooks, the HUD's draw pass), so one phase of a
// profile does not isolate it either. The honest figure is a difference: the same level, the same
// engine and the same frames, once with the rig and once without it (the test bed's spot left
// empty). The reporter prints with - without from the medians of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <btBulletCollisionCommon.h>
#pragma GCC diagnostic pop

#include "engine/physics/physics_server.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/input_script.h"
#include "median_reporter.h"
#include "player/fps_walker.h"
#include "player/testbed.h"
#include "registration/registration.h"

namespace {

using namespace wf;

constexpr float kFrame = 1.0f / 60;
constexpr int kWarmupFrames = 120;  // the rig is made, placed and up to speed

// The repository: WF_SOURCE_DIR when set, else where this file was compiled from.
std::filesystem::path sourceDir() {
  if (const char* dir = std::getenv("WF_SOURCE_DIR")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path();
}

// The test level run in this process exactly as `wildfront --headless --content
// content/testbed.json --input script` runs it: the same engine, systems and scripted input.
struct TestLevel {
  InputScript script;  // outlives the engine that reads it
  std::unique_ptr<Engine> engine;
  FPSRigidBodyWalker* walker = nullptr;

  TestLevel(bool withPlayer, bool sprint) {
    static bool registered = [] {
      registerAll();
      return true;
    }();
    (void)registered;
    // Open ground far from every test spot; a steady turn keeps the player on a circle of a
    // few metres, so a run of any length stays on flat ground near the origin it started at.
    // The same input for both runs; only the run with a player is placed.
    Json events = Json::array({{{"at", 0.3}, {"hold", "Forward"}, {"for", 1e9}},
                               {{"at", 0.3}, {"axis", "Mouse X"}, {"value", 0.3}, {"for", 1e9}}});
    if (withPlayer) {
      events.push_back({{"at", 0.1},
                        {"invoke",
                         {{"object", "Testbed"},
                          {"component", "PlayerTestbed"},
                          {"op", "placePlayerAt"},
                          {"arg", "OpenGround"}}}});
    }
    if (sprint) events.push_back({{"at", 0.4}, {"hold", "Sprint"}, {"for", 1e9}});
    std::string error;
    if (!script.parse({{"events", events}}, error)) throw std::runtime_error(error);

    EngineOptions options;
    options.contentDir = sourceDir() / "content" / "testbed.json";
    options.memoryPrefs = true;
    options.seed = 1;
    engine = std::make_unique<Engine>(options);
    engine->ownSystem(std::make_unique<ScriptedInputSystem>(*engine, script));
    installEngineSystems(*engine);
    if (!engine->start(error)) throw std::runtime_error(error);
    if (!withPlayer) {
      if (auto* bed = engine->world().findComponent<PlayerTestbed>()) bed->playerRig = {};
    }
    for (int i = 0; i < kWarmupFrames; ++i)
      engine->runFrame(kFrame);
    walker = engine->world().findComponent<FPSRigidBodyWalker>();
    if (withPlayer && !walker) throw std::runtime_error("the test level made no player");
    // Sprinting for the whole run rather than for the stamina's few seconds.
    if (walker && sprint) walker->limitedSprint = false;
  }
};

void levelFrames(benchmark::State& state, bool withPlayer, bool sprint) {
  TestLevel level(withPlayer, sprint);
  FPSRigidBodyWalker* w = level.walker;
  double queries = 0, steps = 0, speed = 0;
  int maxQueries = 0;
  std::uint64_t lastSteps = 0;
  for (auto _ : state) {
    level.engine->runFrame(kFrame);
    if (!w) continue;
    // A 60 Hz frame holds zero or one 50 Hz physics step; count a step's queries once.
    const Time& clock = level.engine->world().clock();
    auto made = static_cast<std::uint64_t>(
        std::lround((clock.time - clock.physicsAccumulator) / clock.fixedDeltaTime));
    if (made != lastSteps) {
      lastSteps = made;
      queries += w->queriesThisStep;
      maxQueries = std::max(maxQueries, w->queriesThisStep);
      steps += 1;
    }
    Vec3 v = w->velocity;
    speed += std::sqrt(v.x * v.x + v.z * v.z);
  }
  if (w) {
    state.counters["queries/step"] = steps > 0 ? queries / steps : 0;
    state.counters["maxQueries"] = maxQueries;
    state.counters["speed_m/s"] = speed / static_cast<double>(state.iterations());
    state.counters["grounded"] = w->grounded;
  }
}

void BM_TestLevelFrame_without_player(benchmark::State& s) {
  levelFrames(s, false, false);
}
void BM_TestLevelFrame_walking(benchmark::State& s) {
  levelFrames(s, true, false);
}
void BM_TestLevelFrame_sprinting(benchmark::State& s) {
  levelFrames(s, true, true);
}
BENCHMARK(BM_TestLevelFrame_without_player)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TestLevelFrame_walking)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TestLevelFrame_sprinting)->Unit(benchmark::kMicrosecond);

// ---- reference: the walker's kind of queries, through the physics server and in raw Bullet ----

// A ground and 200 boxes (2 x 3 x 2 m) scattered over 60 x 60 m, and where to query from. Both
// worlds are queried as built, their broad phases not optimised.
struct BoxLayout {
  std::vector<Vec3> boxes, spots, directions;
  BoxLayout() {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> across(-30, 30);
    for (int i = 0; i < 200; ++i)
      boxes.push_back({across(rng), 1.5f, across(rng)});
    std::uniform_real_distribution<float> angle(0, 6.2831853f);
    // Spots clear of the boxes, where a player can stand.
    auto clear = [&](Vec3 p) {
      return std::none_of(boxes.begin(), boxes.end(), [&](Vec3 b) {
        return std::fabs(p.x - b.x) < 1.5f && std::fabs(p.z - b.z) < 1.5f;
      });
    };
    while (spots.size() < 1024) {
      Vec3 p{across(rng), 0, across(rng)};
      if (!clear(p)) continue;
      spots.push_back(p);
      float a = angle(rng);
      directions.push_back({std::cos(a), 0, std::sin(a)});
    }
  }
};
const BoxLayout& layout() {
  static const BoxLayout l;
  return l;
}

struct ServerLevel {
  PhysicsServer physics;
  ServerLevel() {
    ColliderDesc ground = ColliderDesc::box({200, 1, 200});
    ground.pose.position = {0, -0.5f, 0};
    physics.createCollider(ground);
    for (Vec3 p : layout().boxes) {
      ColliderDesc d = ColliderDesc::box({2, 3, 2});
      d.pose.position = p;
      physics.createCollider(d);
    }
  }
};

struct RawLevel {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  btBoxShape groundShape{btVector3(100, 0.5f, 100)};
  btBoxShape boxShape{btVector3(1, 1.5f, 1)};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  RawLevel() {
    auto add = [&](btCollisionShape* shape, Vec3 at) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape);
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      objects.push_back(std::move(o));
    };
    add(&groundShape, {0, -0.5f, 0});
    for (Vec3 p : layout().boxes)
      add(&boxShape, p);
  }
  ~RawLevel() {
    for (auto& o : objects)
      world.removeCollisionObject(o.get());
  }
};

template <class Level>
Level& level() {
  static Level l;
  return l;
}

btVector3 bt(Vec3 v) {
  return {v.x, v.y, v.z};
}

// The walker's blocking check: its capsule (radius 0.45 for the 0.5 m body, from step height to
// the 2 m top) swept 0.2 m along the ground.
constexpr float kSweepRadius = 0.45f, kSweepLow = 1.25f, kSweepHigh = 1.55f, kSweep = 0.2f;
// A look ray: 20 m at eye height.
constexpr float kEye = 1.7f, kRay = 20;

void reportHits(benchmark::State& state, std::size_t hits) {
  state.counters["hit%"] =
      100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_CapsuleSweep200Boxes_server(benchmark::State& state) {
  PhysicsServer& physics = level<ServerLevel>().physics;
  const BoxLayout& l = layout();
  RaycastHit hit;
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    Vec3 feet = l.spots[i], dir = l.directions[i];
    i = (i + 1) & 1023;
    hits += physics.capsuleCast(feet + Vec3{0, kSweepLow, 0}, feet + Vec3{0, kSweepHigh, 0},
                                kSweepRadius, dir, kSweep, hit);
    benchmark::DoNotOptimize(hit);
  }
  reportHits(state, hits);
}

void BM_CapsuleSweep200Boxes_raw(benchmark::State& state) {
  RawLevel& raw = level<RawLevel>();
  const BoxLayout& l = layout();
  btCapsuleShape capsule(kSweepRadius, kSweepHigh - kSweepLow);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    Vec3 feet = l.spots[i], dir = l.directions[i];
    i = (i + 1) & 1023;
    btVector3 from = bt(feet + Vec3{0, (kSweepLow + kSweepHigh) / 2, 0});
    btTransform a(btQuaternion::getIdentity(), from);
    btTransform b(btQuaternion::getIdentity(), from + bt(dir) * kSweep);
    btCollisionWorld::ClosestConvexResultCallback cb(a.getOrigin(), b.getOrigin());
    raw.world.convexSweepTest(&capsule, a, b, cb, 0);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  reportHits(state, hits);
}

void BM_Ray20m200Boxes_server(benchmark::State& state) {
  PhysicsServer& physics = level<ServerLevel>().physics;
  const BoxLayout& l = layout();
  RaycastHit hit;
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    Vec3 eye = l.spots[i] + Vec3{0, kEye, 0}, dir = l.directions[i];
    i = (i + 1) & 1023;
    hits += physics.raycast(eye, dir, kRay, hit);
    benchmark::DoNotOptimize(hit);
  }
  reportHits(state, hits);
}

void BM_Ray20m200Boxes_raw(benchmark::State& state) {
  RawLevel& raw = level<RawLevel>();
  const BoxLayout& l = layout();
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    btVector3 from = bt(l.spots[i] + Vec3{0, kEye, 0});
    btVector3 to = from + bt(l.directions[i]) * kRay;
    i = (i + 1) & 1023;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    raw.world.rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  reportHits(state, hits);
}

BENCHMARK(BM_CapsuleSweep200Boxes_server);
BENCHMARK(BM_CapsuleSweep200Boxes_raw);
BENCHMARK(BM_Ray20m200Boxes_server);
BENCHMARK(BM_Ray20m200Boxes_raw);

// After the usual table: the player's share of a frame, with - without.
class PlayerShareReporter : public wf::bench::MedianReporter {
 public:
  PlayerShareReporter() : MedianReporter(Clock::Real) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* query : {"BM_CapsuleSweep200Boxes", "BM_Ray20m200Boxes"}) {
      auto server = times().find(std::string(query) + "_server");
      auto raw = times().find(std::string(query) + "_raw");
      if (server == times().end() || raw == times().end() || raw->second <= 0) continue;
      std::printf("%-24s server %6.2f us, raw %6.2f us, server/raw = %.2f\n", query,
                  server->second / 1000, raw->second / 1000, server->second / raw->second);
    }
    auto base = times().find("BM_TestLevelFrame_without_player");
    if (base == times().end()) return;
    for (const char* run : {"walking", "sprinting"}) {
      auto with = times().find(std::string("BM_TestLevelFrame_") + run);
      if (with == times().end()) continue;
      double share = with->second - base->second;
      std::printf("player per frame, %-9s = %6.1f us (goal 40 us) %s\n", run, share,
                  share <= 40 ? "within" : "OVER");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  PlayerShareReporter reporter;
  return wf::bench::runBenchmarks(argc, argv, reporter, "0.5");
}
