// Mission pickups on the real missions: each mission rule of the ammunition and weapon pickups
// by level tag and weapon number, and each kind's refusal when it has nothing to give.
#include <string>

#include "combat/weapons.h"
#include "mission/pickups.h"
#include "mission_world.h"
#include "player/fps_player.h"
#include "progress/store_script_handler.h"

namespace wf::test {
namespace {

// Each test enters a mission with play(), lays pickups beside the player with lay(), sets their
// fields and calls PickUpItem() itself, so no walking or key press is involved. play() has to come
// first: the accessors below dereference what they find in the world, and before a mission is
// loaded there is no player or weapon to find.
class Pickups : public MissionWorld {
 protected:
  void play(int mission) {
    startMission(mission);
    dismissObjective();
    frames(5);
  }
  FPSPlayer& player() { return *world().findComponent<FPSPlayer>(); }
  PlayerWeapons& weapons() { return *world().findComponent<PlayerWeapons>(); }
  WeaponBehavior& slot(int i) { return *weapons().slot(i); }
  // Creates a bare object one unit along +z from the player and returns its new component, so a
  // test can set the fields before taking it. The world owns the object; once gone() has returned
  // true the reference must not be used.
  template <class P>
  P& lay(const std::string& name) {
    SceneObject& o = world().createObject(name);
    o.setTag("Usable");
    o.transform().setPosition(player().transform().position() + Vec3{0, 0, 1});
    return o.addComponent<P>();
  }
  // Whether the pickup's object is gone after the frame's deferred destroys; an object that
  // stays is looked up again by its handle.
  bool gone(Component& c) {
    // The handle is taken before the frame because c itself may be destroyed during it. A handle
    // to a destroyed object tests false.
    ObjectHandle h = c.object().handle();
    frames(1);
    return !h;
  }
  // Returns -1 when there is no store script, which keeps that case apart from an empty wallet.
  int coins() {
    StoreScriptHandler* w = StoreScriptHandler::storeScript.get();
    return w ? w->getTotalEarnedCoins() : -1;
  }
};

// One row of the rule table: which pickup is taken in which mission, and what must change in the
// level and the wallet.
struct RuleCase {
  const char* name;
  int mission;  // level index; its content carries the level tag
  bool weapon;  // a weapon pickup, else ammunition
  int weaponNumber;
  bool allItems;    // used once for each entry of the script's Ammo list, else once
  int steps;        // objective steps counted
  int objectiveOn;  // Objectives entry switched on (-1: none checked)
  int coins;        // coins added
};

// Joins the fixture to the parameter interface, so the test body has both play() and GetParam().
class PickupRules : public Pickups, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PickupRules, CountTheirStepsSwitchTheirObjectsAndPayOnce) {
  const RuleCase& c = GetParam();
  play(c.mission);
  LevelModel_Handler& m = level();
  // The objective is switched off first, so finding it active at the end can only be the pickup's
  // doing. The index is checked before it is used.
  if (c.objectiveOn >= 0) {
    ASSERT_LT(c.objectiveOn, static_cast<int>(m.Objectives.size()));
    m.Objectives[static_cast<std::size_t>(c.objectiveOn)]->setActive(false);
  }
  const int before = m.Totall_Objective, coinsBefore = coins();
  const int uses = c.allItems ? static_cast<int>(m.Ammo.size()) : 1;
  for (int i = 0; i < uses; ++i) {
    if (c.weapon) {
      WeaponPickup& p = lay<WeaponPickup>("Pickup" + std::to_string(i));
      p.weaponNumber = c.weaponNumber;
      // A weapon already carried could be refused, so the slot is emptied before the pickup is
      // taken.
      if (WeaponBehavior* w = p.weapon()) w->haveWeapon = false;
      p.PickUpItem();
    } else {
      AmmoPickup& p = lay<AmmoPickup>("Pickup" + std::to_string(i));
      p.weaponNumber = c.weaponNumber;
      p.PickUpItem();
    }
    // When every item is needed, the counter must not move early: with three items it is checked
    // after the first and second, and the third is left to the check below. An empty Ammo list
    // would mean no use at all, and a row expecting a step would fail there.
    if (i + 1 < uses) {
      EXPECT_EQ(m.Totall_Objective, before) << "counted before the last item";
    }
  }
  // Totall_Objective counts down, so going from 5 to 4 is one step.
  EXPECT_EQ(before - m.Totall_Objective, c.steps);
  if (c.objectiveOn >= 0) {
    EXPECT_TRUE(m.Objectives[static_cast<std::size_t>(c.objectiveOn)]->activeSelf());
  }
  EXPECT_EQ(coins() - coinsBefore, c.coins);
}

// Missions are indexed from zero, so the Level4 row loads mission 3. The row names become part of
// the test names and must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    ByLevelTag, PickupRules,
    ::testing::Values(RuleCase{"Level1Supplies", 0, false, 10, true, 1, 0, 0},
                      RuleCase{"Level4Grenades", 3, false, 10, true, 2, 1, 0},
                      RuleCase{"Level7Powder", 6, false, 10, true, 1, 0, 0},
                      RuleCase{"Level6SupplyDrop", 5, false, 0, false, 1, 0, 500},
                      RuleCase{"Level6Weapon15CountsTowardTheCheckpoint", 5, false, 15, false, 0,
                               -1, 0},
                      RuleCase{"AnyLevelAmmo1", 4, false, 1, false, 1, 0, 0},
                      RuleCase{"AnyLevelAmmo7", 2, false, 7, false, 1, 0, 0},
                      RuleCase{"Level5Ammo10CountsNothing", 4, false, 10, false, 0, -1, 0},
                      RuleCase{"Level1Gun3", 0, true, 14, false, 1, 1, 0},
                      RuleCase{"Level5Gun2", 4, true, 15, false, 1, 0, 0},
                      RuleCase{"AnyLevelPistol", 2, true, 1, false, 1, 0, 0}),
    [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

TEST_F(Pickups, MissionOneGun3SwitchesOffItsMarkerAndShowsItsAmmunition) {
  play(0);
  SceneObject* marker = level().Players[0].get();
  ASSERT_NE(marker, nullptr);
  // Switched on directly, so the rifle can be taken without playing up to that objective.
  level().Objectives[0]->setActive(true);  // the gang's camp, where the rifle lies
  frames(1);
  SceneObject* gun = find("Mission1/Objectives/Gang/Gun3");
  ASSERT_NE(gun, nullptr);
  WeaponPickup& pickup = *gun->getComponent<WeaponPickup>();
  ObjectHandle h = gun->handle();
  // Goes through the message by name, with the player as argument, instead of calling the method,
  // so this route is covered too.
  gun->sendMessageUpwards("PickUpItem", Value(player().object().handle()));
  EXPECT_FALSE(marker->activeSelf());
  EXPECT_TRUE(level().Objectives[1]->activeSelf());
  // Has to be read before the next frame: destruction is deferred, and after frames(1) the
  // reference is dead.
  EXPECT_EQ(pickup.uses, 1);
  frames(1);
  EXPECT_FALSE(h) << "the rifle went with the player";
}

TEST_F(Pickups, MissionSixSupplyDropGoesWhenTakenSoItPaysOnce) {
  play(5);
  SceneObject* drop = find("Mission6/SupplyDrop");
  ASSERT_NE(drop, nullptr);
  const int coinsBefore = coins(), steps = level().Totall_Objective;
  drop->sendMessageUpwards("PickUpItem", Value(player().object().handle()));
  frames(1);
  // The path no longer leads to an object, so there is nothing left to take a second time.
  EXPECT_EQ(find("Mission6/SupplyDrop"), nullptr);
  EXPECT_EQ(coins() - coinsBefore, 500);
  EXPECT_EQ(steps - level().Totall_Objective, 1);
}

// ---- refusals and what each kind gives
// -----------------------------------------------------------

TEST_F(Pickups, AmmunitionFillsUpToTheMaximumAndAFullWeaponRefusesButStays) {
  play(2);
  WeaponBehavior& w = slot(2);
  w.maxAmmo = 10;
  w.ammo = 10;
  AmmoPickup& full = lay<AmmoPickup>("Full");
  full.weaponNumber = 2;
  full.ammoToAdd = 4;
  full.PickUpItem();
  EXPECT_EQ(full.lastSound, "full");
  EXPECT_FALSE(gone(full));
  // 8 + 4 would be 12, so the cap of 10 decides the result. The same pickup can be used again
  // because its refusal left it in place.
  w.ammo = 8;
  full.PickUpItem();
  EXPECT_EQ(w.ammo, 10) << "capped at the maximum";
  EXPECT_EQ(full.lastSound, "pickup");
  EXPECT_TRUE(gone(full));
}

TEST_F(Pickups, HealthAtFullStaysAndBelowHealsAndGoes) {
  play(2);
  FPSPlayer& p = player();
  p.hitPoints = p.maximumHitPoints;
  HealthPickup& h = lay<HealthPickup>("Medkit");
  h.PickUpItem(p.object().handle());
  EXPECT_EQ(h.lastSound, "full");
  EXPECT_FALSE(gone(h));
  // With a maximum of 100 this is 40, and healing 25 gives 65, which is 35 short of full.
  p.hitPoints = p.maximumHitPoints - 60;
  h.healthToAdd = 25;
  h.PickUpItem(p.object().handle());
  EXPECT_FLOAT_EQ(p.hitPoints, p.maximumHitPoints - 35);
  EXPECT_TRUE(gone(h));
}

TEST_F(Pickups, FoodAndDrinkTakeTheMeterToExactlyZeroAndRefuseWithoutIt) {
  play(2);
  FPSPlayer& p = player();
  p.usePlayerHunger = p.usePlayerThirst = true;
  p.hungerPoints = 3;
  p.thirstPoints = 0;
  FoodPickup& food = lay<FoodPickup>("Food");
  food.PickUpItem();
  EXPECT_FLOAT_EQ(p.hungerPoints, 0);
  EXPECT_TRUE(gone(food));
  DrinkPickup& drink = lay<DrinkPickup>("Drink");
  drink.PickUpItem();
  EXPECT_EQ(drink.lastSound, "full") << "no thirst to take away";
  EXPECT_FALSE(gone(drink));
  // The meter now has something to take away, so only the switched-off thirst can explain this
  // second refusal.
  p.thirstPoints = 40;
  p.usePlayerThirst = false;
  drink.PickUpItem();
  EXPECT_EQ(drink.lastSound, "full") << "thirst is off for this player";
  EXPECT_FLOAT_EQ(p.thirstPoints, 40);
}

TEST_F(Pickups, AWeaponAlreadyCarriedWithFullAmmunitionRefusesAndStays) {
  play(2);
  WeaponBehavior& rifle = slot(7);
  rifle.haveWeapon = true;
  rifle.ammo = rifle.maxAmmo;
  WeaponPickup& p = lay<WeaponPickup>("Rifle");
  p.weaponNumber = 7;
  p.PickUpItem();
  EXPECT_EQ(p.lastSound, "full");
  EXPECT_FALSE(gone(p));
}

TEST_F(Pickups, AFullInventoryWithNothingToGiveUpRefusesAndKeepsItsLastChoice) {
  play(2);
  PlayerWeapons& pw = weapons();
  for (int i = 0; i <= pw.lastSlot(); ++i) {
    slot(i).haveWeapon = i != 3;
    slot(i).droppable = false;
  }
  // The flags were written directly, so the total is recounted before it becomes the limit. That
  // leaves the inventory exactly full, with slot 3 empty.
  pw.UpdateTotalWeapons();
  pw.maxWeapons = pw.totalWeapons;
  WeaponPickup& p = lay<WeaponPickup>("Slot3");
  p.weaponNumber = 3;
  // A marker value: a refusal must leave it as it was.
  p.weaponToDrop = 5;
  p.PickUpItem();
  EXPECT_EQ(p.lastSound, "full");
  EXPECT_FALSE(slot(3).haveWeapon);
  EXPECT_FALSE(gone(p));
  EXPECT_EQ(p.weaponToDrop, 5);
  for (int i = 0; i <= pw.lastSlot(); ++i) {
    EXPECT_TRUE(slot(i).haveWeapon || i == 3) << "slot " << i << " was taken away";
  }
}

TEST_F(Pickups, AFullInventoryGivesUpTheCurrentDroppableWeaponForTheNewOne) {
  play(2);
  PlayerWeapons& pw = weapons();
  for (int i = 0; i <= pw.lastSlot(); ++i)
    slot(i).haveWeapon = i != 3;
  pw.UpdateTotalWeapons();
  pw.maxWeapons = pw.totalWeapons;
  // The weapon in hand is made droppable, so it is slot 7 that must make way for slot 3.
  pw.currentWeapon = 7;
  slot(7).droppable = true;
  WeaponPickup& p = lay<WeaponPickup>("Slot3");
  p.weaponNumber = 3;
  p.PickUpItem();
  EXPECT_TRUE(slot(3).haveWeapon);
  EXPECT_FALSE(slot(7).haveWeapon);
  EXPECT_EQ(p.lastSound, "pickup");
  EXPECT_TRUE(gone(p));
}

}  // namespace
}  // namespace wf::test
