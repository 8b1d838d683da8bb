// Player-side components whose own behaviour comes later (aiming, camera, options menu, dragging,
// weapon pivot and sway, footsteps, the full body) and the level's movers. They carry the fields
// the hub and the walker read, at their defaults.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Aiming and view bob, on the player object.
class Ironsights : public Component {
 public:
  WF_COMPONENT(Ironsights);
  enum ZoomMode { kHold = 0, kToggle = 1, kBoth = 2 };
  WF_FIELD(int, zoomMode, range(0, 2)) = kBoth;
  WF_STATE(bool, reloading) = false;
  WF_STATE(bool, dzAiming) = false;
  WF_FIELD(float, zoomSensitivity) = 0.5f;
  WF_FIELD(ObjectHandle, WeaponPivotComponent);  // the object carrying the WeaponPivot
};

// Camera modes, on the main camera. Until the camera issue lands it only keeps the camera's
// parent at the player's eye, so the look, the use ray and the target marker start from there.
class CameraControl : public Component {
 public:
  WF_COMPONENT(CameraControl);
  WF_ORDER(50);
  WF_FIELD(ObjectHandle, playerObj);
  WF_FIELD(ObjectHandle, weaponObj);
  WF_STATE(bool, thirdPersonActive) = false;
  WF_STATE(float, zoomDistance) = 0;
  WF_STATE(float, currentDistance) = 0;
  WF_FIELD(float, camSmoothSpeed) = 0.075f;

  void onLateUpdate() override;
};

// The in-game options menu, on the camera's parent.
class MainMenu : public Component {
 public:
  WF_COMPONENT(MainMenu);
  WF_FIELD(bool, useMainMenu) = true;
};

class DragRigidbody : public Component {
 public:
  WF_COMPONENT(DragRigidbody);
  WF_FIELD(float, reachDistance) = 2.5f;
};

class WeaponPivot : public Component {
 public:
  WF_COMPONENT(WeaponPivot);
  WF_FIELD(bool, deadzoneZooming) = false;
  WF_FIELD(bool, deadzoneLooking) = false;
  WF_FIELD(bool, swayLeadingMode) = false;
  WF_FIELD(ObjectHandle, childTransform);
  WF_STATE(int, jumpAnims) = 0;
  WF_STATE(int, landAnims) = 0;

  WF_OP(PlayJumpAnim);
  void PlayJumpAnim() { ++jumpAnims; }
  WF_OP(PlayLandAnim);
  void PlayLandAnim() { ++landAnims; }
};

class GunSway : public Component {
 public:
  WF_COMPONENT(GunSway);
  WF_FIELD(float, swayAmount) = 1;
};

// Footstep sounds, on the camera's parent; the walker writes the ground under the player here.
class Footsteps : public Component {
 public:
  WF_COMPONENT(Footsteps);
  WF_FIELD(SoundRef, dirtLand);
  WF_FIELD(SoundRef, metalLand);
  WF_FIELD(SoundRef, woodLand);
  WF_FIELD(SoundRef, waterLand);
  WF_FIELD(SoundRef, stoneLand);
  WF_STATE(std::string, materialType);
  WF_STATE(bool, onTerrain) = false;
  WF_FIELD(float, volumeAmt) = 1;
};

class PlayerCharacter : public Component {
 public:
  WF_COMPONENT(PlayerCharacter);
  WF_FIELD(bool, fpBodyActive) = true;
};

// A kinematic platform travelling between two ends along z.
class MovingPlatform : public Component {
 public:
  WF_COMPONENT(MovingPlatform);
  WF_FIELD(ObjectHandle, pointA);
  WF_FIELD(ObjectHandle, pointB);
  WF_FIELD(float, speed, atLeast(0)) = 1;
  WF_STATE(float, direction) = 1;

  void onPhysicsStep() override;
};

// A kinematic lift travelling from its start up to pointB and back, on y.
class MovingElevator : public Component {
 public:
  WF_COMPONENT(MovingElevator);
  WF_FIELD(ObjectHandle, pointB);
  WF_STATE(Vec3, pointA);
  WF_FIELD(float, speed, atLeast(0)) = 1;
  WF_STATE(float, direction) = 1;

  void onStart() override;
  void onPhysicsStep() override;
};

void registerPlayerStubs();

}  // namespace wf
