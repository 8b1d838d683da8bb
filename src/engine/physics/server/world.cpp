// The physics server's world: the simulation it owns, gravity, recentring and layer pairs.
#include "engine/physics/server/server_impl.h"

namespace wf {

using namespace physics_detail;

PhysicsServer::Impl::Impl() {
  std::fill(std::begin(layerMatrix), std::end(layerMatrix), kAllLayers);
  filter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(toBt(gravity));
  // Static colliders only move when told to, and then refresh their own bounds.
  world.setForceUpdateAllAabbs(false);
  // These three hooks are Bullet globals rather than members of the world, so they apply to the
  // whole process; the functions are static and tied to no particular Impl.
  gCompoundChildShapePairCallback = &childPairAllowed;
  gCompoundCompoundChildShapePairCallback = &childPairAllowed;
  gContactAddedCallback = &contactAdded;
}

// Whatever is still in the world is taken out by hand: joints, bodies and colliders are declared
// after the world, so they are destroyed first and would leave it holding dangling pointers.
// Constraints go before the bodies they refer to.
PhysicsServer::Impl::~Impl() {
  for (auto& j : joints)
    if (j.constraint && j.inWorld) world.removeConstraint(j.constraint.get());
  for (auto& b : bodies)
    if (b.inWorld) world.removeRigidBody(b.rb.get());
  for (auto& c : colliders)
    if (c.objectInWorld) world.removeCollisionObject(c.object.get());
}

PhysicsServer::PhysicsServer() : impl_(std::make_unique<Impl>()) {}
PhysicsServer::~PhysicsServer() = default;

void PhysicsServer::step(float dt) {
  // A zero, negative or non-finite dt changes nothing, so events() keeps returning the previous
  // list.
  if (!std::isfinite(dt) || dt <= 0) return;
  impl_->step(dt);
}
const PhysicsEventList& PhysicsServer::events() const {
  return impl_->eventList;
}
void PhysicsServer::setGravity(Vec3 g) {
  if (!g.isFinite()) return;
  impl_->gravity = g;
  impl_->world.setGravity(toBt(g));
  // Bullet keeps gravity per body, and its world call passes over sleeping bodies and those not
  // added, so each body that uses gravity is set here and woken to feel the change.
  for (auto& b : impl_->bodies)
    if (b.useGravity && !b.kinematic) {
      b.rb->setGravity(toBt(g));
      b.rb->activate();
    }
}
Vec3 PhysicsServer::gravity() const {
  return impl_->gravity;
}

void PhysicsServer::shiftOrigin(Vec3 offset) {
  if (!offset.isFinite()) return;
  Impl& m = *impl_;
  btVector3 o = toBt(offset);
  // An attached collider's pose is local to its body, so only static ones hold world positions.
  for (auto& c : m.colliders)
    if (c.body < 0) c.pose.position += offset;
  btCollisionObjectArray& objects = m.world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* obj = objects[i];
    btTransform t = obj->getWorldTransform();
    t.setOrigin(t.getOrigin() + o);
    obj->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the gap between this transform and the world
    // one, so an unshifted copy would read as a sudden jump.
    btTransform it = obj->getInterpolationWorldTransform();
    it.setOrigin(it.getOrigin() + o);
    obj->setInterpolationWorldTransform(it);
    // With forced bounds updates off, a step would not refresh the bounds of static or sleeping
    // objects.
    m.world.updateSingleAabb(obj);
  }
  for (auto& b : m.bodies)
    if (!b.inWorld) {
      // Bodies outside the world are absent from the object array, so the loop above did not move
      // them.
      btTransform t = b.rb->getWorldTransform();
      t.setOrigin(t.getOrigin() + o);
      b.rb->setWorldTransform(t);
      b.rb->setInterpolationWorldTransform(t);
    }
  // Contact points keep their world positions between steps; move them along.
  for (int i = 0; i < m.dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* man = m.dispatcher.getManifoldByIndexInternal(i);
    for (int p = 0; p < man->getNumContacts(); ++p) {
      btManifoldPoint& pt = man->getContactPoint(p);
      pt.m_positionWorldOnA += o;
      pt.m_positionWorldOnB += o;
    }
  }
  // Joints held to the world hold to the same place in it.
  for (auto& j : m.joints)
    if (j.constraint && !m.get(j.desc.connectedBody)) {
      j.frameConnected.position += offset;
      m.refreshJoint(j);
    }
}

void PhysicsServer::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  Impl& m = *impl_;
  if (collide) {
    // The matrix stays symmetric: for layers 2 and 5, row 2 gets bit 5 (value 32) and row 5 gets
    // bit 2 (value 4).
    m.layerMatrix[a] |= 1u << b;
    m.layerMatrix[b] |= 1u << a;
  } else {
    m.layerMatrix[a] &= ~(1u << b);
    m.layerMatrix[b] &= ~(1u << a);
  }
  for (auto c = m.colliders.begin(); c != m.colliders.end(); ++c)
    if (c->layer == a || c->layer == b) m.refilter(static_cast<int>(c.index()));
}
bool PhysicsServer::layersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
  return impl_->layerMatrix[a] >> b & 1u;
}
void PhysicsServer::ignoreCollision(ColliderId a, ColliderId b, bool ignore) {
  Impl& m = *impl_;
  Impl::Collider* ca = m.get(a);
  Impl::Collider* cb = m.get(b);
  if (!ca || !cb || a == b) return;
  // Keeps at most one entry per slot, so a single un-ignore undoes any number of ignores.
  auto set = [ignore](std::vector<uint32_t>& list, uint32_t other) {
    auto it = std::find(list.begin(), list.end(), other);
    if (ignore && it == list.end()) list.push_back(other);
    if (!ignore && it != list.end()) list.erase(it);
  };
  set(ca->ignoring, b.index);
  set(cb->ignoring, a.index);
  m.refilter(static_cast<int>(a.index));
  m.refilter(static_cast<int>(b.index));
}
bool PhysicsServer::isCollisionIgnored(ColliderId a, ColliderId b) const {
  const Impl::Collider* ca = impl_->get(a);
  if (!ca || !impl_->get(b)) return false;
  // One list is enough, since ignoreCollision writes both sides.
  return std::find(ca->ignoring.begin(), ca->ignoring.end(), b.index) != ca->ignoring.end();
}

}  // namespace wf
