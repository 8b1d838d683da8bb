#include "player/fps_walker.h"

#include <algorithm>
#include <cmath>

#include "combat/weapons.h"
#include "engine/animation/animator_component.h"
#include "engine/audio/audio_components.h"
#include "engine/core/world.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_system.h"
#include "player/aiming.h"
#include "player/body.h"
#include "player/camera_control.h"
#include "player/environment.h"
#include "player/footsteps.h"
#include "player/fps_player.h"
#include "player/input_control.h"
#include "player/weapon_motion.h"

namespace wf {
namespace {

float glide(float value, float target, float rate, float dt) {
  return value + (target - value) * std::min(1.0f, rate * dt);
}

float moveToward(float value, float target, float maxStep) {
  if (std::fabs(target - value) <= maxStep) return target;
  return value + (target > value ? maxStep : -maxStep);
}

float slopeDegrees(Vec3 normal) {
  return std::acos(std::clamp(normal.normalized().dot(Vec3::up()), -1.0f, 1.0f)) * kRadToDeg;
}

}  // namespace

float FPSRigidBodyWalker::now() const {
  return static_cast<float>(time().time);
}

bool FPSRigidBodyWalker::alive() const {
  FPSPlayer* p = FPSPlayerComponent.get();
  return p && p->alive();
}

float FPSRigidBodyWalker::bottomY() const {
  const CapsuleCollider* c = capsule.get();
  float h = c ? c->height : standingCapsuleheight;
  float cy = c ? c->center.y : 0;
  return transform().position().y + cy - h * 0.5f;
}

void FPSRigidBodyWalker::playAt(const SoundRef& clip, float volume) {
  if (clip.empty()) return;
  AudioSource::playClipAtPoint(clip, transform().position(), volume);
  if (FPSPlayer* p = FPSPlayerComponent.get()) {
    p->lastSound = clip.path;
    ++p->soundCount;
  }
}

WeaponPivot* FPSRigidBodyWalker::weaponPivot() const {
  const FPSPlayer* player = FPSPlayerComponent.get();
  if (!player) return nullptr;
  if (const Ironsights* iron = player->IronsightsComponent.get()) {
    if (SceneObject* o = iron->WeaponPivotComponent.get()) {
      if (auto* pivot = o->getComponent<WeaponPivot>()) return pivot;
    }
  }
  return player->WeaponPivotComponent.get();
}

void FPSRigidBodyWalker::landKick() {
  if (WeaponPivot* pivot = weaponPivot()) pivot->PlayLandAnim();
  if (Animator* anim = CameraAnimatorComponent.get()) anim->setTrigger("CamLand");
}

void FPSRigidBodyWalker::onEnable() {
  if (auto* body = getComponent<Rigidbody>()) {
    RigidbodyComponent = Handle<Rigidbody>(*body);
    body->setFreezeRotation(true);
    body->setUseGravity(true);
  }
  if (auto* c = getComponent<CapsuleCollider>()) capsule = Handle<CapsuleCollider>(*c);
  if (auto* s = getComponent<SphereCollider>()) sphereCol = Handle<SphereCollider>(*s);
  if (SceneObject* lean = leanObj.get()) {
    if (auto* c = lean->getComponent<CapsuleCollider>()) leanCol = Handle<CapsuleCollider>(*c);
  }
}

void FPSRigidBodyWalker::onStart() {
  if (auto* p = getComponent<FPSPlayer>()) FPSPlayerComponent = Handle<FPSPlayer>(*p);
  if (auto* in = getComponent<InputControl>()) InputComponent = Handle<InputControl>(*in);
  if (SceneObject* cam = CameraObj.get()) {
    if (auto* look = cam->getComponent<SmoothMouseLook>())
      SmoothMouseLookComponent = Handle<SmoothMouseLook>(*look);
    if (auto* f = cam->getComponent<Footsteps>()) FootstepsComponent = Handle<Footsteps>(*f);
    if (auto* cc = cam->getComponentInChildren<CameraControl>(true)) {
      CameraControlComponent = Handle<CameraControl>(*cc);
      // A rig without camera kicks has no animator on the camera; the kicks are skipped.
      if (!CameraAnimatorComponent) {
        if (auto* anim = cc->getComponent<Animator>())
          CameraAnimatorComponent = Handle<Animator>(*anim);
      }
    }
  }
  if (SceneObject* body = PlayerCharacterObj.get()) {
    if (auto* pc = body->getComponent<PlayerCharacter>())
      PlayerCharacterComponent = Handle<PlayerCharacter>(*pc);
  }
  if (CameraControl* cc = CameraControlComponent.get()) cameraSmoothSpeedAmt = cc->camSmoothSpeed;
  myUpVec = transform().up();
  staminaForSprintAmt = staminaForSprint;
  moveSpeedMult = 1;
  if (CapsuleCollider* c = capsule.get()) {
    c->setHeight(standingCapsuleheight);
    playerHeightMod = standingCapsuleheight - 2.24f;
    capsuleCheckRadius = c->radius * 0.9f;
    if (CapsuleCollider* lc = leanCol.get()) lc->setRadius(capsuleCheckRadius);
    capsuleCastHeight = c->height * 0.45f;
    rayCastHeight = c->height * 1.3f;
    jumpSpeed = jumpSpeed / (1 - playerHeightMod / c->height);
    stepDist = c->radius * 1.6f;
  }
  lowpos = transform().position().y;
  lastPosition = transform().position();
  midPos = standingCamHeight;
  sprintDelay = sprintMode == kHold ? 0.0f : (sprintMode == kToggle ? 999.0f : 0.4f);
  if (CapsuleCollider* c = capsule.get()) frictionState = c->friction > 0;
}

bool FPSRigidBodyWalker::headRoomToStand() const {
  return headRoomFor(standingCapsuleheight);
}

bool FPSRigidBodyWalker::headRoomFor(float height) const {
  const CapsuleCollider* c = capsule.get();
  if (!c) return true;
  float r = capsuleCheckRadius;
  Vec3 base{transform().position().x, bottomY(), transform().position().z};
  // A capsule of that height on the feet, slightly off the floor.
  Vec3 low = base + Vec3{0, r + 0.1f, 0};
  Vec3 high = base + Vec3{0, std::max(height - r, r + 0.1f), 0};
  for (Collider* hit : Physics::overlapCapsule(low, high, r, mask())) {
    if (&hit->object() == &object() || hit->object().transform().isChildOf(object())) continue;
    return false;
  }
  return true;
}

void FPSRigidBodyWalker::onUpdate() {
  InputControl* in = InputComponent.get();
  if (!in || timeScale() <= 0) return;
  float t = now();
  if (CapsuleCollider* c = capsule.get()) capsuleCheckRadius = c->radius * 0.9f;
  eyePos = transform().position() + Vec3{0, midPos, 0};

  // The body faces where the camera looks, upright.
  if (SceneObject* cam = CameraObj.get()) {
    float yaw = cam->transform().eulerAngles().y;
    transform().setRotation(Quat::euler({0, yaw, 0}));
  }

  // Crouch toggles on each press.
  if (allowCrouch) {
    if (!in->crouchHold || swimming || climbing) {
      crouchState = false;
      if ((sprintActive || climbing || swimming) && crouched && headRoomToStand()) {
        crouched = false;
        camDampSpeed = 0.2f;
      }
    } else if (!crouchState) {
      if (t - lastCrouchTime > crouchDelay) {
        // From prone the crouched capsule is taller: under a crawl space it does not fit.
        if (!crouched && crouchRisen && (!prone || headRoomFor(crouchingCapsuleHeight))) {
          bool changed = true;
          camDampSpeed = prone ? 0.15f : 0.1f;
          crouched = true;
          crouchRisen = false;
          prone = false;
          if (changed) {
            lastCrouchTime = lastProneTime = t;
            sprintActive = false;
          }
        } else if (crouched && headRoomToStand()) {
          crouched = false;
          camDampSpeed = 0.2f;
          lastCrouchTime = t;
        }
      }
      crouchState = true;
    }
  }

  // Prone toggles the same way; only on the ground.
  if (allowProne) {
    if (!in->proneHold) {
      proneState = false;
    } else if (!proneState) {
      if (t - lastProneTime > proneDelay && grounded) {
        if (!prone) {
          crouched = false;
          prone = true;
          camDampSpeed = 0.1f;
          sprintActive = false;
          crouchRisen = proneRisen = false;
          lastProneTime = lastCrouchTime = t;
        } else if (headRoomToStand()) {
          prone = false;
          camDampSpeed = 0.2f;
          crouchRisen = proneRisen = false;
          lastProneTime = lastCrouchTime = t;
        }
      }
      proneState = true;
    }
  }

  // A held jump stands a crouched or prone player up first.
  if (in->jumpHold && (crouched || prone) && headRoomToStand()) {
    crouched = prone = false;
    camDampSpeed = 0.2f;
    lastCrouchTime = lastProneTime = landStartTime = t;
  }

  // Rise markers follow the camera's own height, which glides after the stance's.
  CameraControl* cc = CameraControlComponent.get();
  float camHeight = cc ? cc->dampOrg : midPos;
  if (camHeight > 0.95f * standingCamHeight && !prone) {
    proneRisen = true;
    camDampSpeed = 0.1f;
  }
  if (camHeight > 0.5f * crouchingCamHeight) crouchRisen = true;

  bool nowMoving = std::fabs(inputY) > 0.15f || std::fabs(inputX) > 0.15f;
  if (lowerMoveFriction && nowMoving != moving) {
    // no friction while walking, full friction standing still (so slopes and platforms hold)
    // Straight to the server: the collider component has no combine mode of its own.
    CapsuleCollider* c = capsule.get();
    if (PhysicsSystem* ps = physicsWorld(); ps && c && c->serverCollider().valid()) {
      ps->server().setFriction(c->serverCollider(), nowMoving ? 0.0f : 1.0f,
                               nowMoving ? CombineMode::Minimum : CombineMode::Maximum);
    }
    frictionState = !nowMoving;
  }
  moving = nowMoving;
  proneMove = moving && prone;

  if (!grounded) {
    if (t - airTime > 0.2f) landState = false;
    return;
  }

  if (jumping && t - jumpTimer > 0.1f) {
    if (!inWater && !landState) {
      playAt(landfx, 1);
      landState = true;
      landKick();
    }
    jumpBtn = false;
    jumpfxstate = true;
    jumping = false;
  }

  WeaponBehavior* w = WeaponBehaviorComponent.get();
  FPSPlayer* player = FPSPlayerComponent.get();
  bool zoomOk = !(player && player->zoomed) || !w || w->canJumpZoom;
  if (allowJumping && in->jumpPress && zoomOk && jumpBtn && !crouched && !prone && !belowWater &&
      canWaterJump && !climbing && t - landStartTime > antiBunnyHopFactor &&
      (!(rayTooSteep && capsuleTooSteep) || inWater)) {
    jumpTimer = t;
    if (jumpfxstate && player) {
      playAt(player->jumpfx, 1);
      jumpfxstate = false;
    }
    if (WeaponPivot* pivot = weaponPivot()) pivot->PlayJumpAnim();
    if (Animator* anim = CameraAnimatorComponent.get()) anim->setTrigger("CamJump");
    if (Rigidbody* body = RigidbodyComponent.get()) {
      float g = Physics::gravity().length();
      body->addForce({0, std::sqrt(2 * jumpSpeed * g), 0}, ForceMode::VelocityChange);
    }
    jumping = true;
    grounded = false;
    if (jumpCancelsSprint) {
      sprintActive = false;
      cancelSprint = true;
    }
  }
  if (!in->jumpHold && t - landStartTime > antiBunnyHopFactor) jumpBtn = true;
}

void FPSRigidBodyWalker::stepAxes(InputControl& in, float dt) {
  FPSPlayer* player = FPSPlayerComponent.get();
  bool restarting = player && player->restarting;
  SmoothMouseLook* look = SmoothMouseLookComponent.get();
  float pitch = look ? look->inputY : 0;
  if (alive()) {
    bool blocked = false;
    Vec3 slide;  // the move left once a wall ahead takes its share, in the body's frame
    CapsuleCollider* c = capsule.get();
    Vec3 dir = transform().rotation() * Vec3{in.moveX, 0, in.moveY};
    if (c && dir.length() > 0.01f && !climbing) {
      ++queriesThisStep;
      float r = capsuleCheckRadius;
      Vec3 base{transform().position().x, bottomY(), transform().position().z};
      // Lifted above step height, so ledges the player can step onto do not block; never
      // above the capsule's own top, or a crawling player would be stopped by the ceiling.
      float top = c->height - r;
      float lift = std::min(r + maxStepHeight, top);
      auto hitInfo = Physics::capsuleCast(base + Vec3{0, lift, 0}, base + Vec3{0, top, 0}, r, dir,
                                          0.2f, mask());
      if (hitInfo && !hitInfo->isTrigger &&
          &hitInfo->object.get()->transform().root() != &transform().root()) {
        bool onFoot = grounded && !hitInfo->rigidbody;
        blocked = onFoot || (now() - airTime < 0.5f && !hitInfo->rigidbody);
        if (blocked) {
          // Walking into a wall at an angle slides along it: only the part of the move into the
          // wall is taken away.
          Vec3 n{hitInfo->normal.x, 0, hitInfo->normal.z};
          Vec3 d = dir;
          if (n.length() > 0.01f) {
            n = n.normalized();
            float into = d.dot(n);
            if (into < 0) d = d - n * into;
          }
          slide = transform().rotation().inverse() * d;
        }
      }
    }
    if (!blocked) {
      if (!sprintActive) {
        inputY = std::fabs(in.moveY) > in.deadzone ? in.moveY : 0;
        if (prone && pitch > 25) inputY = inputYSmoothed = 0;
      } else if (forwardSprintOnly) {
        inputY = 1;
      } else {
        float target = std::fabs(in.moveY) > in.deadzone ? (in.moveY > 0 ? 1.0f : -1.0f) : 0.0f;
        inputY = glide(inputY, target, InputYLerpSpeed, dt);
      }
      InputYLerpSpeed = swimming ? 3 : InputLerpSpeed;
    } else {
      inputY = slide.z;
      InputYLerpSpeed = 128;
    }
    if (blocked) {
      inputX = slide.x;
    } else if (!sprintActive) {
      inputX = (prone && pitch > 25) ? 0 : in.moveX;
    } else {
      inputX = std::fabs(in.moveX) <= 0.4f ? 0 : (in.moveX > 0 ? 1.0f : -1.0f);
    }
    InputXLerpSpeed = swimming ? 3 : InputLerpSpeed;
  }
  if (restarting) inputX = inputY = 0;
  inputXSmoothed = glide(inputXSmoothed, inputX, InputXLerpSpeed, dt);
  inputYSmoothed = glide(inputYSmoothed, inputY, InputYLerpSpeed, dt);
}

void FPSRigidBodyWalker::stepFallAndSteps(float) {
  float t = now();
  float y = transform().position().y;
  if (!grounded) {
    if (!airTimeState) {
      airTime = t;
      airTimeState = true;
    }
    if (!falling) {
      falling = true;
      fallStartLevel = y;
    }
    fallingDistance = fallStartLevel - y;
    return;
  }
  airTimeState = false;
  CapsuleCollider* c = capsule.get();
  Vec3 dir = transform().rotation() * Vec3{inputX, 0, inputY};
  if (!prone && c && dir.length() > 0.1f && t - lastStepTime > stepDelay) {
    dir = dir.normalized();
    float feet = bottomY();
    Vec3 base{transform().position().x, feet + 0.05f, transform().position().z};
    ++queriesThisStep;
    auto wall = Physics::raycast(base, dir, stepDist, mask());
    if (wall && !wall->rigidbody && slopeDegrees(wall->normal) > 85) {
      Vec3 above = base + Vec3{0, maxStepHeight + 0.05f, 0};
      ++queriesThisStep;
      if (!Physics::raycast(above, dir, wall->distance + 0.3f, mask())) {
        Vec3 overTop = above + dir * (wall->distance + 0.15f);
        ++queriesThisStep;
        auto top = Physics::raycast(overTop, Vec3{0, -1, 0}, maxStepHeight + 0.1f, mask());
        float rise = top ? top->point.y - feet : 0;
        if (top && rise > stepHeight && rise <= maxStepHeight) {
          transform().setPosition(transform().position() + Vec3{0, rise + 0.02f, 0} + dir * 0.1f);
          lastStepTime = t;
        }
      }
    }
  } else if (prone) {
    lastStepTime = t - 0.4f;
  }
  if (CameraControl* cc = CameraControlComponent.get()) {
    cc->camSmoothSpeed = t - lastStepTime < 0.3f ? 0.12f : cameraSmoothSpeedAmt;
  }
  if (falling) {
    landStartTime = t;
    // Where the feet come to rest, so the height is the drop itself.
    float rest = groundHitY_ + (y - bottomY());
    float height = fallStartLevel - rest;
    fallingDistance = height;
    if (height > 2 && !inWater) {
      if (!landState) {
        playAt(landfx, 1);
        landState = true;
      }
      landKick();
      ++landings;
    }
    if (height > fallDamageThreshold && !inWater) CalculateFallingDamage(height);
    falling = false;
  }
}

void FPSRigidBodyWalker::stepSprint(InputControl& in, float dt) {
  float t = now();
  FPSPlayer* player = FPSPlayerComponent.get();
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  float scale = timeScale();
  if (allowSprinting) {
    bool moveOk = forwardSprintOnly ? in.moveY > 0.1f
                                    : (std::fabs(in.moveY) > 0.1f || std::fabs(in.moveX) > 0.1f);
    if (in.sprintHold && moveOk) {
      if (!sprintStartState) {
        sprintStart = t;
        sprintStartState = true;
        sprintEndState = false;
        if (sprintEnd - t < sprintDelay * scale) sprintActive = !sprintActive;
      }
    } else if (!sprintEndState) {
      sprintEnd = t;
      sprintEndState = true;
      sprintStartState = false;
      if (t - sprintStart > sprintDelay * scale) sprintActive = false;
    }
  }
  bool zoomHeld = in.zoomHold;
  // Reload pressed while sprinting asks the weapon; only a reload it starts ends the sprint.
  bool reloadStarted = in.reloadPress && !sprintReload && sprintActive && w && w->CheckForReload();
  bool cancel = (zoomHeld && in.fireHold) ||
                (forwardSprintOnly && (std::fabs(in.moveX) > 0.4f || in.moveY < 0)) || swimming ||
                climbing || in.meleePress || (limitedSprint && staminaForSprintAmt <= 0) ||
                (zoomHeld && w && w->canZoom) || reloadStarted;
  if (cancel && sprintActive) {
    sprintActive = false;
    cancelSprint = true;
  }
  if (!zoomHeld && !sprintActive) cancelSprint = false;

  if (limitedSprint && staminaForSprintAmt <= 0 && !breathFxState) {
    if (catchBreathSound && player) playAt(player->catchBreath, 1);
    breathFxState = true;
    staminaDepleted = true;
  }

  bool moveForRun =
      forwardSprintOnly ? inputY > 0 : (std::fabs(inputY) > 0 || std::fabs(inputX) > 0);
  canRun = sprintActive && !crouched && !prone && !cancelSprint && grounded && moveForRun;
  if (canRun) {
    if (player) player->zoomed = false;
    sprintStopState = true;
    if (limitedSprint && staminaForSprintAmt > 0) {
      staminaForSprintAmt = std::max(0.0f, staminaForSprintAmt - dt);
    }
    if (std::fabs(speed - sprintSpeed) > 0.1f) {
      speed = glide(speed, sprintSpeed, 12, dt);
    } else {
      speed = sprintSpeed;
    }
  } else {
    if (sprintStopState) {
      sprintStopTime = t;
      sprintStopState = false;
    }
    if (!sprintRegenWait || !staminaDepleted) {
      staminaForSprintAmt = std::min(staminaForSprint, staminaForSprintAmt + dt);
    } else if (t > sprintStopTime + sprintRegenTime) {
      staminaForSprintAmt = staminaForSprint;
      staminaDepleted = false;
      breathFxState = false;
    }
    if (staminaForSprintAmt >= staminaForSprint) breathFxState = false;
    float target = swimming ? swimSpeed : walkSpeed * moveSpeedMult;
    if (std::fabs(speed - target) > 0.1f) {
      speed = glide(speed, target, 16, dt);
    } else {
      speed = target;
    }
  }
}

void FPSRigidBodyWalker::stepStances(float dt) {
  FPSPlayer* player = FPSPlayerComponent.get();
  zoomSpeedAmt = moveToward(zoomSpeedAmt,
                            zoomSpeed && player && player->zoomed ? zoomSpeedPercentage : 1.0f, dt);
  crouchSpeedAmt = moveToward(
      crouchSpeedAmt, crouched || midPos < standingCamHeight ? crouchSpeedPercentage : 1.0f, dt);
  proneSpeedAmt = moveToward(proneSpeedAmt,
                             prone && midPos < standingCamHeight ? proneSpeedPercentage : 1.0f, dt);
  speedAmtY = moveToward(speedAmtY, inputY < 0 ? backwardSpeedPercentage : 1.0f, dt);
  bool sideOnly = std::fabs(inputX) > 0.1f && std::fabs(inputY) <= 0.1f;
  speedAmtX = moveToward(speedAmtX, sideOnly ? strafeSpeedPercentage : 1.0f, dt);

  if (time().timeSinceLevelLoad() < 0.5) return;
  CapsuleCollider* c = capsule.get();
  if (!c) return;
  float targetHeight = standingCapsuleheight;
  float eye = standingCamHeight;
  if (!alive() || prone) {
    eye = proneCamHeight;
    targetHeight = c->radius * 2;
  } else if (crouched) {
    eye = crouchingCamHeight;
    targetHeight = crouchingCapsuleHeight;
  }
  // The eye stays inside the stance's capsule, below its top by more than the camera's near
  // plane, so a ceiling the capsule fits under is never seen through.
  float feet = c->center.y - c->height * 0.5f;
  midPos = std::min(eye, feet + targetHeight - kEyeBelowCapsuleTop);
  if (std::fabs(c->height - targetHeight) > 0.001f) {
    // Shrink and grow from the feet: the centre moves with half the change.
    float h = moveToward(c->height, targetHeight, 4 * dt);
    float change = h - c->height;
    c->setHeight(h);
    c->setCenter(c->center + Vec3{0, change * 0.5f, 0});
  }
}

void FPSRigidBodyWalker::stepLean(InputControl& in, float dt) {
  CapsuleCollider* lc = leanCol.get();
  if (!allowLeaning || leanDistance <= 0) {
    if (lc) lc->setEnabled(false);
    leanAmt = 0;
  } else {
    leanAmt = 0;
    bool one = in.leanLeftHold != in.leanRightHold;
    if (time().timeSinceLevelLoad() > 0.5 && alive() && !sprintActive && !prone && grounded &&
        one) {
      leanFactorAmt = crouched ? crouchLeanAmt : standLeanAmt;
      float side = in.leanLeftHold ? -1.0f : 1.0f;
      Vec3 head = transform().position() + Vec3{0, midPos, 0};
      Vec3 dir = transform().right() * side;
      float len = leanDistance * leanFactorAmt;
      leanCheckPos = head;
      leanCheckPos2 = head + dir * len;
      ++queriesThisStep;
      auto blocked = Physics::capsuleCast(head - Vec3{0, 0.2f, 0}, head + Vec3{0, 0.2f, 0},
                                          capsuleCheckRadius * 0.8f, dir, len, mask());
      if (!blocked) leanAmt = side * len;
    }
    if (lc) lc->setEnabled(std::fabs(leanAmt) > 0.1f);
  }
  leanPos = glide(leanPos, leanAmt, 8, dt);
  // The head sphere sits under the capsule's top, so it sinks with a crouch or prone.
  if (SphereCollider* s = sphereCol.get()) {
    CapsuleCollider* c = capsule.get();
    float headY = c ? c->center.y + c->height * 0.5f - s->radius - 0.1f : s->center.y;
    s->center = {leanPos, headY, 0};
  }
  if (SceneObject* lean = leanObj.get()) lean->transform().setLocalPosition({leanPos, midPos, 0});
}

void FPSRigidBodyWalker::stepGround() {
  CapsuleCollider* c = capsule.get();
  if (!c) return;
  float r = capsuleCheckRadius;
  float feet = bottomY();
  Vec3 pos = transform().position();
  // A sphere from just above the feet: ground within a few centimetres keeps the player grounded.
  // A ridden deck moves its own step's travel before the player follows, and one that turns
  // moves the other way for a step before the player knows: the probe starts higher and reaches
  // lower by two steps' travel (a 12 m/s lift moves 0.24 m a step).
  float ride = platformBody_ ? 2 * std::abs(carried_.y) * fixedDeltaTime() : 0;
  Vec3 start{pos.x, feet + c->radius + 0.05f + ride, pos.z};
  ++queriesThisStep;
  auto g = Physics::sphereCast(start, r, Vec3{0, -1, 0}, c->radius - r + 0.12f + 3 * ride, mask());
  // The ride lasts while the probe finds the deck under the feet; contacts come and go on a deck
  // that turns at full speed.
  SceneObject* deckObj = g ? g->object.get() : nullptr;
  bool onDeck =
      deckObj && g->rigidbody &&
      (deckObj->getComponent<MovingPlatform>() || deckObj->getComponent<MovingElevator>());
  if (onDeck) {
    platformBody_ = g->rigidbody;
    playerParented = true;
  } else if (platformBody_ && !jumping) {
    leaveDeck();
  }
  float t = now();
  if (g || climbing || swimming) {
    grounded = true;
  } else if (t - lastStepTime > 0.3f) {
    grounded = false;
  }
  if (g) {
    groundHitY_ = g->point.y;
    if (!inWater) {
      Footsteps* f = FootstepsComponent.get();
      std::string tag = g->tag();
      if (f) {
        const SoundRef* clip = &f->dirtLand;
        if (tag == "Water") clip = &f->waterLand;
        if (tag == "Wood") clip = &f->woodLand;
        if (tag == "Metal") clip = &f->metalLand;
        if (tag == "Stone") clip = &f->stoneLand;
        if (!clip->empty()) landfx = *clip;
        f->materialType = tag;
        f->onTerrain = g->isTerrain;
      }
    }
  }
  // Slope: a ray straight down under the centre, then one a little ahead. The sphere's own hit
  // can't judge this: on a slope it touches ahead of the centre, as far up as the ahead ray.
  rayTooSteep = false;
  if (!inWater) {
    Vec3 from{pos.x, feet + 0.5f, pos.z};
    ++queriesThisStep;
    auto under = Physics::raycast(from, Vec3{0, -1, 0}, 1.5f, mask());
    if (under && slopeDegrees(under->normal) > static_cast<float>(slopeLimit)) {
      Vec3 dir = transform().rotation() * Vec3{inputX, 0, inputY};
      Vec3 ahead = from + (dir.length() > 0.01f ? dir.normalized() * 0.3f : Vec3{});
      ++queriesThisStep;
      auto a = Physics::raycast(ahead, Vec3{0, -1, 0}, 1.5f, mask());
      rayTooSteep = !a || a->point.y >= under->point.y - 0.01f;
    }
  }
}

float FPSRigidBodyWalker::ClimbSpeedForPitch(float pitch) const {
  return std::clamp(climbSpeed * 0.25f * pitch / 48 + 0.2f, -climbSpeed, climbSpeed);
}

float FPSRigidBodyWalker::stepClimbSwimSpeed(InputControl& in, Vec3 carried) {
  if (jumping || !(climbing || swimming)) return 0;
  Rigidbody* body = RigidbodyComponent.get();
  SmoothMouseLook* look = SmoothMouseLookComponent.get();
  float pitch = look ? look->inputY : 0;
  bool forward = in.moveY > 0.1f;
  if (forward) {
    if (climbing) {
      verticalSpeedAmt = ClimbSpeedForPitch(pitch);
    } else {
      verticalSpeedAmt = std::clamp(verticalSpeedAmt, -swimSpeed, swimSpeed);
      if (!belowWater) {
        // At the surface only a steep look down dives.
        verticalSpeedAmt = pitch >= -55 ? 0 : 1 - swimSpeed * std::fabs(pitch / 48);
      } else {
        verticalSpeedAmt = swimSpeed * pitch / 48 + 1;
        if (pitch < -15) {
          // Swimming down into the bottom would only grind along it.
          CapsuleCollider* c = capsule.get();
          float r = c ? c->radius : 0.5f;
          Vec3 pos = transform().position();
          ++queriesThisStep;
          if (Physics::raycast({pos.x, bottomY() + 0.1f, pos.z}, Vec3{0, -1, 0}, r + 0.1f, mask()))
            verticalSpeedAmt = 0;
        }
      }
    }
  }
  float vy = forward ? verticalSpeedAmt : 0;
  if (body) {
    Vec3 v = body->velocity();
    body->setVelocity({v.x, carried.y + vy, v.z});
  }
  velocity.y = vy;
  return vy;
}

void FPSRigidBodyWalker::onPhysicsStep() {
  if (timeScale() <= 0) return;
  InputControl* in = InputComponent.get();
  Rigidbody* body = RigidbodyComponent.get();
  FPSPlayer* player = FPSPlayerComponent.get();
  if (!in || !body || !player) return;
  float dt = fixedDeltaTime();
  queriesThisStep = 0;
  WeaponBehaviorComponent = player->WeaponBehaviorComponent;
  if (CapsuleCollider* c = capsule.get()) {
    float half = c->height * 0.5f - c->radius;
    Vec3 centre = transform().position() + c->center;
    p1 = centre - Vec3{0, half, 0};
    p2 = centre + Vec3{0, half, 0};
    capsuleCastDist = prone ? capsuleCheckRadius * 0.25f : playerHeightMod * 0.2f + 0.5f;
  }
  // On a platform or an elevator the player moves in its frame, as if it were the player's parent.
  Vec3 carried;
  if (Rigidbody* plat = platformBody_.get()) {
    carried = plat->pointVelocity(transform().position());
    // A rider standing on the deck takes its change of vertical speed at once, as a child of it
    // would: a lift turning at its end carries the rider down instead of letting it fly on.
    bool rodeLastStep = carried_.y != 0 || carried_.x != 0 || carried_.z != 0;
    if (rodeLastStep && grounded && !jumping && carried.y != carried_.y) {
      body->setVelocity(body->velocity() + Vec3{0, carried.y - carried_.y, 0});
    }
  }
  carried_ = carried;
  velocity = body->velocity() - carried;
  peakRiseSpeed = std::max(peakRiseSpeed, velocity.y);

  stepAxes(*in, dt);

  bool hide = (holdingBreath && lowerGunForSwim) || (climbing && lowerGunForClimb) ||
              (holdingObject && lowerGunForHold);
  if (hide && !hideState) {
    if (PlayerWeapons* pw = player->PlayerWeaponsComponent.get()) {
      pw->pullGrenadeState = pw->pullWeaponState = pw->pullWeaponDelay = false;
    }
    if (WeaponBehavior* w = WeaponBehaviorComponent.get()) w->CancelWeaponPull(true);
  }
  hideWeapon = hideState = hide;

  stepGround();
  stepFallAndSteps(dt);
  stepSprint(*in, dt);
  stepStances(dt);
  stepLean(*in, dt);
  float climbSwimSpeed = stepClimbSwimSpeed(*in, carried);

  // Drowning: a held breath runs out.
  float t = now();
  if (!player->invulnerable && holdingBreath) {
    if (t - diveStartTime > holdBreathDuration / 1.5f) drowning = true;
    if (t - diveStartTime > holdBreathDuration && t > drownStartTime + 1.75f) {
      drownStartTime = t;
      player->ApplyDamage(drownDamage, nullptr, false);
    }
  } else if (drowning) {
    playAt(player->gasp, 0.75f);
    drowning = false;
  }

  limitStrafeSpeed =
      std::fabs(inputX) > 0.5f && std::fabs(inputY) > 0.5f ? diagonalStrafeAmt : 1.0f;

  bool restarting = player->restarting;
  bool riding = platformBody_ && grounded && !jumping && !climbing && !swimming;
  bool held = false;
  Vec3 deckVelocity = carried;
  if ((grounded || climbing || swimming || t - airTime < 0.45f) && alive() && !restarting) {
    Vec3 local{inputXSmoothed * limitStrafeSpeed, 0, inputYSmoothed * limitStrafeSpeed};
    moveDirection = transform().rotation() * local *
                    (speed * speedAmtX * speedAmtY * crouchSpeedAmt * proneSpeedAmt * zoomSpeedAmt);
    if (!(rayTooSteep && capsuleTooSteep) || climbing || swimming) {
      Vec3 change = moveDirection - velocity;
      float maxChange = static_cast<float>(maxVelocityChange);
      change.x = std::clamp(change.x, -maxChange, maxChange);
      change.z = std::clamp(change.z, -maxChange, maxChange);
      change.y = 0;
      // Standing on a deck the feet go to where its top will be after this step: the probe saw
      // it before the deck's own step (the walker steps first), and the deck says how it will
      // move, turning at its ends included. The deck is then kept out of the capsule's
      // collisions: it moves before the solver runs, and its push out of the overlap would lift
      // the feet above a rising deck by most of a step's travel.
      if (riding) {
        float step = fixedDeltaTime();
        Rigidbody* deck = platformBody_.get();
        deckVelocity = deck ? moverStepVelocity(deck->object()) : carried;
        float toDeck = (groundHitY_ + deckVelocity.y * step - bottomY()) / step;
        change.y = toDeck - (velocity.y + carried.y);
        held = true;
      }
      if (climbing) {
        if (in->moveY > 0.1f) {
          change.y = verticalSpeedAmt - velocity.y;
        } else if (in->jumpHold) {
          change.y = 0.75f * climbSpeed - velocity.y;
          inputY = 1;
        } else if (in->crouchHold) {
          change.y = -0.75f * climbSpeed - velocity.y;
          inputY = -1;
        } else {
          change.y = -velocity.y;
        }
      }
      velocityChange = change;
      body->addForce(change, ForceMode::VelocityChange);
    }
  } else if (!alive() || restarting) {
    if (SmoothMouseLook* look = SmoothMouseLookComponent.get()) look->setEnabled(false);
  }
  holdOnDeck(held);

  if (climbing || swimming) {
    body->setUseGravity(false);
    if (swimming) {
      if (t - swimStartTime > 0.2f) {
        // Jump rises under water, crouch dives (also from the surface), under water the body
        // sinks slowly, and at the surface it floats.
        if (belowWater && in->jumpHold) {
          swimmingVerticalSpeed = moveToward(swimmingVerticalSpeed, 3.0f, 4 * dt);
        } else if (in->crouchHold) {
          swimmingVerticalSpeed = moveToward(swimmingVerticalSpeed, -3.0f, 4 * dt);
        } else if (belowWater) {
          swimmingVerticalSpeed = moveToward(swimmingVerticalSpeed, -0.2f, 4 * dt);
        } else {
          swimmingVerticalSpeed = 0;
        }
      }
      // Rising with jump held under water: the jump out waits for a fresh press.
      if (belowWater && in->jumpHold && holdingBreath) canWaterJump = false;
      if (!in->jumpHold) canWaterJump = true;
      // The swim stroke adds to the vertical speed the view's pitch gives.
      Vec3 v = body->velocity();
      body->addForce({0, climbSwimSpeed + swimmingVerticalSpeed - v.y, 0},
                     ForceMode::VelocityChange);
    }
  } else if (held) {
    body->setUseGravity(false);  // the deck carries the player's weight
  } else {
    body->setUseGravity(true);
    if (!((crouched || prone) && grounded)) {
      // double gravity: the walker's falls feel weighty
      body->addForce(Physics::gravity() * body->mass, ForceMode::Force);
    }
  }

  // The limit holds in the ridden frame: an elevator faster than the limit still carries the
  // player instead of sinking through it.
  Vec3 v = body->velocity();
  float frameY = held ? deckVelocity.y : carried.y;
  if (v.y - frameY > verticalSpeedLimit) body->setVelocity({v.x, frameY + verticalSpeedLimit, v.z});
  lastPosition = transform().position();
}

void FPSRigidBodyWalker::CalculateFallingDamage(float fallDistance) {
  if (fallDamageMultiplier <= 0) return;
  fallDamageTaken = fallDamageMultiplier * fallDistance;
  if (FPSPlayer* p = FPSPlayerComponent.get()) p->ApplyDamage(fallDamageTaken, nullptr, false);
}

void FPSRigidBodyWalker::touch(const Contact& contact) {
  float feet = bottomY();
  bool lowest = false;
  for (const ContactPoint& cp : contact.points) {
    if (cp.point.y - feet > capsuleCheckRadius) continue;
    lowest = true;
    lowpos = std::min(lowpos, cp.point.y);
    capsuleTooSteep = slopeDegrees(cp.normal) > static_cast<float>(slopeLimit) && !inWater &&
                      feet > lowpos + 0.2f;
  }
  if (!lowest || playerParented) return;
  SceneObject* other = contact.object.get();
  if (!other || slopeDegrees(contact.normal) >= 70) return;
  if (other->getComponent<MovingPlatform>() || other->getComponent<MovingElevator>()) {
    playerParented = parentState = true;
    if (contact.rigidbody) platformBody_ = contact.rigidbody;
  }
}

void FPSRigidBodyWalker::holdOnDeck(bool hold) {
  Rigidbody* body = platformBody_.get();
  SceneObject* deck = body ? &body->object() : nullptr;
  SceneObject* was = heldDeck_.get();
  if (hold && deck == was) return;
  if (!hold && !was) return;
  CapsuleCollider* c = capsule.get();
  auto ignore = [&](SceneObject& d, bool on) {
    if (!c) return;
    for (Collider* col : d.getComponents<Collider>())
      if (!col->isTrigger) Physics::ignoreCollision(*c, *col, on);
  };
  if (was) ignore(*was, false);
  heldDeck_ = {};
  if (hold && deck) {
    ignore(*deck, true);
    heldDeck_ = deck->handle();
  }
}

void FPSRigidBodyWalker::leaveDeck() {
  holdOnDeck(false);
  playerParented = false;
  platformBody_ = {};
  // Stepping off keeps only the player's own motion, not the ride's: an elevator that turns
  // at the top must not fling the player upward.
  if (Rigidbody* body = RigidbodyComponent.get()) body->setVelocity(body->velocity() - carried_);
  carried_ = {};
}

void FPSRigidBodyWalker::onContactEnter(const Contact& contact) {
  touch(contact);
}

void FPSRigidBodyWalker::onContactStay(const Contact& contact) {
  touch(contact);
}

void FPSRigidBodyWalker::onContactExit(const Contact& contact) {
  SceneObject* other = contact.object.get();
  // A jump leaves the deck with the contact; standing, the ground probe decides (stepGround).
  if (playerParented && jumping && other &&
      (other->getComponent<MovingPlatform>() || other->getComponent<MovingElevator>()))
    leaveDeck();
  parentState = false;
  capsuleTooSteep = false;
  lowpos = transform().position().y;
}

// ---- WorldRecenter ---------------------------------------------------------------------------

void WorldRecenter::onLateUpdate() {
  Vec3 p = transform().position();
  if (p.length() <= threshold) return;
  worldRecenterTime = static_cast<float>(time().time);
  if (timeScale() <= 0) return;
  // Moves every root but the screen overlays, bodies, agents and particles with them.
  Physics::shiftOrigin(Vec3{} - p, layerBit(14));
}

}  // namespace wf
