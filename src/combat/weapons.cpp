/*
 * Runs the player's guns, blades, bows and grenades, and the inventory that swaps them.
 * WeaponBehavior::onUpdate steps the current weapon through pose, reload, fire mode, draw, melee
 * and trigger, and Fire decides whether a shot is due. fireOneShot then spends the cartridge and
 * resolves the shot as a melee sweep, a launched projectile or a ray that ends in HitObject.
 * PlayerWeapons changes weapons through selectRoutine, which activates the target and calls its
 * InitializeWeapon. Off-hand throws tie the two classes together: the inventory sets
 * offhandThrowActive and pullGrenadeState, and launch answers with grenadeThrownState.
 */
#include "combat/weapons.h"

#include <algorithm>
#include <cmath>

#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/projectiles.h"
#include "engine/animation/animator_component.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/physics/physics_components.h"
#include "engine/prefs/active_prefs.h"
#include "engine/scene/scene_components.h"
#include "player/aiming.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/player_hud.h"
#include "player/weapon_motion.h"
#include "progress/pref_keys.h"

namespace wf {

namespace {

// A null object and a missing component both give an empty handle, so callers can pass on whatever
// a lookup returned.
template <class T>
Handle<T> handleOn(SceneObject* o) {
  T* c = o ? o->getComponent<T>() : nullptr;
  return c ? Handle<T>(*c) : Handle<T>();
}

// The player's weapon pivot (dead-zone aiming), if the rig has one.
WeaponPivot* pivotOf(FPSPlayer* player) {
  Ironsights* sights = player ? player->IronsightsComponent.get() : nullptr;
  SceneObject* o = sights ? sights->WeaponPivotComponent.get() : nullptr;
  return o ? o->getComponent<WeaponPivot>() : nullptr;
}

float gameNow() {
  return static_cast<float>(time().time);
}

float sinceLoad() {
  return static_cast<float>(time().timeSinceLevelLoad());
}

// The upgradeable guns: their slot, their number in the store's keys and the sight depth they
// have before any purchase.
struct UpgradeableGun {
  int slot;
  int gun;
  float sightDefault;
};
// The first two numbers differ: slot is the place in the inventory, gun the index into the
// pref_keys arrays. Slot 15 is gun 1 and slot 14 is gun 2.
constexpr UpgradeableGun kUpgradeableGuns[] = {{7, 0, -0.04f}, {15, 1, -0.046f}, {14, 2, -0.02f}};

// Levels that hand a gun a smaller reserve than the store gives: the marker's tag and the slot.
struct ReserveOverride {
  const char* levelTag;
  int slot;
  int ammo;
};
constexpr ReserveOverride kReserveOverrides[] = {
    {"Level2", 14, 60}, {"Level5", 7, 20}, {"Level6", 15, 30}};

// Layers whose objects take the damage operation, and whether a hit there shows the hit marker.
constexpr int kCharacterLayer = 13;
constexpr int kBreakableLayer = 1;
constexpr int kPropLayer = 0;

}  // namespace

// ---- WeaponBehavior --------------------------------------------------------------------------

float WeaponBehavior::now() const {
  return gameNow();
}

float WeaponBehavior::sinceLevelLoad() const {
  return sinceLoad();
}

// Finds the other parts of the rig by walking up the hierarchy. A missing level or component
// leaves its handle empty, and the methods below test the handles before using them.
void WeaponBehavior::onCreate() {
  // The rig: the inventory is the parent, the camera above it, the player found through the
  // inventory's player object.
  SceneObject* root = transform().parent();
  inventory_ = handleOn<PlayerWeapons>(root);
  effects_ = handleOn<WeaponEffects>(root);
  if (root) {
    if (SceneObject* cam = root->transform().parent()) {
      camera_ = cam->handle();
      look_ = handleOn<SmoothMouseLook>(cam->transform().parent());
    }
  }
  SceneObject* playerObj = nullptr;
  if (PlayerWeapons* inv = inventory_.get()) playerObj = inv->playerObj.get();
  player_ = handleOn<FPSPlayer>(playerObj);
  input_ = handleOn<InputControl>(playerObj);
  sights_ = handleOn<Ironsights>(playerObj);
  walker_ = handleOn<FPSRigidBodyWalker>(playerObj);
  audio_ = handleOn<AudioSource>(&object());

  // Magazine and reserve within their limits; a magazine step never exceeds the magazine.
  if (isMelee()) {
    // A blade spends no cartridges, but Fire asks for at least one in the magazine when doReload
    // is set, so the magazine is kept full.
    bulletsLeft = bulletsPerClip;
  } else {
    bulletsLeft = std::clamp(bulletsLeft, 0, bulletsPerClip);
  }
  ammo = std::clamp(ammo, 0, maxAmmo);
  bulletsToReload = std::clamp(bulletsToReload, 0, bulletsPerClip);
  firingPauseMinimumTime = fireRate;
  // The time Fire waits after a sprint pose ends before it allows an ordinary shot.
  recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
}

// PlayerWeapons::onStart calls this after it has set weaponNumber, which the choices here depend
// on. Later steps win over earlier ones: store values, then the fixed reserve of slot 6, then the
// level's override. Slot 7 without purchases gets 200 rounds, range 100 and damage 27, but 20
// rounds where an object tagged Level5 exists.
void WeaponBehavior::applyUpgrades() {
  // After the clamps: a bought reserve may exceed the cap.
  const PrefStore& store = prefs();
  for (const UpgradeableGun& g : kUpgradeableGuns) {
    if (weaponNumber != g.slot) continue;
    ammo = store.getInt(pref_keys::kBuyAmmoGun[g.gun], 200);
    range = static_cast<float>(store.getInt(pref_keys::kBuyBarrelGun[g.gun], 100));
    damage = store.getInt(pref_keys::kBuyMuzzleGun[g.gun], 27);
    zoomZPosition = store.getFloat(pref_keys::kBuySightGun[g.gun], g.sightDefault);
  }
  if (weaponNumber == 6) ammo = 30;
  for (const ReserveOverride& o : kReserveOverrides) {
    if (weaponNumber == o.slot && world().findWithTag(o.levelTag)) ammo = o.ammo;
  }
}

Animator* WeaponBehavior::animator() const {
  return object().getComponentInChildren<Animator>(true);
}

// Leaves lightOn alone. selectRoutine can therefore darken the lamp of the outgoing weapon, and
// InitializeWeapon brings it back as the player had left it.
void WeaponBehavior::applyLight(bool shown) {
  if (!useLight) return;
  for (const ObjectHandle& h : {lightConeMesh, spot, point}) {
    if (SceneObject* o = h.get(); o && o->activeSelf() != shown) o->setActive(shown);
  }
}

void WeaponBehavior::ToggleLight() {
  if (!useLight) return;
  lightOn = !lightOn;
  applyLight(lightOn);
  play(lightSnd.empty() ? noammoSnd : lightSnd, 1);
}

// Schedules the shot sound for playTime on the audio clock, which spaces rapid fire more evenly
// than frames do. Without a third source it plays the sound at once on the weapon's own source.
void WeaponBehavior::PlayerAltAutoFireSources(double playTime) {
  if (fireSnd.empty()) return;
  std::vector<AudioSource*> sources = object().getComponents<AudioSource>();
  // Sources 0 and 2 take turns, so each shot's tail rings on under the next.
  AudioSource* s = nullptr;
  // curAutofireAsource is 0 or 1 and stands for source 0 or source 2; source 1 is passed over.
  if (sources.size() >= 3) s = sources[curAutofireAsource == 0 ? 0 : 2];
  if (!s) {
    if (AudioSource* one = audio_.get()) one->pitch = firePitch;
    play(fireSnd, fireVol);
    return;
  }
  curAutofireAsource = curAutofireAsource == 0 ? 1 : 0;
  s->setClip(fireSnd);
  s->volume = fireVol;
  s->pitch = firePitch;
  s->playScheduled(playTime);
  lastSound = fireSnd.path;
  ++scheduledShots;
}

void WeaponBehavior::trigger(const char* name) {
  if (Animator* a = animator()) a->setTrigger(name);
}

void WeaponBehavior::play(const SoundRef& clip, float volume) {
  if (clip.empty()) return;
  lastSound = clip.path;
  if (AudioSource* s = audio_.get()) s->playOneShot(clip, volume);
}

// Called by selectRoutine each time this weapon becomes the current one. It clears what a former
// use may have left behind: a draw, a burst, a melee, a reload and the model's kick. startTime
// begins the raising time that Fire and the step methods wait for.
void WeaponBehavior::InitializeWeapon() {
  firingPauseMinimumTime = fireRate;
  CancelWeaponPull(false);
  semiState = false;
  burstState = false;
  burstHold = false;
  burstShotsFired = 0;
  meleeActive = false;
  showAmmo();
  // The lamp comes up as it was left.
  applyLight(lightOn);
  if (!haveWeapon && !unarmed) return;
  stopReload();
  startTime = now();
  // Forgets the last shot, so its fireRate pause does not carry over to the newly raised weapon.
  shootStartTime = -1;
  modelKick = {};
  if (isOffhandThrow) {
    // Back from an off-hand throw: the weapon was never really put away.
    isOffhandThrow = false;
    // The raising time is scaled for the return from a throw, and the early return leaves out the
    // ready sound and animation.
    readyTimeAmt = readyTime * offhandThrowReadyMod;
    return;
  }
  readyTimeAmt = readyTime;
  if (sinceLevelLoad() > 1) play(readySnd, 1);
  PlayerWeapons* inv = inventory_.get();
  if (!(inv && inv->offhandThrowActive)) trigger("Ready");
}

// Drops a half-drawn bow or grenade without a shot. The pending release and the charge go as well,
// so the next draw begins with the pull again.
void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
  pullAnimState = false;
  releaseAnimState = false;
  fireOnReleaseState = false;
  doReleaseFire = false;
  fireHoldTimer = 0;
  fireHoldMult = 0;
  if (neutralAnim && weaponNumber != 0) trigger("Neutral");
}

bool WeaponBehavior::reloading() const {
  return isRoutineRunning("Reload");
}

// Ends a reload without finishing it. Single cartridges already moved stay in the magazine; a
// magazine not yet transferred is not. cancelReload is the variant that may complete the transfer.
void WeaponBehavior::stopReload() {
  if (!reloading()) return;
  stopRoutine("Reload");
  if (Ironsights* s = sights_.get()) s->reloading = false;
  bulletsReloaded = 0;
  trigger("Neutral");
}

// A reload needs a reserve, room in the magazine, a released trigger and a full fireRate since the
// last shot. A magazine holding 30 of 30 is refused however large the reserve is.
bool WeaponBehavior::reloadAllowed() const {
  return !reloading() && ammo > 0 && doReload && bulletsLeft < bulletsPerClip &&
         now() - shootStartTime > fireRate && !(input_ && input_.get()->fireHold);
}

bool WeaponBehavior::CheckForReload() {
  if (!haveWeapon || unarmed || isMelee() || !reloadAllowed()) return false;
  sprintReloadState = true;
  startReload();
  return true;
}

// Also refuses during the first 2 s of a level, during a melee and while the weapon is put away.
// The routine's name matters, because reloading() and the methods that stop a reload look it up as
// Reload.
void WeaponBehavior::startReload() {
  if (sinceLevelLoad() < 2 || ammo < 1 || meleeActive) return;
  if (FPSRigidBodyWalker* w = walker_.get(); w && w->hideWeapon) return;
  startRoutine("Reload", reloadRoutine());
}

Routine WeaponBehavior::reloadRoutine() {
  if (FPSPlayer* p = player_.get()) p->zoomed = false;
  if (!singleReload()) {
    play(reloadSnd, 1);
    trigger("Reload");
  }
  if (Ironsights* s = sights_.get()) s->reloading = true;
  reloadStartTime = now();
  burstState = false;
  burstShotsFired = 0;
  // With room for 8, 5 loaded, a step of 1 and enough reserve, the first pass loads the sixth
  // cartridge at once, the second waits reloadTime and loads the seventh, and the third waits
  // again, loads the eighth and closes the weapon. Three cartridges thus cost two waits. A
  // magazine weapon leaves in its first pass.
  for (;;) {
    // A magazine goes in after the reload time; of single cartridges the first goes in at once.
    if (!singleReload() || bulletsReloaded > 0) co_await waitSeconds(reloadTime);
    if (!singleReload()) {
      if (Ironsights* s = sights_.get()) s->reloading = false;
      transferMagazine();
      co_return;
    }
    bulletsNeeded = bulletsPerClip - bulletsLeft;
    int step = bulletsToReload;
    // The step is limited by the free room and then by the reserve. With 2 places free, a step of
    // 3 and 1 round in reserve, one round moves.
    int wanted = std::min(bulletsNeeded, step);
    int moved = std::min(wanted, ammo);
    if (moved == wanted) bulletsReloaded += step;
    bulletsLeft += moved;
    ammo -= moved;
    reloadEndTime = now();
    // bulletsNeeded was measured before this pass moved anything, so a value below 1 means the
    // magazine was full already and the reload ends without the closing sound.
    if (bulletsNeeded < 1) {
      if (Ironsights* s = sights_.get()) s->reloading = false;
      bulletsReloaded = 0;
      co_return;
    }
    // The time scale lowers the pitch, so the sound drags along with slow motion.
    float pitch = random::range(0.95f, 1.0f) * timeScale();
    if (AudioSource* src = audio_.get()) src->pitch = pitch;
    if (bulletsNeeded > step && ammo > 0) {
      trigger("Reload");
      play(reloadSnd, 1);
      continue;
    }
    // The last cartridge: the weapon is closed and may fire again.
    play(reloadLastSnd.empty() ? reloadSnd : reloadLastSnd, 1);
    trigger("Neutral");
    reloadLastStartTime = now();
    if (Ironsights* s = sights_.get()) s->reloading = false;
    bulletsReloaded = 0;
    co_return;
  }
}

void WeaponBehavior::showAmmo() {
  FPSPlayer* p = player_.get();
  if (!p) return;
  bool show = p->showAmmo && !unarmed && !isMelee() && weaponNumber != 0;
  for (SceneObject* o : {p->ammoUiObj.get(), p->ammoUiObjShadow.get()}) {
    if (!o) continue;
    o->setActive(show);
    if (AmmoText* t = o->getComponent<AmmoText>()) {
      t->ammoGui = bulletsLeft;
      t->ammoGui2 = ammo;
      t->showMags = doReload;
    }
  }
}

// The order of the steps counts. stepPose comes first because the reload, fire mode and trigger
// steps read its canShoot. stepDraw and stepMelee come before stepTrigger, which fires on
// doReleaseFire in the same frame and holds its fire while meleeActive is set.
void WeaponBehavior::onUpdate() {
  // With an inventory present, a weapon that is not the current one does nothing here.
  if (inventory_ && inventory_.get()->CurrentWeaponBehaviorComponent.get() != this) return;
  float t = now();
  FPSPlayer* p = player_.get();
  bool alive = !p || p->hitPoints >= 1;
  bool armed = alive && haveWeapon && !unarmed;
  lastReload = t < reloadLastStartTime + reloadLastTime;
  stepPose();
  if (armed) {
    stepReloadStart();
    stepReloadCancel();
  }
  // Whether the audio clock runs, looked at every 2 s of real time while fire is up.
  InputControl* input = input_.get();
  float real = static_cast<float>(time().unscaledTime);
  if (!(input && input->fireHold) && real > oldTimeChecked + 2) {
    // The same reading as at the last look means that the audio clock stands still. Fire then
    // keeps its schedule on game time, since a shot waiting for a stopped clock would not come.
    double clock = audioClock();
    audioDisabled = clock == oldTime;
    oldTime = clock;
    oldTimeChecked = real;
  }
  if (timeScale() > 0 && armed) {
    stepFireMode();
    // A pause ends the run of shots that recoil and spread grow with. At a fireRate of 0.1 the
    // count returns to zero after 0.3 s without a shot.
    if (t - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;
    stepDraw();
    stepMelee();
    stepTrigger();
    InputControl* in = input_.get();
    if (useLight && in && (in->flashlightPress || (useZoomSwitch && in->zoomPress))) ToggleLight();
  }
  if (meleeActive && t > lastMeleeTime + meleeAttackTime) meleeActive = false;
  // shooting stays set for 0.2 s after a shot, and PlayerWeapons::stepInput does not let a living
  // player switch or drop the weapon during that time.
  if (t - shootStartTime > 0.2f) shooting = false;
  if (SceneObject* flash = muzzleFlash.get()) {
    if (flash->activeSelf() && t > shootStartTime + muzzleFlashTime) flash->setActive(false);
  }
  showAmmo();
}

void WeaponBehavior::onLateUpdate() {
  // The model's kick eases back by half about every 60 ms.
  float ease = 1 - std::exp(-12 * deltaTime());
  // The exponential makes the easing independent of the frame rate. Two frames of 10 ms leave
  // exp(-0.24), about 79 percent of the kick, and so does one frame of 20 ms.
  modelKick = modelKick * (1 - ease);
  transform().setLocalRotation(Quat::euler(modelKick));
}

// Decides canShoot for the rest of the frame and starts the sprint animations. Without a walker
// there is no pose to wait for, so the weapon may shoot.
void WeaponBehavior::stepPose() {
  FPSRigidBodyWalker* walker = walker_.get();
  if (!walker) {
    canShoot = true;
    return;
  }
  Ironsights* sights = sights_.get();
  // A weapon that is put away gives up its draw and any off-hand throw. If pullGrenadeState stayed
  // set, selectRoutine would go on refusing each switch.
  if (walker->hideWeapon) {
    CancelWeaponPull(false);
    if (PlayerWeapons* inv = inventory_.get()) {
      inv->pullGrenadeState = false;
      inv->offhandThrowActive = false;
    }
    canShoot = false;
    // Put away to climb or swim: the gun sinks out of view, a blade further as it's held higher.
    if (sights && walker->lowerGunForClimb) sights->climbMove = isMelee() ? -1.4f : -0.4f;
    return;
  }
  if (sights) sights->climbMove = 0;
  FPSPlayer* p = player_.get();
  InputControl* in = input_.get();
  // A zoomed blade does not count as aiming, so it can still go into the sprint pose.
  bool aimingGun = p && p->zoomed && !isMelee();
  bool moving = walker->inputX != 0 || walker->inputY != 0;
  bool sprintPose =
      walker->sprintActive && !walker->crouched && !aimingGun && !(in && in->fireHold) && moving;
  float t = now();
  if (sprintPose) {
    // sprinting_ remembers the pose of the last frame, so each trigger is sent once, at the
    // change.
    if (!sprinting_) {
      sprinting_ = true;
      trigger("Sprinting");
      if (PlayerWeapons* inv = inventory_.get()) inv->sprintSwitchTime = t;
    }
    // Sprinting off breaks a reload: lost early, completed once past half-way.
    if (reloading() && !walker->sprintReload) cancelReload();
    sprintState = false;
    canShoot = false;
  } else {
    if (sprinting_) {
      sprinting_ = false;
      trigger("SprintingReverse");
      if (PlayerWeapons* inv = inventory_.get()) inv->sprintSwitchTime = t;
      sprintState = true;
      // Fire measures its pause from here. With a recoveryTimeAmt of 0.4 an ordinary shot waits
      // 0.4 s after the sprint pose ends.
      recoveryTime = t;
    }
    canShoot = true;
    sprintReloadState = false;
  }
}

void WeaponBehavior::stepReloadCancel() {
  // A weapon put away mid-reload (climbing, swimming) loses the reload.
  FPSRigidBodyWalker* walker = walker_.get();
  if (walker && walker->hideWeapon && reloading()) cancelReload();
}

// Ends a reload early in one of three ways. Single cartridges keep what is in; a magazine past
// half-way is transferred at once; otherwise the reload is lost. With a reloadTime of 2 s, a break
// after 1.2 s can fill the magazine and one after 0.8 s cannot. sprintReloadState, set by a
// requested reload and cleared by stepPose outside the sprint pose, rules out the second way.
void WeaponBehavior::cancelReload() {
  if (!reloading()) return;
  bool pastHalf = now() - reloadStartTime >= reloadTime * 0.5f;
  stopRoutine("Reload");
  if (Ironsights* s = sights_.get()) s->reloading = false;
  if (singleReload()) {
    // Cartridges already in stay in; the rest of the reload is lost.
    bulletsReloaded = 0;
    // These times are moved into the past so that no wait measured from the broken reload remains
    // in force.
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
    trigger("Neutral");
  } else if (pastHalf && !sprintReloadState) {
    // Past half-way the magazine was as good as in: finish the transfer at once.
    transferMagazine();
    sprintReloadState = true;
  } else {
    trigger("Reload");
    trigger("Neutral");
  }
}

// With room for 30 and 12 loaded, a reserve of 50 gives 30 loaded and 32 kept, while a reserve of
// 10 gives 22 loaded and none kept.
void WeaponBehavior::transferMagazine() {
  bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (ammo >= bulletsNeeded) {
    ammo -= bulletsNeeded;
    bulletsLeft = bulletsPerClip;
  } else {
    bulletsLeft += ammo;
    ammo = 0;
  }
  reloadEndTime = now();
}

void WeaponBehavior::stepReloadStart() {
  InputControl* in = input_.get();
  if (in && in->reloadPress && reloadAllowed()) {
    sprintReloadState = true;
    startReload();
    return;
  }
  // An empty magazine reloads itself once the last shot has gone.
  PlayerWeapons* inv = inventory_.get();
  bool ready = now() > startTime + readyTimeAmt;
  // Unlike the reload key, this path works with the trigger still held. In return it waits until
  // the weapon is raised, out of the sprint pose and not being switched.
  if (bulletsLeft < 1 && now() - shootStartTime > fireRate && canShoot && doReload && ammo > 0 &&
      !reloading() && !(inv && inv->switching) && ready) {
    startReload();
  }
}

void WeaponBehavior::stepFireMode() {
  InputControl* in = input_.get();
  if (!in) return;
  bool press = in->fireModePress || in->xboxDpadUpPress;
  if (!press) {
    // fireModeState stays set until the control is let go, so one press moves one mode on.
    fireModeState = false;
    return;
  }
  // A press refused here is not latched, so a control held through a reload takes effect when the
  // reload ends.
  if (fireModeState || !canShoot || reloading()) return;
  fireModeState = true;
  burstState = false;
  burstShotsFired = 0;
  doReleaseFire = false;
  if (!fireModeSelectable) return;
  // Cycle: semi -> (burst ->) auto -> semi.
  if (semiAuto) {
    semiAuto = false;
    burstFire = burstAndAuto;
  } else if (burstFire && burstAndAuto) {
    burstFire = false;
  } else {
    semiAuto = true;
    burstFire = false;
  }
  play(noammoSnd, 1);
}

// Carries a bow or grenade through three states over several frames: pullAnimState while it is
// drawn, releaseAnimState while the release animation runs, then doReleaseFire, which stepTrigger
// turns into the shot. Without input or ammunition, or with the weapon put away, the states stay
// as they are.
void WeaponBehavior::stepDraw() {
  if (!fireOnRelease) return;
  InputControl* in = input_.get();
  PlayerWeapons* inv = inventory_.get();
  FPSRigidBodyWalker* walker = walker_.get();
  if (!in) return;
  int loaded = doReload ? bulletsLeft : ammo;
  if (loaded < 1 || meleeActive || (walker && (walker->holdingObject || walker->hideWeapon)))
    return;
  // A grenade that is only being shown after a change of type cannot be drawn.
  if (inv && inv->displayingGrenade && !inv->offhandThrowActive) return;
  float t = now();
  // For an off-hand throw pullGrenadeState takes the place of the fire button. It keeps the draw
  // going until the grenade control is released, which clears it in the next line.
  bool offhandPull = inv && inv->offhandThrowActive && weaponNumber == inv->grenadeWeapon;
  if (offhandPull && !in->grenadeHold) inv->pullGrenadeState = false;
  bool drawHeld = in->fireHold || (offhandPull && inv->pullGrenadeState);
  bool ready = t > startTime + readyTimeAmt;
  if (drawHeld && !releaseAnimState) {
    if (t - shootStartTime > fireRate && t - releaseTimer > releaseTime && ready) {
      if (!pullAnimState) {
        // The first frame of the draw: the string comes back, the pin comes out.
        trigger("Pull");
        play(pullSnd, 1);
        pullTimer = t;
        pullAnimState = true;
        fireOnReleaseState = true;
      }
      // The charge grows with the holding time and stops at its limit. With a maxHoldTime of 2,
      // holding for 0.5 s gives a fireHoldMult of 0.25, which launch turns into force and fuse
      // time.
      fireHoldTimer = std::min(fireHoldTimer + static_cast<float>(deltaTime()), maxHoldTime);
      fireHoldMult = fireHoldTimer / maxHoldTime;
    }
  } else if (pullAnimState && t - pullTimer > pullTime && ready) {
    // The condition also asks for pullTime since the pull began, so a quick tap still plays the
    // pull before it releases.
    trigger("Fire");
    releaseTimer = t;
    pullAnimState = false;
    releaseAnimState = true;
  }
  if (releaseAnimState && t >= releaseTimer + releaseTime) {
    // The release animation has reached the moment the arrow or the grenade leaves the hand.
    releaseAnimState = false;
    doReleaseFire = true;
  }
}

void WeaponBehavior::stepMelee() {
  InputControl* in = input_.get();
  if (!in || !offhandMeleeAttack) return;
  // Magazine and reserve are counted together here, so pressing fire on an empty magazine that can
  // still be refilled does not become a blow.
  int loaded = doReload ? bulletsLeft + ammo : ammo;
  bool wants = in->meleePress || (in->firePress && meleeIfNoAmmo && !isMelee() && loaded < 1);
  if (!wants) return;
  FPSRigidBodyWalker* walker = walker_.get();
  if (walker && (walker->holdingObject || walker->hideWeapon || walker->proneMove)) return;
  SmoothMouseLook* look = look_.get();
  if (look && look->inputY < -70 && !allowDownwardMelee) return;
  float t = now();
  PlayerWeapons* inv = inventory_.get();
  if (meleeActive || t - shootStartTime <= fireRate || t - lastMeleeTime <= meleeAttackTime ||
      (inv && inv->offhandThrowActive) || fireHoldMult > 0 || t <= startTime + readyTimeAmt ||
      burstState) {
    return;
  }
  // Set before Fire is called, because Fire and fireOneShot read it to skip the cartridge, the
  // pose and the raising time.
  meleeActive = true;
  lastMeleeTime = t;
  // Clears the fire schedule, so the remaining period of an earlier shot does not delay the blow.
  lastFireTime = -16;
  nextFireTime = 0;
  // The blow breaks a running reload, and its magazine is not transferred.
  stopReload();
  Fire();
}

// Turns the held trigger, or a finished draw, into calls of Fire. Fire may be called in each frame
// of a held trigger, since it refuses the calls that come too early.
void WeaponBehavior::stepTrigger() {
  InputControl* in = input_.get();
  if (!in) return;
  bool wantsFire = fireOnRelease ? doReleaseFire : in->fireHold;
  if (meleeActive) wantsFire = false;
  if (wantsFire) {
    if (burstFire && !semiAuto && !fireOnRelease) {
      // burstHold stays set after the burst has ended, until the trigger is released, so one press
      // gives one burst.
      if (!burstState && !burstHold) {
        burstState = true;
        burstShotsFired = 0;
        burstHold = true;
      }
    } else {
      Fire();
    }
  }
  // Releasing the trigger rearms the semi-automatic shot, the burst and the click of an empty
  // weapon.
  if (!in->fireHold) {
    semiState = false;
    burstHold = false;
    cantFireState = false;
  }
  // A burst goes on after the trigger is let go. fireOneShot counts its shots, and the burst is
  // dropped when the weapon may no longer shoot, reloads, is switched or is not yet raised.
  if (burstState) {
    PlayerWeapons* inv = inventory_.get();
    bool ready = now() > startTime + readyTimeAmt;
    if (!canShoot || reloading() || (inv && inv->switching) || !ready) {
      burstState = false;
      burstShotsFired = 0;
    } else {
      Fire();
      if (burstShotsFired >= burstShots) {
        burstState = false;
        burstShotsFired = 0;
      }
    }
  }
}

// Returns true when a shot or blow was started, false when one of the checks refused it. The
// checks run from the cartridge through reload, pose and raising time to the fire clock, and the
// sounds and effects of a shot start after the last of them.
bool WeaponBehavior::Fire() {
  float t = now();
  // 1. cartridges and the semi-automatic latch
  if (!meleeActive) {
    // A weapon without a magazine fires straight from its reserve.
    int loaded = doReload ? bulletsLeft : ammo;
    if (loaded < 1) {
      // An empty weapon with nothing to reload clicks once per press.
      if (!cantFireState && !(doReload && ammo > 0)) {
        play(noammoSnd, 1);
        cantFireState = true;
        shooting = false;
      }
      return false;
    }
    // semiState was set by the shot before and is cleared by stepTrigger when the trigger is
    // released.
    if (semiAuto && semiState) return false;
  }
  // 4. single cartridges: firing breaks the reload once two are in and the last step is over;
  // a magazine cannot fire while it is reloaded
  if (reloading() && !meleeActive) {
    if (!singleReload()) return false;
    if (bulletsLeft < 2 * bulletsToReload || t < reloadEndTime + reloadTime) return false;
    stopReload();
  }
  // 5. the pose and the switch must allow it, unless this is a release shot or a melee
  PlayerWeapons* inv = inventory_.get();
  // A release shot or a blow has already begun, so a change of pose or a switch does not hold it
  // back. The raising time below still holds a release shot, but not a blow.
  bool pending = doReleaseFire || meleeActive;
  if (!((canShoot && !(inv && inv->switching)) || pending)) return false;
  // 6.-7. recovered from the sprint pose and raised long enough
  if (!pending && t < recoveryTime + recoveryTimeAmt) return false;
  if (t <= startTime + readyTimeAmt && !meleeActive) return false;
  // 8. the fire clock: shots are due 0.8 of a period after the last one, scheduled a period
  // apart, so a held trigger fires at the weapon's rate on average whatever the frame rate.
  bool onAudio = !audioDisabled && fireRate < 0.3f;
  // Weapons with a period under 0.3 s use the audio clock while it runs, others the game clock.
  // Times taken from one clock cannot be compared with those of the other.
  if (onAudio != audioClockFiring) {
    // A change of clock starts the schedule afresh.
    audioClockFiring = onAudio;
    lastFireTime = -16;
    nextFireTime = 0;
  }
  double clock = onAudio ? audioClock() : time().time;
  fireClock = clock;
  // With a fireRate of 0.1 and the last shot scheduled at 5.0, a call before 5.08 is refused. At
  // 5.09 the shot keeps its due time of 5.10. At 5.13 the full period is over, and the next line
  // makes the shot due now.
  if (clock < lastFireTime + 0.8 * fireRate) return false;
  if (clock > lastFireTime + firingPauseMinimumTime) nextFireTime = clock;
  // In slow motion a full fireRate of game time must also have passed since the last shot.
  if (!(timeScale() >= 1 || t >= shootStartTime + fireRate)) return false;
  // schedulingTime is the lead by which a shot may be accepted before it is due. A shot due at
  // 5.10 passes at 5.09 if the lead is more than 0.01.
  if (!(nextFireTime - schedulingTime < clock)) return false;
  // 9. the shot
  bool melee = isMelee() || meleeActive;
  firePitch = random::range(0.96f, 1.0f);
  if (melee || !onAudio || timeScale() < 1) {
    if (AudioSource* s = audio_.get()) s->pitch = firePitch;
    play(melee && !meleeSnd.empty() ? meleeSnd : fireSnd, fireVol);
  } else {
    PlayerAltAutoFireSources(nextFireTime);
  }
  // The scheduled time is stored rather than the current one, so the early acceptance does not add
  // up. A shot taken at 5.09 for 5.10 makes the next one due at 5.20.
  lastFireTime = nextFireTime;
  nextFireTime += fireRate;
  if (semiAuto) semiState = true;
  // reloadRoutine skips its first wait when this is zero, so a single-cartridge reload after the
  // shot starts with a cartridge at once.
  bulletsReloaded = 0;
  if (!melee) {
    bulletsJustFired += 1;
    startRoutine("MuzzFlash", MuzzFlash());
    if (spawnShell) startRoutine("SpawnShell", SpawnShell());
  }
  if (!(walker_ && walker_.get()->holdingObject)) {
    shootStartTime = t;
    shooting = true;
    // The finished draw is used up, so one draw gives one shot.
    doReleaseFire = false;
  }
  // A blow still waiting for its swing delay is dropped and does not land together with the new
  // one.
  stopRoutine("FireOneShot");
  startRoutine("FireOneShot", fireOneShot());
  return true;
}

// Carries out the shot that Fire allowed. The aim is fixed at the start; a gun goes straight on,
// while a blow first plays its swing and waits for the moment of contact. Each projectile then
// takes its own direction from SprayDirection.
Routine WeaponBehavior::fireOneShot() {
  bool quick = meleeActive && !isMelee();
  bool melee = isMelee() || meleeActive;
  FPSRigidBodyWalker* walker = walker_.get();
  // A blow struck while sprinting waits another 0.15 s before its swing begins.
  if (melee && walker && walker->sprintActive) co_await waitSeconds(0.15);
  hitCount = 0;
  ++shotsFired;
  // The shot leaves where the view points as the trigger breaks; the kick turns the view after.
  if (SceneObject* cam = camera_.get()) {
    aimRotation_ = cam->transform().rotation();
    // With dead-zone aiming the shot leaves where the weapon points inside its window.
    if (WeaponPivot* pivot = pivotOf(player_.get()); pivot && pivot->freeAim)
      aimRotation_ = aimRotation_ * pivot->aimOffset();
  }
  if (!melee) {
    if (useWeaponKick) {
      WeaponKick();
      trigger("Fire");
    }
    // One cartridge is spent per shot, whatever projectileCount is: a shot of 8 pellets costs 1.
    if (doReload) {
      bulletsLeft -= 1;
    } else {
      ammo -= 1;
    }
    if (burstState) ++burstShotsFired;
  } else {
    FPSPlayer* p = player_.get();
    bool behind = p && p->canBackstab;
    // swingSide makes the swings alternate between left and right. Standing behind an enemy forces
    // the right one whatever the turn, and a quick off-hand blow takes no part in this.
    if ((swingSide || behind) && !quick) {
      // From the right: the swing that takes an enemy from behind.
      trigger("MeleeSwingRight");
      swingSide = false;
      if (behind) ++backstabs;
    } else if (!quick) {
      trigger("MeleeSwingLeft");
      swingSide = true;
    } else {
      trigger("Melee");
    }
    bool thirdPerson = false;
    if (FPSPlayer* pl = player_.get()) {
      if (CameraControl* cc = pl->CameraControlComponent.get()) thirdPerson = cc->thirdPersonActive;
    }
    float delay = quick ? offhandMeleeDelay : (thirdPerson ? tpMeleeSwingDelay : meleeSwingDelay);
    co_await waitSeconds(delay);
  }
  // The camera is looked up again, since time may have passed in the waits above. The shot starts
  // from where the camera is now but keeps the aim taken at the start.
  SceneObject* cam = camera_.get();
  if (!cam) co_return;
  Vec3 from = cam->transform().position();
  weaponLookDirection = aimRotation_ * Vec3{0, 0, 1};
  origin = from;
  for (int i = 0; i < projectileCount; ++i) {
    direction = SprayDirection();
    if (melee) {
      meleeSweep(quick);
      // A quick blow sweeps once, even from a weapon with several projectiles.
      if (quick) break;
    } else if (projectilePoolIndex > 0) {
      launch(direction);
    } else {
      hitscan(from, direction);
      if (useTracers) EmitTracers(direction);
    }
  }
}

// ---- what each gun shot shows at the gun -------------------------------------------------

Vec3 WeaponBehavior::barrelPoint() const {
  // Built from the camera's axes, plus a part along weaponLookDirection, which fireOneShot sets.
  // Without a camera the weapon's own position is used.
  SceneObject* cam = camera_.get();
  if (!cam) return transform().position();
  const Transform& c = cam->transform();
  return c.position() + c.right() * tracerOffset.x + c.up() * tracerOffset.y +
         c.forward() * smokeForward + weaponLookDirection * tracerOffset.z;
}

void WeaponBehavior::EmitTracers(Vec3 tracerDirection) {
  WeaponEffects* fx = effects_.get();
  if (!fx) return;
  // The spread is already in the shot's direction.
  fx->BulletTracers(tracerDirection, barrelPoint(), tracerDist, tracerSwimDist, true);
}

// Lights the flash and starts the smoke without waiting; onUpdate switches the flash object off
// after muzzleFlashTime. Underwater the smoke and the light are left out and the flash takes the
// inventory's water colour.
Routine WeaponBehavior::MuzzFlash() {
  SceneObject* flash = muzzleFlash.get();
  if (!flash) co_return;
  FPSRigidBodyWalker* walker = walker_.get();
  const bool underwater = walker && walker->holdingBreath;
  Light* light = muzzleLight.get();
  if (!underwater) {
    if (light) {
      light->intensity = 8;
      light->setEnabled(true);
    }
    ParticleEmitter* smoke = muzzleSmokeParticles.get();
    if (useMuzzleSmoke && smoke) {
      smoke->transform().setPosition(barrelPoint());
      Color c = smoke->startColor;
      c.a = muzzleSmokeAlpha;
      smoke->setStartColor(c);
      smoke->emitBurst();
    }
  } else if (light) {
    // No fire to light the water.
    light->setEnabled(false);
  }
  // barrelSmokeActive keeps further shots of the same run from starting a second smoke routine;
  // BarrelSmoke clears it as it ends.
  if (bulletsJustFired >= barrelSmokeShots && !barrelSmokeActive && barrelSmokeParticles) {
    barrelSmokeActive = true;
    startRoutine("BarrelSmoke", BarrelSmoke());
  }
  PlayerWeapons* inv = inventory_.get();
  Color tint = underwater && inv ? inv->waterMuzzleFlashColor : Color{1, 1, 1, 1};
  tint.a = random::range(0.4f, 0.5f);
  muzzleFlashColor = tint;
  // The renderer is looked up at the first flash and kept for the later ones.
  if (!flashLook_)
    flashLook_ = Handle<MeshRenderer>(flash->getComponentInChildren<MeshRenderer>(true));
  if (MeshRenderer* look = flashLook_.get()) {
    // A flash tint counts 0.5 as full strength (the flash is light added to the view); the
    // renderer blends by alpha, so the strength is doubled on the way in.
    Color drawn = tint;
    drawn.a = std::min(1.0f, 2 * tint.a);
    look->setColor("_TintColor", drawn);
    look->setEnabled(true);
  }
  flash->setActive(true);
  // Never the same star twice: the flash turns about the barrel.
  muzzleFlashRoll = random::range(0.0f, 360.0f);
  // An upper end of exactly 360 is the same turn as 0, and folding it keeps the roll below 360.
  if (muzzleFlashRoll >= 360) muzzleFlashRoll = 0;
  flash->transform().setLocalRotation(Quat::angleAxis(muzzleFlashRoll, Vec3{0, 0, 1}));
}

Routine WeaponBehavior::BarrelSmoke() {
  const float start = now();
  // This pause counts towards barrelSmokeDuration, because start was taken before it. A duration
  // of 2 s leaves 1.55 s of smoke.
  co_await waitSeconds(0.45);
  while (now() < start + barrelSmokeDuration) {
    FPSRigidBodyWalker* walker = walker_.get();
    PlayerWeapons* inv = inventory_.get();
    // A swing, a sprint or a throw clears the barrel at once.
    if (meleeActive || (walker && walker->sprintActive) || (inv && inv->offhandThrowActive)) break;
    InputControl* in = input_.get();
    const bool held = in && in->fireHold;
    // While the trigger is held, smoke waits until 0.1 s after the last shot. A weapon firing
    // every 0.08 s therefore smokes once the fire stops, not between its shots.
    const bool emit = !held || reloading() || now() > shootStartTime + 0.1f;
    ParticleEmitter* smoke = barrelSmokeParticles.get();
    if (emit && smoke && timeScale() > 0) {
      smoke->transform().setPosition(barrelPoint());
      smoke->emitBurst();
      ++barrelSmokePuffs;
    }
    co_await nextFrame();
  }
  // Reached both when the time is up and after a break, so the next run of shots can smoke again.
  barrelSmokeActive = false;
}

Routine WeaponBehavior::SpawnShell() {
  if (shellEjectDelay > 0) co_await waitSeconds(shellEjectDelay);
  WeaponEffects* fx = effects_.get();
  Ironsights* sights = sights_.get();
  FPSPlayer* p = player_.get();
  // The zoomed view has its own ejection point, but not with dead-zone aiming, and the ordinary
  // point is used when none is set for the zoom.
  const bool zoomed = p && p->zoomed && !(sights && sights->dzAiming);
  SceneObject* eject =
      zoomed && shellEjectPositionZoom ? shellEjectPositionZoom.get() : shellEjectPosition.get();
  if (!fx || !eject || shellRBPoolIndex <= 0) co_return;
  // Thrown to the side and up, a little forward, as the weapon holds it.
  shellEjectDirection =
      Vec3{shellSide * (0.7f + 0.4f * random::value()), shellUp * (0.6f + 0.5f * random::value()),
           shellForward * (0.4f + 0.2f * random::value())};
  // The direction is built in the weapon's own axes and turned into the world here. With a
  // shellSide of 1 its sideways part lies between 0.7 and 1.1 before shellForce is applied.
  Vec3 impulse = transform().rotation() * shellEjectDirection * shellForce;
  const Transform& at = eject->transform();
  if (fx->SpawnShell(shellRBPoolIndex, at.position(), at.rotation(), impulse, this, at.parent(),
                     shellScale))
    ++shellsEjected;
}

// Sends one ray and passes what it meets to HitObject. A hit on water is reported for the surface
// first and then again for whatever lies below it.
void WeaponBehavior::hitscan(Vec3 from, Vec3 dir) {
  auto hit = Physics::raycast(from, dir, range, static_cast<uint32_t>(bulletMask));
  if (!hit) return;
  HitObject(*hit, dir, false);
  // Into water: the shot goes on below the surface and hits what lies there.
  if (hit->tag() == "Water") {
    // The way above the water counts against the range: with a range of 100 and the surface at 30,
    // the shot goes on for 70.
    float left = range - hit->distance;
    // The second ray starts 0.01 past the surface so that it does not begin on it, and looks
    // through liquidMask instead of bulletMask.
    auto under =
        Physics::raycast(hit->point + dir * 0.01f, dir, left, static_cast<uint32_t>(liquidMask));
    if (under) HitObject(*under, dir, true);
  }
}

void WeaponBehavior::meleeSweep(bool quick) {
  SceneObject* cam = camera_.get();
  if (!cam) return;
  rangeAmt = quick ? offhandMeleeRange : range;
  FPSRigidBodyWalker* walker = walker_.get();
  float radius = 0.15f;
  float reach = rangeAmt;
  if (walker) {
    // The thickness and reach of the sweep follow the player's body. A capsule radius of 0.5 gives
    // 0.15, and a range of 2 with a playerHeightMod of 0.4 gives a reach of 2.4.
    if (CapsuleCollider* c = walker->capsule.get()) radius = 0.3f * c->radius;
    reach = rangeAmt * (1 + 0.5f * walker->playerHeightMod);
  }
  Vec3 from = cam->transform().position();
  Vec3 fwd = cam->transform().forward();
  uint32_t mask = static_cast<uint32_t>(bulletMask);
  auto hit = Physics::sphereCast(from, radius, fwd, reach, mask);
  // When the thick sweep meets nothing, a thin ray tries again over the plain range, without the
  // addition for height.
  if (!hit) hit = Physics::raycast(from, fwd, rangeAmt, mask);
  if (hit) HitObject(*hit, direction, false);
}

void WeaponBehavior::launch(Vec3 dir) {
  SceneObject* cam = camera_.get();
  if (!cam) return;
  Ironsights* sights = sights_.get();
  bool dz = sights && sights->dzAiming;
  Vec3 at =
      cam->transform().position() + cam->transform().forward() * (dz ? 0.5f : projSpawnForward);
  // With pullProjectileForce set the draw decides the force: a projectileForce of 30, a minimum of
  // 5 and half a draw give 20.
  projectileForceAmt =
      pullProjectileForce ? projectileForce * fireHoldMult + minimumProjForce : projectileForce;
  ++projectilesLaunched;
  ProjectileShot shot;
  shot.drawFactor = fireHoldMult;
  // A longer draw shortens the fuse. With a fuseTime of 4, no draw gives 4.2 s, half a draw 2.2 s
  // and a full draw 0.2 s.
  shot.fuseTime = fuseTime * (1 - fireHoldMult) + 0.2f;
  shot.visibleDelay = dz ? 0.0f : 0.2f;
  shot.spinUp = projRotUp;
  shot.spinSide = projRotSide;
  shot.weapon = this;
  launchProjectile(projectilePoolIndex, at, cam->transform().rotation(), dir * projectileForceAmt,
                   shot);
  // The charge is cleared after the shot has taken its force and fuse from it. stepMelee also
  // refuses a blow while a charge is left.
  fireHoldTimer = 0;
  fireHoldMult = 0;
  // An off-hand grenade has left the hand: the inventory brings the previous weapon back.
  PlayerWeapons* inv = inventory_.get();
  if (inv && inv->offhandThrowActive && weaponNumber == inv->grenadeWeapon)
    inv->grenadeThrownState = true;
}

Vec3 WeaponBehavior::SprayDirection() {
  FPSPlayer* p = player_.get();
  FPSRigidBodyWalker* walker = walker_.get();
  float pose = walker && walker->crouched ? 0.75f : 1.0f;
  bool aiming = p && p->zoomed && !isMelee();
  float base;
  if (aiming) {
    base = fireModeSelectable && semiAuto ? shotSpread / 5 : shotSpread / 3;
  } else {
    base = fireModeSelectable && semiAuto ? shotSpread * 0.5f : shotSpread;
  }
  shotSpreadAmt = pose * base;
  float growth = 1;
  // The spread grows with the run of shots. With shotsBeforeRecoil 4 and aimDirRecoilIncrease 2,
  // the first four shots use 1.2, the fifth 2 to the power 0.6, about 1.5, and the seventh about
  // 2.3.
  if (useRecoilIncrease) {
    growth = bulletsJustFired <= shotsBeforeRecoil
                 ? 1.2f
                 : std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil),
                            1.2f / aimDirRecoilIncrease);
  }
  // Each random value from 0 to 1 becomes an offset from -1 to 1, so the shots fill a square
  // around the aim.
  float r1 = random::value(), r2 = random::value();
  Vec3 local{growth * shotSpreadAmt * (1 - 2 * r1), growth * shotSpreadAmt * (1 - 2 * r2), 1};
  return (aimRotation_ * local).normalized();
}

// Draws one random kick and spreads it over the weapon model, the camera and, with useViewClimb,
// the mouse look.
void WeaponBehavior::WeaponKick() {
  FPSPlayer* p = player_.get();
  FPSRigidBodyWalker* walker = walker_.get();
  bool aiming = p && p->zoomed;
  bool prone = walker && walker->prone;
  // Aiming or lying prone gives the plain kick. From the hip the upward and sideways parts are
  // multiplied by 1.75, or by 2.75 when moving crouched, and the roll is halved. A kickUp of 2
  // becomes 3.5 from the hip, which the draw below turns into 5.25 to 7.
  if ((aiming || prone) && !isMelee()) {
    kickUpAmt = kickUp;
    kickSideAmt = kickSide;
    kickRollAmt = kickRoll;
  } else {
    kickRollAmt = kickRoll * 0.5f;
    bool crouchMoving = walker && walker->crouched && (walker->inputX != 0 || walker->inputY != 0);
    float m = crouchMoving ? 2.75f : 1.75f;
    kickUpAmt = kickUp * m;
    kickSideAmt = kickSide * m;
  }
  float side = random::range(-2 * kickSideAmt, 2 * kickSideAmt);
  float up = random::range(1.5f * kickUpAmt, 2 * kickUpAmt);
  float roll = random::range(0.5f, 1.0f) * kickRollAmt * (random::value() > 0.5f ? 1 : -1) * 1.5f;
  // The weapon model takes a tenth of the kick and eases back (onLateUpdate); the camera turns a
  // tenth of the way toward the kicked view and the camera control eases it back to level.
  modelKick = modelKick + Vec3{-up, side, roll} * 0.1f;
  if (SceneObject* cam = camera_.get()) {
    Quat current = cam->transform().localRotation();
    Vec3 e = current.eulerAngles();
    cam->transform().setLocalRotation(
        slerp(current, Quat::euler({e.x - up, e.y - side, e.z}), 0.1f));
  }
  if (useViewClimb) {
    // The climb of the view grows with the run of shots by the same formula as the spread, but
    // with viewKickIncrease as its divisor. Lying prone keeps it at a flat 0.5.
    float f = 1;
    if (useRecoilIncrease) {
      f = prone ? 0.5f
          : bulletsJustFired <= shotsBeforeRecoil
              ? 1.2f
              : std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil),
                         1.2f / viewKickIncrease);
    }
    // This part moves the look itself. viewClimbRight pushes the same way with each shot, while
    // the random side part can go either way.
    if (SmoothMouseLook* look = look_.get()) {
      if (viewClimbUp > 0)
        look->recoilY += up * 0.125f * viewClimbUp * (useRecoilIncrease ? f / 6 : 1);
      if (viewClimbSide > 0 || viewClimbRight > 0)
        look->recoilX +=
            (viewClimbRight + side * 0.25f * viewClimbSide) * (useRecoilIncrease ? 0.5f * f : 1);
    }
  }
}

// Pushes the body that was hit, passes on the damage according to the layer and shows the impact.
// With isSecondCast, the hit under water, it does the first two and shows no impact.
void WeaponBehavior::HitObject(const PhysicsHit& hit, Vec3 directionArg, bool isSecondCast) {
  ++raysHit;
  // 1. a falling body is pushed at the point it was hit
  if (Rigidbody* rb = hit.rigidbody.get()) {
    // The force is divided by a hundred times the physics step, so a shorter step gives a larger
    // force. At a step of 0.02 s the divisor is 2.
    if (rb->useGravity && !rb->isKinematic)
      rb->addForceAtPosition(directionArg * (force / (fixedDeltaTime() * 100)), hit.point);
  }
  // 2.-3. the receivers take the damage through their operation by name
  damageAmt = meleeActive && !isMelee() ? offhandMeleeDamage : static_cast<float>(damage);
  SceneObject* obj = hit.object.get();
  // A hit without an object has had its push and ends here, with no damage and no effect.
  if (!obj) return;
  lastHitName = obj->name();
  int layer = hit.layer();
  // Characters take the hit with its direction and the camera as where it came from.
  Vec3 from = camera_ ? camera_.get()->transform().position() : Vec3{};
  if (layer == kCharacterLayer) {
    bool reported = false;
    if (CharacterDamage* cd = obj->getComponent<CharacterDamage>(); cd && cd->enabled()) {
      cd->ApplyDamage(damageAmt, directionArg, from, &object(), true, false, nullptr, 0);
      reported = true;
    }
    // A hit on a body part goes to its LocationDamage, and it counts only while the AI behind that
    // part is enabled. An object may carry both receivers, yet the hit marker is updated once.
    if (LocationDamage* ld = obj->getComponent<LocationDamage>()) {
      AI* brain = ld->AIComponent.get();
      if (brain && brain->enabled()) {
        ld->ApplyDamage(damageAmt, directionArg, from, &object(), true, false);
        reported = true;
      }
    }
    if (reported) {
      if (FPSPlayer* p = player_.get()) p->UpdateHitTime();
    }
  } else if (layer == kBreakableLayer || layer == kPropLayer) {
    // The object or one of its parents may take the damage. The hit marker shows for a prop that
    // took it, not for an object on the breakable layer.
    bool taken = obj->sendMessageUpwards("ApplyDamage", Value{damageAmt});
    if (taken && layer != kBreakableLayer) {
      if (FPSPlayer* p = player_.get()) p->UpdateHitTime();
    }
  }
  if (isSecondCast) return;
  // What the hit shows: at most three flesh impacts a shot, placed a little toward the shooter.
  WeaponEffects* fx = effects_.get();
  if (hit.tag() == "Flesh") {
    // fireOneShot sets the count back to zero, so the limit applies to one shot with all its
    // pellets.
    ++hitCount;
    if (fx && hitCount <= 3)
      fx->ImpactEffects(hit.collider.get(), hit.point - directionArg.normalized() * 0.2f, false,
                        isMelee(), hit.normal);
  } else if (fx) {
    fx->shotLanded(hit, isMelee(), false);
  }
}

// ---- PlayerWeapons ---------------------------------------------------------------------------

float PlayerWeapons::now() const {
  return gameNow();
}

// Gives null for an index outside the list, an object that is gone and one without a weapon, so
// callers can pass in configured numbers such as backupWeapon unchecked.
WeaponBehavior* PlayerWeapons::slot(int index) const {
  if (index < 0 || index >= static_cast<int>(weaponOrder.size())) return nullptr;
  SceneObject* o = weaponOrder[static_cast<size_t>(index)].get();
  return o ? o->getComponent<WeaponBehavior>() : nullptr;
}

// The order matters here. The slot numbers come first, because applyUpgrades and grenadeWeapon
// read them. The backup weapon is taken out of the count before UpdateTotalWeapons counts, and the
// first selection comes last.
void PlayerWeapons::onStart() {
  SceneObject* p = playerObj.get();
  input_ = handleOn<InputControl>(p);
  player_ = handleOn<FPSPlayer>(p);
  walker_ = handleOn<FPSRigidBodyWalker>(p);
  audio_ = handleOn<AudioSource>(&object());
  weaponBehaviors.clear();
  for (WeaponBehavior* w : object().getComponentsInChildren<WeaponBehavior>(true))
    weaponBehaviors.push_back(Handle<WeaponBehavior>(*w));
  // Slot numbers are the list positions.
  for (int i = 0; i <= lastSlot(); ++i) {
    if (WeaponBehavior* w = slot(i)) {
      w->weaponNumber = i;
      w->applyUpgrades();
    }
  }
  currentGrenade = 0;
  if (!grenadeOrder.empty()) {
    SceneObject* g = grenadeOrder.front().get();
    WeaponBehavior* gw = g ? g->getComponent<WeaponBehavior>() : nullptr;
    GrenadeWeaponBehaviorComponent = gw ? Handle<WeaponBehavior>(*gw) : Handle<WeaponBehavior>();
    grenadeWeapon = gw ? gw->weaponNumber : 0;
  }
  if (WeaponBehavior* backup = slot(backupWeapon)) {
    backup->droppable = false;
    backup->addsToTotalWeaps = false;
  }
  UpdateTotalWeapons();
  WeaponBehavior* first = slot(firstWeapon);
  // A first weapon that is missing or not owned leaves the player with slot 0.
  SelectWeapon(first && first->haveWeapon ? firstWeapon : 0);
}

// Starts at slot 1, since the holster is no weapon to count. It has to run after each change of
// haveWeapon, because dropping and cycling decide by this number.
void PlayerWeapons::UpdateTotalWeapons() {
  totalWeapons = 0;
  for (int i = 1; i <= lastSlot(); ++i) {
    WeaponBehavior* w = slot(i);
    if (w && w->haveWeapon && w->addsToTotalWeaps) ++totalWeapons;
  }
}

void PlayerWeapons::GiveAllWeaponsAndAmmo() {
  for (const Handle<WeaponBehavior>& h : weaponBehaviors) {
    if (WeaponBehavior* w = h.get()) {
      w->haveWeapon = true;
      w->ammo = w->maxAmmo;
    }
  }
  // The count the pickups read must follow what was just given.
  UpdateTotalWeapons();
}

bool PlayerWeapons::selectable(int index) const {
  WeaponBehavior* w = slot(index);
  return w && w->haveWeapon && w->cycleSelect;
}

void PlayerWeapons::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  startRoutine("SelectWeapon", selectRoutine(index, isOffhandThrow, endOffhandThrow));
}

// Puts the current weapon away and raises the target. isOffhandThrow lets in a grenade that
// cycling leaves out; endOffhandThrow marks the return from a throw or a grenade display and makes
// the weapon come up by the short way.
Routine PlayerWeapons::selectRoutine(int index, bool isOffhandThrow, bool endOffhandThrow) {
  WeaponBehavior* target = slot(index);
  WeaponBehavior* outgoing = CurrentWeaponBehaviorComponent.get();
  // Cleared before the checks, so a refused selection also ends the request that a drop left
  // behind.
  dropWeapon = false;
  FPSRigidBodyWalker* walker = walker_.get();
  // Slot 0 is the one target that need not be owned. Nothing is switched while the weapon is put
  // away or a grenade is being drawn.
  if (!target || (!target->haveWeapon && index != 0) || (!target->cycleSelect && !isOffhandThrow) ||
      (walker && walker->hideWeapon) || pullGrenadeState) {
    co_return;
  }
  if (index != 0) {
    // Raising a real weapon takes the holster out of the cycle, because selectable() asks for
    // haveWeapon.
    if (WeaponBehavior* holster = slot(0)) holster->haveWeapon = false;
  }
  if (FPSPlayer* p = player_.get()) p->zoomed = false;
  // The lamp goes out with the weapon that carries it; it keeps its switch for the way back.
  if (outgoing) outgoing->applyLight(false);
  if (outgoing) outgoing->stopReload();
  switchTime = now();
  float loaded = sinceLoad();
  if (loaded > 1 && !offhandThrowActive && !displayingGrenade && !changesnd.empty()) {
    if (AudioSource* s = audio_.get()) s->playOneShot(changesnd, 1);
  }
  bool running = walker && (walker->canRun && walker->sprintActive);
  if (outgoing && outgoing->object().activeInHierarchy()) {
    if (Animator* a = outgoing->animator()) a->setTrigger(running ? "SprintBack" : "Switch");
  }
  // The old weapon goes down before the new one comes up, except at level start.
  Ironsights* sights = player_ ? player_.get()->IronsightsComponent.get() : nullptr;
  if (loaded > 2) {
    if (sights)
      sights->switchMove = outgoing && outgoing->verticalWeapon && !isOffhandThrow ? -1.2f : -0.4f;
    co_await waitSeconds(0.2);
  }
  // The slots are read afresh after the wait. Each one other than the target is switched off, so
  // one weapon stays active, and currentWeapon changes here and not when the switch was asked for.
  for (int i = 0; i <= lastSlot(); ++i) {
    WeaponBehavior* w = slot(i);
    if (!w) continue;
    if (i == index) {
      CurrentWeaponBehaviorComponent = Handle<WeaponBehavior>(*w);
      if (FPSPlayer* p = player_.get()) p->WeaponBehaviorComponent = CurrentWeaponBehaviorComponent;
      if (FPSRigidBodyWalker* wk = walker_.get())
        wk->WeaponBehaviorComponent = CurrentWeaponBehaviorComponent;
      w->object().setActive(true);
      if (endOffhandThrow) {
        w->isOffhandThrow = true;
        // Moves the start of the switch back by 0.5 s. onUpdate counts 0.87 s from it, so after a
        // throw the player can switch again after 0.37 s.
        switchTime = now() - 0.5f;
      }
      w->InitializeWeapon();
      currentWeapon = index;
      if (sights) sights->switchMove = 0;
    } else {
      w->object().setActive(false);
    }
  }
  ++switchCount;
}

Routine PlayerWeapons::DisplayGrenadeSwitch() {
  // The return comes after 1 s, while displayingGrenade lasts for 2 s, so the change sound stays
  // silent on the way back too.
  co_await waitSeconds(1.0);
  SelectWeapon(prevWepToGrenIndex, false, true);
}

void PlayerWeapons::DropWeapon(int weapon) {
  dropWeaponNow(weapon, false);
}

// Takes the weapon out of the inventory, throws its pickup ahead if it has one and sees to what is
// held next. A weapon not owned ends the method at once, so it cannot be dropped twice.
void PlayerWeapons::dropWeaponNow(int weapon, bool deathDrop) {
  WeaponBehavior* w = slot(weapon);
  if (!w || !w->haveWeapon) return;
  w->haveWeapon = false;
  FPSPlayer* p = player_.get();
  FPSRigidBodyWalker* walker = walker_.get();
  bool alive = !p || p->hitPoints >= 1;
  float inputY = walker ? walker->inputY : 0;
  // Moving forward throws the weapon further and moving back less far: 8, 4 or 2 for a living
  // player, and 4 or 2 for a dead one.
  float impulse = alive ? (inputY > 0   ? 8.0f
                           : inputY < 0 ? 2.0f
                                        : 4.0f)
                        : (inputY > 0 ? 4.0f : 2.0f);
  // The flag tells stepInput to raise the next weapon. A dropped backup weapon raises it after a
  // death, but not after an ordinary drop.
  if (deathDrop ? currentWeapon != 0 : currentWeapon != backupWeapon && currentWeapon != 0)
    dropWeapon = true;
  UpdateTotalWeapons();
  if (!w->weaponDropObj.empty()) {
    SceneObject* player = playerObj.get();
    SceneObject* cam = transform().parent();
    CameraControl* cc = p ? p->CameraControlComponent.get() : nullptr;
    bool thirdPerson = cc && cc->thirdPersonActive;
    Vec3 base = thirdPerson && player ? player->transform().position()
                : cam                 ? cam->transform().position()
                                      : transform().position();
    Vec3 fwd = player ? player->transform().forward() : Vec3{0, 0, 1};
    Quat rot = cam ? cam->transform().rotation() : Quat{};
    ObjectHandle dropped =
        world().instantiate(w->weaponDropObj, base + fwd * 0.25f - Vec3::up() * 0.25f, rot);
    if (SceneObject* o = dropped.get()) {
      ++dropCount;
      lastDropped = dropped;
      if (Rigidbody* rb = o->getComponent<Rigidbody>()) {
        rb->addForce(fwd * impulse, ForceMode::Impulse);
        float up = random::value() > 0.5f ? 7.0f : -7.0f;
        float right = random::value() > 0.5f ? 7.0f : -7.0f;
        rb->addRelativeTorque(Vec3::up() * up, ForceMode::Impulse);
        rb->addRelativeTorque(Vec3{1, 0, 0} * right, ForceMode::Impulse);
      }
    }
  }
  if (deathDrop) {
    SelectWeapon(0);
    return;
  }
  // With other counted weapons left the next frame raises the next of them.
  if (totalWeapons != 0 || currentWeapon == 0 || currentWeapon == backupWeapon) return;
  // The last counted weapon has gone. The backup comes up if it is owned and the player has more
  // than 1 hit point; otherwise the hands stay empty with slot 0.
  WeaponBehavior* backup = slot(backupWeapon);
  SelectWeapon(backup && backup->haveWeapon && p && p->hitPoints > 1 ? backupWeapon : 0);
}

// stepInput works with the switching and sprintSwitching found in the update before; both are
// worked out again after it from the times it may have changed.
void PlayerWeapons::onUpdate() {
  // An off-hand grenade has gone: the weapon held before comes back at once.
  if (grenadeThrownState) {
    // Cleared before the selection, because selectRoutine refuses to switch while a grenade is
    // being drawn.
    pullGrenadeState = false;
    grenadeThrownState = false;
    offhandThrowActive = false;
    SelectWeapon(prevWepToGrenIndex, false, true);
  }
  stepInput();
  float t = now();
  switching = t < switchTime + 0.87f;
  if (displayingGrenade && t > grenDisplayTime + 2.0f) displayingGrenade = false;
  sprintSwitching = t < sprintSwitchTime + 0.44f;
}

void PlayerWeapons::stepGrenades() {
  InputControl* in = input_.get();
  if (grenadeOrder.empty() || !in) return;
  auto grenadeAt = [&](int i) -> WeaponBehavior* {
    if (i < 0 || i >= static_cast<int>(grenadeOrder.size())) return nullptr;
    SceneObject* o = grenadeOrder[static_cast<size_t>(i)].get();
    return o ? o->getComponent<WeaponBehavior>() : nullptr;
  };
  auto usable = [](WeaponBehavior* g) { return g && g->haveWeapon && g->ammo > 0; };
  // The next grenade type, shown for a moment.
  if (in->selectGrenPress && !displayingGrenade) {
    int last = static_cast<int>(grenadeOrder.size()) - 1;
    int next = currentGrenade;
    // The type after the last is the first again. When the following type has none left, the
    // current one stays and is shown if it is usable.
    if (currentGrenade >= last) {
      if (usable(grenadeAt(0))) next = 0;
    } else if (usable(grenadeAt(currentGrenade + 1))) {
      next = currentGrenade + 1;
    }
    WeaponBehavior* g = grenadeAt(next);
    if (usable(g)) {
      currentGrenade = next;
      GrenadeWeaponBehaviorComponent = Handle<WeaponBehavior>(*g);
      grenadeWeapon = g->weaponNumber;
      // Remembers the weapon in hand, which DisplayGrenadeSwitch brings back.
      prevWepToGrenIndex = currentWeapon;
      displayingGrenade = true;
      grenDisplayTime = now();
      SelectWeapon(grenadeWeapon, true, false);
      startRoutine("DisplayGrenadeSwitch", DisplayGrenadeSwitch());
    }
  }
  // The off-hand throw: the grenade comes up over the weapon, is drawn while the control is
  // held and flies when it is let go.
  WeaponBehavior* g = GrenadeWeaponBehaviorComponent.get();
  CameraControl* cc = player_ ? player_.get()->CameraControlComponent.get() : nullptr;
  bool rotating = cc && cc->rotating;
  if (currentWeapon != grenadeWeapon && g && g->haveWeapon && g->ammo > 0 && !displayingGrenade &&
      in->grenadeHold && !pullGrenadeState && !rotating) {
    // A half-drawn bow is relaxed, so its charge does not wait for the return of the weapon.
    if (WeaponBehavior* cur = CurrentWeaponBehaviorComponent.get()) cur->CancelWeaponPull(false);
    // Set before the selection, which reads it to leave out the change sound; InitializeWeapon
    // reads it to leave out the ready animation.
    offhandThrowActive = true;
    prevWepToGrenIndex = currentWeapon;
    SelectWeapon(grenadeWeapon, true, false);
    // Set after the selection was asked for, because selectRoutine refuses while it is set. From
    // here on stepDraw treats it as a held trigger.
    pullGrenadeState = true;
    grenadeThrownState = false;
  }
}

void PlayerWeapons::stepInput() {
  InputControl* in = input_.get();
  // No input counts in the first 2 s of a level, while the game is paused, during a switch or
  // while the camera control is held.
  if (!in || sinceLoad() <= 2 || timeScale() <= 0 || switching || in->toggleCameraHold) return;
  FPSRigidBodyWalker* walker = walker_.get();
  FPSPlayer* p = player_.get();
  if (walker && !walker->grounded && walker->sprintActive) return;
  if (walker && walker->holdingObject) return;
  WeaponBehavior* cur = CurrentWeaponBehaviorComponent.get();
  bool alive = !p || p->hitPoints >= 1;
  // A dead player passes this line even if a shot has just gone, so that the weapon is still
  // dropped below.
  if (cur && cur->shooting && alive) return;
  stepGrenades();
  // Grenades come before this line, so they can be thrown in the 0.44 s after a change of the
  // sprint pose, while dropping and choosing weapons must wait.
  if (sprintSwitching) return;
  // Dropping: the held weapon is thrown ahead; the backup pistol stays.
  bool sprinting = walker && walker->sprintActive;
  if ((in->dropPress || in->xboxDpadDownPress) && currentWeapon != 0 && !pullGrenadeState &&
      !sprinting && cur && cur->droppable && !cur->dropWillDupe) {
    DropWeapon(currentWeapon);
  }
  if (!alive && !deadDropped) {
    if (cur) {
      cur->droppable = true;
      if (SceneObject* flash = cur->muzzleFlash.get()) flash->setActive(false);
    }
    // Set once, so the weapon of a dead player falls a single time although this runs in each
    // frame.
    deadDropped = true;
    dropWeaponNow(currentWeapon, true);
  }
  int last = lastSlot();
  if (last < 0) return;
  int selected = -1;
  // Previous: downward from the current slot, wrapping round once past slot 0.
  if (in->selectPrevPress || in->xboxDpadLeftPress || in->mouseWheel < 0) {
    for (int n = 1; n <= last && selected < 0; ++n) {
      // C++ gives a negative remainder for a negative number, so the count of slots is added
      // before the second remainder. With five slots and slot 1 in hand, the steps reach slots 0,
      // 4, 3 and 2.
      int i = ((currentWeapon - n) % (last + 1) + last + 1) % (last + 1);
      if (i != currentWeapon && selectable(i)) selected = i;
    }
  } else if (in->selectNextPress || in->xboxDpadRightPress || in->mouseWheel > 0 ||
             (dropWeapon && totalWeapons != 0)) {
    // Next: upward from the current slot, wrapping round to slot 0.
    for (int n = 1; n <= last && selected < 0; ++n) {
      int i = (currentWeapon + n) % (last + 1);
      // After a drop the backup weapon is passed over, since the flag asks for one of the counted
      // weapons.
      if (i != currentWeapon && selectable(i) && !(dropWeapon && i == backupWeapon)) selected = i;
    }
  }
  if (selected >= 0) SelectWeapon(selected);
  // Direct selection: the holster, then the first pressed number key.
  if (in->holsterPress) {
    // The holster key returns before the number keys, so it wins when both are pressed.
    if (currentWeapon != 0) SelectWeapon(0);
    return;
  }
  const bool keys[9] = {in->selectWeap1Press, in->selectWeap2Press, in->selectWeap3Press,
                        in->selectWeap4Press, in->selectWeap5Press, in->selectWeap6Press,
                        in->selectWeap7Press, in->selectWeap8Press, in->selectWeap9Press};
  for (int n = 1; n <= 9; ++n) {
    if (!keys[n - 1]) continue;
    // The lowest pressed key decides. The key of the weapon in hand does nothing, and so does a
    // number beyond the last slot.
    if (n == currentWeapon) break;
    if (n <= last) SelectWeapon(n);
    break;
  }
}

}  // namespace wf
