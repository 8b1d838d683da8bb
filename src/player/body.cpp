/*
 * Keeps the player's body models in step with the player in late update. Start-up finds the bones,
 * hangs the guns in the right hand and takes up the current view mode. After that each running
 * frame checks for a mode change, places the models, sets the animator parameters, bends the torso
 * and shows or hides the bow's arrow. The order matters: the torso turn needs the model rotation
 * set by the placement and the arms state chosen with the parameters. The mode and the last shown
 * weapon are remembered, so models are switched on a change and not every frame.
 */
#include "player/body.h"

#include <algorithm>
#include <cmath>

#include "combat/weapons.h"
#include "engine/animation/animator_component.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/scene/skinned_mesh_renderer.h"
#include "player/aiming.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"

namespace wf {

namespace {

// Searches depth first and counts the root itself, so with duplicate names the first one met on
// the way down wins. Returns null when nothing matches.
SceneObject* findNamed(SceneObject& root, std::string_view name) {
  if (root.name() == name) return &root;
  for (SceneObject* c : root.transform().children()) {
    if (SceneObject* hit = findNamed(*c, name)) return hit;
  }
  return nullptr;
}

float now() {
  return static_cast<float>(time().time);
}

}  // namespace

void PlayerCharacter::onStart() {
  Animator* a = anim.get();
  if (!a) {
    a = object().getComponentInChildren<Animator>(true);
    if (a) anim = Handle<Animator>(*a);
  }
  if (!a) return;
  if (SkinnedMeshRenderer* skin = a->object().getComponentInChildren<SkinnedMeshRenderer>(true))
    skin->ensureBones();
  // The bones are looked up by exact name. Only the head is required: without it the set-up stops
  // here, so no gun is hung in the hand and the walker isn't given this body.
  SceneObject& model = a->object();
  SceneObject* head = findNamed(model, "Head");
  if (!head) {
    log::error(
        "<color=red>Player model avatar error:</color> Please check your player character setup "
        "and animator avatar reference.");
    return;
  }
  headBone = head->handle();
  if (SceneObject* b = findNamed(model, "Chest")) chestBone = b->handle();
  if (SceneObject* b = findNamed(model, "Spine")) spineBone = b->handle();
  if (SceneObject* b = findNamed(model, "RightHandSocket")) rightHandBone = b->handle();
  // The guns go in the right hand, with no offset of their own.
  if (ThirdPersonWeapons* tp = weaponModels.get()) {
    if (SceneObject* hand = rightHandBone.get()) {
      for (const ObjectHandle& h : tp->thirdPersonWeaponModels) {
        SceneObject* gun = h.get();
        if (!gun) continue;
        // Parent first, then the local placement, because position and angles are meant relative
        // to the hand. The guns start hidden; showWeaponModels later turns on the one in use.
        gun->transform().setParent(hand, false);
        gun->transform().setLocalPosition({});
        gun->transform().setLocalRotation(Quat::euler(weaponModelParentAngles));
        gun->setActive(false);
      }
      if (SceneObject* arrow = tp->bowArrowModel.get()) {
        arrow->transform().setParent(hand, false);
        arrow->transform().setLocalPosition({});
        arrow->transform().setLocalRotation(Quat::euler(weaponModelParentAngles));
        arrow->setActive(false);
      }
    }
  }
  if (SceneObject* player = playerObj.get()) {
    if (auto* walker = player->getComponent<FPSRigidBodyWalker>())
      walker->PlayerCharacterObj = object().handle();
  }
  CameraControl* cc = nullptr;
  if (FPSPlayer* p = playerThroughCamera(world())) cc = p->CameraControlComponent.get();
  // Taking up the mode now means the first late update sees no change unless the view really
  // switched. With no camera found, it counts as first person.
  tpModeState = cc && cc->thirdPersonActive;
  applyMode(tpModeState);
}

void PlayerCharacter::applyMode(bool thirdPerson) {
  // In first person the full body only throws its shadow; the visible body shows the legs.
  Animator* a = anim.get();
  if (a) {
    for (SkinnedMeshRenderer* r : a->object().getComponentsInChildren<SkinnedMeshRenderer>(true))
      r->shadowsOnly = !thirdPerson;
  }
  if (SceneObject* fp = fpBodyObj.get()) fp->setActive(!thirdPerson && displayVisibleBody);
  modeApplied = true;
  // No slot matches -1, so the next SelectCurrentWeapon runs in full even though the weapon itself
  // hasn't changed.
  lastWeapon = -1;  // the hand's gun shows in third person only
}

// Turns on the model at this index and all others off. An index outside the list, such as -1,
// hides every gun.
void PlayerCharacter::showWeaponModels(int shown) {
  ThirdPersonWeapons* tp = weaponModels.get();
  if (!tp) return;
  for (int i = 0; i < static_cast<int>(tp->thirdPersonWeaponModels.size()); ++i) {
    if (SceneObject* gun = tp->thirdPersonWeaponModels[static_cast<size_t>(i)].get())
      gun->setActive(i == shown);
  }
}

// setParameters calls this only while the arms are relaxed, so a new gun appears after a switch,
// reload or shot pose has ended. The early return keeps the models and the animators' weapon type
// from being set again each frame.
void PlayerCharacter::SelectCurrentWeapon() {
  FPSPlayer* p = playerThroughCamera(world());
  WeaponBehavior* w = p ? p->WeaponBehaviorComponent.get() : nullptr;
  if (!w || w->weaponNumber == lastWeapon) return;
  showWeaponModels(tpModeState ? w->weaponNumber : -1);
  for (Animator* a : {anim.get(), fpBodyAnim.get()}) {
    if (a) a->setInt("WeaponType", w->tpWeaponAnimType);
  }
  lastWeapon = w->weaponNumber;
}

// Puts both bodies at the player's feet. It runs before setParameters, so the bodyAng used here is
// the one worked out in the frame before.
void PlayerCharacter::place(bool thirdPerson, float dt) {
  SceneObject* player = playerObj.get();
  Animator* a = anim.get();
  if (!player || !a) return;
  auto* walker = player->getComponent<FPSRigidBodyWalker>();
  auto* body = player->getComponent<Rigidbody>();
  Vec3 at = body ? body->renderPosition() : player->transform().position();
  // The feet at the bottom of the capsule, whatever its stance height.
  float half = 1;
  if (walker) {
    // Distance from the player's origin down to the capsule's bottom. A height of 2 centred at 0
    // gives 1; a height of 1.2 centred at -0.4 gives 0.6 + 0.4 = 1 as well, so the feet stay put.
    if (CapsuleCollider* c = walker->capsule.get()) half = c->height * 0.5f - c->center.y;
  }
  Vec3 feet = at - Vec3{0, half, 0};
  float yaw = player->transform().eulerAngles().y;
  // The remainder picks the shorter way round: from 170 to -170 the difference of -340 becomes 20.
  // The cap at 1 keeps a long frame from turning past the target.
  bodyAngAmt += std::remainder(bodyAng - bodyAngAmt, 360.0f) * std::min(1.0f, 5 * dt);
  Quat facing = Quat::euler({0, yaw + bodyAngAmt, 0});
  SceneObject& model = a->object();
  model.transform().setPosition(feet);
  model.transform().setLocalScale({tpMeshScale, tpMeshScale, tpMeshScale});
  if (thirdPerson) {
    // In third person the turn is eased, since the whole body is in sight; in first person it is
    // set at once.
    Quat from = model.transform().rotation();
    model.transform().setRotation(slerp(from, facing, std::min(1.0f, slerpSpeed * dt)));
  } else {
    model.transform().setRotation(facing);
  }
  if (SceneObject* fp = fpBodyObj.get()) {
    bool sprinting = walker && walker->sprintActive;
    bool crouched = walker && walker->crouched;
    // Sprinting is asked before crouching. The offsets are negative by default, which moves the
    // body backward along the player's facing. This body follows the plain yaw, without the turn
    // toward the run.
    float back = sprinting ? modelForwardSprint : crouched ? modelForwardCrouch : modelForward;
    Vec3 forward = Quat::euler({0, yaw, 0}) * Vec3{0, 0, 1};
    fp->transform().setPosition(feet + forward * back);
    fp->transform().setRotation(Quat::euler({0, yaw, 0}));
  }
}

// Reads the player's components into move, arms and layer values, then hands them to the
// animators. Missing components fall back to neutral values, so a partly built player still
// animates.
void PlayerCharacter::setParameters(float dt) {
  SceneObject* player = playerObj.get();
  if (!player) return;
  auto* walker = player->getComponent<FPSRigidBodyWalker>();
  auto* fps = player->getComponent<FPSPlayer>();
  auto* input = player->getComponent<InputControl>();
  auto* sights = player->getComponent<Ironsights>();
  WeaponBehavior* w = fps ? fps->WeaponBehaviorComponent.get() : nullptr;
  PlayerWeapons* inv = fps ? fps->PlayerWeaponsComponent.get() : nullptr;
  float t = now();
  float dz = input ? input->deadzone : 0.2f;
  moveInputs = walker ? Vec2{walker->inputX, walker->inputY} : Vec2{};
  float f = std::min(1.0f, dt * inputSmoothingSpeed);
  moveSmoothed = {moveSmoothed.x + (moveInputs.x - moveSmoothed.x) * f,
                  moveSmoothed.y + (moveInputs.y - moveSmoothed.y) * f};
  // The stamp of the current state moves on every frame, so the other one stays at the last frame
  // of its own state.
  if (walker && walker->moving) {
    moveTime = t;
  } else {
    idleTime = t;
  }
  // The larger axis, not the vector's length, so a full diagonal gives 1 and not 1.41.
  forwardSpeedAmt = std::max(std::abs(moveSmoothed.x), std::abs(moveSmoothed.y));
  // Forward and back are tested before the sides, so a diagonal counts as forward or back.
  if (moveInputs.y > dz) {
    moveDir = 1;
  } else if (moveInputs.y < -dz) {
    moveDir = 4;
  } else if (moveInputs.x > dz) {
    moveDir = 3;
  } else if (moveInputs.x < -dz) {
    moveDir = 2;
  } else {
    moveDir = 0;
  }
  bool alive = !fps || fps->hitPoints > 0;
  // The first match wins: death hides all else, being in the air comes before sprinting, and
  // sprinting before crouching. A swimmer is kept out of the airborne state though not grounded.
  if (!alive) {
    moveState = 7;
  } else if (walker && !walker->grounded && !walker->swimming) {
    moveState = 3;
  } else if (walker && walker->sprintActive && forwardSpeedAmt > dz) {
    moveState = 1;
  } else if (walker && walker->crouched) {
    moveState = 2;
  } else if (walker && walker->swimming) {
    moveState = 4;
  } else if (walker && walker->prone) {
    moveState = 6;
  } else {
    moveState = 0;
  }
  // The body turns toward where it runs; aiming, it faces the aim.
  bool aiming = fps && fps->zoomed;
  // Strafing alone, without sprinting, doesn't turn the body; it needs more than half forward or
  // back input.
  bool turnToMove = !aiming && walker && walker->moving &&
                    (walker->sprintActive || std::abs(moveInputs.y) > 0.5f);
  bodyAng = 0;
  if (turnToMove) {
    float x = moveInputs.x, y = moveInputs.y;
    // Moving backward, the direction is mirrored so the body keeps its front to the view. Back and
    // right (1, -1) becomes (-1, 1), which gives -45 degrees instead of 135.
    if (y < -0.5f) x = -x, y = -y;
    bodyAng = std::atan2(x, y) * 57.29578f;
  }
  // Arms: dead, reloading, aiming or just fired, switching, or relaxed.
  if (w && w->shooting) fireTime = t;
  bool reloading = sights && sights->reloading;
  // Acts on the first frame of a reload only, so the duration stays the one picked for the weapon
  // held then. The arm pose below runs on this time, not on the flag.
  if (reloading && !reloadState) {
    reloadStartTime = t;
    reloadDurationAmt = w && w->tpWeaponAnimType == 3 ? reloadDurationPistol
                        : w && w->tpUseShotgunAnims   ? reloadDurationShotgun
                                                      : reloadDurationRifle;
  }
  reloadState = reloading;
  bool switching = inv && t < inv->switchTime + switchDuration;
  float weight = torsoLayerWeight;
  // The branches are in order of priority and each moves the layer weight at its own rate. At 8 a
  // second, a dying player's arms let go of the pose in an eighth of a second. The guns are hidden
  // once, on the first dead frame.
  if (!alive) {
    armsState = 0;
    weight = std::max(0.0f, weight - 8 * dt);
    if (!deadState) {
      deadState = true;
      showWeaponModels(-1);
    }
  } else if (t < reloadStartTime + reloadDurationAmt && !switching) {
    armsState = 3;
    weight = std::min(1.0f, weight + 9 * dt);
  } else if (aiming || t < fireTime + fireUpTime) {
    // A fresh shot shows the firing pose even while aiming. With the default times that lasts 0.4
    // seconds, then the gun stays raised until 2 seconds after the shot.
    armsState = t < fireTime + fireShotTime ? 2 : (w && w->zoomIsBlock && aiming ? 5 : 1);
    weight = std::min(1.0f, weight + 9 * dt);
  } else if (switching) {
    armsState = 4;
    weight = std::min(1.0f, weight + 3 * dt);
  } else {
    armsState = 0;
    SelectCurrentWeapon();
    // Unarmed or walking the arms swing with the legs; a held gun stays in the hands.
    bool armed = w && !w->unarmed;
    float target = armed && !(walker && walker->moving) ? 1.0f : 0.0f;
    // The clamp limits the step both ways without overshooting: at a dt of 0.02 the weight moves
    // at most 0.06, and from 0.98 it stops at 1.
    weight += std::clamp(target - weight, -3 * dt, 3 * dt);
  }
  torsoLayerWeight = weight;
  // Both bodies get the same leg values, so the first person legs move like the full model's. The
  // arm values further down go to the full model only.
  for (Animator* a : {anim.get(), fpBodyAnim.get()}) {
    if (!a) continue;
    a->setFloat("MoveX", moveSmoothed.x, 0.3f, dt);
    a->setFloat("MoveY", moveSmoothed.y, 0.4f, dt);
    a->setFloat("StrafeAmt", std::abs(moveInputs.y) <= 0.5f ? std::abs(moveInputs.x) : 0, 0.4f, dt);
    a->setInt("MoveDir", moveDir);
    a->setInt("MoveState", moveState);
    a->setFloat("ForwardSpeed", forwardSpeedAmt);
  }
  if (Animator* a = anim.get()) {
    a->setInt("ArmsState", armsState);
    a->setBool("ShotgunAnim", w && w->tpUseShotgunAnims);
    a->setLayerWeight(1, torsoLayerWeight);
  }
}

void PlayerCharacter::turnTorso(float dt) {
  // Spine and chest share the view's pitch while the arms are up, so the gun points where the
  // crosshair does.
  FPSPlayer* p = playerThroughCamera(world());
  SmoothMouseLook* look = p ? p->MouseLookComponent.get() : nullptr;
  // Relaxed or switching arms aim at a pitch of 0, so the torso straightens gradually instead of
  // snapping upright.
  float target = look && armsState != 0 && armsState != 4 ? look->inputY : 0;
  aimPitch += (target - aimPitch) * std::min(1.0f, 12 * dt);
  SceneObject* spine = spineBone.get();
  SceneObject* chest = chestBone.get();
  Animator* a = anim.get();
  if (!spine || !chest || !a) return;
  Vec3 right = a->object().transform().rotation() * Vec3{1, 0, 0};
  for (SceneObject* bone : {spine, chest}) {
    // Half the pitch goes on each bone about the model's sideways axis. With the chest under the
    // spine the halves add up: a pitch of 30 turns the spine 15 and the chest 30. The turn is
    // applied on top of the current pose, so the bones must be posed anew each frame or it would
    // pile up.
    Quat turn = Quat::angleAxis(aimPitch * 0.5f, Vec3{-right.x, -right.y, -right.z});
    bone->transform().setRotation(turn * bone->transform().rotation());
  }
}

void PlayerCharacter::onLateUpdate() {
  float dt = static_cast<float>(deltaTime());
  if (dt <= 0 || !anim) return;
  FPSPlayer* p = playerThroughCamera(world());
  CameraControl* cc = p ? p->CameraControlComponent.get() : nullptr;
  bool thirdPerson = cc && cc->thirdPersonActive;
  if (cc) cc->constantLooking = !thirdPerson;
  // modeApplied covers a start that ended early, before any mode was applied.
  if (thirdPerson != tpModeState || !modeApplied) {
    tpModeState = thirdPerson;
    if (!thirdPerson) tpswitchTime = now();
    applyMode(thirdPerson);
  }
  place(thirdPerson, dt);
  setParameters(dt);
  turnTorso(dt);
  showBowArrow(thirdPerson);
}

// The arrow needs third person, a weapon of the bow's animation type, the pull state and enough
// time since the pull. With the default delay, a draw begun at 10 seconds shows it after 10.4, or
// after 10.2 when prone.
void PlayerCharacter::showBowArrow(bool thirdPerson) {
  ThirdPersonWeapons* tp = weaponModels.get();
  SceneObject* arrow = tp ? tp->bowArrowModel.get() : nullptr;
  if (!arrow) return;
  FPSPlayer* p = playerThroughCamera(world());
  WeaponBehavior* w = p ? p->WeaponBehaviorComponent.get() : nullptr;
  FPSRigidBodyWalker* walker = p ? p->FPSWalkerComponent.get() : nullptr;
  float delay = walker && walker->prone ? arrowVisibleDelay * 0.5f : arrowVisibleDelay;
  bool drawn = thirdPerson && w && w->tpWeaponAnimType == 6 && w->pullAnimState &&
               now() > w->pullTimer + delay;
  if (arrow->activeSelf() != drawn) arrow->setActive(drawn);
}

}  // namespace wf
