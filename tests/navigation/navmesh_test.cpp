// Navigation mesh: build errors, queries on a level with a wall, and the on-disk cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/navigation/navmesh.h"
#include "nav_level.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using test::wallLevel;
using test::wallLevelSettings;

// ---- build errors ------------------------------------------------------------------------------

struct BadBuild {
  // Used only in failure messages; the check itself rests on the other three fields.
  const char* name;
  NavInput input;
  NavBuildSettings settings;
  const char* expected;  // part of the error message
};

// Leaves the other settings at their defaults, so the cell size is the single thing wrong.
NavBuildSettings withCellSize(float cs) {
  NavBuildSettings s;
  s.cellSize = cs;
  return s;
}

// As withCellSize(), with the slope limit as the single fault.
NavBuildSettings withSlope(float slope) {
  NavBuildSettings s;
  s.maxSlope = slope;
  return s;
}

NavInput steepRamp() {
  NavInput in;  // a 60 degree ramp: nothing walkable at a 45 degree limit
  // 17.3 up over 10 along gives atan(1.73), about 60 degrees.
  test::addQuad(in, {0, 0, 0}, {10, 0, 0}, {10, 17.3f, 10}, {0, 17.3f, 10});
  return in;
}

// Each row breaks one rule, and its expected text ties the failure to that rule. With three
// vertices, index 3 is the first one out of range and -1 tests the other side.
TEST(NavMeshBuild, BadInputGivesAnErrorNotAMesh) {
  const BadBuild cases[] = {
      {"empty", {}, {}, "empty input"},
      {"no triangles", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}}, {}, "empty input"},
      {"index out of range", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}}, {}, "out of range"},
      {"negative index", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, -1, 2}}, {}, "out of range"},
      {"ragged triangles", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1}}, {}, "multiple of 3"},
      {"nan vertex", {{{0, NAN, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}}, {}, "not finite"},
      {"zero cell size", wallLevel(), withCellSize(0), "cell size"},
      {"slope out of range", wallLevel(), withSlope(95), "slope"},
      {"too steep", steepRamp(), {}, "nothing walkable"},
      {"too small for the agent",
       {{{0, 0, 0}, {0.4f, 0, 0}, {0.4f, 0, 0.4f}}, {0, 2, 1}},
       {},
       "nothing walkable"},
      {"too many cells",
       [] {
         NavInput in;
         // 50 km long: even with cells 1 m wide this would need 50,000 of them along x, so the
         // size has to be refused before the grid is made.
         test::addGround(in, 0, 0, 50000, 10);
         return in;
       }(),
       {},
       "too large"},
  };
  // A null result alone is not enough: the message must contain the expected part, otherwise a row
  // could pass by failing for another reason.
  for (const BadBuild& c : cases) {
    std::string error;
    EXPECT_EQ(NavMesh::build(c.input, c.settings, &error), nullptr) << c.name;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
  }
}

// ---- queries -----------------------------------------------------------------------------------

class WallLevel : public ::testing::Test {
 protected:
  // Built once and shared by the tests of this suite, which only query it. A test that changes the
  // mesh needs its own, as ShiftedOriginMovesEveryQuery does, or the tests after it would see the
  // change.
  static void SetUpTestSuite() {
    std::string error;
    mesh_ = NavMesh::build(wallLevel(), wallLevelSettings(), &error);
    ASSERT_NE(mesh_, nullptr) << error;
  }
  static void TearDownTestSuite() { mesh_.reset(); }
  static std::shared_ptr<NavMesh> mesh_;
};
std::shared_ptr<NavMesh> WallLevel::mesh_;

TEST_F(WallLevel, NearestPointSnapsToTheGround) {
  Vec3 p;
  // The second argument is how far to search along each axis. The ground lies 1.5 m below the
  // point, within the 2 m allowed; from 10 m up, further down, it is out of reach.
  ASSERT_TRUE(mesh_->nearestPoint({3, 1.5f, 4}, {1, 2, 1}, &p));
  EXPECT_NEAR(p.x, 3, 1e-3);
  EXPECT_NEAR(p.z, 4, 1e-3);
  // Heights are rounded to cells 0.2 m high, so the result may be about one cell off the true
  // ground.
  EXPECT_NEAR(p.y, 0, 0.25);
  // Inside the wall, the nearest walkable point is beside it, kept away by the agent radius.
  ASSERT_TRUE(mesh_->nearestPoint({0, 0, 0}, {2, 2, 2}, &p));
  // Half the wall's thickness plus the agent radius, less about one 0.3 m cell for rounding: at
  // least 0.69 m from the wall's centre line.
  EXPECT_GE(std::abs(p.x), 0.5f + 0.5f - 0.31f);
  EXPECT_FALSE(mesh_->nearestPoint({3, 10, 4}, {1, 2, 1}, &p)) << "too far above";
  EXPECT_FALSE(mesh_->nearestPoint({100, 0, 0}, {1, 2, 1}, &p));
}

// (0.7, 0, 3) is only 0.2 m from the wall's face at x = 0.5, inside the 0.5 m agent radius. x = 18
// lies in the gap between the ground, which ends at 15, and the platform, which starts at 20; x =
// 22 is on that platform.
TEST_F(WallLevel, OnMeshTest) {
  struct Case {
    Vec3 p;
    bool onMesh;
  } cases[] = {
      {{5, 0, 5}, true},      {{5, 0.5f, 5}, true},  {{-10, 0, -10}, true}, {{22, 0, 0}, true},
      {{0, 0, 0}, false},     {{0.7f, 0, 3}, false}, {{18, 0, 0}, false},   {{5, 6, 5}, false},
      {{14.9f, 0, 0}, false},  // within the agent radius of the ground's edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(mesh_->isOnMesh(c.p), c.onMesh) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(WallLevel, PathGoesAroundTheWall) {
  const Vec3 from{-5, 0, 0}, to{5, 0, 0};
  NavPath path = mesh_->findPath(from, to);
  ASSERT_EQ(path.status, PathStatus::Complete);
  // The start, at least one turn at the wall's end, and the goal.
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(distance(path.corners.front(), from), 0, 0.3);
  EXPECT_NEAR(distance(path.corners.back(), to), 0, 0.3);
  bool passesAnEnd = false;
  for (const Vec3& c : path.corners)
    passesAnEnd |= std::abs(c.z) >= 8.0f;
  EXPECT_TRUE(passesAnEnd);
  // Around an end: at least 2 * sqrt(5^2 + 8^2) = 18.9 m instead of 10.
  EXPECT_GT(path.length(), 18.8f);
  // A route that keeps the agent radius from the wall, through (-1, 8.5) and (1, 8.5), is about
  // 20.8 m long. The limit lets that pass but not a wide detour.
  EXPECT_LT(path.length(), 21.0f);
  // No leg crosses the wall.
  for (std::size_t i = 1; i < path.corners.size(); ++i) {
    const Vec3 a = path.corners[i - 1], b = path.corners[i];
    // Looks only at legs whose ends lie on different sides of x = 0. The signs then differ, so a.x
    // - b.x below cannot be zero.
    if ((a.x < 0) != (b.x < 0)) {
      // The fraction of the leg at which x reaches 0: from x = -1 to x = 3 it is -1 / -4 = 0.25.
      // The next line takes z at that point, which must lie beyond the wall's end at 8.
      const float t = a.x / (a.x - b.x);
      EXPECT_GT(std::abs(a.z + (b.z - a.z) * t), 8.0f);
    }
  }
}

// Both ends are on the mesh but not connected, which gives Partial with corners up to the closest
// reachable place. That differs from Invalid, where an end is not on the mesh at all.
TEST_F(WallLevel, PathToAnUnreachablePlatformIsPartial) {
  NavPath path = mesh_->findPath({-5, 0, 0}, {22, 0, 0});
  ASSERT_EQ(path.status, PathStatus::Partial);
  EXPECT_TRUE(path.partial());
  EXPECT_NEAR(path.corners.back().x, 15 - 0.5f, 0.4f) << "ends at the near edge of the gap";
}

// Either end may be the bad one: x = 100 is far past the platform's edge at 24. A NaN coordinate
// must be refused in the same way, and an invalid path carries no corners.
TEST_F(WallLevel, PathFromOrToNowhereIsInvalid) {
  EXPECT_EQ(mesh_->findPath({-5, 0, 0}, {100, 0, 0}).status, PathStatus::Invalid);
  EXPECT_EQ(mesh_->findPath({100, 0, 0}, {5, 0, 0}).status, PathStatus::Invalid);
  EXPECT_TRUE(mesh_->findPath({100, 0, 0}, {5, 0, 0}).corners.empty());
  EXPECT_EQ(mesh_->findPath({NAN, 0, 0}, {5, 0, 0}).status, PathStatus::Invalid);
}

// True means that the line is free and hit is its end; false means that it was blocked and hit is
// where. The blocked ray stops at x = -1, the wall's face at -0.5 less the agent radius, give or
// take a cell. At z = 10 the ray passes beyond the wall's end.
TEST_F(WallLevel, RaycastStopsAtTheWall) {
  Vec3 hit;
  EXPECT_FALSE(mesh_->raycast({-5, 0, 0}, {5, 0, 0}, &hit));
  EXPECT_NEAR(hit.x, -1.0f, 0.35f);
  EXPECT_TRUE(mesh_->raycast({-5, 0, 10}, {5, 0, 10}, &hit));
  EXPECT_NEAR(hit.x, 5, 1e-4);
}

TEST_F(WallLevel, ShiftedOriginMovesEveryQuery) {
  std::string error;
  // A mesh of its own, since the shift changes it in place; the shared one stays as the reference
  // for the bounds below.
  auto mesh = NavMesh::build(wallLevel(), wallLevelSettings(), &error);
  ASSERT_NE(mesh, nullptr);
  // The offset is subtracted here: a point at x = 5 moves to 5 - 100 = -95. Physics::shiftOrigin
  // in nav_agent_test.cpp takes the opposite sign and adds its offset.
  mesh->shiftOrigin({100, 0, 50});
  // The wall that stood at x = 0 now stands at x = -100.
  EXPECT_FALSE(mesh->isOnMesh({-100, 0, -50}));
  EXPECT_TRUE(mesh->isOnMesh({-95, 0, -50}));
  NavPath path = mesh->findPath({-105, 0, -50}, {-95, 0, -50});
  ASSERT_EQ(path.status, PathStatus::Complete);
  EXPECT_NEAR(path.corners.back().x, -95, 0.3);
  EXPECT_GT(path.length(), 18.8f);
  EXPECT_NEAR(mesh->boundsMin().x, mesh_->boundsMin().x - 100, 1e-3);
}

// ---- cache -------------------------------------------------------------------------------------

class NavCache : public ::testing::Test {
 protected:
  // The directory carries the test's name, so tests don't share cache files. Removing it first
  // clears what an aborted run may have left, which would otherwise turn an expected Built into
  // Loaded.
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("wf_navcache_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Asks NavMesh for the name instead of repeating the scheme, so it points at the file that
  // load() writes.
  fs::path file() const { return dir_ / NavMesh::cacheFileName(wallLevel(), wallLevelSettings()); }
  // Always uses the same level and settings, so whether it builds or reads depends only on what is
  // in dir_; cacheOutcome() on the result tells which.
  std::shared_ptr<NavMesh> load() {
    std::string error;
    auto mesh = NavMesh::buildOrLoad(wallLevel(), wallLevelSettings(), dir_.string(), &error);
    EXPECT_NE(mesh, nullptr) << error;
    return mesh;
  }
  // The loaded mesh answers like the built one.
  static void expectWorks(const NavMesh& mesh) {
    // The length shows that the wall is part of the mesh: a path straight across would be 10 m.
    NavPath path = mesh.findPath({-5, 0, 0}, {5, 0, 0});
    EXPECT_EQ(path.status, PathStatus::Complete);
    EXPECT_GT(path.length(), 18.8f);
  }
  fs::path dir_;
};

TEST_F(NavCache, SecondBuildLoadsTheFile) {
  auto first = load();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cacheOutcome(), NavCacheOutcome::Built);
  ASSERT_TRUE(fs::exists(file()));
  auto second = load();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->cacheOutcome(), NavCacheOutcome::Loaded);
  EXPECT_EQ(second->polygonCount(), first->polygonCount());
  expectWorks(*second);
}

TEST_F(NavCache, KeyDependsOnInputAndSettings) {
  NavInput moved = wallLevel();
  // One centimetre on a single vertex is enough to change the name.
  moved.vertices[0].x += 0.01f;
  NavBuildSettings wider = wallLevelSettings();
  wider.agentRadius = 0.6f;
  const std::string base = NavMesh::cacheFileName(wallLevel(), wallLevelSettings());
  // Equal input must give an equal name on every call, or the cache would never be hit.
  EXPECT_EQ(base, NavMesh::cacheFileName(wallLevel(), wallLevelSettings()));
  EXPECT_NE(base, NavMesh::cacheFileName(moved, wallLevelSettings()));
  EXPECT_NE(base, NavMesh::cacheFileName(wallLevel(), wider));
}

TEST_F(NavCache, DamagedFileIsRebuiltAndOverwritten) {
  // Each damage is applied to a good cache file; the next load must rebuild and repair it.
  struct Damage {
    const char* name;
    void (*apply)(const fs::path&);
  } damages[] = {
      {"flipped byte in the data",
       [](const fs::path& p) {
         // Opening for both reading and writing keeps the contents; output alone would truncate
         // the file.
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(200);
         char c = 0;
         f.read(&c, 1);
         // XOR with a nonzero value changes the byte whatever it was, so the damage is certain.
         c = static_cast<char>(c ^ 0x5a);
         // The read moved the position on by one, and a file stream needs a seek between reading
         // and writing.
         f.seekp(200);
         f.write(&c, 1);
       }},
      {"truncated", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
      {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
      {"garbage",
       [](const fs::path& p) {
         std::ofstream f(p, std::ios::binary | std::ios::trunc);
         f << std::string(5000, 'x');
       }},
      {"stale: written for another level",
       [](const fs::path& p) {
         // A well-formed mesh of another level, copied under this level's file name. Neither the
         // name nor damage to the data gives it away, so the loader has to compare what the file
         // says it was built for.
         NavInput other;
         test::addGround(other, -5, -5, 5, 5);
         // Lies inside dir_, so TearDown removes it too.
         const auto otherDir = p.parent_path() / "other";
         auto mesh = NavMesh::buildOrLoad(other, wallLevelSettings(), otherDir.string());
         fs::copy_file(otherDir / NavMesh::cacheFileName(other, wallLevelSettings()), p,
                       fs::copy_options::overwrite_existing);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Makes sure that a good file is there to damage: the first round creates it, later ones find
    // the file repaired by the round before.
    ASSERT_NE(load(), nullptr);
    d.apply(file());
    auto rebuilt = load();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->cacheOutcome(), NavCacheOutcome::RebuiltBadCache);
    expectWorks(*rebuilt);
    auto again = load();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cacheOutcome(), NavCacheOutcome::Loaded) << "the file was repaired";
  }
}

TEST_F(NavCache, UnwritableCacheStillGivesAMesh) {
  // The parent must exist so that the next line can create a plain file at dir_ itself, which
  // keeps a cache directory from being made there.
  fs::create_directories(dir_.parent_path());
  { std::ofstream(dir_) << "a file where the directory should be"; }
  std::string error;
  auto mesh = NavMesh::buildOrLoad(wallLevel(), wallLevelSettings(), dir_.string(), &error);
  ASSERT_NE(mesh, nullptr) << error;
  // A failed write costs only the cache: the caller still gets the mesh, and the outcome reports
  // the failure.
  EXPECT_EQ(mesh->cacheOutcome(), NavCacheOutcome::BuiltWriteFailed);
  fs::remove(dir_);
}

TEST_F(NavCache, BadInputIsAnErrorEvenWithACache) {
  std::string error;
  // Empty input has to fail with the same message as a plain build, without the cache path hiding
  // it.
  EXPECT_EQ(NavMesh::buildOrLoad({}, wallLevelSettings(), dir_.string(), &error), nullptr);
  EXPECT_NE(error.find("empty input"), std::string::npos);
}

}  // namespace
}  // namespace wf
