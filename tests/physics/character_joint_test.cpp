// Character joints on the physics server: limbs that stay attached, hinges that stop at their
// limits, and joints that let go when a body goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics_server.h"

namespace wf {
namespace {

constexpr float kDt = 0.02f;
constexpr float kLink = 0.4f;

// A body whose pose is the top of a link hanging down; its collider (and so its centre of mass)
// is added after the joint, so the joint has to follow the centre of mass moving.
BodyId link(PhysicsServer& p, Vec3 top) {
  BodyDesc b;
  b.pose.position = top;
  return p.createBody(b);
}
void shape(PhysicsServer& p, BodyId body) {
  ColliderDesc c = ColliderDesc::capsule(kLink, 0.05f, 1, {0, -kLink / 2, 0});
  c.body = body;
  ASSERT_TRUE(p.createCollider(c).valid());
}

TEST(CharacterJoint, HangingChainSwingsWithoutComingApartAndFallsFreeWhenALinkGoes) {
  PhysicsServer p;
  std::vector<BodyId> links;
  std::vector<JointId> joints;
  for (int i = 0; i < 4; ++i) {
    links.push_back(link(p, {0, 3 - kLink * i, 0}));
    CharacterJointDesc d;
    d.body = links.back();
    d.connectedBody = i == 0 ? BodyId{} : links[i - 1];
    d.axis = {0, -1, 0};
    d.limits = {-30, 30, 60, 60};
    std::string error;
    joints.push_back(p.createCharacterJoint(d, &error));
    ASSERT_TRUE(joints.back().valid()) << error;
    EXPECT_TRUE(p.isCharacterJoint(joints.back()));
  }
  for (BodyId b : links)
    shape(p, b);
  p.setVelocity(links.back(), {4, 0, 2});  // a kick, so the chain swings and twists

  float worstGap = 0;
  for (int i = 0; i < 200; ++i) {
    p.step(kDt);
    for (std::size_t k = 0; k < links.size(); ++k) {
      Vec3 top = p.bodyPose(links[k]).position;
      Vec3 held = k == 0 ? Vec3{0, 3, 0} : p.bodyPose(links[k - 1]).transformPoint({0, -kLink, 0});
      worstGap = std::max(worstGap, distance(top, held));
    }
  }
  EXPECT_LT(worstGap, 0.02f);
  // However it swings, the chain never grows longer than its links.
  EXPECT_LT(distance(p.bodyPose(links.back()).transformPoint({0, -kLink, 0}), {0, 3, 0}),
            4 * kLink + 0.03f);

  // Destroying a middle link frees the one below it; the one above keeps hanging.
  p.destroyBody(links[1]);
  EXPECT_FALSE(p.isValid(joints[1]));
  EXPECT_FALSE(p.isValid(joints[2]));
  EXPECT_TRUE(p.isValid(joints[3]));
  for (int i = 0; i < 50; ++i)
    p.step(kDt);
  EXPECT_LT(p.bodyPose(links[2]).position.y, 3 - 2 * kLink - 1.0f) << "falls once free";
  EXPECT_NEAR(p.bodyPose(links[0]).position.y, 3, 0.02f);
  EXPECT_LT(
      distance(p.bodyPose(links[3]).position, p.bodyPose(links[2]).transformPoint({0, -kLink, 0})),
      0.02f)
      << "the two below still hang together";
}

struct HingeCase {
  const char* name;
  float low, high;  // twist limits about +z
  float expected;   // where the bar settles, degrees about +z (gravity turns it negative)
};

TEST(CharacterJoint, HingeStopsAtItsLimitAndTurnsAboutItsAxisOnly) {
  const HingeCase cases[] = {
      {"stops at 30 down", -30, 30, -30},
      {"one-sided range", -80, 10, -80},
      {"welded", 0, 0, 0},
  };
  for (const HingeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsServer p;
    // A horizontal bar along +x held to the world at its left end, hinged about z.
    BodyDesc b;
    b.pose.position = {0.5f, 2, 0};
    BodyId bar = p.createBody(b);
    ColliderDesc col = ColliderDesc::box({1, 0.1f, 0.1f});
    col.body = bar;
    p.createCollider(col);
    CharacterJointDesc d;
    d.body = bar;
    d.anchor = {-0.5f, 0, 0};
    d.axis = {0, 0, 1};
    d.swingAxis = {1, 0, 0};
    d.limits = {c.low, c.high, 0, 0};
    JointId joint = p.createCharacterJoint(d);
    ASSERT_TRUE(joint.valid());
    p.setAngularVelocity(bar, {0.5f, 0.5f, 0});  // a nudge off the hinge plane

    float lowest = 0;
    for (int i = 0; i < 150; ++i) {
      p.step(kDt);
      Vec3 dir = p.bodyPose(bar).rotation * Vec3{1, 0, 0};
      lowest = std::min(lowest, std::atan2(dir.y, dir.x) / kDegToRad);
    }
    Pose pose = p.bodyPose(bar);
    Vec3 dir = pose.rotation * Vec3{1, 0, 0};
    float angle = std::atan2(dir.y, dir.x) / kDegToRad;
    EXPECT_NEAR(angle, c.expected, 2.0f);
    EXPECT_GT(lowest, c.low - 4) << "never swings far past the limit";
    EXPECT_NEAR(dir.z, 0, 0.02f) << "turns about the hinge only";
    EXPECT_NEAR(distance(pose.transformPoint(d.anchor), {0, 2, 0}), 0, 0.01f);
    EXPECT_NEAR(p.jointAngles(joint).x, c.expected, 2.0f);
  }
}

TEST(CharacterJoint, KinematicParentCarriesLimbAndBadJointsAreRefused) {
  PhysicsServer p;
  BodyDesc parentDesc;
  parentDesc.kinematic = true;
  parentDesc.pose.position = {0, 2, 0};
  BodyId parent = p.createBody(parentDesc);
  BodyId limb = link(p, {0, 2, 0});
  shape(p, limb);
  CharacterJointDesc d;
  d.body = limb;
  d.connectedBody = parent;
  d.axis = {0, -1, 0};
  d.limits = {0, 0, 0, 0};  // welded: the limb keeps its pose against the parent
  JointId joint = p.createCharacterJoint(d);
  ASSERT_TRUE(joint.valid());
  for (int i = 0; i < 100; ++i) {
    p.setBodyPose(parent, {{i * 0.01f, 2, 0}, Quat::identity()});
    p.step(kDt);
  }
  EXPECT_LT(distance(p.bodyPose(limb).position, p.bodyPose(parent).position), 0.02f);
  EXPECT_LT(angleBetween(p.bodyPose(limb).rotation, Quat::identity()), 3.0f);

  struct Bad {
    const char* why;
    CharacterJointDesc desc;
  };
  CharacterJointDesc self = d, noBody = d, zeroAxis = d, badTwist = d, badSwing = d;
  self.connectedBody = limb;
  noBody.body = {};
  zeroAxis.axis = {};
  badTwist.limits = {30, 10, 0, 0};
  badSwing.limits = {0, 0, 120, 0};
  for (const Bad& bad : {Bad{"self", self}, Bad{"no body", noBody}, Bad{"zero axis", zeroAxis},
                         Bad{"twist", badTwist}, Bad{"swing", badSwing}}) {
    std::string error;
    EXPECT_FALSE(p.createCharacterJoint(bad.desc, &error).valid()) << bad.why;
    EXPECT_FALSE(error.empty()) << bad.why;
  }
  EXPECT_FALSE(p.setJointLimits(joint, {0, 0, 95, 0}));
  EXPECT_TRUE(p.setJointLimits(joint, {-10, 10, 20, 20}));
  EXPECT_EQ(p.jointLimits(joint).swing1, 20);
}

}  // namespace
}  // namespace wf
