// Locomotion: FPSRigidBodyWalker drives the player's physics body from the input mapping (walk,
// sprint on stamina, crouch, prone, jump, lean, step up, falls, platforms); WorldRecenter shifts
// the scene back toward the origin when the player strays far; WaterZone marks deep water.
#pragma once

#include <vector>

#include "engine/core/reflection.h"
#include "engine/physics/physics_components.h"

namespace wf {

class FPSPlayer;
class InputControl;
class SmoothMouseLook;
class Footsteps;
class CameraControl;
class WeaponBehavior;
class PlayerCharacter;
class Animator;
class WeaponPivot;

class FPSRigidBodyWalker : public Component {
 public:
  static constexpr std::string_view kClassName = "FPSRigidBodyWalker";
  enum SprintMode { kHold = 0, kToggle = 1, kBoth = 2 };

  // references
  Handle<SmoothMouseLook> SmoothMouseLookComponent;
  Handle<FPSPlayer> FPSPlayerComponent;
  Handle<InputControl> InputComponent;
  Handle<Footsteps> FootstepsComponent;
  Handle<CameraControl> CameraControlComponent;
  Handle<Animator> CameraAnimatorComponent;  // the camera's jump and land kicks, when it has them
  Handle<WeaponBehavior> WeaponBehaviorComponent;
  Handle<Rigidbody> RigidbodyComponent;
  Handle<CapsuleCollider> capsule;
  Handle<SphereCollider> sphereCol;
  Handle<CapsuleCollider> leanCol;
  ObjectHandle leanObj, mainObj, weaponObj, CameraObj, PlayerCharacterObj;
  Handle<PlayerCharacter> PlayerCharacterComponent;
  SoundRef landfx;
  int clipMask = -1;

  // tuning
  float walkSpeed = 4, sprintSpeed = 9, swimSpeed = 4, jumpSpeed = 4, climbSpeed = 4;
  float moveSpeedMult = 1;
  float InputLerpSpeed = 12;
  float diagonalStrafeAmt = 0.7071f;
  float backwardSpeedPercentage = 0.6f, crouchSpeedPercentage = 0.55f, proneSpeedPercentage = 0.45f,
        strafeSpeedPercentage = 0.8f;
  bool zoomSpeed = false;
  float zoomSpeedPercentage = 0.6f;
  bool allowSprinting = true;
  int sprintMode = kBoth;
  float sprintDelay = 0.4f;
  bool limitedSprint = true;
  float staminaForSprint = 5;
  bool sprintRegenWait = true;
  float sprintRegenTime = 3;
  bool catchBreathSound = true, forwardSprintOnly = true, sprintReload = false,
       jumpCancelsSprint = false;
  bool allowProne = true, allowJumping = true, allowCrouch = true, allowLeaning = true;
  float leanDistance = 0.75f, standLeanAmt = 1, crouchLeanAmt = 1;
  bool lowerGunForClimb = true, lowerGunForSwim = true, lowerGunForHold = true;
  bool jumpingAnims = true;
  float holdBreathDuration = 15, drownDamage = 7;
  int slopeLimit = 40;
  float maxStepHeight = 0.8f, stepHeight = 0.17f, stepDelay = 0.1f;
  bool lowerMoveFriction = true;
  float verticalSpeedLimit = 9;
  bool canWaterJump = true;
  float fallDamageThreshold = 5.5f, fallDamageMultiplier = 2;
  float crouchDelay = 0.57f, proneDelay = 0.8f;
  float verticalSpeedAmt = 4;
  float antiBunnyHopFactor = 0.35f;
  float standingCamHeight = 0.89f, crouchingCamHeight = 0.45f, proneCamHeight = -0.2f;
  float standingCapsuleheight = 2, crouchingCapsuleHeight = 1.25f;
  float capsuleCastHeight = 0.75f, capsuleCastDist = 0.4f, rayCastHeight = 2.6f;
  float eyeHeight = -0.4f;
  int maxVelocityChange = 5;
  float midPos = 0.9f;

  // state
  float inputX = 0, inputY = 0, inputXSmoothed = 0, inputYSmoothed = 0;
  float InputXLerpSpeed = 12, InputYLerpSpeed = 12;
  float speed = 0, speedAmtX = 1, speedAmtY = 1, crouchSpeedAmt = 1, proneSpeedAmt = 1,
        zoomSpeedAmt = 1;
  float limitStrafeSpeed = 1;
  float staminaForSprintAmt = 5;
  bool staminaDepleted = false, breathFxState = false;
  bool sprintActive = false, sprintBtnState = false;
  float sprintStart = -2, sprintEnd = 0;
  bool sprintStartState = false, sprintEndState = false;
  bool cancelSprint = false, canRun = true;
  float sprintStopTime = 0;
  bool sprintStopState = true;
  bool grounded = false, rayTooSteep = false, capsuleTooSteep = false;
  Vec3 velocity, moveDirection, velocityChange;
  bool crouched = false, crouchRisen = true, crouchState = false;
  float lastCrouchTime = -16;
  bool prone = false, proneRisen = true, proneState = false, proneMove = false;
  float lastProneTime = -16;
  bool moving = false;
  float camDampSpeed = 0.1f;
  float lowpos = 0;
  bool jumping = false;
  float jumpTimer = 0;
  bool jumpfxstate = true, jumpBtn = true;
  float landStartTime = -16;
  bool landState = false;
  float airTime = 0;
  bool airTimeState = false, falling = false;
  float fallStartLevel = 0, fallingDistance = 0;
  bool climbing = false, noClimbingSfx = false;
  bool inWater = false, holdingBreath = false, belowWater = false, swimming = false;
  float swimmingVerticalSpeed = 0, swimStartTime = 0, diveStartTime = 0;
  bool drowning = false;
  float drownStartTime = 0;
  float leanAmt = 0, leanPos = 0, leanVel = 0;
  Vec3 leanCheckPos, leanCheckPos2;
  bool leanState = false;
  float leanFactorAmt = 1;
  bool holdingObject = false;
  float dropTime = 0;
  bool hideWeapon = false, hideState = false;
  bool playerParented = false, parentState = false, frictionState = false;
  float lastStepTime = -64, stepDist = 0.8f;
  float cameraSmoothSpeedAmt = 0.075f;
  float playerHeightMod = 0;
  float capsuleCheckRadius = 0.5f;
  Vec3 checkDirection, eyePos, upVec{0, 1, 0}, myUpVec{0, 1, 0};
  Vec3 sweepBase, sweepHeight, p1, p2;
  Vec3 lastPosition;
  int queriesThisStep = 0;  // physics queries of the last step (the budget to watch)
  float fallDamageTaken = 0;
  int landings = 0;
  float peakRiseSpeed = 0;  // the fastest upward speed entering a step, relative to any ride

  static void describe(Describe<FPSRigidBodyWalker>& d);
  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onPhysicsStep() override;
  void onContactEnter(const Contact& contact) override;
  void onContactStay(const Contact& contact) override;
  void onContactExit(const Contact& contact) override;

  void CalculateFallingDamage(float fallDistance);
  bool alive() const;
  bool headRoomToStand() const;
  bool headRoomFor(float height) const;  // whether a capsule that tall fits where the feet are
  // The ladder's vertical speed for a look pitch in degrees (up positive).
  float ClimbSpeedForPitch(float pitch) const;

 private:
  float now() const;
  float bottomY() const;
  void playAt(const SoundRef& clip, float volume);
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
  uint32_t mask() const { return static_cast<uint32_t>(clipMask); }
  float groundHitY_ = 0;
  Handle<Rigidbody> platformBody_;
  Vec3 carried_;  // the ridden body's velocity at the player, as of the last step
};

class WorldRecenter : public Component {
 public:
  static constexpr std::string_view kClassName = "WorldRecenter";
  float threshold = 700;
  bool refreshTerrain = true;
  float worldRecenterTime = -16;
  int numParticlesAlive = 0;

  static void describe(Describe<WorldRecenter>& d);
  void onLateUpdate() override;
};

// Deep water: while the player's capsule is inside, the walker swims and falls land softly.
class WaterZone : public Component {
 public:
  static constexpr std::string_view kClassName = "WaterZone";
  static void describe(Describe<WaterZone>& d);
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

void registerWalkerComponents();

}  // namespace wf
