// Agents on a mesh built from a scene's colliders: walking around an obstacle, stopping, a level
// without a mesh, and the per-level cache.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/world.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "registration/registration.h"
#include "support/game_run.h"

namespace wf {
namespace {

// Steps a bare World, PhysicsSystem and NavigationSystem by hand, without an Engine. A test places
// colliders, calls start() to create the navigation system, then rebuildNavMesh(); agents may be
// created before or after that, and frames() moves them.
class NavScene : public ::testing::Test {
 protected:
  World world;
  std::unique_ptr<PhysicsSystem> physics = std::make_unique<PhysicsSystem>(world);
  std::unique_ptr<NavigationSystem> nav;

  // The objects go first, while both systems built on the world still exist. Plain member
  // destruction runs in reverse order of declaration, so it would drop navigation and physics
  // before the world and its components.
  ~NavScene() override {
    world.clearQuietly();
    nav.reset();
    physics.reset();
  }

  // Kept apart from the fixture's construction so that a test can choose a cache directory, or
  // create agents before any navigation system exists. Must run before frames(), which
  // dereferences nav.
  void start(std::string cacheDir = {}) {
    nav = std::make_unique<NavigationSystem>(world, std::move(cacheDir));
  }
  // Each frame lasts 1/30 s, so frames(15) is half a second of simulated time. Navigation updates
  // after physics, starts and updates, so it sees what those changed in the same frame.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.beginFrame(1.0f / 30);
      world.runPhysics([this](float s) { physics->physicsStep(s); });
      world.runStarts();
      world.runUpdates();
      nav->update(world.clock().deltaTime);
      world.endFrame();
    }
  }
  // The position is the box's centre: a box 1 m high placed at y = -0.5 has its top at y = 0, the
  // height at which the tests put their agents.
  SceneObject& box(const std::string& name, Vec3 at, Vec3 size) {
    SceneObject& o = world.createObject(name);
    o.transform().setPosition(at);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  // A 20 x 20 m yard with a wall across the straight line from (-5, 0, 0) to (5, 0, 0).
  void yard() {
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    // Covers x from -0.5 to 0.5 and z from -4 to 4, so the ground stays open for 6 m beyond either
    // end.
    box("Wall", {0, 1, 0}, {1, 2, 8});
    SceneObject& zone = box("Zone", {-8, 0.5f, -8}, {2, 1, 2});
    zone.getComponent<BoxCollider>()->isTrigger = true;  // not walked on, not an obstacle
  }
  NavMeshAgent& agent(Vec3 at) {
    SceneObject& o = world.createObject("Walker");
    o.transform().setPosition(at);
    return o.addComponent<NavMeshAgent>();
  }
};

TEST_F(NavScene, AgentWalksAroundAWallFacesItsWayAndStopsWhenStopped) {
  yard();
  start();
  nav->rebuildNavMesh();
  ASSERT_TRUE(Navigation::hasMesh()) << nav->lastBuildError();
  NavMeshAgent& a = agent({-5, 0, 0});
  a.speed = 4;
  a.angularSpeed = 720;
  ASSERT_TRUE(a.setDestination({5, 0, 0}));
  // A third of a second at 4 m/s covers at most 1.3 m. The shortest way past a wall end is 2 *
  // sqrt(5^2 + 4^2) = 12.8 m, so more than 11 m must remain, while a straight line would be below
  // 10.
  frames(10);
  EXPECT_TRUE(a.hasPath());
  EXPECT_GT(a.remainingDistance(), 10.0f) << "the way round the wall is longer than 10 m";
  EXPECT_GT(a.velocity().length(), 1.0f);
  // 0.7 is the cosine of about 45 degrees, which allows the object to lag a little behind its
  // velocity while turning.
  EXPECT_GT(a.transform().forward().dot(a.velocity().normalized()), 0.7f)
      << "the object turns toward where it goes";

  float widest = 0;
  // Steps one frame at a time to catch the largest sideways distance on the way. The limit of 300
  // frames, 10 s, makes a stuck agent fail the check below instead of looping forever.
  for (int i = 0; i < 300 && distance(a.transform().position(), {5, 0, 0}) > 0.3f; ++i) {
    frames(1);
    widest = std::max(widest, std::abs(a.transform().position().z));
  }
  EXPECT_LT(distance(a.transform().position(), {5, 0, 0}), 0.3f);
  // The wall ends at z = 4; an agent that went straight through would stay near z = 0.
  EXPECT_GT(widest, 3.9f) << "went round the end of the wall";

  ASSERT_TRUE(a.setDestination({5, 0, 8}));
  frames(5);
  a.setStopped(true);
  frames(15);  // brakes
  // Taken only after the braking frames, so that the next half second measures standing still and
  // not the run-out.
  Vec3 held = a.transform().position();
  frames(15);
  EXPECT_LT(distance(a.transform().position(), held), 1e-3f);
  // The destination is accepted while stopped, but the agent may move only after
  // setStopped(false).
  ASSERT_TRUE(a.setDestination({-5, 0, 8}));
  EXPECT_TRUE(a.isStopped()) << "a new destination keeps the stopped flag";
  a.setStopped(false);
  frames(15);
  EXPECT_GT(distance(a.transform().position(), held), 0.5f);
}

// A trigger is the scene's sole collider, so the build has nothing to walk on. Agent calls and the
// static queries must then answer false or not found, and stepping frames must still work.
TEST_F(NavScene, WithoutWalkableCollidersAgentsAreOffMeshAndNothingFails) {
  SceneObject& zone = box("OnlyATrigger", {0, 0, 0}, {10, 1, 10});
  zone.getComponent<BoxCollider>()->isTrigger = true;
  start();
  nav->rebuildNavMesh();
  EXPECT_FALSE(Navigation::hasMesh());
  NavMeshAgent& a = agent({0, 0.5f, 0});
  EXPECT_FALSE(a.setDestination({3, 0, 0}));
  frames(10);
  EXPECT_FALSE(a.isOnNavMesh());
  EXPECT_FALSE(a.hasPath());
  EXPECT_FALSE(a.warp({1, 0, 1}));
  Vec3 out;
  EXPECT_FALSE(Navigation::nearestPoint({0, 0, 0}, &out));
  EXPECT_FALSE(Navigation::findPath({0, 0, 0}, {1, 0, 1}).found());
}

TEST_F(NavScene, RebuildPlacesExistingAgentsAndRecentringMovesThemWithTheMesh) {
  yard();
  // Created before the navigation system, so the rebuild has to pick up an agent that is already
  // in the world.
  NavMeshAgent& a = agent({-5, 0, -5});
  start();
  nav->rebuildNavMesh();
  frames(1);
  EXPECT_TRUE(a.isOnNavMesh());
  // The offset is added to positions: the agent goes from x = -5 to -706, and the mesh point (5,
  // 0, 5) becomes (-696, 0, 5).
  Physics::shiftOrigin({-701, 0, 0});
  frames(1);
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_NEAR(a.transform().position().x, -706, 0.05f);
  EXPECT_TRUE(Navigation::isOnMesh({-701 + 5, 0, 5}, 0.3f));
  // A straight 10 m walk along z, clear of the wall, whose near face is now at x = -701.5. It
  // shows that paths work on the moved mesh, not only point tests; 120 frames give it 4 s.
  ASSERT_TRUE(a.setDestination({-701 - 5, 0, 5}));
  frames(120);
  EXPECT_LT(distance(a.transform().position(), {-706, 0, 5}), 0.3f);
}

// Enemies spawned after the level's mesh was made join the crowd however many there are: the
// first room is for the agents present at the build, and the crowd grows past it.
TEST_F(NavScene, AgentsSpawnedPastTheCrowdsFirstRoomWalkToTheirTargets) {
  box("Ground", {0, -0.5f, 0}, {60, 1, 60});
  NavMeshAgent& first = agent({-20, 0, -20});
  start();
  nav->rebuildNavMesh();
  ASSERT_TRUE(Navigation::hasMesh()) << nav->lastBuildError();
  // Read straight after the build, when one agent exists, as the size that the later spawns must
  // exceed.
  const int room = nav->crowd().capacity();
  // Starts walking before the others appear, so the crowd grows while this agent has a path that
  // must survive.
  ASSERT_TRUE(first.setDestination({-20, 0, 20}));
  frames(10);
  std::vector<NavMeshAgent*> spawned;
  // With the first walker this makes room + 9 agents, nine more than fit at the build.
  for (int k = 0; k < room + 8; ++k)  // a 12 x n block of standing agents, 2 m apart
    spawned.push_back(&agent({-11.0f + 2.0f * (k % 12), 0, -24.0f + 2.0f * (k / 12)}));
  NavMeshAgent& last = *spawned.back();
  // The last agent stands in the block's front row, so its 25 m walk towards +z has no standing
  // agent ahead of it.
  const Vec3 goal = last.transform().position() + Vec3{0, 0, 25};
  ASSERT_TRUE(last.setDestination(goal)) << "the agent past the first room is in the crowd";
  // 14 s, enough for the 40 m walk of the first agent and the 25 m walk of the last.
  frames(30 * 14);
  EXPECT_GT(nav->crowd().capacity(), room);
  EXPECT_EQ(nav->crowd().agentCount(), room + 9);
  EXPECT_LT(distance(last.transform().position(), goal), 0.5f);
  EXPECT_LT(distance(first.transform().position(), {-20, 0, 20}), 0.5f)
      << "the agent walking when the crowd grew walked on";
  for (NavMeshAgent* a : spawned)
    EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(NavScene, TheMeshIsCachedPerLevel) {
  test::TempDir cache;
  yard();
  start(cache.path().string());
  nav->rebuildNavMesh();
  EXPECT_EQ(nav->lastCacheOutcome(), NavCacheOutcome::Built);
  // Colliders and settings are unchanged, so the file written by the first build must be found and
  // used.
  nav->rebuildNavMesh();
  EXPECT_EQ(nav->lastCacheOutcome(), NavCacheOutcome::Loaded);
  // The rebuild takes its settings from this component in the scene; the changed radius must lead
  // to a new build, not to the file made with the old one.
  NavMeshSettings& s = world.createObject("Settings").addComponent<NavMeshSettings>();
  s.agentRadius = 0.3f;
  nav->rebuildNavMesh();
  EXPECT_EQ(nav->lastCacheOutcome(), NavCacheOutcome::Built) << "other settings, other mesh";
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

// The whole run as the game makes it: content on disk, the engine's systems, a scene load.
TEST(NavigationInEngine, SceneLoadBuildsTheMeshAndGameJsonSetsLayerPairs) {
  // Must come before engine.start(), because the scene file names its components by type and they
  // have to be registered when it loads.
  registerAll();
  test::TempDir content, data;
  content.write("game.json", R"({"scenes": ["scenes/yard.json"], "physicsStep": 0.02,
    "physics": {"ignoreLayerPairs": [[4, 7]]}})");
  // Ghost tests a pair that still collides: its 1 m cube comes to rest on the ground with its
  // centre at y = 0.5. Ghost4 tests the ignored pair: Floor4's top is at y = 0.6, so the sphere of
  // radius 0.3 would rest at 0.9 if they met, but on the ground it rests at 0.3.
  content.write("scenes/yard.json", R"({"scene": "Yard", "objects": [
    {"name": "Ground", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Ghost", "layer": 7, "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [1, 1, 1]}},
                    {"type": "Rigidbody"}]},
    {"name": "Floor4", "layer": 4, "position": [5, 0.5, 5],
     "components": [{"type": "BoxCollider", "fields": {"size": [2, 0.2, 2]}}]},
    {"name": "Ghost4", "layer": 7, "position": [5, 2, 5],
     "components": [{"type": "SphereCollider", "fields": {"radius": 0.3}},
                    {"type": "Rigidbody"}]},
    {"name": "Walker", "position": [-5, 0, -5],
     "components": [{"type": "NavMeshAgent", "fields": {"speed": 5}}]}]})");
  EngineOptions options;
  options.headless = true;
  options.contentDir = content.path();
  options.dataDir = data.path();
  options.memoryPrefs = true;
  Engine engine(options);
  engine.ownSystem(std::make_unique<PhysicsSystem>(engine));
  auto& nav = engine.ownSystem(std::make_unique<NavigationSystem>(engine));
  std::string error;
  ASSERT_TRUE(engine.start(error)) << error;
  EXPECT_TRUE(Navigation::hasMesh()) << nav.lastBuildError();
  EXPECT_EQ(nav.lastCacheOutcome(), NavCacheOutcome::Built);
  auto* agent = engine.world().findObject("Walker")->getComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->setDestination({5, 0, -5}));
  // 4 s in all: the 10 m walk takes about 2 s at speed 5, and both falling bodies have time to
  // settle before their heights are checked.
  for (int i = 0; i < 240; ++i)
    engine.runFrame(1.0f / 60);
  EXPECT_LT(distance(agent->transform().position(), {5, 0, -5}), 0.3f);
  EXPECT_NEAR(engine.world().findObject("Ghost")->transform().position().y, 0.5f, 0.05f)
      << "layer 7 still meets layer 0";
  EXPECT_LT(engine.world().findObject("Ghost4")->transform().position().y, 0.5f)
      << "layers 4 and 7 do not meet: through the raised floor onto the ground";
}

}  // namespace
}  // namespace wf
