// The player hub: vitals, damage and death, the level fades and the damage flash, bullet time and
// the menu and pause keys, and the zoom, crosshair and use duties. Every other player and weapon
// component reaches the rest of the rig through the references collected here.
#pragma once

#include <array>

#include <vector>

#include "engine/core/reflection.h"
#include "engine/physics/physics_queries.h"

namespace wf {

class Ironsights;
class InputControl;
class FPSRigidBodyWalker;
class WorldRecenter;
class SmoothMouseLook;
class CameraControl;
class WeaponEffects;
class PlayerWeapons;
class WeaponBehavior;
class WeaponPivot;
class NPCRegistry;
class MainMenu;
class PainFade;
class LevelLoadFade;
class HealthText;
class HungerText;
class ThirstText;
class AudioSource;
class Image;
class UiRect;
class Text;
class Collider;
class AI;

// ---- FPSPlayer: the player's central component -----------------------------------------------
class FPSPlayer : public Component {
 public:
  WF_COMPONENT(FPSPlayer);
  WF_ORDER(-30);

  // hub references, found at creation
  WF_STATE(Handle<Ironsights>, IronsightsComponent);
  WF_STATE(Handle<InputControl>, InputComponent);
  WF_STATE(Handle<FPSRigidBodyWalker>, FPSWalkerComponent);
  WF_STATE(Handle<WorldRecenter>, WorldRecenterComponent);
  WF_STATE(Handle<SmoothMouseLook>, MouseLookComponent);
  WF_STATE(Handle<CameraControl>, CameraControlComponent);
  WF_STATE(ObjectHandle, weaponObj);
  WF_STATE(Handle<WeaponEffects>, WeaponEffectsComponent);
  WF_STATE(Handle<PlayerWeapons>, PlayerWeaponsComponent);
  WF_STATE(Handle<WeaponBehavior>, WeaponBehaviorComponent);
  WF_FIELD(Handle<WeaponPivot>, WeaponPivotComponent);
  WF_STATE(ObjectHandle, NPCMgrObj);
  WF_STATE(Handle<NPCRegistry>, NPCRegistryComponent);
  WF_STATE(Handle<MainMenu>, MainMenuComponent);
  WF_FIELD(ObjectHandle, painFadeObj);
  WF_STATE(Handle<PainFade>, painFadeComponent);
  WF_FIELD(ObjectHandle, levelLoadFadeObj);
  WF_STATE(Handle<LevelLoadFade>, levelLoadFadeRef);
  WF_FIELD(ObjectHandle, canvasObj);
  WF_STATE(ObjectHandle, mainCamTransform);  // the main camera's object
  WF_STATE(ObjectHandle, myTransform);
  WF_FIELD(ObjectHandle, children);  // kept for other components
  WF_FIELD(ObjectHandle, weaponCameraObj);
  WF_STATE(Handle<Image>, painFadeImage);

  // HUD objects
  WF_FIELD(ObjectHandle, healthUiObj);
  WF_FIELD(ObjectHandle, healthUiObjShadow);
  WF_FIELD(ObjectHandle, ammoUiObj);
  WF_FIELD(ObjectHandle, ammoUiObjShadow);
  WF_FIELD(ObjectHandle, hungerUiObj);
  WF_FIELD(ObjectHandle, hungerUiObjShadow);
  WF_FIELD(ObjectHandle, thirstUiObj);
  WF_FIELD(ObjectHandle, thirstUiObjShadow);
  WF_FIELD(ObjectHandle, helpGuiObj);
  WF_FIELD(ObjectHandle, helpGuiObjShadow);
  WF_FIELD(ObjectHandle, waveUiObj);
  WF_FIELD(ObjectHandle, waveUiObjShadow);
  WF_FIELD(ObjectHandle, warmupUiObj);
  WF_FIELD(ObjectHandle, warmupUiObjShadow);
  WF_FIELD(Handle<Image>, FillHealth);
  WF_FIELD(ObjectHandle, crosshairUiObj);
  WF_FIELD(ObjectHandle, hitmarkerUiObj);
  WF_STATE(Handle<Image>, crosshairUiImage);
  WF_STATE(Handle<Image>, hitmarkerUiImage);
  WF_STATE(Handle<UiRect>, crosshairUiRect);
  WF_STATE(Handle<UiRect>, hitmarkerUiRect);
  WF_STATE_AS("HealthText", Handle<HealthText>, HealthText1);
  WF_STATE(Handle<HealthText>, HealthText2);
  WF_STATE_AS("HungerText", Handle<HungerText>, HungerText1);
  WF_STATE(Handle<HungerText>, HungerText2);
  WF_STATE_AS("ThirstText", Handle<ThirstText>, ThirstText1);
  WF_STATE(Handle<ThirstText>, ThirstText2);
  WF_STATE(Handle<Text>, healthUiText);
  WF_STATE(Handle<Text>, HungerUIText);
  WF_STATE(Handle<Text>, ThirstUIText);

  // vitals and settings
  WF_FIELD(float, hitPoints) = 300;
  WF_FIELD(float, maximumHitPoints, atLeast(0)) = 400;
  WF_FIELD(bool, invulnerable) = false;
  WF_FIELD(bool, showHpUnderZero) = true;
  WF_FIELD(bool, showHealth) = true;
  WF_FIELD(bool, showAmmo) = true;
  WF_FIELD(bool, regenerateHealth) = false;
  WF_FIELD(float, maxRegenHealth) = 100;
  WF_FIELD(float, healthRegenDelay, atLeast(0)) = 7;
  WF_FIELD(float, healthRegenRate, atLeast(0)) = 25;
  WF_STATE(float, timeLastDamaged) = 0;
  WF_STATE(Vec3, lastDamageFrom);
  WF_STATE(bool, lastDamageHasSource) = false;
  WF_STATE(int, damageEvents) = 0;
  WF_FIELD(bool, usePlayerHunger) = false;
  WF_FIELD(bool, usePlayerThirst) = false;
  WF_FIELD(float, maxHungerPoints, atLeast(0)) = 100;
  WF_FIELD(float, maxThirstPoints, atLeast(0)) = 100;
  WF_FIELD(float, hungerInterval, atLeast(0)) = 7;
  WF_FIELD(float, thirstInterval, atLeast(0)) = 7;
  WF_FIELD(float, hungerPoints) = 0;
  WF_FIELD(float, thirstPoints) = 0;
  WF_FIELD(float, starveInterval, atLeast(0)) = 3;
  WF_FIELD(float, thirstDmgInterval, atLeast(0)) = 3;
  WF_FIELD(float, starveDmgAmt) = -5;
  WF_FIELD(float, thirstDmgAmt) = -5;
  WF_STATE(float, lastHungerTime) = 0;
  WF_STATE(float, lastStarveTime) = 0;
  WF_STATE(float, lastThirstTime) = 0;
  WF_STATE(float, lastThirstDmgTime) = 0;
  WF_FIELD(bool, allowBulletTime) = true;
  WF_FIELD(float, bulletTimeSpeed, range(0.01, 1)) = 0.35f;
  WF_FIELD(float, sloMoMoveSpeed) = 2;
  WF_STATE(bool, bulletTimeActive) = false;
  WF_STATE(bool, bullettimefxstate) = false;
  WF_STATE(bool, bulletTimeReturning) = false;  // gliding back to normal speed
  WF_STATE(float, initialFixedTime) = 0.02f;
  WF_FIELD(bool, showHelpText) = true;
  WF_FIELD(bool, pauseHidesCursor) = true;
  WF_FIELD(bool, removePrefabRoot) = true;
  WF_STATE(float, gotHitTimer) = -1;
  WF_FIELD(Color, PainColor){1, 1, 1, 1};
  WF_STATE(Color, painFadeColor);
  WF_FIELD(float, painScreenKickAmt, atLeast(0.0001)) = 0.016f;
  WF_FIELD(ObjectHandle, blockParticles);
  WF_FIELD(float, blockParticlesPos) = 0.5f;
  WF_STATE(bool, blockState) = false;
  WF_STATE(float, blockAngle) = 0;
  WF_STATE(bool, restarting) = false;
  WF_STATE(bool, menuDisplayed) = false;
  WF_STATE(float, menuTime) = 1;
  WF_STATE(float, pauseTime) = 1;
  WF_STATE(bool, paused) = false;

  // sounds
  WF_FIELD(SoundRef, painLittle);
  WF_FIELD(SoundRef, painBig);
  WF_FIELD(SoundRef, painDrown);
  WF_FIELD(SoundRef, gasp);
  WF_FIELD(SoundRef, catchBreath);
  WF_FIELD(SoundRef, die);
  WF_FIELD(SoundRef, dieDrown);
  WF_FIELD(SoundRef, jumpfx);
  WF_FIELD(SoundRef, enterBulletTimeFx);
  WF_FIELD(SoundRef, exitBulletTimeFx);
  WF_FIELD(SoundRef, hitMarker);
  WF_STATE(std::vector<Handle<AudioSource>>, aSources);
  WF_STATE(Handle<AudioSource>, otherfx);
  WF_STATE(Handle<AudioSource>, hitmarkfx);
  // What the player last played on otherfx, and how many sounds so far (dumps and tests).
  WF_STATE(std::string, lastSound);
  WF_STATE(int, soundCount) = 0;
  WF_STATE(float, lastKickAmt) = 0;
  WF_STATE(int, deathCount) = 0;

  // zoom, crosshair and use
  WF_STATE(bool, zoomed) = false;
  WF_STATE(bool, zoomBtnState) = true;
  WF_STATE(float, zoomStopTime) = 0;
  WF_STATE(float, zoomStart) = -2;
  WF_STATE(bool, zoomStartState) = false;
  WF_STATE(float, zoomEnd) = 0;
  WF_STATE(bool, zoomEndState) = false;
  WF_STATE(float, zoomDelay) = 0.4f;
  WF_STATE(bool, dzAiming) = false;
  WF_STATE(float, usePressTime) = 0;
  WF_STATE(float, useReleaseTime) = -8;
  WF_STATE(bool, useState) = false;
  WF_STATE(bool, pressButtonUpState) = false;
  WF_STATE(Handle<Collider>, objToPickup);
  WF_STATE(bool, pickUpBtnState) = true;
  WF_STATE(float, moveCommandedTime) = 0;
  WF_STATE(std::optional<PhysicsHit>, hit);
  WF_STATE(std::optional<PhysicsHit>, hit2);
  WF_STATE(bool, canBackstab) = false;
  WF_STATE(Handle<AI>, AIComponent);
  WF_FIELD(float, reachDistance, atLeast(0)) = 2.1f;
  WF_FIELD(int, rayMask) = -5;  // every layer but 2 (ignore-raycast)
  WF_FIELD(bool, crosshairEnabled) = true;
  WF_STATE(bool, crosshairVisibleState) = true;
  WF_STATE(bool, crosshairTextureState) = false;
  WF_FIELD(bool, useSwapReticle) = true;
  WF_FIELD(SpriteRef, aimingReticle);
  WF_FIELD(SpriteRef, hitmarkerReticle);
  WF_FIELD(SpriteRef, pickupReticle);
  WF_FIELD(SpriteRef, swapReticle);
  WF_FIELD(SpriteRef, noPickupReticle);
  WF_STATE(SpriteRef, pickupTex);
  WF_FIELD(Color, reticleColor){1, 1, 1, 1};
  WF_FIELD(Color, pickupReticleColor){1, 1, 1, 1};
  WF_FIELD(Color, hitmarkerColor){1, 1, 1, 1};
  WF_STATE(Color, initialReticleColor){1, 1, 1, 1};
  WF_STATE(bool, raycastCrosshair) = false;
  WF_STATE(Vec2, camCrosshairPos){0.5f, 0.5f};
  WF_STATE(bool, hitMarkerState) = false;
  WF_STATE(float, hitTime) = -10;
  WF_STATE(int, pickUps) = 0;  // "PickUpItem" sends so far

  void onCreate() override;
  void onUpdate() override;
  void onLateUpdate() override;
  // The crosshair over where the weapon points (dead-zone aiming, a ray-placed crosshair).
  void placeCrosshairOnAim(WeaponBehavior& w);

  void ApplyDamage(float damage, SceneObject* attacker, bool isMeleeAttack);
  WF_OP_AS("ApplyDamage", ApplyDamageAmount);
  void ApplyDamageAmount(float damage) { ApplyDamage(damage, nullptr, false); }
  // The same for senders that pass one list: the damage, the attacker (an object or nothing) and
  // whether it was a melee attack. Entries of the wrong kind count as 0, nobody and false.
  void ApplyDamageEmerald(const std::array<Value, 3>& DamageArray);
  void HealPlayer(float healAmt, bool isHungryThirsty);
  WF_OP_AS("HealPlayer", HealAmount);
  void HealAmount(float healAmt) { HealPlayer(healAmt, false); }
  WF_OP(UpdateHunger);
  void UpdateHunger(float hungerAmt);
  WF_OP(UpdateThirst);
  void UpdateThirst(float thirstAmt);
  WF_OP(Die);
  void Die();
  WF_OP(RestartMap);
  void RestartMap();
  WF_OP(ActivateBulletTime);
  Routine ActivateBulletTime(float duration);
  WF_OP(UpdateReticle);
  void UpdateReticle(bool reticleType);
  WF_OP(UpdateHitTime);
  void UpdateHitTime();
  WF_OP(UpdateHitmarker);
  void UpdateHitmarker() {}

  bool alive() const { return hitPoints >= 1; }
  WeaponBehavior* currentWeapon() const;
  float now() const;

 private:
  bool fleshTouch_ = false;  // the view's ray was on flesh last frame
  void playOnOtherfx(const SoundRef& clip);
  void showHealthReadout();
  void stepMenuAndPause();
  void stepBulletTime();
  void stepMeters();
  void stepTargetMarker();
  void stepZoom();
  void stepCrosshair();
  void stepUse();
};

// Asks the gameplay controller to end the level as failed; a scene without one only logs it.
void requestLevelFail();

// A shown panel has the pointer (it frees the cursor): the player is reading or choosing, not
// aiming, and the game is held or slowed behind it.
bool uiPanelTakesPointer();

}  // namespace wf
