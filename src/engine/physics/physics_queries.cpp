/*
 * Turns game-code questions about the physics world into calls on the physics server and its
 * answers back into engine objects. Each query fetches the server afresh, checks its arguments,
 * and returns an empty or false result if there is no server or an argument is unusable. Raw hits
 * then pass through toHit and overlap ids through toColliders, which resolve the server's owner
 * values to component handles in the current world. Filters, gravity and debug settings are
 * forwarded directly, while recentring and debug lines go to the physics system itself.
 */
#include "engine/physics/physics_queries.h"

#include <cmath>

#include "engine/physics/physics_system.h"

namespace wf {

// Always fails, so a hit written in content is reported as an error instead of being loaded.
bool FieldCodec<PhysicsHit>::read(const Json&, PhysicsHit&, ReadContext& ctx, const FieldInfo&) {
  ctx.error("a hit is found at run time and cannot be given in content");
  return false;
}

Json FieldCodec<PhysicsHit>::write(const PhysicsHit& v) {
  return Json{{"point", FieldCodec<Vec3>::write(v.point)},
              {"normal", FieldCodec<Vec3>::write(v.normal)},
              {"distance", v.distance},
              {"collider", writeComponentRef(v.collider.id())},
              {"rigidbody", writeComponentRef(v.rigidbody.id())},
              {"isTrigger", v.isTrigger},
              {"isTerrain", v.isTerrain}};
}

namespace {

// Null while there is no physics system, so callers test the result before using it.
PhysicsServer* server() {
  PhysicsSystem* s = physicsWorld();
  return s ? &s->server() : nullptr;
}

// A cast needs a direction, so the zero vector is refused along with NaN and infinite components.
bool usable(Vec3 v) {
  return v.isFinite() && v.lengthSquared() > 0;
}

// Zero and infinity both pass; only NaN and negative lengths are refused.
bool usableDistance(float d) {
  return !std::isnan(d) && d >= 0;
}

// Call only after server() has returned non-null, since physicsWorld() is dereferenced unchecked.
// If the owner no longer resolves to a collider, object and rigidbody stay empty but the point,
// normal and distance are still filled in.
PhysicsHit toHit(const RaycastHit& h) {
  PhysicsHit out;
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  out.isTrigger = h.trigger;
  out.isTerrain = h.terrain;
  out.collider = Handle<Collider>(slotOfOwner(physicsWorld()->world(), h.owner));
  if (Collider* c = out.collider.get()) {
    out.object = c->object().handle();
    out.rigidbody = Handle<Rigidbody>(c->attachedRigidbody());
  }
  return out;
}

// Keeps the server's order but drops ids whose collider no longer resolves, so the result can be
// shorter than ids. Like toHit, it needs a live physics system.
std::vector<Collider*> toColliders(const std::vector<ColliderId>& ids, const PhysicsServer& p) {
  std::vector<Collider*> out;
  for (ColliderId id : ids) {
    if (Collider* c =
            Handle<Collider>(slotOfOwner(physicsWorld()->world(), p.colliderOwner(id))).get())
      out.push_back(c);
  }
  return out;
}

}  // namespace

std::string PhysicsHit::tag() const {
  SceneObject* o = object.get();
  return o ? o->tag() : std::string();
}

// Gives 0 when the object is gone, which cannot be told apart from an object really on layer 0.
int PhysicsHit::layer() const {
  SceneObject* o = object.get();
  return o ? o->layer() : 0;
}

std::optional<PhysicsHit> Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           uint32_t layerMask, bool hitTriggers) {
  PhysicsServer* p = server();
  if (!p || !origin.isFinite() || !usable(direction) || !usableDistance(maxDistance)) return {};
  RaycastHit h;
  if (!p->raycast(origin, direction, maxDistance, h, layerMask, hitTriggers)) return {};
  return toHit(h);
}

std::vector<PhysicsHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            uint32_t layerMask, bool hitTriggers) {
  std::vector<PhysicsHit> out;
  PhysicsServer* p = server();
  if (!p || !origin.isFinite() || !usable(direction) || !usableDistance(maxDistance)) return out;
  std::vector<RaycastHit> hits;
  p->raycastAll(origin, direction, maxDistance, hits, layerMask, hitTriggers);
  out.reserve(hits.size());
  // Every hit is kept in the server's order, even one whose collider no longer resolves.
  for (const RaycastHit& h : hits)
    out.push_back(toHit(h));
  return out;
}

// The radius test is written as !(radius > 0) so that NaN is refused together with zero and
// negative values.
std::optional<PhysicsHit> Physics::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                              float maxDistance, uint32_t layerMask,
                                              bool hitTriggers) {
  PhysicsServer* p = server();
  if (!p || !origin.isFinite() || !usable(direction) || !usableDistance(maxDistance) ||
      !(radius > 0))
    return {};
  RaycastHit h;
  if (!p->sphereCast(origin, radius, direction, maxDistance, h, layerMask, hitTriggers)) return {};
  return toHit(h);
}

std::optional<PhysicsHit> Physics::capsuleCast(Vec3 point1, Vec3 point2, float radius,
                                               Vec3 direction, float maxDistance,
                                               uint32_t layerMask, bool hitTriggers) {
  PhysicsServer* p = server();
  if (!p || !point1.isFinite() || !point2.isFinite() || !usable(direction) ||
      !usableDistance(maxDistance) || !(radius > 0))
    return {};
  RaycastHit h;
  if (!p->capsuleCast(point1, point2, radius, direction, maxDistance, h, layerMask, hitTriggers))
    return {};
  return toHit(h);
}

// Unlike the casts, a radius of zero is accepted here; negative and NaN radii give an empty list.
std::vector<Collider*> Physics::overlapSphere(Vec3 centre, float radius, uint32_t layerMask,
                                              bool hitTriggers) {
  PhysicsServer* p = server();
  if (!p || !centre.isFinite() || !(radius >= 0)) return {};
  std::vector<ColliderId> ids;
  p->overlapSphere(centre, radius, ids, layerMask, hitTriggers);
  return toColliders(ids, *p);
}

std::vector<Collider*> Physics::overlapCapsule(Vec3 point1, Vec3 point2, float radius,
                                               uint32_t layerMask, bool hitTriggers) {
  PhysicsServer* p = server();
  if (!p || !point1.isFinite() || !point2.isFinite() || !(radius >= 0)) return {};
  std::vector<ColliderId> ids;
  p->overlapCapsule(point1, point2, radius, ids, layerMask, hitTriggers);
  return toColliders(ids, *p);
}

// The server pointer is tested first, so the short circuit protects the call at the end.
bool Physics::checkSphere(Vec3 centre, float radius, uint32_t layerMask, bool hitTriggers) {
  PhysicsServer* p = server();
  return p && centre.isFinite() && radius >= 0 &&
         p->checkSphere(centre, radius, layerMask, hitTriggers);
}

bool Physics::checkCapsule(Vec3 point1, Vec3 point2, float radius, uint32_t layerMask,
                           bool hitTriggers) {
  PhysicsServer* p = server();
  return p && point1.isFinite() && point2.isFinite() && radius >= 0 &&
         p->checkCapsule(point1, point2, radius, layerMask, hitTriggers);
}

// Works on the server ids the two colliders hold at the time of the call.
void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (PhysicsServer* p = server())
    p->ignoreCollision(a.serverCollider(), b.serverCollider(), ignore);
}

bool Physics::isCollisionIgnored(Collider& a, Collider& b) {
  PhysicsServer* p = server();
  return p && p->isCollisionIgnored(a.serverCollider(), b.serverCollider());
}

// The server stores whether layers collide, the opposite of ignore, so the flag is inverted here
// and again in getIgnoreLayerCollision.
void Physics::ignoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (PhysicsServer* p = server()) p->setLayerCollision(layerA, layerB, !ignore);
}

bool Physics::getIgnoreLayerCollision(int layerA, int layerB) {
  PhysicsServer* p = server();
  return p && !p->layersCollide(layerA, layerB);
}

// Without physics this reports a fixed downward 9.81, even after a setGravity call, which is
// dropped in that case.
Vec3 Physics::gravity() {
  PhysicsServer* p = server();
  return p ? p->gravity() : Vec3{0, -9.81f, 0};
}

void Physics::setGravity(Vec3 g) {
  if (PhysicsServer* p = server()) p->setGravity(g);
}

void Physics::shiftOrigin(Vec3 offset, uint32_t skipLayers) {
  if (PhysicsSystem* s = physicsWorld()) {
    s->shiftOrigin(offset, skipLayers);
    return;
  }
  // No physics: the objects still move.
  World* w = World::current();
  // A NaN or infinite offset would spoil the position of every root it was added to.
  if (!w || !offset.isFinite()) return;
  // Only the root's own layer is tested: with skipLayers 8 (bit 3), a root on layer 3 stays put,
  // while a child on layer 3 under a root on layer 0 does not hold that root back.
  for (SceneObject* r : w->roots())
    if (!(skipLayers & layerBit(r->layer()))) r->transform().translate(offset);
}

void Physics::setDebugDraw(bool enabled) {
  if (PhysicsServer* p = server()) p->setDebugDrawEnabled(enabled);
}

bool Physics::debugDraw() {
  PhysicsServer* p = server();
  return p && p->debugDrawEnabled();
}

// Leaves out untouched when there is no physics system.
void Physics::collectDebugLines(std::vector<DebugLine>& out) {
  if (PhysicsSystem* s = physicsWorld()) s->collectDebugLines(out);
}

}  // namespace wf
