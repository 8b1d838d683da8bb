// The player's weapons: the inventory on the weapon root and the selected weapon's firing,
// blocking and reloading. Today they carry the fields the player hub reads, at their defaults.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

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

}  // namespace wf
