#include "combat/weapons.h"

#include <algorithm>
#include <cmath>

#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/enemies.h"
#include "engine/animation/animator_component.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/prefs/active_prefs.h"
#include "player/aiming.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/player_hud.h"
#include "progress/pref_keys.h"

namespace wf {

namespace {

template <class T>
Handle<T> handleOn(SceneObject* o) {
  T* c = o ? o->getComponent<T>() : nullptr;
  return c ? Handle<T>(*c) : Handle<T>();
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
    bulletsLeft = bulletsPerClip;
  } else {
    bulletsLeft = std::clamp(bulletsLeft, 0, bulletsPerClip);
  }
  ammo = std::clamp(ammo, 0, maxAmmo);
  bulletsToReload = std::clamp(bulletsToReload, 0, bulletsPerClip);
  firingPauseMinimumTime = fireRate;
  recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
}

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

void WeaponBehavior::trigger(const char* name) {
  if (Animator* a = animator()) a->setTrigger(name);
}

void WeaponBehavior::play(const SoundRef& clip, float volume) {
  if (clip.empty()) return;
  lastSound = clip.path;
  if (AudioSource* s = audio_.get()) s->playOneShot(clip, volume);
}

void WeaponBehavior::InitializeWeapon() {
  firingPauseMinimumTime = fireRate;
  CancelWeaponPull(false);
  semiState = false;
  burstState = false;
  burstHold = false;
  burstShotsFired = 0;
  showAmmo();
  if (!haveWeapon && !unarmed) return;
  stopReload();
  startTime = now();
  readyTimeAmt = readyTime;
  shootStartTime = -1;
  modelKick = {};
  if (sinceLevelLoad() > 1) play(readySnd, 1);
  trigger("Ready");
}

void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
  // Weapons without a draw have nothing to cancel but the pose.
  if (neutralAnim && weaponNumber != 0) trigger("Neutral");
}

bool WeaponBehavior::reloading() const {
  return isRoutineRunning("Reload");
}

void WeaponBehavior::stopReload() {
  if (!reloading()) return;
  stopRoutine("Reload");
  if (Ironsights* s = sights_.get()) s->reloading = false;
  trigger("Neutral");
}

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

void WeaponBehavior::startReload() {
  if (sinceLevelLoad() < 2 || ammo < 1) return;
  startRoutine("Reload", reloadRoutine());
}

Routine WeaponBehavior::reloadRoutine() {
  if (FPSPlayer* p = player_.get()) p->zoomed = false;
  play(reloadSnd, 1);
  trigger("Reload");
  if (Ironsights* s = sights_.get()) s->reloading = true;
  reloadStartTime = now();
  burstState = false;
  burstShotsFired = 0;
  co_await waitSeconds(reloadTime);
  // The whole magazine at once, as much of it as the reserve holds.
  if (Ironsights* s = sights_.get()) s->reloading = false;
  transferMagazine();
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

void WeaponBehavior::onUpdate() {
  if (inventory_ && inventory_.get()->CurrentWeaponBehaviorComponent.get() != this) return;
  float t = now();
  FPSPlayer* p = player_.get();
  bool alive = !p || p->hitPoints >= 1;
  lastReload = t < reloadLastStartTime + reloadLastTime;
  stepPose();
  if (alive && haveWeapon && !unarmed) stepReloadStart();
  if (timeScale() > 0 && alive && haveWeapon && !unarmed) {
    stepFireMode();
    if (t - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;
    stepTrigger();
  }
  if (t - shootStartTime > 0.2f) shooting = false;
  if (SceneObject* flash = muzzleFlash.get()) {
    if (flash->activeSelf() && t > shootStartTime + muzzleFlashTime) flash->setActive(false);
  }
  showAmmo();
}

void WeaponBehavior::onLateUpdate() {
  // The model's kick eases back by half about every 60 ms.
  float ease = 1 - std::exp(-12 * deltaTime());
  modelKick = modelKick * (1 - ease);
  transform().setLocalRotation(Quat::euler(modelKick));
}

void WeaponBehavior::stepPose() {
  FPSRigidBodyWalker* walker = walker_.get();
  if (!walker) {
    canShoot = true;
    return;
  }
  if (walker->hideWeapon) {
    canShoot = false;
    return;
  }
  FPSPlayer* p = player_.get();
  InputControl* in = input_.get();
  bool aimingGun = p && p->zoomed && !isMelee();
  bool moving = walker->inputX != 0 || walker->inputY != 0;
  bool sprintPose =
      walker->sprintActive && !walker->crouched && !aimingGun && !(in && in->fireHold) && moving;
  float t = now();
  if (sprintPose) {
    if (!sprinting_) {
      sprinting_ = true;
      trigger("Sprinting");
      if (PlayerWeapons* inv = inventory_.get()) inv->sprintSwitchTime = t;
    }
    // Sprinting off breaks a reload: lost early, completed once past half-way.
    if (reloading()) cancelReload();
    sprintState = false;
    canShoot = false;
  } else {
    if (sprinting_) {
      sprinting_ = false;
      trigger("SprintingReverse");
      if (PlayerWeapons* inv = inventory_.get()) inv->sprintSwitchTime = t;
      sprintState = true;
      recoveryTime = t;
    }
    canShoot = true;
    sprintReloadState = false;
  }
}

void WeaponBehavior::cancelReload() {
  if (!reloading()) return;
  bool pastHalf = now() - reloadStartTime >= reloadTime * 0.5f;
  stopRoutine("Reload");
  if (Ironsights* s = sights_.get()) s->reloading = false;
  if (pastHalf && !sprintReloadState) {
    // Past half-way the magazine was as good as in: finish the transfer at once.
    transferMagazine();
    sprintReloadState = true;
  } else {
    trigger("Neutral");
  }
}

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
    fireModeState = false;
    return;
  }
  if (fireModeState || !canShoot || reloading()) return;
  fireModeState = true;
  burstState = false;
  burstShotsFired = 0;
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

void WeaponBehavior::stepTrigger() {
  InputControl* in = input_.get();
  if (!in) return;
  if (in->fireHold) {
    if (burstFire && !semiAuto) {
      if (!burstState && !burstHold) {
        burstState = true;
        burstShotsFired = 0;
        burstHold = true;
      }
    } else {
      Fire();
    }
  } else {
    semiState = false;
    burstHold = false;
    cantFireState = false;
  }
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

bool WeaponBehavior::Fire() {
  // 1. cartridges and the semi-automatic latch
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
  if (semiAuto && semiState) return false;
  // 2.-5. a magazine cannot fire while it is reloaded; the pose and the switch must allow it
  if (reloading()) return false;
  PlayerWeapons* inv = inventory_.get();
  if (!canShoot || (inv && inv->switching)) return false;
  // 6.-7. recovered from the sprint pose and raised long enough
  float t = now();
  if (t < recoveryTime + recoveryTimeAmt) return false;
  if (t <= startTime + readyTimeAmt) return false;
  // 8. the fire clock: shots are due 0.8 of a period after the last one, scheduled a period
  // apart, so a held trigger fires at the weapon's rate on average whatever the frame rate.
  double clock = time().time;
  if (clock < lastFireTime + 0.8 * fireRate) return false;
  if (clock > lastFireTime + firingPauseMinimumTime) nextFireTime = clock;
  if (!(timeScale() >= 1 || t >= shootStartTime + fireRate)) return false;
  if (!(nextFireTime - schedulingTime < clock)) return false;
  // 9. the shot
  firePitch = random::range(0.96f, 1.0f);
  if (AudioSource* s = audio_.get()) s->pitch = firePitch;
  play(fireSnd, fireVol);
  lastFireTime = nextFireTime;
  nextFireTime += fireRate;
  if (semiAuto) semiState = true;
  bulletsJustFired += 1;
  shootStartTime = t;
  shooting = true;
  if (SceneObject* flash = muzzleFlash.get()) flash->setActive(true);
  fireOneShot();
  return true;
}

void WeaponBehavior::fireOneShot() {
  hitCount = 0;
  ++shotsFired;
  if (useWeaponKick) {
    WeaponKick();
    trigger("Fire");
  }
  if (doReload) {
    bulletsLeft -= 1;
  } else {
    ammo -= 1;
  }
  if (burstState) ++burstShotsFired;
  SceneObject* cam = camera_.get();
  if (!cam) return;
  Vec3 from = cam->transform().position();
  for (int i = 0; i < projectileCount; ++i) {
    direction = SprayDirection();
    weaponLookDirection = cam->transform().forward();
    origin = from;
    auto hit = Physics::raycast(from, direction, range, static_cast<uint32_t>(bulletMask));
    if (hit) HitObject(*hit, direction, false);
    if (WeaponEffects* fx = effects_.get(); fx && !isMelee())
      fx->BulletTracers(direction,
                        from + cam->transform().right() * 0.1f - cam->transform().up() * 0.08f,
                        2.0f, 0.5f, true);
  }
  if (WeaponEffects* fx = effects_.get(); fx && !isMelee()) {
    // The casing leaves the breech to the right and up, a little forward.
    const Transform& c = cam->transform();
    Vec3 eject = from + c.right() * 0.12f - c.up() * 0.1f + c.forward() * 0.35f;
    Vec3 throwDir = c.right() * random::range(0.7f, 1.1f) + c.up() * random::range(0.6f, 1.1f) +
                    c.forward() * random::range(0.4f, 0.6f);
    fx->SpawnShell(fx->shellRBPoolIndex, eject, c.rotation(), throwDir * 0.04f);
  }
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
  if (useRecoilIncrease) {
    growth = bulletsJustFired <= shotsBeforeRecoil
                 ? 1.2f
                 : std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil),
                            1.2f / aimDirRecoilIncrease);
  }
  float r1 = random::value(), r2 = random::value();
  Vec3 local{growth * shotSpreadAmt * (1 - 2 * r1), growth * shotSpreadAmt * (1 - 2 * r2), 1};
  return (transform().rotation() * local).normalized();
}

void WeaponBehavior::WeaponKick() {
  FPSPlayer* p = player_.get();
  FPSRigidBodyWalker* walker = walker_.get();
  bool aiming = p && p->zoomed;
  bool prone = walker && walker->prone;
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
  // The weapon model takes a tenth of the kick and eases back (onLateUpdate).
  modelKick = modelKick + Vec3{-up, side, roll} * 0.1f;
  if (useViewClimb) {
    float f = 1;
    if (useRecoilIncrease) {
      f = prone ? 0.5f
          : bulletsJustFired <= shotsBeforeRecoil
              ? 1.2f
              : std::pow(static_cast<float>(bulletsJustFired + 1 - shotsBeforeRecoil),
                         1.2f / viewKickIncrease);
    }
    if (SmoothMouseLook* look = look_.get()) {
      if (viewClimbUp > 0)
        look->recoilY += up * 0.125f * viewClimbUp * (useRecoilIncrease ? f / 6 : 1);
      if (viewClimbSide > 0 || viewClimbRight > 0)
        look->recoilX +=
            (viewClimbRight + side * 0.25f * viewClimbSide) * (useRecoilIncrease ? 0.5f * f : 1);
    }
  }
}

void WeaponBehavior::HitObject(const PhysicsHit& hit, Vec3 directionArg, bool isSecondCast) {
  ++raysHit;
  // 1. a falling body is pushed at the point it was hit
  if (Rigidbody* rb = hit.rigidbody.get()) {
    if (rb->useGravity && !rb->isKinematic)
      rb->addForceAtPosition(directionArg * (force / (fixedDeltaTime() * 100)), hit.point);
  }
  // 2.-3. the receivers take the damage through their operation by name
  damageAmt = static_cast<float>(damage);
  SceneObject* obj = hit.object.get();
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
    bool taken = obj->sendMessageUpwards("ApplyDamage", Value{damageAmt});
    if (taken && layer != kBreakableLayer) {
      if (FPSPlayer* p = player_.get()) p->UpdateHitTime();
    }
  }
  if (isSecondCast) return;
  // What the hit shows: at most three flesh impacts a shot, placed a little toward the shooter.
  WeaponEffects* fx = effects_.get();
  if (hit.tag() == "Flesh") {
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

WeaponBehavior* PlayerWeapons::slot(int index) const {
  if (index < 0 || index >= static_cast<int>(weaponOrder.size())) return nullptr;
  SceneObject* o = weaponOrder[static_cast<size_t>(index)].get();
  return o ? o->getComponent<WeaponBehavior>() : nullptr;
}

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
  if (WeaponBehavior* backup = slot(backupWeapon)) {
    backup->droppable = false;
    backup->addsToTotalWeaps = false;
  }
  UpdateTotalWeapons();
  WeaponBehavior* first = slot(firstWeapon);
  SelectWeapon(first && first->haveWeapon ? firstWeapon : 0);
}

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

Routine PlayerWeapons::selectRoutine(int index, bool isOffhandThrow, bool endOffhandThrow) {
  WeaponBehavior* target = slot(index);
  WeaponBehavior* outgoing = CurrentWeaponBehaviorComponent.get();
  dropWeapon = false;
  FPSRigidBodyWalker* walker = walker_.get();
  if (!target || (!target->haveWeapon && index != 0) || (!target->cycleSelect && !isOffhandThrow) ||
      (walker && walker->hideWeapon) || pullGrenadeState) {
    co_return;
  }
  if (index != 0) {
    if (WeaponBehavior* holster = slot(0)) holster->haveWeapon = false;
  }
  if (FPSPlayer* p = player_.get()) p->zoomed = false;
  if (outgoing) outgoing->stopReload();
  switchTime = now();
  float loaded = sinceLoad();
  if (loaded > 1 && !offhandThrowActive && !changesnd.empty()) {
    if (AudioSource* s = audio_.get()) s->playOneShot(changesnd, 1);
  }
  if (outgoing && outgoing->object().activeInHierarchy()) {
    if (Animator* a = outgoing->animator()) a->setTrigger("Switch");
  }
  // The old weapon goes down before the new one comes up, except at level start.
  if (loaded > 2) co_await waitSeconds(0.2);
  for (int i = 0; i <= lastSlot(); ++i) {
    WeaponBehavior* w = slot(i);
    if (!w) continue;
    if (i == index) {
      CurrentWeaponBehaviorComponent = Handle<WeaponBehavior>(*w);
      if (FPSPlayer* p = player_.get()) p->WeaponBehaviorComponent = CurrentWeaponBehaviorComponent;
      if (FPSRigidBodyWalker* wk = walker_.get())
        wk->WeaponBehaviorComponent = CurrentWeaponBehaviorComponent;
      w->object().setActive(true);
      if (endOffhandThrow) switchTime = now() - 0.5f;
      w->InitializeWeapon();
      currentWeapon = index;
    } else {
      w->object().setActive(false);
    }
  }
  ++switchCount;
}

void PlayerWeapons::onUpdate() {
  float t = now();
  switching = t < switchTime + 0.87f;
  sprintSwitching = t < sprintSwitchTime + 0.44f;
  stepInput();
}

void PlayerWeapons::stepInput() {
  InputControl* in = input_.get();
  if (!in || sinceLoad() <= 2 || timeScale() <= 0 || switching || in->toggleCameraHold) return;
  FPSRigidBodyWalker* walker = walker_.get();
  FPSPlayer* p = player_.get();
  if (walker && !walker->grounded && walker->sprintActive) return;
  if (walker && walker->holdingObject) return;
  WeaponBehavior* cur = CurrentWeaponBehaviorComponent.get();
  if (cur && cur->shooting && (!p || p->hitPoints >= 1)) return;
  if (sprintSwitching) return;
  int last = lastSlot();
  if (last < 0) return;
  int selected = -1;
  // Previous: downward from the current slot, wrapping round once past slot 0.
  if (in->selectPrevPress || in->xboxDpadLeftPress || in->mouseWheel < 0) {
    for (int n = 1; n <= last && selected < 0; ++n) {
      int i = ((currentWeapon - n) % (last + 1) + last + 1) % (last + 1);
      if (i != currentWeapon && selectable(i)) selected = i;
    }
  } else if (in->selectNextPress || in->xboxDpadRightPress || in->mouseWheel > 0 ||
             (dropWeapon && totalWeapons != 0)) {
    // Next: upward from the current slot, wrapping round to slot 0.
    for (int n = 1; n <= last && selected < 0; ++n) {
      int i = (currentWeapon + n) % (last + 1);
      if (i != currentWeapon && selectable(i) && !(dropWeapon && i == backupWeapon)) selected = i;
    }
  }
  if (selected >= 0) SelectWeapon(selected);
  // Direct selection: the holster, then the first pressed number key.
  if (in->holsterPress) {
    if (currentWeapon != 0) SelectWeapon(0);
    return;
  }
  const bool keys[9] = {in->selectWeap1Press, in->selectWeap2Press, in->selectWeap3Press,
                        in->selectWeap4Press, in->selectWeap5Press, in->selectWeap6Press,
                        in->selectWeap7Press, in->selectWeap8Press, in->selectWeap9Press};
  for (int n = 1; n <= 9; ++n) {
    if (!keys[n - 1]) continue;
    if (n == currentWeapon) break;
    if (n <= last) SelectWeapon(n);
    break;
  }
}

}  // namespace wf
