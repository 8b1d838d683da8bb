// The component layer over the physics server: bodies and colliders kept in step with their
// objects, hooks on both objects, platforms, the query facade, recentring, determinism and content
// checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/content/content_library.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_system.h"
#include "registration/registration.h"
#include "support/game_run.h"

namespace wf {
namespace {

// Counts what the physics hooks bring.
class Recorder : public Component {
 public:
  WF_COMPONENT_AS(Recorder, "TestPhysicsRecorder");
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  int contactEnter = 0, contactStay = 0, contactExit = 0;
  // Only onContactEnter writes this. Stays and exits leave it alone, so the impact values of the
  // last enter can still be read after the body has come to rest.
  Contact lastContact;
  // Holds the object of the collider given to the last trigger enter, which lets a test tell a
  // child shape from the object that has the body.
  ObjectHandle lastOther;

  void onTriggerEnter(Collider& other) override {
    ++triggerEnter;
    lastOther = other.object().handle();
  }
  void onTriggerStay(Collider&) override { ++triggerStay; }
  void onTriggerExit(Collider&) override { ++triggerExit; }
  void onContactEnter(const Contact& c) override {
    ++contactEnter;
    lastContact = c;
  }
  void onContactStay(const Contact&) override { ++contactStay; }
  void onContactExit(const Contact&) override { ++contactExit; }
};

// Slides its object along x each physics step, like a moving platform.
class Slider : public Component {
 public:
  WF_COMPONENT_AS(Slider, "TestPhysicsSlider");
  float speed = 1;
  // The move is scaled by the fixed step, so distance follows simulated time and not the frame
  // count: at speed 1.5, two seconds of steps give 3 m.
  void onPhysicsStep() override { transform().translate({speed * fixedDeltaTime(), 0, 0}); }
};

// Gives each test an empty world with its own physics system, and helpers to build boxes and run
// frames. An object from box() is static until body() adds a Rigidbody to it.
class PhysicsScene : public ::testing::Test {
 protected:
  World world;
  std::unique_ptr<PhysicsSystem> physics = std::make_unique<PhysicsSystem>(world);

  // The order matters: the world is emptied while the physics system its colliders and bodies work
  // with still exists. Only then is the system dropped, and the world itself goes last as a
  // member.
  ~PhysicsScene() override {
    world.clearQuietly();
    physics.reset();
  }

  // Advances n/60 seconds, with physics ahead of starts and updates in each frame. The physics
  // step has its own length of 1/50 s, so 60 frames hold about 50 steps, one frame may hold none,
  // and two frames (33 ms) hold at least one.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.beginFrame(1.0f / 60);
      world.runPhysics([this](float s) { physics->physicsStep(s); });
      world.runStarts();
      world.runUpdates();
      world.runLateUpdates();
      world.endFrame();
    }
  }
  SceneObject& box(const std::string& name, Vec3 at, Vec3 size, SceneObject* parent = nullptr) {
    SceneObject& o = world.createObject(name, parent);
    o.transform().setPosition(at);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  // Centred at y -0.5 with a height of 1, so the top face is at y 0 and a unit crate rests with
  // its centre at y 0.5.
  SceneObject& ground() { return box("Ground", {0, -0.5f, 0}, {40, 1, 40}); }
  Rigidbody& body(SceneObject& o) { return o.addComponent<Rigidbody>(); }
};

TEST_F(PhysicsScene, BodyFallsOntoBoxRestsAndGetsContactPoints) {
  ground();
  SceneObject& crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  auto& rec = crate.addComponent<Recorder>();
  Rigidbody& rb = body(crate);
  // Three seconds is ample: the crate falls 2.5 m, which takes about 0.7 s under ordinary gravity
  // and ends near 7 m/s, well past the 3 m/s asked for below.
  frames(180);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
  EXPECT_LT(rb.velocity().length(), 0.05f);
  ASSERT_GE(rec.contactEnter, 1);
  EXPECT_GT(rec.contactStay, 0);
  ASSERT_FALSE(rec.lastContact.points.empty());
  EXPECT_GT(rec.lastContact.normal.y, 0.9f) << "normals point toward the receiver";
  EXPECT_LT(rec.lastContact.relativeVelocity.y, -3.0f) << "the impact speed of the fall";
  EXPECT_EQ(rec.lastContact.object.get(), world.findObject("Ground"));
  // The ground has a collider but no Rigidbody, so the contact has no body to name.
  EXPECT_FALSE(rec.lastContact.rigidbody);
}

// A touch that goes on is reported only while something on either side listens: a listener
// added to the resting pair hears it from the next step, one switched off stops hearing it, and
// the touch still ends with an exit for whoever listens then.
TEST_F(PhysicsScene, StaysReachTheListenersOfTheMomentAndTheTouchStillEnds) {
  SceneObject& floor = ground();
  SceneObject& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  body(crate);
  // Counts the stay events in the server's own list, which tells an event that was never sent from
  // one that was sent but reached no hook. The later return to 0 relies on that list not piling up
  // over steps.
  auto stays = [&] {
    int n = 0;
    for (const PhysicsEvent& e : physics->server().events().events)
      n += e.kind == PhysicsEventKind::ContactStay;
    return n;
  };
  // The crate starts exactly on the floor, so the touch begins during this half second, before any
  // Recorder exists.
  frames(30);
  EXPECT_EQ(stays(), 0) << "nobody listens: nothing is sent";

  auto& onFloor = floor.addComponent<Recorder>();
  frames(2);
  EXPECT_GE(onFloor.contactStay, 1) << "the static side hears it";
  EXPECT_GE(stays(), 1);

  onFloor.setEnabled(false);
  frames(2);
  // The baseline is read two frames after the switch-off. The three frames that follow last 50 ms
  // and hold at least two steps, so a listener still being served would raise the count.
  const int heard = onFloor.contactStay;
  frames(3);
  EXPECT_EQ(onFloor.contactStay, heard);
  EXPECT_EQ(stays(), 0);

  auto& onCrate = crate.addComponent<Recorder>();
  frames(2);  // a frame of 1/60 s may hold no 1/50 s step
  EXPECT_GE(onCrate.contactStay, 1);
  // Lifting the crate 5.5 m breaks the touch. In the two frames after it the crate falls less than
  // a centimetre or so, so no new contact can confuse the counts.
  crate.transform().setPosition({0, 6, 0});
  frames(2);
  EXPECT_EQ(onCrate.contactExit, 1) << "the touch begun before anyone listened ends";
  // The enter happened before this Recorder was added and is not replayed to it, so a listener can
  // see an exit without an enter.
  EXPECT_EQ(onCrate.contactEnter, 0);
}

// A collider keeps the body it hangs from, and finds its new one when the hierarchy or the set
// of bodies changes: moved under a body, the body switched off and on, a body of its own added.
TEST_F(PhysicsScene, ColliderFindsItsBodyWhenTheHierarchyOrTheBodiesChange) {
  // The carrier has a body but no collider of its own, and gravity is off, so it moves only when
  // the test sets a velocity.
  SceneObject& carrier = world.createObject("Carrier");
  carrier.transform().setPosition({0, 5, 0});
  Rigidbody& carrierBody = body(carrier);
  carrierBody.setUseGravity(false);
  SceneObject& shape = box("Shape", {3, 5, 0}, {1, 1, 1});
  // Looks up the component and its server id again on each call, so the answer does not depend on
  // the collider keeping one id through the changes below.
  auto bodyOfShape = [&] {
    return physics->server().colliderBody(shape.getComponent<BoxCollider>()->serverCollider());
  };
  frames(2);
  // With no Rigidbody on the object or above it the collider is static, which the server shows as
  // an invalid body id.
  EXPECT_FALSE(bodyOfShape().valid());

  shape.transform().setParent(&carrier);
  frames(2);
  const BodyId carried = bodyOfShape();
  ASSERT_TRUE(carried.valid());
  // At 2 m/s for half a second the carrier covers about 1 m. Half of that is enough to show that
  // the shape moves with it.
  carrierBody.setVelocity({0, 0, 2});
  frames(30);
  EXPECT_GT(shape.transform().position().z, 0.5f) << "it rides along with the body";

  carrierBody.setEnabled(false);
  frames(1);
  EXPECT_FALSE(bodyOfShape().valid());
  carrierBody.setEnabled(true);
  frames(1);
  // The id is read again after the body comes back and is not assumed to equal the earlier one.
  // The comparison further down needs the id in use at that moment.
  const BodyId carriedAgain = bodyOfShape();
  EXPECT_TRUE(carriedAgain.valid());

  // Shape now has a Rigidbody of its own and another on its parent. The nearer one must win, so
  // the id has to change.
  Rigidbody& own = body(shape);
  own.setUseGravity(false);
  frames(1);
  EXPECT_TRUE(bodyOfShape().valid());
  EXPECT_FALSE(bodyOfShape() == carriedAgain) << "its own body comes first";
  // Only the Rigidbody component is destroyed, not its object. It has to go before the shape is
  // detached, or the collider would still have a body at the root.
  world.destroy(own);
  frames(2);
  shape.transform().setParent(nullptr);
  frames(2);
  EXPECT_FALSE(bodyOfShape().valid()) << "back at the root it stands still";
}

TEST_F(PhysicsScene, TriggerHooksReachTheZoneAChildColliderAndItsBodyObject) {
  SceneObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  zone.getComponent<BoxCollider>()->setTrigger(true);
  auto& zoneRec = zone.addComponent<Recorder>();
  SceneObject& ball = world.createObject("Ball");
  // At 4 m/s the ball of radius 0.25 touches the zone while its centre is between x -1.25 and
  // 1.25. That is from about 0.7 s to 1.3 s, some 31 steps, and the run lasts 2 s.
  ball.transform().setPosition({-4, 0, 0});
  auto& ballRec = ball.addComponent<Recorder>();
  Rigidbody& rb = body(ball);
  rb.setUseGravity(false);
  // The collider sits on this child while the Rigidbody is on Ball. Ball's Recorder can therefore
  // hear the trigger only if hooks are also passed to the object that owns the body.
  SceneObject& shape = world.createObject("Shape", &ball);
  shape.addComponent<SphereCollider>().radius = 0.25f;
  auto& shapeRec = shape.addComponent<Recorder>();
  rb.setVelocity({4, 0, 0});
  frames(120);  // passes right through
  for (Recorder* r : {&zoneRec, &ballRec, &shapeRec}) {
    EXPECT_EQ(r->triggerEnter, 1);
    EXPECT_GT(r->triggerStay, 5);
    EXPECT_EQ(r->triggerExit, 1);
  }
  // The zone is told of the object with the collider, Shape, and not of Ball, which carries the
  // body.
  EXPECT_EQ(zoneRec.lastOther.get(), &shape);
  EXPECT_EQ(ballRec.lastOther.get(), &zone);
}

TEST_F(PhysicsScene, SwitchingATriggerOffRaisesTheExitsOnce) {
  SceneObject& zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  auto* collider = zone.getComponent<BoxCollider>();
  collider->setTrigger(true);
  auto& zoneRec = zone.addComponent<Recorder>();
  // The ball starts at the centre of the zone and does not move, so the enter comes from the
  // overlap itself and not from crossing the edge.
  SceneObject& ball = box("Ball", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  body(ball).setUseGravity(false);
  auto& ballRec = ball.addComponent<Recorder>();
  frames(10);
  ASSERT_EQ(zoneRec.triggerEnter, 1);
  // No frame runs between this call and the next two checks, so both exits must be raised inside
  // setEnabled.
  collider->setEnabled(false);
  EXPECT_EQ(zoneRec.triggerExit, 1) << "at once, while the other collider still exists";
  EXPECT_EQ(ballRec.triggerExit, 1);
  // The steps that follow must not find the same lost overlap and report it a second time.
  frames(10);
  EXPECT_EQ(zoneRec.triggerExit, 1);
  EXPECT_EQ(ballRec.triggerExit, 1);
  EXPECT_EQ(ballRec.triggerEnter, 1);
  // The ball never left, but the overlap counts as new once the collider is back, so a second
  // enter is expected.
  collider->setEnabled(true);
  frames(2);
  EXPECT_EQ(ballRec.triggerEnter, 2);
}

TEST_F(PhysicsScene, KinematicPlatformCarriesABox) {
  ground();
  SceneObject& platform = box("Platform", {0, 1, 0}, {4, 0.5f, 4});
  body(platform).setKinematic(true);
  platform.addComponent<Slider>().speed = 1.5f;
  // The platform's top is at 1 + 0.25 = 1.25, so the crate settles at y 1.75. Starting at 1.8
  // gives it a 5 cm drop.
  SceneObject& crate = box("Crate", {0, 1.8f, 0}, {1, 1, 1});
  body(crate);
  frames(30);  // settle
  // The platform has been sliding during the settling frames too, so the distances are measured
  // from here and not from the spawn positions.
  float startPlatform = platform.transform().position().x;
  float startCrate = crate.transform().position().x;
  frames(120);
  float moved = platform.transform().position().x - startPlatform;
  // 1.5 m/s for 120/60 s is 3 m. One step more or less changes that by 0.03 m, which the tolerance
  // covers.
  EXPECT_NEAR(moved, 3.0f, 0.1f);
  // Nothing but contact with the platform moves the crate, so a little slip is allowed.
  EXPECT_NEAR(crate.transform().position().x - startCrate, moved, 0.25f);
  EXPECT_NEAR(crate.transform().position().y, 1.75f, 0.1f) << "still on top";
}

TEST_F(PhysicsScene, RaycastNamesTheObjectTagLayerAndHonoursMasksAndTriggers) {
  SceneObject& wall = box("Wall", {0, 0, 5}, {4, 4, 1});
  wall.setTag("Wall");
  wall.setLayer(3);
  SceneObject& mist = box("Mist", {0, 0, 2}, {4, 4, 1});
  mist.getComponent<BoxCollider>()->setTrigger(true);
  frames(2);  // a changed layer reaches the server before the next step

  // Mist stands in front with its near face at z 1.5, but it is a trigger and triggers are skipped
  // by default. The ray goes on to the wall's near face at 5 - 0.5 = 4.5.
  auto hit = Physics::raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &wall);
  EXPECT_EQ(hit->tag(), "Wall");
  EXPECT_EQ(hit->layer(), 3);
  EXPECT_EQ(hit->collider.get(), wall.getComponent<BoxCollider>());
  EXPECT_FALSE(hit->rigidbody);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

  auto withTriggers = Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, true);
  ASSERT_TRUE(withTriggers);
  EXPECT_TRUE(withTriggers->isTrigger);
  EXPECT_EQ(withTriggers->object.get(), &mist);
  EXPECT_EQ(Physics::raycastAll({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, true).size(), 2u);

  // With layer 3 masked out the wall is gone, and Mist is still skipped as a trigger, so nothing
  // is left to hit.
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, ~layerBit(3)));
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, 100)) << "zero direction";
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, std::nanf("")}, 100)) << "non-finite";
  EXPECT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100));
  EXPECT_TRUE(Physics::checkSphere({0, 0, 5}, 0.2f));
  EXPECT_EQ(Physics::overlapSphere({0, 0, 5}, 0.2f).front(), wall.getComponent<BoxCollider>());

  // Moving the object moves its static collider.
  wall.transform().setPosition({0, 0, 8});
  // Two frames are sure to hold a step, by which the new position has reached the server. The near
  // face is then at 8 - 0.5 = 7.5.
  frames(2);
  hit = Physics::raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
}

TEST_F(PhysicsScene, LayerPairsAndIgnoredCollidersLetBodiesFallThrough) {
  SceneObject& floorA = box("FloorA", {0, -0.5f, 0}, {4, 1, 4});
  SceneObject& floorB = box("FloorB", {10, -0.5f, 0}, {4, 1, 4});
  floorA.setLayer(5);
  // The pair is given as 5, 6 and read back below as 6, 5, so the order of the two layers must not
  // matter.
  physics->applySettings(nlohmann::json::parse(R"({"ignoreLayerPairs": [[5, 6]]})"));
  SceneObject& a = box("A", {0, 2, 0}, {1, 1, 1});
  a.setLayer(6);
  body(a);
  SceneObject& b = box("B", {10, 2, 0}, {1, 1, 1});
  body(b);
  // B and FloorB share the default layer, so only this ignored pair of colliders can let B
  // through. The two floors are 10 m apart, which keeps the cases separate.
  Physics::ignoreCollision(*b.getComponent<Collider>(), *floorB.getComponent<Collider>());
  // In 1.5 s of free fall a crate drops about 11 m. One that was held would sit at y 0.5, so -1
  // tells the two apart clearly.
  frames(90);
  EXPECT_LT(a.transform().position().y, -1.0f);
  EXPECT_LT(b.transform().position().y, -1.0f);
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(6, 5));
}

TEST_F(PhysicsScene, RecentringKeepsARestingBodyAtRestAndRaisesNoTriggerExit) {
  ground();
  SceneObject& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  Rigidbody& rb = body(crate);
  SceneObject& zone = box("Zone", {0, 0.5f, 0}, {3, 3, 3});
  zone.getComponent<BoxCollider>()->setTrigger(true);
  auto& rec = zone.addComponent<Recorder>();
  frames(60);
  // The zone also overlaps the ground, yet one enter is expected: two static colliders do not
  // raise trigger events between them.
  ASSERT_EQ(rec.triggerEnter, 1);
  Vec3 before = crate.transform().position();
  // Everything moves by the same amount, so the crate is still resting and still inside the zone.
  // The shift must not look like motion, a lost overlap or a new one.
  Physics::shiftOrigin({-701, 0, 0});
  EXPECT_NEAR(crate.transform().position().x, before.x - 701, 1e-3f);
  frames(60);
  Vec3 after = crate.transform().position();
  EXPECT_NEAR(after.x, before.x - 701, 0.01f);
  EXPECT_NEAR(after.y, before.y, 0.01f);
  EXPECT_LT(rb.velocity().length(), 0.05f);
  EXPECT_EQ(rec.triggerExit, 0);
  EXPECT_EQ(rec.triggerEnter, 1);
  // Queries have to use the shifted positions as well. The ray passes through the zone, which is
  // skipped as a trigger, and meets the crate.
  auto hit = Physics::raycast({-701, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &crate);
}

TEST_F(PhysicsScene, CapsuleHeightChangesAtRunTimeAndChildCollidersFollowTheirBody) {
  SceneObject& player = world.createObject("Player");
  auto& capsule = player.addComponent<CapsuleCollider>();
  capsule.height = 2;
  frames(1);
  EXPECT_NEAR(capsule.bounds().extents.y, 1.0f, 0.05f);
  // No frame runs before the check, so the setter has to update the server shape at once. The
  // vertical extent is half the height: 1.2 gives 0.6.
  capsule.setHeight(1.2f);  // crouch
  EXPECT_NEAR(capsule.bounds().extents.y, 0.6f, 0.05f);
  capsule.height = 1.6f;  // a plain field write reaches the server before the next step
  frames(1);
  EXPECT_NEAR(capsule.bounds().extents.y, 0.8f, 0.05f);

  SceneObject& cart = world.createObject("Cart");
  Rigidbody& rb = body(cart);
  rb.setUseGravity(false);
  SceneObject& wheel = box("Wheel", {0, 0, 2}, {1, 1, 1}, &cart);
  // Asked before any frame has run, so the link from the child collider to the parent's body must
  // not wait for a step.
  EXPECT_EQ(wheel.getComponent<Collider>()->attachedRigidbody(), &rb);
  rb.setVelocity({1, 0, 0});
  frames(60);
  // The bounds show where the collider itself is, not just the transform: 1 m/s for one second
  // puts its centre at x 1.
  EXPECT_NEAR(wheel.getComponent<Collider>()->bounds().centre.x, 1.0f, 0.05f);
}

TEST_F(PhysicsScene, SpringJointConnectsClearsAndForgetsADestroyedBody) {
  SceneObject& anchor = world.createObject("Anchor");
  body(anchor).setKinematic(true);
  auto& joint = anchor.addComponent<SpringJoint>();
  SceneObject& crate = box("Crate", {0, -3, 0}, {1, 1, 1});
  Rigidbody& rb = body(crate);
  // Without gravity the spring is the only thing that can move the crate, so a rise from y -3 is
  // its doing.
  rb.setUseGravity(false);
  joint.spring = 50;
  joint.setConnectedBody(&rb);
  EXPECT_EQ(joint.getConnectedBody().get(), &rb);
  frames(30);
  EXPECT_GT(crate.transform().position().y, -2.9f) << "pulled toward the anchor";
  joint.clearConnectedBody();
  EXPECT_FALSE(joint.getConnectedBody());
  // Connected again so that the crate is destroyed while the joint still refers to it.
  joint.setConnectedBody(&rb);
  world.destroy(crate);
  frames(2);
  EXPECT_FALSE(joint.getConnectedBody());
}

// Builds its own world and physics system on each call, so nothing carries over from one run to
// the next, and returns the final crate positions.
std::vector<Vec3> stackRun() {
  World world;
  auto physics = std::make_unique<PhysicsSystem>(world);
  SceneObject& g = world.createObject("Ground");
  g.transform().setPosition({0, -0.5f, 0});
  g.addComponent<BoxCollider>().setSize({20, 1, 20});
  std::vector<SceneObject*> crates;
  for (int i = 0; i < 6; ++i) {
    SceneObject& c = world.createObject("Crate");
    // Sideways offsets and a growing turn make the contacts uneven, and that is where a run
    // dependent on order would drift. The last crate, i = 5, starts at (0.65, 5.85, 0.35) turned
    // by 55 degrees.
    c.transform().setPosition({0.13f * i, 0.6f + 1.05f * i, 0.07f * i});
    c.transform().setEulerAngles({0, 11.0f * i, 0});
    c.addComponent<BoxCollider>();
    c.addComponent<Rigidbody>().addTorque({0, 0.3f * i, 0.1f}, ForceMode::Impulse);
    crates.push_back(&c);
  }
  for (int f = 0; f < 150; ++f) {
    world.beginFrame(1.0f / 60);
    world.runPhysics([&](float s) { physics->physicsStep(s); });
    world.endFrame();
  }
  std::vector<Vec3> out;
  for (SceneObject* c : crates)
    out.push_back(c->transform().position());
  // The positions were copied out first, because clearing the world ends the objects that the
  // crate pointers refer to. The physics system is still alive here, as in the fixture.
  world.clearQuietly();
  return out;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsGiveIdenticalPositions) {
  auto a = stackRun();
  auto b = stackRun();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Compared exactly and not within a tolerance, since the smallest difference would mean the
    // two runs took different paths.
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(a[i].z, b[i].z);
  }
}

TEST_F(PhysicsScene, RefusedShapesAreLoggedWithTheObjectPath) {
  log::clear();
  SceneObject& parent = world.createObject("Level");
  SceneObject& rock = world.createObject("Rock", &parent);
  // The component has no triangles when it is added, so the refusal is logged straight away,
  // without a frame.
  rock.addComponent<MeshCollider>();
  EXPECT_TRUE(log::contains("Level/Rock")) << "a mesh without triangles";
  EXPECT_TRUE(log::contains("MeshCollider"));
  // The ray runs through the place where the mesh would be, which shows that no shape was left on
  // the server.
  EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10));
}

TEST_F(PhysicsScene, RefusedRunTimeValuesKeepTheOldOneAndSaySoInTheLog) {
  SceneObject& crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  Rigidbody& rb = body(crate);
  auto& col = *crate.getComponent<BoxCollider>();
  // Lid is a child of Crate, so making it Crate's parent in the last case would close a loop in
  // the hierarchy.
  SceneObject& child = world.createObject("Lid", &crate);
  frames(1);
  // Pairs a call with the start of its log line. The text stops after the refused value, so the
  // wording of the reason can change freely.
  struct Case {
    const char* line;
    std::function<void()> call;
  } cases[] = {
      {"Rigidbody on \"Crate\": setMass refused -2: ", [&] { rb.setMass(-2); }},
      {"BoxCollider on \"Crate\": setFriction refused -1: ", [&] { col.setFriction(-1); }},
      {"BoxCollider on \"Crate\": setBounce refused -0.5: ", [&] { col.setBounce(-0.5f); }},
      {"Rigidbody on \"Crate\": setVelocity refused [nan, 0, 0]: ",
       [&] {
         // One non-finite component is enough to have the whole vector refused.
         rb.setVelocity({std::nanf(""), 0, 0});
       }},
      {"Transform of \"Crate\": setParent refused \"Crate/Lid\": ",
       [&] { crate.transform().setParent(&child, true); }},
  };
  for (const Case& c : cases) {
    // Cleared before each call so that a message from an earlier case cannot satisfy this one.
    log::clear();
    c.call();
    EXPECT_TRUE(log::contains(c.line)) << c.line;
  }
  // These are the values from before the refused calls: a refusal must neither store the bad value
  // nor clamp it.
  EXPECT_EQ(rb.mass, 1);
  EXPECT_FLOAT_EQ(col.friction, 0.6f);
  EXPECT_EQ(col.bounce, 0);
  EXPECT_EQ(crate.transform().parent(), nullptr);
}

TEST(PhysicsContent, BadColliderFieldsAreContentErrorsNamingTheObject) {
  // The scenes below name components by type string, so the types are registered before any
  // content is read.
  registerAll();
  // The fields text is raw JSON pasted into the scene, and the last member is the name the error
  // must carry, written as component and field.
  struct Case {
    const char* component;
    const char* fields;
    const char* field;
  };
  const Case cases[] = {
      {"BoxCollider", R"({"size": [0, 1, 1]})", "BoxCollider.size"},
      {"BoxCollider", R"({"size": [1, -2, 1]})", "BoxCollider.size"},
      {"SphereCollider", R"({"radius": 0})", "SphereCollider.radius"},
      {"CapsuleCollider", R"({"height": -1})", "CapsuleCollider.height"},
      {"CapsuleCollider", R"({"direction": 3})", "CapsuleCollider.direction"},
      {"MeshCollider", R"({"triangles": []})", "MeshCollider.triangles"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("game.json", R"({"scenes": ["scenes/level.json"]})");
    // Crate is nested under Yard so that the error has to give the full path and not just the
    // object's own name.
    dir.write("scenes/level.json", std::string(R"({"scene": "Level", "objects": [{"name": "Yard",
      "children": [{"name": "Crate", "components": [{"type": ")") +
                                       c.component + R"(", "fields": )" + c.fields + "}]}]}]}");
    World world;
    ContentLibrary content(dir.path());
    EXPECT_FALSE(content.validate(world)) << c.component << " " << c.fields;
    // Stops here if there are no errors, because front() on an empty list is undefined.
    ASSERT_FALSE(content.errors().empty());
    EXPECT_EQ(content.errors().front().objectPath, "Yard/Crate");
    EXPECT_EQ(content.errors().front().field, c.field);
  }
}

}  // namespace
}  // namespace wf
