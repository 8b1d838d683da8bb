// The rest of the player's arsenal on the test level: the shotgun's pellets and its reload a
// cartridge at a time, the knife and the quick melee, dropping weapons and the backup rule, the
// off-hand grenade and the bow's draw; and the view: aiming narrows the field of view and brings
// the sights to the middle, kicks ease back, the camera goes out to third person and back.
#include <cmath>

#include "player/testbed_run.h"

namespace wf::test {
namespace {

// Plays timed player input on the test level and checks the state the run ends in. Events are JSON
// entries carrying the second they happen at; play runs them for a given length, and fields are
// then read by object path, component and field name. Since the checks see the end state, a change
// over time is tested by playing the same events to different end times. A run must therefore end
// late enough for its last event to take effect, or early enough to catch a passing state.
constexpr const char* kWeapons = "CameraParent/Main Camera/Weapons";
constexpr const char* kShotgun = "CameraParent/Main Camera/Weapons/Shotgun";
constexpr const char* kKnife = "CameraParent/Main Camera/Weapons/Knife";
constexpr const char* kRifle = "CameraParent/Main Camera/Weapons/Rifle";
constexpr const char* kBow = "CameraParent/Main Camera/Weapons/Bow";
constexpr const char* kGrenade = "CameraParent/Main Camera/Weapons/Grenade";
constexpr const char* kCamera = "CameraParent/Main Camera";

// Builds the event without calling anything yet; the method is invoked by name once the run
// reaches that second.
json giveAll(double at) {
  return invoke(at, kWeapons, "PlayerWeapons", "GiveAllWeaponsAndAmmo");
}
// The slots used below are 1 for the backup pistol, 2 knife, 3 bow, 4 grenade, 6 shotgun and 7
// rifle.
json select(double at, int slot) {
  return invoke(at, kWeapons, "PlayerWeapons", "SelectWeapon", slot);
}
double weapon(const GameRun& run, const char* path, const char* field) {
  return num(run, path, "WeaponBehavior", field);
}
double inventory(const GameRun& run, const char* field) {
  return num(run, kWeapons, "PlayerWeapons", field);
}
// Takes the list by value, so the caller's own list stays as it was and can serve as the base of
// several runs.
json concat(json a, std::initializer_list<json> b) {
  for (const json& e : b)
    a.push_back(e);
  return a;
}
// On the range with every weapon, the given slot raised.
json armed(int slot) {
  // The order matters: the weapons must be in the inventory before a slot is selected. The tests
  // then fire at 3.5 s or later, at least 1.2 s after the selection, so the weapon has time to
  // come up.
  return {placeAt(0.5, "Range"), giveAll(0.6), select(2.3, slot)};
}

TEST(PlayerArsenal, TheShotgunCastsItsPelletsForOneCartridgeAndOneKick) {
  GameRun run = play(4.5, concat(armed(6), {press(3.5, "Fire")}));
  EXPECT_EQ(weapon(run, kShotgun, "shotsFired"), 1);
  // A full tube holds 6, so one cartridge less leaves 5, however many pellets it cast.
  EXPECT_EQ(weapon(run, kShotgun, "bulletsLeft"), 5) << "eight pellets, one cartridge";
  // Where the pellets land is not pinned down, so the hits are checked as a range, with the eight
  // pellets as its top.
  EXPECT_GE(weapon(run, kShotgun, "raysHit"), 3) << "several pellets hit around the box 8 m away";
  EXPECT_LE(weapon(run, kShotgun, "raysHit"), 8);
  // The expected damage is worked out from the hits this run really had: with 3 pellets on the box
  // it is 12 * 3 = 36.
  double onBox = num(run, "Target Box", "TestbedTarget", "hits");
  EXPECT_GE(onBox, 1) << "the rest strike the stand and the ground around it";
  EXPECT_NEAR(num(run, "Target Box", "TestbedTarget", "damageTaken"), 12 * onBox, 1e-4)
      << "each pellet deals its own damage";
  EXPECT_EQ(weapon(run, kShotgun, "bulletsJustFired"), 1) << "one kick for the whole shot";
}

TEST(PlayerArsenal, TheShotgunReloadsACartridgeAtATimeAndFiringBreaksIn) {
  // Three shells fired (0.9 s apart), then reload: the first shell goes in at once, each
  // further one 0.55 s later.
  json shots = concat(
      armed(6), {press(3.5, "Fire"), press(4.5, "Fire"), press(5.5, "Fire"), press(6.6, "Reload")});
  // The two counts are the shells in the tube and the shells in reserve at the moment the run
  // stops.
  struct C {
    const char* name;
    double seconds;
    json extra;
    int left, reserve;
    bool reloading;
  };
  // After three shots the tube holds 3 and the reserve 60. Reloading from 6.6 s puts shells in at
  // about 6.6, 7.15 and 7.7 s, giving 4/59, 5/58 and 6/57. Fire held from 7.25 s finds 5 in the
  // tube, stops the reload and spends one, which leaves 4/58.
  C cases[] = {
      {"the first shell at once", 6.7, json::array(), 4, 59, true},
      {"one more after a step", 7.3, json::array(), 5, 58, true},
      {"full after the last step, closed with the pump", 8.2, json::array(), 6, 57, false},
      {"fire held once two shells are in breaks the reload and fires",
       8.2,
       {hold(7.25, "Fire", 0.5)},
       4,
       58,
       false},
  };
  for (const C& c : cases) {
    // Each case adds its extra input to a fresh copy, so the held fire of the last case cannot
    // reach the others.
    json events = shots;
    for (const json& e : c.extra)
      events.push_back(e);
    GameRun run = play(c.seconds, events);
    EXPECT_EQ(weapon(run, kShotgun, "bulletsLeft"), c.left) << c.name;
    EXPECT_EQ(weapon(run, kShotgun, "ammo"), c.reserve) << c.name;
    EXPECT_EQ(run.field("Player", "Ironsights", "reloading"), c.reloading) << c.name;
  }
}

TEST(PlayerArsenal, TheKnifeSwingsLeftThenRightAndTheGunsHaveAQuickMelee) {
  // From the range's mark the player walks up against the stand: the box is within reach.
  json walkUp = {placeAt(0.5, "Range"), press(2.3, "Select Weapon 2"), hold(3, "Forward", 2.5)};
  // The walk ends at 5.5 s, so the swing at 6 s is made standing still against the stand.
  GameRun one = play(6.5, concat(walkUp, {press(6.0, "Fire")}));
  EXPECT_EQ(weapon(one, kKnife, "shotsFired"), 1);
  EXPECT_EQ(num(one, "Target Box", "TestbedTarget", "hits"), 1);
  EXPECT_NEAR(num(one, "Target Box", "TestbedTarget", "damageTaken"), 40, 1e-4);
  // The flag flips with each swing, so it reads true after one cut and false after two.
  EXPECT_EQ(one.field(kKnife, "WeaponBehavior", "swingSide"), true)
      << "the first cut from the left";
  EXPECT_EQ(one.field(kKnife, "WeaponBehavior", "lastSound"), "sounds/melee_swing.wav");
  GameRun two = play(7.5, concat(walkUp, {press(6.0, "Fire"), press(7.0, "Fire")}));
  EXPECT_EQ(num(two, "Target Box", "TestbedTarget", "hits"), 2);
  EXPECT_EQ(two.field(kKnife, "WeaponBehavior", "swingSide"), false) << "then from the right";
  EXPECT_EQ(weapon(two, kKnife, "backstabs"), 0) << "a box has no back to stab";

  // The rifle's butt: its own damage, no cartridge spent.
  json rifleUp = {placeAt(0.5, "Range"), hold(3, "Forward", 2.5)};
  // No weapon is selected here: the rifle is already in the hands at the start, and its full
  // magazine of 30 must come through the blow untouched.
  GameRun bash = play(6.5, concat(rifleUp, {press(6.0, "Melee Attack")}));
  EXPECT_NEAR(num(bash, "Target Box", "TestbedTarget", "damageTaken"), 100, 1e-4);
  EXPECT_EQ(weapon(bash, kRifle, "bulletsLeft"), 30);
  // Out of reach the swing meets nothing.
  GameRun far = play(4, {placeAt(0.5, "Range"), press(3, "Melee Attack")});
  EXPECT_EQ(num(far, "Target Box", "TestbedTarget", "hits"), 0);
}

TEST(PlayerArsenal, DroppingThrowsTheWeaponAndTheBackupPistolIsKept) {
  // The total leaves the backup pistol out: it starts at 2 for the knife and the rifle, drops to 1
  // and then 0, while the pistol is still in hand.
  struct C {
    const char* name;
    json events;
    int current, total, drops;
  };
  C cases[] = {
      {"the rifle goes and the next carried weapon comes up, not the pistol",
       {press(3, "Drop Weapon")},
       2,
       1,
       1},
      {"with nothing else left the backup pistol comes up",
       {press(3, "Drop Weapon"), press(4.5, "Drop Weapon")},
       1,
       0,
       2},
      {"the backup pistol is never dropped",
       {press(3, "Select Weapon 1"), press(4.5, "Drop Weapon")},
       1,
       2,
       0},
  };
  for (const C& c : cases) {
    // Six seconds leave 1.5 s after the latest event at 4.5 s for the next weapon to come up.
    GameRun run = play(6, c.events);
    EXPECT_EQ(inventory(run, "currentWeapon"), c.current) << c.name;
    EXPECT_EQ(inventory(run, "totalWeapons"), c.total) << c.name;
    EXPECT_EQ(inventory(run, "dropCount"), c.drops) << c.name;
  }
  GameRun run = play(4, {press(3, "Drop Weapon")});
  EXPECT_EQ(run.field(kRifle, "WeaponBehavior", "haveWeapon"), false);
  const json* dropped = run.object("Dropped rifle assault");
  // Stops the test here if the object is missing, because the pointer is dereferenced just below.
  ASSERT_NE(dropped, nullptr) << "the rifle lies in the world";
  json at = (*dropped)["position"];
  json me = position(run);
  // Only the distance along the ground counts; the height is left out, as the weapon falls while
  // it flies.
  double dx = at[0].get<double>() - me[0].get<double>();
  double dz = at[2].get<double>() - me[2].get<double>();
  EXPECT_LT(std::hypot(dx, dz), 6) << "thrown a little ahead, not across the level";
}

TEST(PlayerArsenal, TheGrenadeIsThrownOffHandAndTheWeaponComesBack) {
  // The throw is held from 3 to 3.8 s, so this run ends 0.1 s before the release, with the grenade
  // still in the hand.
  GameRun mid = play(3.7, {hold(3, "Throw Grenade", 0.8)});
  EXPECT_EQ(inventory(mid, "currentWeapon"), 4) << "the grenade comes up over the rifle";
  EXPECT_EQ(mid.field(kGrenade, "WeaponBehavior", "pullAnimState"), true) << "drawn while held";
  // The same input played 1.7 s past the release covers the throw and the return of the rifle in
  // slot 7.
  GameRun run = play(5.5, {hold(3, "Throw Grenade", 0.8)});
  EXPECT_EQ(weapon(run, kGrenade, "projectilesLaunched"), 1);
  EXPECT_EQ(weapon(run, kGrenade, "ammo"), 2);
  EXPECT_EQ(inventory(run, "currentWeapon"), 7) << "the rifle is back in the hands";
  EXPECT_EQ(run.field(kWeapons, "PlayerWeapons", "offhandThrowActive"), false);
  EXPECT_EQ(run.field(kGrenade, "WeaponBehavior", "lastSound"), "sounds/grenade_throw.wav");
}

TEST(PlayerArsenal, TheBowLaunchesHarderTheLongerItIsDrawn) {
  // The draw time sets the force, which is checked against a range. The short draw must land
  // between 12 + 9 = 21 and 12 + 20.25 = 32.25. The 2 s draw is longer than the 1.2 s a full draw
  // takes, so the force must stop at 12 + 45 = 57.
  struct C {
    const char* name;
    double drawFor;
    double minForce, maxForce;
  };
  // 45 at full draw (1.2 s) over a minimum of 12.
  C cases[] = {{"a short draw", 0.45, 12 + 45 * 0.2, 12 + 45 * 0.45},
               {"a full draw", 2.0, 56.9, 57.1}};
  for (const C& c : cases) {
    // The run ends 0.3 s after the release, before the next arrow is nocked; a longer one would
    // find the bow loaded again and fail the check for an empty bow.
    GameRun run = play(3.6 + c.drawFor + 0.3, concat(armed(3), {hold(3.6, "Fire", c.drawFor)}));
    EXPECT_EQ(weapon(run, kBow, "projectilesLaunched"), 1) << c.name;
    EXPECT_GE(weapon(run, kBow, "projectileForceAmt"), c.minForce) << c.name;
    EXPECT_LE(weapon(run, kBow, "projectileForceAmt"), c.maxForce) << c.name;
    EXPECT_EQ(weapon(run, kBow, "bulletsLeft"), 0) << c.name << ": the arrow is gone";
  }
  // Released at 4.2 s and played on to 7 s, which gives the bow 2.8 s to load itself.
  GameRun nocked = play(7, concat(armed(3), {hold(3.6, "Fire", 0.6)}));
  EXPECT_EQ(weapon(nocked, kBow, "bulletsLeft"), 1) << "the next arrow is nocked by itself";
}

TEST(PlayerView, AimingNarrowsTheViewAndBringsTheSightsToTheMiddle) {
  GameRun hip = play(5, {placeAt(0.5, "Range")});
  // Zoom is held until 6 s, so the run stops while still aiming. The next run lets go at 5 s and
  // has 1.5 s to ease back.
  GameRun aimed = play(5, {placeAt(0.5, "Range"), hold(3, "Zoom", 3)});
  GameRun after = play(6.5, {placeAt(0.5, "Range"), hold(3, "Zoom", 2)});
  EXPECT_NEAR(num(hip, kCamera, "Camera", "fieldOfView"), 65, 0.5);
  EXPECT_NEAR(num(aimed, kCamera, "Camera", "fieldOfView"), 48, 0.5) << "the rifle's sight";
  // The weapon camera has its own field of view, which narrows separately from the main camera's.
  EXPECT_NEAR(num(aimed, "CameraParent/Main Camera/Weapon Camera", "Camera", "fieldOfView"), 33,
              0.5);
  EXPECT_NEAR(num(after, kCamera, "Camera", "fieldOfView"), 65, 0.5) << "back after release";
  EXPECT_EQ(aimed.field("Player", "Ironsights", "lastSound"), "sounds/sights_up.wav");
  EXPECT_EQ(after.field("Player", "Ironsights", "lastSound"), "sounds/sights_down.wav");
  json sights = aimed.field("Player", "Ironsights", "newPos");
  EXPECT_NEAR(sights[0].get<double>(), -0.13, 0.01) << "the sight line on the view's middle";
  EXPECT_NEAR(sights[1].get<double>(), 0.05, 0.01);
  json rest = hip.field("Player", "Ironsights", "newPos");
  EXPECT_NEAR(rest[0].get<double>(), 0, 0.01);
  // Compared with the run's own base sensitivity, so the check holds if that setting is changed.
  EXPECT_NEAR(num(aimed, "CameraParent", "SmoothMouseLook", "sensitivityAmt"),
              0.5 * num(aimed, "CameraParent", "SmoothMouseLook", "sensitivity"), 1e-4)
      << "the look slows at the sights";
}

TEST(PlayerView, KicksEaseBackToLevel) {
  json hits = json::array();
  // Six hits of 4 land from 3.0 to 3.5 s. The first run stops 0.05 s after the last one, at the
  // height of the kick, and the second 1.5 s after it.
  for (int i = 0; i < 6; ++i)
    hits.push_back(invoke(3 + 0.1 * i, "Player", "FPSPlayer", "ApplyDamage", 4));
  GameRun hit = play(3.55, hits);
  GameRun later = play(5, hits);
  EXPECT_GT(num(hit, kCamera, "CameraControl", "kickAngle"), 1) << "the hits turn the view";
  EXPECT_LT(num(later, kCamera, "CameraControl", "kickAngle"), 1.5)
      << "and it comes back (the roll of the look's sway aside)";
  // Fire is held from 3 to 4 s: this run ends as the burst does, and the next gives the camera 1.5
  // s to settle.
  GameRun firing = play(4, {hold(3, "Fire", 1)});
  GameRun settled = play(5.5, {hold(3, "Fire", 1)});
  EXPECT_GT(num(firing, kCamera, "CameraControl", "kickAngle"), 1) << "recoil kicks the camera";
  EXPECT_LT(num(settled, kCamera, "CameraControl", "kickAngle"), 0.5) << "and recovers";
}

TEST(PlayerView, TheCameraGoesOutToThirdPersonAndComesBack) {
  GameRun out = play(5, {press(3, "Toggle Camera")});
  EXPECT_EQ(out.field(kCamera, "CameraControl", "thirdPersonActive"), true);
  json cam = position(out, kCamera);
  json eye = position(out, "CameraParent");
  // Measured along the ground between the camera and its parent, which stays at the eye; a
  // difference in height does not count.
  double d = std::hypot(cam[0].get<double>() - eye[0].get<double>(),
                        cam[2].get<double>() - eye[2].get<double>());
  EXPECT_GT(d, 2.5) << "behind the player";
  EXPECT_LT(d, 4);
  const json* weaponCam = out.object("CameraParent/Main Camera/Weapon Camera");
  ASSERT_NE(weaponCam, nullptr);
  EXPECT_EQ((*weaponCam)["active"], false) << "the first-person weapon is not drawn";
  // The aim is held from 4.5 to 6 s, right up to the end of the run, so the camera has not begun
  // to move out again.
  GameRun aimed = play(6, {press(3, "Toggle Camera"), hold(4.5, "Zoom", 1.5)});
  EXPECT_NEAR(num(aimed, kCamera, "CameraControl", "zoomDistance"), 1.45, 1e-4)
      << "aiming pulls the camera in";
  GameRun back = play(6, {press(3, "Toggle Camera"), press(4.5, "Toggle Camera")});
  EXPECT_EQ(back.field(kCamera, "CameraControl", "thirdPersonActive"), false);
  json cam2 = position(back, kCamera);
  json eye2 = position(back, "CameraParent");
  EXPECT_NEAR(cam2[2].get<double>(), eye2[2].get<double>(), 0.01) << "at the eye again";
}

TEST(PlayerView, AWallInTheWayPullsTheThirdPersonCameraIn) {
  // In the narrow corridor the shoulder view would sit in the right-hand wall.
  GameRun open = play(5, {placeAt(0.5, "Range"), press(3, "Toggle Camera")});
  // The player walks into the corridor from 2.2 to 3.7 s and stands still before the camera is
  // switched at 4 s.
  GameRun walled =
      play(6, {placeAt(0.5, "Corridor"), hold(2.2, "Forward", 1.5), press(4, "Toggle Camera")});
  EXPECT_NEAR(num(open, kCamera, "CameraControl", "currentDistance"), 0, 1e-3);
  // This value is an offset from the normal distance: 0 in the open, and negative once a wall has
  // pulled the camera in, here by more than 1.
  EXPECT_LT(num(walled, kCamera, "CameraControl", "currentDistance"), -1);
  json cam = position(walled, kCamera);
  // Keeps the camera within half a metre of x = 60 on both sides.
  EXPECT_GT(cam[0].get<double>(), 59.5) << "the camera stays between the corridor's walls";
  EXPECT_LT(cam[0].get<double>(), 60.5);
}

}  // namespace
}  // namespace wf::test
