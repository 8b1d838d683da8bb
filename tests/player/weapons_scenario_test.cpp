// The player's weapons on the test level: fire modes and their shot counts, hits on the range,
// the magazine and its reload, switching slots.
#include <set>

#include "engine/prefs/sqlite_pref_store.h"
#include "player/testbed_run.h"

namespace wf::test {
namespace {

constexpr const char* kWeapons = "CameraParent/Main Camera/Weapons";
constexpr const char* kRifle = "CameraParent/Main Camera/Weapons/Rifle";
constexpr const char* kPistol = "CameraParent/Main Camera/Weapons/Pistol";

// Reads one number from the WeaponBehavior at the given path, as the run left it when it ended;
// these values are end states, so the run's length decides what a test sees.
double weapon(const GameRun& run, const char* path, const char* field) {
  return num(run, path, "WeaponBehavior", field);
}
double inventory(const GameRun& run, const char* field) {
  return num(run, kWeapons, "PlayerWeapons", field);
}
// A path with no object counts as inactive, so a true result shows both that the object exists and
// that it is active.
bool active(const GameRun& run, const char* path) {
  const json* o = run.object(path);
  return o && (*o)["activeInHierarchy"] == true;
}

TEST(PlayerWeapons, FireModesTakeTheirShotCounts) {
  struct C {
    const char* name;
    const char* path;
    json events;
    int minShots, maxShots;
  };
  // The rifle starts raised in automatic; the pistol is semi-automatic. Input counts after 2 s.
  C cases[] = {
      {"automatic: a 1 s hold at 0.1 s per shot", kRifle, {hold(3, "Fire", 1.0)}, 10, 11},
      {"automatic: a 2 s hold", kRifle, {hold(3, "Fire", 2.0)}, 20, 21},
      {"semi-automatic: one shot per press, however long the hold",
       kPistol,
       {press(2.5, "Select Weapon 1"), press(4, "Fire"), hold(4.5, "Fire", 1.0),
        press(5.8, "Fire")},
       3,
       3},
      {"the rifle's first mode press gives semi-automatic",
       kRifle,
       {press(2.5, "Fire Mode"), hold(3, "Fire", 1.0), press(4.3, "Fire")},
       2,
       2},
      {"the second press gives bursts of three",
       kRifle,
       {press(2.5, "Fire Mode"), press(2.7, "Fire Mode"), hold(3, "Fire", 1.0),
        hold(4.3, "Fire", 0.1)},
       6,
       6},
  };
  // A hold of 1 s spans ten intervals of 0.1 s, which is 10 shots, or 11 when one falls on each
  // end; hence the range in the automatic cases. The other modes count presses exactly: two
  // presses in burst mode give 2 x 3 = 6, though the second is held for just 0.1 s.
  for (const C& c : cases) {
    GameRun run = play(7, c.events);
    double shots = weapon(run, c.path, "shotsFired");
    EXPECT_GE(shots, c.minShots) << c.name;
    EXPECT_LE(shots, c.maxShots) << c.name;
    // This sum holds only while no reload has refilled the magazine. The longest rifle case fires
    // at most 21 of 30 cartridges, so keep new cases below a full magazine.
    EXPECT_EQ(weapon(run, c.path, "bulletsLeft"), weapon(run, c.path, "bulletsPerClip") - shots)
        << c.name << ": every shot takes one cartridge from the magazine";
  }
}

TEST(PlayerWeapons, TheModeButtonCyclesSemiBurstAutomatic) {
  // Each step is a fresh game with one more press than the last, because a run only shows its
  // final state. Automatic has no flag of its own here: it is read as semiAuto and burstFire both
  // being false.
  GameRun semi = play(3.5, {press(2.5, "Fire Mode")});
  EXPECT_EQ(semi.field(kRifle, "WeaponBehavior", "semiAuto"), true);
  GameRun burst = play(3.5, {press(2.5, "Fire Mode"), press(2.8, "Fire Mode")});
  EXPECT_EQ(burst.field(kRifle, "WeaponBehavior", "burstFire"), true);
  EXPECT_EQ(burst.field(kRifle, "WeaponBehavior", "semiAuto"), false);
  GameRun back =
      play(3.5, {press(2.5, "Fire Mode"), press(2.8, "Fire Mode"), press(3.1, "Fire Mode")});
  EXPECT_EQ(back.field(kRifle, "WeaponBehavior", "burstFire"), false);
  EXPECT_EQ(back.field(kRifle, "WeaponBehavior", "semiAuto"), false);
}

TEST(PlayerWeapons, ARayHitsTheBoxInFrontPushesItAndDamagesItByName) {
  // The same placement is run once without a shot, so that the box's resting place is known and
  // any movement from settling is not taken for the push of the bullet.
  GameRun still = play(4, {placeAt(0.5, "Range")});
  json rest = position(still, "Target Box");
  // The trigger is held for 0.05 s, half the rifle's 0.1 s interval, which gives exactly one shot.
  // The hit count and the damage below depend on that.
  GameRun run = play(4, {placeAt(0.5, "Range"), hold(3, "Fire", 0.05)});
  EXPECT_EQ(weapon(run, kRifle, "shotsFired"), 1);
  EXPECT_EQ(run.field(kRifle, "WeaponBehavior", "lastHitName"), "Target Box");
  EXPECT_EQ(num(run, "Target Box", "TestbedTarget", "hits"), 1);
  EXPECT_NEAR(num(run, "Target Box", "TestbedTarget", "damageTaken"), 27, 1e-6);
  // Shot along +z from 8 m away: the box is thrown back, away from the player.
  json moved = position(run, "Target Box");
  EXPECT_GT(moved[2].get<double>() - rest[2].get<double>(), 0.3);
  EXPECT_GT(player(run, "hitTime"), 2.9) << "the hit reaches the player's hit marker";
  EXPECT_EQ(run.field(kRifle, "WeaponBehavior", "lastSound"), "sounds/shot_rifle.wav");
  EXPECT_FALSE(active(run, "CameraParent/Main Camera/Weapons/Rifle/Muzzle Flash"));
  // This run stops 0.03 s after the trigger goes down, while the flash is still lit. The run above
  // went on to 4 s, by which time it must be off again.
  GameRun flash = play(3.03, {hold(3, "Fire", 0.05)});
  EXPECT_TRUE(active(flash, "CameraParent/Main Camera/Weapons/Rifle/Muzzle Flash"))
      << "the flash shows for a moment after the shot";
}

TEST(PlayerWeapons, TheMagazineEmptiesAndReloadsFromTheReserve) {
  struct C {
    const char* name;
    double seconds;
    json events;
    int left, reserve;
    bool reloading;
    const char* readout;
  };
  // The rifle starts with 30 cartridges and 200 in reserve. Emptying it from 3 s takes until about
  // 6 s, and the reload of 1.75 s ends near 7.75 s, after the trigger is let go at 7 s, so no shot
  // spoils the full magazine. A hold of 0.45 s fires at 3.0, 3.1, 3.2, 3.3 and 3.4 s, leaving 25.
  // The reload pressed at 4 s ends near 5.75 s: a run of 5 s still sees 25 / 200, one of 7 s sees
  // 30 / 195.
  C cases[] = {
      {"30 shots empty the magazine and it reloads itself",
       9,
       {hold(3, "Fire", 4.0)},
       30,
       170,
       false,
       "Ammo : 30 / 170"},
      {"a reload press tops the magazine up",
       7,
       {hold(3, "Fire", 0.45), press(4, "Reload")},
       30,
       195,
       false,
       "Ammo : 30 / 195"},
      {"nothing moves until the reload time has passed",
       5,
       {hold(3, "Fire", 0.45), press(4, "Reload")},
       25,
       200,
       true,
       "Ammo : 25 / 200"},
      {"a full magazine does not reload",
       5,
       {press(4, "Reload")},
       30,
       200,
       false,
       "Ammo : 30 / 200"},
  };
  for (const C& c : cases) {
    GameRun run = play(c.seconds, c.events);
    EXPECT_EQ(weapon(run, kRifle, "bulletsLeft"), c.left) << c.name;
    // The reserve does not include the magazine, and it pays only for the cartridges put in: five
    // missing rounds take it from 200 to 195.
    EXPECT_EQ(weapon(run, kRifle, "ammo"), c.reserve) << c.name;
    EXPECT_EQ(run.field("Player", "Ironsights", "reloading"), c.reloading) << c.name;
    EXPECT_EQ(run.field("HUD/Ammo", "Text", "text"), c.readout) << c.name;
  }
}

TEST(PlayerWeapons, SelectControlsSwitchSlotsAfterTheLoweringTime) {
  struct C {
    const char* name;
    json events;
    int slot;
    const char* shown;
  };
  // Slot 7 is the rifle, 1 the pistol and 0 the unarmed hands. Stepping on from 7 must reach 1 and
  // not 0. The case with two presses leaves 1.5 s between them, since a press made during a switch
  // is dropped.
  C cases[] = {
      {"the level starts on the rifle", json::array(), 7, kRifle},
      {"key 1 raises the pistol", {press(3, "Select Weapon 1")}, 1, kPistol},
      {"a slot not carried is refused", {press(3, "Select Weapon 3")}, 7, kRifle},
      {"next from the last slot wraps round to the pistol",
       {press(3, "Select Next Weapon")},
       1,
       kPistol},
      {"previous from the pistol wraps round to the rifle",
       {press(3, "Select Weapon 1"), press(4.5, "Select Previous Weapon")},
       7,
       kRifle},
      {"holster puts the weapon away",
       {press(3, "Holster Weapon")},
       0,
       "CameraParent/Main Camera/Weapons/Unarmed"},
  };
  for (const C& c : cases) {
    GameRun run = play(6, c.events);
    EXPECT_EQ(inventory(run, "currentWeapon"), c.slot) << c.name;
    EXPECT_TRUE(active(run, c.shown)) << c.name;
    // Looking only at the expected slot would miss an old weapon left active beside the new one,
    // so the active objects among these three are counted as well.
    int shownSlots = 0;
    for (const char* path : {kRifle, kPistol, "CameraParent/Main Camera/Weapons/Unarmed"})
      shownSlots += active(run, path);
    EXPECT_EQ(shownSlots, 1) << c.name << ": one slot is raised at a time";
  }
  // Within the switch the old weapon is still held and further presses are ignored.
  GameRun mid = play(3.1, {press(3, "Select Weapon 1")});
  EXPECT_EQ(inventory(mid, "currentWeapon"), 7);
  EXPECT_EQ(mid.field(kWeapons, "PlayerWeapons", "switching"), true);
  // By 6 s the switch is long over. Ending on slot 1 and not 0 shows that the holster press at 3.5
  // s was dropped, not held back until the pistol was up.
  GameRun ignored = play(6, {press(3, "Select Weapon 1"), press(3.5, "Holster Weapon")});
  EXPECT_EQ(inventory(ignored, "currentWeapon"), 1);
}

TEST(PlayerWeapons, GiveAllWeaponsAndAmmoRecountsTheTotal) {
  // The event calls the component's operation by name instead of pressing a control, and the run
  // ends half a second later.
  json give = {
      {"at", 3},
      {"invoke",
       {{"object", kWeapons}, {"component", "PlayerWeapons"}, {"op", "GiveAllWeaponsAndAmmo"}}}};
  GameRun before = play(3.5, json::array());
  EXPECT_EQ(inventory(before, "totalWeapons"), 2)
      << "the knife and the rifle; the backup pistol and the grenades never count";
  GameRun run = play(3.5, {give});
  EXPECT_EQ(inventory(run, "totalWeapons"), 6)
      << "knife, bow, shotgun, rifle, sniper rifle, carbine; empty slots hold nothing to count";
  EXPECT_EQ(weapon(run, kRifle, "ammo"), weapon(run, kRifle, "maxAmmo"));
}

TEST(PlayerWeapons, SprintingCarriesTheWeaponLowAndBreaksAnAutomaticReload) {
  struct C {
    const char* name;
    double sprintFrom;
    int left, reserve;
  };
  // 30 shots empty the magazine at 6 s and it starts reloading (1.75 s) by itself.
  C cases[] = {{"a sprint before half-way loses the reload", 6.3, 0, 200},
               {"a sprint after half-way completes it at once", 7.0, 30, 170}};
  // Half of the 1.75 s reload is over at about 6.88 s. Sprint goes down 0.1 s after Forward, so at
  // 6.4 s in the first case and 7.1 s in the second, one on each side of that point. The run stops
  // at 7.6 s, before the reload would end by itself near 7.75 s, so a full magazine in the second
  // case can only come from the sprint. Fire is let go at 6.2 s because holding it would bring the
  // weapon up.
  for (const C& c : cases) {
    GameRun run = play(7.6, {hold(3, "Fire", 3.2), hold(c.sprintFrom, "Forward", 2),
                             hold(c.sprintFrom + 0.1, "Sprint", 2)});
    ASSERT_EQ(run.field("Player", "FPSRigidBodyWalker", "sprintActive"), true) << c.name;
    EXPECT_EQ(run.field(kRifle, "WeaponBehavior", "canShoot"), false) << c.name;
    EXPECT_EQ(run.field("Player", "Ironsights", "reloading"), false) << c.name;
    EXPECT_EQ(weapon(run, kRifle, "bulletsLeft"), c.left) << c.name;
    EXPECT_EQ(weapon(run, kRifle, "ammo"), c.reserve) << c.name;
  }
  // Fire held while sprinting shoots: the weapon comes up for it.
  GameRun firing =
      play(5, {hold(2.5, "Forward", 2.5), hold(2.6, "Sprint", 2.5), hold(4, "Fire", 1)});
  // A hold of 1 s would give about ten shots from a raised weapon; the lower bound leaves time for
  // it to come up first.
  EXPECT_GE(weapon(firing, kRifle, "shotsFired"), 5);
}

TEST(PlayerWeapons, ShotsSpreadWithinTheConeAndClimbTheView) {
  // The pistol spreads 0.012 either way on each axis; no recoil growth.
  double cone = std::atan(0.012 * std::sqrt(2.0)) + 1e-4;
  std::set<double> seen;
  for (int seed = 1; seed <= 5; ++seed) {
    // Each seed gets its own data directory, so nothing saved by one run can reach the next and
    // the seed is the only difference.
    TempDir data;
    std::string content = std::string(WF_SOURCE_DIR) + "/content/testbed.json";
    GameRun run = runGame(data.path(),
                          {"--frames", "300", "--content", content, "--seed", std::to_string(seed)},
                          {{"events", {press(2.5, "Select Weapon 1"), press(4, "Fire")}}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(weapon(run, kPistol, "shotsFired"), 1);
    json d = run.field(kPistol, "WeaponBehavior", "direction");
    json f = run.field(kPistol, "WeaponBehavior", "weaponLookDirection");
    double dot = 0;
    for (int i = 0; i < 3; ++i)
      dot += d[i].get<double>() * f[i].get<double>();
    // Rounding can lift the dot product of two nearly equal unit vectors just above 1, where acos
    // gives NaN; the cap prevents that.
    double angle = std::acos(std::min(1.0, dot));
    // The widest shot is off by 0.012 on both axes, so by 0.012 x 1.414 = 0.01697 sideways per
    // unit forward. That is an angle of about 0.017 rad, and 0.0001 is added for rounding.
    EXPECT_LE(angle, cone) << "seed " << seed;
    seen.insert(angle);
  }
  // At least four of the five angles must differ, so one chance match is allowed.
  EXPECT_GT(seen.size(), 3u) << "each shot draws its own spread";
  // With no input the pitch stays at exactly 0, so all of the climb in the second run comes from
  // firing.
  GameRun calm = play(5, json::array());
  GameRun climbed = play(5, {hold(3, "Fire", 1)});
  double pitch = num(climbed, "CameraParent", "SmoothMouseLook", "inputY");
  EXPECT_EQ(num(calm, "CameraParent", "SmoothMouseLook", "inputY"), 0);
  EXPECT_GT(pitch, 3) << "ten rifle shots climb the view";
  EXPECT_LT(pitch, 30);
}

TEST(PlayerWeapons, TheRifleTakesItsUpgradesFromTheSavedKeysAtLevelStart) {
  struct C {
    const char* name;
    bool seeded;
    double ammo, range, damage, sight;
  };
  // A bought reserve may exceed the rifle's cap of 400.
  for (C c : {C{"never upgraded", false, 200, 100, 27, -0.04},
              C{"every upgrade bought", true, 500, 150, 35, -0.055}}) {
    TempDir data;
    if (c.seeded) {
      // The store lives only inside this block, so it is closed before the game opens the same
      // directory. The kinds matter too: a key written as an int reads as absent when asked for as
      // a float.
      auto store = SqlitePrefStore::open(data.path(), {});
      ASSERT_TRUE(store);
      store->setInt("BuyAmmoGun1", 500);
      store->setInt("BuyBarrelGun1", 150);
      store->setInt("BuyMuzzleGun1", 35);
      store->setFloat("BuySightGun1", -0.055f);
    }
    std::string content = std::string(WF_SOURCE_DIR) + "/content/testbed.json";
    GameRun run = runGame(data.path(), {"--frames", "240", "--content", content},
                          {{"events", {placeAt(0.5, "Range"), hold(3, "Fire", 0.05)}}});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // One shot comes out of the magazine and not the reserve, so the reserve still has its
    // starting value here.
    EXPECT_EQ(weapon(run, kRifle, "ammo"), c.ammo) << c.name;
    EXPECT_EQ(weapon(run, kRifle, "range"), c.range) << c.name;
    EXPECT_EQ(weapon(run, kRifle, "damage"), c.damage) << c.name;
    EXPECT_NEAR(weapon(run, kRifle, "zoomZPosition"), c.sight, 1e-6) << c.name;
    // The box took a single hit, so its damage must equal the rifle's: the upgrade reaches the
    // target and is not just a stored field.
    EXPECT_EQ(num(run, "Target Box", "TestbedTarget", "damageTaken"), c.damage) << c.name;
  }
}

TEST(PlayerWeapons, FastGunsKeepTheirRateOnTheAudioClockWithTheirSoundsScheduledOnIt) {
  // The rifle fires every 0.1 s: its shots keep the rate on the audio output clock, each
  // sound scheduled at its shot's time on one of two sources in turn; at 144 frames a second
  // the count is the same.
  for (int fps : {60, 144}) {
    GameRun run = play(5, {hold(3, "Fire", 1.0)}, fps);
    double shots = weapon(run, kRifle, "shotsFired");
    EXPECT_GE(shots, 10) << fps;
    EXPECT_LE(shots, 11) << fps;
    EXPECT_EQ(run.field(kRifle, "WeaponBehavior", "audioClockFiring"), true) << fps;
    // Equal counts mean that no shot was played outside the schedule.
    EXPECT_EQ(weapon(run, kRifle, "scheduledShots"), shots) << fps;
  }
  // The sniper rifle's 1.2 s is slow enough for game time and one-shot sounds.
  const char* weapons = "CameraParent/Main Camera/Weapons";
  json all = {
      {"at", 0.6},
      {"invoke",
       {{"object", weapons}, {"component", "PlayerWeapons"}, {"op", "GiveAllWeaponsAndAmmo"}}}};
  json sniperUp = {
      {"at", 2.3},
      {"invoke",
       {{"object", weapons}, {"component", "PlayerWeapons"}, {"op", "SelectWeapon"}, {"arg", 14}}}};
  // The order of the events matters: a slot that is not carried is refused, so all weapons are
  // given at 0.6 s, the sniper rifle is selected at 2.3 s, and Fire waits until 4 s for the switch
  // to finish.
  GameRun slow = play(8, {all, sniperUp, hold(4, "Fire", 3.0)});
  const char* sniper = "CameraParent/Main Camera/Weapons/Sniper Rifle";
  EXPECT_EQ(slow.field(sniper, "WeaponBehavior", "audioClockFiring"), false);
  EXPECT_GE(weapon(slow, sniper, "shotsFired"), 1) << "a bolt action: one shot per press";
  EXPECT_EQ(weapon(slow, sniper, "scheduledShots"), 0);
}

}  // namespace
}  // namespace wf::test
