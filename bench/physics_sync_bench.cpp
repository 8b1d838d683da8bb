// The physics layer as the game uses it, next to raw Bullet doing the same step in the same run:
// 200 crates asleep on the ground among 500 static boxes. The game's step is the physics system's
// (component sync before, pose write-back after, contact delivery to the crates' components);
// the raw twin steps an equal Bullet world and reads its contact manifolds. A second pair times
// the component sync and the contact delivery alone, against a raw loop over the same bodies and
// manifolds. Ratios to the raw twins are printed after the table.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "median_reporter.h"

namespace wf {
namespace {

constexpr float kDt = 1.0f / 50;
constexpr int kStaticBoxes = 500;
constexpr int kCrates = 200;
constexpr int kListeningCrates = 20;  // one crate in ten has a component that hears contacts
constexpr int kSettleSteps = 400;     // long enough for every crate to fall asleep
// The server averages friction 0.6 with 0.6; raw Bullet multiplies, so give it sqrt(0.6) each.
constexpr float kRawFriction = 0.7746f;

struct Layout {
  std::vector<Vec3> statics;  // centres of 2 x 3 x 2 m boxes standing on the ground
  std::vector<Vec3> crates;   // centres of 1 m crates resting on the ground
};

const Layout& layout() {
  static const Layout l = [] {
    Layout out;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> across(-95, 95);
    std::uniform_real_distribution<float> north(-85, 95);
    for (int i = 0; i < kStaticBoxes; ++i)
      out.statics.push_back({across(rng), 1.5f, north(rng)});
    // The crates stand in a clear strip on a loose grid, so they come to rest apart.
    for (int i = 0; i < kCrates; ++i)
      out.crates.push_back({-60 + 3.0f * (i % 40), 0.5f, -98.5f + 2.5f * (i / 40)});
    return out;
  }();
  return l;
}

// A crate's other parts: a component that hears nothing, and one that counts its stays.
class CrateLabel : public Component {
 public:
  WF_COMPONENT_AS(CrateLabel, "BenchCrateLabel");
};
class CrateListener : public Component {
 public:
  WF_COMPONENT_AS(CrateListener, "BenchCrateListener");
  void onContactStay(const Contact& contact) override { stays += contact.points.empty() ? 0 : 1; }
  long stays = 0;
};

// ---- the game's path ---------------------------------------------------------------------------

struct GameScene {
  World world;
  PhysicsSystem physics{world};
  std::vector<Rigidbody*> crates;

  GameScene() {
    registerPhysicsComponents();
    ClassRegistry::global().add<CrateLabel>();
    ClassRegistry::global().add<CrateListener>();
    SceneObject& ground = world.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {200, 1, 200};
    for (Vec3 p : layout().statics) {
      SceneObject& o = world.createObject("Box");
      o.transform().setPosition(p);
      o.addComponent<BoxCollider>().size = {2, 3, 2};
    }
    int i = 0;
    for (Vec3 p : layout().crates) {
      SceneObject& o = world.createObject("Crate");
      o.transform().setPosition(p);
      o.addComponent<CrateLabel>();
      o.addComponent<BoxCollider>();
      crates.push_back(&o.addComponent<Rigidbody>());
      if (i++ % (kCrates / kListeningCrates) == 0) o.addComponent<CrateListener>();
    }
    for (int s = 0; s < kSettleSteps; ++s)
      physics.physicsStep(kDt);
  }
  int sleeping() const {
    int n = 0;
    for (const Rigidbody* rb : crates)
      n += rb->sleeping;
    return n;
  }
};

GameScene& gameScene() {
  static GameScene scene;
  return scene;
}

// ---- raw Bullet --------------------------------------------------------------------------------

struct RawScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape groundShape{btVector3(100, 0.5f, 100)};
  btBoxShape staticShape{btVector3(1, 1.5f, 1)};
  btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> crates;
  // What a raw user keeps per crate: the pose it last wrote out.
  std::vector<btTransform> poses;

  RawScene() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    auto addStatic = [&](btCollisionShape* shape, Vec3 at) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape);
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      o->setFriction(kRawFriction);
      o->setActivationState(ISLAND_SLEEPING);
      world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      statics.push_back(std::move(o));
    };
    addStatic(&groundShape, {0, -0.5f, 0});
    for (Vec3 p : layout().statics)
      addStatic(&staticShape, p);
    btVector3 inertia;
    crateShape.calculateLocalInertia(1, inertia);
    for (Vec3 p : layout().crates) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &crateShape, inertia);
      info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
      info.m_friction = kRawFriction;
      info.m_angularDamping = 0.05f;
      auto rb = std::make_unique<btRigidBody>(info);
      world.addRigidBody(rb.get());
      crates.push_back(std::move(rb));
    }
    poses.resize(crates.size());
    for (int s = 0; s < kSettleSteps; ++s)
      step();
  }
  ~RawScene() {
    for (auto& b : crates)
      world.removeRigidBody(b.get());
    for (auto& o : statics)
      world.removeCollisionObject(o.get());
  }

  // The raw equivalents of the game's sync: poses of awake bodies out, touching points read.
  long syncAndReadContacts() {
    for (size_t i = 0; i < crates.size(); ++i)
      if (crates[i]->isActive()) poses[i] = crates[i]->getWorldTransform();
    long touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      for (int p = 0; p < m->getNumContacts(); ++p)
        touching += m->getContactPoint(p).getDistance() <= 0.01f;
    }
    return touching;
  }
  long step() {
    world.stepSimulation(kDt, 0, kDt);
    return syncAndReadContacts();
  }
  int sleeping() const {
    int n = 0;
    for (const auto& rb : crates)
      n += rb->getActivationState() == ISLAND_SLEEPING;
    return n;
  }
};

RawScene& rawScene() {
  static RawScene scene;
  return scene;
}

// ---- benchmarks --------------------------------------------------------------------------------

void BM_SleepingCratesStep_game(benchmark::State& state) {
  GameScene& g = gameScene();
  for (auto _ : state)
    g.physics.physicsStep(kDt);
  state.counters["asleep"] = g.sleeping();
}
void BM_SleepingCratesStep_raw(benchmark::State& state) {
  RawScene& r = rawScene();
  long touching = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(touching += r.step());
  state.counters["asleep"] = r.sleeping();
}

// The layer alone: the same step with the library's part taken out, against a raw loop over the
// same bodies and manifolds. The server's world is stepped once outside the timing so that
// there is a fresh event list to deliver each time.
void BM_SyncAndDelivery_game(benchmark::State& state) {
  GameScene& g = gameScene();
  for (auto _ : state) {
    state.PauseTiming();
    g.physics.server().step(kDt);
    state.ResumeTiming();
    g.physics.syncAndDeliver();
  }
}
void BM_SyncAndDelivery_raw(benchmark::State& state) {
  RawScene& r = rawScene();
  long touching = 0;
  for (auto _ : state) {
    state.PauseTiming();
    r.world.stepSimulation(kDt, 0, kDt);
    state.ResumeTiming();
    benchmark::DoNotOptimize(touching += r.syncAndReadContacts());
  }
}

BENCHMARK(BM_SleepingCratesStep_game)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SleepingCratesStep_raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncAndDelivery_game)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncAndDelivery_raw)->Unit(benchmark::kMicrosecond);

// Prints "game / raw" for every pair after the usual table.
class RatioReporter : public bench::MedianReporter {
 public:
  RatioReporter() : MedianReporter(Clock::Cpu) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    forEachRawTwin("_game", [](const std::string& base, double t, double raw) {
      std::printf("ratio %-24s game/raw = %.2f (%.1f us against %.1f us)\n", base.c_str(), t / raw,
                  t, raw);
    });
  }
};

}  // namespace
}  // namespace wf

int main(int argc, char** argv) {
  wf::RatioReporter reporter;
  return wf::bench::runBenchmarks(argc, argv, reporter, "0.3");
}
