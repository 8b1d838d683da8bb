#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/core/slot_map.h"
#include "engine/navigation/crowd.h"
#include "engine/physics/physics_server.h"
#include "test_components.h"

namespace wf::test {
namespace {

struct ThingTag;
using ThingId = Id<ThingTag>;

TEST(SlotMap, StaleForeignAndEmptyIdsFindNothing) {
  SlotMap<std::string, ThingTag> map, other;
  ThingId a = map.emplace("a");
  ThingId b = map.emplace("b");
  ASSERT_NE(map.get(a), nullptr);
  EXPECT_EQ(*map.get(b), "b");
  EXPECT_NE(map.tag(), other.tag());

  EXPECT_TRUE(map.erase(a));
  EXPECT_FALSE(map.erase(a));  // twice: the second finds nothing
  ThingId reused = map.emplace("c");
  EXPECT_EQ(reused.index, a.index);  // the freed slot comes back...
  EXPECT_EQ(map.get(a), nullptr);    // ...but the old id stays stale
  EXPECT_EQ(*map.get(reused), "c");

  // The same index and generation issued by another map is not ours.
  ThingId foreign = other.emplace("x");
  EXPECT_EQ(foreign.index, 0u);
  EXPECT_EQ(map.get(ThingId{reused.index, reused.generation, other.tag()}), nullptr);
  EXPECT_EQ(other.get(reused), nullptr);
  EXPECT_EQ(map.get(ThingId{}), nullptr);
  EXPECT_FALSE(ThingId{}.valid());

  map.clear();
  EXPECT_EQ(map.size(), 0u);
  EXPECT_EQ(map.get(b), nullptr);
  EXPECT_EQ(map.get(reused), nullptr);
}

TEST(SlotMap, ValueIsGoneBeforeItsDestructorLooksItUp) {
  // A value whose destructor asks the map for itself (an object tearing down its own links).
  struct Probe;
  using Map = SlotMap<std::unique_ptr<Probe>, ThingTag>;
  struct Probe {
    Map* map = nullptr;
    ThingId self;
    bool* sawItself = nullptr;
    ~Probe() { *sawItself = map->get(self) != nullptr; }
  };
  Map map;
  bool sawItself = true;
  ThingId id = map.emplace(std::make_unique<Probe>());
  **map.get(id) = Probe{&map, id, &sawItself};
  map.erase(id);
  EXPECT_FALSE(sawItself);
}

TEST(WorldHandles, StaleAndForeignHandlesReadAsEmpty) {
  registerTestComponents();
  auto first = std::make_unique<World>();
  SceneObject& kept = first->createObject("kept");
  Handle<Recorder> recorder(kept.addComponent<Recorder>());
  ObjectHandle keptHandle(kept);
  SceneObject& gone = first->createObject("gone");
  ObjectHandle goneHandle(gone);
  first->destroy(gone);
  first->runFrame(1 / 60.f);
  EXPECT_FALSE(goneHandle);  // stale
  ASSERT_TRUE(keptHandle);
  ASSERT_TRUE(recorder);

  // A second world hands out the same slots; the first world's handles must not reach them.
  World second;
  SceneObject& stranger = second.createObject("stranger");
  stranger.addComponent<Recorder>();
  ASSERT_EQ(stranger.id().index, keptHandle.id().index);
  EXPECT_FALSE(keptHandle);
  EXPECT_FALSE(recorder);
  EXPECT_EQ(second.objectAt(keptHandle.id()), nullptr);
  EXPECT_EQ(second.componentAt(recorder.id()), nullptr);
  // Asked directly, the world that issued them still knows them.
  EXPECT_EQ(first->objectAt(keptHandle.id()), &kept);
  second.clearQuietly();
  first->clearQuietly();
}

// Every server hands out ids of its own: one from a twin server (same slot, same generation)
// and one whose target is gone both reach nothing.
TEST(ServerIds, StaleAndForeignIdsReachNothing) {
  PhysicsServer physics, otherPhysics;
  BodyId body = physics.createBody({});
  BodyId twinBody = otherPhysics.createBody({});
  ColliderId collider = physics.createCollider(ColliderDesc::box({1, 1, 1}));
  ColliderId twinCollider = otherPhysics.createCollider(ColliderDesc::box({1, 1, 1}));
  SpringJointDesc jd;
  jd.body = body;
  JointId joint = physics.createSpringJoint(jd);
  jd.body = twinBody;
  JointId twinJoint = otherPhysics.createSpringJoint(jd);
  ASSERT_EQ(body.index, twinBody.index);
  ASSERT_EQ(collider.generation, twinCollider.generation);
  EXPECT_TRUE(physics.isValid(body) && physics.isValid(collider) && physics.isValid(joint));
  EXPECT_FALSE(physics.isValid(twinBody));
  EXPECT_FALSE(physics.isValid(twinCollider));
  EXPECT_FALSE(physics.isValid(twinJoint));
  physics.setVelocity(twinBody, {1, 0, 0});  // reaches nothing here...
  EXPECT_EQ(physics.velocity(body), Vec3{});
  physics.destroyJoint(joint);
  physics.destroyCollider(collider);
  physics.destroyBody(body);
  EXPECT_FALSE(physics.isValid(body) || physics.isValid(collider) || physics.isValid(joint));
  EXPECT_TRUE(otherPhysics.isValid(twinBody));  // ...nor there

  auto audio = createSilentAudioServer();
  auto otherAudio = createSilentAudioServer();
  ClipData tone;
  tone.sampleRate = 8000;
  tone.channels = 1;
  tone.samples.assign(800, 0);
  ClipId clip = audio->addClip(tone);
  ClipId twinClip = otherAudio->addClip(tone);
  SourceId source = audio->createSource({});
  SourceId twinSource = otherAudio->createSource({});
  EXPECT_TRUE(audio->isValid(clip) && audio->isValid(source));
  EXPECT_FALSE(audio->isValid(twinClip));
  EXPECT_FALSE(audio->isValid(twinSource));
  audio->releaseClip(clip);
  audio->destroySource(source);
  EXPECT_FALSE(audio->isValid(clip) || audio->isValid(source));
  EXPECT_TRUE(otherAudio->isValid(twinClip) && otherAudio->isValid(twinSource));

  Crowd crowd(nullptr), otherCrowd(nullptr);
  AgentId agent = crowd.addAgent({});
  AgentId twinAgent = otherCrowd.addAgent({});
  ASSERT_TRUE(crowd.isValid(agent));
  EXPECT_FALSE(crowd.isValid(twinAgent));
  crowd.removeAgent(agent);
  EXPECT_FALSE(crowd.isValid(agent));
  EXPECT_TRUE(otherCrowd.isValid(twinAgent));
}

}  // namespace
}  // namespace wf::test
