// Mission pickups: ammunition, weapons, health, food and drink lying in the levels. The player's
// use action sends "PickUpItem" to the object in reach; ammunition and weapon pickups are also
// mission items that count objective steps by level tag and weapon number.
#pragma once

#include <string>

#include "engine/core/reflection.h"

namespace wf {

class FPSPlayer;
class PlayerWeapons;
class WeaponBehavior;

// ---- AmmoPickup: ammunition for one weapon slot, and the mission items counted by number -------
class AmmoPickup : public Component {
 public:
  WF_COMPONENT(AmmoPickup);
  WF_FIELD(int, weaponNumber, atLeast(0)) = 0;
  WF_FIELD(int, ammoToAdd, atLeast(0)) = 1;
  WF_FIELD(bool, removeOnUse) = true;
  WF_FIELD(int, objectPoolIndex, atLeast(0)) = 0;
  WF_FIELD(SoundRef, pickupSound);
  WF_FIELD(SoundRef, fullSound);
  WF_FIELD(SpriteRef, ammoPickupReticle);
  WF_STATE(ObjectHandle, weaponObj);
  WF_STATE(Handle<WeaponBehavior>, WeaponBehaviorComponent);
  WF_STATE(Handle<PlayerWeapons>, PlayerWeaponsComponent);
  WF_STATE(ObjectHandle, myTransform);
  // What this pickup last played ("pickup", "full") and how many uses it has had: dumps and tests.
  WF_STATE(std::string, lastSound);
  WF_STATE(int, uses) = 0;

  void onCreate() override;

  WF_OP(PickUpItem);
  void PickUpItem();
  WF_OP(FreePooledObjects);
  void FreePooledObjects();

 private:
  void missionRules();
};

// ---- WeaponPickup: a weapon to carry, making room in a full inventory ---------------------------
class WeaponPickup : public Component {
 public:
  WF_COMPONENT(WeaponPickup);
  WF_FIELD(int, weaponNumber, atLeast(0)) = 0;
  WF_FIELD(bool, removeOnUse) = true;
  WF_FIELD(float, removeTime, atLeast(0)) = 30;
  WF_STATE(float, startTime) = 0;
  WF_STATE(int, weaponToDrop) = 0;
  WF_FIELD(SoundRef, pickupSound);
  WF_FIELD(SoundRef, fullSound);
  WF_FIELD(SpriteRef, weaponPickupReticle);
  WF_STATE(ObjectHandle, weaponObj);
  WF_STATE(ObjectHandle, myTransform);
  WF_STATE(std::string, lastSound);
  WF_STATE(int, uses) = 0;

  void onCreate() override;

  WF_OP(PickUpItem);
  void PickUpItem();
  WF_OP(FreePooledObjects);
  void FreePooledObjects();
  WF_OP(RemovePickup);
  void RemovePickup();
  WF_OP(DestroyWeapon);
  Routine DestroyWeapon(float waitTime);

  // The inventory's weapon with this pickup's number (none when the rig has no such slot).
  WeaponBehavior* weapon() const;

 private:
  void missionRules();
  // Frees a slot in a full inventory; false when no slot can be given up.
  bool makeRoom(PlayerWeapons& pw, WeaponBehavior& incoming);
  void giveUp(PlayerWeapons& pw, int slot, bool drop);
};

// ---- HealthPickup: hit points back, up to the player's maximum ---------------------------------
class HealthPickup : public Component {
 public:
  WF_COMPONENT(HealthPickup);
  WF_FIELD(float, healthToAdd, atLeast(0)) = 25;
  WF_FIELD(bool, removeOnUse) = true;
  WF_FIELD(SoundRef, pickupSound);
  WF_FIELD(SoundRef, fullSound);
  WF_FIELD(SpriteRef, healthPickupReticle);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(ObjectHandle, myTransform);
  WF_STATE(std::string, lastSound);
  WF_STATE(int, uses) = 0;

  void onCreate() override;

  WF_OP(PickUpItem);
  void PickUpItem(ObjectHandle user);
  WF_OP(FreePooledObjects);
  void FreePooledObjects();
};

// ---- FoodPickup: takes hunger away and restores a little health --------------------------------
class FoodPickup : public Component {
 public:
  WF_COMPONENT(FoodPickup);
  WF_FIELD(int, hungerToRemove, atLeast(0)) = 15;
  WF_FIELD(int, healthToRestore, atLeast(0)) = 5;
  WF_FIELD(bool, removeOnUse) = true;
  WF_FIELD(SoundRef, pickupSound);
  WF_FIELD(SoundRef, fullSound);
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(ObjectHandle, myTransform);
  WF_STATE(std::string, lastSound);
  WF_STATE(int, uses) = 0;

  void onCreate() override;

  WF_OP(PickUpItem);
  void PickUpItem();
  WF_OP(FreePooledObjects);
  void FreePooledObjects();
};

// ---- DrinkPickup: takes thirst away and restores a little health -------------------------------
class DrinkPickup : public Component {
 public:
  WF_COMPONENT(DrinkPickup);
  WF_FIELD(int, thirstToRemove, atLeast(0)) = 15;
  WF_FIELD(int, healthToRestore, atLeast(0)) = 5;
  WF_FIELD(bool, removeOnUse) = true;
  WF_FIELD(SoundRef, pickupSound);
  WF_FIELD(SoundRef, fullSound);
  WF_STATE(ObjectHandle, playerObj);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(ObjectHandle, myTransform);
  WF_STATE(std::string, lastSound);
  WF_STATE(int, uses) = 0;

  void onCreate() override;

  WF_OP(PickUpItem);
  void PickUpItem();
  WF_OP(FreePooledObjects);
  void FreePooledObjects();
};

// The sprite the crosshair shows over a usable object, by the pickup on it; empty when the object
// carries no pickup (the player then shows its generic pickup sprite). Read by the player's use
// step.
struct PickupReticles {
  SpriteRef pickup, swap, noPickup;
  bool useSwap = true;
};
SpriteRef pickupReticleFor(SceneObject& usable, const PickupReticles& player);

}  // namespace wf
