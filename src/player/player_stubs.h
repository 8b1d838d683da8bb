// Player-side components whose own behaviour comes later (aiming, camera, options menu, dragging,
// weapon pivot and sway, footsteps, the full body) and the level's movers. They carry the fields
// the hub and the walker read, at their defaults.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Aiming and view bob, on the player object.
class Ironsights : public Component {
 public:
  static constexpr std::string_view kClassName = "Ironsights";
  enum ZoomMode { kHold = 0, kToggle = 1, kBoth = 2 };
  int zoomMode = kBoth;
  bool reloading = false;
  bool dzAiming = false;
  float zoomSensitivity = 0.5f;
  ObjectHandle WeaponPivotComponent;  // the object carrying the WeaponPivot

  static void describe(Describe<Ironsights>& d);
};

// Camera modes, on the main camera. Until the camera issue lands it only keeps the camera's
// parent at the player's eye, so the look, the use ray and the target marker start from there.
class CameraControl : public Component {
 public:
  static constexpr std::string_view kClassName = "CameraControl";
  ObjectHandle playerObj;
  ObjectHandle weaponObj;
  bool thirdPersonActive = false;
  float zoomDistance = 0;
  float currentDistance = 0;
  float camSmoothSpeed = 0.075f;

  static void describe(Describe<CameraControl>& d);
  void onLateUpdate() override;
};

// The in-game options menu, on the camera's parent.
class MainMenu : public Component {
 public:
  static constexpr std::string_view kClassName = "MainMenu";
  bool useMainMenu = true;
  static void describe(Describe<MainMenu>& d);
};

class DragRigidbody : public Component {
 public:
  static constexpr std::string_view kClassName = "DragRigidbody";
  float reachDistance = 2.5f;
  static void describe(Describe<DragRigidbody>& d);
};

class WeaponPivot : public Component {
 public:
  static constexpr std::string_view kClassName = "WeaponPivot";
  bool deadzoneZooming = false;
  bool deadzoneLooking = false;
  bool swayLeadingMode = false;
  ObjectHandle childTransform;
  int jumpAnims = 0;
  int landAnims = 0;

  static void describe(Describe<WeaponPivot>& d);
  void PlayJumpAnim() { ++jumpAnims; }
  void PlayLandAnim() { ++landAnims; }
};

class GunSway : public Component {
 public:
  static constexpr std::string_view kClassName = "GunSway";
  float swayAmount = 1;
  static void describe(Describe<GunSway>& d);
};

// Footstep sounds, on the camera's parent; the walker writes the ground under the player here.
class Footsteps : public Component {
 public:
  static constexpr std::string_view kClassName = "Footsteps";
  SoundRef dirtLand, metalLand, woodLand, waterLand, stoneLand;
  std::string materialType;
  bool onTerrain = false;
  float volumeAmt = 1;

  static void describe(Describe<Footsteps>& d);
};

class PlayerCharacter : public Component {
 public:
  static constexpr std::string_view kClassName = "PlayerCharacter";
  bool fpBodyActive = true;
  static void describe(Describe<PlayerCharacter>& d);
};

// A kinematic platform travelling between two ends along z.
class MovingPlatform : public Component {
 public:
  static constexpr std::string_view kClassName = "MovingPlatform";
  ObjectHandle pointA, pointB;
  float speed = 1;
  float direction = 1;

  static void describe(Describe<MovingPlatform>& d);
  void onPhysicsStep() override;
};

// A kinematic lift travelling from its start up to pointB and back, on y.
class MovingElevator : public Component {
 public:
  static constexpr std::string_view kClassName = "MovingElevator";
  ObjectHandle pointB;
  Vec3 pointA;
  float speed = 1;
  float direction = 1;

  static void describe(Describe<MovingElevator>& d);
  void onStart() override;
  void onPhysicsStep() override;
};

void registerPlayerStubs();

}  // namespace wf
