// The humanoid ragdoll made from the shipped skeleton template: kinematic and following its bones
// while alive, one falling figure once switched on, and the pose copy used for dead bodies.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/animation/animator_component.h"
#include "engine/animation/humanoid_ragdoll.h"
#include "engine/content/content_library.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/scene_components.h"
#include "registration/registration.h"
#include "support/game_run.h"

namespace wf {
namespace {

constexpr const char* kTemplate = "templates/ragdoll/humanoid.json";

std::string readSource(const std::string& relative) {
  std::ifstream in(std::string(WF_SOURCE_DIR) + "/content/" + relative);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the shipped template in a temporary content folder with real physics. Tests place a figure
// with figure(), advance time with frames() and read bone positions with at().
class RagdollScene : public ::testing::Test {
 protected:
  test::TempDir dir;
  World world;
  std::unique_ptr<PhysicsSystem> physics;
  std::unique_ptr<ContentLibrary> content;

  void SetUp() override {
    // The scene and template refer to component types by name, so the types are registered before
    // the content is validated.
    registerAll();
    dir.write("game.json", R"({"scenes": ["scenes/yard.json"]})");
    // The ground box is 1 m thick and centred at y = -0.5, which puts its top face at y = 0.
    dir.write("scenes/yard.json", R"({"scene": "Yard", "objects": [{"name": "Ground",
        "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "fields": {"size": [40, 1, 40]}}]}]})");
    // Copied to the same relative path, so kTemplate serves both as the source file and as the
    // name passed to instantiate().
    dir.write(kTemplate, readSource(kTemplate));
    physics = std::make_unique<PhysicsSystem>(world);
    content = std::make_unique<ContentLibrary>(dir.path());
    ASSERT_TRUE(content->validate(world)) << content->errors().front().text();
    world.setSceneProvider(content.get());
    ASSERT_TRUE(world.loadSceneNow(0));
  }
  void TearDown() override {
    // The objects go while the physics system they were simulated by still exists; only then is
    // the system released.
    world.clearQuietly();
    physics.reset();
  }

  HumanoidRagdoll& figure(Vec3 at) {
    ObjectHandle h = world.instantiate({kTemplate}, at, {});
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(h);
    return *h->getComponent<HumanoidRagdoll>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.beginFrame(1.0f / 60);
      // Physics runs before starts and updates, so a change made in an update reaches the bodies
      // in a later frame's step.
      world.runPhysics([this](float s) { physics->physicsStep(s); });
      world.runStarts();
      world.runUpdates();
      world.runLateUpdates();
      world.endFrame();
    }
  }
  static Vec3 at(HumanoidRagdoll& r, HumanBone b) { return r.bone(b)->transform().position(); }
};

TEST_F(RagdollScene, BuildGivesEveryBoneAKinematicBodyColliderAndJoint) {
  HumanoidRagdoll& r = figure({0, 0, 0});
  frames(1);
  ASSERT_TRUE(r.built);
  ASSERT_EQ(r.bodies().size(), kHumanBoneCount);
  // The hips are the root limb, so their body leads the list.
  EXPECT_EQ(&r.bodies().front()->object(), r.bone(HumanBone::Hips)) << "parents first";
  float mass = 0;
  for (const Handle<Rigidbody>& b : r.bodies()) {
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isKinematic);
    EXPECT_NE(b->object().getComponent<Collider>(), nullptr) << b->object().name();
    mass += b->mass;
  }
  // The limbs share out totalMass; the tolerance absorbs float rounding in the sum.
  EXPECT_NEAR(mass, r.totalMass, 1e-3f);
  EXPECT_EQ(r.bone(HumanBone::Head)->getComponent<Collider>()->kind(), ShapeKind::Sphere);
  EXPECT_EQ(r.bone(HumanBone::Chest)->getComponent<Collider>()->kind(), ShapeKind::Box);
  EXPECT_EQ(r.bone(HumanBone::LeftLowerLeg)->getComponent<Collider>()->kind(), ShapeKind::Capsule);
  EXPECT_EQ(r.bone(HumanBone::Hips)->getComponent<CharacterJoint>(), nullptr) << "the root limb";
  auto* knee = r.bone(HumanBone::LeftLowerLeg)->getComponent<CharacterJoint>();
  ASSERT_NE(knee, nullptr);
  // The joint sits on the child limb and points at its parent: lower leg to upper leg.
  EXPECT_EQ(knee->connectedBody.get(), r.body(HumanBone::LeftUpperLeg));
  EXPECT_TRUE(knee->connected);
  // The figure stands about 1.8 m tall.
  EXPECT_NEAR(r.bone(HumanBone::Head)->getComponent<Collider>()->bounds().max().y, 1.8f, 0.05f);
}

TEST_F(RagdollScene, InactiveRagdollStaysPutAndFollowsItsBones) {
  HumanoidRagdoll& r = figure({2, 0, 0});
  // One second of simulation, in which a free body would drop almost 5 m.
  frames(60);
  EXPECT_NEAR(at(r, HumanBone::Head).y, 1.6f, 1e-4f) << "kinematic bodies do not fall";
  // Moving the rig (as an animation would) carries the bodies along.
  r.transform().setPosition({3, 0, 1});
  // Bending the elbow moves the left hand through its parent, so the check below covers a bone
  // whose own local pose was not touched.
  r.bone(HumanBone::LeftLowerArm)->transform().setLocalEulerAngles({-60, 0, 0});
  frames(2);
  for (HumanBone b : {HumanBone::Hips, HumanBone::Head, HumanBone::LeftHand}) {
    Rigidbody* rb = r.body(b);
    // Compares the physics body's position with the bone's transform, two values that have to be
    // kept in step.
    EXPECT_LT(distance(rb->position(), at(r, b)), 1e-4f) << humanBoneName(b);
  }
  EXPECT_NEAR(r.body(HumanBone::Hips)->position().x, 3, 1e-4f);
}

TEST_F(RagdollScene, ActiveRagdollFallsAsOneFigureAndSwitchesTheAnimatorOff) {
  HumanoidRagdoll& r = figure({0, 0, 0});
  // Added only so that there is an animator for the ragdoll to switch off and later restore.
  Animator& animator = r.object().addComponent<Animator>();
  frames(2);
  // Measured while the bodies are still kinematic, so these are the rest lengths that later
  // stretching is judged against.
  float spine = distance(at(r, HumanBone::Hips), at(r, HumanBone::Head));
  float shin = distance(at(r, HumanBone::LeftLowerLeg), at(r, HumanBone::LeftFoot));

  r.setRagdollActive(true);
  EXPECT_TRUE(r.ragdollActive);
  EXPECT_FALSE(animator.enabled());
  for (const Handle<Rigidbody>& b : r.bodies())
    EXPECT_FALSE(b->isKinematic);
  r.addImpulse(HumanBone::Chest, {0, 0, 60});  // shot in the back: falls on its face

  auto* knee = r.bone(HumanBone::RightLowerLeg)->getComponent<CharacterJoint>();
  auto* elbow = r.bone(HumanBone::LeftLowerArm)->getComponent<CharacterJoint>();
  // The worst value over the whole fall is kept, because a joint that pulled apart on impact could
  // look whole again once at rest.
  float worstSpine = 0, worstShin = 0;
  float kneeMin = 0, kneeMax = 0, elbowMax = 0;
  // 180 frames at 1/60 s give the figure three seconds to fall and settle.
  for (int i = 0; i < 180; ++i) {
    frames(1);
    kneeMin = std::min(kneeMin, knee->angles().x);
    kneeMax = std::max(kneeMax, knee->angles().x);
    elbowMax = std::max(elbowMax, elbow->angles().x);
    worstSpine = std::max(
        worstSpine, std::abs(distance(at(r, HumanBone::Hips), at(r, HumanBone::Head)) - spine));
    worstShin = std::max(
        worstShin,
        std::abs(distance(at(r, HumanBone::LeftLowerLeg), at(r, HumanBone::LeftFoot)) - shin));
  }
  // Joints bend but never come apart: bone to bone distances barely change.
  EXPECT_LT(worstSpine, 0.15f) << "spine bends a little, it does not stretch";
  EXPECT_LT(worstShin, 0.03f);
  // Knees only bend backward and elbows only forward, within their hinge ranges.
  EXPECT_GT(kneeMin, -5);
  // The two hinges have opposite signs: a knee bends toward positive x angles and an elbow toward
  // negative ones, so for the elbow only the upper side is checked.
  EXPECT_LT(kneeMax, 145);
  EXPECT_LT(elbowMax, 5);
  // It comes to rest lying on the ground, neither standing nor sinking through it.
  EXPECT_LT(at(r, HumanBone::Head).y, 0.6f);
  EXPECT_GT(at(r, HumanBone::Head).z, 0.8f) << "pushed forward";
  // Settled means slow here, not motionless: a small remaining speed is accepted.
  EXPECT_LT(r.body(HumanBone::Hips)->velocity().length(), 0.3f);
  for (const Handle<Rigidbody>& b : r.bodies())
    EXPECT_GT(b->position().y, -0.05f) << b->object().name();

  // Switching back has to restore both sides: bodies kinematic again and the animator enabled.
  r.setRagdollActive(false);
  EXPECT_TRUE(animator.enabled()) << "the animator it switched off comes back";
  EXPECT_TRUE(r.body(HumanBone::Head)->isKinematic);
}

// A body lying still stops costing a solve each step: every limb falls asleep, and a push
// wakes the figure again.
TEST_F(RagdollScene, FallenRagdollFallsAsleepAndWakesWhenPushed) {
  HumanoidRagdoll& r = figure({0, 0, 0});
  frames(2);
  r.setRagdollActive(true);
  r.addImpulse(HumanBone::Chest, {0, 0, 60});
  // -1 means not asleep yet. It doubles as the loop condition, so the loop stops at the first
  // frame in which the whole figure sleeps.
  int asleepAt = -1;
  for (int i = 0; i < 900 && asleepAt < 0; ++i) {
    frames(1);
    // One limb that is still awake keeps the figure counted as awake.
    bool all = true;
    for (const Handle<Rigidbody>& b : r.bodies())
      all = all && b->isSleeping();
    if (all) asleepAt = i;
  }
  EXPECT_GE(asleepAt, 0) << "still awake after 15 s on the ground";
  r.addImpulse(HumanBone::Chest, {0, 0, 30});
  frames(1);
  EXPECT_FALSE(r.body(HumanBone::Chest)->isSleeping());
}

TEST(HumanoidRagdoll, CopyTransformsRecurseCopiesNamesakesOnly) {
  World world;
  // Creates an object under the given parent, or at the root for null, and sets its local
  // position. The world owns it; the reference is for use within this test.
  auto make = [&](const char* name, SceneObject* parent, Vec3 p) -> SceneObject& {
    SceneObject& o = world.createObject(name, parent);
    o.transform().setLocalPosition(p);
    return o;
  };
  SceneObject& src = make("Enemy", nullptr, {1, 2, 3});
  src.transform().setLocalEulerAngles({0, 90, 0});
  SceneObject& srcHips = make("Hips", &src, {0, 1, 0.5f});
  srcHips.transform().setLocalEulerAngles({10, 0, 0});
  make("Spine", &srcHips, {0, 0.3f, 0.2f});
  // Has no namesake under "Dead", so neither it nor its pose may turn up there.
  make("Gun", &src, {5, 5, 5});

  SceneObject& dst = make("Dead", nullptr, {});
  SceneObject& hips = make("Hips", &dst, {});
  SceneObject& spine = make("Spine", &hips, {});
  SceneObject& tail = make("Tail", &hips, {0, -1, 0});
  SceneObject& hipsElsewhere = make("Hips", &spine, {7, 7, 7});  // not under a namesake chain

  HumanoidRagdoll::copyTransformsRecurse(src.transform(), dst.transform());
  EXPECT_EQ(dst.transform().localPosition(), (Vec3{1, 2, 3}));
  // Rotations are compared by the angle between them, which tolerates the rounding that exact
  // equality would not.
  EXPECT_LT(angleBetween(dst.transform().localRotation(), src.transform().localRotation()), 1e-3f);
  EXPECT_EQ(hips.transform().localPosition(), (Vec3{0, 1, 0.5f}));
  EXPECT_LT(angleBetween(hips.transform().localRotation(), srcHips.transform().localRotation()),
            1e-3f);
  EXPECT_EQ(spine.transform().localPosition(), (Vec3{0, 0.3f, 0.2f}));
  EXPECT_EQ(tail.transform().localPosition(), (Vec3{0, -1, 0})) << "no namesake: untouched";
  // Names are matched level by level: the source Spine has no child called Hips, so this deeper
  // one keeps its position although a Hips exists elsewhere in the source.
  EXPECT_EQ(hipsElsewhere.transform().localPosition(), (Vec3{7, 7, 7}));
  EXPECT_EQ(dst.transform().childCount(), 1u) << "nothing is added";
  world.clearQuietly();
}

TEST(HumanoidRagdoll, BadBoneMapsAreContentErrors) {
  registerAll();
  // In order: an unknown bone, an empty path, and a JSON string where an object is expected. The
  // inner quotes of the last one are part of the JSON.
  for (const char* bones : {R"({"tail": "Hips"})", R"({"hips": ""})", R"("Hips")"}) {
    test::TempDir dir;
    dir.write("game.json", R"({"scenes": ["scenes/s.json"]})");
    // The fragment is spliced in as raw JSON, so each case becomes the value of the "bones" field
    // itself.
    dir.write("scenes/s.json", std::string(R"({"scene": "S", "objects": [{"name": "Guard",
        "components": [{"type": "HumanoidRagdoll", "fields": {"bones": )") +
                                   bones + "}}]}]}");
    World world;
    ContentLibrary content(dir.path());
    EXPECT_FALSE(content.validate(world)) << bones;
    ASSERT_FALSE(content.errors().empty());
    // The error names component type and field, so an author can find the faulty entry.
    EXPECT_EQ(content.errors().front().field, "HumanoidRagdoll.bones");
  }
}

}  // namespace
}  // namespace wf
