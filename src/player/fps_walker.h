// Locomotion: FPSRigidBodyWalker drives the player's physics body from the input mapping (walk,
// sprint on stamina, crouch, prone, jump, lean, step up, falls, platforms); WorldRecenter shifts
// the scene back toward the origin when the player strays far.
#pragma once

#include <vector>

#include "engine/core/reflection.h"
#include "engine/physics/physics_components.h"

namespace wf {

// Names only: handles, pointers and references to these types compile without their definitions,
// so including this header does not pull in the other player components. Code that calls into one
// of them has to include its header itself.
class FPSPlayer;
class InputControl;
class SmoothMouseLook;
class Footsteps;
class CameraControl;
class WeaponBehavior;
class PlayerCharacter;
class Animator;
class WeaponPivot;

// Members come in two sets. The WF_FIELD values are tuning, some limited by atLeast or range; the
// WF_STATE values are references and running state, and they are public too, so code outside the
// class can read or write them. Work arrives by frame, by physics step and by contact, so whatever
// one callback leaves for another has to live in a member and not in a local.
class FPSRigidBodyWalker : public Component {
 public:
  WF_COMPONENT(FPSRigidBodyWalker);
  WF_ORDER(-40);
  // sprintMode keeps these numbers as a plain int under range(0, 2). Renumbering would change the
  // meaning of a value already set, and a fourth mode needs a wider range as well.
  enum SprintMode { kHold = 0, kToggle = 1, kBoth = 2 };

  // references
  WF_STATE(Handle<SmoothMouseLook>, SmoothMouseLookComponent);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(Handle<InputControl>, InputComponent);
  WF_STATE(Handle<Footsteps>, FootstepsComponent);
  WF_STATE(Handle<CameraControl>, CameraControlComponent);
  // the camera's jump and land kicks, when it has them
  WF_FIELD(Handle<Animator>, CameraAnimatorComponent);
  WF_STATE(Handle<WeaponBehavior>, WeaponBehaviorComponent);
  WF_STATE(Handle<Rigidbody>, RigidbodyComponent);
  WF_STATE(Handle<CapsuleCollider>, capsule);
  WF_STATE(Handle<SphereCollider>, sphereCol);
  WF_STATE(Handle<CapsuleCollider>, leanCol);
  WF_FIELD(ObjectHandle, leanObj);
  WF_FIELD(ObjectHandle, mainObj);
  WF_FIELD(ObjectHandle, weaponObj);
  WF_FIELD(ObjectHandle, CameraObj);
  WF_FIELD(ObjectHandle, PlayerCharacterObj);
  WF_STATE(Handle<PlayerCharacter>, PlayerCharacterComponent);
  WF_STATE(SoundRef, landfx);
  // -1 has all 32 bits set, so as a mask it leaves no layer out. Clearing one bit excludes that
  // layer: without layer 13 the value is -1 - 8192 = -8193.
  WF_FIELD(int, clipMask) = -1;

  // tuning
  WF_FIELD(float, walkSpeed, atLeast(0)) = 4;
  WF_FIELD(float, sprintSpeed, atLeast(0)) = 9;
  WF_FIELD(float, swimSpeed, atLeast(0)) = 4;
  WF_FIELD(float, jumpSpeed, atLeast(0)) = 4;
  WF_FIELD(float, climbSpeed, atLeast(0)) = 4;
  // A plain factor: 1 leaves a speed as it is, and 0.5 would turn a walk of 4 into 2.
  WF_FIELD(float, moveSpeedMult) = 1;
  WF_FIELD(float, InputLerpSpeed, atLeast(0)) = 12;
  // 1 / sqrt(2). Full input on both axes makes a vector 1.414 long, and 1.414 * 0.7071 = 1, so
  // with this factor a diagonal is no faster than a straight line.
  WF_FIELD(float, diagonalStrafeAmt, range(0, 1)) = 0.7071f;
  // Like the other "Percentage" fields this is a fraction from 0 to 1, not a number up to 100: 0.6
  // of a walk speed of 4 is 2.4.
  WF_FIELD(float, backwardSpeedPercentage, range(0, 1)) = 0.6f;
  WF_FIELD(float, crouchSpeedPercentage, range(0, 1)) = 0.55f;
  WF_FIELD(float, proneSpeedPercentage, range(0, 1)) = 0.45f;
  WF_FIELD(float, strafeSpeedPercentage, range(0, 1)) = 0.8f;
  WF_FIELD(bool, zoomSpeed) = false;
  WF_FIELD(float, zoomSpeedPercentage, range(0, 1)) = 0.6f;
  WF_FIELD(bool, allowSprinting) = true;
  WF_FIELD(int, sprintMode, range(0, 2)) = kBoth;
  WF_FIELD(float, sprintDelay) = 0.4f;
  WF_FIELD(bool, limitedSprint) = true;
  WF_FIELD(float, staminaForSprint, atLeast(0)) = 5;
  WF_FIELD(bool, sprintRegenWait) = true;
  WF_FIELD(float, sprintRegenTime, atLeast(0)) = 3;
  WF_FIELD(bool, catchBreathSound) = true;
  WF_FIELD(bool, forwardSprintOnly) = true;
  WF_FIELD(bool, sprintReload) = false;
  WF_FIELD(bool, jumpCancelsSprint) = false;
  WF_FIELD(bool, allowProne) = true;
  WF_FIELD(bool, allowJumping) = true;
  WF_FIELD(bool, allowCrouch) = true;
  WF_FIELD(bool, allowLeaning) = true;
  WF_FIELD(float, leanDistance, atLeast(0)) = 0.75f;
  WF_FIELD(float, standLeanAmt) = 1;
  WF_FIELD(float, crouchLeanAmt) = 1;
  WF_FIELD(bool, lowerGunForClimb) = true;
  WF_FIELD(bool, lowerGunForSwim) = true;
  WF_FIELD(bool, lowerGunForHold) = true;
  WF_FIELD(bool, jumpingAnims) = true;
  WF_FIELD(float, holdBreathDuration, atLeast(0)) = 15;
  WF_FIELD(float, drownDamage) = 7;
  // Whole degrees from the horizontal: 0 is flat ground, 90 a vertical wall.
  WF_FIELD(int, slopeLimit, range(0, 90)) = 40;
  WF_FIELD(float, maxStepHeight, atLeast(0)) = 0.8f;
  WF_FIELD(float, stepHeight, atLeast(0)) = 0.17f;
  WF_FIELD(float, stepDelay, atLeast(0)) = 0.1f;
  WF_FIELD(bool, lowerMoveFriction) = true;
  WF_FIELD(float, verticalSpeedLimit, atLeast(0)) = 9;
  WF_FIELD(bool, canWaterJump) = true;
  WF_FIELD(float, fallDamageThreshold) = 5.5f;
  WF_FIELD(float, fallDamageMultiplier) = 2;
  WF_FIELD(float, crouchDelay, atLeast(0)) = 0.57f;
  WF_FIELD(float, proneDelay, atLeast(0)) = 0.8f;
  WF_FIELD(float, verticalSpeedAmt) = 4;
  WF_FIELD(float, antiBunnyHopFactor, atLeast(0)) = 0.35f;
  WF_FIELD(float, standingCamHeight) = 0.89f;
  WF_FIELD(float, crouchingCamHeight) = 0.45f;
  // Negative on purpose of range: the prone camera sits below the point its height is measured
  // from, 1.09 lower than the standing 0.89. Limiting it to 0 or more would raise the view.
  WF_FIELD(float, proneCamHeight) = -0.2f;
  WF_FIELD(float, standingCapsuleheight, atLeast(0.1)) = 2;
  // Getting up from this height to the standing 2 needs 0.75 more room above the head when the
  // feet stay put. Prone has its own camera height but no capsule height field. The lower limit of
  // 0.1 keeps the capsule from shrinking to nothing.
  WF_FIELD(float, crouchingCapsuleHeight, atLeast(0.1)) = 1.25f;
  WF_FIELD(float, capsuleCastHeight) = 0.75f;
  WF_FIELD(float, capsuleCastDist) = 0.4f;
  WF_FIELD(float, rayCastHeight) = 2.6f;
  WF_FIELD(float, eyeHeight) = -0.4f;
  WF_FIELD(int, maxVelocityChange, atLeast(0)) = 5;
  WF_FIELD(float, midPos) = 0.9f;
  // A compile-time constant shared by all walkers, not a tuning field. In a capsule 2 tall the top
  // is 1 above the centre, so an eye 0.1 below it is at 0.9, just over standingCamHeight.
  static constexpr float kEyeBelowCapsuleTop = 0.1f;

  // state
  WF_STATE(float, inputX) = 0;
  WF_STATE(float, inputY) = 0;
  WF_STATE(float, inputXSmoothed) = 0;
  WF_STATE(float, inputYSmoothed) = 0;
  WF_STATE(float, InputXLerpSpeed) = 12;
  WF_STATE(float, InputYLerpSpeed) = 12;
  WF_STATE(float, speed) = 0;
  // The factors from here to limitStrafeSpeed start at 1, the neutral value of a product. A start
  // at 0 would cancel any speed multiplied by them.
  WF_STATE(float, speedAmtX) = 1;
  WF_STATE(float, speedAmtY) = 1;
  WF_STATE(float, crouchSpeedAmt) = 1;
  WF_STATE(float, proneSpeedAmt) = 1;
  WF_STATE(float, zoomSpeedAmt) = 1;
  WF_STATE(float, limitStrafeSpeed) = 1;
  // Starts at the same 5 as the default of staminaForSprint, but the two literals are independent:
  // changing that default does not change this one.
  WF_STATE(float, staminaForSprintAmt) = 5;
  WF_STATE(bool, staminaDepleted) = false;
  WF_STATE(bool, breathFxState) = false;
  WF_STATE(bool, sprintActive) = false;
  WF_STATE(bool, sprintBtnState) = false;
  WF_STATE(float, sprintStart) = -2;
  WF_STATE(float, sprintEnd) = 0;
  WF_STATE(bool, sprintStartState) = false;
  WF_STATE(bool, sprintEndState) = false;
  WF_STATE(bool, cancelSprint) = false;
  WF_STATE(bool, canRun) = true;
  WF_STATE(float, sprintStopTime) = 0;
  WF_STATE(bool, sprintStopState) = true;
  // Starts false, so the player counts as airborne until ground has been found.
  WF_STATE(bool, grounded) = false;
  WF_STATE(bool, rayTooSteep) = false;
  WF_STATE(bool, capsuleTooSteep) = false;
  WF_STATE(Vec3, velocity);
  WF_STATE(Vec3, moveDirection);
  WF_STATE(Vec3, velocityChange);
  WF_STATE(bool, crouched) = false;
  // True together with crouched false describes a player standing at full height, with no rise
  // pending. proneRisen and prone start as the same kind of pair.
  WF_STATE(bool, crouchRisen) = true;
  WF_STATE(bool, crouchState) = false;
  // A start time well before zero makes the delay look long over when the game begins: at time 0
  // the last crouch is 16 seconds back, against a crouchDelay of 0.57. A start at 0 would make the
  // first moments look like the end of a crouch.
  WF_STATE(float, lastCrouchTime) = -16;
  WF_STATE(bool, prone) = false;
  WF_STATE(bool, proneRisen) = true;
  WF_STATE(bool, proneState) = false;
  WF_STATE(bool, proneMove) = false;
  WF_STATE(float, lastProneTime) = -16;
  WF_STATE(bool, moving) = false;
  WF_STATE(float, camDampSpeed) = 0.1f;
  WF_STATE(float, lowpos) = 0;
  WF_STATE(bool, jumping) = false;
  WF_STATE(float, jumpTimer) = 0;
  WF_STATE(bool, jumpfxstate) = true;
  WF_STATE(bool, jumpBtn) = true;
  WF_STATE(float, landStartTime) = -16;
  WF_STATE(bool, landState) = false;
  WF_STATE(float, airTime) = 0;
  WF_STATE(bool, airTimeState) = false;
  WF_STATE(bool, falling) = false;
  WF_STATE(float, fallStartLevel) = 0;
  WF_STATE(float, fallingDistance) = 0;
  WF_STATE(bool, climbing) = false;
  WF_STATE(bool, noClimbingSfx) = false;
  WF_STATE(bool, inWater) = false;
  WF_STATE(bool, holdingBreath) = false;
  WF_STATE(bool, belowWater) = false;
  WF_STATE(bool, swimming) = false;
  WF_STATE(float, swimmingVerticalSpeed) = 0;
  WF_STATE(float, swimStartTime) = 0;
  WF_STATE(float, diveStartTime) = 0;
  WF_STATE(bool, drowning) = false;
  WF_STATE(float, drownStartTime) = 0;
  WF_STATE(float, leanAmt) = 0;
  WF_STATE(float, leanPos) = 0;
  WF_STATE(float, leanVel) = 0;
  WF_STATE(Vec3, leanCheckPos);
  WF_STATE(Vec3, leanCheckPos2);
  WF_STATE(bool, leanState) = false;
  WF_STATE(float, leanFactorAmt) = 1;
  WF_STATE(bool, holdingObject) = false;
  WF_STATE(float, dropTime) = 0;
  WF_STATE(bool, hideWeapon) = false;
  WF_STATE(bool, hideState) = false;
  WF_STATE(bool, playerParented) = false;
  WF_STATE(bool, parentState) = false;
  WF_STATE(bool, frictionState) = false;
  // Also set in the past: at time 0 this is 64 seconds ago, far beyond the stepDelay of 0.1.
  WF_STATE(float, lastStepTime) = -64;
  WF_STATE(float, stepDist) = 0.8f;
  WF_STATE(float, cameraSmoothSpeedAmt) = 0.075f;
  WF_STATE(float, playerHeightMod) = 0;
  WF_STATE(float, capsuleCheckRadius) = 0.5f;
  WF_STATE(Vec3, checkDirection);
  WF_STATE(Vec3, eyePos);
  WF_STATE(Vec3, upVec){0, 1, 0};
  WF_STATE(Vec3, myUpVec){0, 1, 0};
  WF_STATE(Vec3, sweepBase);
  WF_STATE(Vec3, sweepHeight);
  WF_STATE(Vec3, p1);
  WF_STATE(Vec3, p2);
  WF_STATE(Vec3, lastPosition);
  WF_STATE(int, queriesThisStep) = 0;  // physics queries of the last step (the budget to watch)
  WF_STATE(float, fallDamageTaken) = 0;
  WF_STATE(int, landings) = 0;
  // the fastest upward speed entering a step, relative to any ride
  WF_STATE(float, peakRiseSpeed) = 0;

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onPhysicsStep() override;
  void onContactEnter(const Contact& contact) override;
  void onContactStay(const Contact& contact) override;
  void onContactExit(const Contact& contact) override;

  // Names the method a second time for the reflection layer, so a rename has to change both this
  // line and the declaration.
  WF_OP(CalculateFallingDamage);
  void CalculateFallingDamage(float fallDistance);
  bool alive() const;
  bool headRoomToStand() const;
  bool headRoomFor(float height) const;  // whether a capsule that tall fits where the feet are
  // The ladder's vertical speed for a look pitch in degrees (up positive).
  float ClimbSpeedForPitch(float pitch) const;

  // The height of the capsule's lowest point.
  float bottomY() const;

 private:
  float now() const;
  void leaveDeck();
  // Keeps the deck under the feet out of the capsule's collisions while the walker holds the
  // player on it (or lets it collide again).
  void holdOnDeck(bool hold);
  void playAt(const SoundRef& clip, float volume);
  // Takes InputControl by reference, so the caller must have resolved InputComponent to a live
  // object first. The same goes for stepSprint, stepLean and stepClimbSwimSpeed.
  void stepAxes(InputControl& in, float dt);
  void stepFallAndSteps(float dt);
  void stepSprint(InputControl& in, float dt);
  void stepStances(float dt);
  void stepLean(InputControl& in, float dt);
  void stepGround();
  // Sets the vertical speed of climbing and swimming from the look; returns the speed applied.
  float stepClimbSwimSpeed(InputControl& in, Vec3 carried);
  void touch(const Contact& contact);
  WeaponPivot* weaponPivot() const;
  void landKick();  // the weapon's and the camera's landing animations
  // The cast from signed to unsigned is well defined and keeps the bit pattern: -1 becomes
  // 0xFFFFFFFF.
  uint32_t mask() const { return static_cast<uint32_t>(clipMask); }
  float groundHitY_ = 0;
  Handle<Rigidbody> platformBody_;
  Vec3 carried_;           // the ridden body's velocity at the player, as of the last step
  ObjectHandle heldDeck_;  // the deck kept out of the capsule's collisions, if any
};

// Float precision falls with distance, which is why a far player calls for a shift: near 700
// neighbouring float values are about 0.00006 apart, near 70000 about 0.008, enough to make motion
// and contacts jitter. The work is in onLateUpdate, apart from the update and physics step
// callbacks of the walker.
class WorldRecenter : public Component {
 public:
  WF_COMPONENT(WorldRecenter);
  WF_ORDER(100);
  WF_FIELD(float, threshold, atLeast(0)) = 700;
  WF_FIELD(bool, refreshTerrain) = true;
  // Set in the past like the walker's timestamps, so at time 0 the last shift already lies 16
  // seconds back.
  WF_STATE(float, worldRecenterTime) = -16;
  WF_STATE(int, numParticlesAlive) = 0;

  void onLateUpdate() override;
};

}  // namespace wf
