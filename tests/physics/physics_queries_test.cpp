// Queries against one small fixed world: masks, triggers, rays that start inside, all hits,
// terrain, meshes and compound bodies, sphere and capsule casts, overlaps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics_server.h"

namespace wf {
namespace {

// Tags stored with the colliders so that a hit can be identified by value. Zero is kept for no
// hit, and the case tables use it that way.
enum Owner : uint64_t {
  kNone = 0,
  kGround = 1,
  kWall,
  kTrigger,
  kBall,
  kTerrain,
  kMesh,
  kCrate,
  kLeftBell,
  kRightBell
};

// A fixed world that is never stepped: the colliders must answer queries as soon as they are
// created. Ground to mesh use separate layers from 0 to 6, and the two bells share layer 7, so a
// mask can remove one thing at a time.
class QueryWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    add(ColliderDesc::box({40, 1, 40}), {0, -0.5f, 0}, 0, kGround);
    // Spans y 0 to 4 with its near face at z 9.5, the figure behind the wall distances in the
    // tables.
    add(ColliderDesc::box({10, 4, 1}), {0, 2, 10}, 1, kWall);
    ColliderDesc trigger = ColliderDesc::box({4, 4, 1});
    trigger.trigger = true;
    add(trigger, {0, 2, 5}, 2, kTrigger);
    add(ColliderDesc::box({2, 2, 2}), {0, 1, -10}, 4, kCrate);

    BodyDesc ballBody;
    // Beyond the wall on the same line of sight, so it is seen only when the wall is masked out or
    // all hits are asked for. Its near side is at z 19.5.
    ballBody.pose.position = {0, 1, 20};
    ballBody.useGravity = false;
    ball = physics.createBody(ballBody);
    ColliderDesc ballShape = ColliderDesc::sphere(0.5f);
    ballShape.body = ball;
    ballShape.layer = 3;
    ballShape.owner = kBall;
    ASSERT_TRUE(physics.createCollider(ballShape).valid());

    // Samples are scaled by the height of 2, so 0.5 gives a flat surface at y 1. The position is a
    // corner, not the centre: the patch covers x 20 to 30 and z -5 to 5.
    std::vector<float> heights(11 * 11, 0.5f);
    add(ColliderDesc::terrain(11, 11, heights, {10, 2, 10}), {20, 0, -5}, 5, kTerrain);
    // A quad facing up at height 2 over x -25..-15, z -5..5.
    ColliderDesc quad = ColliderDesc::mesh({{-25, 2, -5}, {-15, 2, -5}, {-15, 2, 5}, {-25, 2, 5}},
                                           {0, 2, 1, 0, 3, 2});
    add(quad, {}, 6, kMesh);

    BodyDesc bell;
    bell.pose.position = {-10, 1, 0};
    bell.useGravity = false;
    dumbbell = physics.createBody(bell);
    // Two spheres on one body, centred at x -11 and -9. The open space from x -10.5 to -9.5 is
    // used by the ray that must pass between them.
    for (float side : {-1.0f, 1.0f}) {
      ColliderDesc s = ColliderDesc::sphere(0.5f);
      s.body = dumbbell;
      s.pose.position = {side, 0, 0};
      s.layer = 7;
      s.owner = side < 0 ? kLeftBell : kRightBell;
      ASSERT_TRUE(physics.createCollider(s).valid());
    }
  }

  // Takes the description by value, so the caller's copy stays as it was. A failed ASSERT here
  // returns from this helper only, and SetUp carries on with the next collider.
  void add(ColliderDesc d, Vec3 at, int layer, uint64_t owner) {
    d.pose.position = at;
    d.layer = layer;
    d.owner = owner;
    std::string error;
    ASSERT_TRUE(physics.createCollider(d, &error).valid()) << error;
  }

  PhysicsServer physics;
  BodyId ball, dumbbell;
};

// Clears one bit per layer from the full mask: without({1}) turns off bit 1 alone. Layers must be
// in 0 to 31 for the shift to be defined.
uint32_t without(std::initializer_list<int> layers) {
  uint32_t mask = kAllLayers;
  for (int l : layers)
    mask &= ~(1u << l);
  return mask;
}

// One row of the ray table. The distance is in world units even when the direction is not of unit
// length: {0, 0, 2} still reaches the ball at 19.5.
struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  uint32_t mask;
  bool triggers;
  uint64_t owner;  // kNone: no hit
  float distance;
  bool terrain;
};

TEST_F(QueryWorld, NearestHitRays) {
  const float nan = std::nanf("");
  const RayCase cases[] = {
      {"down onto ground, unbounded",
       {0, 5, 0},
       {0, -1, 0},
       kUnbounded,
       kAllLayers,
       false,
       kGround,
       5,
       false},
      {"trigger ignored by default",
       {0, 1, 0},
       {0, 0, 1},
       100,
       kAllLayers,
       false,
       kWall,
       9.5f,
       false},
      {"trigger counted when asked",
       {0, 1, 0},
       {0, 0, 1},
       100,
       kAllLayers,
       true,
       kTrigger,
       4.5f,
       false},
      {"wall masked out, ball behind",
       {0, 1, 0},
       {0, 0, 2},
       kUnbounded,
       without({1}),
       false,
       kBall,
       19.5f,
       false},
      {"too short", {0, 1, 0}, {0, 0, 1}, 5, kAllLayers, false, kNone, 0, false},
      {"starts inside crate, pointing away",
       {0, 1, -10},
       {0, 0, -1},
       kUnbounded,
       kAllLayers,
       false,
       kNone,
       0,
       false},
      {"starts inside crate, crate not reported",
       {0, 1, -10},
       {0, 0, 1},
       kUnbounded,
       kAllLayers,
       false,
       kWall,
       19.5f,
       false},
      {"terrain flagged", {25, 5, 0}, {0, -1, 0}, kUnbounded, kAllLayers, false, kTerrain, 4, true},
      {"terrain masked out, nothing below",
       {25, 5, 0},
       {0, -1, 0},
       kUnbounded,
       without({5}),
       false,
       kNone,
       0,
       false},
      {"mesh from above", {-20, 5, 0}, {0, -1, 0}, kUnbounded, kAllLayers, false, kMesh, 3, false},
      {"mesh back face from below",
       {-20, 1, 0},
       {0, 1, 0},
       kUnbounded,
       kAllLayers,
       false,
       kNone,
       0,
       false},
      {"compound left child",
       {-11, 1, 5},
       {0, 0, -1},
       10,
       kAllLayers,
       false,
       kLeftBell,
       4.5f,
       false},
      {"compound right child",
       {-9, 1, 5},
       {0, 0, -1},
       10,
       kAllLayers,
       false,
       kRightBell,
       4.5f,
       false},
      {"between compound children",
       {-10, 1, 5},
       {0, 0, -1},
       10,
       kAllLayers,
       false,
       kNone,
       0,
       false},
      {"zero direction", {0, 5, 0}, {0, 0, 0}, kUnbounded, kAllLayers, false, kNone, 0, false},
      {"non-finite direction",
       {0, 5, 0},
       {0, nan, 0},
       kUnbounded,
       kAllLayers,
       false,
       kNone,
       0,
       false},
      {"non-finite origin",
       {nan, 5, 0},
       {0, -1, 0},
       kUnbounded,
       kAllLayers,
       false,
       kNone,
       0,
       false},
      {"negative length", {0, 5, 0}, {0, -1, 0}, -1, kAllLayers, false, kNone, 0, false},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    bool got = physics.raycast(c.origin, c.direction, c.maxDistance, hit, c.mask, c.triggers);
    // An ASSERT, since the checks below read a hit that means nothing when the result is wrong. It
    // ends the whole test, so later rows do not run.
    ASSERT_EQ(got, c.owner != kNone) << "owner " << hit.owner;
    if (!got) continue;
    EXPECT_EQ(hit.owner, c.owner);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_EQ(hit.terrain, c.terrain);
    EXPECT_EQ(physics.colliderOwner(hit.collider), c.owner);
    // The layer is compared with the collider's own and not with a table column, so rows need not
    // repeat the layers from SetUp.
    EXPECT_EQ(hit.layer, physics.colliderLayer(hit.collider));
    EXPECT_EQ(hit.trigger, c.owner == kTrigger);
    // Only the ball and the bells hang from a body. For everything else the hit must carry an
    // invalid body id.
    bool onBody = c.owner == kBall || c.owner == kLeftBell || c.owner == kRightBell;
    EXPECT_EQ(hit.body.valid(), onBody);
    // Normalised so that the hit point can be rebuilt from the distance. For the ball row, (0, 1,
    // 0) plus 19.5 along z gives (0, 1, 19.5).
    Vec3 dir = c.direction.normalized();
    EXPECT_NEAR(distance(hit.point, c.origin + dir * c.distance), 0, 1e-3f);
    EXPECT_LT(hit.normal.dot(dir), 0);  // faces the ray
    EXPECT_NEAR(hit.normal.length(), 1, 1e-4f);
  }
}

TEST_F(QueryWorld, AllHitsOnePerColliderNearestFirst) {
  std::vector<RaycastHit> hits;
  // From z -5 the near faces at 4.5, 9.5 and 19.5 lie 9.5, 14.5 and 24.5 away. The return value is
  // the number of hits, and the order must be by distance.
  ASSERT_EQ(physics.raycastAll({0, 1, -5}, {0, 0, 1}, kUnbounded, hits, kAllLayers, true), 3);
  EXPECT_EQ(hits[0].owner, kTrigger);
  EXPECT_EQ(hits[1].owner, kWall);
  EXPECT_EQ(hits[2].owner, kBall);
  EXPECT_NEAR(hits[0].distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hits[1].distance, 14.5f, 1e-3f);
  EXPECT_NEAR(hits[2].distance, 24.5f, 1e-3f);
  EXPECT_TRUE(hits[2].body == ball);

  // Without triggers, from inside the crate: the crate is not reported.
  ASSERT_EQ(physics.raycastAll({0, 1, -10}, {0, 0, 1}, kUnbounded, hits), 2);
  // The vector still held three hits from the first call. Finding the wall in front shows that a
  // call replaces the contents and does not append.
  EXPECT_EQ(hits[0].owner, kWall);
  EXPECT_EQ(hits[1].owner, kBall);
  EXPECT_EQ(physics.raycastAll({0, 1, -10}, {0, 0, 0}, kUnbounded, hits), 0);
}

// One row of the cast table. The distance is how far the shape travels before it touches, not how
// far away the surface is: a radius of 0.5 meets the wall face at 9.5 after 9.
struct CastCase {
  const char* name;
  bool capsule;
  Vec3 origin;  // sphere centre, or the capsule's bottom sphere centre
  float radius;
  Vec3 direction;
  float maxDistance;
  uint32_t mask;
  bool triggers;
  uint64_t owner;
  float distance;
};

TEST_F(QueryWorld, SphereAndCapsuleCasts) {
  const CastCase cases[] = {
      {"sphere into wall",
       false,
       {0, 1, 0},
       0.5f,
       {0, 0, 1},
       kUnbounded,
       kAllLayers,
       false,
       kWall,
       9.0f},
      {"sphere into trigger",
       false,
       {0, 1, 0},
       0.5f,
       {0, 0, 1},
       kUnbounded,
       kAllLayers,
       true,
       kTrigger,
       4.0f},
      {"sphere starting in ground ignores it",
       false,
       {0, 0.2f, 0},
       0.5f,
       {0, 0, 1},
       kUnbounded,
       kAllLayers,
       false,
       kWall,
       9.0f},
      {"sphere down onto ground",
       false,
       {0, 5, 0},
       0.5f,
       {0, -1, 0},
       10,
       kAllLayers,
       false,
       kGround,
       4.5f},
      {"sphere masked", false, {0, 5, 0}, 0.5f, {0, -1, 0}, 10, without({0}), false, kNone, 0},
      {"sphere zero direction", false, {0, 5, 0}, 0.5f, {}, 10, kAllLayers, false, kNone, 0},
      {"capsule into wall",
       true,
       {0, 0.6f, 0},
       0.5f,
       {0, 0, 1},
       kUnbounded,
       kAllLayers,
       false,
       kWall,
       9.0f},
      {"capsule down onto ground",
       true,
       {0, 3, 0},
       0.5f,
       {0, -1, 0},
       10,
       kAllLayers,
       false,
       kGround,
       2.5f},
      {"capsule down onto terrain",
       true,
       {25, 3, 0},
       0.5f,
       {0, -1, 0},
       10,
       kAllLayers,
       false,
       kTerrain,
       1.5f},
      {"capsule too short", true, {0, 3, 0}, 0.5f, {0, -1, 0}, 2, kAllLayers, false, kNone, 0},
  };
  for (const CastCase& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    // The top sphere centre is always 1 above the bottom one. Going down, the bottom sphere
    // decides: from y 3 with radius 0.5 it travels 2.5 to the ground, or 1.5 to the terrain at y
    // 1.
    bool got = c.capsule ? physics.capsuleCast(c.origin, c.origin + Vec3{0, 1, 0}, c.radius,
                                               c.direction, c.maxDistance, hit, c.mask, c.triggers)
                         : physics.sphereCast(c.origin, c.radius, c.direction, c.maxDistance, hit,
                                              c.mask, c.triggers);
    ASSERT_EQ(got, c.owner != kNone) << "owner " << hit.owner;
    if (!got) continue;
    EXPECT_EQ(hit.owner, c.owner);
    EXPECT_NEAR(hit.distance, c.distance, 0.02f);
    EXPECT_EQ(hit.terrain, c.owner == kTerrain);
  }
}

TEST_F(QueryWorld, OverlapsAndChecks) {
  std::vector<ColliderId> found;
  // The sphere spans z 4 to 6 and y 1 to 3, so it meets the trigger and clears both the ground and
  // the wall. With triggers skipped it finds nothing.
  EXPECT_EQ(physics.overlapSphere({0, 2, 5}, 1, found), 0);
  ASSERT_EQ(physics.overlapSphere({0, 2, 5}, 1, found, kAllLayers, true), 1);
  EXPECT_EQ(physics.colliderOwner(found[0]), kTrigger);
  EXPECT_FALSE(physics.checkSphere({0, 2, 5}, 1));
  EXPECT_TRUE(physics.checkSphere({0, 2, 5}, 1, kAllLayers, true));

  // A capsule touching the wall and the ground, once with the ground masked out.
  ASSERT_EQ(physics.overlapCapsule({0, 0.3f, 9}, {0, 3, 9}, 0.6f, found), 2);
  // The capsule reaches z 9.6, just past the wall face at 9.5, and down to y -0.3, below the
  // ground's top. Masking layer 0 leaves only the wall.
  ASSERT_EQ(physics.overlapCapsule({0, 0.3f, 9}, {0, 3, 9}, 0.6f, found, without({0})), 1);
  EXPECT_EQ(physics.colliderOwner(found[0]), kWall);
  EXPECT_TRUE(physics.checkCapsule({0, 0.3f, 9}, {0, 3, 9}, 0.6f, 1u << 1));
  // Its lowest point is at y 2.5 and the wall is far off in z, so this checks the empty answer.
  EXPECT_FALSE(physics.checkCapsule({0, 3, 0}, {0, 4, 0}, 0.5f));

  // Both children of the dumbbell, each once.
  ASSERT_EQ(physics.overlapSphere({-10, 1, 0}, 0.8f, found), 2);
  // Both bells come within 0.5 of the centre, inside the radius of 0.8. Distinct ids rule out one
  // child being listed twice.
  EXPECT_NE(found[0], found[1]);
  for (ColliderId c : found)
    EXPECT_TRUE(physics.colliderBody(c) == dumbbell);

  // A switched-off collider is gone from every query.
  physics.setColliderEnabled(found[0], false);
  // The other bell must stay: switching off one child does not take its whole body out of the
  // queries.
  EXPECT_EQ(physics.overlapSphere({-10, 1, 0}, 0.8f, found), 1);
  EXPECT_EQ(physics.overlapSphere({-10, 1, 0}, 0, found), 0);  // no radius, no overlap
}

TEST_F(QueryWorld, CompoundChildrenFollowTheirLayersInEveryQuery) {
  // The dumbbell's right child moves to layer 9, then back to 7; a mask without 7 sees only it.
  std::vector<ColliderId> children;
  physics.bodyColliders(dumbbell, children);
  // The order in which the children are listed is not assumed, so the owner tag picks out the
  // right one.
  ColliderId right = physics.colliderOwner(children[0]) == kRightBell ? children[0] : children[1];
  const uint32_t no7 = without({7});
  // The move back to 7 matters as much as the move to 9: a layer remembered from the first pass
  // would leave the child visible in the second.
  for (int layer : {9, 7}) {
    SCOPED_TRACE(layer);
    physics.setColliderLayer(right, layer);
    const uint64_t expected = layer == 9 ? kRightBell : kNone;
    RaycastHit hit;
    for (float x : {-11.0f, -9.0f}) {
      // The left bell at x -11 stays on layer 7, so the mask hides it in both passes. Only the
      // right one depends on the layer being tried.
      uint64_t wanted = x > -10 ? expected : kNone;
      bool ray = physics.raycast({x, 1, 5}, {0, 0, -1}, 10, hit, no7);
      // The hit is shared by all three queries and both passes, so its owner is read only when
      // this call reports success.
      EXPECT_EQ(ray ? hit.owner : kNone, wanted) << "ray at x " << x;
      bool sphere = physics.sphereCast({x, 1, 5}, 0.2f, {0, 0, -1}, 10, hit, no7);
      EXPECT_EQ(sphere ? hit.owner : kNone, wanted) << "sphere cast at x " << x;
      bool capsule =
          physics.capsuleCast({x, 0.8f, 5}, {x, 1.2f, 5}, 0.2f, {0, 0, -1}, 10, hit, no7);
      EXPECT_EQ(capsule ? hit.owner : kNone, wanted) << "capsule cast at x " << x;
    }
    std::vector<ColliderId> found;
    // On layer 9 one bell passes the mask, and back on layer 7 neither does.
    EXPECT_EQ(physics.overlapSphere({-10, 1, 0}, 0.8f, found, no7), layer == 9 ? 1 : 0);
  }
}

TEST_F(QueryWorld, BoundsAndClosestPoint) {
  RaycastHit hit;
  // The helper that adds colliders returns no id, so a ray along z is used to get hold of the
  // wall's.
  ASSERT_TRUE(physics.raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  Bounds b = physics.colliderBounds(hit.collider);
  EXPECT_NEAR(distance(b.centre, {0, 2, 10}), 0, 1e-4f);
  // Extents are half sizes: the 10 by 4 by 1 wall gives 5, 2 and 0.5. The points below lie 0.1
  // inside three faces and 0.1 outside one.
  EXPECT_NEAR(distance(b.extents, {5, 2, 0.5f}), 0, 1e-3f);
  EXPECT_TRUE(b.contains({4.9f, 3.9f, 10.4f}));
  EXPECT_FALSE(b.contains({5.1f, 2, 10}));
  // The query point is straight in front of the wall at the height of its centre, so the closest
  // point is straight ahead on the near face, at z 9.5.
  EXPECT_NEAR(distance(physics.closestPoint(hit.collider, {0, 2, 0}), {0, 2, 9.5f}), 0, 1e-4f);
}

}  // namespace
}  // namespace wf
