/*
 * Turns trigger contact into climbing state on the player's walker. Both volumes look up the
 * player through the camera when created, but each contact finds the walker again from the
 * touching collider and ignores other objects. The stay handlers set the climbing flags again on
 * each call, and the exit handlers must clear them, or the walker would be left climbing.
 */
#include "player/climbing.h"

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "player/camera_control.h"
#include "player/fps_walker.h"
#include "player/input_control.h"

namespace wf {

SceneObject* findPlayerThroughCamera(World& world) {
  SceneObject* cam = world.findWithTag("MainCamera");
  CameraControl* cc = cam ? cam->getComponent<CameraControl>() : nullptr;
  // A tagged camera without the control is no dead end: the world is searched for one instead.
  if (!cc) cc = world.findComponent<CameraControl>();
  return cc ? cc->playerObj.get() : nullptr;
}

FPSRigidBodyWalker* playerWalkerOf(Collider& other) {
  SceneObject& o = other.object();
  // The tag and the walker must sit on the collider's own object; its parents are not searched.
  if (!o.compareTag("Player")) return nullptr;
  return o.getComponent<FPSRigidBodyWalker>();
}

namespace {
float now() {
  return static_cast<float>(time().time);
}
}  // namespace

// ---- Ladder ------------------------------------------------------------------------------------

void Ladder::onCreate() {
  if (SceneObject* p = findPlayerThroughCamera(world())) {
    playerObj = p->handle();
    if (auto* in = p->getComponent<InputControl>()) InputComponent = Handle<InputControl>(*in);
  }
}

void Ladder::onTriggerStay(Collider& other) {
  FPSRigidBodyWalker* w = playerWalkerOf(other);
  if (!w) return;
  w->climbing = true;
  if (!playClimbingAudio) w->noClimbingSfx = true;
  InputControl* in = InputComponent.get();
  // Covers a ladder that found no player when it was created.
  if (!in) in = other.object().getComponent<InputControl>();
  // Standing still on the rungs with crouch held climbs down; it never latches a crouch.
  if (in && std::abs(w->inputY) < 0.1f && in->crouchHold) w->crouchState = false;
}

void Ladder::onTriggerExit(Collider& other) {
  FPSRigidBodyWalker* w = playerWalkerOf(other);
  if (!w) return;
  w->climbing = false;
  w->landStartTime = now() + 0.25f;  // the next jump waits
  w->jumpBtn = false;
  w->noClimbingSfx = false;
}

// ---- EdgeClimbTrigger --------------------------------------------------------------------------

void EdgeClimbTrigger::onCreate() {
  if (SceneObject* p = findPlayerThroughCamera(world())) playerObj = p->handle();
}

// The pull is a velocity change, so mass does not matter and it adds up: at 0.3, ten calls give 3
// units per second upward before gravity. The box is switched off on exit, not on entry, so the
// pull lasts as long as the player stays inside.
void EdgeClimbTrigger::onTriggerStay(Collider& other) {
  FPSRigidBodyWalker* w = playerWalkerOf(other);
  if (!w) return;
  if (auto* body = other.object().getComponent<Rigidbody>())
    body->addForce({0, upwardPullForce, 0}, ForceMode::VelocityChange);
  w->climbing = true;
  w->noClimbingSfx = true;
  w->inputY = 1;
  w->grounded = true;
  w->jumpBtn = false;
}

void EdgeClimbTrigger::onTriggerExit(Collider& other) {
  FPSRigidBodyWalker* w = playerWalkerOf(other);
  if (!w) return;
  w->climbing = false;
  w->noClimbingSfx = false;
  // Each edge is climbed once.
  if (auto* box = getComponent<BoxCollider>()) box->setEnabled(false);
}

}  // namespace wf
