// The physics server against raw Bullet doing the same work: nearest-hit rays and a step of a
// world with resting bodies. After the runs, each server figure is printed as a ratio to its raw
// twin; the server should stay within 1.1x.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/physics/physics_server.h"
#include "median_reporter.h"

namespace {

using namespace wf;

constexpr float kDt = 1.0f / 50;
constexpr int kStaticBoxes = 2000;
constexpr int kDynamicBoxes = 200;
constexpr float kEyeHeight = 1.7f;
// The server averages friction 0.6 with 0.6; raw Bullet multiplies, so give it sqrt(0.6) each.
constexpr float kRawFriction = 0.7746f;

struct Layout {
  std::vector<Vec3> statics;   // centres of 2 x 3 x 2 m boxes standing on the ground
  std::vector<Vec3> dynamics;  // centres of 1 m cubes resting on the ground
  std::vector<Vec3> rayOrigins, rayDirections;
};

// The function-local static is built on the first call and then shared, so the raw and the server
// world get identical boxes, cubes and rays. The fixed seed also repeats the layout from run to
// run. The order of the draws matters: adding one shifts all the values after it.
const Layout& layout() {
  static const Layout l = [] {
    Layout out;
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> across(-95, 95);
    for (int i = 0; i < kStaticBoxes; ++i)
      out.statics.push_back({across(rng), 1.5f, across(rng)});
    // Dynamic cubes on a loose grid in a clear strip, so they start resting and stay that way.
    for (int i = 0; i < kDynamicBoxes; ++i)
      out.dynamics.push_back({-60 + 3.0f * (i % 40), 0.5f, -98.5f + 2.5f * (i / 40)});
    // Three independent normal draws, once normalised, give directions spread evenly over the
    // sphere. Drawing from a cube would favour its corners.
    std::normal_distribution<float> gauss(0, 1);
    // The count must stay a power of two, because the ray loops wrap their index with & 4095.
    for (int i = 0; i < 4096; ++i) {
      out.rayOrigins.push_back({across(rng), kEyeHeight, across(rng)});
      Vec3 d{gauss(rng), gauss(rng), gauss(rng)};
      out.rayDirections.push_back(d.normalized());
    }
    return out;
  }();
  return l;
}

// ---- raw Bullet
// ----------------------------------------------------------------------------------

struct RawWorld {
  // Declaration order matters here. The world keeps pointers to the dispatcher, broadphase, solver
  // and configuration, so they come first and are destroyed after it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Bullet's box takes half extents, so this equals the server's {200, 1, 200} ground.
  btBoxShape groundShape{btVector3(100, 0.5f, 100)};
  btBoxShape staticShape{btVector3(1, 1.5f, 1)};
  btBoxShape cubeShape{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit RawWorld(bool withBodies) {
    world.setGravity(btVector3(0, -9.81f, 0));
    // With this off, a step refreshes bounds only for active objects. It works together with the
    // sleeping state given to the statics below; without both, each step would also visit some
    // 2000 boxes that never move.
    world.setForceUpdateAllAabbs(false);
    auto addStatic = [&](btCollisionShape* shape, Vec3 at) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape);
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      o->setFriction(kRawFriction);
      o->setActivationState(ISLAND_SLEEPING);  // static: no per-step bounds update
      // The mask leaves out other statics, so overlapping static boxes never form pairs.
      world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      // The world stores only the raw pointer; this vector owns the object. Moving the unique_ptr
      // does not change the object's address.
      statics.push_back(std::move(o));
    };
    // One metre thick and centred at -0.5, so its top is at y = 0, where a cube centred at 0.5
    // just touches it.
    addStatic(&groundShape, {0, -0.5f, 0});
    for (Vec3 p : layout().statics)
      addStatic(&staticShape, p);
    if (!withBodies) return;
    btVector3 inertia;
    // Bullet does not derive inertia from the mass by itself. For 1 kg and 1 m sides it is 1/12 *
    // (1 + 1), about 0.167 on each axis, and all the cubes share it.
    cubeShape.calculateLocalInertia(1, inertia);
    for (Vec3 p : layout().dynamics) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &cubeShape, inertia);
      // There is no motion state, so the body takes its first pose from this field, which has to
      // be set before the body is constructed.
      info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
      info.m_friction = kRawFriction;
      auto rb = std::make_unique<btRigidBody>(info);
      // Resting cubes would otherwise fall asleep and drop out of the step's work. The server's
      // bodies set allowSleep to false for the same reason.
      rb->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(rb.get());
      bodies.push_back(std::move(rb));
    }
  }
  // The vectors are declared after the world and so are freed before it. Everything must be taken
  // out here, or the world's own destructor would reach freed objects.
  ~RawWorld() {
    for (auto& b : bodies)
      world.removeRigidBody(b.get());
    for (auto& o : statics)
      world.removeCollisionObject(o.get());
  }
};

// ---- the server
// ----------------------------------------------------------------------------------

struct ServerWorld {
  PhysicsServer physics;
  explicit ServerWorld(bool withBodies) {
    ColliderDesc ground = ColliderDesc::box({200, 1, 200});
    ground.pose.position = {0, -0.5f, 0};
    physics.createCollider(ground);
    for (Vec3 p : layout().statics) {
      ColliderDesc d = ColliderDesc::box({2, 3, 2});
      d.pose.position = p;
      physics.createCollider(d);
    }
    if (!withBodies) return;
    for (Vec3 p : layout().dynamics) {
      BodyDesc b;
      b.pose.position = p;
      b.allowSleep = false;
      b.angularDrag = 0;  // raw Bullet has none either
      ColliderDesc d = ColliderDesc::box({1, 1, 1});
      // The body comes first because the collider refers to it through the returned value.
      d.body = physics.createBody(b);
      physics.createCollider(d);
    }
  }
};

// One world per type, built on first use and shared by the 30 m and 300 m runs. Callers fetch it
// before their timed loop, so building it is not measured.
template <class World>
World& rayWorld() {
  static World w(false);
  return w;
}
// Bodies keep their state between calls, so a repeated run carries on from the settled world
// instead of settling again.
template <class World>
World& stepWorld() {
  static World* w = [] {
    static World world(true);
    for (int i = 0; i < 100; ++i) {  // settle the cubes before timing
      // The branch must be constexpr, as each world type lacks the other's member. Zero substeps
      // makes Bullet advance exactly once by kDt, matching a single server step.
      if constexpr (std::is_same_v<World, RawWorld>)
        world.world.stepSimulation(kDt, 0, kDt);
      else
        world.physics.step(kDt);
    }
    return &world;
  }();
  return *w;
}

void rawRays(benchmark::State& state, float length) {
  RawWorld& w = rayWorld<RawWorld>();
  const Layout& l = layout();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    Vec3 o = l.rayOrigins[i], d = l.rayDirections[i];
    i = (i + 1) & 4095;
    btVector3 from(o.x, o.y, o.z);
    // Bullet wants end points where the server takes a direction and a length. The two agree
    // because the directions have unit length.
    btVector3 to = from + btVector3(d.x, d.y, d.z) * length;
    // The callback remembers the closest hit so far, so each ray needs a new one.
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    w.world.rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  state.SetItemsProcessed(state.iterations());
  // Both worlds cast the same rays in the same order, so at equal iteration counts a clear gap
  // between the two percentages means they are not doing the same work.
  state.counters["hit%"] =
      100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void serverRays(benchmark::State& state, float length) {
  ServerWorld& w = rayWorld<ServerWorld>();
  const Layout& l = layout();
  size_t i = 0, hits = 0;
  RaycastHit hit;
  for (auto _ : state) {
    Vec3 o = l.rayOrigins[i], d = l.rayDirections[i];
    i = (i + 1) & 4095;
    hits += w.physics.raycast(o, d, length, hit);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit%"] =
      100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Ray30m_raw(benchmark::State& s) {
  rawRays(s, 30);
}
void BM_Ray30m_server(benchmark::State& s) {
  serverRays(s, 30);
}
void BM_Ray300m_raw(benchmark::State& s) {
  rawRays(s, 300);
}
void BM_Ray300m_server(benchmark::State& s) {
  serverRays(s, 300);
}

void BM_Step200Boxes_raw(benchmark::State& state) {
  RawWorld& w = stepWorld<RawWorld>();
  for (auto _ : state)
    w.world.stepSimulation(kDt, 0, kDt);
}
void BM_Step200Boxes_server(benchmark::State& state) {
  ServerWorld& w = stepWorld<ServerWorld>();
  for (auto _ : state) {
    w.physics.step(kDt);
    benchmark::DoNotOptimize(w.physics.events().events.data());
  }
}

BENCHMARK(BM_Ray30m_raw);
BENCHMARK(BM_Ray30m_server);
BENCHMARK(BM_Ray300m_raw);
BENCHMARK(BM_Ray300m_server);
BENCHMARK(BM_Step200Boxes_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step200Boxes_server)->Unit(benchmark::kMillisecond);

// Prints "server / raw" for every pair of runs after the usual table.
class RatioReporter : public wf::bench::MedianReporter {
 public:
  RatioReporter() : MedianReporter(Clock::Cpu) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    forEachRawTwin("_server", [](const std::string& base, double t, double raw) {
      // For example, 2.4 ms against 2.0 ms gives 1.200 and prints OVER. The unrounded ratio is
      // compared, so 1.1004 shows as 1.100 and is still OVER.
      double ratio = t / raw;
      std::printf("ratio %-22s server/raw = %.3f %s\n", base.c_str(), ratio,
                  ratio <= 1.1 ? "(within 1.1x)" : "(OVER 1.1x)");
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  return wf::bench::runBenchmarks(argc, argv, reporter, "0.3");
}
