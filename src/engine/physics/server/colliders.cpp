// Colliders of the physics server: shapes, and how colliders are linked into the simulation.
#include "engine/physics/server/server_impl.h"

namespace wf {

using namespace physics_detail;

// The builders only fill in the fields their shape reads; none of them validates. Bad sizes,
// indices or sample counts are refused later by createCollider. The size here is the full edge
// length, halved only when makePrimitive builds the Bullet shape.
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
// The height is the whole length including both round caps, and axis picks the long direction: 0
// for x, 1 for y, 2 for z.
ColliderDesc ColliderDesc::capsule(float height, float radius, int axis, Vec3 centre) {
  ColliderDesc d;
  d.shape = ShapeKind::Capsule;
  d.height = height;
  d.radius = radius;
  d.axis = axis;
  d.centre = centre;
  return d;
}
// Takes both vectors by value and moves them into the description, so a caller that passes
// temporaries pays for no copy here. Every three indices form one triangle.
ColliderDesc ColliderDesc::mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  ColliderDesc d;
  d.shape = ShapeKind::Mesh;
  d.vertices = std::move(vertices);
  d.indices = std::move(indices);
  return d;
}
// Heights are fractions of size.y, since createCollider scales them by it; size.x and size.z are
// the full ground extents covered by the samples.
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

// Gate for anything handed to makePrimitive: createCollider and setColliderShape both call it
// before they change state, so a refused shape leaves the server as it was. Only the fields of the
// given kind are looked at; a sphere with a zero size passes.
bool PhysicsServer::Impl::checkPrimitive(const PrimitiveShape& s, std::string* error) {
  if (!s.centre.isFinite()) return refuse(error, "collider centre is not finite");
  switch (s.shape) {
    case ShapeKind::Box:
      if (!finitePositive(s.size.x) || !finitePositive(s.size.y) || !finitePositive(s.size.z))
        return refuse(error, format("box collider size must be positive (got %g x %g x %g)",
                                    s.size.x, s.size.y, s.size.z));
      return true;
    case ShapeKind::Sphere:
      if (!finitePositive(s.radius))
        return refuse(error, format("sphere collider radius must be positive (got %g)", s.radius));
      return true;
    case ShapeKind::Capsule:
      if (!finitePositive(s.radius))
        return refuse(error, format("capsule collider radius must be positive (got %g)", s.radius));
      if (!finitePositive(s.height))
        return refuse(error, format("capsule collider height must be positive (got %g)", s.height));
      if (s.axis < 0 || s.axis > 2)
        return refuse(error, format("capsule collider axis must be 0, 1 or 2 (got %g)", s.axis));
      return true;
    // Mesh and terrain land here, which also stops setColliderShape from turning a primitive into
    // one of them.
    default:
      return refuse(error, "only boxes, spheres and capsules can be resized");
  }
}

// Expects a shape that passed checkPrimitive. The centre is not part of the Bullet shape; callers
// store it in shapeOffset instead. Kinds other than the three primitives give null.
std::unique_ptr<btCollisionShape> PhysicsServer::Impl::makePrimitive(const PrimitiveShape& s) {
  switch (s.shape) {
    case ShapeKind::Box:
      // btBoxShape takes half extents, so a size of 2 x 4 x 6 becomes 1 x 2 x 3.
      return std::make_unique<btBoxShape>(toBt(s.size * 0.5f));
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(s.radius);
    case ShapeKind::Capsule: {
      // Bullet wants the length of the cylinder between the cap centres, not the total height.
      // Height 2 with radius 0.5 leaves a cylinder of 1. A height below the diameter, such as 0.5
      // with radius 0.5, is clamped to 0, which gives a sphere of the full radius rather than a
      // negative length.
      float cylinder = std::max(0.0f, s.height - 2 * s.radius);
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
      return std::make_unique<btCapsuleShape>(s.radius, cylinder);
    }
    default:
      return nullptr;
  }
}

// Mesh and terrain count as zero volume. The factor 4.18879 is four thirds of pi.
float PhysicsServer::Impl::volumeOf(const Collider& c) {
  const PrimitiveShape& s = c.prim;
  switch (c.kind) {
    case ShapeKind::Box:
      return s.size.x * s.size.y * s.size.z;
    case ShapeKind::Sphere:
      return 4.18879f * s.radius * s.radius * s.radius;
    case ShapeKind::Capsule: {
      // Same clamp as in makePrimitive, so volume and shape agree. Radius 0.5 and height 2 give
      // about 0.524 for the caps plus 0.785 for the cylinder, 1.309 in total.
      float cyl = std::max(0.0f, s.height - 2 * s.radius);
      return 4.18879f * s.radius * s.radius * s.radius + 3.14159f * s.radius * s.radius * cyl;
    }
    default:
      return 0;
  }
}

// Marks the shape with its server and collider slot, which is how childPairAllowed and colliderOf
// get from a Bullet shape back to a collider. A new shape starts without these marks, so this must
// run again whenever c.shape is replaced.
void PhysicsServer::Impl::tagShape(Collider& c, int slot) {
  c.shape->setUserPointer(this);
  c.shape->setUserIndex(slot);
  retag(slot);
}

// Copies layer, trigger state and body kind into the user indices that the pair filter reads
// without looking up the collider. Call it after changing the layer or trigger flag, or filtering
// goes on with the old values. The shape must already exist.
void PhysicsServer::Impl::retag(int slot) {
  Collider& c = colliders[slot];
  c.shape->setUserIndex2(c.layer | (c.trigger ? kShapeTriggerBit : 0));
  if (c.object) c.object->setUserIndex3(objectFlags(c));
  if (c.body >= 0) {
    tagCompound(bodies[c.body]);
    btRigidBody* rb = bodies[c.body].rb.get();
    // Holds only when the rigid body stands for this single collider; a compound body carries
    // another index and gets its layers through tagCompound.
    if (rb->getUserIndex() == slot)
      rb->setUserIndex3(kFlagMovable | (bodies[c.body].kinematic ? 0 : kFlagDynamic) |
                        c.layer << kLayerShift);
  }
}

// Gathers the layers of all children into one bit mask on the compound: children on layers 0 and 3
// give 1 | 8 = 9. It reads the children's own tags, so those must be up to date first. The mask
// with 31 keeps just the layer number.
void PhysicsServer::Impl::tagCompound(Body& b) {
  if (!b.compound) return;
  uint32_t layers = 0;
  for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
    layers |= 1u << (b.compound->getChildShape(i)->getUserIndex2() & 31);
  b.compound->setUserIndex2(static_cast<int>(layers));
}

// Flags for a collider's own collision object. Any body makes it movable, but only a non-kinematic
// one makes it dynamic; pairMayCollide decides from these bits, because Bullet itself sees the
// object as static even when a trigger rides on a body.
int PhysicsServer::Impl::objectFlags(const Collider& c) const {
  int flags = (c.trigger ? kFlagTrigger : 0) | c.layer << kLayerShift;
  if (c.body >= 0) {
    flags |= kFlagMovable;
    if (!bodies[c.body].kinematic) flags |= kFlagDynamic;
  }
  return flags;
}

// Gives the collider its own collision object, used for static colliders and triggers. The object
// is created once and kept across unlinking, so every property is written again here in case it
// changed meanwhile. The collider must not be in the world already.
void PhysicsServer::Impl::linkObject(int slot) {
  Collider& c = colliders[slot];
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.object.get();
  o->setCollisionShape(c.shape.get());
  o->setWorldTransform(shapeWorld(c));
  o->setInterpolationWorldTransform(o->getWorldTransform());
  // Bullet calls its contact-added callback only for pairs where an object carries the custom
  // material flag; contactAdded depends on that to mix friction and bounce.
  int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  // The trigger still gets contact points, which buildEvents reads, but the solver applies no
  // push.
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  o->setFriction(c.friction);
  o->setRestitution(c.bounce);
  o->setUserPointer(this);
  o->setUserIndex(slot);
  // Lets pairMayCollide skip a trigger against the body it belongs to; -1 means no body.
  o->setUserIndex2(c.body);
  o->setUserIndex3(objectFlags(c));
  // Solid static colliders rest (no per-step bounds update, no work against resting bodies);
  // triggers stay awake so resting bodies inside them keep their stays.
  o->forceActivationState(c.body < 0 && !c.trigger ? ISLAND_SLEEPING : ACTIVE_TAG);
  // The all-filter mask keeps Bullet's group test from dropping pairs of two such objects, for
  // instance a trigger on a body against a static trigger. The finer choice is left to
  // pairMayCollide.
  world.addCollisionObject(o, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  c.objectInWorld = true;
}

// Harmless to call twice or for a collider that has no object in the world. The object itself is
// kept for the next linkObject.
void PhysicsServer::Impl::unlinkObject(Collider& c) {
  if (!c.objectInWorld) return;
  world.removeCollisionObject(c.object.get());
  c.objectInWorld = false;
}

// Puts an enabled collider into the simulation in one of two ways: static colliders and triggers
// get their own object, while a solid collider on a body becomes part of that body's shape through
// rebuildBody. Callers set body, trigger and enabled first, since these choose the path.
void PhysicsServer::Impl::link(int slot) {
  Collider& c = colliders[slot];
  if (!c.enabled) return;
  if (c.body < 0 || c.trigger) {
    linkObject(slot);
    if (c.body >= 0) bodies[c.body].hasTriggers = true;
  } else {
    rebuildBody(c.body);
  }
}

// Reverses link using the body and trigger values it was linked with, so change those only
// afterwards. To take a solid collider out of its body, clear enabled before calling, as
// setColliderEnabled does, so the rebuild sees it as off.
void PhysicsServer::Impl::unlink(int slot) {
  Collider& c = colliders[slot];
  unlinkObject(c);
  if (c.body >= 0 && !c.trigger) rebuildBody(c.body);
}

// Checks everything and builds the shape in a local record first; only a complete collider is
// stored, so a refusal leaves nothing to undo. The comma expressions pass the message to refuse
// and then return an empty id.
ColliderId PhysicsServer::createCollider(const ColliderDesc& d, std::string* error) {
  Impl& m = *impl_;
  if (!d.pose.isFinite()) return refuse(error, "collider pose is not finite"), ColliderId{};
  if (d.layer < 0 || d.layer >= kLayerCount)
    return refuse(error, format("collider layer must be 0 to 31 (got %g)", d.layer)), ColliderId{};
  if (!std::isfinite(d.friction) || d.friction < 0 || !std::isfinite(d.bounce) || d.bounce < 0)
    return refuse(error, "collider friction and bounce must be zero or positive"), ColliderId{};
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
    // Bullet reads vertices through these indices unchecked, so one past the end would read
    // foreign memory. With 4 vertices the highest legal index is 3.
    for (uint32_t i : d.indices)
      if (i >= d.vertices.size())
        return refuse(error, format("mesh collider index %g is out of range (%g vertices)", i,
                                    static_cast<double>(d.vertices.size()))),
               ColliderId{};
    for (Vec3 v : d.vertices)
      if (!v.isFinite()) return refuse(error, "mesh collider vertex is not finite"), ColliderId{};
    if (!d.centre.isFinite()) return refuse(error, "collider centre is not finite"), ColliderId{};
    // Bullet's vertex array keeps pointers into these buffers instead of copying them. They must
    // stay unresized and outlive the shape; holding them behind a pointer keeps their address
    // fixed when the record moves into its slot.
    c.mesh = std::make_unique<Impl::MeshData>();
    for (Vec3 v : d.vertices)
      c.mesh->vertices.insert(c.mesh->vertices.end(), {v.x, v.y, v.z});
    c.mesh->indices.assign(d.indices.begin(), d.indices.end());
    // The buffers must be filled before their addresses are taken. Twelve indices make four
    // triangles; the strides say that each triangle and each vertex is three tightly packed
    // values.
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
    // The heightfield shape points into this vector rather than copying it. Moving the record
    // later hands over the same buffer, so the pointer holds, but the vector must not be resized
    // while the shape lives.
    c.heights = d.heights;
    auto [lo, hi] = std::minmax_element(c.heights.begin(), c.heights.end());
    // Keeps the height range from collapsing on flat ground: a field of zeros gets the range 0 to
    // 0.0001.
    float minH = *lo, maxH = std::max(*hi, *lo + 1e-4f);
    auto shape = std::make_unique<btHeightfieldTerrainShape>(
        d.samplesX, d.samplesZ, c.heights.data(), minH, maxH, 1, false);
    // Bullet places samples one unit apart, so the scale is the size of one cell. Five samples
    // over 100 units have four gaps, hence 25 per cell. At least 2 x 2 samples were required
    // above, so the divisor is never zero.
    shape->setLocalScaling(btVector3(d.size.x / static_cast<float>(d.samplesX - 1), d.size.y,
                                     d.size.z / static_cast<float>(d.samplesZ - 1)));
    c.shape = std::move(shape);
    // Bullet centres a heightfield on the middle of its extents and of its height range. This
    // offset undoes that, so d.centre becomes the corner of the first sample at height 0. Size 100
    // x 10 x 100 with heights from 0 to 1 is shifted by (50, 5, 50).
    c.shapeOffset =
        toBt(d.centre + Vec3{d.size.x * 0.5f, (minH + maxH) * 0.5f * d.size.y, d.size.z * 0.5f});
  } else {
    if (!Impl::checkPrimitive(c.prim, error)) return ColliderId{};
    c.shape = Impl::makePrimitive(c.prim);
    c.shapeOffset = toBt(d.centre);
  }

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
  // The slot is known only from here on, so tagging and linking wait for it. The local record has
  // been moved from; use the stored one below.
  ColliderId id = m.colliders.emplace(std::move(c));
  uint32_t slot = id.index;
  Impl::Collider& col = m.colliders[slot];
  m.tagShape(col, static_cast<int>(slot));
  // The body must list the collider before link, which rebuilds the body for a solid one.
  if (col.body >= 0) m.bodies[col.body].colliders.push_back(static_cast<int>(slot));
  m.link(static_cast<int>(slot));
  return id;
}

// Tears down in order: exits are queued while the collider can still be looked up, other colliders
// forget it, Bullet lets go of its object and shape, and only then is the record freed. An unknown
// id is ignored.
void PhysicsServer::destroyCollider(ColliderId id) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c) return;
  int slot = static_cast<int>(id.index);
  m.dropPairsOf(slot);
  // Ignoring is kept on both sides, so the lists to clean are those of the colliders named here. A
  // slot number left behind would apply to whatever collider holds that slot later.
  for (uint32_t other : c->ignoring) {
    auto& list = m.colliders[other].ignoring;
    list.erase(std::remove(list.begin(), list.end(), static_cast<uint32_t>(slot)), list.end());
  }
  c->enabled = false;  // unlinked below; keep the record consistent for the rebuild
  int body = c->body;
  m.unlinkObject(*c);
  if (body >= 0) {
    auto& list = m.bodies[body].colliders;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    // Must come before the erase below, which frees a shape the body may still be using.
    m.rebuildBody(body);
  }
  m.colliders.erase(id);
}

bool PhysicsServer::isValid(ColliderId id) const {
  return impl_->get(id) != nullptr;
}

Pose PhysicsServer::colliderPose(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? c->pose : Pose{};
}
// A solid collider on a body is built into the body's shape, so moving it means a rebuild; one
// with its own object is just moved. While disabled, the pose is only stored and takes effect on
// the next link.
bool PhysicsServer::setColliderPose(ColliderId id, const Pose& pose) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c || !pose.isFinite()) return false;
  c->pose = {pose.position, pose.rotation.normalized()};
  if (c->body >= 0 && !c->trigger) {
    if (c->enabled) m.rebuildBody(c->body);
  } else if (c->objectInWorld) {
    c->object->setWorldTransform(m.shapeWorld(*c));
    // Resting static objects get no bounds update during a step, so the broadphase would keep the
    // old place without this.
    m.world.updateSingleAabb(c->object.get());
  }
  return true;
}
Pose PhysicsServer::colliderWorldPose(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c ? impl_->colliderWorldPose(*c) : Pose{};
}
// Moves a collider to another body, or makes it static when the body id is not valid. All refusals
// come before the first change. Active pairs are not dropped: a touch that survives the move
// carries on without an exit, and one that ends gets its exit from the next step.
bool PhysicsServer::setColliderBody(ColliderId id, BodyId body, const Pose& pose) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c || !pose.isFinite()) return false;
  if (body.valid() && !m.get(body)) return false;
  if (body.valid() && (c->kind == ShapeKind::Mesh || c->kind == ShapeKind::Terrain)) return false;
  int slot = static_cast<int>(id.index);
  // Needs the old body still in c->body, so it runs before the reassignment.
  m.unlink(slot);
  if (c->body >= 0) {
    auto& list = m.bodies[c->body].colliders;
    list.erase(std::remove(list.begin(), list.end(), slot), list.end());
    // The rebuild inside unlink ran while the collider was still listed; this one leaves it out of
    // the old body.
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
// Swaps one primitive for another in place, so id, pose and active pairs survive. A solid collider
// on a body is not taken out first; the rebuild in link replaces its old shape.
bool PhysicsServer::setColliderShape(ColliderId id, const PrimitiveShape& shape,
                                     std::string* error) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c) return refuse(error, "collider does not exist");
  if (c->kind == ShapeKind::Mesh || c->kind == ShapeKind::Terrain)
    return refuse(error, "mesh and terrain colliders cannot be reshaped");
  if (!Impl::checkPrimitive(shape, error)) return false;
  int slot = static_cast<int>(id.index);
  bool wasLinked = c->enabled;
  if (wasLinked) m.unlinkObject(*c);
  c->kind = shape.shape;
  c->prim = shape;
  c->shapeOffset = toBt(shape.centre);
  // Retagging below walks the body's compound, which may still hold the old shape, so that shape
  // has to stay alive until link is done.
  std::unique_ptr<btCollisionShape> old = std::move(c->shape);
  c->shape = Impl::makePrimitive(shape);
  m.tagShape(*c, slot);
  // Done even when disabled, so a kept object never points at the freed shape.
  if (c->object) c->object->setCollisionShape(c->shape.get());
  if (wasLinked) m.link(slot);
  return true;  // `old` goes only after nothing refers to it any more
}
// An unknown id also reports Box, so check isValid where the difference matters.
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
    // Queues the exits now; the next step reports them. The flag is cleared before unlink so that
    // the body rebuild leaves the collider out, and on the other branch it is set before link,
    // which ignores disabled colliders.
    m.dropPairsOf(slot);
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
// Affects only stay events. One collider of a pair asking for them is enough; enters and exits are
// sent regardless.
void PhysicsServer::setReportsStays(ColliderId id, bool report) {
  if (Impl::Collider* c = impl_->get(id)) c->reportsStays = report;
}
bool PhysicsServer::reportsStays(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  return c && c->reportsStays;
}
// Solid and trigger colliders are linked differently, so the collider is unlinked under its old
// role, switched, and linked under the new one. Dropping the pairs first sends exits of the old
// kind; a touch that persists then starts with an enter of the new kind.
void PhysicsServer::setTrigger(ColliderId id, bool trigger) {
  Impl& m = *impl_;
  Impl::Collider* c = m.get(id);
  if (!c || c->trigger == trigger) return;
  int slot = static_cast<int>(id.index);
  m.dropPairsOf(slot);
  bool on = c->enabled;
  if (on) {
    c->enabled = false;
    m.unlink(slot);
  }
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
// The range check matters beyond this call: the layer indexes layerMatrix and is used as a shift
// count. Retagging comes before refiltering so that new pair checks see the new layer.
void PhysicsServer::setColliderLayer(ColliderId id, int layer) {
  Impl::Collider* c = impl_->get(id);
  if (!c || layer < 0 || layer >= kLayerCount || c->layer == layer) return;
  c->layer = layer;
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
// As with friction, contactAdded stores the mixed value in each contact point, so existing points
// must be thrown away. Negative or non-finite values are ignored.
void PhysicsServer::setBounce(ColliderId id, float bounce, CombineMode combine) {
  Impl::Collider* c = impl_->get(id);
  if (!c || !std::isfinite(bounce) || bounce < 0) return;
  c->bounce = bounce;
  c->bounceCombine = combine;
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
// Active pairs keep the owner recorded at the last step, so an exit queued before the next step
// still names the old one.
void PhysicsServer::setColliderOwner(ColliderId id, uint64_t owner) {
  if (Impl::Collider* c = impl_->get(id)) c->owner = owner;
}
// World bounds as centre and half extents: corners (0, 0, 0) and (2, 4, 6) give centre and half
// extents of (1, 2, 3). Taken from the shape rather than the world, so it also works for disabled
// colliders.
Bounds PhysicsServer::colliderBounds(ColliderId id) const {
  const Impl::Collider* c = impl_->get(id);
  if (!c) return {};
  btVector3 lo, hi;
  c->shape->getAabb(impl_->shapeWorld(*c), lo, hi);
  return {toVec((lo + hi) * 0.5f), toVec((hi - lo) * 0.5f)};
}
// Hands the point back unchanged when the id is unknown or the point is not finite.
Vec3 PhysicsServer::closestPoint(ColliderId id, Vec3 p) const {
  const Impl::Collider* c = impl_->get(id);
  if (!c || !p.isFinite()) return p;
  return impl_->closestPoint(*c, p);
}

}  // namespace wf
