// The physics server's step and what it reports: which pairs may touch, and the contact and
// trigger events built from the touching pairs after each step.
#include "engine/physics/server/server_impl.h"

namespace wf {

using namespace physics_detail;

// Final say on two colliders given by slot. Only a's layer row and a's ignore list are read, so
// both tables must be kept symmetric for the answer not to depend on the order. With row 0b1010,
// layers 1 and 3 may touch, and 0 and 2 may not.
bool PhysicsServer::Impl::pairAllowed(int a, int b) const {
  const Collider& ca = colliders[a];
  const Collider& cb = colliders[b];
  if (!(layerMatrix[ca.layer] >> cb.layer & 1u)) return false;
  if (ca.body >= 0 && ca.body == cb.body) return false;
  for (uint32_t other : ca.ignoring)
    if (other == static_cast<uint32_t>(b)) return false;
  return true;
}

// Cheap test on whole objects, using only the user indices written by retag, linkObject and the
// body code. It rejects pairs without a body, pairs within one body, and solid pairs where nothing
// is dynamic, such as a kinematic body against a wall.
bool PhysicsServer::Impl::pairMayCollide(const btCollisionObject* a,
                                         const btCollisionObject* b) const {
  int fa = a->getUserIndex3(), fb = b->getUserIndex3();
  if (!((fa | fb) & kFlagMovable)) return false;
  int ba = a->getUserIndex2();
  // Static objects share the index -1, so equality counts only for real bodies.
  if (ba >= 0 && ba == b->getUserIndex2()) return false;
  // Two solid things collide only when one of them is simulated; triggers need any body.
  if (!((fa | fb) & kFlagTrigger) && !((fa | fb) & kFlagDynamic)) return false;
  int ca = a->getUserIndex(), cb = b->getUserIndex();
  if (ca == kNoCollider || cb == kNoCollider) return false;
  if (ca >= 0 && cb >= 0) return pairAllowed(ca, cb);
  return true;  // a compound side: its children are checked one by one
}

// Per-child check that pairMayCollide postpones for compounds. Shapes without a server tag, or
// from two different servers, are let through.
bool PhysicsServer::Impl::childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* impl = static_cast<const Impl*>(s0->getUserPointer());
  if (!impl || impl != s1->getUserPointer()) return true;
  return impl->pairAllowed(s0->getUserIndex(), s1->getUserIndex());
}

int PhysicsServer::Impl::colliderOf(const btCollisionObjectWrapper* w) const {
  const btCollisionShape* s = w->getCollisionShape();
  // Against a mesh, Bullet may wrap a temporary triangle that carries no tag; the object's own
  // index then names the collider.
  if (s->getUserPointer() == this) return s->getUserIndex();
  return w->getCollisionObject()->getUserIndex();
}

// For a compound, the child index stored in the contact point picks the collider. An index outside
// the current children gives -1, which buildEvents skips.
int PhysicsServer::Impl::colliderOf(const btCollisionObject* obj, int childIndex) const {
  int c = obj->getUserIndex();
  if (c != kCompoundObject) return c;
  auto* compound = static_cast<const btCompoundShape*>(obj->getCollisionShape());
  if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return -1;
  return compound->getChildShape(childIndex)->getUserIndex();
}

// Overwrites Bullet's default friction and restitution with the two colliders' own combine modes.
// If either side cannot be resolved, the point keeps Bullet's values.
bool PhysicsServer::Impl::contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                       int, const btCollisionObjectWrapper* w1, int, int) {
  auto* impl = static_cast<const Impl*>(w0->getCollisionObject()->getUserPointer());
  if (!impl || impl != w1->getCollisionObject()->getUserPointer()) return false;
  int a = impl->colliderOf(w0), b = impl->colliderOf(w1);
  if (a < 0 || b < 0) return false;
  const Collider& ca = impl->colliders[a];
  const Collider& cb = impl->colliders[b];
  cp.m_combinedFriction = combine(ca.friction, ca.frictionCombine, cb.friction, cb.frictionCombine);
  cp.m_combinedRestitution = combine(ca.bounce, ca.bounceCombine, cb.bounce, cb.bounceCombine);
  return false;
}

// Owners come from the pair's record, so they are right even after a collider is gone. Bodies are
// looked up now and stay empty for a destroyed collider.
PhysicsEvent PhysicsServer::Impl::exitOf(const ActivePair& p) const {
  PhysicsEvent e;
  e.kind = p.trigger ? PhysicsEventKind::TriggerExit : PhysicsEventKind::ContactExit;
  e.a = p.a;
  e.b = p.b;
  e.ownerA = p.ownerA;
  e.ownerB = p.ownerB;
  if (const Collider* ca = get(p.a)) e.bodyA = bodyId(ca->body);
  if (const Collider* cb = get(p.b)) e.bodyB = bodyId(cb->body);
  return e;
}

// Ends all active pairs of a collider and queues their exits for the next buildEvents. Call it
// while the slot is still occupied, since the id is derived from it. remove_if keeps the remaining
// order, and the merge in buildEvents needs active sorted by key.
void PhysicsServer::Impl::dropPairsOf(int slot) {
  ColliderId id = colliderId(slot);
  auto it = std::remove_if(active.begin(), active.end(), [&](const ActivePair& p) {
    if (p.a != id && p.b != id) return false;
    pendingExits.push_back(exitOf(p));
    return true;
  });
  active.erase(it, active.end());
}

// Discards the cached contacts of the object that represents this collider, so they are built anew
// with current settings. For a solid collider on a body that is the whole body, its other
// colliders included.
void PhysicsServer::Impl::refilter(int slot) {
  Collider& c = colliders[slot];
  btCollisionObject* o = nullptr;
  if (c.objectInWorld)
    o = c.object.get();
  else if (c.body >= 0 && bodies[c.body].inWorld)
    o = bodies[c.body].rb.get();
  if (o && o->getBroadphaseHandle())
    world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &dispatcher);
}

void PhysicsServer::Impl::step(float dt) {
  lastDt = dt;
  for (Body& b : bodies) {
    if (b.kinematic || !b.inWorld) continue;
    btRigidBody* rb = b.rb.get();
    // Saved before drag, springs and the solver change them; velocityAt uses them to report the
    // speed at impact.
    b.preVelocity = rb->getLinearVelocity();
    b.preAngularVelocity = rb->getAngularVelocity();
    if (!rb->isActive()) continue;
    // Dividing by 1 + dt * drag can slow a body but never reverse it, however large the drag. With
    // dt 0.02 and drag 5 the factor is 1 / 1.1, about 0.91.
    if (b.drag > 0) rb->setLinearVelocity(rb->getLinearVelocity() * (1 / (1 + dt * b.drag)));
    if (b.angularDrag > 0)
      rb->setAngularVelocity(rb->getAngularVelocity() * (1 / (1 + dt * b.angularDrag)));
  }
  applySprings(dt);
  // Zero substeps makes Bullet advance once by exactly dt, without splitting or interpolating.
  world.stepSimulation(dt, 0, dt);
  for (Body& b : bodies) {
    if (!b.inWorld) continue;
    if (!b.kinematic) {
      btRigidBody* rb = b.rb.get();
      btVector3 w = rb->getAngularVelocity();
      float max = b.maxAngularVelocity;
      // Scales the vector, so the spin axis is kept: a speed of 10 with a limit of 7 is multiplied
      // by 0.7.
      if (w.length2() > max * max) rb->setAngularVelocity(w * (max / w.length()));
    }
    syncTriggers(b);
  }
  buildEvents();
}

// Collects touching points from Bullet's manifolds, sorts them by pair, then walks them alongside
// the active pairs of the last step, sorted the same way. A key found only in active is an exit,
// only in touches an enter, in both a stay. With active 5, 9 and touches 9, 12, pair 5 exits, 9
// stays and 12 enters.
void PhysicsServer::Impl::buildEvents() {
  touches.clear();
  touchPoints.clear();
  int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (o0->getUserPointer() != this || o1->getUserPointer() != this) continue;
    bool trigger = (o0->getUserIndex3() | o1->getUserIndex3()) & kFlagTrigger;
    // Manifolds also hold points that are still apart. Triggers need real contact, while solid
    // pairs may be up to kTouchSlop apart.
    float slop = trigger ? 0.0f : kTouchSlop;
    for (int p = 0; p < np; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      if (pt.getDistance() > slop) continue;
      int c0 = colliderOf(o0, pt.m_index0), c1 = colliderOf(o1, pt.m_index1);
      if (c0 < 0 || c1 < 0 || c0 == c1) continue;
      bool swap = c0 > c1;
      // The lower slot always comes first, so a pair has one key whichever way Bullet orders it:
      // slots 7 and 3 give a = 3, b = 7.
      int a = swap ? c1 : c0, b = swap ? c0 : c1;
      uint64_t key = (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b);
      // Starts a new run when the pair changes or its points would not be contiguous. Trigger
      // points are counted but not stored, so each one starts its own run; the merge below joins
      // them.
      if (touches.empty() || touches.back().key != key ||
          touches.back().firstPoint + touches.back().pointCount != touchPoints.size())
        touches.push_back({key, a, b, trigger, static_cast<uint32_t>(touchPoints.size()), 0});
      touches.back().pointCount++;
      if (!trigger) {
        // Bullet's normal points from its second object to its first. Flipping it on a swap makes
        // it point from b towards a in every event.
        btVector3 n = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        touchPoints.push_back({toVec(pt.getPositionWorldOnB()), toVec(n), pt.getDistance()});
      }
    }
  }
  // Runs of one pair keep the order they were found in (their points do), which the point
  // offsets record: a plain sort then needs no scratch buffer, unlike a stable one.
  std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
    return x.key != y.key ? x.key < y.key : x.firstPoint < y.firstPoint;
  });

  eventList.events.clear();
  eventList.points.clear();
  // Exits queued between steps go first, so a collider switched by setTrigger reports its exit
  // before its new enter.
  eventList.events.insert(eventList.events.end(), pendingExits.begin(), pendingExits.end());
  pendingExits.clear();
  nextActive.clear();

  size_t ia = 0;
  auto emitExit = [&](const ActivePair& p) { eventList.events.push_back(exitOf(p)); };
  for (size_t t = 0; t < touches.size();) {
    // Merge runs of the same pair (several manifolds, e.g. compound against mesh).
    size_t end = t + 1;
    while (end < touches.size() && touches[end].key == touches[t].key)
      ++end;
    const Touch& first = touches[t];
    while (ia < active.size() && active[ia].key < first.key)
      emitExit(active[ia++]);
    bool existed = ia < active.size() && active[ia].key == first.key;
    if (existed) ++ia;

    const Collider& ca = colliders[first.a];
    const Collider& cb = colliders[first.b];
    if (existed && !ca.reportsStays && !cb.reportsStays) {
      // Still touching, and nobody hears it: kept for its exit, nothing sent.
      nextActive.push_back(
          {first.key, colliderId(first.a), colliderId(first.b), ca.owner, cb.owner, first.trigger});
      t = end;
      continue;
    }
    PhysicsEvent e;
    e.a = colliderId(first.a);
    e.b = colliderId(first.b);
    e.ownerA = ca.owner;
    e.ownerB = cb.owner;
    e.bodyA = bodyId(ca.body);
    e.bodyB = bodyId(cb.body);
    if (first.trigger) {
      e.kind = existed ? PhysicsEventKind::TriggerStay : PhysicsEventKind::TriggerEnter;
    } else {
      e.kind = existed ? PhysicsEventKind::ContactStay : PhysicsEventKind::ContactEnter;
      e.firstPoint = static_cast<uint32_t>(eventList.points.size());
      // The pair's runs may lie apart in touchPoints; copying them one after another gives the
      // event a single contiguous range.
      for (size_t k = t; k < end; ++k) {
        const Touch& tk = touches[k];
        eventList.points.insert(eventList.points.end(), touchPoints.begin() + tk.firstPoint,
                                touchPoints.begin() + tk.firstPoint + tk.pointCount);
      }
      e.pointCount = static_cast<uint32_t>(eventList.points.size()) - e.firstPoint;
      btVector3 at = toBt(eventList.points[e.firstPoint].point);
      // On an enter the solver has already absorbed the impact, so the velocities from before the
      // step are used: a ball that hits a floor at 10 reports 10, not its speed after the bounce.
      // Stays use current velocities. The result is a relative to b.
      e.relativeVelocity = toVec(velocityAt(ca, at, !existed) - velocityAt(cb, at, !existed));
    }
    eventList.events.push_back(e);
    // Appended in key order, which is what keeps active sorted for the next step.
    nextActive.push_back({first.key, e.a, e.b, e.ownerA, e.ownerB, first.trigger});
    t = end;
  }
  // Active pairs beyond the last touched key have all ended.
  while (ia < active.size())
    emitExit(active[ia++]);
  std::swap(active, nextActive);
}

btVector3 PhysicsServer::Impl::velocityAt(const Collider& c, const btVector3& point,
                                          bool beforeStep) const {
  if (c.body < 0) return btVector3(0, 0, 0);
  const Body& b = bodies[c.body];
  const btRigidBody* rb = b.rb.get();
  btVector3 rel = point - rb->getCenterOfMassPosition();
  // Velocity at a point is linear plus angular cross offset: a spin of 2 about z at offset (1, 0,
  // 0) adds (0, 2, 0). Kinematic bodies are excluded because step does not record their earlier
  // velocities.
  if (beforeStep && !b.kinematic) return b.preVelocity + b.preAngularVelocity.cross(rel);
  return rb->getVelocityInLocalPoint(rel);
}

}  // namespace wf
