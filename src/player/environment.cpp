#include "player/environment.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "player/fps_walker.h"

namespace wf {

namespace {

FPSRigidBodyWalker* walkerOf(Collider& other) {
  for (SceneObject* o = &other.object(); o; o = o->transform().parent()) {
    if (auto* w = o->getComponent<FPSRigidBodyWalker>()) return w;
  }
  return nullptr;
}

}  // namespace

void WaterZone::onTriggerEnter(Collider& other) {
  if (FPSRigidBodyWalker* w = walkerOf(other)) {
    if (!w->inWater) w->swimStartTime = static_cast<float>(time().time);
    w->inWater = true;
    w->swimming = true;
    w->falling = false;
  }
}

void WaterZone::onTriggerStay(Collider& other) {
  onTriggerEnter(other);
}

void WaterZone::onTriggerExit(Collider& other) {
  if (FPSRigidBodyWalker* w = walkerOf(other)) {
    w->inWater = w->swimming = w->holdingBreath = w->belowWater = false;
  }
}

void MovingPlatform::onPhysicsStep() {
  SceneObject* a = pointA.get();
  SceneObject* b = pointB.get();
  auto* body = getComponent<Rigidbody>();
  if (!a || !b || !body) return;
  Vec3 p = transform().position();
  float za = a->transform().position().z, zb = b->transform().position().z;
  if (p.z >= std::max(za, zb)) direction = za > zb ? 1.0f : -1.0f;
  if (p.z <= std::min(za, zb)) direction = za > zb ? -1.0f : 1.0f;
  // direction +1 travels toward the higher end
  p.z += direction * speed * fixedDeltaTime();
  body->movePosition(p);
}

void MovingElevator::onStart() {
  pointA = transform().position();
}

void MovingElevator::onPhysicsStep() {
  SceneObject* b = pointB.get();
  auto* body = getComponent<Rigidbody>();
  if (!b || !body || !hasStarted()) return;
  Vec3 p = transform().position();
  float top = b->transform().position().y;
  if (p.y >= top) direction = -1;
  if (p.y <= pointA.y) direction = 1;
  p.y += direction * speed * fixedDeltaTime();
  body->movePosition(p);
}

}  // namespace wf
