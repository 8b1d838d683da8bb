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
  WF_COMPONENT(WeaponBehavior);
  WF_FIELD(int, weaponNumber) = 0;
  WF_FIELD(bool, haveWeapon) = false;
  WF_FIELD(bool, addsToTotalWeaps) = true;
  WF_FIELD(bool, dropWillDupe) = false;
  WF_FIELD(bool, canZoom) = true;
  WF_FIELD(bool, zoomIsBlock) = false;
  WF_FIELD(bool, onlyBlockMelee) = false;
  WF_FIELD(bool, hitCancelsBlock) = false;
  WF_FIELD(float, blockDefenseAmt, range(0, 1)) = 0;
  WF_FIELD(float, blockCoverage, range(-1, 1)) = 0.5f;
  WF_FIELD(SoundRef, blockSound);
  WF_FIELD(float, fireRate, atLeast(0)) = 0.1f;
  WF_STATE(float, shootStartTime) = -16;
  WF_STATE(bool, shooting) = false;
  WF_FIELD(bool, showZoomedCrosshair) = false;
  WF_FIELD(bool, showAimingCrosshair) = true;
  WF_FIELD(bool, unarmed) = false;
  WF_FIELD(float, meleeSwingDelay, atLeast(0)) = 0;
  WF_FIELD(int, bulletsPerClip, atLeast(0)) = 30;
  WF_STATE(int, bulletsToReload) = 30;
  WF_STATE(float, reloadLastStartTime) = -16;
  WF_FIELD(float, reloadLastTime, atLeast(0)) = 1.2f;
  WF_STATE(bool, lastReload) = false;
  WF_FIELD(bool, canJumpZoom) = true;
  WF_STATE(Vec3, weaponLookDirection){0, 0, 1};
  WF_STATE(Vec3, origin);

  WF_OP(CancelWeaponPull);
  void CancelWeaponPull(bool value) { (void)value; }
  // Starts a reload when the clip allows one; true when it did. The stub never reloads.
  WF_OP(CheckForReload);
  bool CheckForReload() { return false; }
};

// The weapon inventory on the weapon root.
class PlayerWeapons : public Component {
 public:
  WF_COMPONENT(PlayerWeapons);
  WF_FIELD(Handle<WeaponBehavior>, CurrentWeaponBehaviorComponent);
  WF_FIELD(std::vector<ObjectHandle>, weaponOrder);
  WF_FIELD(int, currentWeapon) = 0;
  WF_STATE(int, totalWeapons) = 0;
  WF_FIELD(int, maxWeapons, atLeast(0)) = 10;
  WF_STATE(bool, switching) = false;
  WF_STATE(bool, pullGrenadeState) = false;
  WF_STATE(bool, pullWeaponState) = false;
  WF_STATE(bool, pullWeaponDelay) = false;
  WF_FIELD(ObjectHandle, playerObj);
};

class WeaponEffects : public Component {
 public:
  WF_COMPONENT(WeaponEffects);
  WF_FIELD(ObjectHandle, playerObj);
};

// The living NPCs of a level, on the object named "NPC Manager".
class NPCRegistry : public Component {
 public:
  WF_COMPONENT(NPCRegistry);
  WF_FIELD(std::vector<ObjectHandle>, Npcs);
  // The last point followers were sent to (kept so a move order shows in a dump).
  WF_STATE(Vec3, lastMovePoint);
  WF_STATE(int, moveOrders) = 0;

  void MoveFolowingNpcs(Vec3 position);
};

// An NPC's brain; the player reads its faction and follow settings through the use ray.
class AI : public Component {
 public:
  WF_COMPONENT(AI);
  WF_FIELD(int, factionNum) = 2;
  WF_FIELD(bool, followOnUse) = false;
  WF_STATE(bool, playerIsBehind) = false;
  WF_FIELD(float,
           hitPoints) = 100;  // stands in for the character's damage receiver until it exists
  WF_STATE(int, commandsReceived) = 0;

  WF_OP(CommandNPC);
  void CommandNPC() { ++commandsReceived; }
};

void registerCombatStubs();

}  // namespace wf
