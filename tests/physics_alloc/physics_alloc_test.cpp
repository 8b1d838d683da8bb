// Physics steps allocate nothing once a scene has settled: the sync of the components, the step,
// the write-back and the delivery of persisting contacts and trigger stays. This binary replaces
// the global operator new to count allocations, so it lives apart from the other physics tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"

namespace {

thread_local bool t_counting = false;
long g_allocations = 0;

void* counted(std::size_t bytes) {
  if (t_counting) ++g_allocations;
  return std::malloc(bytes ? bytes : 1);
}

// Out of line: inlined into a delete, the compiler takes free() after new for a mismatch.
[[gnu::noinline]] void release(void* p) {
  std::free(p);
}

}  // namespace

void* operator new(std::size_t bytes) {
  if (void* p = counted(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
  if (void* p = counted(bytes)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers (stable_sort) ask for these; they must pair with our delete.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return counted(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return counted(bytes);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

namespace wf {
namespace {

constexpr float kDt = 1.0f / 50;

// Hears the contacts of its crate and the stays of its zone, so that delivery has work to do.
class ContactCounter : public Component {
 public:
  WF_COMPONENT_AS(ContactCounter, "TestContactCounter");
  void onContactStay(const Contact& c) override { points += static_cast<long>(c.points.size()); }
  void onTriggerStay(Collider&) override { ++triggerStays; }
  long points = 0;
  long triggerStays = 0;
};

TEST(PhysicsAllocation, SettledStepsWithContactsAndTriggerStaysAllocateNothing) {
  registerPhysicsComponents();
  ClassRegistry::global().add<ContactCounter>();
  World world;
  PhysicsSystem physics(world);
  SceneObject& ground = world.createObject("Ground");
  ground.transform().setPosition({0, -0.5f, 0});
  ground.addComponent<BoxCollider>().size = {60, 1, 60};
  for (int i = 0; i < 30; ++i) {
    SceneObject& box = world.createObject("Box");
    box.transform().setPosition({-25.0f + 2.5f * static_cast<float>(i % 10), 1.5f,
                                 10.0f + 4.0f * static_cast<float>(i / 10)});
    box.addComponent<BoxCollider>().size = {2, 3, 2};
  }
  ContactCounter* crateCounter = nullptr;
  for (int i = 0; i < 40; ++i) {
    SceneObject& crate = world.createObject("Crate");
    crate.transform().setPosition({-20.0f + 3.0f * static_cast<float>(i % 10), 0.5f,
                                   -10.0f + 3.0f * static_cast<float>(i / 10)});
    crate.addComponent<BoxCollider>();
    crate.addComponent<Rigidbody>();
    if (i % 8 == 0) {
      auto& counter = crate.addComponent<ContactCounter>();
      if (!crateCounter) crateCounter = &counter;
    }
  }
  // A zone around the first crate.
  SceneObject& zone = world.createObject("Zone");
  zone.transform().setPosition({-20, 0.5f, -10});
  auto& zoneCollider = zone.addComponent<BoxCollider>();
  zoneCollider.size = {2, 2, 2};
  zoneCollider.isTrigger = true;
  auto& zoneCounter = zone.addComponent<ContactCounter>();

  for (int i = 0; i < 400; ++i)
    physics.physicsStep(kDt);
  const long pointsBefore = crateCounter->points, staysBefore = zoneCounter.triggerStays;

  g_allocations = 0;
  t_counting = true;
  for (int i = 0; i < 100; ++i)
    physics.physicsStep(kDt);
  t_counting = false;
  EXPECT_EQ(g_allocations, 0);
  // The steps did deliver: contact points to the crate, stays to the zone.
  EXPECT_GT(crateCounter->points, pointsBefore);
  EXPECT_EQ(zoneCounter.triggerStays - staysBefore, 100);
  world.clearQuietly();
}

}  // namespace
}  // namespace wf
