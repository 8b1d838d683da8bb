/*
 * Simulates rigid bodies with Bullet behind id handles: callers create bodies, colliders and
 * joints, step time forward, then read touch events or ask spatial questions. Records live in slot
 * arrays whose generation numbers tell a stale id from a live one. Solid colliders of a body are
 * merged into one library shape, while static colliders and triggers become objects of their own.
 * Layer, trigger and slot tags written on shapes and objects drive filters and queries, so changes
 * must refresh them. A step applies drag and springs, simulates once, then compares touches with
 * the previous step to produce events.
 */
#include "engine/physics/physics_server.h"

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

namespace wf {

namespace {

// Collision object user index values besides a collider slot.
constexpr int kCompoundObject = -1;  // a body with several colliders: look at the child shape
// Both special values are negative, so a test for zero or above picks out objects that stand for
// exactly one collider.
constexpr int kNoCollider = -2;      // a body without solid colliders: collides with nothing

// Collision object user index 3: what kind of thing the object is, for the pair filter.
constexpr int kFlagMovable = 1;  // belongs to a body
constexpr int kFlagDynamic = 2;  // belongs to a dynamic body
constexpr int kFlagTrigger = 4;
// A static trigger on layer 3 gets 4 | 3 << 8 = 772; shifting right by 8 and masking with 31 gives
// back 3. The low eight bits stay free for the flags above.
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
// The rotation is normalized on the way in, because the library builds its matrix on the
// assumption of a unit quaternion; drifted input would otherwise distort whatever is placed with
// it.
inline btTransform toBt(const Pose& p) {
  return btTransform(toBt(p.rotation.normalized()), toBt(p.position));
}
inline Pose toPose(const btTransform& t) {
  return {toVec(t.getOrigin()), toQuat(t.getRotation())};
}
inline btTransform translation(const btVector3& v) {
  return btTransform(btQuaternion::getIdentity(), v);
}

// The arguments are doubles so one signature serves floats, ints and counts; templates must
// therefore use %g and the like, never %d. Text beyond 159 characters is cut off.
std::string format(const char* fmt, double a = 0, double b = 0, double c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// Returns false so that a failing check can write the message and leave in one statement.
// Functions that return an id use it with the comma operator and hand back an empty id. A null
// error pointer just drops the message.
bool refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Written so that NaN and infinity fail as well as zero and negatives.
bool finitePositive(float v) {
  return std::isfinite(v) && v > 0;
}

// The numeric order of the enum is the priority between modes, so reordering its values changes
// how materials mix.
int combineRank(CombineMode m) {
  return static_cast<int>(m);
}
// When the two sides ask for different modes, the one with the larger enum value decides, so the
// result does not depend on which collider comes first. With 0.6 and 0.2, Average gives 0.4,
// Multiply 0.12, Minimum 0.2 and Maximum 0.6.
float combine(float a, CombineMode ma, float b, CombineMode mb) {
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

// Gathers lines from the library's wire drawing.
struct LineCollector final : btIDebugDraw {
  // Borrowed from the caller; it must be set before the library draws the first line.
  std::vector<DebugLine>* out = nullptr;
  Color color;
  // The colour the library passes is dropped for the one set per collider, which is how triggers
  // and sleeping bodies stand out.
  void drawLine(const btVector3& from, const btVector3& to, const btVector3&) override {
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

// Holds the library world together with the slot arrays that own everything placed in it. The
// library keeps raw pointers to shapes, objects and constraints, so each of these has to leave the
// world, or be replaced there, before its owner lets go of it.
struct PhysicsServer::Impl {
  // Backing store for a triangle mesh. The index array points straight into the two vectors, so
  // they must not be resized once it exists. The record sits on the heap, so its address stays the
  // same when the collider slot moves.
  struct MeshData {
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
  };

  // One collider slot. It takes part in the simulation in one of two ways: through its own
  // collision object when static or a trigger, or through the shape of its body when solid and
  // attached.
  struct Collider {
    // Raised each time the slot is filled, so ids of earlier occupants stop matching. Zero is
    // never a live generation, which makes a zeroed id invalid.
    uint32_t generation = 0;
    bool alive = false;
    ShapeKind kind = ShapeKind::Box;
    PrimitiveShape prim;
    btVector3 shapeOffset{0, 0, 0};  // centre, plus the terrain's own centring
    Pose pose;                       // local to the body, or world when static
    int body = -1;
    int layer = 0;
    bool trigger = false;
    bool enabled = true;
    float friction = 0.6f, bounce = 0;
    CombineMode frictionCombine = CombineMode::Average, bounceCombine = CombineMode::Average;
    uint64_t owner = 0;
    // Owned here even while a body's compound or rigid body uses it; those must be rebuilt before
    // this pointer is replaced or cleared.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
    bool objectInWorld = false;
    std::unique_ptr<MeshData> mesh;
    // Terrain samples. The library shape reads this buffer in place, so it must live unchanged as
    // long as the shape; moving the record hands over the same buffer.
    std::vector<float> heights;
    // Kept symmetric: if slot 4 lists 9, slot 9 lists 4. The pair test relies on that and reads
    // just one side.
    std::vector<uint32_t> ignoring;  // collider slots
  };

  // One body slot. The library places a rigid body by its centre of mass while callers use a pose
  // with its own origin; `com` is the difference, and every conversion between the two must go
  // through it.
  struct Body {
    uint32_t generation = 0;
    bool alive = false;
    std::unique_ptr<btRigidBody> rb;
    // Null while the body has no solid collider or can use its single collider's shape directly.
    std::unique_ptr<btCompoundShape> compound;
    bool inWorld = false;
    std::vector<int> colliders;  // slots, attached (solid and trigger)
    bool kinematic = false;
    // Remembered while the body is kinematic, when the library is given a mass of zero, so
    // switching back restores it.
    float mass = 1;
    Vec3 com;  // local to the pose
    // While true, each rebuild recomputes `com` from the colliders; setting a centre by hand turns
    // it off.
    bool comAuto = true;
    float drag = 0, angularDrag = 0.05f, maxAngularVelocity = 7;
    bool useGravity = true;
    uint8_t freezePosition = 0, freezeRotation = 0;
    bool allowSleep = true;
    uint64_t owner = 0;
    // Velocities at the start of the step, before drag and contact solving. Enter events report
    // impact speed from these, since by then the solver has already taken the speed out of the
    // body.
    btVector3 preVelocity{0, 0, 0}, preAngularVelocity{0, 0, 0};
    // Lets the per-step trigger update skip bodies that have none.
    bool hasTriggers = false;
  };

  // One joint slot for two kinds. A spring joint is just its description, turned into forces
  // before each step; a character joint also owns a library constraint that the solver handles.
  struct Joint {
    uint32_t generation = 0;
    bool alive = false;
    SpringJointDesc desc;  // body, connected body and anchor for both kinds
    // Character joints: the joint frame on the body and on the connected body (in the world when
    // there is none), both local to the body poses, so a centre-of-mass change can rebuild them.
    bool character = false;
    CharacterJointDesc limb;
    Pose frameOwn, frameConnected;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  };

  // A pair that touched in the last step. Ids and owners are stored as they were then, so an exit
  // names the same parties even if an owner has changed since.
  struct ActivePair {
    uint64_t key = 0;
    ColliderId a, b;
    uint64_t ownerA = 0, ownerB = 0;
    bool trigger = false;
  };

  // A run of contact points of one pair within one manifold, given as a range in `touchPoints`.
  // The same pair can have several entries until they are merged by key.
  struct Touch {
    uint64_t key;
    int a, b;
    bool trigger;
    uint32_t firstPoint, pointCount;
  };

  // The broad phase asks this when it finds two overlapping bounds, before any contact work is
  // done for them.
  struct PairFilter final : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return impl->pairMayCollide(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                  static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };

  // The world uses the four objects before it, so they are declared first and thereby outlive it
  // on destruction.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  // Stands in as the shape of bodies without solid colliders, since the library needs some shape
  // to work out inertia and bounds. The kNoCollider tag keeps it from touching anything or being
  // found by queries.
  btSphereShape emptyShape{0.05f};
  // What a character joint without a connected body hangs from: never in the world.
  btRigidBody worldAnchor{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &emptyShape)};

  std::vector<Collider> colliders;
  // Slots given back by destroy calls; creation takes from the end of this list before growing the
  // array.
  std::vector<uint32_t> freeColliders;
  std::vector<Body> bodies;
  std::vector<uint32_t> freeBodies;
  std::vector<Joint> joints;
  std::vector<uint32_t> freeJoints;

  // One word per layer, with bit n set when it collides with layer n. Writes set both directions,
  // so reading one row is enough.
  uint32_t layerMatrix[kLayerCount];
  Vec3 gravity{0, -9.81f, 0};
  float lastDt = 1.0f / 50;
  bool debugDraw = false;

  PhysicsEventList eventList;
  // Exits from colliders that were destroyed, disabled or switched between solid and trigger
  // outside a step, held until the next event list is built.
  std::vector<PhysicsEvent> pendingExits;
  // `active` stays sorted by key, which the merge in buildEvents depends on.
  std::vector<ActivePair> active, nextActive;
  std::vector<Touch> touches;
  std::vector<ContactPoint> touchPoints;

  Impl() {
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), kAllLayers);
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(toBt(gravity));
    // Static colliders only move when told to, and then refresh their own bounds.
    world.setForceUpdateAllAabbs(false);
    // These hooks are globals of the library, shared by every server in the process. The handlers
    // are therefore static and find their server through the user pointer on shapes and objects.
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
    gContactAddedCallback = &contactAdded;
  }

  // The slot arrays are declared after the world and so are destroyed before it. Everything is
  // taken out here first, or the world would be left with pointers to freed objects. Constraints
  // go first because removing one also updates the bodies it joins.
  ~Impl() {
    for (auto& j : joints) {
      j.alive = false;
      if (j.constraint) world.removeConstraint(j.constraint.get());
    }
    for (auto& b : bodies)
      if (b.inWorld) world.removeRigidBody(b.rb.get());
    for (auto& c : colliders)
      if (c.objectInWorld) world.removeCollisionObject(c.object.get());
  }

  // ---- lookups ------------------------------------------------------------------------------
  Collider* get(ColliderId id) {
    // An id is good only if its slot exists, is in use and has the same generation. If slot 5 was
    // filled twice, an id {5, 1} fails against generation 2 instead of reaching the newcomer.
    if (id.generation == 0 || id.index >= colliders.size()) return nullptr;
    Collider& c = colliders[id.index];
    return c.alive && c.generation == id.generation ? &c : nullptr;
  }
  const Collider* get(ColliderId id) const { return const_cast<Impl*>(this)->get(id); }
  Body* get(BodyId id) {
    if (id.generation == 0 || id.index >= bodies.size()) return nullptr;
    Body& b = bodies[id.index];
    return b.alive && b.generation == id.generation ? &b : nullptr;
  }
  const Body* get(BodyId id) const { return const_cast<Impl*>(this)->get(id); }
  Joint* get(JointId id) {
    if (id.generation == 0 || id.index >= joints.size()) return nullptr;
    Joint& j = joints[id.index];
    return j.alive && j.generation == id.generation ? &j : nullptr;
  }
  const Joint* get(JointId id) const { return const_cast<Impl*>(this)->get(id); }

  // Expects a slot within the array; negative markers must be sorted out by the caller.
  ColliderId colliderId(int slot) const {
    return {static_cast<uint32_t>(slot), colliders[slot].generation};
  }
  BodyId bodyId(int slot) const {
    // Static colliders store -1 as their body, which becomes an empty id here.
    if (slot < 0) return {};
    return {static_cast<uint32_t>(slot), bodies[slot].generation};
  }

  // ---- filtering ----------------------------------------------------------------------------
  bool pairAllowed(int a, int b) const {
    const Collider& ca = colliders[a];
    const Collider& cb = colliders[b];
    // The shift binds tighter than the &, so this tests bit cb.layer of the row for ca.layer.
    if (!(layerMatrix[ca.layer] >> cb.layer & 1u)) return false;
    if (ca.body >= 0 && ca.body == cb.body) return false;
    // One list suffices because ignore entries are written on both colliders.
    for (uint32_t other : ca.ignoring)
      if (other == static_cast<uint32_t>(b)) return false;
    return true;
  }

  // Works from the tags on the objects first and reads collider records last, as cheap rejections
  // settle many pairs.
  bool pairMayCollide(const btCollisionObject* a, const btCollisionObject* b) const {
    int fa = a->getUserIndex3(), fb = b->getUserIndex3();
    // Two static objects, triggers included, never form a pair.
    if (!((fa | fb) & kFlagMovable)) return false;
    int ba = a->getUserIndex2();
    // User index 2 holds the body slot, or -1 for static objects, so this drops a body against its
    // own triggers.
    if (ba >= 0 && ba == b->getUserIndex2()) return false;
    // Two solid things collide only when one of them is simulated; triggers need any body.
    if (!((fa | fb) & kFlagTrigger) && !((fa | fb) & kFlagDynamic)) return false;
    // For a single collider the user index is its slot; a compound has a negative marker, as its
    // layers may differ from child to child.
    int ca = a->getUserIndex(), cb = b->getUserIndex();
    if (ca == kNoCollider || cb == kNoCollider) return false;
    if (ca >= 0 && cb >= 0) return pairAllowed(ca, cb);
    return true;  // a compound side: its children are checked one by one
  }

  // Called for each pair of leaf shapes when a compound is involved. It makes up for
  // pairMayCollide, which lets compounds through without looking at layers or ignore lists.
  static bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* impl = static_cast<const Impl*>(s0->getUserPointer());
    // Shapes without our tag, or with another server's, are left alone. Without this test the
    // slots could be looked up in the wrong array.
    if (!impl || impl != s1->getUserPointer()) return true;
    return impl->pairAllowed(s0->getUserIndex(), s1->getUserIndex());
  }

  // The collider behind a narrow-phase wrapper: the leaf shape knows its slot; triangles of
  // meshes and terrain do not, but those are single-collider objects.
  int colliderOf(const btCollisionObjectWrapper* w) const {
    const btCollisionShape* s = w->getCollisionShape();
    if (s->getUserPointer() == this) return s->getUserIndex();
    return w->getCollisionObject()->getUserIndex();
  }

  // Version for stored contact points, which know the object and a child index but no longer the
  // leaf shape. A negative result means there is no collider to report, either because the body is
  // empty or the child index is out of range.
  int colliderOf(const btCollisionObject* obj, int childIndex) const {
    int c = obj->getUserIndex();
    if (c != kCompoundObject) return c;
    auto* compound = static_cast<const btCompoundShape*>(obj->getCollisionShape());
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return -1;
    return compound->getChildShape(childIndex)->getUserIndex();
  }

  // Replaces the library's mixing of friction and restitution when a contact point is created. A
  // compound has one friction value for the whole body, while its colliders may differ, so the
  // values are taken from the two colliders that meet. It runs for objects flagged
  // CF_CUSTOM_MATERIAL_CALLBACK, which linkObject and applyMass set.
  static bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) {
    auto* impl = static_cast<const Impl*>(w0->getCollisionObject()->getUserPointer());
    if (!impl || impl != w1->getCollisionObject()->getUserPointer()) return false;
    int a = impl->colliderOf(w0), b = impl->colliderOf(w1);
    // Leaves the library's own mixed values in place when either side has no collider.
    if (a < 0 || b < 0) return false;
    const Collider& ca = impl->colliders[a];
    const Collider& cb = impl->colliders[b];
    cp.m_combinedFriction =
        combine(ca.friction, ca.frictionCombine, cb.friction, cb.frictionCombine);
    cp.m_combinedRestitution = combine(ca.bounce, ca.bounceCombine, cb.bounce, cb.bounceCombine);
    return false;
  }

  // Final check for overlap results, on the collider record itself. It is needed after the broad
  // test because a compound passes that as soon as one of its children is on a wanted layer.
  bool queryAccepts(int c, uint32_t mask, bool triggers) const {
    if (c < 0) return false;
    const Collider& col = colliders[c];
    return (mask >> col.layer & 1u) && (triggers || !col.trigger);
  }

  // Broad-phase candidates: decided from the object alone, without touching collider records.
  static bool queryMayTouch(const btCollisionObject* obj, uint32_t mask, bool triggers) {
    int c = obj->getUserIndex();
    if (c == kNoCollider) return false;
    // Compounds hold solid children only; their shape carries the union of the children's
    // layers, so a query whose mask takes none of them (the walker's casts from inside the
    // player's own body) skips the narrow phase, which would find them only to drop them.
    if (c == kCompoundObject)
      return mask & static_cast<uint32_t>(obj->getCollisionShape()->getUserIndex2());
    int bits = obj->getUserIndex3();
    // Object tags keep the layer above bit 8 and flags below it, the reverse of shape tags, where
    // the layer is in the low bits.
    return (mask >> (bits >> kLayerShift & 31) & 1u) && (triggers || !(bits & kFlagTrigger));
  }

  // Exact check on the leaf that was hit. A shape on layer 3 that is a trigger carries 3 | 256 =
  // 259; masking with 31 gives the layer.
  static bool shapeAccepts(const btCollisionShape* leaf, uint32_t mask, bool triggers) {
    int bits = leaf->getUserIndex2();
    return (mask >> (bits & 31) & 1u) && (triggers || !(bits & kShapeTriggerBit));
  }

  // The shape actually hit (a compound's child) and its world transform.
  static const btCollisionShape* leafOf(const btCollisionObject* obj, int child,
                                        btTransform* world) {
    const btCollisionShape* shape = obj->getCollisionShape();
    if (obj->getUserIndex() != kCompoundObject) {
      if (world) *world = obj->getWorldTransform();
      return shape;
    }
    auto* compound = static_cast<const btCompoundShape*>(shape);
    if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
    // The child index counts within the compound, so the child's own transform comes after the
    // object's. For other objects the library's index may be a triangle number and is ignored
    // above.
    if (world) *world = obj->getWorldTransform() * compound->getChildTransform(child);
    return compound->getChildShape(child);
  }

  // Whether a point lies inside a box, sphere or capsule (other shapes: never).
  static bool insideShape(const btCollisionShape* shape, const btTransform& t, const btVector3& p) {
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE: {
        btVector3 local = t.invXform(p);
        // Includes the collision margin, which the library keeps apart from the inner extents;
        // together they give the full box.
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
        // Moves to the nearest point of the inner segment, so the test becomes a distance to that
        // point. With half height 0.5 and radius 0.5, a point 0.8 up the axis clamps to 0.5, is
        // 0.3 away and counts as inside.
        q[axis] = std::clamp(q[axis], -cap->getHalfHeight(), cap->getHalfHeight());
        return (local - q).length2() <= cap->getRadius() * cap->getRadius();
      }
      default:
        return false;
    }
  }

  // ---- poses --------------------------------------------------------------------------------
  Pose bodyPose(const Body& b) const {
    // The library's transform sits at the centre of mass; subtracting the rotated `com` gives the
    // caller's pose. With com (0, 1, 0), no rotation and the library at height 3, the pose is at
    // height 2.
    const btTransform& t = b.rb->getWorldTransform();
    Pose p = toPose(t);
    p.position = p.position - p.rotation * b.com;
    return p;
  }
  // Inverse of bodyPose. Both use the current `com`, so a change of `com` needs the pose read
  // before it and the transform written after it.
  btTransform bodyTransformFor(const Body& b, const Pose& pose) const {
    btTransform t = toBt(pose);
    t.setOrigin(t.getOrigin() + t.getBasis() * toBt(b.com));
    return t;
  }
  // A static collider's pose is already in the world; an attached one is carried by its body, so
  // its result changes as the body moves.
  Pose colliderWorldPose(const Collider& c) const {
    if (c.body < 0) return c.pose;
    Pose bp = bodyPose(bodies[c.body]);
    return {bp.transformPoint(c.pose.position), (bp.rotation * c.pose.rotation).normalized()};
  }
  // The offset is applied last, in the collider's own rotated frame, so a centre of (1, 0, 0) on a
  // collider turned a quarter about the vertical points sideways in the world.
  btTransform shapeWorld(const Collider& c) const {
    return toBt(colliderWorldPose(c)) * translation(c.shapeOffset);
  }
  // The shape's frame inside the body's centre-of-mass frame.
  btTransform childTransform(const Body& b, const Collider& c) const {
    // Undoes the centre of mass, then goes through the collider pose to the shape centre. It must
    // be computed after `com` is final, so a rebuild settles `com` first.
    return translation(toBt(-b.com)) * toBt(c.pose) * translation(c.shapeOffset);
  }

  // ---- shapes -------------------------------------------------------------------------------
  static bool checkPrimitive(const PrimitiveShape& s, std::string* error) {
    // Checks the fields that the chosen shape uses and ignores the rest, so a sphere may carry a
    // meaningless size. Callers must pass this before makePrimitive, which does no checking.
    if (!s.centre.isFinite()) return refuse(error, "collider centre is not finite");
    switch (s.shape) {
      case ShapeKind::Box:
        if (!finitePositive(s.size.x) || !finitePositive(s.size.y) || !finitePositive(s.size.z))
          return refuse(error, format("box collider size must be positive (got %g x %g x %g)",
                                      s.size.x, s.size.y, s.size.z));
        return true;
      case ShapeKind::Sphere:
        if (!finitePositive(s.radius))
          return refuse(error,
                        format("sphere collider radius must be positive (got %g)", s.radius));
        return true;
      case ShapeKind::Capsule:
        if (!finitePositive(s.radius))
          return refuse(error,
                        format("capsule collider radius must be positive (got %g)", s.radius));
        if (!finitePositive(s.height))
          return refuse(error,
                        format("capsule collider height must be positive (got %g)", s.height));
        if (s.axis < 0 || s.axis > 2)
          return refuse(error, format("capsule collider axis must be 0, 1 or 2 (got %g)", s.axis));
        return true;
      default:
        return refuse(error, "only boxes, spheres and capsules can be resized");
    }
  }

  // Returns null for kinds that need outside data. Box sizes are full edge lengths and are halved
  // for the library.
  static std::unique_ptr<btCollisionShape> makePrimitive(const PrimitiveShape& s) {
    switch (s.shape) {
      case ShapeKind::Box:
        return std::make_unique<btBoxShape>(toBt(s.size * 0.5f));
      case ShapeKind::Sphere:
        return std::make_unique<btSphereShape>(s.radius);
      case ShapeKind::Capsule: {
        // Height is measured over both round ends, whereas the library wants the straight part.
        // Height 2 and radius 0.5 leave 1; height 0.8 with the same radius leaves 0, which is a
        // sphere.
        float cylinder = std::max(0.0f, s.height - 2 * s.radius);
        if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
        if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
        return std::make_unique<btCapsuleShape>(s.radius, cylinder);
      }
      default:
        return nullptr;
    }
  }

  // Used as a weight for the automatic centre of mass, not for the mass itself. The constants are
  // 4/3 pi and pi.
  static float volumeOf(const Collider& c) {
    const PrimitiveShape& s = c.prim;
    switch (c.kind) {
      case ShapeKind::Box:
        return s.size.x * s.size.y * s.size.z;
      case ShapeKind::Sphere:
        return 4.18879f * s.radius * s.radius * s.radius;
      case ShapeKind::Capsule: {
        float cyl = std::max(0.0f, s.height - 2 * s.radius);
        // Both ends make one sphere. Height 2 and radius 0.5 give about 0.524 + 0.785 = 1.309.
        return 4.18879f * s.radius * s.radius * s.radius + 3.14159f * s.radius * s.radius * cyl;
      }
      default:
        return 0;
    }
  }

  // Must run for every newly made shape: filters, contacts and queries find the collider through
  // these tags.
  void tagShape(Collider& c, int slot) {
    c.shape->setUserPointer(this);
    c.shape->setUserIndex(slot);
    retag(slot);
  }

  // Refreshes the layer and trigger bits that filters read off shapes and objects.
  void retag(int slot) {
    Collider& c = colliders[slot];
    // Shape first: the compound mask and later lookups are built from this value.
    c.shape->setUserIndex2(c.layer | (c.trigger ? kShapeTriggerBit : 0));
    if (c.object) c.object->setUserIndex3(objectFlags(c));
    if (c.body >= 0) {
      tagCompound(bodies[c.body]);
      btRigidBody* rb = bodies[c.body].rb.get();
      // A body that uses this collider's shape directly stands for it in the broad phase, so its
      // object tag has to carry the layer too. Bodies with a compound have the layers in the
      // compound's mask instead.
      if (rb->getUserIndex() == slot)
        rb->setUserIndex3(kFlagMovable | (bodies[c.body].kinematic ? 0 : kFlagDynamic) |
                          c.layer << kLayerShift);
    }
  }

  // The layers of a compound's children, as a mask on the compound shape.
  static void tagCompound(Body& b) {
    // Children on layers 0 and 3 give the mask 1 | 8 = 9. It is read by queryMayTouch, so it must
    // be redone whenever a child changes layer.
    if (!b.compound) return;
    uint32_t layers = 0;
    for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
      layers |= 1u << (b.compound->getChildShape(i)->getUserIndex2() & 31);
    b.compound->setUserIndex2(static_cast<int>(layers));
  }

  // ---- linking colliders into the simulation -------------------------------------------------
  int objectFlags(const Collider& c) const {
    int flags = (c.trigger ? kFlagTrigger : 0) | c.layer << kLayerShift;
    if (c.body >= 0) {
      flags |= kFlagMovable;
      if (!bodies[c.body].kinematic) flags |= kFlagDynamic;
    }
    return flags;
  }

  // Gives a static collider or trigger its own object in the world, creating it on first use and
  // reusing it later. The caller must have taken it out before linking again, and shape, pose and
  // body must already be final since they are read here.
  void linkObject(int slot) {
    Collider& c = colliders[slot];
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = c.object.get();
    o->setCollisionShape(c.shape.get());
    o->setWorldTransform(shapeWorld(c));
    // Both transforms start equal, so the library sees no movement since an earlier step.
    o->setInterpolationWorldTransform(o->getWorldTransform());
    int flags =
        btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    // Defaults that contactAdded overrides for contacts between two known colliders.
    o->setFriction(c.friction);
    o->setRestitution(c.bounce);
    o->setUserPointer(this);
    o->setUserIndex(slot);
    // The body slot rather than the collider's, which lets the filter reject a trigger against its
    // own body.
    o->setUserIndex2(c.body);
    o->setUserIndex3(objectFlags(c));
    // Solid static colliders rest (no per-step bounds update, no work against resting bodies);
    // triggers stay awake so resting bodies inside them keep their stays.
    o->forceActivationState(c.body < 0 && !c.trigger ? ISLAND_SLEEPING : ACTIVE_TAG);
    // The broad masks stay wide open, as the decision is left to the pair filter.
    world.addCollisionObject(o, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
    c.objectInWorld = true;
  }

  // Does nothing when the collider has no object in the world, so it may be called for solid
  // attached colliders and disabled ones too. The object itself is kept for the next link.
  void unlinkObject(Collider& c) {
    if (!c.objectInWorld) return;
    world.removeCollisionObject(c.object.get());
    c.objectInWorld = false;
  }

  // Rebuilds a body's shape from its enabled solid colliders and puts it back in the world.
  void rebuildBody(int slot) {
    Body& b = bodies[slot];
    // Read before `com` can change: the caller's pose has to come out of the rebuild unmoved,
    // while the library transform shifts with the new centre.
    Pose pose = bodyPose(b);
    btTransform oldInterp = b.rb->getInterpolationWorldTransform();
    Vec3 oldCom = b.com;
    // Taken out before its shape changes, because the world caches contact work that refers to the
    // old one. Adding it again also makes the pair filter run afresh with the new tags.
    if (b.inWorld) {
      world.removeRigidBody(b.rb.get());
      b.inWorld = false;
    }
    b.hasTriggers = false;
    std::vector<int> solid;
    for (int c : b.colliders) {
      const Collider& col = colliders[c];
      if (!col.enabled) continue;
      if (col.trigger)
        b.hasTriggers = true;
      else
        solid.push_back(c);
    }
    // Averages the shape centres weighted by volume, as if all were of one material. Volumes 1 at
    // x = 0 and 3 at x = 4 put the centre at x = 3.
    if (b.comAuto) {
      Vec3 sum;
      float total = 0;
      for (int c : solid) {
        const Collider& col = colliders[c];
        // The small floor keeps the total above zero, so the division below is always defined when
        // there is a solid collider.
        float v = std::max(volumeOf(col), 1e-6f);
        sum += col.pose.transformPoint(col.prim.centre) * v;
        total += v;
      }
      // Without solid colliders the centre of mass falls on the body's own origin.
      b.com = total > 0 ? sum / total : Vec3{};
    }

    btCollisionShape* shape = &emptyShape;
    int userIndex = kNoCollider;
    // The rigid body still points at the old compound until setCollisionShape below; being out of
    // the world, it is not stepped or queried in between.
    b.compound.reset();
    if (solid.size() == 1) {
      btTransform child = childTransform(b, colliders[solid[0]]);
      btQuaternion q = child.getRotation();
      // A lone collider that sits unrotated on the centre of mass can serve without a compound.
      // This is the usual case with an automatic centre: a box centred at (0, 1, 0) gets com (0,
      // 1, 0) and thus offset zero. The absolute value is there because q and -q are the same
      // rotation.
      bool identity = child.getOrigin().length2() < 1e-12f && std::abs(q.w()) > 1 - 1e-7f;
      if (identity) {
        shape = colliders[solid[0]].shape.get();
        userIndex = solid[0];
      }
    }
    if (!solid.empty() && userIndex == kNoCollider) {
      b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solid.size()));
      for (int c : solid)
        b.compound->addChildShape(childTransform(b, colliders[c]), colliders[c].shape.get());
      b.compound->setUserPointer(this);
      b.compound->setUserIndex(kCompoundObject);
      tagCompound(b);
      shape = b.compound.get();
      userIndex = kCompoundObject;
    }
    btRigidBody* rb = b.rb.get();
    // From here on the body no longer refers to shapes of colliders that were removed or disabled,
    // so their owners may free them after the rebuild.
    rb->setCollisionShape(shape);
    rb->setUserPointer(this);
    rb->setUserIndex(userIndex);
    rb->setUserIndex2(slot);
    // Carries no layer yet; for a single collider the retag that follows adds it, which is why it
    // must come after this line.
    rb->setUserIndex3(kFlagMovable | (b.kinematic ? 0 : kFlagDynamic));
    if (userIndex >= 0) retag(userIndex);
    if (!solid.empty()) {
      const Collider& first = colliders[solid[0]];
      rb->setFriction(first.friction);
      rb->setRestitution(first.bounce);
    }
    // Needs the new shape in place, as the inertia is computed from it.
    applyMass(b);

    btTransform t = bodyTransformFor(b, pose);
    rb->setWorldTransform(t);
    btTransform interp = oldInterp;
    // Moves the stored previous position by the same shift of the centre. Otherwise a changed
    // `com` would look like travel, and a kinematic body would pick up a velocity it never had.
    interp.setOrigin(interp.getOrigin() + interp.getBasis() * toBt(b.com - oldCom));
    rb->setInterpolationWorldTransform(interp);
    world.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (!b.useGravity) rb->setGravity(btVector3(0, 0, 0));
    b.inWorld = true;
    // Triggers follow the body pose, so they are placed after the new transform is set.
    syncTriggers(b);
    // Constraint frames are stored relative to the centre of mass and go stale when it moves.
    // Spring joints have no constraint and work from poses, so they need nothing.
    for (Joint& j : joints)
      if (j.constraint && (get(j.desc.body) == &b || get(j.desc.connectedBody) == &b))
        refreshJoint(j);
  }

  // Library frames are relative to the centres of mass; ours to the body poses.
  void refreshJoint(Joint& j) {
    // Destroying a body destroys its character joints first, so a missing second body here means
    // the joint hangs from the world, not that it lost its partner.
    const Body* own = get(j.desc.body);
    const Body* other = get(j.desc.connectedBody);
    if (!own) return;
    btTransform inOwn = translation(toBt(-own->com)) * toBt(j.frameOwn);
    btTransform inOther = toBt(j.frameConnected);
    if (other) inOther = translation(toBt(-other->com)) * inOther;
    // The connected side is the constraint's first body and our own the second, as set up in
    // createCharacterJoint; the argument order must match.
    j.constraint->setFrames(inOther, inOwn);
    // Nothing to solve between two bodies that only follow their objects.
    j.constraint->setEnabled(!(own->kinematic && (!other || other->kinematic)));
  }

  // Pins all three linear axes at zero, so the anchor points stay together, and leaves a bounded
  // range for each turn. A twist range of -20 to 70 degrees is handed over as -70 to 20, since
  // negating a range swaps its ends. The swings are symmetric and need no swap.
  static void applyLimits(btGeneric6DofSpring2Constraint& c, const JointLimits& l) {
    constexpr float r = kDegToRad;
    c.setLinearLowerLimit(btVector3(0, 0, 0));
    c.setLinearUpperLimit(btVector3(0, 0, 0));
    // The library measures the connected frame against ours: the other way round.
    c.setAngularLowerLimit(btVector3(-l.highTwist * r, -l.swing1 * r, -l.swing2 * r));
    c.setAngularUpperLimit(btVector3(-l.lowTwist * r, l.swing1 * r, l.swing2 * r));
  }

  // Checked before anything is stored, so a refused change leaves a joint as it was. Equal low and
  // high twist are allowed and lock that axis.
  static bool checkLimits(const JointLimits& l, std::string* error) {
    if (!std::isfinite(l.lowTwist) || !std::isfinite(l.highTwist) || !std::isfinite(l.swing1) ||
        !std::isfinite(l.swing2))
      return refuse(error, "joint limits are not finite");
    if (l.lowTwist < -180 || l.highTwist > 180 || l.lowTwist > l.highTwist)
      return refuse(error, format("joint twist limits must run low to high within -180 to 180 "
                                  "(got %g to %g)",
                                  l.lowTwist, l.highTwist));
    // This is the middle angle of the XYZ order, which can be told apart only between -90 and 90
    // degrees; the other two may go further.
    if (l.swing1 < 0 || l.swing1 > 90)
      return refuse(error, format("joint swing1 limit must be 0 to 90 (got %g)", l.swing1));
    if (l.swing2 < 0 || l.swing2 > 180)
      return refuse(error, format("joint swing2 limit must be 0 to 180 (got %g)", l.swing2));
    return true;
  }

  // The joint frame: x along the axis, y along the swing axis made square to it.
  static Quat jointFrame(Vec3 axis, Vec3 swingAxis) {
    // The axis must not be near zero, which the caller checks; normalizing would have nothing to
    // work with.
    btVector3 x = toBt(axis).normalized();
    btVector3 y = toBt(swingAxis);
    // Removes the part of the swing axis that runs along x. If nothing is left, the two were
    // parallel or the swing axis was zero.
    y -= x * x.dot(y);
    if (y.length2() < 1e-8f) {
      // Any square direction will do.
      y = std::abs(x.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
      y -= x * x.dot(y);
    }
    y.normalize();
    btVector3 z = x.cross(y);
    // The constructor takes rows, so the axes are spread to become the columns. Axis (0, 1, 0)
    // with a parallel swing axis gives y = (1, 0, 0) and z = (0, 0, -1).
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btQuaternion q;
    basis.getRotation(q);
    return toQuat(q).normalized();
  }

  // Brings the library body in line with the record: kinematic state, mass, inertia, frozen axes
  // and gravity. Setters change the record and call this, so there is one place where the settings
  // are turned into library state.
  void applyMass(Body& b) {
    btRigidBody* rb = b.rb.get();
    int flags = rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.kinematic) {
      rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Zero mass gives an inverse mass of zero, so no push from contacts or joints moves the
      // body; applySprings also uses that to tell which ends it can pull.
      rb->setMassProps(0, btVector3(0, 0, 0));
      rb->setActivationState(DISABLE_DEACTIVATION);
    } else {
      rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      btVector3 inertia(0, 0, 0);
      // Inertia depends on both shape and mass, so either change has to come through here.
      rb->getCollisionShape()->calculateLocalInertia(b.mass, inertia);
      rb->setMassProps(b.mass, inertia);
      rb->setActivationState(b.allowSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    }
    // A frozen axis gets factor 0, which cancels forces and impulses along it. It does not clear a
    // velocity the body already has; the freeze setters do that.
    rb->setLinearFactor(btVector3(b.freezePosition & kAxisX ? 0 : 1,
                                  b.freezePosition & kAxisY ? 0 : 1,
                                  b.freezePosition & kAxisZ ? 0 : 1));
    rb->setAngularFactor(btVector3(b.freezeRotation & kAxisX ? 0 : 1,
                                   b.freezeRotation & kAxisY ? 0 : 1,
                                   b.freezeRotation & kAxisZ ? 0 : 1));
    // The flag also matters to the world, which hands its gravity to bodies on its own, for
    // example when one is added.
    if (b.useGravity)
      rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else
      rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Comes after setMassProps, because the library turns the acceleration into a force with the
    // mass it has at this moment.
    rb->setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
    rb->updateInertiaTensor();
    // The kinematic state is part of the tags on attached triggers, so they are refreshed too.
    for (int c : b.colliders)
      retag(c);
  }

  // Attached triggers are separate objects that follow their body.
  void syncTriggers(const Body& b) {
    if (!b.hasTriggers) return;
    for (int c : b.colliders) {
      Collider& col = colliders[c];
      // Solid colliders have no object of their own and disabled triggers are out of the world;
      // both are passed over here.
      if (!col.objectInWorld) continue;
      col.object->setWorldTransform(shapeWorld(col));
      world.updateSingleAabb(col.object.get());
    }
  }

  // Puts an enabled collider into the simulation, as its own object or as part of its body.
  void link(int slot) {
    // Expects the record to be complete and the collider to be listed with its body already,
    // because the solid branch builds the body from that list.
    Collider& c = colliders[slot];
    if (!c.enabled) return;
    if (c.body < 0 || c.trigger) {
      linkObject(slot);
      // Set by hand because this branch does not rebuild the body, which is where the flag is
      // otherwise worked out.
      if (c.body >= 0) bodies[c.body].hasTriggers = true;
    } else {
      rebuildBody(c.body);
    }
  }

  // Counterpart of link. For a solid attached collider the body is rebuilt from its list, so the
  // caller must first clear `enabled` or take it off the list if it is to disappear from the
  // shape.
  void unlink(int slot) {
    Collider& c = colliders[slot];
    unlinkObject(c);
    if (c.body >= 0 && !c.trigger) rebuildBody(c.body);
  }

  // Ends every touch the collider takes part in; the exits go out with the next event list.
  void dropPairsOf(int slot) {
    // Must run while the collider is still alive and attached, since the id and the body ids in
    // the events are looked up now. Keys hold slots without generations, so without this a new
    // collider in a reused slot could inherit the old one's touches and report a stay instead of
    // an enter. Removal keeps the order of the rest, so `active` remains sorted.
    ColliderId id = colliderId(slot);
    auto it = std::remove_if(active.begin(), active.end(), [&](const ActivePair& p) {
      if (p.a != id && p.b != id) return false;
      PhysicsEvent e;
      e.kind = p.trigger ? PhysicsEventKind::TriggerExit : PhysicsEventKind::ContactExit;
      e.a = p.a;
      e.b = p.b;
      e.ownerA = p.ownerA;
      e.ownerB = p.ownerB;
      if (const Collider* ca = get(p.a)) e.bodyA = bodyId(ca->body);
      if (const Collider* cb = get(p.b)) e.bodyB = bodyId(cb->body);
      pendingExits.push_back(e);
      return true;
    });
    active.erase(it, active.end());
  }

  // Forget cached pairs so a filter change takes effect on the next step.
  void refilter(int slot) {
    Collider& c = colliders[slot];
    // A static collider or trigger has its own object; a solid attached one is represented by its
    // body. In that case the contacts of the whole body start afresh, not just those of this
    // collider. A collider outside the world has nothing to forget.
    btCollisionObject* o = nullptr;
    if (c.objectInWorld)
      o = c.object.get();
    else if (c.body >= 0 && bodies[c.body].inWorld)
      o = bodies[c.body].rb.get();
    if (o && o->getBroadphaseHandle())
      world.getPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &dispatcher);
  }

  // ---- step ---------------------------------------------------------------------------------
  void applySprings(float dt) {
    // Turns spring joints into forces for the coming step. Character joints are left to the
    // solver.
    for (Joint& j : joints) {
      if (!j.alive || j.character) continue;
      Body* a = get(j.desc.body);
      Body* b = get(j.desc.connectedBody);
      // A spring whose connected body is unset or has been destroyed stays valid but idle until it
      // is given another.
      if (!a || !b) continue;
      btRigidBody* ra = a->rb.get();
      btRigidBody* rbB = b->rb.get();
      // Anchors are local to the body poses, not to the centres of mass, so they keep their place
      // on the body when the centre changes.
      Vec3 pa = bodyPose(*a).transformPoint(j.desc.anchor);
      Vec3 pb = bodyPose(*b).transformPoint(j.desc.connectedAnchor);
      btVector3 d = toBt(pb - pa);
      float len = d.length();
      float stretch = 0;
      // Slack between the two distances: with limits 1 and 2, length 3 gives +1 and pulls
      // together, length 0.5 gives -0.5 and pushes apart, and 1.5 gives no force, not even
      // damping.
      if (len > j.desc.maxDistance)
        stretch = len - j.desc.maxDistance;
      else if (len < j.desc.minDistance)
        stretch = len - j.desc.minDistance;
      // With the anchors on top of each other there is no direction to push in, and the division
      // below needs a length.
      if (stretch == 0 || len < 1e-6f) continue;
      btVector3 dir = d / len;
      btVector3 relA = toBt(pa) - ra->getCenterOfMassPosition();
      btVector3 relB = toBt(pb) - rbB->getCenterOfMassPosition();
      // Speed of the second anchor away from the first along the line between them: positive while
      // they separate, which adds to the pull and so brakes the motion.
      float closing =
          (rbB->getVelocityInLocalPoint(relB) - ra->getVelocityInLocalPoint(relA)).dot(dir);
      // An explicit spring stiffer than the step can follow would blow up; keep it below that.
      float invMass = ra->getInvMass() + rbB->getInvMass();
      // Two bodies of infinite mass cannot be moved by a spring, and the division below would have
      // no meaning.
      if (invMass <= 0) continue;
      float effMass = 1 / invMass;
      // Two bodies of mass 1 have an effective mass of 0.5; at a step of 0.02 that caps the spring
      // at 0.5 / 0.0004 = 1250 and the damper at 0.5 / 0.02 = 25.
      float k = std::min(j.desc.spring, effMass / (dt * dt));
      float c = std::min(j.desc.damper, effMass / dt);
      btVector3 force = dir * (k * stretch + c * closing);
      if (ra->getInvMass() > 0) {
        // A sleeping body would ignore the force, so a loaded spring keeps its bodies awake. A
        // slack one has already been skipped and lets them rest.
        ra->activate();
        ra->applyForce(force, relA);
      }
      if (rbB->getInvMass() > 0) {
        rbB->activate();
        rbB->applyForce(-force, relB);
      }
    }
  }

  void step(float dt) {
    lastDt = dt;
    for (Body& b : bodies) {
      // Kinematic bodies are moved by their owner and take no drag; their velocity is derived by
      // the library.
      if (!b.alive || b.kinematic || !b.inWorld) continue;
      btRigidBody* rb = b.rb.get();
      // Stored ahead of the sleep test, so a sleeping body hit in this step has current values as
      // well.
      b.preVelocity = rb->getLinearVelocity();
      b.preAngularVelocity = rb->getAngularVelocity();
      if (!rb->isActive()) continue;
      // Dividing by 1 + dt * drag slows the body without ever reversing it, however large the
      // drag. Drag 5 at a step of 0.02 leaves 1 / 1.1, about 91 percent. The library's own damping
      // is set to zero in createBody, so this is the whole effect.
      if (b.drag > 0) rb->setLinearVelocity(rb->getLinearVelocity() * (1 / (1 + dt * b.drag)));
      if (b.angularDrag > 0)
        rb->setAngularVelocity(rb->getAngularVelocity() * (1 / (1 + dt * b.angularDrag)));
    }
    // Forces must be in place before the simulation call, which uses them up and clears them.
    applySprings(dt);
    // Zero substeps makes the library advance once by exactly dt, with no time carried over and no
    // interpolation. Callers choose the step length, and a steady one gives steadier results.
    world.stepSimulation(dt, 0, dt);
    for (Body& b : bodies) {
      if (!b.alive || !b.inWorld) continue;
      if (!b.kinematic) {
        btRigidBody* rb = b.rb.get();
        btVector3 w = rb->getAngularVelocity();
        float max = b.maxAngularVelocity;
        // Limits the spin after solving, keeping its axis: 14 against a maximum of 7 is scaled by
        // 0.5. During the step itself the solver may go beyond the limit.
        if (w.length2() > max * max) rb->setAngularVelocity(w * (max / w.length()));
      }
      // Done for kinematic bodies as well, so that triggers stand at the new poses for queries and
      // for the next step.
      syncTriggers(b);
    }
    // Reads the contact manifolds the step just filled. Exits use the bodies recorded on the
    // colliders, so nothing may be restructured in between.
    buildEvents();
  }

  void buildEvents() {
    // Works in two passes. First the manifolds are flattened into touches sorted by slot pair;
    // then that list is merged with the equally sorted pairs of the previous step. In both lists
    // means stay, new only means enter, old only means exit.
    touches.clear();
    touchPoints.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      int np = m->getNumContacts();
      if (np == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      // Contacts with objects that do not belong to this server carry no collider slots that could
      // be used.
      if (o0->getUserPointer() != this || o1->getUserPointer() != this) continue;
      bool trigger = (o0->getUserIndex3() | o1->getUserIndex3()) & kFlagTrigger;
      float slop = trigger ? 0.0f : kTouchSlop;
      for (int p = 0; p < np; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        // Manifolds also hold points that are close but still apart, so the distance decides.
        // Solids get the small allowance; triggers must really meet.
        if (pt.getDistance() > slop) continue;
        int c0 = colliderOf(o0, pt.m_index0), c1 = colliderOf(o1, pt.m_index1);
        if (c0 < 0 || c1 < 0 || c0 == c1) continue;
        // The lower slot always comes first, whichever way round the library stored the pair, so a
        // pair has one key for as long as it touches.
        bool swap = c0 > c1;
        int a = swap ? c1 : c0, b = swap ? c0 : c1;
        // Slots 7 and 3 become a = 3, b = 7 and the key 3 << 32 | 7, which sorts by the lower slot
        // and then the higher.
        uint64_t key = (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b);
        // Extends the last touch while the pair is the same and its points lie end to end, and
        // starts a new one otherwise. Trigger touches store no points; extra entries for them are
        // merged by key below.
        if (touches.empty() || touches.back().key != key ||
            touches.back().firstPoint + touches.back().pointCount != touchPoints.size())
          touches.push_back({key, a, b, trigger, static_cast<uint32_t>(touchPoints.size()), 0});
        touches.back().pointCount++;
        if (!trigger) {
          // The library's normal points from its second object to its first. Flipping it along
          // with the slots makes it point from b to a in every event.
          btVector3 n = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
          touchPoints.push_back({toVec(pt.getPositionWorldOnB()), toVec(n), pt.getDistance()});
        }
      }
    }
    // Gives the merge its order and brings together touches of one pair from different manifolds;
    // being stable, it keeps their points in the order found.
    std::stable_sort(touches.begin(), touches.end(),
                     [](const Touch& x, const Touch& y) { return x.key < y.key; });

    eventList.events.clear();
    eventList.points.clear();
    // Earlier exits go first, so a collider disabled and enabled again between two steps reports
    // its exit before its new enter.
    eventList.events.insert(eventList.events.end(), pendingExits.begin(), pendingExits.end());
    pendingExits.clear();
    nextActive.clear();

    size_t ia = 0;
    auto emitExit = [&](const ActivePair& p) {
      PhysicsEvent e;
      e.kind = p.trigger ? PhysicsEventKind::TriggerExit : PhysicsEventKind::ContactExit;
      e.a = p.a;
      e.b = p.b;
      e.ownerA = p.ownerA;
      e.ownerB = p.ownerB;
      // The slots still hold the same colliders, since destroying one removes its pairs from
      // `active`.
      e.bodyA = bodyId(colliders[p.a.index].body);
      e.bodyB = bodyId(colliders[p.b.index].body);
      eventList.events.push_back(e);
    };
    for (size_t t = 0; t < touches.size();) {
      // Merge runs of the same pair (several manifolds, e.g. compound against mesh).
      size_t end = t + 1;
      while (end < touches.size() && touches[end].key == touches[t].key)
        ++end;
      const Touch& first = touches[t];
      // Old pairs with a smaller key were passed over by the new list and have therefore ended.
      while (ia < active.size() && active[ia].key < first.key)
        emitExit(active[ia++]);
      // With old keys 10, 20 and new keys 20, 30: 10 exits, 20 stays and 30 enters.
      bool existed = ia < active.size() && active[ia].key == first.key;
      if (existed) ++ia;

      const Collider& ca = colliders[first.a];
      const Collider& cb = colliders[first.b];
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
        // Copies the points of all touches in the run side by side, so one range describes the
        // whole pair.
        for (size_t k = t; k < end; ++k) {
          const Touch& tk = touches[k];
          eventList.points.insert(eventList.points.end(), touchPoints.begin() + tk.firstPoint,
                                  touchPoints.begin() + tk.firstPoint + tk.pointCount);
        }
        e.pointCount = static_cast<uint32_t>(eventList.points.size()) - e.firstPoint;
        // A solid touch has at least one point, so the first one exists; the velocities are
        // compared there.
        btVector3 at = toBt(eventList.points[e.firstPoint].point);
        // Velocity of a as seen from b. A new contact uses the speeds from before the step, a
        // continuing one those after it.
        e.relativeVelocity = toVec(velocityAt(ca, at, !existed) - velocityAt(cb, at, !existed));
      }
      eventList.events.push_back(e);
      // Touches are visited in key order, so this list comes out sorted and can serve as the old
      // side next time.
      nextActive.push_back({first.key, e.a, e.b, e.ownerA, e.ownerB, first.trigger});
      t = end;
    }
    // What remains had larger keys than any touch of this step and has ended too.
    while (ia < active.size())
      emitExit(active[ia++]);
    // Swapping rather than copying keeps both buffers for reuse.
    std::swap(active, nextActive);
  }

  // Includes the part due to spin: the cross product of the angular velocity with the arm from the
  // centre of mass. Static colliders count as still.
  btVector3 velocityAt(const Collider& c, const btVector3& point, bool beforeStep) const {
    if (c.body < 0) return btVector3(0, 0, 0);
    const Body& b = bodies[c.body];
    const btRigidBody* rb = b.rb.get();
    btVector3 rel = point - rb->getCenterOfMassPosition();
    // Kinematic bodies have no stored earlier velocity, so their present one is used in both
    // cases.
    if (beforeStep && !b.kinematic) return b.preVelocity + b.preAngularVelocity.cross(rel);
    return rb->getVelocityInLocalPoint(rel);
  }

  // ---- queries ------------------------------------------------------------------------------
  // Length a query ray needs: its own, or for an unbounded one, up to the far side of the world.
  float rayLength(const btVector3& from, const btVector3& dir, float maxDistance) const {
    // Finite lengths pass through unchanged; the rest deals with an infinite one, because the
    // library needs an end point.
    if (std::isfinite(maxDistance)) return maxDistance;
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    // The diagonal of the world's bounds plus the distance to their centre reaches beyond them in
    // any direction. From the centre of bounds with a diagonal of 10, the ray is 10 + 0 + 1 = 11
    // long.
    float reach = (hi - lo).length() + (from - (lo + hi) * 0.5f).length();
    (void)dir;
    return std::max(reach + 1.0f, 1.0f);
  }

  bool containsPoint(const Collider& c, const btVector3& p) const {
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

  // Clamps in the shape's own frame and carries the result back to the world. A target inside a
  // box, sphere or capsule comes back as itself. Meshes and terrain are answered with the nearest
  // point of their bounding box, which may lie off the surface.
  Vec3 closestPoint(const Collider& c, Vec3 target) const {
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
        // The length test also keeps a target at the very centre away from the normalization.
        if (q.length2() > s.radius * s.radius) q = q.normalized() * s.radius;
        break;
      case ShapeKind::Capsule: {
        float half = std::max(0.0f, s.height * 0.5f - s.radius);
        btVector3 axisPoint(0, 0, 0);
        // The nearest point on the inner segment; what is left over is then limited to the radius.
        axisPoint[s.axis] = std::clamp(q[s.axis], -half, half);
        btVector3 off = q - axisPoint;
        if (off.length2() > s.radius * s.radius) q = axisPoint + off.normalized() * s.radius;
        break;
      }
      default: {
        btVector3 lo, hi;
        c.shape->getAabb(t, lo, hi);
        btVector3 w = toBt(target);
        // Raising to the lower corner and then lowering to the upper one clamps each coordinate
        // into the box.
        w.setMax(lo);
        w.setMin(hi);
        return toVec(w);
      }
    }
    return toVec(t * q);
  }

  // Shared by rays and sweeps so that both describe a hit alike. The normal is stored as given;
  // callers normalize it.
  void fillHit(RaycastHit& hit, int c, const btVector3& point, const btVector3& normal,
               float distance) const {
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

  // Collects ray hits in one of two modes: the nearest one, or every one when `all` is set. The
  // broad test runs on whole objects, then each hit is checked on its leaf shape.
  struct RayCallback : btCollisionWorld::RayResultCallback {
    const Impl* impl;
    uint32_t mask;
    bool triggers;
    btVector3 from, to;
    std::vector<RaycastHit>* all = nullptr;
    float length = 0;
    int collider = -1;
    btVector3 normal{0, 0, 0};

    RayCallback(const Impl* i, uint32_t m, bool t, const btVector3& f, const btVector3& e)
        : impl(i), mask(m), triggers(t), from(f), to(e) {
      // For triangles, skip those facing away and report the normal as it is, so meshes and
      // terrain are hit from their front side.
      m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                btTriangleRaycastCallback::kF_KeepUnflippedNormal;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return queryMayTouch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                           triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
      // For compounds this index names the child that was hit, not a triangle.
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      btTransform shapeWorld;
      const btCollisionShape* leaf = leafOf(r.m_collisionObject, child, &shapeWorld);
      // Returning the old fraction tells the library to carry on as if this hit had not happened,
      // so something behind it can still be found.
      if (!leaf || !shapeAccepts(leaf, mask, triggers)) return m_closestHitFraction;
      btVector3 n = normalInWorld
                        ? r.m_hitNormalLocal
                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // Back faces and shapes the ray starts in are not hits.
      if (n.dot(to - from) > 0 || insideShape(leaf, shapeWorld, from)) return m_closestHitFraction;
      int c = leaf->getUserIndex();
      if (all) {
        RaycastHit h;
        impl->fillHit(h, c, from.lerp(to, r.m_hitFraction), n, r.m_hitFraction * length);
        all->push_back(h);
        // The fraction is not shortened here, which keeps farther objects in the search.
        return m_closestHitFraction;
      }
      // Shortens the ray to this hit, so later candidates must be nearer to be reported.
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      collider = c;
      normal = n;
      return r.m_hitFraction;
    }
  };

  // Validates a query and turns it into two end points. The direction may have any length, as it
  // is scaled to 1, so distances come out in world units. An infinite distance is accepted; zero,
  // negative and NaN are not.
  bool prepareRay(Vec3 origin, Vec3 direction, float maxDistance, btVector3& from, btVector3& to,
                  float& length) const {
    if (!origin.isFinite() || !direction.isFinite() || std::isnan(maxDistance) || maxDistance <= 0)
      return false;
    float dl = direction.length();
    // Written as a negated comparison so that NaN fails too; the second test catches a length that
    // overflowed.
    if (!(dl > 1e-12f) || !std::isfinite(dl)) return false;
    btVector3 dir = toBt(direction / dl);
    from = toBt(origin);
    length = rayLength(from, dir, maxDistance);
    to = from + dir * length;
    return true;
  }

  // Nearest-hit counterpart of RayCallback for moving shapes, with the same two-stage filter.
  struct SweepCallback : btCollisionWorld::ConvexResultCallback {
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
      // Despite its name the library gives this point in world space, so it is kept as it is.
      point = r.m_hitPointLocal;
      normal = normalInWorld
                   ? r.m_hitNormalLocal
                   : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  };

  // Moves a convex shape in a straight line without turning it and reports the first thing met.
  // The distance is how far the shape travelled, not how far the contact point is from the start.
  bool sweep(const btConvexShape& shape, const btTransform& start, Vec3 direction,
             float maxDistance, RaycastHit& hit, uint32_t mask, bool triggers) const {
    btVector3 from, to;
    float length;
    if (!prepareRay(toVec(start.getOrigin()), direction, maxDistance, from, to, length))
      return false;
    // Copying the start keeps the rotation the same at both ends.
    btTransform end = start;
    end.setOrigin(to);
    SweepCallback cb(this, mask, triggers);
    world.convexSweepTest(&shape, start, end, cb, 0);
    if (cb.collider < 0) return false;
    fillHit(hit, cb.collider, cb.point, cb.normal.normalized(), cb.m_closestHitFraction * length);
    return true;
  }

  // Gathers colliders that touch a probe shape. With `out` null it just notes whether there was
  // one.
  struct OverlapCallback : btCollisionWorld::ContactResultCallback {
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
      // The library may pass the probe as either side, so the other one has to be picked out by
      // comparison.
      const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
      int c = impl->colliderOf(other);
      if (!impl->queryAccepts(c, mask, triggers)) return 0;
      found = true;
      if (out) {
        ColliderId id = impl->colliderId(c);
        // One collider can produce several contact points, for example one per triangle, but is
        // listed once.
        if (std::find(out->begin(), out->end(), id) == out->end()) out->push_back(id);
      }
      return 0;
    }
  };

  // The probe is a temporary object that is never added to the world, so it needs no removal and
  // cannot be found by other queries.
  bool overlap(btCollisionShape& shape, const btTransform& t, std::vector<ColliderId>* out,
               uint32_t mask, bool triggers) const {
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(t);
    OverlapCallback cb(this, &probe, mask, triggers);
    cb.out = out;
    // The library's contact test is not declared const although queries here are.
    const_cast<btDiscreteDynamicsWorld&>(world).contactTest(&probe, cb);
    return cb.found;
  }

  // Builds a capsule from the centres of its two round ends, unlike collider capsules, whose
  // height covers the ends. Points (0, 0, 0) and (0, 0, 2) give a straight part of 2, centred at
  // (0, 0, 1) and turned from y to z.
  static bool capsuleFrame(Vec3 p1, Vec3 p2, float radius, btTransform& t, float& cylinder) {
    if (!p1.isFinite() || !p2.isFinite() || !finitePositive(radius)) return false;
    btVector3 a = toBt(p1), b = toBt(p2);
    btVector3 axis = b - a;
    cylinder = axis.length();
    btQuaternion q = btQuaternion::getIdentity();
    // With both ends in one place there is no axis; the identity rotation will do, as the shape is
    // a sphere.
    if (cylinder > 1e-6f) {
      btVector3 up(0, 1, 0);
      btVector3 n = axis / cylinder;
      // When the axis points straight down, the shortest turn from up has no unique axis, so a
      // half turn about x is given outright.
      if (up.dot(n) < -0.99999f)
        q = btQuaternion(btVector3(1, 0, 0), SIMD_PI);
      else
        q = shortestArcQuat(up, n);
    }
    t = btTransform(q, (a + b) * 0.5f);
    return true;
  }
};

// ---- descriptions -------------------------------------------------------------------------------

ColliderDesc ColliderDesc::box(Vec3 size, Vec3 centre) {
  ColliderDesc d;
  d.shape = ShapeKind::Box;
  d.size = size;
  d.centre = centre;
  return d;
}
ColliderDesc ColliderDesc::sphere(float radius, Vec3 centre) {
  ColliderDesc d;
  d.shape = ShapeKind::Sphere;
  d.radius = radius;
  d.centre = centre;
  return d;
}
// Height covers both round ends; a height of twice the radius or less makes a sphere. Axis 0, 1 or
// 2 stands for x, y or z. Nothing is checked here, createCollider does that.
ColliderDesc ColliderDesc::capsule(float height, float radius, int axis, Vec3 centre) {
  ColliderDesc d;
  d.shape = ShapeKind::Capsule;
  d.height = height;
  d.radius = radius;
  d.axis = axis;
  d.centre = centre;
  return d;
}
// Each three indices name one triangle. The arrays are taken by value and moved, so a caller that
// moves them in avoids a copy.
ColliderDesc ColliderDesc::mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  ColliderDesc d;
  d.shape = ShapeKind::Mesh;
  d.vertices = std::move(vertices);
  d.indices = std::move(indices);
  return d;
}
// Heights are stored row by row with x running fastest, so sample (x, z) is at z * samplesX + x.
// They are multiplied by size.y, while size.x and size.z are the full extent of the ground.
ColliderDesc ColliderDesc::terrain(int samplesX, int samplesZ, std::vector<float> heights,
                                   Vec3 size) {
  ColliderDesc d;
  d.shape = ShapeKind::Terrain;
  d.samplesX = samplesX;
  d.samplesZ = samplesZ;
  d.heights = std::move(heights);
  d.size = size;
  return d;
}

// ---- server -------------------------------------------------------------------------------------

PhysicsServer::PhysicsServer() : impl_(std::make_unique<Impl>()) {}
PhysicsServer::~PhysicsServer() = default;

void PhysicsServer::step(float dt) {
  // A bad step is ignored as a whole: the event list stays as the last valid step left it.
  if (!std::isfinite(dt) || dt <= 0) return;
  impl_->step(dt);
}
// The reference points at the server's own list, which the next step clears and refills; copy what
// has to last longer.
const PhysicsEventList& PhysicsServer::events() const {
  return impl_->eventList;
}
void PhysicsServer::setGravity(Vec3 g) {
  if (!g.isFinite()) return;
  impl_->gravity = g;
  impl_->world.setGravity(toBt(g));
  // The world passes new gravity on to awake bodies; sleeping ones are set here and woken, or they
  // would hang at rest under the old pull.
  for (auto& b : impl_->bodies)
    if (b.alive && b.useGravity && !b.kinematic) {
      b.rb->setGravity(toBt(g));
      b.rb->activate();
    }
}
Vec3 PhysicsServer::gravity() const {
  return impl_->gravity;
}

// Moves everything by one offset without making it look like motion: velocities, contacts and
// sleep carry on. Every place that stores a world position has to be covered here, so a new one
// must be added too.
void PhysicsServer::shiftOrigin(Vec3 offset) {
  if (!offset.isFinite()) return;
  Impl& m = *impl_;
  btVector3 o = toBt(offset);
  // Just the static colliders: attached ones have poses relative to their body and move with it.
  for (auto& c : m.colliders)
    if (c.alive && c.body < 0) c.pose.position += offset;
  // Covers bodies, static colliders and triggers alike, as all of them are objects of the world.
  btCollisionObjectArray& objects = m.world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* obj = objects[i];
    btTransform t = obj->getWorldTransform();
    t.setOrigin(t.getOrigin() + o);
    obj->setWorldTransform(t);
    // The previous transform moves as well; otherwise kinematic bodies would get a velocity of
    // offset / dt.
    btTransform it = obj->getInterpolationWorldTransform();
    it.setOrigin(it.getOrigin() + o);
    obj->setInterpolationWorldTransform(it);
    // Resting objects do not have their bounds refreshed by the step, so it is done here for each.
    m.world.updateSingleAabb(obj);
  }
  for (auto& b : m.bodies)
    if (b.alive && !b.inWorld) {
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
      // The fixed body that such joints hang from stays at the origin, so the frame on it has to
      // move instead.
      j.frameConnected.position += offset;
      m.refreshJoint(j);
    }
}

// ---- layers
// ---------------------------------------------------------------------------------------

void PhysicsServer::setLayerCollision(int a, int b, bool collide) {
  // Layers outside the range would shift out of the 32-bit rows, so they are ignored.
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  Impl& m = *impl_;
  if (collide) {
    m.layerMatrix[a] |= 1u << b;
    m.layerMatrix[b] |= 1u << a;
  } else {
    m.layerMatrix[a] &= ~(1u << b);
    m.layerMatrix[b] &= ~(1u << a);
  }
  // Contacts that exist already were made under the old rule, so colliders on both layers are
  // refreshed.
  for (size_t i = 0; i < m.colliders.size(); ++i)
    if (m.colliders[i].alive && (m.colliders[i].layer == a || m.colliders[i].layer == b))
      m.refilter(static_cast<int>(i));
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
  // Adds at most one entry per partner, so repeated calls do not pile up and one call with false
  // undoes them.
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
// Either order of arguments gives the same answer, since both lists are written together.
bool PhysicsServer::isCollisionIgnored(ColliderId a, ColliderId b) const {
  const Impl::Collider* ca = impl_->get(a);
  if (!ca || !impl_->get(b)) return false;
  return std::find(ca->ignoring.begin(), ca->ignoring.end(), b.index) != ca->ignoring.end();
}

// ---- bodies
// ---------------------------------------------------------------------------------------

BodyId PhysicsServer::createBody(const BodyDesc& desc, std::string* error) {
  // All checks come before a slot is taken, so a refusal leaves the server unchanged.
  if (!desc.pose.isFinite()) return refuse(error, "body pose is not finite"), BodyId{};
  if (!finitePositive(desc.mass))
    return refuse(error, format("body mass must be positive (got %g)", desc.mass)), BodyId{};
  if (!std::isfinite(desc.drag) || desc.drag < 0 || !std::isfinite(desc.angularDrag) ||
      desc.angularDrag < 0)
    return refuse(error, "body drag must be zero or positive"), BodyId{};
  // The negated comparison rejects NaN but lets infinity through, which means no limit on the
  // spin.
  if (!(desc.maxAngularVelocity >= 0))
    return refuse(error, "body maximum angular velocity must be zero or positive"), BodyId{};
  Impl& m = *impl_;
  uint32_t slot;
  if (!m.freeBodies.empty()) {
    slot = m.freeBodies.back();
    m.freeBodies.pop_back();
  } else {
    slot = static_cast<uint32_t>(m.bodies.size());
    m.bodies.emplace_back();
  }
  Impl::Body& b = m.bodies[slot];
  // The generation is carried over the reset of the record; starting again from zero would let old
  // ids match.
  uint32_t gen = b.generation + 1;
  b = Impl::Body{};
  b.generation = gen;
  b.alive = true;
  b.kinematic = desc.kinematic;
  b.mass = desc.mass;
  b.drag = desc.drag;
  b.angularDrag = desc.angularDrag;
  b.maxAngularVelocity = desc.maxAngularVelocity;
  b.useGravity = desc.useGravity;
  b.freezePosition = desc.freezePosition & kAxisAll;
  b.freezeRotation = desc.freezeRotation & kAxisAll;
  b.allowSleep = desc.allowSleep;
  b.owner = desc.owner;
  // The start shape is a placeholder that rebuildBody replaces once colliders are attached. The
  // library's damping is switched off because step applies drag itself.
  btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, &m.emptyShape);
  info.m_linearDamping = 0;
  info.m_angularDamping = 0;
  b.rb = std::make_unique<btRigidBody>(info);
  // The centre of mass is still zero here, so pose and library transform are the same.
  b.rb->setWorldTransform(toBt(desc.pose));
  b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
  m.rebuildBody(static_cast<int>(slot));
  return {slot, gen};
}

// Removes the body but not its colliders: they stay where they are in the world as static ones,
// and must be destroyed separately if unwanted.
void PhysicsServer::destroyBody(BodyId id) {
  Impl& m = *impl_;
  Impl::Body* b = m.get(id);
  if (!b) return;
  // Joints of this body go with it, as do character joints that hang from it, because their
  // constraints point at the rigid body. A spring that merely connects to it stays and goes idle.
  // Destroying a joint leaves the array's size alone, so the loop may go on.
  for (auto& j : m.joints)
    if (j.alive && (j.desc.body == id || (j.character && j.desc.connectedBody == id)))
      destroyJoint({static_cast<uint32_t>(&j - m.joints.data()), j.generation});
  // Taken while the rigid body still exists; the collider poses below are built from it.
  Pose bp = m.bodyPose(*b);
  // A copy, since the body's own list is cleared before the colliders are linked again.
  std::vector<int> attached = b->colliders;
  for (int c : attached) {
    Impl::Collider& col = m.colliders[c];
    m.unlinkObject(col);
    // Turns the local pose into a world pose, which is what a pose means once the body is -1.
    col.pose = {bp.transformPoint(col.pose.position),
                (bp.rotation * col.pose.rotation).normalized()};
    col.body = -1;
  }
  b->colliders.clear();
  if (b->inWorld) m.world.removeRigidBody(b->rb.get());
  b->inWorld = false;
  b->alive = false;
  b->rb.reset();
  b->compound.reset();
  m.freeBodies.push_back(id.index);
  // Last, when the body is gone from the world: the colliders now get objects of their own and
  // would otherwise meet their former body.
  for (int c : attached)
    m.link(c);
}

bool PhysicsServer::isValid(BodyId id) const {
  return impl_->get(id) != nullptr;
}

Pose PhysicsServer::bodyPose(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? impl_->bodyPose(*b) : Pose{};
}

bool PhysicsServer::setBodyPose(BodyId id, const Pose& pose) {
  Impl::Body* b = impl_->get(id);
  if (!b || !pose.isFinite()) return false;
  // A dynamic body is placed at once; the route below, which implies a velocity, is for kinematic
  // ones.
  if (!b->kinematic) return teleportBody(id, pose);
  // The library derives the kinematic velocity from the last step's pose to this one.
  b->rb->setWorldTransform(impl_->bodyTransformFor(*b, pose));
  // Queries made before the next step should already find the body at its new place.
  impl_->world.updateSingleAabb(b->rb.get());
  impl_->syncTriggers(*b);
  return true;
}

// Sets both the present and the previous transform, so the jump implies no velocity. Velocities
// the body already has are kept.
bool PhysicsServer::teleportBody(BodyId id, const Pose& pose) {
  Impl::Body* b = impl_->get(id);
  if (!b || !pose.isFinite()) return false;
  btTransform t = impl_->bodyTransformFor(*b, pose);
  b->rb->setWorldTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  if (b->inWorld) impl_->world.updateSingleAabb(b->rb.get());
  // Forced awake, since what it rested on may no longer be there.
  b->rb->activate(true);
  impl_->syncTriggers(*b);
  return true;
}

void PhysicsServer::setKinematic(BodyId id, bool kinematic) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic == kinematic) return;
  b->kinematic = kinematic;
  if (kinematic) {
    // A kinematic body gets its velocity from its movement, so what it had as a dynamic one is
    // dropped.
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  // Makes the switch start from rest, without movement left over from an earlier pose.
  b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
  // A plain mass change would not be enough: the pair filter treats kinematic bodies differently,
  // and putting the body back in the world makes it decide again.
  impl_->rebuildBody(static_cast<int>(id.index));
  if (!kinematic) b->rb->activate(true);
}
bool PhysicsServer::isKinematic(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b && b->kinematic;
}

Vec3 PhysicsServer::velocity(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? toVec(b->rb->getLinearVelocity()) : Vec3{};
}
void PhysicsServer::setVelocity(BodyId id, Vec3 v) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic || !v.isFinite()) return;
  // Multiplying by the factor removes frozen axes, which the library does not do for a velocity
  // set directly.
  b->rb->setLinearVelocity(toBt(v) * b->rb->getLinearFactor());
  b->rb->activate();
}
Vec3 PhysicsServer::angularVelocity(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? toVec(b->rb->getAngularVelocity()) : Vec3{};
}
void PhysicsServer::setAngularVelocity(BodyId id, Vec3 w) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic || !w.isFinite()) return;
  btVector3 v = toBt(w) * b->rb->getAngularFactor();
  float max = b->maxAngularVelocity;
  // The same limit as at the end of a step, applied at once so that a reader never sees more.
  if (v.length2() > max * max) v *= max / v.length();
  b->rb->setAngularVelocity(v);
  b->rb->activate();
}
float PhysicsServer::maxAngularVelocity(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->maxAngularVelocity : 0;
}
// Takes effect at the end of the next step or when a spin is set; the current spin is not touched.
// NaN and negatives are ignored.
void PhysicsServer::setMaxAngularVelocity(BodyId id, float max) {
  Impl::Body* b = impl_->get(id);
  if (b && max >= 0) b->maxAngularVelocity = max;
}
Vec3 PhysicsServer::pointVelocity(BodyId id, Vec3 p) const {
  const Impl::Body* b = impl_->get(id);
  if (!b || !p.isFinite()) return {};
  return toVec(b->rb->getVelocityInLocalPoint(toBt(p) - b->rb->getCenterOfMassPosition()));
}

// Forces add up until the next step and then act over its length, whereas impulses change the
// velocity immediately. The two mass-independent modes multiply by the mass, which the library
// divides out again: acceleration 2 on mass 4 is a force of 8. Kinematic bodies ignore the call.
void PhysicsServer::addForce(BodyId id, Vec3 force, ForceMode mode) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic || !force.isFinite()) return;
  btRigidBody* rb = b->rb.get();
  btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force:
      rb->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      rb->applyCentralForce(f * b->mass);
      break;
    case ForceMode::Impulse:
      rb->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      rb->applyCentralImpulse(f * b->mass);
      break;
  }
  rb->activate();
}

void PhysicsServer::addForceAtPosition(BodyId id, Vec3 force, Vec3 point, ForceMode mode) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic || !force.isFinite() || !point.isFinite()) return;
  btRigidBody* rb = b->rb.get();
  btVector3 f = toBt(force);
  // The library wants the arm from the centre of mass, in world axes; it makes the torque out of
  // it.
  btVector3 rel = toBt(point) - rb->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force:
      rb->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      // Scaled by mass alone, so the push is mass-independent while the turning still depends on
      // the inertia.
      rb->applyForce(f * b->mass, rel);
      break;
    case ForceMode::Impulse:
      rb->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      rb->applyImpulse(f * b->mass, rel);
      break;
  }
  rb->activate();
}

void PhysicsServer::addTorque(BodyId id, Vec3 torque, ForceMode mode) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic || !torque.isFinite()) return;
  btRigidBody* rb = b->rb.get();
  btVector3 t = toBt(torque);
  // Mass-independent modes scale by the inertia, so the same input gives the same spin.
  btMatrix3x3 inertiaWorld;
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    const btMatrix3x3& basis = rb->getWorldTransform().getBasis();
    btVector3 local = rb->getLocalInertia();
    btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
    // The library keeps inertia as three values along the body's own axes; this rotates them into
    // the world, where the torque is given. The inverse applied by the library then cancels it and
    // leaves the input as the angular change.
    inertiaWorld = basis * diag * basis.transpose();
  }
  switch (mode) {
    case ForceMode::Force:
      rb->applyTorque(t);
      break;
    case ForceMode::Acceleration:
      rb->applyTorque(inertiaWorld * t);
      break;
    case ForceMode::Impulse:
      rb->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      rb->applyTorqueImpulse(inertiaWorld * t);
      break;
  }
  rb->activate();
}

void PhysicsServer::addRelativeTorque(BodyId id, Vec3 localTorque, ForceMode mode) {
  const Impl::Body* b = impl_->get(id);
  if (!b || !localTorque.isFinite()) return;
  // The body's rotation takes the torque into the world; addTorque handles kinematic bodies.
  addTorque(id, impl_->bodyPose(*b).rotation * localTorque, mode);
}

// Pushes at the nearest point rather than at the centre, so off-centre blasts also spin the body.
// Force 100 with radius 5 and a nearest point 2 away gives 100 * (1 - 2 / 5) = 60. A radius of
// zero means no range limit and no falloff.
void PhysicsServer::addExplosionForce(BodyId id, float force, Vec3 centre, float radius,
                                      float upwardsModifier, ForceMode mode) {
  Impl& m = *impl_;
  Impl::Body* b = m.get(id);
  if (!b || b->kinematic || !std::isfinite(force) || !centre.isFinite() || !std::isfinite(radius) ||
      radius < 0 || !std::isfinite(upwardsModifier))
    return;
  // The body's point nearest the centre, over its solid colliders (its centre of mass if none).
  Vec3 nearest = toVec(b->rb->getCenterOfMassPosition());
  float best = std::numeric_limits<float>::infinity();
  for (int c : b->colliders) {
    const Impl::Collider& col = m.colliders[c];
    if (!col.enabled || col.trigger) continue;
    Vec3 p = m.closestPoint(col, centre);
    float d = distance(p, centre);
    if (d < best) {
      best = d;
      nearest = p;
    }
  }
  float dist = distance(nearest, centre);
  if (radius > 0 && dist > radius) return;
  float falloff = radius > 0 ? 1 - dist / radius : 1;
  // The direction is taken from a point below the real centre, which tips the push upwards. The
  // falloff above still uses the real centre, so the modifier does not change the strength.
  Vec3 dir = nearest - (centre - Vec3::up() * upwardsModifier);
  Vec3 unit = dir.normalized();
  // Happens when the centre is inside a collider and there is no upwards modifier: the nearest
  // point is the centre itself.
  if (unit == Vec3{}) unit = Vec3::up();
  addForceAtPosition(id, unit * (force * falloff), nearest, mode);
}

bool PhysicsServer::useGravity(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b && b->useGravity;
}
void PhysicsServer::setUseGravity(BodyId id, bool use) {
  Impl::Body* b = impl_->get(id);
  if (!b) return;
  b->useGravity = use;
  impl_->applyMass(*b);
  // A resting body would not notice that its gravity changed.
  b->rb->activate();
}
float PhysicsServer::mass(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->mass : 0;
}
// The inertia follows the new mass. A kinematic body just remembers it until it becomes dynamic.
void PhysicsServer::setMass(BodyId id, float mass) {
  Impl::Body* b = impl_->get(id);
  if (!b || !finitePositive(mass)) return;
  b->mass = mass;
  impl_->applyMass(*b);
}
Vec3 PhysicsServer::centerOfMass(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->com : Vec3{};
}
// Moves the balance point but not the body: the caller's pose is the same before and after.
void PhysicsServer::setCenterOfMass(BodyId id, Vec3 local) {
  Impl::Body* b = impl_->get(id);
  if (!b || !local.isFinite()) return;
  b->comAuto = false;
  Pose pose = impl_->bodyPose(*b);
  b->com = local;
  // The transform is rewritten for the new centre before the rebuild, because that begins by
  // reading the pose back with the new `com`; the old transform would give a shifted pose.
  b->rb->setWorldTransform(impl_->bodyTransformFor(*b, pose));
  b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
  impl_->rebuildBody(static_cast<int>(id.index));
}
// The rebuild recomputes the centre from the enabled solid colliders and keeps the pose in place.
void PhysicsServer::resetCenterOfMass(BodyId id) {
  Impl::Body* b = impl_->get(id);
  if (!b) return;
  b->comAuto = true;
  impl_->rebuildBody(static_cast<int>(id.index));
}
Vec3 PhysicsServer::worldCenterOfMass(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? toVec(b->rb->getCenterOfMassPosition()) : Vec3{};
}
float PhysicsServer::drag(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->drag : 0;
}
void PhysicsServer::setDrag(BodyId id, float drag) {
  Impl::Body* b = impl_->get(id);
  if (b && std::isfinite(drag) && drag >= 0) b->drag = drag;
}
float PhysicsServer::angularDrag(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->angularDrag : 0;
}
void PhysicsServer::setAngularDrag(BodyId id, float drag) {
  Impl::Body* b = impl_->get(id);
  if (b && std::isfinite(drag) && drag >= 0) b->angularDrag = drag;
}
uint8_t PhysicsServer::frozenRotation(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->freezeRotation : 0;
}
void PhysicsServer::setFrozenRotation(BodyId id, uint8_t axes) {
  Impl::Body* b = impl_->get(id);
  if (!b) return;
  b->freezeRotation = axes & kAxisAll;
  impl_->applyMass(*b);
  // The factor stops new spin but leaves what is there, so the part about frozen axes is removed
  // here.
  btVector3 w = b->rb->getAngularVelocity() * b->rb->getAngularFactor();
  b->rb->setAngularVelocity(w);
}
uint8_t PhysicsServer::frozenPosition(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->freezePosition : 0;
}
// Bits outside the three axes are dropped; as with rotation, speed along a newly frozen axis is
// cleared at once.
void PhysicsServer::setFrozenPosition(BodyId id, uint8_t axes) {
  Impl::Body* b = impl_->get(id);
  if (!b) return;
  b->freezePosition = axes & kAxisAll;
  impl_->applyMass(*b);
  b->rb->setLinearVelocity(b->rb->getLinearVelocity() * b->rb->getLinearFactor());
}
// Kinematic bodies never count as sleeping, as they are kept from being put to rest.
bool PhysicsServer::isSleeping(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b && !b->kinematic && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void PhysicsServer::sleep(BodyId id) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic || !b->allowSleep) return;
  b->rb->setLinearVelocity(btVector3(0, 0, 0));
  b->rb->setAngularVelocity(btVector3(0, 0, 0));
  b->rb->setActivationState(ISLAND_SLEEPING);
}
void PhysicsServer::wakeUp(BodyId id) {
  Impl::Body* b = impl_->get(id);
  if (b && !b->kinematic) b->rb->activate(true);
}
void PhysicsServer::setSleepAllowed(BodyId id, bool allowed) {
  Impl::Body* b = impl_->get(id);
  if (!b) return;
  b->allowSleep = allowed;
  if (!b->kinematic) {
    // Forced, because the plain setter leaves a body alone once its deactivation is disabled. The
    // timer restarts so that it does not fall asleep on old idle time.
    b->rb->forceActivationState(allowed ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    b->rb->setDeactivationTime(0);
  }
}
uint64_t PhysicsServer::bodyOwner(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->owner : 0;
}
void PhysicsServer::setBodyOwner(BodyId id, uint64_t owner) {
  if (Impl::Body* b = impl_->get(id)) b->owner = owner;
}
// The list is emptied even for a bad id. Disabled colliders and triggers are included, as they
// stay attached.
void PhysicsServer::bodyColliders(BodyId id, std::vector<ColliderId>& out) const {
  out.clear();
  if (const Impl::Body* b = impl_->get(id))
    for (int c : b->colliders)
      out.push_back(impl_->colliderId(c));
}

// ---- colliders
// ------------------------------------------------------------------------------------

ColliderId PhysicsServer::createCollider(const ColliderDesc& d, std::string* error) {
  // Checks everything first, builds the shape in a local record and takes a slot last, so that no
  // failure leaves a half-made collider behind.
  Impl& m = *impl_;
  if (!d.pose.isFinite()) return refuse(error, "collider pose is not finite"), ColliderId{};
  if (d.layer < 0 || d.layer >= kLayerCount)
    return refuse(error, format("collider layer must be 0 to 31 (got %g)", d.layer)), ColliderId{};
  if (!std::isfinite(d.friction) || d.friction < 0 || !std::isfinite(d.bounce) || d.bounce < 0)
    return refuse(error, "collider friction and bounce must be zero or positive"), ColliderId{};
  // An empty body id means a static collider; one that is set but stale is an error rather than a
  // silent static.
  if (d.body.valid() && !m.get(d.body))
    return refuse(error, "collider body does not exist"), ColliderId{};

  Impl::Collider c;
  c.kind = d.shape;
  c.prim = {d.shape, d.size, d.radius, d.height, d.axis, d.centre};
  if (d.shape == ShapeKind::Mesh) {
    if (d.body.valid())
      return refuse(error, "mesh collider cannot belong to a body (static only)"), ColliderId{};
    if (d.indices.size() < 3) return refuse(error, "mesh collider has no triangles"), ColliderId{};
    if (d.indices.size() % 3 != 0)
      return refuse(error, format("mesh collider index count %g is not a multiple of 3",
                                  static_cast<double>(d.indices.size()))),
             ColliderId{};
    // Each index is checked because the library reads the vertices through them without testing.
    for (uint32_t i : d.indices)
      if (i >= d.vertices.size())
        return refuse(error, format("mesh collider index %g is out of range (%g vertices)", i,
                                    static_cast<double>(d.vertices.size()))),
               ColliderId{};
    for (Vec3 v : d.vertices)
      if (!v.isFinite()) return refuse(error, "mesh collider vertex is not finite"), ColliderId{};
    if (!d.centre.isFinite()) return refuse(error, "collider centre is not finite"), ColliderId{};
    // The description belongs to the caller, so the data is copied into storage that lives as long
    // as the shape. The last arguments below are strides in bytes.
    c.mesh = std::make_unique<Impl::MeshData>();
    for (Vec3 v : d.vertices)
      c.mesh->vertices.insert(c.mesh->vertices.end(), {v.x, v.y, v.z});
    c.mesh->indices.assign(d.indices.begin(), d.indices.end());
    c.mesh->array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(d.indices.size() / 3), c.mesh->indices.data(), 3 * sizeof(int),
        static_cast<int>(d.vertices.size()), c.mesh->vertices.data(), 3 * sizeof(btScalar));
    c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh->array.get(), true);
    c.shapeOffset = toBt(d.centre);
  } else if (d.shape == ShapeKind::Terrain) {
    if (d.body.valid())
      return refuse(error, "terrain collider cannot belong to a body (static only)"), ColliderId{};
    if (d.samplesX < 2 || d.samplesZ < 2)
      return refuse(error, format("terrain collider needs at least 2 x 2 samples (got %g x %g)",
                                  d.samplesX, d.samplesZ)),
             ColliderId{};
    // Multiplied as size_t so that large sample counts do not overflow an int.
    size_t expected = static_cast<size_t>(d.samplesX) * static_cast<size_t>(d.samplesZ);
    if (d.heights.size() != expected)
      return refuse(error,
                    format("terrain collider has %g heights, %g expected",
                           static_cast<double>(d.heights.size()), static_cast<double>(expected))),
             ColliderId{};
    if (!finitePositive(d.size.x) || !finitePositive(d.size.y) || !finitePositive(d.size.z))
      return refuse(error, format("terrain collider size must be positive (got %g x %g x %g)",
                                  d.size.x, d.size.y, d.size.z)),
             ColliderId{};
    for (float h : d.heights)
      if (!std::isfinite(h))
        return refuse(error, "terrain collider height is not finite"), ColliderId{};
    if (!d.centre.isFinite()) return refuse(error, "collider centre is not finite"), ColliderId{};
    c.heights = d.heights;
    auto [lo, hi] = std::minmax_element(c.heights.begin(), c.heights.end());
    // Flat ground would give a range of zero height; a small thickness is added at the top.
    float minH = *lo, maxH = std::max(*hi, *lo + 1e-4f);
    auto shape = std::make_unique<btHeightfieldTerrainShape>(
        d.samplesX, d.samplesZ, c.heights.data(), minH, maxH, 1, false);
    // 101 samples make 100 cells, so a width of 100 gives cells of 1. The vertical scale applies
    // to the stored heights.
    shape->setLocalScaling(btVector3(d.size.x / static_cast<float>(d.samplesX - 1), d.size.y,
                                     d.size.z / static_cast<float>(d.samplesZ - 1)));
    c.shape = std::move(shape);
    // The library centres terrain on the middle of its bounds; this puts its low corner at the
    // pose instead. Size 100 x 20 x 100 with heights 0 to 0.5 gives an offset of (50, 5, 50). It
    // uses the widened maximum, as the shape does.
    c.shapeOffset =
        toBt(d.centre + Vec3{d.size.x * 0.5f, (minH + maxH) * 0.5f * d.size.y, d.size.z * 0.5f});
  } else {
    if (!Impl::checkPrimitive(c.prim, error)) return ColliderId{};
    c.shape = Impl::makePrimitive(c.prim);
    c.shapeOffset = toBt(d.centre);
  }

  uint32_t slot;
  if (!m.freeColliders.empty()) {
    slot = m.freeColliders.back();
    m.freeColliders.pop_back();
  } else {
    slot = static_cast<uint32_t>(m.colliders.size());
    m.colliders.emplace_back();
  }
  // Continues from the previous occupant's count, so the first use of a slot gets 1.
  c.generation = m.colliders[slot].generation + 1;
  c.alive = true;
  c.pose = {d.pose.position, d.pose.rotation.normalized()};
  c.body = d.body.valid() ? static_cast<int>(d.body.index) : -1;
  c.layer = d.layer;
  c.trigger = d.trigger;
  c.enabled = d.enabled;
  c.friction = d.friction;
  c.bounce = d.bounce;
  c.frictionCombine = d.frictionCombine;
  c.bounceCombine = d.bounceCombine;
  c.owner = d.owner;
  // Moving keeps the height buffer and the mesh record at their addresses, which the shape already
  // points to.
  m.colliders[slot] = std::move(c);
  Impl::Collider& col = m.colliders[slot];
  // Tags need the final slot, so they are set after the record is in place.
  m.tagShape(col, static_cast<int>(slot));
  // Listed before linking, because a solid collider enters the world through its body's list.
  if (col.body >= 0) m.bodies[col.body].colliders.push_back(static_cast<int>(slot));
  m.link(static_cast<int>(slot));
  return {slot, col.generation};
}

// Works from the outside in: touches, ignore lists, world and body let go of the collider first,
// and its shape is freed last. Freeing it sooner would leave the body with a dangling shape.
void PhysicsServer::destroyCollider(ColliderId id) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c) return;
  int slot = static_cast<int>(id.index);
  m.dropPairsOf(slot);
  // The lists hold bare slots, so a later collider in this slot would inherit the exceptions if
  // they stayed.
  for (uint32_t other : c->ignoring) {
    auto& list = m.colliders[other].ignoring;
    list.erase(std::remove(list.begin(), list.end(), static_cast<uint32_t>(slot)), list.end());
  }
  c->alive = false;  // unlinked below; keep the record consistent for the rebuild
  c->enabled = false;
  int body = c->body;
  m.unlinkObject(*c);
  if (body >= 0) {
    auto& list = m.bodies[body].colliders;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    // Runs for triggers as well, to work out again whether the body has any left.
    m.rebuildBody(body);
  }
  uint32_t gen = c->generation;
  *c = Impl::Collider{};
  // Restored after the reset, so that the next occupant gets a higher number and old ids stay
  // invalid.
  c->generation = gen;
  m.freeColliders.push_back(id.index);
}

bool PhysicsServer::isValid(ColliderId id) const {
  return impl_->get(id) != nullptr;
}

Pose PhysicsServer::colliderPose(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? c->pose : Pose{};
}
// The pose is local for an attached collider and in the world for a static one. A disabled
// collider just stores it and uses it when linked again.
bool PhysicsServer::setColliderPose(ColliderId id, const Pose& pose) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c || !pose.isFinite()) return false;
  c->pose = {pose.position, pose.rotation.normalized()};
  // The solid shape is part of the body, so moving it changes the compound and perhaps the centre
  // of mass.
  if (c->body >= 0 && !c->trigger) {
    if (c->enabled) m.rebuildBody(c->body);
  } else if (c->objectInWorld) {
    c->object->setWorldTransform(m.shapeWorld(*c));
    m.world.updateSingleAabb(c->object.get());
  }
  return true;
}
Pose PhysicsServer::colliderWorldPose(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? impl_->colliderWorldPose(*c) : Pose{};
}
// Reattaches a collider, or makes it static with an empty body id. The new pose is read relative
// to the new parent; the caller must convert it if the collider should stay in place. Touches are
// not ended here, so the next step decides between stay and exit.
bool PhysicsServer::setColliderBody(ColliderId id, BodyId body, const Pose& pose) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c || !pose.isFinite()) return false;
  if (body.valid() && !m.get(body)) return false;
  if (body.valid() && (c->kind == ShapeKind::Mesh || c->kind == ShapeKind::Terrain)) return false;
  int slot = static_cast<int>(id.index);
  m.unlink(slot);
  if (c->body >= 0) {
    auto& list = m.bodies[c->body].colliders;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    // Rebuilt again now that the slot is off the list, so the old body's shape no longer contains
    // the collider.
    m.rebuildBody(c->body);
  }
  c->body = body.valid() ? static_cast<int>(body.index) : -1;
  c->pose = {pose.position, pose.rotation.normalized()};
  if (c->body >= 0) m.bodies[c->body].colliders.push_back(slot);
  m.link(slot);
  m.refilter(slot);
  return true;
}
BodyId PhysicsServer::colliderBody(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? impl_->bodyId(c->body) : BodyId{};
}
bool PhysicsServer::setColliderShape(ColliderId id, const PrimitiveShape& shape,
                                     std::string* error) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c) return refuse(error, "collider does not exist");
  if (c->kind == ShapeKind::Mesh || c->kind == ShapeKind::Terrain)
    return refuse(error, "mesh and terrain colliders cannot be reshaped");
  if (!Impl::checkPrimitive(shape, error)) return false;
  int slot = static_cast<int>(id.index);
  // A disabled collider gets its new shape as well but is not put into the world.
  bool wasLinked = c->enabled;
  if (wasLinked) m.unlinkObject(*c);
  c->kind = shape.shape;
  c->prim = shape;
  c->shapeOffset = toBt(shape.centre);
  // The old shape stays alive to the end of the function: an attached body still uses it until
  // link rebuilds that body.
  std::unique_ptr<btCollisionShape> old = std::move(c->shape);
  c->shape = Impl::makePrimitive(shape);
  m.tagShape(*c, slot);
  // The collider's own object survives the change, so it is pointed at the new shape even when it
  // is not linked.
  if (c->object) c->object->setCollisionShape(c->shape.get());
  if (wasLinked) m.link(slot);
  return true;  // `old` goes only after nothing refers to it any more
}
ShapeKind PhysicsServer::colliderShape(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? c->kind : ShapeKind::Box;
}
void PhysicsServer::setColliderEnabled(ColliderId id, bool enabled) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c || c->enabled == enabled) return;
  int slot = static_cast<int>(id.index);
  if (!enabled) {
    // The touches end now, but their exits reach the caller with the events of the next step.
    m.dropPairsOf(slot);
    // Cleared before unlink, as the rebuild there takes in every solid collider that is still
    // enabled.
    c->enabled = false;
    m.unlink(slot);
  } else {
    c->enabled = true;
    m.link(slot);
  }
}
bool PhysicsServer::colliderEnabled(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c && c->enabled;
}
// Solid and trigger colliders live in the world in different ways, so an enabled one is taken out
// in its old role and put back in the new one. Touches of the old kind end with exits of that
// kind.
void PhysicsServer::setTrigger(ColliderId id, bool trigger) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c || c->trigger == trigger) return;
  int slot = static_cast<int>(id.index);
  m.dropPairsOf(slot);
  bool on = c->enabled;
  if (on) {
    // Switched off for the moment so that the rebuild leaves it out; it is restored below.
    c->enabled = false;
    m.unlink(slot);
  }
  // Changed between unlink and link, since both use it to tell which way the collider is
  // represented.
  c->trigger = trigger;
  m.retag(slot);
  if (on) {
    c->enabled = true;
    m.link(slot);
  }
}
bool PhysicsServer::isTrigger(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c && c->trigger;
}
void PhysicsServer::setColliderLayer(ColliderId id, int layer) {
  Impl::Collider* c = impl_->get(id);
  if (!c || layer < 0 || layer >= kLayerCount || c->layer == layer) return;
  c->layer = layer;
  // Tags first, then the cached contacts, so that anything decided afresh sees the new layer.
  impl_->retag(static_cast<int>(id.index));
  impl_->refilter(static_cast<int>(id.index));
}
int PhysicsServer::colliderLayer(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? c->layer : 0;
}
void PhysicsServer::setFriction(ColliderId id, float friction, CombineMode combine) {
  Impl::Collider* c = impl_->get(id);
  if (!c || !std::isfinite(friction) || friction < 0) return;
  c->friction = friction;
  c->frictionCombine = combine;
  // Contact points keep the value mixed when they appeared; start them afresh.
  impl_->refilter(static_cast<int>(id.index));
}
float PhysicsServer::friction(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? c->friction : 0;
}
void PhysicsServer::setBounce(ColliderId id, float bounce, CombineMode combine) {
  Impl::Collider* c = impl_->get(id);
  if (!c || !std::isfinite(bounce) || bounce < 0) return;
  c->bounce = bounce;
  c->bounceCombine = combine;
  // As with friction, the value is fixed in existing contact points, so those are dropped.
  impl_->refilter(static_cast<int>(id.index));
}
float PhysicsServer::bounce(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? c->bounce : 0;
}
uint64_t PhysicsServer::colliderOwner(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? c->owner : 0;
}
void PhysicsServer::setColliderOwner(ColliderId id, uint64_t owner) {
  if (Impl::Collider* c = impl_->get(id)) c->owner = owner;
}
// Computed from the pose at the time of the call, so it also works for disabled colliders. The
// result is a centre and half extents.
Bounds PhysicsServer::colliderBounds(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  if (!c) return {};
  btVector3 lo, hi;
  c->shape->getAabb(impl_->shapeWorld(*c), lo, hi);
  return {toVec((lo + hi) * 0.5f), toVec((hi - lo) * 0.5f)};
}
Vec3 PhysicsServer::closestPoint(ColliderId id, Vec3 p) const {
  const Impl::Collider* c = impl_->get(id);
  // Hands the point back unchanged when there is nothing to measure against.
  if (!c || !p.isFinite()) return p;
  return impl_->closestPoint(*c, p);
}

// ---- queries
// --------------------------------------------------------------------------------------

bool PhysicsServer::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                            uint32_t mask, bool triggers) const {
  const Impl& m = *impl_;
  btVector3 from, to;
  float length;
  if (!m.prepareRay(origin, direction, maxDistance, from, to, length)) return false;
  Impl::RayCallback cb(&m, mask, triggers, from, to);
  cb.length = length;
  // The callback shortens the ray with every accepted hit, so what it holds at the end is the
  // nearest.
  m.world.rayTest(from, to, cb);
  if (cb.collider < 0) return false;
  m.fillHit(hit, cb.collider, from.lerp(to, cb.m_closestHitFraction), cb.normal.normalized(),
            cb.m_closestHitFraction * length);
  return true;
}

// Returns the hits nearest first, with each collider listed once, and the number of them. The list
// is cleared even if the query is refused.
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
  // The list is sorted, so the first hit of a collider is its nearest and later ones are dropped.
  // Mesh hits at 2 and 5 leave the one at 2. Kept entries are packed to the front in place.
  for (size_t i = 0; i < hits.size(); ++i) {
    bool seen = false;
    for (size_t k = 0; k < kept && !seen; ++k)
      seen = hits[k].collider == hits[i].collider;
    if (!seen) hits[kept++] = hits[i];
  }
  hits.resize(kept);
  for (auto& h : hits)
    h.normal = h.normal.normalized();
  return static_cast<int>(kept);
}

// The distance is how far the sphere's centre moved before contact, so it is shorter than the
// distance to the point hit. Things the sphere already touches at the start are ignored.
bool PhysicsServer::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                               RaycastHit& hit, uint32_t mask, bool triggers) const {
  if (!finitePositive(radius) || !origin.isFinite()) return false;
  btSphereShape sphere(radius);
  return impl_->sweep(sphere, btTransform(btQuaternion::getIdentity(), toBt(origin)), direction,
                      maxDistance, hit, mask, triggers);
}

// The two points are the centres of the round ends, so the whole capsule is longer than their
// distance by two radii.
bool PhysicsServer::capsuleCast(Vec3 p1, Vec3 p2, float radius, Vec3 direction, float maxDistance,
                                RaycastHit& hit, uint32_t mask, bool triggers) const {
  btTransform t;
  float cylinder;
  if (!Impl::capsuleFrame(p1, p2, radius, t, cylinder)) return false;
  btCapsuleShape capsule(radius, cylinder);
  return impl_->sweep(capsule, t, direction, maxDistance, hit, mask, triggers);
}

int PhysicsServer::overlapSphere(Vec3 centre, float radius, std::vector<ColliderId>& out,
                                 uint32_t mask, bool triggers) const {
  out.clear();
  if (!centre.isFinite() || !finitePositive(radius)) return 0;
  btSphereShape sphere(radius);
  impl_->overlap(sphere, btTransform(btQuaternion::getIdentity(), toBt(centre)), &out, mask,
                 triggers);
  // The count comes from the list, which holds each collider once however many contacts it had.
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

// Passing no list makes the query note just whether something was found.
bool PhysicsServer::checkSphere(Vec3 centre, float radius, uint32_t mask, bool triggers) const {
  if (!centre.isFinite() || !finitePositive(radius)) return false;
  btSphereShape sphere(radius);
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

// ---- joints
// ---------------------------------------------------------------------------------------

JointId PhysicsServer::createSpringJoint(const SpringJointDesc& d, std::string* error) {
  Impl& m = *impl_;
  if (!m.get(d.body)) return refuse(error, "spring joint body does not exist"), JointId{};
  if (!d.anchor.isFinite() || !d.connectedAnchor.isFinite())
    return refuse(error, "spring joint anchor is not finite"), JointId{};
  if (!std::isfinite(d.spring) || d.spring < 0 || !std::isfinite(d.damper) || d.damper < 0)
    return refuse(error, "spring joint spring and damper must be zero or positive"), JointId{};
  if (!std::isfinite(d.maxDistance) || d.maxDistance < 0 || !std::isfinite(d.minDistance) ||
      d.minDistance < 0)
    return refuse(error, "spring joint distances must be zero or positive"), JointId{};
  uint32_t slot;
  if (!m.freeJoints.empty()) {
    slot = m.freeJoints.back();
    m.freeJoints.pop_back();
  } else {
    slot = static_cast<uint32_t>(m.joints.size());
    m.joints.emplace_back();
  }
  Impl::Joint& j = m.joints[slot];
  // A reused slot keeps its old count, so raising it invalidates earlier ids.
  j.generation++;
  j.alive = true;
  j.desc = d;
  return {slot, j.generation};
}
void PhysicsServer::destroyJoint(JointId id) {
  Impl::Joint* j = impl_->get(id);
  if (!j) return;
  // The world holds a bare pointer to the constraint, so it is removed there before being freed.
  if (j->constraint) {
    impl_->world.removeConstraint(j->constraint.get());
    j->constraint.reset();
  }
  // Reset here because creating a spring joint in this slot later does not touch the flag.
  j->character = false;
  j->alive = false;
  impl_->freeJoints.push_back(id.index);
}
bool PhysicsServer::isValid(JointId id) const {
  return impl_->get(id) != nullptr;
}
BodyId PhysicsServer::jointBody(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? j->desc.body : BodyId{};
}
BodyId PhysicsServer::connectedBody(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  // A body destroyed in the meantime is reported as none, although its id is still stored.
  return j && impl_->get(j->desc.connectedBody) ? j->desc.connectedBody : BodyId{};
}
// For springs only; a character joint's constraint is bound to its two bodies when it is made. A
// stale id disconnects the spring.
void PhysicsServer::setConnectedBody(JointId id, BodyId body) {
  Impl::Joint* j = impl_->get(id);
  if (!j || j->character) return;
  j->desc.connectedBody = impl_->get(body) ? body : BodyId{};
  if (Impl::Body* b = impl_->get(body)) b->rb->activate(true);
}
Vec3 PhysicsServer::jointAnchor(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? j->desc.anchor : Vec3{};
}
void PhysicsServer::setJointAnchor(JointId id, Vec3 local) {
  Impl::Joint* j = impl_->get(id);
  if (j && !j->character && local.isFinite()) j->desc.anchor = local;
}
Vec3 PhysicsServer::connectedAnchor(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? j->desc.connectedAnchor : Vec3{};
}
void PhysicsServer::setConnectedAnchor(JointId id, Vec3 local) {
  Impl::Joint* j = impl_->get(id);
  if (j && !j->character && local.isFinite()) j->desc.connectedAnchor = local;
}
float PhysicsServer::jointSpring(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? j->desc.spring : 0;
}
void PhysicsServer::setJointSpring(JointId id, float spring) {
  Impl::Joint* j = impl_->get(id);
  if (j && std::isfinite(spring) && spring >= 0) j->desc.spring = spring;
}
float PhysicsServer::jointDamper(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? j->desc.damper : 0;
}
void PhysicsServer::setJointDamper(JointId id, float damper) {
  Impl::Joint* j = impl_->get(id);
  if (j && std::isfinite(damper) && damper >= 0) j->desc.damper = damper;
}
float PhysicsServer::jointMaxDistance(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? j->desc.maxDistance : 0;
}
void PhysicsServer::setJointMaxDistance(JointId id, float distance) {
  Impl::Joint* j = impl_->get(id);
  if (j && std::isfinite(distance) && distance >= 0) j->desc.maxDistance = distance;
}
float PhysicsServer::jointMinDistance(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? j->desc.minDistance : 0;
}
void PhysicsServer::setJointMinDistance(JointId id, float distance) {
  Impl::Joint* j = impl_->get(id);
  if (j && std::isfinite(distance) && distance >= 0) j->desc.minDistance = distance;
}

// Links two bodies, or one body and the world, at a shared point with limited turning. The present
// relative pose becomes the zero of all angles, so the bodies should be posed before the call.
JointId PhysicsServer::createCharacterJoint(const CharacterJointDesc& d, std::string* error) {
  Impl& m = *impl_;
  Impl::Body* own = m.get(d.body);
  if (!own) return refuse(error, "character joint body does not exist"), JointId{};
  Impl::Body* other = nullptr;
  if (d.connectedBody.valid()) {
    other = m.get(d.connectedBody);
    if (!other) return refuse(error, "character joint connected body does not exist"), JointId{};
    if (other == own)
      return refuse(error, "character joint cannot connect a body to itself"), JointId{};
  }
  if (!d.anchor.isFinite()) return refuse(error, "character joint anchor is not finite"), JointId{};
  if (!d.axis.isFinite() || d.axis.lengthSquared() < 1e-8f || !d.swingAxis.isFinite())
    return refuse(error, "character joint axis must be finite and not zero"), JointId{};
  if (!Impl::checkLimits(d.limits, error)) return JointId{};
  uint32_t slot;
  if (!m.freeJoints.empty()) {
    slot = m.freeJoints.back();
    m.freeJoints.pop_back();
  } else {
    slot = static_cast<uint32_t>(m.joints.size());
    m.joints.emplace_back();
  }
  Impl::Joint& j = m.joints[slot];
  j.generation++;
  j.alive = true;
  j.character = true;
  j.desc = SpringJointDesc{};
  j.desc.body = d.body;
  j.desc.connectedBody = other ? d.connectedBody : BodyId{};
  j.desc.anchor = d.anchor;
  j.limb = d;
  // The body's own frame is fixed by the description; the connected one is worked out below so
  // that both coincide in the world now.
  j.frameOwn = {d.anchor, Impl::jointFrame(d.axis, d.swingAxis)};
  // Zero turn is the pose the two have now.
  Pose ownPose = m.bodyPose(*own);
  Pose world{ownPose.transformPoint(j.frameOwn.position),
             (ownPose.rotation * j.frameOwn.rotation).normalized()};
  if (other) {
    Pose otherPose = m.bodyPose(*other);
    // Expresses the shared world frame in the connected body's pose. With that body at (1, 0, 0),
    // unrotated, and the frame at (3, 0, 0), the result is at (2, 0, 0).
    j.frameConnected = {otherPose.inverseTransformPoint(world.position),
                        (otherPose.rotation.inverse() * world.rotation).normalized()};
  } else {
    j.frameConnected = world;
  }
  // The connected side goes first, matching the frame order in refreshJoint. The fixed anchor body
  // rests at the origin, so a frame relative to it is a world frame.
  btRigidBody& a = other ? *other->rb : m.worldAnchor;
  j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
      a, *own->rb, btTransform::getIdentity(), btTransform::getIdentity(), RO_XYZ);
  Impl::applyLimits(*j.constraint, d.limits);
  // Limbs must not stretch when a body lands hard: stiff position correction, more passes.
  for (int axis = 0; axis < 3; ++axis)
    j.constraint->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
  j.constraint->setOverrideNumSolverIterations(20);
  // Replaces the identity frames given above with the real ones, before the solver gets to see the
  // constraint.
  m.refreshJoint(j);
  // The library's flag means the opposite of ours: true turns off collisions between the two
  // linked bodies.
  m.world.addConstraint(j.constraint.get(), !d.enableCollision);
  // Sleeping bodies would not react to the new joint until something else woke them.
  own->rb->activate(true);
  if (other) other->rb->activate(true);
  return {slot, j.generation};
}
bool PhysicsServer::isCharacterJoint(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j && j->character;
}
JointLimits PhysicsServer::jointLimits(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j && j->character ? j->limb.limits : JointLimits{};
}
// Limits can change at any time without disturbing the frames, so angles are still measured from
// the pose at creation.
bool PhysicsServer::setJointLimits(JointId id, const JointLimits& limits, std::string* error) {
  Impl::Joint* j = impl_->get(id);
  if (!j || !j->character) return refuse(error, "not a character joint");
  if (!Impl::checkLimits(limits, error)) return false;
  j->limb.limits = limits;
  Impl::applyLimits(*j->constraint, limits);
  if (Impl::Body* b = impl_->get(j->desc.body)) b->rb->activate(true);
  return true;
}
Vec3 PhysicsServer::jointAngles(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  if (!j || !j->character) return {};
  // The constraint caches its angles from the last time it was evaluated; this refreshes them from
  // the present body poses.
  j->constraint->calculateTransforms();
  // Converts radians to degrees and flips the sign, as the library measures the turn the other way
  // round. The results can be compared directly with the limits that were set.
  constexpr float d = -1 / kDegToRad;
  return {j->constraint->getAngle(0) * d, j->constraint->getAngle(1) * d,
          j->constraint->getAngle(2) * d};
}

// ---- debug drawing
// --------------------------------------------------------------------------------

void PhysicsServer::setDebugDrawEnabled(bool enabled) {
  impl_->debugDraw = enabled;
}
bool PhysicsServer::debugDrawEnabled() const {
  return impl_->debugDraw;
}

// Adds to the given list without clearing it, so several sources can share one. With debug drawing
// off nothing is added.
void PhysicsServer::collectDebugLines(std::vector<DebugLine>& out) const {
  Impl& m = *impl_;
  if (!m.debugDraw) return;
  LineCollector drawer;
  drawer.out = &out;
  // The drawer lives on the stack, so the world must be given null again before this function
  // returns.
  m.world.setDebugDrawer(&drawer);
  for (const Impl::Collider& c : m.colliders) {
    if (!c.alive || !c.enabled) continue;
    bool sleeping = c.body >= 0 && m.bodies[c.body].rb->getActivationState() == ISLAND_SLEEPING;
    drawer.color = c.trigger ? kTriggerColor : sleeping ? kSleepingColor : kColliderColor;
    // Drawn from the collider's current pose and shape, one collider at a time, so each gets its
    // own colour even inside a compound.
    m.world.debugDrawObject(m.shapeWorld(c), c.shape.get(), btVector3(1, 1, 1));
  }
  m.world.setDebugDrawer(nullptr);
}

}  // namespace wf
