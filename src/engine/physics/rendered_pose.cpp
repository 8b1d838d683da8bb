#include "engine/physics/rendered_pose.h"

#include "engine/core/object.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"

namespace wf {

Pose renderedPose(const Transform& t) {
  Pose own{t.position(), t.rotation()};
  PhysicsSystem* ps = PhysicsSystem::current();
  if (!ps || ps->interpolatingBodies() == 0) return own;
  // The nearest body up the chain moves the object; only an interpolating one changes the pose.
  for (const Transform* a = &t; a; a = a->parent() ? &a->parent()->transform() : nullptr) {
    const Rigidbody* rb = a->object().getComponent<Rigidbody>();
    if (!rb) continue;
    if (!rb->interpolate) return own;
    Pose body{a->position(), a->rotation()};
    Pose drawn{rb->renderPosition(), rb->renderRotation()};
    Vec3 local = body.inverseTransformPoint(own.position);
    return {drawn.transformPoint(local), drawn.rotation * body.rotation.inverse() * own.rotation};
  }
  return own;
}

}  // namespace wf
