// Simulation behaviour: trigger and contact events, platforms, springs, explosions, layers,
// recentring, determinism and refusal of bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/physics_server.h"

namespace wf {
namespace {

// Builds small scenes on a bare PhysicsServer and checks what comes out of it after fixed steps of
// 0.02 s. Every test makes its own server, so no ids, layers or ignored pairs carry over. Scenes
// are mostly put together by addStatic and addBody, then moved on with step(kDt), and the results
// are read back as events, poses, velocities or ray hits. The event tests read events() after a
// step and before the next one, because the list describes that one step. Sizes, speeds and step
// counts are chosen so that the expected result can be worked out by hand.
constexpr float kDt = 0.02f;

// Leaves the descriptor's body unset, which is what makes the collider static. The descriptor is a
// copy, so the caller's stays unchanged and can be used again.
ColliderId addStatic(PhysicsServer& p, ColliderDesc d, Vec3 at, uint64_t owner = 0) {
  d.pose.position = at;
  d.owner = owner;
  return p.createCollider(d);
}

// The body has to exist before the collider, whose descriptor needs its id. The position goes on
// the body, leaving the collider at its own local pose. The owner tag goes on the collider; a test
// that needs the collider's id asks bodyColliders for it.
BodyId addBody(PhysicsServer& p, ColliderDesc d, Vec3 at, uint64_t owner = 0, bool gravity = true) {
  BodyDesc b;
  b.pose.position = at;
  b.useGravity = gravity;
  BodyId id = p.createBody(b);
  d.body = id;
  d.owner = owner;
  p.createCollider(d);
  return id;
}

int count(const PhysicsEventList& list, PhysicsEventKind kind) {
  int n = 0;
  for (const PhysicsEvent& e : list.events)
    n += e.kind == kind;
  return n;
}

// The ball covers 0.1 m per step. Its radius of 0.5 and the box's half size of 1 make them overlap
// while x lies between -1.5 and 1.5, so it enters after about 15 of the 100 steps and leaves after
// about 45.
TEST(PhysicsEvents, TriggerEnterStayExitWhilePassingThrough) {
  PhysicsServer p;
  ColliderDesc volume = ColliderDesc::box({2, 2, 2});
  volume.trigger = true;
  addStatic(p, volume, {0, 0, 0}, 10);
  BodyId ball = addBody(p, ColliderDesc::sphere(0.5f), {-3, 0, 0}, 20, false);
  p.setVelocity(ball, {5, 0, 0});

  int enter = 0, stay = 0, exit = 0, stepsInside = 0;
  bool inside = false;
  for (int i = 0; i < 100; ++i) {
    p.step(kDt);
    const auto& list = p.events();
    for (const PhysicsEvent& e : list.events) {
      // The owners are 10 and 20. Comparing the sum accepts either order of A and B, which the
      // test does not fix.
      EXPECT_EQ(e.ownerA + e.ownerB, 30u);  // always names both
      EXPECT_EQ(e.pointCount, 0u);
    }
    int en = count(list, PhysicsEventKind::TriggerEnter);
    int st = count(list, PhysicsEventKind::TriggerStay);
    int ex = count(list, PhysicsEventKind::TriggerExit);
    EXPECT_EQ(count(list, PhysicsEventKind::ContactEnter), 0);
    if (en) {
      EXPECT_FALSE(inside);
    }
    // Here inside still holds the state after the previous step, so a stay or an exit is accepted
    // only if the enter came in an earlier step.
    if (st || ex) {
      EXPECT_TRUE(inside);
    }
    // The step of the enter counts as inside and the step of the exit does not. That makes
    // stepsInside one enter plus the stays, which is the sum checked at the end.
    inside = (inside || en) && !ex;
    stepsInside += inside;
    enter += en;
    stay += st;
    exit += ex;
  }
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(exit, 1);
  // The ball overlaps the 2 m box over 3 m of travel at 5 m/s: 30 steps, give or take one.
  EXPECT_NEAR(stay + 1, 30, 1);
  EXPECT_EQ(stay + 1, stepsInside);  // a stay on every step in between
}

// Losing a collider inside a trigger must end the overlap with a single exit in the next step,
// whether the collider is disabled or gone for good. The ball has no gravity and no velocity, so
// nothing else can end the overlap.
TEST(PhysicsEvents, SwitchingOffOrDestroyingInsideRaisesOneExit) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "switch off");
    PhysicsServer p;
    ColliderDesc volume = ColliderDesc::box({4, 4, 4});
    volume.trigger = true;
    addStatic(p, volume, {0, 0, 0}, 10);
    BodyId ball = addBody(p, ColliderDesc::sphere(0.5f), {0, 0, 0}, 20, false);
    std::vector<ColliderId> own;
    p.bodyColliders(ball, own);
    ASSERT_EQ(own.size(), 1u);

    for (int i = 0; i < 5; ++i)
      p.step(kDt);
    // The events are those of the fifth step alone: the enter came earlier, and each later step
    // gives one stay.
    EXPECT_EQ(count(p.events(), PhysicsEventKind::TriggerStay), 1);

    if (destroy)
      p.destroyCollider(own[0]);
    else
      p.setColliderEnabled(own[0], false);
    p.step(kDt);
    ASSERT_EQ(p.events().events.size(), 1u);
    const PhysicsEvent& e = p.events().events[0];
    EXPECT_EQ(e.kind, PhysicsEventKind::TriggerExit);
    // In the destroy case this id no longer names a live collider, yet the exit must still carry
    // it, along with the owner, so that a listener can tell what left.
    EXPECT_TRUE(e.a == own[0] || e.b == own[0]);
    EXPECT_EQ(e.ownerA + e.ownerB, 30u);
    p.step(kDt);
    EXPECT_TRUE(p.events().events.empty());

    // Only a disabled collider can come back. Enabling it while it is still inside has to start a
    // new overlap with an enter, not resume with a stay.
    if (!destroy) {
      p.setColliderEnabled(own[0], true);
      p.step(kDt);
      EXPECT_EQ(count(p.events(), PhysicsEventKind::TriggerEnter), 1);
    }
  }
}

TEST(PhysicsEvents, TriggerCarriedByABodyFlagsWhatItPasses) {
  // An arrow in flight: a body whose only collider is a trigger goes through a wall, reporting it.
  PhysicsServer p;
  addStatic(p, ColliderDesc::box({1, 4, 4}), {3, 0, 0}, 10);
  ColliderDesc tip = ColliderDesc::box({0.2f, 0.2f, 0.6f});
  tip.trigger = true;
  // The tip moves 0.2 m per step and overlaps the wall while its centre is between 2.4 and 3.6, so
  // it cannot jump over the wall between two steps.
  BodyId arrow = addBody(p, tip, {0, 0, 0}, 20, false);
  p.setVelocity(arrow, {10, 0, 0});
  int enter = 0, exit = 0;
  for (int i = 0; i < 60; ++i) {
    p.step(kDt);
    enter += count(p.events(), PhysicsEventKind::TriggerEnter);
    exit += count(p.events(), PhysicsEventKind::TriggerExit);
    for (const PhysicsEvent& e : p.events().events)
      EXPECT_TRUE(e.bodyA == arrow || e.bodyB == arrow);
  }
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(exit, 1);
  // 60 steps of 0.02 s at 10 m/s make 12 m, the full distance with nothing lost to the wall.
  EXPECT_NEAR(p.bodyPose(arrow).position.x, 12, 0.01f);  // never stopped
  RaycastHit hit;
  // The ray starts 5 m above the arrow's final place and points down. The last argument lets it
  // report triggers, which it must do here because the arrow has no solid collider.
  ASSERT_TRUE(p.raycast({12, 5, 0}, {0, -1, 0}, 10, hit, kAllLayers, true));
  EXPECT_TRUE(hit.body == arrow);
  EXPECT_TRUE(hit.trigger);
}

// One falling box gives both kinds of event: it is inside the trigger volume, which spans y 0 to
// 4, and lands on the ground, whose top is at y = 0.
TEST(PhysicsEvents, ContactsCarryPointsAndSurviveRecentring) {
  PhysicsServer p;
  ColliderId ground = addStatic(p, ColliderDesc::box({20, 1, 20}), {0, -0.5f, 0}, 1);
  ColliderDesc volume = ColliderDesc::box({4, 4, 4});
  volume.trigger = true;
  addStatic(p, volume, {0, 2, 0}, 3);
  BodyId box = addBody(p, ColliderDesc::box({1, 1, 1}), {0, 2, 0}, 2);

  int enters = 0;
  Vec3 impact;
  for (int i = 0; i < 100; ++i) {
    p.step(kDt);
    for (const PhysicsEvent& e : p.events().events) {
      if (e.kind != PhysicsEventKind::ContactEnter) continue;
      ++enters;
      impact = e.relativeVelocity;
      // This must be an assert: with no points the loop below would check nothing and still pass.
      ASSERT_GT(e.pointCount, 0u);
      for (const ContactPoint& cp : p.events().pointsOf(e)) {
        // Normal from B toward A; the box is above the ground.
        Vec3 towardA = e.a == ground ? Vec3{0, -1, 0} : Vec3{0, 1, 0};
        EXPECT_GT(cp.normal.dot(towardA), 0.99f);
        EXPECT_NEAR(cp.point.y, 0, 0.1f);  // the first step of an impact overlaps a little
      }
    }
  }
  EXPECT_EQ(enters, 1);
  EXPECT_GT(impact.length(), 3.0f);  // about 4.4 m/s after a 1 m fall
  EXPECT_NEAR(p.bodyPose(box).position.y, 0.5f, 0.02f);

  // Recentring moves everything; the touches carry on as stays.
  Vec3 before = p.bodyPose(box).position;
  // The vector is added to every position: the box is expected at its old place plus (-1000, 0,
  // 500).
  p.shiftOrigin({-1000, 0, 500});
  for (int i = 0; i < 10; ++i) {
    p.step(kDt);
    EXPECT_EQ(count(p.events(), PhysicsEventKind::ContactStay), 1);
    EXPECT_EQ(count(p.events(), PhysicsEventKind::TriggerStay), 1);
    // The two are box on ground and box in volume. The volume's lower face also lies on the
    // ground's top, but that pair is static on both sides and must raise nothing.
    EXPECT_EQ(p.events().events.size(), 2u);
  }
  EXPECT_NEAR(distance(p.bodyPose(box).position, before + Vec3{-1000, 0, 500}), 0, 0.02f);
  RaycastHit hit;
  ASSERT_TRUE(p.raycast({-1000, 5, 500}, {0, -1, 0}, kUnbounded, hit));
  // The volume's top at y = 4 is nearer to the ray than the box, so owner 2 rather than 3 shows
  // that a ray skips triggers by default. The box's top is at y = 1, hence the distance of 4 from
  // y = 5.
  EXPECT_EQ(hit.owner, 2u);
  EXPECT_NEAR(hit.distance, 4, 0.02f);
}

// The deck's top is at 0.25 + 0.25 = 0.5, so a 1 m box rests with its centre at y = 1. Nothing
// pushes the box sideways except its contact with the deck.
TEST(PhysicsBodies, BoxOnMovingPlatformIsCarried) {
  PhysicsServer p;
  BodyDesc platformDesc;
  platformDesc.kinematic = true;
  platformDesc.pose.position = {0, 0.25f, 0};
  BodyId platform = p.createBody(platformDesc);
  ColliderDesc deck = ColliderDesc::box({6, 0.5f, 6});
  deck.body = platform;
  p.createCollider(deck);
  BodyId box = addBody(p, ColliderDesc::box({1, 1, 1}), {0, 1.0f, 0});
  for (int i = 0; i < 25; ++i)
    p.step(kDt);  // settle

  // The game sets the platform pose every step: 1 m/s along x, then up like an elevator.
  Vec3 at = p.bodyPose(platform).position;
  for (int i = 0; i < 100; ++i) {
    at += Vec3{kDt, 0, 0};
    // The kinematic body is moved by a new pose each step, and its velocity is worked out from
    // that move: 0.02 m in 0.02 s reads as 1 m/s below. The contact needs that velocity to carry
    // the box, 2 m in 100 steps.
    p.setBodyPose(platform, {at, Quat::identity()});
    p.step(kDt);
  }
  EXPECT_NEAR(p.velocity(platform).x, 1, 1e-3f);
  Vec3 onTop = p.bodyPose(box).position;
  EXPECT_NEAR(onTop.x, 2, 0.1f);
  EXPECT_NEAR(onTop.y, 1.0f, 0.05f);
  for (int i = 0; i < 50; ++i) {
    at += Vec3{0, kDt, 0};
    p.setBodyPose(platform, {at, Quat::identity()});
    p.step(kDt);
  }
  EXPECT_NEAR(p.bodyPose(box).position.y, 2.0f, 0.05f);
}

TEST(PhysicsBodies, SpringJointPullsToAnchorAndLetsGo) {
  PhysicsServer p;
  BodyDesc handDesc;
  handDesc.kinematic = true;
  handDesc.pose.position = {0, 2, 0};
  BodyId hand = p.createBody(handDesc);
  BodyId crate = addBody(p, ColliderDesc::box({0.5f, 0.5f, 0.5f}), {3, 2, 1});
  // The joint's damper is weak, so drag on the crate is what calms the swing before the distance
  // is measured.
  p.setDrag(crate, 10);
  p.setAngularDrag(crate, 5);

  SpringJointDesc jd;
  jd.body = hand;
  jd.connectedBody = crate;
  jd.spring = 75;
  jd.damper = 1;
  JointId joint = p.createSpringJoint(jd);
  ASSERT_TRUE(joint.valid());
  for (int i = 0; i < 200; ++i)
    p.step(kDt);
  // Held at the hand, sagging by about m g / k.
  EXPECT_LT(distance(p.bodyPose(crate).position, {0, 2, 0}), 0.2f);

  // Moving the hand drags it along.
  for (int i = 0; i < 100; ++i) {
    // The hand moves at 1 m/s and ends at x = 1.98. The crate trails behind because of its drag,
    // so the limit is wider than the one for the hand at rest.
    p.setBodyPose(hand, {{i * 0.02f, 2, 0}, Quat::identity()});
    p.step(kDt);
  }
  EXPECT_LT(distance(p.bodyPose(crate).position, p.bodyPose(hand).position), 0.5f);

  // An empty id lets go of the crate but keeps the joint, which is connected again further down.
  p.setConnectedBody(joint, {});
  EXPECT_FALSE(p.connectedBody(joint).valid());
  // Gravity and leftover motion are removed so that only a joint still pulling could move the
  // crate. It is put about 3 m from the hand, where such a pull would show at once.
  p.setUseGravity(crate, false);
  p.setVelocity(crate, {});
  p.setAngularVelocity(crate, {});
  p.teleportBody(crate, {{5, 2, 0}, Quat::identity()});
  for (int i = 0; i < 50; ++i)
    p.step(kDt);
  EXPECT_NEAR(distance(p.bodyPose(crate).position, {5, 2, 0}), 0, 1e-3f);

  // A destroyed connected body reads as none.
  p.setConnectedBody(joint, crate);
  EXPECT_TRUE(p.connectedBody(joint) == crate);
  p.destroyBody(crate);
  EXPECT_FALSE(p.connectedBody(joint).valid());
  // Stepping once more checks that a joint whose connected body is gone does not upset the solver.
  p.step(kDt);
}

// A value out of range is left as it was; the others of the same call still land.
TEST(PhysicsWorld, SpringParametersRefuseOnlyWhatIsOutOfRange) {
  PhysicsServer p;
  BodyId a = addBody(p, ColliderDesc::box({1, 1, 1}), {0, 2, 0});
  BodyId b = addBody(p, ColliderDesc::box({1, 1, 1}), {3, 2, 0});
  SpringJointDesc jd;
  jd.body = a;
  jd.connectedBody = b;
  JointId joint = p.createSpringJoint(jd);
  ASSERT_TRUE(joint.valid());

  SpringParams want;
  want.anchor = {0, 0.5f, 0};
  want.connectedAnchor = {0, -0.5f, 0};
  want.spring = 40;
  want.damper = 2;
  want.minDistance = 0.5f;
  want.maxDistance = 1;
  std::string error;
  ASSERT_TRUE(p.setJointParams(joint, want, &error)) << error;
  SpringParams got = p.jointParams(joint);
  // Exact comparison is intended: the values must come back as they were given.
  EXPECT_EQ(got.anchor, want.anchor);
  EXPECT_EQ(got.connectedAnchor, want.connectedAnchor);
  EXPECT_EQ(got.spring, 40);
  EXPECT_EQ(got.damper, 2);
  EXPECT_EQ(got.minDistance, 0.5f);
  EXPECT_EQ(got.maxDistance, 1);

  // Two values are bad, a negative spring and a NaN maximum, while the damper of 3 is good. The
  // call must return false and name both bad ones, yet still store the damper.
  SpringParams bad = want;
  bad.spring = -1;
  bad.maxDistance = std::numeric_limits<float>::quiet_NaN();
  bad.damper = 3;
  EXPECT_FALSE(p.setJointParams(joint, bad, &error));
  EXPECT_NE(error.find("spring"), std::string::npos);
  EXPECT_NE(error.find("maximum distance"), std::string::npos);
  got = p.jointParams(joint);
  EXPECT_EQ(got.spring, 40);
  EXPECT_EQ(got.maxDistance, 1);
  EXPECT_EQ(got.damper, 3);

  p.destroyJoint(joint);
  EXPECT_FALSE(p.setJointParams(joint, want, &error));
  // Reading a destroyed joint gives the default parameters, not the last ones stored.
  EXPECT_EQ(p.jointParams(joint).spring, SpringParams{}.spring);
}

struct BlastCase {
  const char* name;
  float x;        // body centre on the x axis; 1 m cube
  float upwards;  // upward modifier
  float mass;
  ForceMode mode;
  float expectedSpeed;
};

// Strength and radius are both 10, so the impulse is 10 * (1 - d / 10), with d measured to the
// cube's nearest face. At x = 6 that is d = 5.5 and 4.5; at x = 12, d = 11.5 is outside and gives
// 0. Mass 2 halves the speed for Impulse but not for VelocityChange. The upward modifier turns the
// push without changing its size.
TEST(PhysicsBodies, ExplosionForceDirectionAndFalloff) {
  const BlastCase cases[] = {
      // Closest point 2.5 m from the centre of a 10 m blast: 1 - 0.25.
      {"near", 3, 0, 1, ForceMode::Impulse, 7.5f},
      {"farther", 6, 0, 1, ForceMode::Impulse, 4.5f},
      {"outside radius", 12, 0, 1, ForceMode::Impulse, 0},
      {"heavier body, impulse", 3, 0, 2, ForceMode::Impulse, 3.75f},
      {"heavier body, velocity change", 3, 0, 2, ForceMode::VelocityChange, 7.5f},
      {"lifted by upward modifier", 3, 2, 1, ForceMode::Impulse, 7.5f},
  };
  for (const BlastCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsServer p;
    BodyId body = addBody(p, ColliderDesc::box({1, 1, 1}), {c.x, 0, 0}, 0, false);
    p.setMass(body, c.mass);
    p.addExplosionForce(body, 10, {0, 0, 0}, 10, c.upwards, c.mode);
    // Read without a step, because Impulse and VelocityChange act at once.
    Vec3 v = p.velocity(body);
    EXPECT_NEAR(v.length(), c.expectedSpeed, 1e-3f);
    // A body that was not pushed has no direction to compare.
    if (c.expectedSpeed == 0) continue;
    // From the centre, lowered by the modifier, to the body's nearest point.
    Vec3 expected = (Vec3{c.x - 0.5f, 0, 0} - Vec3{0, -c.upwards, 0}).normalized();
    // A dot product above 0.9999 allows less than one degree of error. The lifted case expects the
    // direction (2.5, 2, 0), scaled to length 1.
    EXPECT_GT(v.normalized().dot(expected), 0.9999f);
  }

  // A force-mode blast acts over the next step: v = F / m * dt.
  PhysicsServer p;
  BodyId body = addBody(p, ColliderDesc::box({1, 1, 1}), {3, 0, 0}, 0, false);
  p.addExplosionForce(body, 100, {0, 0, 0}, 10);
  p.step(kDt);
  // The nearest face is again 2.5 m away, so the force is 100 * 0.75 = 75. With a mass of 1 that
  // gives 75 * 0.02 = 1.5 m/s.
  EXPECT_NEAR(p.velocity(body).x, 75 * kDt, 1e-3f);
}

// The same drop runs three times. Only the untouched setup may stop the box; the two switches must
// each let it fall through the ground on their own.
TEST(PhysicsBodies, LayerMatrixAndIgnoredPairs) {
  enum Setup { kCollide, kLayersOff, kPairIgnored };
  for (Setup s : {kCollide, kLayersOff, kPairIgnored}) {
    SCOPED_TRACE(s);
    PhysicsServer p;
    ColliderId ground = addStatic(p, ColliderDesc::box({20, 1, 20}), {0, -0.5f, 0});
    BodyId box = addBody(p, ColliderDesc::box({1, 1, 1}), {0, 1, 0});
    std::vector<ColliderId> own;
    p.bodyColliders(box, own);
    p.setColliderLayer(own[0], 12);
    if (s == kLayersOff) p.setLayerCollision(12, 0, false);
    if (s == kPairIgnored) p.ignoreCollision(own[0], ground);
    // Both settings are written in one order and read in the other, so this also checks that they
    // hold for the pair whichever comes first.
    EXPECT_EQ(p.layersCollide(0, 12), s != kLayersOff);
    EXPECT_EQ(p.isCollisionIgnored(ground, own[0]), s == kPairIgnored);
    for (int i = 0; i < 50; ++i)
      p.step(kDt);
    float y = p.bodyPose(box).position.y;
    if (s == kCollide) {
      EXPECT_NEAR(y, 0.5f, 0.02f);
    } else {
      // One second of free fall covers nearly 5 m, so a box that passes through ends well below
      // -1.
      EXPECT_LT(y, -1.0f);
    }
  }
}

TEST(PhysicsBodies, VelocitiesForcesAndLimits) {
  PhysicsServer p;
  BodyId body = addBody(p, ColliderDesc::sphere(0.5f), {0, 0, 0}, 0, false);
  p.setMass(body, 2);
  p.addForce(body, {2, 0, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(p.velocity(body).x, 2, 1e-5f);
  // An impulse is divided by the mass: 2 / 2 adds 1 to the 2 m/s already there.
  p.addForce(body, {2, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(p.velocity(body).x, 3, 1e-5f);
  // Acceleration ignores the mass but waits for the step: 10 * 0.02 = 0.2 m/s.
  p.addForce(body, {0, 10, 0}, ForceMode::Acceleration);
  p.step(kDt);
  EXPECT_NEAR(p.velocity(body).y, 10 * kDt, 1e-4f);

  p.setMaxAngularVelocity(body, 10);
  p.setAngularVelocity(body, {0, 50, 0});
  EXPECT_NEAR(p.angularVelocity(body).length(), 10, 1e-4f);
  // Freezing an axis must also remove the spin the body already has around it, here the 10 left by
  // the cap.
  p.setFrozenRotation(body, kAxisY);
  EXPECT_NEAR(p.angularVelocity(body).y, 0, 1e-6f);
  p.addTorque(body, {0, 0, 3}, ForceMode::VelocityChange);
  EXPECT_NEAR(p.angularVelocity(body).z, 3, 1e-4f);
  // The body has not turned yet, since the only step ran before it had any spin. Its own y axis is
  // therefore still the frozen world axis.
  p.addRelativeTorque(body, {0, 5, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(p.angularVelocity(body).y, 0, 1e-6f);  // frozen axis

  // Non-finite input is ignored, never stored.
  p.setVelocity(body, {std::nanf(""), 0, 0});
  p.addForce(body, {0, INFINITY, 0});
  EXPECT_TRUE(p.velocity(body).isFinite());
  // A force acts only during a step, so an infinite one that slipped in would reach the pose here.
  p.step(kDt);
  EXPECT_TRUE(p.bodyPose(body).isFinite());

  // Sleeping and waking.
  p.sleep(body);
  EXPECT_TRUE(p.isSleeping(body));
  p.wakeUp(body);
  EXPECT_FALSE(p.isSleeping(body));
}

// A body left at rest falls asleep on its own, whether it was made simulated or was kinematic
// first (a character's ragdoll switched to simulation when it dies): an awake pile of them costs
// a full solve every step.
TEST(PhysicsSimulation, RestingBodiesFallAsleepAlsoAfterBeingKinematic) {
  for (bool wasKinematic : {false, true}) {
    SCOPED_TRACE(wasKinematic ? "kinematic first" : "simulated from the start");
    PhysicsServer p;
    addStatic(p, ColliderDesc::box({20, 1, 20}), {0, -0.5f, 0});
    BodyId body = addBody(p, ColliderDesc::box({1, 1, 1}), {0, 0.6f, 0});
    if (wasKinematic) {
      p.setKinematic(body, true);
      for (int i = 0; i < 10; ++i)
        p.step(kDt);
      p.setKinematic(body, false);
    }
    int steps = 0;
    // The limit of 500 steps, or 10 s, turns a body that never sleeps into a failed check instead
    // of an endless loop.
    while (!p.isSleeping(body) && steps < 500) {
      p.step(kDt);
      ++steps;
    }
    EXPECT_TRUE(p.isSleeping(body)) << "still awake after " << steps << " steps";
  }
}

// Drops 30 tilted boxes in a loose column and returns seven floats for each, 210 in all. Start
// values depend only on the index: box 4 starts at (0.3, 4.6, 0.8), turned by 28 and 52 degrees.
// Anything that differs between calls, such as a clock or an unseeded random number, would defeat
// the comparison.
std::vector<float> runPile() {
  PhysicsServer p;
  addStatic(p, ColliderDesc::box({20, 1, 20}), {0, -0.5f, 0});
  std::vector<BodyId> boxes;
  for (int i = 0; i < 30; ++i) {
    BodyId b = addBody(p, ColliderDesc::box({1, 0.6f, 0.8f}),
                       {0.3f * (i % 3), 1 + 0.9f * i, 0.2f * (i % 5)});
    // addBody sets only a position, so the tilt is added by a teleport that keeps it.
    p.teleportBody(b, {p.bodyPose(b).position, Quat::euler({i * 7.0f, i * 13.0f, 0})});
    boxes.push_back(b);
  }
  for (int i = 0; i < 300; ++i)
    p.step(kDt);
  std::vector<float> out;
  for (BodyId b : boxes) {
    Pose pose = p.bodyPose(b);
    out.insert(out.end(), {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                           pose.rotation.y, pose.rotation.z, pose.rotation.w});
  }
  return out;
}

TEST(PhysicsWorld, IdenticalRunsGiveBitIdenticalPoses) {
  std::vector<float> a = runPile();
  std::vector<float> b = runPile();
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than comparing floats: even 0 and -0 would count as different. The
  // sizes are asserted first because memcmp reads the same length from both.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

TEST(PhysicsWorld, BadInputIsRefusedWithAReason) {
  const float nan = std::nanf("");
  ColliderDesc badPose = ColliderDesc::box({1, 1, 1});
  badPose.pose.position = {0, nan, 0};
  ColliderDesc badRotation = ColliderDesc::sphere(1);
  badRotation.pose.rotation = {0, INFINITY, 0, 1};
  ColliderDesc badTerrain = ColliderDesc::terrain(3, 3, std::vector<float>(8, 0), {1, 1, 1});
  ColliderDesc badLayer = ColliderDesc::box({1, 1, 1});
  badLayer.layer = 32;
  // Pairs a bad descriptor with a word its error must contain, so that a refusal for some other
  // reason fails the test.
  struct Case {
    ColliderDesc desc;
    const char* mentions;
  };
  // Most rows break a single rule. The terrain has 8 heights where 3 by 3 needs 9, and the second
  // mesh uses index 5 with only three vertices.
  const Case cases[] = {
      {ColliderDesc::box({0, 1, 1}), "size"},
      {ColliderDesc::box({1, -2, 1}), "size"},
      {ColliderDesc::sphere(0), "radius"},
      {ColliderDesc::sphere(nan), "radius"},
      {ColliderDesc::capsule(-1, 0.5f), "height"},
      {ColliderDesc::capsule(2, 0.5f, 3), "axis"},
      {badPose, "pose"},
      {badRotation, "pose"},
      {ColliderDesc::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}), "triangles"},
      {ColliderDesc::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 5}), "index"},
      {badTerrain, "heights"},
      {badLayer, "layer"},
  };
  PhysicsServer p;
  for (const Case& c : cases) {
    std::string error;
    ColliderId id = p.createCollider(c.desc, &error);
    EXPECT_FALSE(id.valid()) << c.mentions;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  BodyDesc heavy;
  heavy.mass = 0;
  std::string error;
  EXPECT_FALSE(p.createBody(heavy, &error).valid());
  EXPECT_NE(error.find("mass"), std::string::npos);
  // Nothing was created along the way: the first real collider takes the first slot.
  ColliderId first = p.createCollider(ColliderDesc::box({1, 1, 1}));
  EXPECT_TRUE(first.valid());
  // A refused collider that had still taken a slot would push this index above 0.
  EXPECT_EQ(first.index, 0u);
  p.step(kDt);
}

TEST(PhysicsWorld, StaleIdsAreDetected) {
  PhysicsServer p;
  BodyId body = addBody(p, ColliderDesc::box({1, 1, 1}), {0, 5, 0});
  std::vector<ColliderId> own;
  p.bodyColliders(body, own);
  p.destroyBody(body);
  EXPECT_FALSE(p.isValid(body));
  // The collider stays behind as a static one where the body was.
  ASSERT_TRUE(p.isValid(own[0]));
  EXPECT_FALSE(p.colliderBody(own[0]).valid());
  EXPECT_NEAR(p.colliderWorldPose(own[0]).position.y, 5, 1e-5f);
  BodyId reused = p.createBody({});
  // The new body takes over the freed slot, so the old id has the same index and must still be
  // told apart from the new one.
  EXPECT_EQ(reused.index, body.index);
  EXPECT_FALSE(p.isValid(body));
  p.setVelocity(body, {1, 0, 0});  // a stale id reaches nothing
  EXPECT_EQ(p.velocity(reused).x, 0);
}

// Nothing is switched on before the first call, so this also fixes that drawing is off by default.
TEST(PhysicsWorld, DebugLinesOnlyWhenSwitchedOn) {
  PhysicsServer p;
  addStatic(p, ColliderDesc::box({1, 1, 1}), {});
  ColliderDesc volume = ColliderDesc::sphere(1);
  volume.trigger = true;
  addStatic(p, volume, {3, 0, 0});
  std::vector<DebugLine> lines;
  p.collectDebugLines(lines);
  EXPECT_TRUE(lines.empty());
  p.setDebugDrawEnabled(true);
  p.collectDebugLines(lines);
  bool solid = false, trigger = false;
  for (const DebugLine& l : lines) {
    // The colour is the only thing that tells which collider a line came from, so finding both
    // colours shows that the solid box and the trigger were both drawn.
    solid |= l.color == PhysicsServer::kColliderColor;
    trigger |= l.color == PhysicsServer::kTriggerColor;
  }
  EXPECT_TRUE(solid);
  EXPECT_TRUE(trigger);
}

}  // namespace
}  // namespace wf
