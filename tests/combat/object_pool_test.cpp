// The level's pool on a bare world: objects handed out in turn and taken again when all are out,
// an empty entry and a missing clip that do nothing and say so once.
#include <gtest/gtest.h>

#include "combat/object_pool.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "registration/registration.h"

namespace wf {
namespace {

struct Pool : ::testing::Test {
  World world;
  TeskObjectPool* pool = nullptr;

  void SetUp() override {
    registerAll();
    log::clear();
    SceneObject& o = world.createObject("Object Pool");
    pool = &o.addComponent<TeskObjectPool>();
    pool->objRegistry.resize(2);  // 0: nothing in it; 1: three objects
    world.runFrame(1.0f / 60);    // the pool's start: its entries are filled (here from nothing)
    for (int i = 0; i < 3; ++i) {
      SceneObject& item = world.createObject("Item " + std::to_string(i), &o);
      item.setActive(false);
      pool->objRegistry[1].pooledObjs.push_back(item.handle());
    }
  }
  void TearDown() override { world.clearQuietly(); }

  int logged(std::string_view fragment) {
    int n = 0;
    for (const auto& l : log::lines())
      n += l.text.find(fragment) != std::string::npos;
    return n;
  }
};

TEST_F(Pool, HandsOutInTurnAndTakesTheOldestAgainWhenAllAreOut) {
  SceneObject* first = pool->SpawnPooledObj(1, {1, 0, 0}, Quat{});
  SceneObject* second = pool->SpawnPooledObj(1, {2, 0, 0}, Quat{});
  SceneObject* third = pool->SpawnPooledObj(1, {3, 0, 0}, Quat{});
  ASSERT_TRUE(first && second && third);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_TRUE(first->activeSelf() && second->activeSelf() && third->activeSelf());
  SceneObject* fourth = pool->SpawnPooledObj(1, {4, 0, 0}, Quat{});
  EXPECT_EQ(fourth, first) << "no free list: the first one again";
  EXPECT_EQ(fourth->transform().position(), (Vec3{4, 0, 0})) << "moved to the new place";
  EXPECT_TRUE(fourth->activeSelf());

  pool->RecyclePooledObj(1, *second);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_EQ(second->transform().parent(), &pool->object());
  EXPECT_EQ(pool->objRegistry[1].nextActive, 1) << "recycling leaves the turn alone";
}

TEST_F(Pool, AnEmptyEntryAndAMissingClipDoNothingAndSaySoOnce) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pool->SpawnPooledObj(0, {}, Quat{}), nullptr);
    EXPECT_EQ(pool->SpawnPooledObj(7, {}, Quat{}), nullptr);
    EXPECT_EQ(PlayAudioAtPos::PlayClipAt(SoundRef{}, {}, 1), nullptr);
  }
  EXPECT_EQ(logged("pool index 0 holds no objects"), 1);
  EXPECT_EQ(logged("pool index 7 holds no objects"), 1);
  EXPECT_EQ(logged("PlayClipAt was given no clip"), 1);
  EXPECT_EQ(pool->createdObjects, 0);
}

}  // namespace
}  // namespace wf
