// When a scene gets its navigation mesh and where the mesh comes from: made once the scene has run
// its first frame (so geometry spawned by a start hook is walkable), not at all for a scene
// without navigation content, and read from a baked mesh in the content when one matches.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "support/game_run.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Raises a walkable platform from its start hook, as the gameplay controller spawns a level.
class PlatformSpawner : public Component {
 public:
  WF_COMPONENT(PlatformSpawner);
  void onStart() override {
    SceneObject& platform = world().createObject("Platform");
    platform.transform().setPosition({20, 1.5f, 0});
    platform.addComponent<BoxCollider>().size = {6, 0.2f, 6};
  }
};

class SceneMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    registerPhysicsComponents();
    registerNavigationComponents();
    ClassRegistry::global().add<PlatformSpawner>();
  }
  // A one-scene game: a 30 m ground (with navigation settings when asked) and the spawner.
  void writeGame(bool navigation) {
    content.write("game.json", R"({"scenes": ["scenes/yard.json"]})");
    content.write("scenes/yard.json", std::string(R"({"scene": "Yard", "objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [30, 1, 30]}})") +
                                          (navigation ? R"(, {"type": "NavMeshSettings"})" : "") +
                                          R"(]},
      {"name": "Spawner", "components": [{"type": "PlatformSpawner"}]}]})");
  }
  // buildMesh false: the run only reads the mesh's input, as the baking tool does.
  std::unique_ptr<Engine> run(bool buildMesh = true) {
    EngineOptions options;
    options.headless = true;
    options.contentDir = content.path();
    options.dataDir = data.path();
    options.memoryPrefs = true;
    auto engine = std::make_unique<Engine>(options);
    engine->ownSystem(std::make_unique<PhysicsSystem>(*engine));
    nav = &engine->ownSystem(std::make_unique<NavigationSystem>(*engine));
    nav->setBuildAfterSceneChange(buildMesh);
    std::string error;
    EXPECT_TRUE(engine->start(error)) << error;
    return engine;
  }
  bool cacheWritten() const {
    std::error_code ec;
    return fs::exists(data.path() / "navcache", ec) && !fs::is_empty(data.path() / "navcache", ec);
  }
  test::TempDir content, data;
  NavigationSystem* nav = nullptr;
};

TEST_F(SceneMesh, IsMadeAfterTheFirstFrameWithWhatItsStartHooksSpawned) {
  writeGame(true);
  auto engine = run();
  EXPECT_FALSE(nav->mesh()) << "nothing is built while the scene loads";
  engine->runFrame(1.0f / 60);
  ASSERT_TRUE(nav->mesh()) << nav->lastBuildError();
  EXPECT_EQ(nav->lastCacheOutcome(), NavCacheOutcome::Built);
  EXPECT_TRUE(Navigation::isOnMesh({20, 1.6f, 0}, 0.5f)) << "the spawned platform is walkable";
  EXPECT_TRUE(Navigation::isOnMesh({-5, 0, 5}, 0.5f));
  EXPECT_TRUE(log::contains("Yard: building the mesh of 38 x 30 m")) << "a cold build says so";
}

TEST_F(SceneMesh, IsNotBuiltForASceneWithoutNavigationContent) {
  writeGame(false);
  auto engine = run();
  for (int i = 0; i < 3; ++i)
    engine->runFrame(1.0f / 60);
  EXPECT_FALSE(Navigation::hasMesh());
  EXPECT_EQ(nav->lastBuildError(), "the scene has no navigation content");
  EXPECT_FALSE(cacheWritten());
}

TEST_F(SceneMesh, ComesFromTheBakedMeshThatMatchesTheLevelElseFromTheCache) {
  writeGame(true);
  NavInput input;
  NavBuildSettings settings;
  {
    auto engine = run(false);
    engine->runFrame(1.0f / 60);
    nav->gatherInput(input, settings);
    EXPECT_FALSE(nav->mesh());
  }
  std::string error;
  fs::create_directories(content.path() / "navmesh");
  ASSERT_TRUE(
      NavMesh::bake(input, settings, (content.path() / "navmesh/yard.navmesh").string(), &error))
      << error;
  {
    auto engine = run();
    engine->runFrame(1.0f / 60);
    EXPECT_EQ(nav->lastCacheOutcome(), NavCacheOutcome::LoadedBaked);
    EXPECT_TRUE(Navigation::isOnMesh({20, 1.6f, 0}, 0.5f));
    EXPECT_FALSE(cacheWritten()) << "a baked mesh needs no run-time cache";
  }
  // Other geometry: the baked mesh no longer matches, and the run-time cache takes over.
  content.write("scenes/yard.json", R"({"scene": "Yard", "objects": [
    {"name": "Ground", "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}, {"type": "NavMeshSettings"}]}]})");
  for (NavCacheOutcome expected : {NavCacheOutcome::Built, NavCacheOutcome::Loaded}) {
    auto engine = run();
    engine->runFrame(1.0f / 60);
    EXPECT_EQ(nav->lastCacheOutcome(), expected);
  }
}

}  // namespace
}  // namespace wf
