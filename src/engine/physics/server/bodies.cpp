// Bodies of the physics server: poses, mass and motion, and how a body's colliders make its shape.
#include "engine/physics/server/server_impl.h"

namespace wf {

using namespace physics_detail;

// The library stores a body's transform at its centre of mass, while callers speak of the body's
// own origin, so com is rotated and taken off. With com (0,1,0), no rotation and the library at
// (5,3,0), the pose is (5,2,0).
Pose PhysicsServer::Impl::bodyPose(const Body& b) const {
  const btTransform& t = b.rb->getWorldTransform();
  Pose p = toPose(t);
  p.position = p.position - p.rotation * b.com;
  return p;
}

// Inverse of bodyPose for the same com. A transform written with one com and read back with
// another shifts the body, so com must not change between the two calls.
btTransform PhysicsServer::Impl::bodyTransformFor(const Body& b, const Pose& pose) const {
  btTransform t = toBt(pose);
  t.setOrigin(t.getOrigin() + t.getBasis() * toBt(b.com));
  return t;
}

// A negative body slot marks a static collider, whose pose is already in world space. With a body,
// the stored pose is local and is carried by the body's origin, not its centre of mass.
Pose PhysicsServer::Impl::colliderWorldPose(const Collider& c) const {
  if (c.body < 0) return c.pose;
  Pose bp = bodyPose(bodies[c.body]);
  // Normalizing stops rounding in the product from leaving a rotation that is not of unit length.
  return {bp.transformPoint(c.pose.position), (bp.rotation * c.pose.rotation).normalized()};
}

// The shape's offset comes last in the product, so it is applied in the collider's own frame and
// turns with it.
btTransform PhysicsServer::Impl::shapeWorld(const Collider& c) const {
  return toBt(colliderWorldPose(c)) * translation(c.shapeOffset);
}

// Places a collider's shape relative to the centre of mass, the frame the library simulates in.
// Read right to left: shape offset, collider pose in the body, then the shift by -com.
btTransform PhysicsServer::Impl::childTransform(const Body& b, const Collider& c) const {
  return translation(toBt(-b.com)) * toBt(c.pose) * translation(c.shapeOffset);
}

// Remakes the body's shape from its enabled solid colliders and puts it back in the world at the
// same pose. Needed whenever a collider, the centre of mass or the kinematic state changes.
void PhysicsServer::Impl::rebuildBody(int slot) {
  Body& b = bodies[slot];
  // Read before com changes below, since bodyPose depends on it; the body would otherwise jump by
  // the change in com.
  Pose pose = bodyPose(b);
  btTransform oldInterp = b.rb->getInterpolationWorldTransform();
  Vec3 oldCom = b.com;
  // The body leaves the world before its shape is swapped, so no broadphase entry or cached pair
  // still refers to the old shape.
  if (b.inWorld) {
    world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  b.hasTriggers = false;
  // A list shared by the whole server and reused to avoid allocating; it holds slots only for the
  // length of this call.
  std::vector<int>& solid = solidScratch;
  solid.clear();
  for (int c : b.colliders) {
    const Collider& col = colliders[c];
    if (!col.enabled) continue;
    if (col.trigger)
      b.hasTriggers = true;
    else
      solid.push_back(c);
  }
  // The automatic centre of mass is the average of the collider centres weighted by volume;
  // triggers do not count. Volumes 1 and 3 centred at x = 0 and x = 4 give (0 + 12) / 4 = 3.
  if (b.comAuto) {
    Vec3 sum;
    float total = 0;
    for (int c : solid) {
      const Collider& col = colliders[c];
      // The floor keeps a shape without volume from making the total zero and the division below
      // undefined.
      float v = std::max(volumeOf(col), 1e-6f);
      sum += col.pose.transformPoint(col.prim.centre) * v;
      total += v;
    }
    // With no solid colliders the centre of mass falls back to the body's origin.
    b.com = total > 0 ? sum / total : Vec3{};
  }

  // Stays in use when the body has no colliders or only triggers, because the library object still
  // needs a shape.
  btCollisionShape* shape = &emptyShape;
  int userIndex = kNoCollider;
  b.compound.reset();
  // One solid collider that sits exactly at the centre of mass can lend its shape directly and
  // spare the compound. The test allows about a millionth of a unit of offset.
  if (solid.size() == 1) {
    btTransform child = childTransform(b, colliders[solid[0]]);
    btQuaternion q = child.getRotation();
    // The absolute value is needed because q and -q are the same rotation, so w near -1 is also no
    // turn.
    bool identity = child.getOrigin().length2() < 1e-12f && std::abs(q.w()) > 1 - 1e-7f;
    if (identity) {
      shape = colliders[solid[0]].shape.get();
      userIndex = solid[0];
    }
  }
  if (!solid.empty() && userIndex == kNoCollider) {
    // Child shapes are borrowed from the colliders, not owned. A collider's shape must therefore
    // outlive this compound or be followed by another rebuild.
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
  rb->setCollisionShape(shape);
  rb->setUserPointer(this);
  // The first index tells what the object's shape stands for: a collider slot, a compound or
  // nothing. The second holds the body slot.
  rb->setUserIndex(userIndex);
  rb->setUserIndex2(slot);
  rb->setUserIndex3(kFlagMovable | (b.kinematic ? 0 : kFlagDynamic));
  if (userIndex >= 0) retag(userIndex);
  if (!solid.empty()) {
    const Collider& first = colliders[solid[0]];
    // The library object carries a single friction and bounce, so the first solid collider
    // supplies them.
    rb->setFriction(first.friction);
    rb->setRestitution(first.bounce);
  }
  // Runs after the new shape is set, because the inertia is computed from it.
  applyMass(b);

  btTransform t = bodyTransformFor(b, pose);
  rb->setWorldTransform(t);
  // The interpolation transform also sits at the centre of mass, so it moves by the same change in
  // com. Otherwise the shift would look like motion between steps.
  btTransform interp = oldInterp;
  interp.setOrigin(interp.getOrigin() + interp.getBasis() * toBt(b.com - oldCom));
  rb->setInterpolationWorldTransform(interp);
  world.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  if (!b.useGravity) rb->setGravity(btVector3(0, 0, 0));
  b.inWorld = true;
  // Triggers follow only after the body's new transform is set, since their place is worked out
  // from it.
  syncTriggers(b);
  // Joints come last, when the body's centre of mass, mass and pose are final. Both ends are
  // checked, as either body may be the one rebuilt.
  for (Joint& j : joints)
    if (j.constraint && (get(j.desc.body) == &b || get(j.desc.connectedBody) == &b)) {
      refreshJoint(j);
      placeJoint(j);
    }
}

// Pushes mass, inertia, sleep state, frozen axes and gravity from the Body fields to the library
// object. It also sets the activation state, so a sleeping dynamic body wakes.
void PhysicsServer::Impl::applyMass(Body& b) {
  btRigidBody* rb = b.rb.get();
  // The material callback flag makes the library report new contact points of this body to its
  // contact-added callback, so it is kept in both branches.
  int flags = rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (b.kinematic) {
    rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // The library treats zero mass as immovable. The real mass stays in b.mass and returns when
    // the body becomes dynamic again.
    rb->setMassProps(0, btVector3(0, 0, 0));
    rb->setActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    rb->getCollisionShape()->calculateLocalInertia(b.mass, inertia);
    rb->setMassProps(b.mass, inertia);
    // A body that was kinematic holds the never-sleep state, which the plain setter cannot
    // leave: a ragdoll switched to simulation would stay awake (and cost a full solve) forever.
    if (!b.allowSleep)
      rb->setActivationState(DISABLE_DEACTIVATION);
    else if (rb->getActivationState() == DISABLE_DEACTIVATION)
      rb->forceActivationState(ACTIVE_TAG);
    else
      rb->setActivationState(ACTIVE_TAG);
  }
  // A factor of 0 on an axis cancels forces and impulses along it. Freezing X and Z, for example,
  // gives (0, 1, 0).
  rb->setLinearFactor(btVector3(b.freezePosition & kAxisX ? 0 : 1,
                                b.freezePosition & kAxisY ? 0 : 1,
                                b.freezePosition & kAxisZ ? 0 : 1));
  rb->setAngularFactor(btVector3(b.freezeRotation & kAxisX ? 0 : 1,
                                 b.freezeRotation & kAxisY ? 0 : 1,
                                 b.freezeRotation & kAxisZ ? 0 : 1));
  // The flag keeps the world from handing its own gravity to the body when it is added or when
  // world gravity changes.
  if (b.useGravity)
    rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  else
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // Set after the mass, because the library keeps gravity as a force, acceleration times mass.
  rb->setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
  // The world-space inertia depends on the mass properties just set and on the current rotation,
  // which a rebuild does not change.
  rb->updateInertiaTensor();
  for (int c : b.colliders)
    retag(c);
}

// Triggers are separate collision objects that the library does not move with the body, so they
// are placed again here. Each change of the body's transform must be followed by this call.
void PhysicsServer::Impl::syncTriggers(const Body& b) {
  // Set by rebuildBody from the enabled triggers, so bodies without any skip the loop.
  if (!b.hasTriggers) return;
  for (int c : b.colliders) {
    Collider& col = colliders[c];
    if (!col.objectInWorld) continue;
    col.object->setWorldTransform(shapeWorld(col));
    // Without a fresh box the broadphase would go on finding the trigger at its old place.
    world.updateSingleAabb(col.object.get());
  }
}

// Every check comes before a slot is taken, so a refused description leaves nothing behind and
// returns the empty id.
BodyId PhysicsServer::createBody(const BodyDesc& desc, std::string* error) {
  if (!desc.pose.isFinite()) return refuse(error, "body pose is not finite"), BodyId{};
  if (!finitePositive(desc.mass))
    return refuse(error, format("body mass must be positive (got %g)", desc.mass)), BodyId{};
  if (!std::isfinite(desc.drag) || desc.drag < 0 || !std::isfinite(desc.angularDrag) ||
      desc.angularDrag < 0)
    return refuse(error, "body drag must be zero or positive"), BodyId{};
  // Written as a negated comparison so that NaN is refused too, while infinity passes and means no
  // limit.
  if (!(desc.maxAngularVelocity >= 0))
    return refuse(error, "body maximum angular velocity must be zero or positive"), BodyId{};
  Impl& m = *impl_;
  BodyId id = m.bodies.emplace();
  Impl::Body& b = *m.get(id);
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
  btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, &m.emptyShape);
  // The library's own damping stays off; drag is kept in the Body fields instead.
  info.m_linearDamping = 0;
  info.m_angularDamping = 0;
  if (!m.spareBodies.empty()) {
    // A destroyed body's object, made anew in its own storage.
    b.rb = std::move(m.spareBodies.back());
    m.spareBodies.pop_back();
    std::destroy_at(b.rb.get());
    // Constructing again in place clears velocities, forces and flags of the previous body while
    // saving an allocation.
    std::construct_at(b.rb.get(), info);
  } else {
    b.rb = std::make_unique<btRigidBody>(info);
  }
  if (!m.spareColliderLists.empty()) {
    b.colliders = std::move(m.spareColliderLists.back());
    m.spareColliderLists.pop_back();
  }
  // No collider is attached yet, so the centre of mass is the origin and the pose needs no com
  // shift. rebuildBody then adds the body to the world.
  b.rb->setWorldTransform(toBt(desc.pose));
  b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
  m.rebuildBody(static_cast<int>(id.index));
  return id;
}

// Colliders outlive their body: they stay where they are and become static. An unknown id is
// ignored.
void PhysicsServer::destroyBody(BodyId id) {
  Impl& m = *impl_;
  Impl::Body* b = m.get(id);
  if (!b) return;
  for (auto j = m.joints.begin(); j != m.joints.end(); ++j)
    if (j->desc.body == id || (j->character && j->desc.connectedBody == id)) destroyJoint(j.key());
  // Taken while the body still exists, as the colliders' local poses are turned into world poses
  // with it.
  Pose bp = m.bodyPose(*b);
  std::vector<int>& attached = m.relinkScratch;
  // A copy is needed because the body's own list is cleared and given away before the colliders
  // are linked again.
  attached.assign(b->colliders.begin(), b->colliders.end());
  for (int c : attached) {
    Impl::Collider& col = m.colliders[c];
    m.unlinkObject(col);
    col.pose = {bp.transformPoint(col.pose.position),
                (bp.rotation * col.pose.rotation).normalized()};
    col.body = -1;
  }
  b->colliders.clear();
  if (b->inWorld) m.world.removeRigidBody(b->rb.get());
  // A limited number of library objects is kept for createBody. The emptied list goes with it so
  // that its capacity is reused.
  if (m.spareBodies.size() < Impl::kMaxSpareBodies) {
    m.spareBodies.push_back(std::move(b->rb));
    m.spareColliderLists.push_back(std::move(b->colliders));
  }
  // The slot goes before the relinking, so the colliders are linked as static ones with no body
  // left to find.
  m.bodies.erase(id);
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
  if (!b->kinematic) return teleportBody(id, pose);
  // The library derives the kinematic velocity from the last step's pose to this one.
  b->rb->setWorldTransform(impl_->bodyTransformFor(*b, pose));
  impl_->world.updateSingleAabb(b->rb.get());
  impl_->syncTriggers(*b);
  return true;
}

// Moves the body without implying motion: both transforms get the new pose, so no velocity is
// derived from the jump. The body keeps the velocity it had and is woken.
bool PhysicsServer::teleportBody(BodyId id, const Pose& pose) {
  Impl::Body* b = impl_->get(id);
  if (!b || !pose.isFinite()) return false;
  btTransform t = impl_->bodyTransformFor(*b, pose);
  b->rb->setWorldTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  if (b->inWorld) impl_->world.updateSingleAabb(b->rb.get());
  b->rb->activate(true);
  impl_->syncTriggers(*b);
  return true;
}

void PhysicsServer::setKinematic(BodyId id, bool kinematic) {
  Impl::Body* b = impl_->get(id);
  if (!b || b->kinematic == kinematic) return;
  b->kinematic = kinematic;
  // Only the switch to kinematic clears the velocities; a body turned dynamic starts with those it
  // holds.
  if (kinematic) {
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
  // Needed for the flags, mass and contact pairs alike, which the library sorts out when a body is
  // added again.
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
  // The factor drops frozen axes: with Y frozen, (3, 2, 0) becomes (3, 0, 0).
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
  // Scales the whole vector so the axis of spin is kept. A spin of 14 with a limit of 7 is
  // multiplied by 0.5.
  if (v.length2() > max * max) v *= max / v.length();
  b->rb->setAngularVelocity(v);
  b->rb->activate();
}
float PhysicsServer::maxAngularVelocity(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->maxAngularVelocity : 0;
}
void PhysicsServer::setMaxAngularVelocity(BodyId id, float max) {
  Impl::Body* b = impl_->get(id);
  // Only the limit is stored; a body already spinning faster is not slowed by this call.
  if (b && max >= 0) b->maxAngularVelocity = max;
}
Vec3 PhysicsServer::pointVelocity(BodyId id, Vec3 p) const {
  const Impl::Body* b = impl_->get(id);
  if (!b || !p.isFinite()) return {};
  // Linear velocity plus spin crossed with the arm from the centre of mass. Spin (0,2,0) at an arm
  // of (3,0,0) adds (0,0,-6).
  return toVec(b->rb->getVelocityInLocalPoint(toBt(p) - b->rb->getCenterOfMassPosition()));
}

// The library takes only forces and impulses, so the modes that ignore mass are multiplied by it
// first. An acceleration of 2 on a mass of 5 becomes a force of 10. Forces gather until the step;
// impulses change the velocity at once.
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
  // The arm is measured from the centre of mass, not the body's origin. A push whose line misses
  // that centre also spins the body.
  btVector3 rel = toBt(point) - rb->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force:
      rb->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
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
  btMatrix3x3 inertiaWorld = btMatrix3x3::getIdentity();
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    const btMatrix3x3& basis = rb->getWorldTransform().getBasis();
    btVector3 local = rb->getLocalInertia();
    btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
    // Turns the diagonal inertia of the body's frame into world axes, because the torque is given
    // in world axes.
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

// The torque is turned from the body's axes to world axes; addTorque then does the kinematic
// check.
void PhysicsServer::addRelativeTorque(BodyId id, Vec3 localTorque, ForceMode mode) {
  const Impl::Body* b = impl_->get(id);
  if (!b || !localTorque.isFinite()) return;
  addTorque(id, impl_->bodyPose(*b).rotation * localTorque, mode);
}

void PhysicsServer::addExplosionForce(BodyId id, float force, Vec3 centre, float radius,
                                      float upwardsModifier, ForceMode mode) {
  Impl& m = *impl_;
  Impl::Body* b = m.get(id);
  if (!b || b->kinematic || !std::isfinite(force) || !centre.isFinite() || !std::isfinite(radius) ||
      radius < 0 || !std::isfinite(upwardsModifier))
    return;
  // The body's point nearest the centre, over its solid colliders (its centre of mass if none).
  Vec3 nearest = toVec(b->rb->getCenterOfMassPosition());
  // Starting at infinity lets the first solid collider replace the centre of mass, even when it
  // lies farther away.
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
  // The push fades linearly: at distance 4 of radius 10 it is 0.6 of the force, and at the edge it
  // is zero. A radius of zero means no limit and no fading.
  float falloff = radius > 0 ? 1 - dist / radius : 1;
  // Lowering the centre tilts the push upwards. Only the direction changes; distance and falloff
  // still use the real centre.
  Vec3 dir = nearest - (centre - Vec3::up() * upwardsModifier);
  Vec3 unit = dir.normalized();
  // When the point coincides with the lowered centre there is no direction, so the push goes
  // straight up.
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
  b->rb->activate();
}
float PhysicsServer::mass(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->mass : 0;
}
void PhysicsServer::setMass(BodyId id, float mass) {
  Impl::Body* b = impl_->get(id);
  if (!b || !finitePositive(mass)) return;
  b->mass = mass;
  // No rebuild is needed, as the automatic centre of mass depends on volumes and not on mass; the
  // inertia is computed anew.
  impl_->applyMass(*b);
}
Vec3 PhysicsServer::centerOfMass(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->com : Vec3{};
}
void PhysicsServer::setCenterOfMass(BodyId id, Vec3 local) {
  Impl::Body* b = impl_->get(id);
  if (!b || !local.isFinite()) return;
  // From now on rebuilds keep this centre instead of averaging the colliders, until
  // resetCenterOfMass.
  b->comAuto = false;
  // The pose is read with the old com and written back with the new one, so the body's origin
  // stays put while the library's transform moves.
  Pose pose = impl_->bodyPose(*b);
  b->com = local;
  b->rb->setWorldTransform(impl_->bodyTransformFor(*b, pose));
  b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
  impl_->rebuildBody(static_cast<int>(id.index));
}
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
  // The new factors only limit later pushes, so spin already present on a frozen axis is removed
  // here.
  btVector3 w = b->rb->getAngularVelocity() * b->rb->getAngularFactor();
  b->rb->setAngularVelocity(w);
}
uint8_t PhysicsServer::frozenPosition(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->freezePosition : 0;
}
void PhysicsServer::setFrozenPosition(BodyId id, uint8_t axes) {
  Impl::Body* b = impl_->get(id);
  if (!b) return;
  b->freezePosition = axes & kAxisAll;
  impl_->applyMass(*b);
  b->rb->setLinearVelocity(b->rb->getLinearVelocity() * b->rb->getLinearFactor());
}
bool PhysicsServer::isSleeping(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b && !b->kinematic && b->rb->getActivationState() == ISLAND_SLEEPING;
}
void PhysicsServer::sleep(BodyId id) {
  Impl::Body* b = impl_->get(id);
  // A body that may not sleep is left alone; its never-sleep state would ignore the plain setter
  // below anyway.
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
    // The forced setter is needed to leave the never-sleep state, and the cleared timer makes the
    // body earn its sleep from the start.
    b->rb->forceActivationState(allowed ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    b->rb->setDeactivationTime(0);
  }
}
void PhysicsServer::setSleepThresholds(BodyId id, float linear, float angular) {
  Impl::Body* b = impl_->get(id);
  if (!b || !(linear >= 0) || !(angular >= 0) || !std::isfinite(linear) || !std::isfinite(angular))
    return;
  b->rb->setSleepingThresholds(linear, angular);
}
uint64_t PhysicsServer::bodyOwner(BodyId id) const {
  const Impl::Body* b = impl_->get(id);
  return b ? b->owner : 0;
}
void PhysicsServer::setBodyOwner(BodyId id, uint64_t owner) {
  if (Impl::Body* b = impl_->get(id)) b->owner = owner;
}
void PhysicsServer::bodyColliders(BodyId id, std::vector<ColliderId>& out) const {
  // Cleared before the lookup, so an unknown id gives an empty list and not the caller's old
  // contents.
  out.clear();
  if (const Impl::Body* b = impl_->get(id))
    for (int c : b->colliders)
      out.push_back(impl_->colliderId(c));
}

}  // namespace wf
