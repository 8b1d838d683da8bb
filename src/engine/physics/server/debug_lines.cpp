// Debug lines of the physics server: wire shapes of the enabled colliders.
#include "engine/physics/server/server_impl.h"

namespace wf {

using namespace physics_detail;

namespace {

// Gathers lines from the library's wire drawing.
struct LineCollector final : btIDebugDraw {
  std::vector<DebugLine>* out = nullptr;
  Color color;
  void drawLine(const btVector3& from, const btVector3& to, const btVector3&) override {
    // The library's own colour argument is dropped; every line takes the colour set for the
    // collider being drawn.
    out->push_back({toVec(from), toVec(to), color});
  }
  void drawContactPoint(const btVector3&, const btVector3&, btScalar, int,
                        const btVector3&) override {}
  void reportErrorWarning(const char*) override {}
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int) override {}
  int getDebugMode() const override { return DBG_DrawWireframe; }
};

}  // namespace

void PhysicsServer::setDebugDrawEnabled(bool enabled) {
  impl_->debugDraw = enabled;
}
bool PhysicsServer::debugDrawEnabled() const {
  return impl_->debugDraw;
}

// Appends to out without clearing it, and adds nothing while drawing is switched off.
void PhysicsServer::collectDebugLines(std::vector<DebugLine>& out) const {
  Impl& m = *impl_;
  if (!m.debugDraw) return;
  LineCollector drawer;
  drawer.out = &out;
  // The world keeps a raw pointer to this stack object, so it is reset to null before the function
  // returns.
  m.world.setDebugDrawer(&drawer);
  for (const Impl::Collider& c : m.colliders) {
    if (!c.enabled) continue;
    bool sleeping = c.body >= 0 && m.bodies[c.body].rb->getActivationState() == ISLAND_SLEEPING;
    // Trigger wins over sleeping: a trigger on a sleeping body keeps the trigger colour. A
    // collider without a body (c.body below 0) cannot count as sleeping.
    drawer.color = c.trigger ? kTriggerColor : sleeping ? kSleepingColor : kColliderColor;
    m.world.debugDrawObject(m.shapeWorld(c), c.shape.get(), btVector3(1, 1, 1));
  }
  m.world.setDebugDrawer(nullptr);
}

}  // namespace wf
