// Crowd agents on the wall level: paths around the wall, stop and resume, parameters, ids,
// enable, warp, off-mesh agents and a level without a mesh.
#include <gtest/gtest.h>

#include "engine/navigation/crowd.h"
#include "engine/navigation/navmesh.h"
#include "nav_level.h"

namespace wf {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Built on the first call and then shared by the tests, since they only read it. Anything that
// moves the mesh needs its own copy, as the origin shift test has.
std::shared_ptr<NavMesh> wallMesh() {
  static std::shared_ptr<NavMesh> mesh = [] {
    std::string error;
    auto m = NavMesh::build(test::wallLevel(), test::wallLevelSettings(), &error);
    EXPECT_NE(m, nullptr) << error;
    return m;
  }();
  return mesh;
}

// Leaves out height, because an agent's y on the mesh need not match the goal's exactly.
float horizontalDistance(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// The wall is centred on the origin, one unit thick in x and 16 long in z. The bounds are strict:
// x = 0.4, z = 7.9 is inside, while x = 0.5 is not.
bool insideWall(Vec3 p) {
  return std::abs(p.x) < 0.5f && std::abs(p.z) < 8.0f;
}

class CrowdOnWallLevel : public ::testing::Test {
 protected:
  CrowdOnWallLevel() : crowd_(wallMesh()) {}
  // Steps the crowd; returns false if the agent ever entered the wall.
  bool run(float seconds) {
    // Adding a half before the cast rounds to whole steps, so 0.25 s is 15 updates even if the
    // division lands just below 15. Once false, the result stays false, but the stepping goes on
    // to the end.
    bool clear = true;
    for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) {
      crowd_.update(kDt);
      for (AgentId id : watched_)
        clear &= !insideWall(crowd_.position(id));
    }
    return clear;
  }
  // Agents added here are watched by run(); those added to crowd_ directly would not be.
  AgentId add(Vec3 at, AgentParams params = {}) {
    AgentId id = crowd_.addAgent(at, params);
    watched_.push_back(id);
    return id;
  }
  Crowd crowd_;
  // Ids are not taken out on removal. A removed id reads as position zero, which lies in the wall,
  // so run() would report false after a removal.
  std::vector<AgentId> watched_;
};

TEST_F(CrowdOnWallLevel, AgentWalksAroundTheWallToItsDestination) {
  const Vec3 goal{5, 0, 0};
  AgentId id = add({-5, 0, 0});
  ASSERT_TRUE(id);
  EXPECT_TRUE(crowd_.isOnMesh(id));
  ASSERT_TRUE(crowd_.setDestination(id, goal));
  EXPECT_TRUE(crowd_.hasDestination(id));
  // The destination is known at once, but the path is only asked for after an update.
  crowd_.update(kDt);
  EXPECT_TRUE(crowd_.hasPath(id));
  EXPECT_FALSE(crowd_.isPathPartial(id));
  // Measured along the path, not straight through the wall.
  float remaining = crowd_.remainingDistance(id);
  // The straight line is 10 long. Round a wall end at z = 8 it is about 9.2 + 1 + 9.2 = 19.4, so a
  // value above 18.5 can only be the way round.
  EXPECT_GT(remaining, 18.5f);
  for (int second = 0; second < 5; ++second) {
    ASSERT_TRUE(run(1.0f));
    const float now = crowd_.remainingDistance(id);
    EXPECT_LT(now, remaining - 2.0f) << "after " << second + 1 << " s";
    remaining = now;
  }
  ASSERT_TRUE(run(6.0f));
  EXPECT_LT(horizontalDistance(crowd_.position(id), goal), 0.3f);
  EXPECT_LT(crowd_.remainingDistance(id), 0.3f);
  EXPECT_LT(crowd_.velocity(id).length(), 0.1f);
}

TEST_F(CrowdOnWallLevel, StoppedAgentStandsStillAndKeepsStoppedOnNewDestination) {
  AgentId id = add({-5, 0, 0});
  ASSERT_TRUE(crowd_.setDestination(id, {5, 0, 0}));
  run(1.0f);
  // The agent must really be moving, or stopping it would prove nothing.
  ASSERT_GT(crowd_.velocity(id).length(), 1.0f);
  crowd_.setStopped(id, true);
  // Read with no update in between, which is what shows the halt is immediate.
  EXPECT_EQ(crowd_.velocity(id), Vec3{}) << "stops at once, not after braking";
  const Vec3 at = crowd_.position(id);
  run(1.0f);
  EXPECT_EQ(crowd_.velocity(id), Vec3{});
  EXPECT_LT(distance(crowd_.position(id), at), 1e-4f);
  // A new destination each frame (as a driver script does) does not resume it.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(crowd_.setDestination(id, {-5, 0, 5}));
    crowd_.update(kDt);
  }
  EXPECT_TRUE(crowd_.isStopped(id));
  EXPECT_LT(distance(crowd_.position(id), at), 1e-4f);
  EXPECT_TRUE(crowd_.hasPath(id)) << "the path is planned while stopped";
  crowd_.setStopped(id, false);
  ASSERT_TRUE(run(10.0f));
  EXPECT_LT(horizontalDistance(crowd_.position(id), {-5, 0, 5}), 0.3f);
}

TEST_F(CrowdOnWallLevel, SpeedAndAccelerationLimitMotion) {
  AgentParams slow;
  slow.speed = 2.0f;
  slow.acceleration = 4.0f;
  // The lane at z = -12 runs clear of the wall, which ends at z = -8, so the walk is a straight
  // line along x.
  AgentId id = add({-10, 0, -12}, slow);
  ASSERT_TRUE(crowd_.setDestination(id, {10, 0, -12}));
  run(0.25f);
  EXPECT_LE(crowd_.velocity(id).length(), 4.0f * 0.25f + 0.05f) << "acceleration bounds speed";
  run(1.75f);
  // At 4 units/s² the speed of 2 is reached after 0.5 s, well within the 2 s run so far.
  EXPECT_NEAR(crowd_.velocity(id).length(), 2.0f, 0.05f);
  const Vec3 before = crowd_.position(id);
  run(1.0f);
  EXPECT_NEAR(distance(crowd_.position(id), before), 2.0f, 0.05f);
  crowd_.setSpeed(id, 5.0f);
  EXPECT_EQ(crowd_.speed(id), 5.0f);
  // Going from 2 to 5 takes 3 / 4 = 0.75 s, so one second is enough.
  run(1.0f);
  EXPECT_NEAR(crowd_.velocity(id).length(), 5.0f, 0.05f);
  // Speed 0 halts it but it is not "stopped".
  crowd_.setSpeed(id, 0.0f);
  // Braking from 5 at 4 units/s² would take 1.25 s, longer than the run below; at 100 it takes
  // 0.05 s.
  crowd_.setAcceleration(id, 100.0f);
  run(0.5f);
  EXPECT_LT(crowd_.velocity(id).length(), 1e-3f);
  EXPECT_FALSE(crowd_.isStopped(id));
}

TEST_F(CrowdOnWallLevel, FacingTurnsTowardTravelAtTheAngularSpeed) {
  AgentParams p;
  p.angularSpeed = 90.0f;
  // High acceleration puts the velocity along +x almost at once, so the turn rate alone sets the
  // yaw.
  p.acceleration = 100.0f;
  AgentId id = add({-10, 0, -12}, p);
  EXPECT_EQ(crowd_.facingYaw(id), 0.0f) << "starts facing +z";
  ASSERT_TRUE(crowd_.setDestination(id, {10, 0, -12}));  // travel along +x: yaw 90
  run(0.5f);
  EXPECT_NEAR(crowd_.facingYaw(id), 45.0f, 3.0f);
  // Another second at 90 degrees/s would reach 135; the turn has to end at the direction of
  // travel.
  run(1.0f);
  EXPECT_NEAR(crowd_.facingYaw(id), 90.0f, 1.0f);
  // Still travelling along +x: from 170 degrees the short way back to 90 is downward.
  crowd_.setFacingYaw(id, 170.0f);
  run(0.5f);
  // 170 - 45 = 125; turning the long way would have given 215.
  EXPECT_NEAR(crowd_.facingYaw(id), 125.0f, 3.0f);
}

TEST_F(CrowdOnWallLevel, StoppingDistanceHaltsShortOfTheDestination) {
  AgentParams p;
  p.stoppingDistance = 2.0f;
  AgentId id = add({-10, 0, -12}, p);
  ASSERT_TRUE(crowd_.setDestination(id, {0, 0, -12}));
  run(8.0f);
  const float left = horizontalDistance(crowd_.position(id), {0, 0, -12});
  EXPECT_NEAR(left, 2.0f, 0.1f) << "brakes to rest at the stopping distance";
  EXPECT_LT(crowd_.velocity(id).length(), 0.05f);
  // Moving the destination away starts it again.
  ASSERT_TRUE(crowd_.setDestination(id, {10, 0, -12}));
  // The agent rests near x = -2, now 12 from the goal and outside the stopping distance, so it
  // sets off again without any other call.
  run(8.0f);
  EXPECT_NEAR(horizontalDistance(crowd_.position(id), {10, 0, -12}), 2.0f, 0.1f);
}

TEST_F(CrowdOnWallLevel, RemovedIdsAreRejectedAndSlotsReused) {
  AgentId a = add({-5, 0, 0});
  crowd_.removeAgent(a);
  EXPECT_FALSE(crowd_.isValid(a));
  AgentId b = add({5, 0, 5});
  // An id is a slot index plus a generation: the slot is used again, and only the generation tells
  // the old holder from the new one.
  EXPECT_EQ(b.index, a.index);
  EXPECT_NE(b.generation, a.generation);
  // The stale id reaches nothing, least of all the new agent.
  EXPECT_FALSE(crowd_.setDestination(a, {0, 0, 10}));
  crowd_.setStopped(a, true);
  crowd_.setSpeed(a, 99);
  // A second removal of the same id must not free the slot that now belongs to b; the count of 1
  // below confirms it.
  crowd_.removeAgent(a);
  EXPECT_TRUE(crowd_.isValid(b));
  EXPECT_FALSE(crowd_.isStopped(b));
  EXPECT_NE(crowd_.speed(b), 99);
  EXPECT_EQ(crowd_.position(a), Vec3{});
  EXPECT_EQ(crowd_.agentCount(), 1);
  EXPECT_FALSE(crowd_.isValid(AgentId{}));
}

TEST(Crowd, CapacityCountsEnabledAgents) {
  CrowdSettings settings;
  settings.maxAgents = 2;
  Crowd crowd(wallMesh(), settings);
  AgentId a = crowd.addAgent({-5, 0, 0});
  AgentId b = crowd.addAgent({5, 0, 0});
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(crowd.addAgent({5, 0, 5})) << "full";
  // Disabling an agent frees its place while its id stays valid. Then c takes that place, so a
  // cannot be enabled until c is removed.
  ASSERT_TRUE(crowd.setEnabled(a, false));
  AgentId c = crowd.addAgent({5, 0, 5});
  EXPECT_TRUE(c);
  EXPECT_FALSE(crowd.setEnabled(a, true)) << "no room to come back";
  EXPECT_FALSE(crowd.isEnabled(a));
  crowd.removeAgent(c);
  EXPECT_TRUE(crowd.setEnabled(a, true));
}

// Agents past the first capacity are taken in: the crowd is made again larger and the agents
// already walking carry on along their paths without a stop.
TEST(Crowd, AFullCrowdGrowsAndEveryAgentReachesItsGoal) {
  CrowdSettings settings;
  settings.initialCapacity = 2;
  Crowd crowd(wallMesh(), settings);
  struct Walk {
    Vec3 from, to;
    AgentId id;
  };
  std::vector<Walk> walks = {{{-5, 0, 0}, {5, 0, 0}, {}},
                             {{-10, 0, -12}, {10, 0, -12}, {}},
                             {{5, 0, 5}, {-5, 0, 5}, {}},
                             {{10, 0, 12}, {-10, 0, 12}, {}},
                             {{-10, 0, 12}, {-10, 0, -12}, {}}};
  // Takes the walk by reference because the id is stored in it for the checks that follow.
  auto start = [&](Walk& w) {
    w.id = crowd.addAgent(w.from);
    ASSERT_TRUE(w.id);
    ASSERT_TRUE(crowd.setDestination(w.id, w.to));
  };
  start(walks[0]);
  start(walks[1]);
  EXPECT_EQ(crowd.capacity(), 2);
  for (int i = 0; i < 60; ++i)
    crowd.update(kDt);
  // Recorded just before the crowd grows. No update runs until the comparisons are done, so
  // velocity and position can be tested for exact equality.
  const Vec3 velocity = crowd.velocity(walks[0].id);
  const Vec3 position = crowd.position(walks[0].id);
  const float remaining = crowd.remainingDistance(walks[0].id);
  ASSERT_GT(velocity.length(), 1.0f);

  for (std::size_t k = 2; k < walks.size(); ++k)
    start(walks[k]);
  // The third agent takes the capacity from 2 to 4, the fifth from 4 to 8.
  EXPECT_EQ(crowd.capacity(), 8) << "doubled twice";
  EXPECT_EQ(crowd.agentCount(), 5);
  EXPECT_EQ(crowd.velocity(walks[0].id), velocity) << "motion carried across";
  EXPECT_EQ(crowd.position(walks[0].id), position);
  EXPECT_TRUE(crowd.hasPath(walks[0].id));
  EXPECT_FALSE(crowd.pathPending(walks[0].id)) << "the path carried across, not planned again";
  EXPECT_NEAR(crowd.remainingDistance(walks[0].id), remaining, 0.01f);

  bool clear = true;
  // 14 seconds have to cover the longest walk, 24 units along x = -10.
  for (int i = 0; i < 60 * 14; ++i) {
    crowd.update(kDt);
    for (const Walk& w : walks)
      clear &= !insideWall(crowd.position(w.id));
  }
  EXPECT_TRUE(clear) << "no agent crossed the wall";
  for (const Walk& w : walks)
    EXPECT_LT(horizontalDistance(crowd.position(w.id), w.to), 0.3f)
        << "from " << w.from.x << ", " << w.from.z;
}

TEST_F(CrowdOnWallLevel, DisabledAgentStaysAndResumesItsDestination) {
  AgentId id = add({-10, 0, -12});
  ASSERT_TRUE(crowd_.setDestination(id, {10, 0, -12}));
  run(1.0f);
  ASSERT_TRUE(crowd_.setEnabled(id, false));
  const Vec3 at = crowd_.position(id);
  run(1.0f);
  EXPECT_EQ(crowd_.position(id), at);
  EXPECT_EQ(crowd_.velocity(id), Vec3{});
  EXPECT_FALSE(crowd_.setDestination(id, {0, 0, 0})) << "a disabled agent takes no orders";
  ASSERT_TRUE(crowd_.setEnabled(id, true));
  EXPECT_LT(distance(crowd_.position(id), at), 0.05f);
  // No new order is given after enabling, so arriving at the first goal shows that it was kept and
  // that the refused one left no trace.
  run(8.0f);
  EXPECT_LT(horizontalDistance(crowd_.position(id), {10, 0, -12}), 0.3f);
}

TEST_F(CrowdOnWallLevel, WarpTeleportsAndPlansAgain) {
  AgentId id = add({-10, 0, -12});
  ASSERT_TRUE(crowd_.setDestination(id, {10, 0, 12}));
  run(0.5f);
  ASSERT_TRUE(crowd_.warp(id, {8, 0.5f, 8}));
  EXPECT_LT(horizontalDistance(crowd_.position(id), {8, 0, 8}), 1e-3f);
  EXPECT_NEAR(crowd_.position(id).y, 0, 0.25f) << "snapped to the ground";
  EXPECT_EQ(crowd_.velocity(id), Vec3{});
  crowd_.update(kDt);
  // From (8, 8) the goal is about 4.5 away, while the path from the old place was over 20 long, so
  // this shows the path was planned anew.
  EXPECT_LT(crowd_.remainingDistance(id), 6.0f);
  run(3.0f);
  EXPECT_LT(horizontalDistance(crowd_.position(id), {10, 0, 12}), 0.3f);
  // Off the mesh: the agent is parked where it was put and goes nowhere.
  EXPECT_FALSE(crowd_.warp(id, {100, 0, 100}));
  // A failed warp still moves the agent. Only a later warp onto the mesh makes it usable again, as
  // the end of the test shows.
  EXPECT_FALSE(crowd_.isOnMesh(id));
  EXPECT_FALSE(crowd_.setDestination(id, {5, 0, 5}));
  run(0.5f);
  EXPECT_EQ(crowd_.position(id), (Vec3{100, 0, 100}));
  ASSERT_TRUE(crowd_.warp(id, {5, 0, 5}));
  EXPECT_TRUE(crowd_.isOnMesh(id));
}

TEST_F(CrowdOnWallLevel, AgentPlacedOffTheMeshIsInert) {
  AgentId id = add({60, 0, 60});
  // Being valid and being on the mesh are separate: an agent placed off the mesh still gets a
  // working id, but it refuses destinations.
  ASSERT_TRUE(id);
  EXPECT_FALSE(crowd_.isOnMesh(id));
  EXPECT_FALSE(crowd_.setDestination(id, {5, 0, 5}));
  EXPECT_FALSE(crowd_.hasPath(id));
  run(0.5f);
  EXPECT_EQ(crowd_.position(id), (Vec3{60, 0, 60}));
  EXPECT_EQ(crowd_.remainingDistance(id), 0.0f);
}

TEST_F(CrowdOnWallLevel, UnreachableDestinationGivesAPartialPath) {
  AgentId id = add({-5, 0, 0});
  // An unreachable goal is accepted, not refused; the partial flag is what tells the caller.
  ASSERT_TRUE(crowd_.setDestination(id, {22, 0, 0}));
  run(12.0f);
  EXPECT_TRUE(crowd_.hasPath(id));
  EXPECT_TRUE(crowd_.isPathPartial(id));
  EXPECT_NEAR(crowd_.position(id).x, 14.0f, 0.5f) << "at the near edge of the gap";
  // Measured to the end of the partial path: the goal at x = 22 is still about 8 units away.
  EXPECT_LT(crowd_.remainingDistance(id), 0.5f);
}

TEST_F(CrowdOnWallLevel, ResetPathLetsTheAgentCoastToAHalt) {
  AgentId id = add({-10, 0, -12});
  ASSERT_TRUE(crowd_.setDestination(id, {10, 0, -12}));
  run(1.0f);
  crowd_.resetPath(id);
  // The destination and path go at once, but the speed runs down over the following updates,
  // unlike setStopped(), which zeroes it immediately.
  EXPECT_FALSE(crowd_.hasDestination(id));
  EXPECT_FALSE(crowd_.hasPath(id));
  EXPECT_EQ(crowd_.remainingDistance(id), 0.0f);
  run(1.0f);
  EXPECT_LT(crowd_.velocity(id).length(), 1e-3f);
}

TEST_F(CrowdOnWallLevel, TwoAgentsPassingKeepApart) {
  AgentParams p;
  p.avoidance = AvoidanceQuality::Good;
  // The two swap ends of the same lane, so they meet head on and at least one must step aside.
  AgentId a = add({-10, 0, -12}, p), b = add({10, 0, -12}, p);
  ASSERT_TRUE(crowd_.setDestination(a, {10, 0, -12}));
  ASSERT_TRUE(crowd_.setDestination(b, {-10, 0, -12}));
  float closest = 1e9f;
  for (int i = 0; i < 600; ++i) {
    crowd_.update(kDt);
    closest = std::min(closest, horizontalDistance(crowd_.position(a), crowd_.position(b)));
  }
  // Bodies of radius 0.5 touch at a distance of 1.0, so up to 0.2 of overlap is tolerated while
  // they pass.
  EXPECT_GT(closest, 0.8f) << "radii 0.5 each";
  EXPECT_LT(horizontalDistance(crowd_.position(a), {10, 0, -12}), 0.5f);
  EXPECT_LT(horizontalDistance(crowd_.position(b), {-10, 0, -12}), 0.5f);
}

TEST_F(CrowdOnWallLevel, ShiftedOriginMovesAgentsWithTheMesh) {
  // A private mesh: shifting the shared one would move every other test.
  std::string error;
  auto mesh = NavMesh::build(test::wallLevel(), test::wallLevelSettings(), &error);
  ASSERT_NE(mesh, nullptr);
  Crowd crowd(mesh);
  AgentId id = crowd.addAgent({-5, 0, 0});
  ASSERT_TRUE(crowd.setDestination(id, {5, 0, 0}));
  crowd.shiftOrigin({100, 0, 0});
  // The shift is subtracted: -5 becomes -105, and the goal at 5 becomes -95. The wall now stands
  // at x = -100, so insideWall() does not apply here.
  EXPECT_NEAR(crowd.position(id).x, -105, 1e-3);
  EXPECT_NEAR(crowd.destination(id).x, -95, 0.05);
  for (int i = 0; i < 900; ++i)
    crowd.update(kDt);
  EXPECT_LT(horizontalDistance(crowd.position(id), {-95, 0, 0}), 0.3f);
  ASSERT_TRUE(crowd.setDestination(id, {-105, 0, 5}));
  // The straight line from (-95, 0) to (-105, 5) is already about 11.2, so both ends must be in
  // shifted coordinates to pass.
  EXPECT_GT(crowd.remainingDistance(id), 10.0f);
}

// ---- a level without a mesh --------------------------------------------------------------------

TEST(Crowd, WithoutAMeshAgentsAreOffMeshAndInert) {
  Crowd crowd(nullptr);
  EXPECT_FALSE(crowd.hasMesh());
  AgentId id = crowd.addAgent({1, 2, 3});
  ASSERT_TRUE(id);
  EXPECT_FALSE(crowd.isOnMesh(id));
  EXPECT_FALSE(crowd.setDestination(id, {5, 0, 5}));
  EXPECT_FALSE(crowd.hasPath(id));
  EXPECT_FALSE(crowd.pathPending(id));
  EXPECT_EQ(crowd.remainingDistance(id), 0.0f);
  // These calls have no mesh to act on and must simply be harmless; the final position and
  // velocity show it.
  crowd.setStopped(id, true);
  crowd.setSpeed(id, 4);
  crowd.resetPath(id);
  // Returns false for want of a mesh, yet the agent is put there, as the position below confirms.
  EXPECT_FALSE(crowd.warp(id, {7, 0, 7}));
  EXPECT_TRUE(crowd.setEnabled(id, false));
  EXPECT_TRUE(crowd.setEnabled(id, true));
  for (int i = 0; i < 10; ++i)
    crowd.update(kDt);
  EXPECT_EQ(crowd.position(id), (Vec3{7, 0, 7}));
  EXPECT_EQ(crowd.velocity(id), Vec3{});
  EXPECT_EQ(crowd.steeringTarget(id), (Vec3{7, 0, 7}));
  crowd.shiftOrigin({7, 0, 0});
  // Agents off the mesh are shifted too: 7 - 7 = 0 in x.
  EXPECT_EQ(crowd.position(id), (Vec3{0, 0, 7}));
  crowd.removeAgent(id);
  EXPECT_FALSE(crowd.isValid(id));
}

}  // namespace
}  // namespace wf
