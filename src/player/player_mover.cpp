/*
 * Lets keys jump the player to a marked spot, hand the main camera over to a second camera, or
 * switch to a cinema mode with the player hidden. onStart looks up the player, camera, weapon and
 * body once, and the other methods work through those handles, giving up early when one they need
 * is gone. Both routes to the marked spot, the Insert key and leaving cinema mode, go through
 * MoveToMovePos and then MovePlayer.
 */
#include "player/player_mover.h"

#include "combat/weapons.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_components.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_components.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"

namespace wf {

namespace {

// Prefers the running engine's input and falls back to the current Input when there is no engine.
const Input& keys() {
  Engine* e = Engine::current();
  return e ? e->input() : Input::current();
}

}  // namespace

void MovePlayerAndCamera::onStart() {
  FPSPlayer* p = playerThroughCamera(world());
  if (!p) return;
  playerObj = p->object().handle();
  if (CameraControl* cc = p->CameraControlComponent.get()) {
    mainCamObj = cc->object().handle();
    weaponObj = cc->weaponObj;
  }
  if (FPSRigidBodyWalker* walker = p->FPSWalkerComponent.get())
    bodyObj = walker->PlayerCharacterObj;
}

FPSPlayer* MovePlayerAndCamera::player() const {
  SceneObject* p = playerObj.get();
  return p ? p->getComponent<FPSPlayer>() : nullptr;
}

CameraControl* MovePlayerAndCamera::cameraControl() const {
  SceneObject* cam = mainCamObj.get();
  return cam ? cam->getComponent<CameraControl>() : nullptr;
}

void MovePlayerAndCamera::onUpdate() {
  // Keys are ignored for the first 0.2 seconds of a level.
  if (time().timeSinceLevelLoad() < 0.2) return;
  const Input& in = keys();
  if (in.keyDown("Insert") && movePos) MoveToMovePos();
  if (in.keyDown("Delete") && CinemaCameraObj) ReleaseMainCamera();
  if (in.keyDown("End") && CinemaCameraObj && movePos) ToggleCinemaMode();
}

// Clears zoom, firing and walking input, so that nothing begun before a jump or a mode switch
// carries on after it.
void MovePlayerAndCamera::cancelPlayerActions() {
  FPSPlayer* p = player();
  if (!p) return;
  p->zoomed = false;
  if (WeaponBehavior* w = p->currentWeapon()) {
    w->CancelWeaponPull(true);
    w->shooting = false;
  }
  if (FPSRigidBodyWalker* walker = p->FPSWalkerComponent.get()) {
    walker->inputX = walker->inputY = 0;
    walker->cancelSprint = true;
  }
}

void MovePlayerAndCamera::MoveToMovePos() {
  SceneObject* spot = movePos.get();
  FPSPlayer* p = player();
  if (!spot || !p) return;
  // The spot marks the floor while the player's position is the capsule's centre, so the target is
  // raised by half the height: a capsule 2 high goes up by 1. Without a capsule the lift stays at
  // 1.
  float half = 1;
  if (FPSRigidBodyWalker* walker = p->FPSWalkerComponent.get()) {
    if (CapsuleCollider* c = walker->capsule.get()) half = c->height * 0.5f;
  }
  MovePlayer(spot->transform().position() + Vec3{0, half, 0}, moveCamYaw, moveCamPitch);
}

void MovePlayerAndCamera::MovePlayer(Vec3 position, float camYaw, float camPitch) {
  SceneObject* p = playerObj.get();
  FPSPlayer* fp = player();
  // An inactive player is not moved, so callers must activate it first.
  if (!p || !fp || !p->activeInHierarchy()) return;
  cancelPlayerActions();
  SmoothMouseLook* look = fp->MouseLookComponent.get();
  // No glide or sway from the jump: the view is simply there.
  if (look) look->playerMovedTime = static_cast<float>(time().time);
  if (auto* body = p->getComponent<Rigidbody>()) {
    body->movePosition(position);
    // Clears the velocity so the player doesn't arrive still carrying the speed from before the
    // jump.
    body->setVelocity({});
  }
  p->transform().setPosition(position);
  // A yaw of 0 means the view is kept as it is, and the pitch is then ignored too. Otherwise the
  // view takes yaw and pitch while the player's body takes only the yaw, so it stays upright.
  if (camYaw != 0 && look) {
    look->rotationX = camYaw;
    look->rotationY = camPitch;
    look->recoilX = look->recoilY = 0;
    look->horizontalDelta = 0;
    look->transform().setRotation(Quat::euler({-camPitch, camYaw, 0}));
    p->transform().setRotation(Quat::euler({0, camYaw, 0}));
  }
  ++moves;
}

void MovePlayerAndCamera::viewFromCinemaCamera() {
  SceneObject* cinema = CinemaCameraObj.get();
  SceneObject* cam = mainCamObj.get();
  if (!cinema || !cam) return;
  cam->transform().setPosition(cinema->transform().position());
  cam->transform().setRotation(cinema->transform().rotation());
  Camera* from = cinema->getComponent<Camera>();
  Camera* to = cam->getComponent<Camera>();
  if (from && to) to->fieldOfView = from->fieldOfView;
}

void MovePlayerAndCamera::ReleaseMainCamera() {
  CameraControl* cc = cameraControl();
  if (!cc) return;
  mainCameraReleased = !mainCameraReleased;
  // CameraControl is disabled while the camera is released so that its updates can't move the
  // camera off the borrowed view.
  cc->setEnabled(!mainCameraReleased);
  if (mainCameraReleased) {
    viewFromCinemaCamera();
  } else {
    cc->transform().setLocalPosition({});
    cc->transform().setLocalRotation({});
  }
}

void MovePlayerAndCamera::ToggleCinemaMode() {
  FPSPlayer* fp = player();
  CameraControl* cc = cameraControl();
  SceneObject* p = playerObj.get();
  // All three are checked before the flag flips, so cinemaMode can't change without the scene
  // changing with it.
  if (!fp || !cc || !p) return;
  cinemaMode = !cinemaMode;
  bool shown = !cinemaMode;
  if (SceneObject* hud = fp->canvasObj.get()) hud->setActive(shown);
  if (SceneObject* weapons = weaponObj.get()) weapons->setActive(shown);
  if (SceneObject* body = bodyObj.get()) body->setActive(shown);
  cc->setEnabled(shown);
  if (SmoothMouseLook* look = fp->MouseLookComponent.get()) look->setEnabled(shown);
  if (cinemaMode) {
    cancelPlayerActions();
    p->setActive(false);
    viewFromCinemaCamera();
  } else {
    // The player must be active again before MoveToMovePos, because MovePlayer refuses an inactive
    // one. Leaving cinema mode therefore puts the player at the marked spot, not where the mode
    // was entered.
    p->setActive(true);
    cc->transform().setLocalPosition({});
    cc->transform().setLocalRotation({});
    cancelPlayerActions();
    MoveToMovePos();
  }
}

}  // namespace wf
