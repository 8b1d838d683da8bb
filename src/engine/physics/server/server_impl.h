// The physics server's private implementation, shared by the files of this folder: the records
// behind the ids, the library's world and the helpers that translate between the two. Nothing
// outside engine/physics/server includes it.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/slot_map.h"
#include "engine/physics/physics_server.h"

namespace wf {

namespace physics_detail {

// Collision object user index values besides a collider slot.
constexpr int kCompoundObject = -1;  // a body with several colliders: look at the child shape
constexpr int kNoCollider = -2;      // a body without solid colliders: collides with nothing

// Collision object user index 3: what kind of thing the object is, for the pair filter.
constexpr int kFlagMovable = 1;  // belongs to a body
constexpr int kFlagDynamic = 2;  // belongs to a dynamic body
constexpr int kFlagTrigger = 4;
constexpr int kLayerShift = 8;  // user index 3 also holds the layer of a single-collider object

// Shape user index 2: layer and trigger bit of the collider, so queries filter without a lookup.
constexpr int kShapeTriggerBit = 1 << 8;

// Contacts a hair apart still count as touching, so resting bodies do not flicker.
constexpr float kTouchSlop = 0.01f;

inline btVector3 toBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 toVec(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat toQuat(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform toBt(const Pose& p) {
  return btTransform(toBt(p.rotation.normalized()), toBt(p.position));
}
inline Pose toPose(const btTransform& t) {
  return {toVec(t.getOrigin()), toQuat(t.getRotation())};
}
inline btTransform translation(const btVector3& v) {
  return btTransform(btQuaternion::getIdentity(), v);
}

inline std::string format(const char* fmt, double a = 0, double b = 0, double c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

inline bool refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

inline bool finitePositive(float v) {
  return std::isfinite(v) && v > 0;
}

inline int combineRank(CombineMode m) {
  return static_cast<int>(m);
}
inline float combine(float a, CombineMode ma, float b, CombineMode mb) {
  switch (static_cast<CombineMode>(std::max(combineRank(ma), combineRank(mb)))) {
    case CombineMode::Average:
      return 0.5f * (a + b);
    case CombineMode::Minimum:
      return std::min(a, b);
    case CombineMode::Multiply:
      return a * b;
    case CombineMode::Maximum:
      return std::max(a, b);
  }
  return a;
}

}  // namespace physics_detail

struct PhysicsServer::Impl {
  struct MeshData {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
  };

  struct Collider {
    ShapeKind kind = ShapeKind::Box;
    PrimitiveShape prim;
    btVector3 shapeOffset{0, 0, 0};  // centre, plus the terrain's own centring
    Pose pose;                       // local to the body, or world when static
    int body = -1;
    int layer = 0;
    bool trigger = false;
    bool enabled = true;
    bool reportsStays = true;
    float friction = 0.6f, bounce = 0;
    CombineMode frictionCombine = CombineMode::Average, bounceCombine = CombineMode::Average;
    uint64_t owner = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
    bool objectInWorld = false;
    std::unique_ptr<MeshData> mesh;
    std::vector<float> heights;
    std::vector<uint32_t> ignoring;  // collider slots
  };

  struct Body {
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    bool inWorld = false;
    std::vector<int> colliders;  // slots, attached (solid and trigger)
    bool kinematic = false;
    float mass = 1;
    Vec3 com;  // local to the pose
    bool comAuto = true;
    float drag = 0, angularDrag = 0.05f, maxAngularVelocity = 7;
    bool useGravity = true;
    uint8_t freezePosition = 0, freezeRotation = 0;
    bool allowSleep = true;
    uint64_t owner = 0;
    btVector3 preVelocity{0, 0, 0}, preAngularVelocity{0, 0, 0};
    bool hasTriggers = false;
  };

  struct Joint {
    SpringJointDesc desc;  // body, connected body and anchor for both kinds
    // Character joints: the joint frame on the body and on the connected body (in the world when
    // there is none), both local to the body poses, so a centre-of-mass change can rebuild them.
    bool character = false;
    CharacterJointDesc limb;
    Pose frameOwn, frameConnected;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    bool inWorld = false;  // the constraint is in the simulation
  };

  struct ActivePair {
    uint64_t key = 0;
    ColliderId a, b;
    uint64_t ownerA = 0, ownerB = 0;
    bool trigger = false;
  };

  struct Touch {
    uint64_t key;
    int a, b;
    bool trigger;
    uint32_t firstPoint, pointCount;
  };

  struct PairFilter final : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return impl->pairMayCollide(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                  static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  btSphereShape emptyShape{0.05f};
  // What a character joint without a connected body hangs from: never in the world.
  btRigidBody worldAnchor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &emptyShape)};

  // Slot indices double as the library objects' user indices (int, -1 for none).
  SlotMap<Collider, ColliderTag> colliders;
  SlotMap<Body, BodyTag> bodies;
  SlotMap<Joint, JointTag> joints;

  uint32_t layerMatrix[kLayerCount];
  Vec3 gravity{0, -9.81f, 0};
  float lastDt = 1.0f / 50;
  bool debugDraw = false;

  // Scratch lists and the remains of destroyed bodies, kept so that switching pooled bodies off
  // and on again allocates nothing once the pool has been round once.
  std::vector<int> solidScratch, relinkScratch;
  std::vector<std::unique_ptr<btRigidBody>> spareBodies;
  std::vector<std::vector<int>> spareColliderLists;
  static constexpr std::size_t kMaxSpareBodies = 256;

  PhysicsEventList eventList;
  std::vector<PhysicsEvent> pendingExits;
  std::vector<ActivePair> active, nextActive;
  std::vector<Touch> touches;
  std::vector<ContactPoint> touchPoints;

  Impl();
  ~Impl();

  // ---- lookups ---------------------------------------------------------------------------
  Collider* get(ColliderId id) { return colliders.get(id); }
  const Collider* get(ColliderId id) const { return colliders.get(id); }
  Body* get(BodyId id) { return bodies.get(id); }
  const Body* get(BodyId id) const { return bodies.get(id); }
  Joint* get(JointId id) { return joints.get(id); }
  const Joint* get(JointId id) const { return joints.get(id); }
  ColliderId colliderId(int slot) const { return colliders.keyAt(static_cast<uint32_t>(slot)); }
  BodyId bodyId(int slot) const {
    return slot < 0 ? BodyId{} : bodies.keyAt(static_cast<uint32_t>(slot));
  }

  // ---- filtering -------------------------------------------------------------------------
  bool pairAllowed(int a, int b) const;
  bool pairMayCollide(const btCollisionObject* a, const btCollisionObject* b) const;
  static bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1);
  // The collider behind a narrow-phase wrapper: the leaf shape knows its slot; triangles of
  // meshes and terrain do not, but those are single-collider objects.
  int colliderOf(const btCollisionObjectWrapper* w) const;
  int colliderOf(const btCollisionObject* obj, int childIndex) const;
  static bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int);
  bool queryAccepts(int c, uint32_t mask, bool triggers) const;
  // Broad-phase candidates: decided from the object alone, without touching collider records.
  static bool queryMayTouch(const btCollisionObject* obj, uint32_t mask, bool triggers);
  static bool shapeAccepts(const btCollisionShape* leaf, uint32_t mask, bool triggers);
  // The shape actually hit (a compound's child) and its world transform.
  static const btCollisionShape* leafOf(const btCollisionObject* obj, int child,
                                        btTransform* world);
  // Whether a point lies inside a box, sphere or capsule (other shapes: never).
  static bool insideShape(const btCollisionShape* shape, const btTransform& t, const btVector3& p);

  // ---- poses -----------------------------------------------------------------------------
  Pose bodyPose(const Body& b) const;
  btTransform bodyTransformFor(const Body& b, const Pose& pose) const;
  Pose colliderWorldPose(const Collider& c) const;
  btTransform shapeWorld(const Collider& c) const;
  // The shape's frame inside the body's centre-of-mass frame.
  btTransform childTransform(const Body& b, const Collider& c) const;

  // ---- shapes ----------------------------------------------------------------------------
  static bool checkPrimitive(const PrimitiveShape& s, std::string* error);
  static std::unique_ptr<btCollisionShape> makePrimitive(const PrimitiveShape& s);
  static float volumeOf(const Collider& c);
  void tagShape(Collider& c, int slot);
  // Refreshes the layer and trigger bits that filters read off shapes and objects.
  void retag(int slot);
  // The layers of a compound's children, as a mask on the compound shape.
  static void tagCompound(Body& b);

  // ---- linking colliders into the simulation ---------------------------------------------
  int objectFlags(const Collider& c) const;
  void linkObject(int slot);
  void unlinkObject(Collider& c);
  // Rebuilds a body's shape from its enabled solid colliders and puts it back in the world.
  void rebuildBody(int slot);
  // Library frames are relative to the centres of mass; ours to the body poses.
  void refreshJoint(Joint& j);
  // A joint whose bodies physics does not move (both kinematic, or kinematic and held to the
  // world) holds nothing: it stays out of the solver until one of them is simulated.
  void placeJoint(Joint& j);
  static void applyLimits(btGeneric6DofSpring2Constraint& c, const JointLimits& l);
  static bool checkLimits(const JointLimits& l, std::string* error);
  // The joint frame: x along the axis, y along the swing axis made square to it.
  static Quat jointFrame(Vec3 axis, Vec3 swingAxis);
  void applyMass(Body& b);
  // Attached triggers are separate objects that follow their body.
  void syncTriggers(const Body& b);
  // Puts an enabled collider into the simulation, as its own object or as part of its body.
  void link(int slot);
  void unlink(int slot);
  // The exit event that ends an active pair.
  PhysicsEvent exitOf(const ActivePair& p) const;
  // Ends every touch the collider takes part in; the exits go out with the next event list.
  void dropPairsOf(int slot);
  // Forget cached pairs so a filter change takes effect on the next step.
  void refilter(int slot);

  // ---- step ------------------------------------------------------------------------------
  void applySprings(float dt);
  void step(float dt);
  void buildEvents();
  btVector3 velocityAt(const Collider& c, const btVector3& point, bool beforeStep) const;

  // ---- queries ---------------------------------------------------------------------------
  // Length a query ray needs: its own, or for an unbounded one, up to the far side of the world.
  float rayLength(const btVector3& from, const btVector3& dir, float maxDistance) const;
  bool containsPoint(const Collider& c, const btVector3& p) const;
  Vec3 closestPoint(const Collider& c, Vec3 target) const;
  void fillHit(RaycastHit& hit, int c, const btVector3& point, const btVector3& normal,
               float distance) const;
  struct RayCallback;
  bool prepareRay(Vec3 origin, Vec3 direction, float maxDistance, btVector3& from, btVector3& to,
                  float& length) const;
  struct SweepCallback;
  bool sweep(const btConvexShape& shape, const btTransform& start, Vec3 direction,
             float maxDistance, RaycastHit& hit, uint32_t mask, bool triggers) const;
  struct OverlapCallback;
  bool overlap(btCollisionShape& shape, const btTransform& t, std::vector<ColliderId>* out,
               uint32_t mask, bool triggers) const;
  static bool capsuleFrame(Vec3 p1, Vec3 p2, float radius, btTransform& t, float& cylinder);
};

}  // namespace wf
