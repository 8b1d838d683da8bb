// What game code asks of the physics world: rays, casts and overlaps with a layer mask and a
// "triggers count" flag, collision filters between layers and colliders, the world recentring and
// the debug lines. Every call is safe without a physics system: queries then find nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/reflection.h"
#include "engine/physics/physics_types.h"

namespace wf {

class Collider;
class Rigidbody;

// One hit of a ray or cast.
struct PhysicsHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Handle<Collider> collider;
  ObjectHandle object;          // the collider's object (its tag and layer)
  Handle<Rigidbody> rigidbody;  // empty for a static collider
  bool isTrigger = false;
  bool isTerrain = false;

  // The object's tag, empty when the object is gone.
  std::string tag() const;
  int layer() const;
};

// A hit kept as run-time state is dumped as what it found; content never sets one.
template <>
struct FieldCodec<PhysicsHit> {
  static bool read(const Json& j, PhysicsHit& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const PhysicsHit& v);
};

// Bit of one layer in a mask.
constexpr uint32_t layerBit(int layer) {
  return layer >= 0 && layer < kLayerCount ? 1u << layer : 0u;
}

struct Physics {
  // ---- rays and casts ----
  // Directions need not be unit length; a zero or non-finite direction finds nothing.
  static std::optional<PhysicsHit> raycast(Vec3 origin, Vec3 direction,
                                           float maxDistance = kUnbounded,
                                           uint32_t layerMask = kAllLayers,
                                           bool hitTriggers = false);
  // Every collider on the ray, nearest first.
  static std::vector<PhysicsHit> raycastAll(Vec3 origin, Vec3 direction,
                                            float maxDistance = kUnbounded,
                                            uint32_t layerMask = kAllLayers,
                                            bool hitTriggers = false);
  static std::optional<PhysicsHit> sphereCast(Vec3 origin, float radius, Vec3 direction,
                                              float maxDistance = kUnbounded,
                                              uint32_t layerMask = kAllLayers,
                                              bool hitTriggers = false);
  // point1 and point2 are the centres of the capsule's two end spheres.
  static std::optional<PhysicsHit> capsuleCast(Vec3 point1, Vec3 point2, float radius,
                                               Vec3 direction, float maxDistance = kUnbounded,
                                               uint32_t layerMask = kAllLayers,
                                               bool hitTriggers = false);

  // ---- overlaps ----
  static std::vector<Collider*> overlapSphere(Vec3 centre, float radius,
                                              uint32_t layerMask = kAllLayers,
                                              bool hitTriggers = false);
  static std::vector<Collider*> overlapCapsule(Vec3 point1, Vec3 point2, float radius,
                                               uint32_t layerMask = kAllLayers,
                                               bool hitTriggers = false);
  static bool checkSphere(Vec3 centre, float radius, uint32_t layerMask = kAllLayers,
                          bool hitTriggers = false);
  static bool checkCapsule(Vec3 point1, Vec3 point2, float radius, uint32_t layerMask = kAllLayers,
                           bool hitTriggers = false);

  // ---- filters ----
  static void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  static bool isCollisionIgnored(Collider& a, Collider& b);
  static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool getIgnoreLayerCollision(int layerA, int layerB);

  // ---- world ----
  static Vec3 gravity();
  static void setGravity(Vec3 g);
  // Moves every root object (except those on a layer in skipLayers) by offset, together with
  // their bodies, colliders, contacts, triggers and navigation agents: nothing is woken, entered
  // or exited by the move.
  static void shiftOrigin(Vec3 offset, uint32_t skipLayers = 0);

  // ---- debug drawing (off by default) ----
  static void setDebugDraw(bool enabled);
  static bool debugDraw();
  // Lines for colliders, triggers and whatever other modules add (navigation mesh, agent paths).
  static void collectDebugLines(std::vector<DebugLine>& out);
};

}  // namespace wf
