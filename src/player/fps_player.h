// The player hub: vitals, damage and death, the level fades and the damage flash, bullet time and
// the menu and pause keys, and the zoom, crosshair and use duties. Every other player and weapon
// component reaches the rest of the rig through the references collected here.
#pragma once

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
  static constexpr std::string_view kClassName = "FPSPlayer";

  // hub references, found at creation
  Handle<Ironsights> IronsightsComponent;
  Handle<InputControl> InputComponent;
  Handle<FPSRigidBodyWalker> FPSWalkerComponent;
  Handle<WorldRecenter> WorldRecenterComponent;
  Handle<SmoothMouseLook> MouseLookComponent;
  Handle<CameraControl> CameraControlComponent;
  ObjectHandle weaponObj;
  Handle<WeaponEffects> WeaponEffectsComponent;
  Handle<PlayerWeapons> PlayerWeaponsComponent;
  Handle<WeaponBehavior> WeaponBehaviorComponent;
  Handle<WeaponPivot> WeaponPivotComponent;
  ObjectHandle NPCMgrObj;
  Handle<NPCRegistry> NPCRegistryComponent;
  Handle<MainMenu> MainMenuComponent;
  ObjectHandle painFadeObj;
  Handle<PainFade> painFadeComponent;
  ObjectHandle levelLoadFadeObj;
  Handle<LevelLoadFade> levelLoadFadeRef;
  ObjectHandle canvasObj;
  ObjectHandle mainCamTransform;  // the main camera's object
  ObjectHandle myTransform;
  ObjectHandle weaponCameraObj;
  Handle<Image> painFadeImage;

  // HUD objects
  ObjectHandle healthUiObj, healthUiObjShadow, ammoUiObj, ammoUiObjShadow, hungerUiObj,
      hungerUiObjShadow, thirstUiObj, thirstUiObjShadow, helpGuiObj, helpGuiObjShadow, waveUiObj,
      waveUiObjShadow, warmupUiObj, warmupUiObjShadow;
  Handle<Image> FillHealth;
  ObjectHandle crosshairUiObj, hitmarkerUiObj;
  Handle<Image> crosshairUiImage, hitmarkerUiImage;
  Handle<UiRect> crosshairUiRect, hitmarkerUiRect;
  Handle<HealthText> HealthText1, HealthText2;
  Handle<HungerText> HungerText1, HungerText2;
  Handle<ThirstText> ThirstText1, ThirstText2;
  Handle<Text> healthUiText, HungerUIText, ThirstUIText;

  // vitals and settings
  float hitPoints = 300;
  float maximumHitPoints = 400;
  bool invulnerable = false;
  bool showHpUnderZero = true;
  bool showHealth = true, showAmmo = true;
  bool regenerateHealth = false;
  float maxRegenHealth = 100;
  float healthRegenDelay = 7;
  float healthRegenRate = 25;
  float timeLastDamaged = 0;
  bool usePlayerHunger = false, usePlayerThirst = false;
  float maxHungerPoints = 100, maxThirstPoints = 100;
  float hungerInterval = 7, thirstInterval = 7;
  float hungerPoints = 0, thirstPoints = 0;
  float starveInterval = 3, thirstDmgInterval = 3;
  float starveDmgAmt = -5, thirstDmgAmt = -5;
  float lastHungerTime = 0, lastStarveTime = 0, lastThirstTime = 0, lastThirstDmgTime = 0;
  bool allowBulletTime = true;
  float bulletTimeSpeed = 0.35f;
  float sloMoMoveSpeed = 2;
  bool bulletTimeActive = false, bullettimefxstate = false;
  float initialFixedTime = 0.02f;
  bool showHelpText = true, pauseHidesCursor = true;
  bool removePrefabRoot = true;
  float gotHitTimer = -1;
  Color PainColor{1, 1, 1, 1};
  Color painFadeColor;
  float painScreenKickAmt = 0.016f;
  ObjectHandle blockParticles;
  float blockParticlesPos = 0.5f;
  bool blockState = false;
  float blockAngle = 0;
  bool restarting = false;
  bool menuDisplayed = false;
  float menuTime = 1, pauseTime = 1;
  bool paused = false;

  // sounds
  SoundRef painLittle, painBig, painDrown, gasp, catchBreath, die, dieDrown, jumpfx,
      enterBulletTimeFx, exitBulletTimeFx, hitMarker;
  std::vector<Handle<AudioSource>> aSources;
  Handle<AudioSource> otherfx, hitmarkfx;
  // What the player last played on otherfx, and how many sounds so far (dumps and tests).
  std::string lastSound;
  int soundCount = 0;
  float lastKickAmt = 0;
  int deathCount = 0;

  // zoom, crosshair and use
  bool zoomed = false;
  bool zoomBtnState = true;
  float zoomStopTime = 0;
  float zoomStart = -2;
  bool zoomStartState = false;
  float zoomEnd = 0;
  bool zoomEndState = false;
  float zoomDelay = 0.4f;
  bool dzAiming = false;
  float usePressTime = 0, useReleaseTime = -8;
  bool useState = false;
  bool pressButtonUpState = false;
  Handle<Collider> objToPickup;
  bool pickUpBtnState = true;
  float moveCommandedTime = 0;
  std::optional<PhysicsHit> hit, hit2;
  bool canBackstab = false;
  Handle<AI> AIComponent;
  float reachDistance = 2.1f;
  int rayMask = -5;  // every layer but 2 (ignore-raycast)
  bool crosshairEnabled = true;
  bool crosshairVisibleState = true;
  bool crosshairTextureState = false;
  bool useSwapReticle = true;
  SpriteRef aimingReticle, hitmarkerReticle, pickupReticle, swapReticle, noPickupReticle;
  SpriteRef pickupTex;
  Color reticleColor{1, 1, 1, 1}, pickupReticleColor{1, 1, 1, 1}, hitmarkerColor{1, 1, 1, 1};
  Color initialReticleColor{1, 1, 1, 1};
  bool raycastCrosshair = false;
  Vec2 camCrosshairPos{0.5f, 0.5f};
  bool hitMarkerState = false;
  float hitTime = -10;
  int pickUps = 0;  // "PickUpItem" sends so far

  static void describe(Describe<FPSPlayer>& d);

  void onCreate() override;
  void onUpdate() override;
  void onLateUpdate() override;

  void ApplyDamage(float damage, SceneObject* attacker, bool isMeleeAttack);
  void ApplyDamageAmount(float damage) { ApplyDamage(damage, nullptr, false); }
  void HealPlayer(float healAmt, bool isHungryThirsty);
  void HealAmount(float healAmt) { HealPlayer(healAmt, false); }
  void UpdateHunger(float hungerAmt);
  void UpdateThirst(float thirstAmt);
  void Die();
  void RestartMap();
  Routine ActivateBulletTime(float duration);
  void UpdateReticle(bool reticleType);
  void UpdateHitTime();
  void UpdateHitmarker() {}

  bool alive() const { return hitPoints >= 1; }
  WeaponBehavior* currentWeapon() const;
  float now() const;

 private:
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
