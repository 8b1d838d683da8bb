// Joints of the physics server: springs pulled by hand each step and limb joints solved by the
// library.
#include "engine/physics/server/server_impl.h"

namespace wf {

using namespace physics_detail;

// Rewrites the constraint's frames from the stored ones. Those are relative to the object's pose,
// while the library's body origin is the centre of mass, so com is subtracted first: with com (0,
// 1, 0), an anchor at (0, 1.5, 0) becomes (0, 0.5, 0). Without a connected body, frameConnected is
// used as it stands. The constraint must already exist.
void PhysicsServer::Impl::refreshJoint(Joint& j) {
  const Body* own = get(j.desc.body);
  const Body* other = get(j.desc.connectedBody);
  if (!own) return;
  btTransform inOwn = translation(toBt(-own->com)) * toBt(j.frameOwn);
  btTransform inOther = toBt(j.frameConnected);
  if (other) inOther = translation(toBt(-other->com)) * inOther;
  // The connected side goes first because createCharacterJoint passes it as the constraint's first
  // body; swapping the two would swap the frames.
  j.constraint->setFrames(inOther, inOwn);
  // Nothing to solve between two bodies that only follow their objects.
  j.constraint->setEnabled(!(own->kinematic && (!other || other->kinematic)));
}

// Equal linear limits of zero lock the two anchors together, leaving only rotation free within the
// given angles.
void PhysicsServer::Impl::applyLimits(btGeneric6DofSpring2Constraint& c, const JointLimits& l) {
  constexpr float r = kDegToRad;
  c.setLinearLowerLimit(btVector3(0, 0, 0));
  c.setLinearUpperLimit(btVector3(0, 0, 0));
  // The library measures the connected frame against ours: the other way round.
  c.setAngularLowerLimit(btVector3(-l.highTwist * r, -l.swing1 * r, -l.swing2 * r));
  // Negating the twist range also swaps its ends: low -20 and high 70 become lower -70 and upper
  // 20. The swings are symmetric, so their sign does not matter.
  c.setAngularUpperLimit(btVector3(-l.lowTwist * r, l.swing1 * r, l.swing2 * r));
}

bool PhysicsServer::Impl::checkLimits(const JointLimits& l, std::string* error) {
  // This has to come first: comparisons with NaN are false, so a NaN limit would pass the range
  // checks below.
  if (!std::isfinite(l.lowTwist) || !std::isfinite(l.highTwist) || !std::isfinite(l.swing1) ||
      !std::isfinite(l.swing2))
    return refuse(error, "joint limits are not finite");
  // Equal ends are allowed and leave the twist a single angle.
  if (l.lowTwist < -180 || l.highTwist > 180 || l.lowTwist > l.highTwist)
    return refuse(error, format("joint twist limits must run low to high within -180 to 180 "
                                "(got %g to %g)",
                                l.lowTwist, l.highTwist));
  // swing1 sits on the middle axis of the constraint's XYZ rotation order, and a middle Euler
  // angle only spans -90 to 90, hence a tighter bound than swing2 has.
  if (l.swing1 < 0 || l.swing1 > 90)
    return refuse(error, format("joint swing1 limit must be 0 to 90 (got %g)", l.swing1));
  if (l.swing2 < 0 || l.swing2 > 180)
    return refuse(error, format("joint swing2 limit must be 0 to 180 (got %g)", l.swing2));
  return true;
}

// Builds a right-handed frame with x along axis, y the part of swingAxis square to it, and z their
// cross product. The axis must not be zero, which createCharacterJoint checks; swingAxis may be
// zero or parallel. For axis (0, 2, 0) and swingAxis (0, 1, 0) nothing is left of y, so it falls
// back to (1, 0, 0) and z becomes (0, 0, -1).
Quat PhysicsServer::Impl::jointFrame(Vec3 axis, Vec3 swingAxis) {
  btVector3 x = toBt(axis).normalized();
  btVector3 y = toBt(swingAxis);
  y -= x * x.dot(y);
  if (y.length2() < 1e-8f) {
    // Any square direction will do.
    y = std::abs(x.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0);
    // The 0.9 test picks a world axis far enough from x that at least about 0.43 of its length
    // remains here, so the normalize below is well defined.
    y -= x * x.dot(y);
  }
  y.normalize();
  btVector3 z = x.cross(y);
  // The constructor takes rows, so x, y and z end up as the columns.
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  btQuaternion q;
  basis.getRotation(q);
  return toQuat(q).normalized();
}

// Pulls the two bodies of a spring joint together or pushes them apart with equal and opposite
// forces at the anchors. Character joints are left to the solver, and a joint lacking either body
// is skipped. dt must be above zero, since it is divided by below.
void PhysicsServer::Impl::applySprings(float dt) {
  for (Joint& j : joints) {
    if (j.character) continue;
    Body* a = get(j.desc.body);
    Body* b = get(j.desc.connectedBody);
    if (!a || !b) continue;
    btRigidBody* ra = a->rb.get();
    btRigidBody* rbB = b->rb.get();
    Vec3 pa = bodyPose(*a).transformPoint(j.desc.anchor);
    Vec3 pb = bodyPose(*b).transformPoint(j.desc.connectedAnchor);
    btVector3 d = toBt(pb - pa);
    float len = d.length();
    // Between minDistance and maxDistance the spring is slack. With a range of 1 to 3, a length of
    // 5 gives 2 (pull), 0.5 gives -0.5 (push) and 2 gives 0, in which case the damper does not act
    // either.
    float stretch = 0;
    if (len > j.desc.maxDistance)
      stretch = len - j.desc.maxDistance;
    else if (len < j.desc.minDistance)
      stretch = len - j.desc.minDistance;
    // The length test also protects the division below: coinciding anchors have no direction.
    if (stretch == 0 || len < 1e-6f) continue;
    btVector3 dir = d / len;
    btVector3 relA = toBt(pa) - ra->getCenterOfMassPosition();
    btVector3 relB = toBt(pb) - rbB->getCenterOfMassPosition();
    // Positive when the anchors move apart along dir, so the damper term then adds to the pull.
    float closing =
        (rbB->getVelocityInLocalPoint(relB) - ra->getVelocityInLocalPoint(relA)).dot(dir);
    // An explicit spring stiffer than the step can follow would blow up; keep it below that.
    float invMass = ra->getInvMass() + rbB->getInvMass();
    if (invMass <= 0) continue;
    float effMass = 1 / invMass;
    // With two bodies of mass 2 the effective mass is 1; at dt 0.02 the spring is capped at 2500
    // and the damper at 50.
    float k = std::min(j.desc.spring, effMass / (dt * dt));
    float c = std::min(j.desc.damper, effMass / dt);
    btVector3 force = dir * (k * stretch + c * closing);
    // A body with zero inverse mass takes no force but still anchors the other end. The others are
    // woken first, because a sleeping body would not move under the force.
    if (ra->getInvMass() > 0) {
      ra->activate();
      ra->applyForce(force, relA);
    }
    if (rbB->getInvMass() > 0) {
      rbB->activate();
      rbB->applyForce(-force, relB);
    }
  }
}

// Checks everything before emplace, so a refusal leaves no joint behind. The connected body is not
// required: applySprings passes over the joint until setConnectedBody supplies one.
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
  JointId id = m.joints.emplace();
  m.joints[id.index].desc = d;
  return id;
}
void PhysicsServer::destroyJoint(JointId id) {
  Impl::Joint* j = impl_->get(id);
  if (!j) return;
  if (j->constraint) {
    // The world holds a raw pointer to the constraint, so it must be removed there before it is
    // freed.
    if (j->inWorld) impl_->world.removeConstraint(j->constraint.get());
    j->constraint.reset();
  }
  impl_->joints.erase(id);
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
  // The stored id can outlive its body, so it is looked up again and an empty id is returned once
  // the body is gone.
  return j && impl_->get(j->desc.connectedBody) ? j->desc.connectedBody : BodyId{};
}
void PhysicsServer::setConnectedBody(JointId id, BodyId body) {
  Impl::Joint* j = impl_->get(id);
  if (!j || j->character) return;
  // An unknown body disconnects the joint instead of leaving the old one attached.
  j->desc.connectedBody = impl_->get(body) ? body : BodyId{};
  if (Impl::Body* b = impl_->get(body)) b->rb->activate(true);
}
SpringParams PhysicsServer::jointParams(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j ? static_cast<const SpringParams&>(j->desc) : SpringParams{};
}
// Takes the parameters one by one: good values are stored even when others are refused, and false
// is returned with the refused names. A negative spring and a NaN damper give "spring joint
// refused spring, damper" while the anchors still change.
bool PhysicsServer::setJointParams(JointId id, const SpringParams& p, std::string* error) {
  Impl::Joint* j = impl_->get(id);
  if (!j) return refuse(error, "the joint does not exist");
  if (j->character) return refuse(error, "a character joint has no spring parameters");
  std::string refused;
  auto take = [&](auto& field, const auto& value, bool ok, const char* name) {
    if (ok) {
      field = value;
    } else {
      refused += refused.empty() ? name : std::string(", ") + name;
    }
  };
  auto distance = [](float v) { return std::isfinite(v) && v >= 0; };
  SpringParams& d = j->desc;
  take(d.anchor, p.anchor, p.anchor.isFinite(), "anchor");
  take(d.connectedAnchor, p.connectedAnchor, p.connectedAnchor.isFinite(), "connected anchor");
  take(d.spring, p.spring, distance(p.spring), "spring");
  take(d.damper, p.damper, distance(p.damper), "damper");
  take(d.minDistance, p.minDistance, distance(p.minDistance), "minimum distance");
  take(d.maxDistance, p.maxDistance, distance(p.maxDistance), "maximum distance");
  if (refused.empty()) return true;
  return refuse(error, "spring joint refused " + refused);
}

void PhysicsServer::Impl::placeJoint(Joint& j) {
  if (!j.constraint) return;
  const Body* own = get(j.desc.body);
  const Body* other = get(j.desc.connectedBody);
  // At least one end has to be dynamic for the constraint to belong in the world. Comparing with
  // inWorld makes repeated calls harmless: it is added or removed only on a change.
  const bool simulated = own && (!own->kinematic || (other && !other->kinematic));
  if (simulated == j.inWorld) return;
  // The library's flag asks whether to disable collisions between the linked bodies, so
  // enableCollision is inverted.
  if (simulated)
    world.addConstraint(j.constraint.get(), !j.limb.enableCollision);
  else
    world.removeConstraint(j.constraint.get());
  j.inWorld = simulated;
}

JointId PhysicsServer::createCharacterJoint(const CharacterJointDesc& d, std::string* error) {
  Impl& m = *impl_;
  Impl::Body* own = m.get(d.body);
  if (!own) return refuse(error, "character joint body does not exist"), JointId{};
  Impl::Body* other = nullptr;
  // An empty id ties the body to the world, but an id that is set and does not resolve is an
  // error.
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
  JointId id = m.joints.emplace();
  Impl::Joint& j = m.joints[id.index];
  j.character = true;
  j.desc = SpringJointDesc{};
  // The body ids are copied into desc as well, because jointBody, connectedBody, refreshJoint and
  // placeJoint read them from there for both kinds of joint.
  j.desc.body = d.body;
  j.desc.connectedBody = other ? d.connectedBody : BodyId{};
  j.desc.anchor = d.anchor;
  j.limb = d;
  j.frameOwn = {d.anchor, Impl::jointFrame(d.axis, d.swingAxis)};
  // Zero turn is the pose the two have now.
  Pose ownPose = m.bodyPose(*own);
  Pose world{ownPose.transformPoint(j.frameOwn.position),
             (ownPose.rotation * j.frameOwn.rotation).normalized()};
  if (other) {
    Pose otherPose = m.bodyPose(*other);
    // The same world pose expressed in the other body's space: both frames coincide now, so the
    // angles start at zero.
    j.frameConnected = {otherPose.inverseTransformPoint(world.position),
                        (otherPose.rotation.inverse() * world.rotation).normalized()};
  } else {
    j.frameConnected = world;
  }
  btRigidBody& a = other ? *other->rb : m.worldAnchor;
  // The identity frames are placeholders; refreshJoint below writes the real ones before
  // placeJoint can add the constraint to the world.
  j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
      a, *own->rb, btTransform::getIdentity(), btTransform::getIdentity(), RO_XYZ);
  Impl::applyLimits(*j.constraint, d.limits);
  // Limbs must not stretch when a body lands hard: stiff position correction, more passes.
  for (int axis = 0; axis < 3; ++axis)
    j.constraint->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
  j.constraint->setOverrideNumSolverIterations(20);
  m.refreshJoint(j);
  m.placeJoint(j);
  own->rb->activate(true);
  if (other) other->rb->activate(true);
  return id;
}
bool PhysicsServer::isCharacterJoint(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j && j->character;
}
JointLimits PhysicsServer::jointLimits(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  return j && j->character ? j->limb.limits : JointLimits{};
}
bool PhysicsServer::setJointLimits(JointId id, const JointLimits& limits, std::string* error) {
  Impl::Joint* j = impl_->get(id);
  if (!j || !j->character) return refuse(error, "not a character joint");
  if (!Impl::checkLimits(limits, error)) return false;
  j->limb.limits = limits;
  Impl::applyLimits(*j->constraint, limits);
  // A sleeping body would stay in its old pose and ignore the new limits.
  if (Impl::Body* b = impl_->get(j->desc.body)) b->rb->activate(true);
  return true;
}
Vec3 PhysicsServer::jointAngles(JointId id) const {
  const Impl::Joint* j = impl_->get(id);
  if (!j || !j->character) return {};
  // Recomputes the angles from the current body poses; otherwise they would date from the last
  // time the library updated them.
  j->constraint->calculateTransforms();
  // Converts radians to degrees and undoes the sign flip made in applyLimits: 0.5 rad reads as
  // about -28.6 degrees.
  constexpr float d = -1 / kDegToRad;
  return {j->constraint->getAngle(0) * d, j->constraint->getAngle(1) * d,
          j->constraint->getAngle(2) * d};
}

}  // namespace wf
