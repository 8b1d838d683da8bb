#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/slot_map.h"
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

}  // namespace
}  // namespace wf::test
