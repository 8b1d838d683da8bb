/*
 * Keeps the camera's parent at the player's eye and drives the level's two kinematic movers. The
 * camera follows in the late update, while platform and lift step with the physics and move
 * through their Rigidbody. The registration at the end adds these classes and the field-only ones
 * to the global registry.
 */
#include "player/player_stubs.h"

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "player/fps_walker.h"

namespace wf {

void CameraControl::onLateUpdate() {
  SceneObject* player = playerObj.get();
  SceneObject* parent = transform().parent();
  if (!player || !parent) return;
  auto* walker = player->getComponent<FPSRigidBodyWalker>();
  // A player without a walker gets a fixed eye height of 0.9 and no lean.
  float eye = walker ? walker->midPos : 0.9f;
  Vec3 lean = walker ? player->transform().right() * walker->leanPos : Vec3{};
  parent->transform().setPosition(player->transform().position() + Vec3{0, eye, 0} + lean);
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
  // Until onStart has stored the start height, pointA.y is still its default, so no step may use
  // it.
  if (!b || !body || !hasStarted()) return;
  Vec3 p = transform().position();
  float top = b->transform().position().y;
  if (p.y >= top) direction = -1;
  if (p.y <= pointA.y) direction = 1;
  // At speed 1 a step of 0.02 s moves the lift 0.02. The ends are checked before the move, so it
  // can pass one by up to a step before it turns.
  p.y += direction * speed * fixedDeltaTime();
  body->movePosition(p);
}

void registerPlayerStubs() {
  auto& r = ClassRegistry::global();
  r.add<Ironsights>();
  r.add<CameraControl>();
  r.add<MainMenu>();
  r.add<DragRigidbody>();
  r.add<WeaponPivot>();
  r.add<GunSway>();
  r.add<Footsteps>();
  r.add<PlayerCharacter>();
  r.add<MovingPlatform>();
  r.add<MovingElevator>();
}

}  // namespace wf
