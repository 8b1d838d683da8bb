/*
 * Carries out the use of an item lying in the level: it finds the player's rig, reports mission
 * items to the level's script, changes ammunition, inventory, health, hunger or thirst, plays a
 * sound and may remove the object. At creation a pickup caches handles to the rig through findRig;
 * ammunition, weapon, food and drink pickups search again on use if those handles lead nowhere.
 * Mission steps go through LevelModel_Handler::LMH and are logged and skipped without it. Removal
 * runs in a fixed order, stuck bodies first and then the object, because children would go with
 * their parent. The crosshair part reads the same weapon state to show what a use would do.
 */
#include "mission/pickups.h"

#include <algorithm>

#include "combat/weapons.h"
#include "engine/audio/audio_components.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/prefs/active_prefs.h"
#include "mission/level_model_handler.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "progress/pref_keys.h"
#include "progress/store_script_handler.h"

namespace wf {

namespace {

// The player's rig as every pickup finds it: through the main camera's camera control.
struct Rig {
  SceneObject* player = nullptr;
  FPSPlayer* fps = nullptr;
  PlayerWeapons* weapons = nullptr;
};

// Each part is found separately, so a rig can come back with a player but no weapons, or quite
// empty; callers test the part they need. The camera tagged MainCamera is tried first, and if it
// is absent or has no CameraControl, one found anywhere in the world serves instead.
Rig findRig(World& w) {
  Rig rig;
  SceneObject* cam = w.findWithTag("MainCamera");
  CameraControl* cc = cam ? cam->getComponent<CameraControl>() : nullptr;
  if (!cc) cc = w.findComponent<CameraControl>();
  if (!cc) return rig;
  rig.player = cc->playerObj.get();
  rig.fps = rig.player ? rig.player->getComponent<FPSPlayer>() : nullptr;
  if (SceneObject* weapons = cc->weaponObj.get()) {
    rig.weapons = weapons->getComponent<PlayerWeapons>();
    if (!rig.weapons) rig.weapons = weapons->getComponentInChildren<PlayerWeapons>(true);
  }
  return rig;
}

// The pickup's colliders never push the player's capsule around: it is used, not walked into.
void ignorePlayerCapsule(SceneObject& pickup, SceneObject* player) {
  if (!player) return;
  auto* capsule = player->getComponent<CapsuleCollider>();
  if (!capsule) return;
  for (Collider* c : pickup.getComponents<Collider>())
    Physics::ignoreCollision(*c, *capsule);
}

// Matches on the weaponNumber stored in the weapon, not on its place in weaponOrder, and the first
// match wins. Empty handles and objects without a WeaponBehavior are passed over, so gaps in the
// list do no harm.
WeaponBehavior* slotWithNumber(PlayerWeapons* pw, int number) {
  if (!pw) return nullptr;
  for (const ObjectHandle& h : pw->weaponOrder) {
    SceneObject* o = h.get();
    WeaponBehavior* w = o ? o->getComponent<WeaponBehavior>() : nullptr;
    if (w && w->weaponNumber == number) return w;
  }
  return nullptr;
}

void playAt(const SoundRef& clip, Vec3 position, std::string& last, const char* what) {
  // Recorded before the clip is tested, so lastSound tells the outcome of a use even where no
  // sound is assigned.
  last = what;
  if (!clip.empty()) AudioSource::playClipAtPoint(clip, position, 0.75f);
}

bool levelIs(World& w, const char* tag) {
  return w.anyWithTag(tag);
}

LevelModel_Handler* missionScript(const char* who) {
  LevelModel_Handler* lmh = LevelModel_Handler::LMH.get();
  if (!lmh) log::error(std::string(who) + ": the level has no mission script; its rule is skipped");
  return lmh;
}

// The index must be zero or more, as just the upper bound is tested. An entry whose object is gone
// ends in the same logged error as an index beyond the list.
void switchOnObjective(LevelModel_Handler& lmh, int index) {
  if (index < static_cast<int>(lmh.Objectives.size())) {
    if (SceneObject* o = lmh.Objectives[static_cast<std::size_t>(index)].get()) {
      o->setActive(true);
      return;
    }
  }
  log::error("pickup: " + lmh.object().path() + " has no Objectives[" + std::to_string(index) +
             "]; the switch is skipped");
}

// Arrows stuck in the pickup fall free again and can be picked up; the rest of what the weapons
// attach (marks) belongs to the effects and leaves with the pickup.
void freeStuckBodies(SceneObject& pickup) {
  // Detaching a child changes the parent's list of children, so the loop walks its own copy.
  std::vector<SceneObject*> kids = pickup.transform().children();
  for (SceneObject* k : kids) {
    auto* body = k->getComponent<Rigidbody>();
    // A child without a Rigidbody is taken for a mark and stays attached.
    if (!body) continue;
    // Detached before the pickup is destroyed or switched off, or the arrow would share its fate.
    // Then physics may move it again and its colliders turn solid, so that it can come to rest on
    // something.
    k->transform().setParent(nullptr, true);
    body->setKinematic(false);
    for (Collider* c : k->getComponents<Collider>())
      c->setTrigger(false);
    k->setTag("Usable");
  }
}

// Callers make this their last step on the pickup, after its sound, position and stuck bodies have
// been dealt with.
void removeOnUseNow(Component& pickup) {
  pickup.world().destroy(pickup.object());
}

}  // namespace

// ---- AmmoPickup --------------------------------------------------------------------------------

void AmmoPickup::onCreate() {
  myTransform = object().handle();
  Rig rig = findRig(world());
  // With no rig yet the handles stay empty; PickUpItem repeats the search, so creation order
  // between pickup and player does not decide whether it works.
  if (rig.weapons) {
    weaponObj = rig.weapons->object().handle();
    PlayerWeaponsComponent = Handle<PlayerWeapons>(*rig.weapons);
  }
  if (WeaponBehavior* w = slotWithNumber(rig.weapons, weaponNumber))
    WeaponBehaviorComponent = Handle<WeaponBehavior>(*w);
  ignorePlayerCapsule(object(), rig.player);
}

// The rules are separate tests, not a chain: each one that matches weapon number and level tag
// runs.
void AmmoPickup::missionRules() {
  World& w = world();
  const char* who = "AmmoPickup";
  // The count lives in the mission script and is shared by the level's pickups. With three entries
  // in Ammo, the uses that bring Total_Ammo to 1 and 2 do nothing more, and the one that brings it
  // to 3 runs whenAll. With an empty Ammo list the first use already does.
  auto countItem = [&](auto&& whenAll) {
    LevelModel_Handler* lmh = missionScript(who);
    if (!lmh) return;
    lmh->Total_Ammo += 1;
    if (lmh->Total_Ammo >= static_cast<int>(lmh->Ammo.size())) whenAll(*lmh);
  };
  if (weaponNumber == 10 && levelIs(w, "Level1")) {
    countItem([](LevelModel_Handler& m) {
      m.Enemydie();
      m.DestoryDeathEnemies();
      m.EnableGangEnemy();
    });
  }
  if (weaponNumber == 10 && levelIs(w, "Level4")) {
    countItem([](LevelModel_Handler& m) {
      m.M4JungleFindGrenades();
      m.Enemydie();
      m.DestoryDeathEnemies();
      m.Enemydie();
    });
  }
  if (weaponNumber == 10 && levelIs(w, "Level7")) {
    countItem([](LevelModel_Handler& m) {
      m.Enemydie();
      switchOnObjective(m, 0);
    });
  }
  if (weaponNumber == 0 && levelIs(w, "Level6")) {
    if (LevelModel_Handler* m = missionScript(who)) {
      m->Enemydie();
      m->M6Obj2Active();
    }
    // The reward does not depend on the mission script: a total of 1200 becomes 1700 even when the
    // script is absent, and without a wallet it is left out.
    if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get())
      wallet->setTotalEarnedCoins(wallet->getTotalEarnedCoins() + 500);
  }
  if (weaponNumber == 15 && levelIs(w, "Level6")) {
    if (LevelModel_Handler* m = missionScript(who)) m->M6Obj3Activation();
  }
  // No level tag is asked for here, so weapon numbers 1 and 7 take this step in whatever level
  // they lie.
  if (weaponNumber == 1 || weaponNumber == 7) {
    if (LevelModel_Handler* m = missionScript(who)) {
      m->Enemydie();
      switchOnObjective(*m, 0);
    }
  }
}

void AmmoPickup::PickUpItem() {
  ++uses;
  // Runs before the slot is looked up, so a mission item counts even when the rig has no weapon
  // for it.
  missionRules();
  WeaponBehavior* cached = WeaponBehaviorComponent.get();
  // The cached weapon is dropped if it is gone or its number no longer matches, and then looked up
  // afresh. The old handle is cleared first, so a failed search leaves it empty instead of filling
  // the wrong weapon.
  if (!cached || cached->weaponNumber != weaponNumber) {
    WeaponBehaviorComponent = {};
    Rig rig = findRig(world());
    if (WeaponBehavior* w = slotWithNumber(rig.weapons, weaponNumber))
      WeaponBehaviorComponent = Handle<WeaponBehavior>(*w);
    if (rig.weapons) PlayerWeaponsComponent = Handle<PlayerWeapons>(*rig.weapons);
  }
  Vec3 at = transform().position();
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  if (!w) {
    // A mission item for a weapon the rig does not carry: there is nowhere to put the rounds, but
    // the item is taken, so a second use cannot count it again.
    log::error("AmmoPickup: " + object().path() + " is for weapon " + std::to_string(weaponNumber) +
               ", which the player's rig has no slot for");
    playAt(pickupSound, at, lastSound, "pickup");
    if (removeOnUse) {
      FreePooledObjects();
      removeOnUseNow(*this);
    }
    return;
  }
  // A full weapon refuses the rounds, and the pickup stays where it is.
  if (w->ammo >= w->maxAmmo) {
    playAt(fullSound, at, lastSound, "full");
    return;
  }
  // Capped at the maximum: with 190 rounds, 30 to add and a maximum of 200 the weapon ends at 200,
  // and the other 20 are lost with the pickup.
  w->ammo = std::min(w->ammo + ammoToAdd, w->maxAmmo);
  playAt(pickupSound, at, lastSound, "pickup");
  // For a slot with both doReload and nonReloadWeapon off, the first rounds also bring the weapon
  // itself, which is then selected. Other slots just gain ammunition and wait for a WeaponPickup.
  if (!w->doReload && !w->haveWeapon && !w->nonReloadWeapon) {
    w->haveWeapon = true;
    if (PlayerWeapons* pw = PlayerWeaponsComponent.get()) pw->SelectWeapon(weaponNumber);
  }
  if (removeOnUse) {
    // Needed for pooled pickups too: a body still attached would be switched off together with its
    // parent.
    FreePooledObjects();
    // Pooled pickups go back to their pool slot; the pool keeps them switched off.
    if (objectPoolIndex != 0) {
      object().setActive(false);
    } else {
      removeOnUseNow(*this);
    }
  }
}

void AmmoPickup::FreePooledObjects() {
  freeStuckBodies(object());
}

// ---- WeaponPickup ------------------------------------------------------------------------------

void WeaponPickup::onCreate() {
  myTransform = object().handle();
  Rig rig = findRig(world());
  if (rig.weapons) weaponObj = rig.weapons->object().handle();
  // An inactive player is skipped here, unlike in the other pickups, which pass on whatever player
  // the rig has.
  if (rig.player && rig.player->activeInHierarchy()) ignorePlayerCapsule(object(), rig.player);
}

// Looked up on each call rather than cached, so the crosshair and PickUpItem see the inventory as
// it is now. If weaponObj is gone or holds no PlayerWeapons, the rig is searched again.
WeaponBehavior* WeaponPickup::weapon() const {
  SceneObject* wo = weaponObj.get();
  PlayerWeapons* pw = wo ? wo->getComponent<PlayerWeapons>() : nullptr;
  if (!pw) pw = findRig(world()).weapons;
  return slotWithNumber(pw, weaponNumber);
}

void WeaponPickup::missionRules() {
  World& w = world();
  const char* who = "WeaponPickup";
  LevelModel_Handler* m = nullptr;
  // Fetches the mission script when a rule first needs it and keeps it in m. It stands last in
  // each condition, so a pickup that matches no rule logs no missing script, and m is set wherever
  // a rule's body runs.
  auto script = [&]() { return m ? m : (m = missionScript(who)); };
  if (weaponNumber == 14 && levelIs(w, "Level1") && script()) {
    m->Enemydie();
    switchOnObjective(*m, 1);
    if (!m->Players.empty() && m->Players[0].get()) {
      m->Players[0].get()->setActive(false);
    } else {
      log::error("WeaponPickup: the mission script has no Players[0]; the switch is skipped");
    }
  }
  if (weaponNumber == 6 && levelIs(w, "Level1") && script()) switchOnObjective(*m, 2);
  if (weaponNumber == 15 && levelIs(w, "Level5") && script()) {
    m->Enemydie();
    switchOnObjective(*m, 0);
  }
  // This rule and the next have no level test, unlike those above.
  if (weaponNumber == 7 && script()) LevelModel_Handler::EnableCharacter(m->WildEnemies, 8, 9);
  if (weaponNumber == 1 && script()) {
    m->Enemydie();
    switchOnObjective(*m, 0);
  }
}

void WeaponPickup::giveUp(PlayerWeapons& pw, int slot, bool drop) {
  WeaponBehavior* w = pw.slot(slot);
  if (!w) return;
  // The inventory drops through its own operation when it has one; without it the weapon is
  // taken away without a copy in the world.
  if (drop && World::invoke(pw, "DropWeapon", Value(slot))) return;
  w->haveWeapon = false;
  w->dropWillDupe = false;
}

bool WeaponPickup::makeRoom(PlayerWeapons& pw, WeaponBehavior& incoming) {
  // Room is needed only when the inventory is exactly at its limit and the new weapon counts
  // towards it; otherwise nothing is given up.
  if (pw.totalWeapons != pw.maxWeapons || !incoming.addsToTotalWeaps) return true;
  WeaponBehavior* current = pw.slot(pw.currentWeapon);
  if (current && current->droppable) {
    // The weapon in hand goes first. It is left in the world only if this pickup disappears and
    // neither weapon is marked dropWillDupe; a pickup that stays could otherwise be used again and
    // again to multiply weapons.
    giveUp(pw, pw.currentWeapon, removeOnUse && !incoming.dropWillDupe && !current->dropWillDupe);
    return true;
  }
  auto candidate = [&](int i) {
    WeaponBehavior* w = pw.slot(i);
    return w && w->haveWeapon && w->droppable;
  };
  // Searches from the current slot to the last, then from slot 0. With slot 3 in hand and held
  // droppable weapons in 1 and 4, slot 4 is chosen; with just slot 1 available, the second pass
  // finds it.
  int found = -1;
  for (int i = pw.currentWeapon; i <= pw.lastSlot() && found < 0; ++i)
    if (candidate(i)) found = i;
  for (int i = 0; i <= pw.lastSlot() && found < 0; ++i)
    if (candidate(i)) found = i;
  // No slot can be given up: the pickup is refused rather than dropping whatever slot an earlier
  // pickup chose.
  if (found < 0) return false;
  weaponToDrop = found;
  giveUp(pw, weaponToDrop, removeOnUse && !incoming.dropWillDupe);
  return true;
}

void WeaponPickup::PickUpItem() {
  ++uses;
  WeaponBehavior* w = weapon();
  SceneObject* wo = weaponObj.get();
  PlayerWeapons* pw = wo ? wo->getComponent<PlayerWeapons>() : findRig(world()).weapons;
  if (!w || !pw) {
    // A mission weapon the rig has no slot for: its mission step still counts, once, and the
    // pickup goes, though nothing can be carried.
    log::error("WeaponPickup: " + object().path() + " gives weapon " +
               std::to_string(weaponNumber) + ", which the player's rig has no slot for");
    missionRules();
    RemovePickup();
    return;
  }
  Vec3 at = transform().position();
  if (!w->haveWeapon) {
    // Comes before the mission rules and any change to the weapon, so a refused pickup counts no
    // step and can be used again later.
    if (!makeRoom(*pw, *w)) {
      playAt(fullSound, at, lastSound, "full");
      return;
    }
    // For these three numbers the stored count replaces the slot's ammunition instead of adding to
    // it, with 200 when nothing is stored. Other weapons start with what their slot already holds.
    const PrefStore& store = prefs();
    if (weaponNumber == 14) w->ammo = store.getInt(pref_keys::kBuyAmmoGun[2], 200);
    if (weaponNumber == 15) w->ammo = store.getInt(pref_keys::kBuyAmmoGun[1], 200);
    if (weaponNumber == 7) w->ammo = store.getInt(pref_keys::kBuyAmmoGun[0], 200);
    missionRules();
    // Set before the two inventory calls below, so both already see the weapon as carried.
    w->haveWeapon = true;
    // A pickup that stays in the level marks its weapon here, and makeRoom later reads the mark to
    // avoid leaving a copy.
    w->dropWillDupe = !removeOnUse;
    pw->SelectWeapon(weaponNumber);
    pw->UpdateTotalWeapons();
    RemovePickup();
    return;
  }
  // A weapon already carried takes one clip: 25 rounds with a clip of 30 become 55, and 190 of 200
  // become 200. A pickup that stays gives none, and neither does a weapon with a meleeSwingDelay
  // other than 0; those uses end in the full sound.
  if (w->ammo < w->maxAmmo && removeOnUse && w->meleeSwingDelay == 0) {
    w->ammo = std::min(w->ammo + w->bulletsPerClip, w->maxAmmo);
    RemovePickup();
    return;
  }
  playAt(fullSound, at, lastSound, "full");
}

void WeaponPickup::RemovePickup() {
  // The sound belongs to the successful use, so it plays for pickups that stay as well.
  playAt(pickupSound, transform().position(), lastSound, "pickup");
  if (!removeOnUse) return;
  FreePooledObjects();
  removeOnUseNow(*this);
}

void WeaponPickup::FreePooledObjects() {
  freeStuckBodies(object());
}

// Waits until the clock has passed startTime plus waitTime: started at 10 with a wait of 30, it
// removes the object on the first frame after 40. A wait of 0 still lets at least one frame pass.
// removeOnUse is not consulted.
Routine WeaponPickup::DestroyWeapon(float waitTime) {
  startTime = static_cast<float>(time().time);
  while (static_cast<float>(time().time) <= startTime + waitTime)
    co_await nextFrame();
  FreePooledObjects();
  world().destroy(object());
}

// ---- HealthPickup ------------------------------------------------------------------------------

void HealthPickup::onCreate() {
  myTransform = object().handle();
  Rig rig = findRig(world());
  if (rig.fps) FPSPlayerComponent = Handle<FPSPlayer>(*rig.fps);
  ignorePlayerCapsule(object(), rig.player);
}

void HealthPickup::PickUpItem(ObjectHandle user) {
  ++uses;
  SceneObject* u = user.get();
  // A given user decides alone: if it has no FPSPlayer, nothing is healed and the cached player is
  // not tried. The cached one serves when the user handle leads to no object.
  FPSPlayer* p = u ? u->getComponent<FPSPlayer>() : FPSPlayerComponent.get();
  if (!p) return;
  Vec3 at = transform().position();
  // At full health the pickup is refused and stays for later.
  if (p->hitPoints >= p->maximumHitPoints) {
    playAt(fullSound, at, lastSound, "full");
    return;
  }
  p->HealPlayer(healthToAdd, false);
  playAt(pickupSound, at, lastSound, "pickup");
  if (removeOnUse) {
    FreePooledObjects();
    removeOnUseNow(*this);
  }
}

void HealthPickup::FreePooledObjects() {
  freeStuckBodies(object());
}

// ---- FoodPickup and DrinkPickup ----------------------------------------------------------------

namespace {

// Food and drink differ only in the meter they lower.
template <class P>
void consume(P& pickup, float FPSPlayer::*meter, bool FPSPlayer::*used, int toRemove,
             void (FPSPlayer::*update)(float)) {
  // The meter, its switch and its update function come in as member pointers and must belong
  // together; FoodPickup passes the three for hunger, DrinkPickup those for thirst.
  ++pickup.uses;
  FPSPlayer* p = pickup.FPSPlayerComponent.get();
  if (!p) {
    Rig rig = findRig(pickup.world());
    p = rig.fps;
    if (p) {
      pickup.FPSPlayerComponent = Handle<FPSPlayer>(*p);
      pickup.playerObj = rig.player->handle();
    }
  }
  if (!p) return;
  Vec3 at = pickup.transform().position();
  // The meter decides, not health: a hurt player whose hunger is 0, or whose hunger is not in use,
  // cannot eat to heal, and the pickup stays.
  if (!(p->*used) || p->*meter <= 0) {
    playAt(pickup.fullSound, at, pickup.lastSound, "full");
    return;
  }
  (p->*update)(-std::min(static_cast<float>(toRemove), p->*meter));
  // Both amounts are capped. With 15 to remove and a meter at 10, the update gets -10; with 5
  // health to restore and 98 of 100 points, 2 are restored, and at full health 0.
  p->HealPlayer(
      std::min(static_cast<float>(pickup.healthToRestore), p->maximumHitPoints - p->hitPoints),
      false);
  playAt(pickup.pickupSound, at, pickup.lastSound, "pickup");
  if (pickup.removeOnUse) {
    pickup.FreePooledObjects();
    removeOnUseNow(pickup);
  }
}

// Creation shared by food and drink, whose types both have playerObj. Handles not found here are
// filled in by consume at the first use.
template <class P>
void findPlayerFor(P& pickup) {
  pickup.myTransform = pickup.object().handle();
  Rig rig = findRig(pickup.world());
  if (rig.player) pickup.playerObj = rig.player->handle();
  if (rig.fps) pickup.FPSPlayerComponent = Handle<FPSPlayer>(*rig.fps);
  ignorePlayerCapsule(pickup.object(), rig.player);
}

}  // namespace

void FoodPickup::onCreate() {
  findPlayerFor(*this);
}

void FoodPickup::PickUpItem() {
  consume(*this, &FPSPlayer::hungerPoints, &FPSPlayer::usePlayerHunger, hungerToRemove,
          &FPSPlayer::UpdateHunger);
}

void FoodPickup::FreePooledObjects() {
  freeStuckBodies(object());
}

void DrinkPickup::onCreate() {
  findPlayerFor(*this);
}

void DrinkPickup::PickUpItem() {
  consume(*this, &FPSPlayer::thirstPoints, &FPSPlayer::usePlayerThirst, thirstToRemove,
          &FPSPlayer::UpdateThirst);
}

void DrinkPickup::FreePooledObjects() {
  freeStuckBodies(object());
}

// ---- the crosshair's sprite over a pickup ------------------------------------------------------

namespace {
// Declared ahead because pickupReticleFor calls it before its definition below.
SpriteRef pickupReticleOn(SceneObject& usable, const PickupReticles& player);
}  // namespace

// The nearest object on the way up that carries a weapon, health or ammunition pickup decides.
// Food and drink are not looked for, so on their own they get the player's generic sprite.
SpriteRef pickupReticleFor(SceneObject& usable, const PickupReticles& player) {
  // The used collider may sit below the pickup, as "PickUpItem" travels upward.
  for (SceneObject* o = &usable; o; o = o->transform().parent()) {
    if (o->getComponent<WeaponPickup>() || o->getComponent<HealthPickup>() ||
        o->getComponent<AmmoPickup>())
      return pickupReticleOn(*o, player);
  }
  return player.pickup;
}

namespace {
SpriteRef pickupReticleOn(SceneObject& usable, const PickupReticles& player) {
  SpriteRef chosen;
  if (auto* wp = usable.getComponent<WeaponPickup>()) {
    WeaponBehavior* w = wp->weapon();
    PlayerWeapons* pw = findRig(usable.world()).weapons;
    // The same fullness test as in makeRoom, for a weapon not yet held: taking it would cost
    // another one. The swap sprite shows just when the player has useSwap on.
    if (w && pw && pw->totalWeapons == pw->maxWeapons && w->addsToTotalWeaps && !w->haveWeapon &&
        !w->dropWillDupe) {
      chosen = player.useSwap ? player.swap : wp->weaponPickupReticle;
    } else if (w && (w->haveWeapon || w->dropWillDupe) && !wp->removeOnUse) {
      chosen = player.noPickup;
    } else {
      chosen = wp->weaponPickupReticle;
    }
  } else if (auto* hp = usable.getComponent<HealthPickup>()) {
    chosen = hp->healthPickupReticle;
  } else if (auto* ap = usable.getComponent<AmmoPickup>()) {
    chosen = ap->ammoPickupReticle;
  }
  // A pickup with no sprite assigned still shows the generic one.
  return chosen.empty() ? player.pickup : chosen;
}
}  // namespace

}  // namespace wf
