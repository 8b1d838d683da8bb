// The player's weapons: the inventory on the weapon root, which raises one slot at a time, and
// the selected weapon's firing, hits, magazine and reload.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_components.h"
#include "engine/core/reflection.h"
#include "engine/physics/physics_queries.h"

namespace wf {

class Animator;
class FPSPlayer;
class FPSRigidBodyWalker;
class InputControl;
class Ironsights;
class Light;
class MeshRenderer;
class ParticleEmitter;
class PlayerWeapons;
class SmoothMouseLook;
class WeaponEffects;

// One weapon slot of the rig: fire modes, the fire clock, hitscan rays with spread and recoil,
// what a hit does, the magazine and the reserve.
class WeaponBehavior : public Component {
 public:
  WF_COMPONENT(WeaponBehavior);
  WF_ORDER(20);
  // ---- slot ----
  WF_FIELD(int, weaponNumber) = 0;
  WF_FIELD(bool, haveWeapon) = false;
  WF_FIELD(bool, cycleSelect) = true;
  WF_FIELD(bool, droppable) = true;
  WF_FIELD(bool, addsToTotalWeaps) = true;
  WF_FIELD(bool, dropWillDupe) = false;
  WF_FIELD(bool, canZoom) = true;
  WF_FIELD(bool, zoomIsBlock) = false;
  WF_FIELD(bool, onlyBlockMelee) = false;
  WF_FIELD(bool, hitCancelsBlock) = false;
  WF_FIELD(float, blockDefenseAmt, range(0, 1)) = 0;
  WF_FIELD(float, blockCoverage, range(-1, 1)) = 0.5f;
  WF_FIELD(SoundRef, blockSound);
  WF_FIELD(bool, showZoomedCrosshair) = false;
  WF_FIELD(bool, showAimingCrosshair) = true;
  WF_FIELD(bool, unarmed) = false;
  WF_FIELD(bool, canJumpZoom) = true;
  // Dropped into the world as this pickup; none: the weapon just leaves the inventory.
  WF_FIELD(TemplateRef, weaponDropObj);
  // Held upright (the bow): lowered further on a switch.
  WF_FIELD(bool, verticalWeapon) = false;
  // The third-person body's arm poses for this weapon: 0 unarmed, 1-2 melee, 3 pistol, 5 long
  // gun, 6 bow, 7 thrown.
  WF_FIELD(int, tpWeaponAnimType, range(0, 7)) = 5;
  WF_FIELD(bool, tpUseShotgunAnims) = false;
  // ---- shots ----
  WF_FIELD(int, damage, atLeast(0)) = 10;
  WF_STATE(float, damageAmt) = 0;
  WF_FIELD(int, force, atLeast(0)) = 200;
  WF_FIELD(float, range, atLeast(0)) = 100;
  WF_FIELD(float, fireRate, atLeast(0)) = 0.097f;
  WF_FIELD(int, projectileCount, atLeast(1)) = 1;
  WF_FIELD(int, bulletMask) = -1;
  // What a shot into water hits below the surface.
  WF_FIELD(int, liquidMask) = -1;
  // ---- projectiles: pool index 0 is a hitscan gun ----
  WF_FIELD(int, projectilePoolIndex, atLeast(0)) = 0;
  WF_FIELD(float, projSpawnForward) = 0.5f;
  // Launch speed along the aim; with pullProjectileForce it grows with the draw.
  WF_FIELD(float, projectileForce, atLeast(0)) = 0;
  WF_FIELD(bool, pullProjectileForce) = false;
  WF_FIELD(float, minimumProjForce, atLeast(0)) = 1.5f;
  WF_STATE(float, projectileForceAmt) = 0;
  WF_FIELD(float, projRotUp) = 0;
  WF_FIELD(float, projRotSide) = 0;
  WF_FIELD(float, fuseTime, atLeast(0)) = 2.0f;
  WF_STATE(int, projectilesLaunched) = 0;
  // ---- draw and release (bow, grenade) ----
  WF_FIELD(bool, fireOnRelease) = false;
  WF_STATE(bool, fireOnReleaseState) = false;
  WF_STATE(bool, doReleaseFire) = false;
  WF_STATE(bool, pullAnimState) = false;
  WF_STATE(bool, releaseAnimState) = false;
  WF_FIELD(float, pullTime, atLeast(0)) = 0.5f;
  WF_FIELD(float, releaseTime, atLeast(0)) = 0.5f;
  WF_STATE(float, pullTimer) = -16;
  WF_STATE(float, releaseTimer) = -16;
  WF_FIELD(float, maxHoldTime, atLeast(0.01)) = 3.0f;
  WF_STATE(float, fireHoldTimer) = 0;
  WF_STATE(float, fireHoldMult) = 0;
  // ---- melee: a swing delay makes a melee weapon; guns may have a quick melee ----
  WF_FIELD(float, meleeSwingDelay, atLeast(0)) = 0;
  WF_FIELD(float, tpMeleeSwingDelay, atLeast(0)) = 1.0f;
  WF_FIELD(bool, offhandMeleeAttack) = false;
  WF_FIELD(float, meleeAttackTime, atLeast(0)) = 0.3f;
  WF_FIELD(float, offhandMeleeDelay, atLeast(0)) = 0.15f;
  WF_FIELD(float, offhandMeleeRange, atLeast(0)) = 1.5f;
  WF_FIELD(float, offhandMeleeDamage, atLeast(0)) = 100;
  WF_FIELD(bool, allowDownwardMelee) = true;
  WF_FIELD(bool, meleeIfNoAmmo) = false;
  WF_STATE(float, lastMeleeTime) = -16;
  WF_STATE(bool, meleeActive) = false;
  WF_STATE(bool, swingSide) = false;
  WF_STATE(float, rangeAmt) = 0;
  // Swings that were backstabs: the enemy turned away and the swing from the right.
  WF_STATE(int, backstabs) = 0;
  // ---- fire modes ----
  WF_FIELD(bool, fireModeSelectable) = false;
  WF_STATE(bool, fireModeState) = false;
  WF_FIELD(bool, semiAuto) = false;
  WF_STATE(bool, semiState) = false;
  WF_FIELD(bool, burstFire) = false;
  WF_FIELD(bool, burstAndAuto) = false;
  WF_FIELD(int, burstShots, atLeast(1)) = 3;
  WF_STATE(bool, burstState) = false;
  WF_STATE(int, burstShotsFired) = 0;
  WF_STATE(bool, burstHold) = false;
  // ---- spread and recoil ----
  WF_FIELD(float, shotSpread, atLeast(0)) = 0;
  WF_STATE(float, shotSpreadAmt) = 0;
  WF_FIELD(bool, useWeaponKick) = true;
  WF_FIELD(float, kickUp) = 7;
  WF_FIELD(float, kickSide) = 2;
  WF_FIELD(float, kickRoll) = 15;
  WF_STATE(float, kickUpAmt) = 0;
  WF_STATE(float, kickSideAmt) = 0;
  WF_STATE(float, kickRollAmt) = 20;
  WF_FIELD(bool, useViewClimb) = false;
  WF_FIELD(float, viewClimbUp) = 1;
  WF_FIELD(float, viewClimbSide) = 1;
  WF_FIELD(float, viewClimbRight) = 0.75f;
  WF_FIELD(bool, useRecoilIncrease) = false;
  WF_FIELD(int, shotsBeforeRecoil, atLeast(0)) = 4;
  WF_FIELD(float, viewKickIncrease, atLeast(0.01)) = 1.75f;
  WF_FIELD(float, aimDirRecoilIncrease, atLeast(0.01)) = 2.0f;
  WF_STATE(int, bulletsJustFired) = 0;
  // The weapon model's own kick, eased back every frame: pitch, yaw, roll in degrees.
  WF_STATE(Vec3, modelKick);
  // ---- fire clock and readiness ----
  WF_STATE(float, shootStartTime) = -16;
  WF_STATE(bool, shooting) = false;
  WF_STATE(bool, canShoot) = true;
  // Carried low while sprinting: sprintState is true in the ready pose.
  WF_STATE(bool, sprintState) = true;
  WF_FIELD(bool, PistolSprintAnim) = false;
  WF_STATE(float, recoveryTime) = -16;
  WF_STATE(float, recoveryTimeAmt) = 0.4f;
  WF_FIELD(float, readyTime, atLeast(0)) = 0.6f;
  WF_STATE(float, readyTimeAmt) = 0.6f;
  WF_STATE(float, startTime) = -16;
  WF_FIELD(float, offhandThrowReadyMod, atLeast(0)) = 0.4f;
  WF_STATE(bool, isOffhandThrow) = false;
  WF_STATE(double, nextFireTime) = 0;
  WF_STATE(double, lastFireTime) = -16;
  WF_FIELD(float, schedulingTime, atLeast(0)) = 0.1f;
  WF_STATE(float, firingPauseMinimumTime) = 0.097f;
  // Fast guns keep their rate on the audio output clock, their shots scheduled on it so that
  // they sound evenly spaced; without a running clock (checked every 2 s) game time serves.
  WF_STATE(double, fireClock) = 0;
  WF_STATE(double, oldTime) = -1;
  WF_STATE(float, oldTimeChecked) = -16;
  WF_STATE(bool, audioDisabled) = true;
  WF_STATE(bool, audioClockFiring) = false;
  // Which of the two automatic-fire sources (the weapon's audio sources 0 and 2) plays next, and
  // the shots scheduled on them.
  WF_STATE(int, curAutofireAsource) = 0;
  WF_STATE(int, scheduledShots) = 0;
  // Every shot this weapon took, and the rays that hit something.
  WF_STATE(int, shotsFired) = 0;
  WF_STATE(int, raysHit) = 0;
  WF_STATE(int, hitCount) = 0;
  WF_STATE(std::string, lastHitName);
  WF_STATE(Vec3, weaponLookDirection){0, 0, 1};
  WF_STATE(Vec3, direction){0, 0, 1};
  WF_STATE(Vec3, origin);
  // ---- ammunition ----
  WF_FIELD(int, ammo, atLeast(0)) = 100;
  WF_FIELD(int, maxAmmo, atLeast(0)) = 999;
  WF_FIELD(int, bulletsLeft, atLeast(0)) = 0;
  WF_FIELD(int, bulletsPerClip, atLeast(0)) = 30;
  WF_FIELD(int, bulletsToReload, atLeast(0)) = 50;
  WF_FIELD(bool, doReload) = true;
  WF_FIELD(bool, nonReloadWeapon) = false;
  WF_STATE(int, bulletsNeeded) = 0;
  WF_FIELD(float, reloadTime, atLeast(0)) = 1.75f;
  WF_STATE(float, reloadStartTime) = -16;
  WF_STATE(float, reloadEndTime) = -16;
  WF_STATE(float, reloadLastStartTime) = -16;
  WF_FIELD(float, reloadLastTime, atLeast(0)) = 1.2f;
  WF_STATE(bool, lastReload) = false;
  WF_STATE(bool, sprintReloadState) = false;
  WF_STATE(bool, cantFireState) = false;
  WF_STATE(int, bulletsReloaded) = 0;
  // ---- where the aiming part holds the weapon, from its place at the hip (metres) ----
  WF_FIELD(float, zoomFOV, range(1, 179)) = 55;
  WF_FIELD(float, zoomFOVTp, range(0, 179)) = 0;
  WF_FIELD(bool, fpZoomForTp) = false;
  WF_FIELD(float, zoomSensitivity, range(0, 10)) = 0.5f;
  WF_FIELD(float, zoomXPosition) = 0;
  WF_FIELD(float, zoomYPosition) = 0;
  WF_FIELD(float, zoomZPosition) = 0;
  WF_FIELD(float, unzoomXPosition) = 0;
  WF_FIELD(float, unzoomYPosition) = 0;
  WF_FIELD(float, unzoomZPosition) = 0;
  WF_FIELD(float, backstabXPosition) = 0;
  WF_FIELD(float, backstabYPosition) = -0.05f;
  WF_FIELD(float, backstabZPosition) = -0.05f;
  WF_FIELD(float, crouchXPosition) = 0;
  WF_FIELD(float, crouchYPosition) = 0;
  WF_FIELD(float, sprintXPosition) = 0;
  WF_FIELD(float, kickBackAmtUnzoom) = -0.025f;
  WF_FIELD(float, kickBackAmtZoom) = -0.012f;
  WF_FIELD(float, pullBackAmt) = -0.04f;
  WF_FIELD(float, swayAmountUnzoomed) = 1;
  WF_FIELD(float, swayAmountZoomed) = 1;
  WF_FIELD(float, idleSwayAmt) = 1;
  WF_FIELD(float, zoomIdleSwayAmt) = 1;
  // Dead-zone aiming: the window the weapon moves in before the view turns (degrees), and the
  // field of view while aiming in it (0: as at the sights).
  WF_FIELD(float, horizontalDZ, atLeast(0)) = 10;
  WF_FIELD(float, verticalDZUpper, atLeast(0)) = 6;
  WF_FIELD(float, verticalDZLower, atLeast(0)) = 6;
  WF_FIELD(float, zoomFOVDz, range(0, 179)) = 0;
  // ---- sounds ----
  WF_FIELD(SoundRef, fireSnd);
  WF_FIELD(float, fireVol, range(0, 1)) = 0.9f;
  WF_FIELD(SoundRef, noammoSnd);
  WF_FIELD(SoundRef, reloadSnd);
  WF_FIELD(SoundRef, readySnd);
  WF_FIELD(SoundRef, reloadLastSnd);
  WF_FIELD(SoundRef, meleeSnd);
  WF_FIELD(SoundRef, pullSnd);
  WF_STATE(float, firePitch) = 1;
  WF_STATE(std::string, lastSound);
  // ---- the weapon light: a lamp under the barrel, its beam and its glow ----
  WF_FIELD(bool, useLight) = false;
  WF_FIELD(bool, lightOn) = false;
  // The sights control switches the lamp instead of raising the sights.
  WF_FIELD(bool, useZoomSwitch) = false;
  WF_FIELD(ObjectHandle, lightConeMesh);
  WF_FIELD(ObjectHandle, spot);
  WF_FIELD(ObjectHandle, point);
  WF_FIELD(SoundRef, lightSnd);
  // The glow's reach with the weapons drawn by the main camera alone, and by their own camera.
  WF_FIELD(float, pointRange1Cam, atLeast(0)) = 2.5f;
  WF_FIELD(float, pointRange2Cam, atLeast(0)) = 2.5f;
  // Drawn shaded by what the view ray finds (set by the camera set-up).
  WF_STATE(bool, shadeWeapon) = false;
  // ---- muzzle flash: an object switched on for a moment at each gun shot ----
  WF_FIELD(ObjectHandle, muzzleFlash);
  WF_FIELD(float, muzzleFlashTime, atLeast(0)) = 0.05f;
  // ---- what each shot shows at the gun: flash, light, smoke, tracer, shell ----
  WF_FIELD(Handle<Light>, muzzleLight);
  WF_STATE(Color, muzzleFlashColor){1, 1, 1, 0.45f};
  WF_STATE(float, muzzleFlashRoll) = 0;
  WF_FIELD(bool, useMuzzleSmoke) = false;
  WF_FIELD(Handle<ParticleEmitter>, muzzleSmokeParticles);
  WF_FIELD(float, muzzleSmokeAlpha, range(0, 1)) = 0.25f;
  WF_FIELD(Handle<ParticleEmitter>, barrelSmokeParticles);
  WF_FIELD(int, barrelSmokeShots, atLeast(0)) = 4;
  WF_FIELD(float, barrelSmokeDuration, atLeast(0)) = 2.5f;
  WF_STATE(bool, barrelSmokeActive) = false;
  WF_STATE(int, barrelSmokePuffs) = 0;
  WF_FIELD(bool, useTracers) = true;
  // The barrel's place from the camera: right, up, and along the shot (metres).
  WF_FIELD(Vec3, tracerOffset){0.1f, -0.08f, 0};
  WF_FIELD(float, smokeForward) = 0.5f;
  WF_FIELD(float, tracerDist, atLeast(0)) = 2;
  WF_FIELD(float, tracerSwimDist, atLeast(0)) = 0.5f;
  WF_FIELD(bool, spawnShell) = false;
  WF_FIELD(float, shellEjectDelay, atLeast(0)) = 0;
  WF_FIELD(ObjectHandle, shellEjectPosition);
  WF_FIELD(ObjectHandle, shellEjectPositionZoom);
  WF_FIELD(int, shellRBPoolIndex, atLeast(0)) = 0;
  WF_FIELD(Vec3, shellScale){1, 1, 1};
  WF_FIELD(float, shellSide) = 1;
  WF_FIELD(float, shellUp) = 1;
  WF_FIELD(float, shellForward) = 0.5f;
  WF_FIELD(float, shellForce, atLeast(0)) = 0.04f;
  WF_STATE(Vec3, shellEjectDirection);
  WF_FIELD(float, shellRotateUp) = 0.1f;
  WF_FIELD(float, shellRotateSide) = 0.1f;
  WF_FIELD(int, shellDuration, atLeast(0)) = 3;
  WF_STATE(int, shellsEjected) = 0;

  void onCreate() override;
  void onUpdate() override;
  void onLateUpdate() override;

  // Raises the weapon when its slot becomes the active one.
  WF_OP(InitializeWeapon);
  void InitializeWeapon();
  // One attempt to fire now; true when a shot was taken.
  bool Fire();
  // The direction of one ray of the next shot, spread and recoil growth included.
  Vec3 SprayDirection();
  void WeaponKick();
  // A melee weapon, or a gun in its quick melee.
  bool isMelee() const { return meleeSwingDelay > 0; }
  // Schedules the shot's sound at playTime of the audio clock on the next automatic source.
  void PlayerAltAutoFireSources(double playTime);
  // Pushes the body that was hit and calls the receivers' damage operation by name.
  void HitObject(const PhysicsHit& hit, Vec3 directionArg, bool isSecondCast);
  WF_OP(CancelWeaponPull);
  void CancelWeaponPull(bool neutralAnim);
  // Starts a reload when the magazine allows one; true when it did.
  WF_OP(CheckForReload);
  bool CheckForReload();
  // True while this weapon's magazine is being reloaded.
  bool reloading() const;
  // Stops a reload under way without moving any cartridge.
  void stopReload();
  // The gun store's upgrades and the levels' reserve overrides, by slot number; run once the
  // slot knows its number at level start.
  void applyUpgrades();
  // The slot's model animator, if it has one.
  Animator* animator() const;
  // Shows or hides the lamp's beam, glow and lens as lightOn says (nothing without a lamp).
  void applyLight(bool shown);
  WF_OP(ToggleLight);
  void ToggleLight();

 private:
  bool reloadAllowed() const;
  bool singleReload() const { return bulletsToReload != bulletsPerClip; }
  void startReload();
  Routine reloadRoutine();
  Routine fireOneShot();
  // What each gun shot shows at the gun.
  Routine MuzzFlash();
  Routine BarrelSmoke();
  Routine SpawnShell();
  void EmitTracers(Vec3 tracerDirection);
  // Where the barrel is: the camera, moved by the weapon's offsets.
  Vec3 barrelPoint() const;
  void hitscan(Vec3 from, Vec3 dir);
  void meleeSweep(bool quick);
  void launch(Vec3 dir);
  void stepFireMode();
  void stepDraw();
  void stepMelee();
  void stepReloadCancel();
  void stepTrigger();
  void stepReloadStart();
  void stepPose();
  // A reload broken off by the sprint: lost before half-way, completed after it.
  void cancelReload();
  void transferMagazine();
  void showAmmo();
  void play(const SoundRef& clip, float volume);
  void trigger(const char* name);
  float now() const;
  float sinceLevelLoad() const;

  Handle<PlayerWeapons> inventory_;
  Handle<FPSPlayer> player_;
  Handle<InputControl> input_;
  Handle<Ironsights> sights_;
  Handle<FPSRigidBodyWalker> walker_;
  Handle<SmoothMouseLook> look_;
  ObjectHandle camera_;
  Handle<AudioSource> audio_;
  Handle<WeaponEffects> effects_;
  Handle<MeshRenderer> flashLook_;
  bool sprinting_ = false;
  Quat aimRotation_;  // the view's rotation as the shot was taken
};

// The weapon inventory on the weapon root: the fixed list of slots, which is raised, the timed
// switch between them and the select controls.
class PlayerWeapons : public Component {
 public:
  WF_COMPONENT(PlayerWeapons);
  WF_ORDER(15);
  WF_FIELD(Handle<WeaponBehavior>, CurrentWeaponBehaviorComponent);
  WF_STATE(Handle<WeaponBehavior>, GrenadeWeaponBehaviorComponent);
  WF_FIELD(std::vector<ObjectHandle>, weaponOrder);
  WF_STATE(std::vector<Handle<WeaponBehavior>>, weaponBehaviors);
  // The grenade slots, in the order the grenade control cycles them.
  WF_FIELD(std::vector<ObjectHandle>, grenadeOrder);
  WF_STATE(int, grenadeWeapon) = 0;
  WF_STATE(int, currentGrenade) = 0;
  WF_FIELD(int, firstWeapon, atLeast(0)) = 0;
  WF_FIELD(int, backupWeapon, atLeast(0)) = 1;
  WF_STATE(int, currentWeapon) = 0;
  WF_STATE(int, totalWeapons) = 0;
  WF_FIELD(int, maxWeapons, atLeast(0)) = 10;
  WF_STATE(float, switchTime) = -16;
  WF_STATE(float, sprintSwitchTime) = -16;
  WF_STATE(bool, switching) = false;
  WF_STATE(bool, sprintSwitching) = false;
  WF_STATE(bool, dropWeapon) = false;
  WF_STATE(bool, deadDropped) = false;
  WF_STATE(bool, displayingGrenade) = false;
  WF_STATE(float, grenDisplayTime) = -16;
  WF_STATE(int, prevWepToGrenIndex) = 0;
  WF_STATE(bool, grenadeThrownState) = false;
  WF_STATE(bool, pullGrenadeState) = false;
  WF_STATE(bool, pullWeaponState) = false;
  WF_STATE(bool, pullWeaponDelay) = false;
  WF_STATE(bool, offhandThrowActive) = false;
  WF_FIELD(SoundRef, changesnd);
  WF_FIELD(ObjectHandle, playerObj);
  // The muzzle flash's tint with the head under water.
  WF_FIELD(Color, waterMuzzleFlashColor){0.55f, 0.75f, 1, 1};
  // How long an ejected shell rides with the weapon: normally, with dead-zone aiming, in slow
  // motion.
  WF_FIELD(float, shellParentTime, atLeast(0)) = 0.5f;
  WF_FIELD(float, shellDzParentTime, atLeast(0)) = 0.1f;
  WF_FIELD(float, shellBtParentTime, atLeast(0)) = 0.2f;
  // Switches that finished raising their slot; weapons dropped into the world.
  WF_STATE(int, switchCount) = 0;
  WF_STATE(int, dropCount) = 0;
  WF_STATE(ObjectHandle, lastDropped);

  void onStart() override;
  void onUpdate() override;

  // Starts the timed switch to slot index.
  void SelectWeapon(int index, bool isOffhandThrow = false, bool endOffhandThrow = false);
  WF_OP_AS("SelectWeapon", selectSlot);
  void selectSlot(int index) { SelectWeapon(index); }
  WF_OP(UpdateTotalWeapons);
  void UpdateTotalWeapons();
  WF_OP(GiveAllWeaponsAndAmmo);
  void GiveAllWeaponsAndAmmo();
  // Drops slot weapon into the world (its pickup thrown ahead of the player).
  WF_OP(DropWeapon);
  void DropWeapon(int weapon);
  // The grenade just picked is shown for a moment, then the previous weapon comes back.
  Routine DisplayGrenadeSwitch();

  WeaponBehavior* slot(int index) const;
  int lastSlot() const { return static_cast<int>(weaponOrder.size()) - 1; }

 private:
  Routine selectRoutine(int index, bool isOffhandThrow, bool endOffhandThrow);
  bool selectable(int index) const;
  void stepInput();
  void stepGrenades();
  void dropWeaponNow(int weapon, bool deathDrop);
  float now() const;

  Handle<InputControl> input_;
  Handle<FPSPlayer> player_;
  Handle<FPSRigidBodyWalker> walker_;
  Handle<AudioSource> audio_;
};

}  // namespace wf
