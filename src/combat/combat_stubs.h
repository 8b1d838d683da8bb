// Combat components the player hub reads before their own behaviour exists: the weapon inventory,
// the selected weapon, impact effects, the NPC registry and the enemy brain. Each carries the
// fields the player reads, at their defaults; the combat issues fill in what they do.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class WeaponBehavior;

// The selected weapon: firing, blocking, reloading and the crosshair wishes the player reads.
class WeaponBehavior : public Component {
 public:
  static constexpr std::string_view kClassName = "WeaponBehavior";
  int weaponNumber = 0;
  bool haveWeapon = false;
  bool addsToTotalWeaps = true;
  bool dropWillDupe = false;
  bool canZoom = true;
  bool zoomIsBlock = false;
  bool onlyBlockMelee = false;
  bool hitCancelsBlock = false;
  float blockDefenseAmt = 0;
  float blockCoverage = 0.5f;
  SoundRef blockSound;
  float fireRate = 0.1f;
  float shootStartTime = -16;
  bool shooting = false;
  bool showZoomedCrosshair = false;
  bool showAimingCrosshair = true;
  bool unarmed = false;
  float meleeSwingDelay = 0;
  int bulletsPerClip = 30;
  int bulletsToReload = 30;
  float reloadLastStartTime = -16;
  float reloadLastTime = 1.2f;
  bool lastReload = false;
  bool canJumpZoom = true;
  Vec3 weaponLookDirection{0, 0, 1};
  Vec3 origin;

  static void describe(Describe<WeaponBehavior>& d);
  void CancelWeaponPull(bool value) { (void)value; }
  // Starts a reload when the clip allows one; true when it did. The stub never reloads.
  bool CheckForReload() { return false; }
};

// The weapon inventory on the weapon root.
class PlayerWeapons : public Component {
 public:
  static constexpr std::string_view kClassName = "PlayerWeapons";
  Handle<WeaponBehavior> CurrentWeaponBehaviorComponent;
  std::vector<ObjectHandle> weaponOrder;
  int currentWeapon = 0;
  int totalWeapons = 0;
  int maxWeapons = 10;
  bool switching = false;
  bool pullGrenadeState = false;
  bool pullWeaponState = false;
  bool pullWeaponDelay = false;
  ObjectHandle playerObj;

  static void describe(Describe<PlayerWeapons>& d);
};

class WeaponEffects : public Component {
 public:
  static constexpr std::string_view kClassName = "WeaponEffects";
  ObjectHandle playerObj;
  static void describe(Describe<WeaponEffects>& d);
};

// The living NPCs of a level, on the object named "NPC Manager".
class NPCRegistry : public Component {
 public:
  static constexpr std::string_view kClassName = "NPCRegistry";
  std::vector<ObjectHandle> Npcs;
  // The last point followers were sent to (kept so a move order shows in a dump).
  Vec3 lastMovePoint;
  int moveOrders = 0;

  static void describe(Describe<NPCRegistry>& d);
  void MoveFolowingNpcs(Vec3 position);
};

// An NPC's brain; the player reads its faction and follow settings through the use ray.
class AI : public Component {
 public:
  static constexpr std::string_view kClassName = "AI";
  int factionNum = 2;
  bool followOnUse = false;
  bool playerIsBehind = false;
  float hitPoints = 100;  // stands in for the character's damage receiver until it exists
  int commandsReceived = 0;

  static void describe(Describe<AI>& d);
  void CommandNPC() { ++commandsReceived; }
};

void registerCombatStubs();

}  // namespace wf
