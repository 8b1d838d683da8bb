/*
 * Lets the player carry, throw and drop loose bodies while the use control is held. onUpdate casts
 * a ray from the camera and ties the body it hits to a kinematic anchor with a spring; the
 * DragObject routine then moves that anchor along the look direction every frame. The carry ends
 * when stillCarrying fails, on a throw, when the body lags too far behind, or through DropObject
 * on contact with the player. dragState keeps a second grab from starting meanwhile.
 */
#include "player/dragging.h"

#include <cmath>

#include "combat/weapons.h"
#include "engine/audio/audio_components.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"

namespace wf {

namespace {

float nowSeconds() {
  return static_cast<float>(time().time);
}

template <class T>
Handle<T> handleOn(SceneObject& o) {
  T* c = o.getComponent<T>();
  return c ? Handle<T>(*c) : Handle<T>();
}

}  // namespace

void DragRigidbody::onCreate() {
  FPSWalkerComponent = handleOn<FPSRigidBodyWalker>(object());
  FPSPlayerComponent = handleOn<FPSPlayer>(object());
  InputComponent = handleOn<InputControl>(object());
  reachDistanceAmt = reachDistance;
  if (FPSRigidBodyWalker* w = FPSWalkerComponent.get()) {
    CapsuleCollider* c = w->capsule.get();
    // The capsule's present height is used if there is one. With a reach of 3, a height of 2 and a
    // playerHeightMod of 0.5, the reach becomes 3 / 0.75 = 4. The test below keeps the divisor
    // above zero.
    float h = c ? c->height : w->standingCapsuleheight;
    // A taller or shorter player reaches as far relative to its own size.
    if (h > 0 && w->playerHeightMod < h)
      reachDistanceAmt = reachDistance / (1 - w->playerHeightMod / h);
  }
}

Vec3 DragRigidbody::lookDirection() const {
  FPSPlayer* p = FPSPlayerComponent.get();
  SceneObject* cam = mainCamTransform.get();
  CameraControl* cc = p ? p->CameraControlComponent.get() : nullptr;
  Vec3 fwd = cam ? cam->transform().forward() : transform().forward();
  if (cc && cc->thirdPersonActive) return fwd;
  // The weapon's look direction follows the view; it stays the fixed default until a weapon
  // keeps it current, so the camera's forward stands in for it then.
  WeaponBehavior* w = p ? p->currentWeapon() : nullptr;
  if (w && (w->weaponLookDirection - Vec3{0, 0, 1}).length() > 1e-4f) return w->weaponLookDirection;
  return fwd;
}

float DragRigidbody::reach() const {
  FPSPlayer* p = FPSPlayerComponent.get();
  CameraControl* cc = p ? p->CameraControlComponent.get() : nullptr;
  // The ray starts at the camera, so the distance the camera is zoomed back is added to keep the
  // same reach from the player.
  return reachDistanceAmt + (cc ? cc->zoomDistance : 0);
}

void DragRigidbody::onUpdate() {
  FPSPlayer* p = FPSPlayerComponent.get();
  InputControl* in = InputComponent.get();
  if (!p || !in) return;
  if (!mainCamTransform) mainCamTransform = p->mainCamTransform;
  SceneObject* cam = mainCamTransform.get();
  float t = nowSeconds();
  if (!in->useHold || dragState || p->pressButtonUpState || p->zoomed || p->hitPoints < 1 || !cam)
    return;
  // Use must have been down for 0.3 seconds, so a short tap never grabs, and as long must have
  // passed since its last release.
  if (t - p->usePressTime < 0.3f || t - p->useReleaseTime < 0.3f) return;
  dragDirRayCast = lookDirection();
  Vec3 origin = cam->transform().position();
  auto hit = Physics::raycast(origin, dragDirRayCast, reach(), static_cast<uint32_t>(layersToDrag));
  if (!hit) {
    // Nothing in reach: no grab until the control is let go and pressed again.
    p->pressButtonUpState = true;
    p->useReleaseTime = -8;
    return;
  }
  Rigidbody* body = hit->rigidbody.get();
  // A kinematic body does not answer to the spring's force, so it could not be carried.
  if (!body || body->isKinematic) return;
  SpringJoint* joint = springJoint.get();
  // One anchor is made at the first grab and kept; later grabs only connect another body to it.
  if (!joint) {
    SceneObject& anchor = world().createObject("Rigidbody dragger");
    Rigidbody& kin = anchor.addComponent<Rigidbody>();
    kin.isKinematic = true;
    kin.setKinematic(true);
    joint = &anchor.addComponent<SpringJoint>();
    springJoint = Handle<SpringJoint>(*joint);
  }
  SceneObject& anchor = joint->object();
  // The anchor must be in place before the joint's anchor is set, since inverseTransformPoint
  // works in its frame.
  anchor.transform().setPosition(hit->point);
  if (Rigidbody* kin = anchor.getComponent<Rigidbody>()) kin->movePosition(hit->point);
  joint->setConnectedBody(body);
  if (attachToCenterOfMass) {
    Vec3 com = body->object().transform().position() +
               transform().rotation() *
                   (body->worldCenterOfMass() - body->object().transform().position());
    joint->setAnchor(anchor.transform().inverseTransformPoint(com));
  } else {
    joint->setAnchor(Vec3{});
  }
  // The grab point on the body holds the spring's other end.
  joint->setConnectedAnchor(body->object().transform().inverseTransformPoint(hit->point));
  joint->setSpring(spring);
  joint->setDamper(damper);
  joint->setMaxDistance(distance);
  carried = Handle<Rigidbody>(*body);
  ++grabs;
  // The distance at which the ray hit becomes the distance at which the body is held.
  startRoutine("DragObject", DragObject(hit->distance));
}

bool DragRigidbody::stillCarrying(float now) const {
  FPSPlayer* p = FPSPlayerComponent.get();
  InputControl* in = InputComponent.get();
  SpringJoint* joint = springJoint.get();
  // A fresh press of use also ends the carry, because it brings the time since the press back
  // under 0.3 seconds.
  return p && in && joint && joint->getConnectedBody() && in->useHold &&
         now - p->usePressTime > 0.3f && !p->zoomed && p->hitPoints > 0;
}

Routine DragRigidbody::DragObject(float dist) {
  SpringJoint* joint = springJoint.get();
  Rigidbody* body = joint ? joint->getConnectedBody().get() : nullptr;
  if (!body) co_return;
  // The body's own drag is saved only when no drag is under way, so the carrying values set below
  // are never stored as the ones to restore.
  if (!dragState) {
    oldDrag = body->drag;
    oldAngularDrag = body->angularDrag;
    dragState = true;
  }
  if (!body->useGravity) {
    // A floating body wakes with its own sound, pitched a little by chance.
    auto* src = body->object().getComponent<AudioSource>();
    if (src && src->enabled()) {
      // Scaled with time: at half speed the pitch falls between 0.375 and 0.5.
      src->pitch = random::range(0.75f * timeScale(), timeScale());
      src->play();
    }
    body->setUseGravity(true);
  }
  body->setDrag(drag);
  body->setAngularDrag(angularDrag);
  while (stillCarrying(nowSeconds())) {
    // Fetched again on each pass because objects can go away during the wait for the next frame;
    // stillCarrying has just checked them.
    joint = springJoint.get();
    body = joint->getConnectedBody().get();
    FPSPlayer* p = FPSPlayerComponent.get();
    SceneObject* cam = mainCamTransform.get();
    if (!cam) break;
    dragDirRay = lookDirection();
    Vec3 camPos = cam->transform().position();
    Vec3 target = camPos + dragDirRay * dist;
    SceneObject& anchor = joint->object();
    anchor.transform().setPosition(target);
    if (Rigidbody* kin = anchor.getComponent<Rigidbody>()) kin->movePosition(target);
    InputControl* in = InputComponent.get();
    if (in->firePress) {
      float mass = body->mass;
      // The impulse grows with mass, so bodies of mass 1 and up leave at the same speed,
      // throwForce. Lighter ones count as 0.5: a mass of 0.25 leaves at twice that speed.
      float impulse = throwForce * (mass < 1 ? 0.5f : mass);
      CameraControl* cc = p->CameraControlComponent.get();
      Vec3 dir = cc && cc->thirdPersonActive ? cam->transform().forward() : lookDirection();
      body->addForceAtPosition(dir * impulse, target, ForceMode::Impulse);
      // The press throws; it is not also a shot.
      if (WeaponBehavior* w = p->currentWeapon()) w->shootStartTime = nowSeconds();
      ++throws;
      break;
    }
    // Lets go of a body that is stuck or left behind: with a reach of 3 the limit is 4.2 from the
    // camera.
    if ((body->object().transform().position() - camPos).length() > reach() * 1.4f) break;
    if (FPSRigidBodyWalker* w = FPSWalkerComponent.get()) w->holdingObject = true;
    co_await nextFrame();
  }
  joint = springJoint.get();
  // A body still connected is dropped here, after a throw too, so a throw also counts in drops. If
  // DropObject has already run on contact, the body is disconnected and only the walker is
  // updated, which keeps the drop from counting twice.
  if (joint && joint->getConnectedBody()) {
    DropObject();
  } else if (FPSRigidBodyWalker* w = FPSWalkerComponent.get()) {
    w->holdingObject = false;
    w->dropTime = nowSeconds();
  }
  dragState = false;
  carried = {};
  // Use must be let go before the next grab; otherwise holding it would pick the body up again at
  // once.
  if (FPSPlayer* p = FPSPlayerComponent.get()) p->pressButtonUpState = true;
}

void DragRigidbody::DropObject() {
  if (FPSRigidBodyWalker* w = FPSWalkerComponent.get()) {
    w->holdingObject = false;
    w->dropTime = nowSeconds();
  }
  SpringJoint* joint = springJoint.get();
  if (joint) {
    if (Rigidbody* body = joint->getConnectedBody().get()) {
      // The drag goes back before the joint is cleared, as the body is reached through the joint.
      body->setDrag(oldDrag);
      body->setAngularDrag(oldAngularDrag);
    }
    joint->clearConnectedBody();
  }
  dragState = false;
  carried = {};
  ++drops;
}

void DragRigidbody::onContactStay(const Contact& contact) {
  if (!dropOnPlayerCollision) return;
  SpringJoint* joint = springJoint.get();
  if (!joint || !contact.rigidbody) return;
  // Only the carried body counts; touching other bodies does not end the carry.
  if (joint->getConnectedBody() == contact.rigidbody) DropObject();
}

}  // namespace wf
