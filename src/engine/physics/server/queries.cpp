// Queries of the physics server: rays, sweeps and overlaps, filtered by layer and trigger.
#include "engine/physics/server/server_impl.h"

namespace wf {

using namespace physics_detail;

// Tests a collider by its table entry. Bit n of the mask stands for layer n: layer 3 passes a mask
// of 8 but not one of 7. A negative index, meaning no collider, is refused.
bool PhysicsServer::Impl::queryAccepts(int c, uint32_t mask, bool triggers) const {
  if (c < 0) return false;
  const Collider& col = colliders[c];
  return (mask >> col.layer & 1u) && (triggers || !col.trigger);
}

// Coarse filter run on whole objects before the narrow phase. It reads bits packed into the
// library object, not the collider table. A compound may pass because of one child, so the result
// callbacks must still test the leaf that was hit.
bool PhysicsServer::Impl::queryMayTouch(const btCollisionObject* obj, uint32_t mask,
                                        bool triggers) {
  int c = obj->getUserIndex();
  if (c == kNoCollider) return false;
  // Compounds hold solid children only; their shape carries the union of the children's
  // layers, so a query whose mask takes none of them (the walker's casts from inside the
  // player's own body) skips the narrow phase, which would find them only to drop them.
  if (c == kCompoundObject)
    return mask & static_cast<uint32_t>(obj->getCollisionShape()->getUserIndex2());
  // The layer is a five-bit field at kLayerShift, next to the trigger flag in the same integer.
  int bits = obj->getUserIndex3();
  return (mask >> (bits >> kLayerShift & 31) & 1u) && (triggers || !(bits & kFlagTrigger));
}

// The same layer and trigger test for a single shape, with the layer in the low five bits of its
// second user index. This is what tells a compound's children apart.
bool PhysicsServer::Impl::shapeAccepts(const btCollisionShape* leaf, uint32_t mask, bool triggers) {
  int bits = leaf->getUserIndex2();
  return (mask >> (bits & 31) & 1u) && (triggers || !(bits & kShapeTriggerBit));
}

// Finds the shape that was really hit and, if asked, its world transform. In a compound, child
// selects the part, and an index out of range gives null. For other objects child is ignored,
// since there the library may have put a triangle number in it.
const btCollisionShape* PhysicsServer::Impl::leafOf(const btCollisionObject* obj, int child,
                                                    btTransform* world) {
  const btCollisionShape* shape = obj->getCollisionShape();
  if (obj->getUserIndex() != kCompoundObject) {
    if (world) *world = obj->getWorldTransform();
    return shape;
  }
  auto* compound = static_cast<const btCompoundShape*>(shape);
  if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
  if (world) *world = obj->getWorldTransform() * compound->getChildTransform(child);
  return compound->getChildShape(child);
}

// Used by RayCallback to drop shapes around the ray's start. Shape types without a case here
// report false, so for them just the facing of the surface decides.
bool PhysicsServer::Impl::insideShape(const btCollisionShape* shape, const btTransform& t,
                                      const btVector3& p) {
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 local = t.invXform(p);
      // The half extents include the collision margin, so this is the full box, and a point on its
      // face counts as inside.
      btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      return std::abs(local.x()) <= h.x() && std::abs(local.y()) <= h.y() &&
             std::abs(local.z()) <= h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(shape)->getRadius();
      return (p - t.getOrigin()).length2() <= r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(shape);
      btVector3 local = t.invXform(p);
      btVector3 q = local;
      int axis = cap->getUpAxis();
      q[axis] = std::clamp(q[axis], -cap->getHalfHeight(), cap->getHalfHeight());
      return (local - q).length2() <= cap->getRadius() * cap->getRadius();
    }
    default:
      return false;
  }
}

// Length a query ray needs: its own, or for an unbounded one, up to the far side of the world.
float PhysicsServer::Impl::rayLength(const btVector3& from, const btVector3& dir,
                                     float maxDistance) const {
  if (std::isfinite(maxDistance)) return maxDistance;
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  // The diagonal of the world's bounds plus the distance from their centre reaches past the far
  // side from wherever the ray starts. For a cube 10 wide seen from 20 off its centre that is
  // about 17.3 + 20, and the added 1 makes 38.3.
  float reach = (hi - lo).length() + (from - (lo + hi) * 0.5f).length();
  (void)dir;
  return std::max(reach + 1.0f, 1.0f);
}

// Works from the collider's own dimensions in its local space, so a box with size.x 4 accepts x
// from -2 to 2, ends included. Kinds without a case here contain nothing.
bool PhysicsServer::Impl::containsPoint(const Collider& c, const btVector3& p) const {
  btVector3 local = shapeWorld(c).invXform(p);
  const PrimitiveShape& s = c.prim;
  switch (c.kind) {
    case ShapeKind::Box:
      return std::abs(local.x()) <= s.size.x * 0.5f && std::abs(local.y()) <= s.size.y * 0.5f &&
             std::abs(local.z()) <= s.size.z * 0.5f;
    case ShapeKind::Sphere:
      return local.length2() <= s.radius * s.radius;
    case ShapeKind::Capsule: {
      float half = std::max(0.0f, s.height * 0.5f - s.radius);
      btVector3 q = local;
      q[s.axis] = std::clamp(q[s.axis], -half, half);
      return (local - q).length2() <= s.radius * s.radius;
    }
    default:
      return false;
  }
}

// Moves the target into the shape's local space, pulls it onto the shape if it lies outside, and
// moves it back. A target already inside a box, sphere or capsule comes back unchanged, apart from
// rounding.
Vec3 PhysicsServer::Impl::closestPoint(const Collider& c, Vec3 target) const {
  btTransform t = shapeWorld(c);
  btVector3 local = t.invXform(toBt(target));
  const PrimitiveShape& s = c.prim;
  btVector3 q = local;
  switch (c.kind) {
    case ShapeKind::Box:
      for (int i = 0; i < 3; ++i) {
        float h = (&s.size.x)[i] * 0.5f;
        q[i] = std::clamp(q[i], -h, h);
      }
      break;
    case ShapeKind::Sphere:
      if (q.length2() > s.radius * s.radius) q = q.normalized() * s.radius;
      break;
    case ShapeKind::Capsule: {
      // Half the length of the core segment, without the caps: height 2 and radius 0.5 give 0.5. A
      // height below twice the radius gives 0, which makes it a sphere.
      float half = std::max(0.0f, s.height * 0.5f - s.radius);
      btVector3 axisPoint(0, 0, 0);
      // The nearest point on the core segment; the result then lies at most one radius away from
      // it.
      axisPoint[s.axis] = std::clamp(q[s.axis], -half, half);
      btVector3 off = q - axisPoint;
      if (off.length2() > s.radius * s.radius) q = axisPoint + off.normalized() * s.radius;
      break;
    }
    // Other kinds settle for the nearest point of their world bounding box, which may lie off the
    // real surface.
    default: {
      btVector3 lo, hi;
      c.shape->getAabb(t, lo, hi);
      btVector3 w = toBt(target);
      w.setMax(lo);
      w.setMin(hi);
      return toVec(w);
    }
  }
  return toVec(t * q);
}

// Copies what the collider table knows into the hit. The index must be valid, so callers check for
// a negative collider first. The normal is stored as given, without normalizing.
void PhysicsServer::Impl::fillHit(RaycastHit& hit, int c, const btVector3& point,
                                  const btVector3& normal, float distance) const {
  const Collider& col = colliders[c];
  hit.point = toVec(point);
  hit.normal = toVec(normal);
  hit.distance = distance;
  hit.collider = colliderId(c);
  hit.owner = col.owner;
  hit.layer = col.layer;
  hit.body = bodyId(col.body);
  hit.trigger = col.trigger;
  hit.terrain = col.kind == ShapeKind::Terrain;
}

// Collects ray hits in one of two modes: with all unset it keeps the nearest hit in collider,
// normal and the library's fraction; with all set it records every accepted hit.
struct PhysicsServer::Impl::RayCallback : btCollisionWorld::RayResultCallback {
  const Impl* impl;
  uint32_t mask;
  bool triggers;
  btVector3 from, to;
  // Borrowed from raycastAll, which also has to set length so that fractions can be turned into
  // distances.
  std::vector<RaycastHit>* all = nullptr;
  float length = 0;
  int collider = -1;
  btVector3 normal{0, 0, 0};

  RayCallback(const Impl* i, uint32_t m, bool t, const btVector3& f, const btVector3& e)
      : impl(i), mask(m), triggers(t), from(f), to(e) {
    // Triangle normals must arrive unflipped, or the facing test in addSingleResult could not
    // recognise a back face.
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
              btTriangleRaycastCallback::kF_KeepUnflippedNormal;
  }
  // Replaces the library's own group and mask test, so the layer mask and trigger flag alone
  // decide.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return queryMayTouch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                         triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    btTransform shapeWorld;
    const btCollisionShape* leaf = leafOf(r.m_collisionObject, child, &shapeWorld);
    // Returning the unchanged fraction drops the hit without shortening the ray, so surfaces
    // behind it can still be found.
    if (!leaf || !shapeAccepts(leaf, mask, triggers)) return m_closestHitFraction;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Back faces and shapes the ray starts in are not hits.
    if (n.dot(to - from) > 0 || insideShape(leaf, shapeWorld, from)) return m_closestHitFraction;
    int c = leaf->getUserIndex();
    // The fraction is left alone here as well: shortening the ray would hide the colliders farther
    // along.
    if (all) {
      RaycastHit h;
      impl->fillHit(h, c, from.lerp(to, r.m_hitFraction), n, r.m_hitFraction * length);
      all->push_back(h);
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = n;
    // Shortens the ray to this hit, so that the library goes on to look only for nearer ones.
    return r.m_hitFraction;
  }
};

// Shared check and set-up for rays and sweeps. It refuses non-finite input, a zero direction and a
// distance of zero or less, but accepts an infinite distance, for which rayLength finds a finite
// end. The direction need not be unit length: (0, 0, 5) with distance 10 ends 10 away, not 50.
bool PhysicsServer::Impl::prepareRay(Vec3 origin, Vec3 direction, float maxDistance,
                                     btVector3& from, btVector3& to, float& length) const {
  if (!origin.isFinite() || !direction.isFinite() || std::isnan(maxDistance) || maxDistance <= 0)
    return false;
  float dl = direction.length();
  // Written as a negated comparison so that NaN is refused too; the second test catches a length
  // that overflowed.
  if (!(dl > 1e-12f) || !std::isfinite(dl)) return false;
  btVector3 dir = toBt(direction / dl);
  from = toBt(origin);
  length = rayLength(from, dir, maxDistance);
  to = from + dir * length;
  return true;
}

// Keeps the nearest hit of a moving shape. It has no facing test like the one in RayCallback, but
// drops contacts at fraction zero.
struct PhysicsServer::Impl::SweepCallback : btCollisionWorld::ConvexResultCallback {
  const Impl* impl;
  uint32_t mask;
  bool triggers;
  int collider = -1;
  btVector3 point{0, 0, 0}, normal{0, 0, 0};

  SweepCallback(const Impl* i, uint32_t m, bool t) : impl(i), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return queryMayTouch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                         triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const btCollisionShape* leaf = leafOf(r.m_hitCollisionObject, child, nullptr);
    // Casts ignore what they start in.
    if (!leaf || !shapeAccepts(leaf, mask, triggers) || r.m_hitFraction <= 0)
      return m_closestHitFraction;
    int c = leaf->getUserIndex();
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    // Already in world space despite the field's name, so it needs no transform, unlike the
    // normal.
    point = r.m_hitPointLocal;
    normal = normalInWorld
                 ? r.m_hitNormalLocal
                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

// Moves the shape in a straight line without turning it, since end differs from start in its
// origin alone. The reported distance is how far the shape travelled, not the distance from its
// centre to the hit point. On a miss, hit stays untouched.
bool PhysicsServer::Impl::sweep(const btConvexShape& shape, const btTransform& start,
                                Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t mask,
                                bool triggers) const {
  btVector3 from, to;
  float length;
  if (!prepareRay(toVec(start.getOrigin()), direction, maxDistance, from, to, length)) return false;
  btTransform end = start;
  end.setOrigin(to);
  SweepCallback cb(this, mask, triggers);
  world.convexSweepTest(&shape, start, end, cb, 0);
  if (cb.collider < 0) return false;
  fillHit(hit, cb.collider, cb.point, cb.normal.normalized(), cb.m_closestHitFraction * length);
  return true;
}

// Receives contact points between a probe and the world's objects. With out unset it just notes
// that something was found.
struct PhysicsServer::Impl::OverlapCallback : btCollisionWorld::ContactResultCallback {
  const Impl* impl;
  const btCollisionObject* probe;
  uint32_t mask;
  bool triggers;
  std::vector<ColliderId>* out = nullptr;
  bool found = false;

  OverlapCallback(const Impl* i, const btCollisionObject* p, uint32_t m, bool t)
      : impl(i), probe(p), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return queryMayTouch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                         triggers);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // The library may pass the probe on either side, so the other one is picked by comparing
    // pointers.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
    int c = impl->colliderOf(other);
    if (!impl->queryAccepts(c, mask, triggers)) return 0;
    found = true;
    if (out) {
      ColliderId id = impl->colliderId(c);
      // One collider can report several contact points; the search keeps its id from being listed
      // twice.
      if (std::find(out->begin(), out->end(), id) == out->end()) out->push_back(id);
    }
    return 0;
  }
};

bool PhysicsServer::Impl::overlap(btCollisionShape& shape, const btTransform& t,
                                  std::vector<ColliderId>* out, uint32_t mask,
                                  bool triggers) const {
  // The probe is a local object that is not added to the world, so no clean-up is needed and other
  // queries do not see it.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(t);
  OverlapCallback cb(this, &probe, mask, triggers);
  cb.out = out;
  const_cast<btDiscreteDynamicsWorld&>(world).contactTest(&probe, cb);
  return cb.found;
}

// Turns two cap centres into the transform and cylinder length that btCapsuleShape expects: points
// (0, 1, 0) and (0, 3, 0) give centre (0, 2, 0) and length 2, caps not counted. Coinciding points
// leave no axis, so the rotation stays identity and the shape acts as a sphere.
bool PhysicsServer::Impl::capsuleFrame(Vec3 p1, Vec3 p2, float radius, btTransform& t,
                                       float& cylinder) {
  if (!p1.isFinite() || !p2.isFinite() || !finitePositive(radius)) return false;
  btVector3 a = toBt(p1), b = toBt(p2);
  btVector3 axis = b - a;
  cylinder = axis.length();
  btQuaternion q = btQuaternion::getIdentity();
  if (cylinder > 1e-6f) {
    btVector3 up(0, 1, 0);
    btVector3 n = axis / cylinder;
    // Opposite directions have no unique shortest arc, so a half turn about x is used when the
    // axis points straight down.
    if (up.dot(n) < -0.99999f)
      q = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
    else
      q = shortestArcQuat(up, n);
  }
  t = btTransform(q, (a + b) * 0.5f);
  return true;
}

bool PhysicsServer::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                            uint32_t mask, bool triggers) const {
  const Impl& m = *impl_;
  btVector3 from, to;
  float length;
  if (!m.prepareRay(origin, direction, maxDistance, from, to, length)) return false;
  Impl::RayCallback cb(&m, mask, triggers, from, to);
  cb.length = length;
  m.world.rayTest(from, to, cb);
  if (cb.collider < 0) return false;
  m.fillHit(hit, cb.collider, from.lerp(to, cb.m_closestHitFraction), cb.normal.normalized(),
            cb.m_closestHitFraction * length);
  return true;
}

// Lists the colliders along the ray, nearest first, and returns their number. Earlier contents of
// hits are discarded even when the ray is refused.
int PhysicsServer::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                              std::vector<RaycastHit>& hits, uint32_t mask, bool triggers) const {
  hits.clear();
  const Impl& m = *impl_;
  btVector3 from, to;
  float length;
  if (!m.prepareRay(origin, direction, maxDistance, from, to, length)) return 0;
  Impl::RayCallback cb(&m, mask, triggers, from, to);
  cb.length = length;
  cb.all = &hits;
  m.world.rayTest(from, to, cb);
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  // One hit per collider: its nearest.
  size_t kept = 0;
  // Compacts the list in place. As it is sorted, the first entry of a collider is its nearest: A
  // at 2, B at 3 and A at 5 become A at 2 and B at 3.
  for (size_t i = 0; i < hits.size(); ++i) {
    bool seen = false;
    for (size_t k = 0; k < kept && !seen; ++k)
      seen = hits[k].collider == hits[i].collider;
    if (!seen) hits[kept++] = hits[i];
  }
  hits.resize(kept);
  // RayCallback stored these normals as the library gave them, so they are brought to unit length
  // here, as raycast does for its single hit.
  for (auto& h : hits)
    h.normal = h.normal.normalized();
  return static_cast<int>(kept);
}

bool PhysicsServer::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                               RaycastHit& hit, uint32_t mask, bool triggers) const {
  if (!finitePositive(radius) || !origin.isFinite()) return false;
  btSphereShape sphere(radius);
  return impl_->sweep(sphere, btTransform(btQuaternion::getIdentity(), toBt(origin)), direction,
                      maxDistance, hit, mask, triggers);
}

bool PhysicsServer::capsuleCast(Vec3 p1, Vec3 p2, float radius, Vec3 direction, float maxDistance,
                                RaycastHit& hit, uint32_t mask, bool triggers) const {
  btTransform t;
  float cylinder;
  if (!Impl::capsuleFrame(p1, p2, radius, t, cylinder)) return false;
  btCapsuleShape capsule(radius, cylinder);
  // The direction and distance are checked inside sweep, so bad values return false there.
  return impl_->sweep(capsule, t, direction, maxDistance, hit, mask, triggers);
}

int PhysicsServer::overlapSphere(Vec3 centre, float radius, std::vector<ColliderId>& out,
                                 uint32_t mask, bool triggers) const {
  out.clear();
  if (!centre.isFinite() || !finitePositive(radius)) return 0;
  btSphereShape sphere(radius);
  impl_->overlap(sphere, btTransform(btQuaternion::getIdentity(), toBt(centre)), &out, mask,
                 triggers);
  return static_cast<int>(out.size());
}

int PhysicsServer::overlapCapsule(Vec3 p1, Vec3 p2, float radius, std::vector<ColliderId>& out,
                                  uint32_t mask, bool triggers) const {
  out.clear();
  btTransform t;
  float cylinder;
  if (!Impl::capsuleFrame(p1, p2, radius, t, cylinder)) return 0;
  btCapsuleShape capsule(radius, cylinder);
  impl_->overlap(capsule, t, &out, mask, triggers);
  return static_cast<int>(out.size());
}

bool PhysicsServer::checkSphere(Vec3 centre, float radius, uint32_t mask, bool triggers) const {
  if (!centre.isFinite() || !finitePositive(radius)) return false;
  btSphereShape sphere(radius);
  // Without an output list, overlap just reports whether a collider was accepted.
  return impl_->overlap(sphere, btTransform(btQuaternion::getIdentity(), toBt(centre)), nullptr,
                        mask, triggers);
}

bool PhysicsServer::checkCapsule(Vec3 p1, Vec3 p2, float radius, uint32_t mask,
                                 bool triggers) const {
  btTransform t;
  float cylinder;
  if (!Impl::capsuleFrame(p1, p2, radius, t, cylinder)) return false;
  btCapsuleShape capsule(radius, cylinder);
  return impl_->overlap(capsule, t, nullptr, mask, triggers);
}

}  // namespace wf
