// The effects range played headless: barrels that blow up by distance and set each other off, a
// grenade on its fuse, an arrow that sticks and is taken back, a crate that breaks, and bullet
// marks that come from the pool and go back to it, with the pool making nothing during play.
#include <algorithm>
#include <cmath>
#include <vector>

#include "support/game_run.h"

namespace wf::test {
namespace {

using nlohmann::json;

// Scripted runs of the effects range, checked from the state each one leaves behind. The script
// builders turn an action into a timed event, `play` runs the game headless on them for a set
// time, and the readers pull fields, distances and counts out of the dump. A dump shows only how a
// run ended, so a test that needs a before and an after plays the same events again for a longer
// time. Comparing two such runs relies on the game repeating itself when given the same script.
const std::string kRange = std::string(WF_SOURCE_DIR) + "/content/effects_range.json";

// Builds one timed call of `op` on a component. A null `arg` means the call takes none, and the
// key is then left out instead of being sent as null.
json invoke(double at, const std::string& object, const std::string& component,
            const std::string& op, json arg = nullptr) {
  json call = {{"object", object}, {"component", component}, {"op", op}};
  if (!arg.is_null()) call["arg"] = arg;
  return {{"at", at}, {"invoke", call}};
}

// `events` is the whole list, so even a single event is passed in braces. Each run gets a
// `TempDir` of its own, which keeps saved data from passing between runs. A bad exit code is
// recorded but does not stop the caller, because gtest's fatal assertions cannot be used in a
// function that returns a value.
GameRun play(double seconds, json events) {
  TempDir data;
  // The length is given in frames at 60 per second. Rounding keeps a product that lands a hair
  // under a whole number from losing a frame: 2.45 s asks for 147 frames.
  GameRun run = runGame(data.path(),
                        {"--content", kRange, "--frames",
                         std::to_string(static_cast<int>(std::lround(seconds * 60)))},
                        json{{"events", events}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run;
}

// A field that is not a number fails the test and reads as 0, so the checks after it still run
// without a JSON type error.
double num(const GameRun& run, const std::string& path, const std::string& type,
           const std::string& field) {
  json v = run.field(path, type, field);
  EXPECT_TRUE(v.is_number()) << path << " " << type << "." << field;
  return v.is_number() ? v.get<double>() : 0;
}

// Uses the positions at the end of the run, not those at the moment of a blast or launch. A
// missing object fails the test and gives 0.
double distance(const GameRun& run, const std::string& a, const std::string& b) {
  const json* oa = run.object(a);
  const json* ob = run.object(b);
  EXPECT_TRUE(oa && ob) << a << " / " << b;
  if (!oa || !ob) return 0;
  double s = 0;
  for (int i = 0; i < 3; ++i) {
    double d = (*oa)["position"][i].get<double>() - (*ob)["position"][i].get<double>();
    s += d * d;
  }
  return std::sqrt(s);
}

// Counts objects at any depth below `prefix` by exact name. End the prefix with a slash, or
// siblings whose names merely begin the same way are searched too. `activeOnly` looks at the
// object's own flag.
std::size_t countUnder(const GameRun& run, const std::string& prefix, const std::string& name,
                       bool activeOnly) {
  std::size_t n = 0;
  for (const auto& o : run.dump["objects"]) {
    std::string path = o["path"];
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    if (path.rfind(prefix, 0) == 0 && o["name"] == name && (!activeOnly || o["active"] == true))
      ++n;
  }
  return n;
}

TEST(EffectsRange, BlastsFallWithDistanceStopAtWallsAndSetOffTheNextBarrel) {
  GameRun run = play(2.0, {invoke(1.0, "Barrel A", "ExplosiveObject", "ApplyDamage", 100.0)});
  EXPECT_EQ(num(run, "Barrel A", "ExplosiveObject", "explosions"), 1);
  EXPECT_EQ(num(run, "Barrel B", "ExplosiveObject", "explosions"), 1) << "the chain";
  // Damage is 200 x (1 - distance / 7) from each of the two blasts.
  auto falloff = [](double d) { return d < 7 ? 200 * (1 - d / 7) : 0; };
  // At 3.5 m, for example, one blast takes 200 x (1 - 0.5) = 100 points. The distances come from
  // the final positions, so the sum holds only if the barrels have hardly moved: damage changes by
  // about 28.6 points a metre, and the tolerance of 0.5 covers less than 2 cm.
  double expected = 1000 - falloff(distance(run, "Barrel Sturdy", "Barrel A")) -
                    falloff(distance(run, "Barrel Sturdy", "Barrel B"));
  EXPECT_NEAR(num(run, "Barrel Sturdy", "ExplosiveObject", "hitPoints"), expected, 0.5);
  // Shows that the shielded barrel is within reach, so its untouched hit points can only be the
  // wall's doing.
  EXPECT_LT(distance(run, "Barrel Shielded", "Barrel A"), 7);
  EXPECT_EQ(num(run, "Barrel Shielded", "ExplosiveObject", "hitPoints"), 30)
      << "the wall between stops the damage";
  EXPECT_EQ(num(run, "Barrel Far", "ExplosiveObject", "hitPoints"), 30) << "out of reach";
  EXPECT_EQ(num(run, "Soldier", "CharacterDamage", "hitPoints"), 0);
  EXPECT_EQ(run.field("Soldier", "CharacterDamage", "ragdollActive"), true);
  EXPECT_GE(num(run, "CameraParent/Main Camera/Weapons", "WeaponEffects", "explosionsShown"), 2);
}

TEST(EffectsRange, AGrenadeGoesOffOnTheFirstFrameAfterItsFuseAndOnlyOnce) {
  const json launch = invoke(1.0, "Grenade Launcher", "ProjectileLauncher", "Launch");
  // Launched at 1.0 s with a fuse of 1.5 s, the grenade is due at 2.5 s; this run ends three
  // frames before that.
  GameRun early = play(2.45, {launch});
  const std::string g = "Object Pool/Grenade";
  EXPECT_EQ(num(early, g, "ExplosiveObject", "explosions"), 0);
  EXPECT_EQ(num(early, g, "GrenadeObject", "fuseTimeAmt"), 1.5);
  EXPECT_GT(distance(early, g, "Grenade Launcher"), 2) << "it flew";
  // Back to the pool once its sound is over.
  GameRun late = play(6.5, {launch});
  // The count outlives the reset that clears `detonated`, so it is what proves the grenade went
  // off, and just once.
  EXPECT_EQ(num(late, g, "ExplosiveObject", "explosions"), 1);
  EXPECT_EQ(late.field(g, "ExplosiveObject", "detonated"), false) << "reset for its next throw";
  EXPECT_EQ(late.object(g)->at("active"), false) << "back in the pool";
}

TEST(EffectsRange, AnArrowSticksInTheWallAndIsTakenBack) {
  const json launch = invoke(1.0, "Arrow Launcher", "ProjectileLauncher", "Launch");
  const std::string a = "Object Pool/Arrow";
  GameRun stuck = play(2.0, {launch});
  EXPECT_EQ(stuck.field(a, "ArrowObject", "hit"), true);
  EXPECT_EQ(stuck.object(a)->at("tag"), "Usable");
  EXPECT_NEAR(stuck.object(a)->at("position")[2].get<double>(), 7.85, 0.3) << "at the wall";
  // The pick-up comes at 2.0 s, where the first run ended, so that run shows the arrow as the
  // player finds it.
  GameRun taken =
      play(2.3, {launch, invoke(2.0, a, "ArrowObject", "PickUpItem", json{{"object", "Player"}})});
  EXPECT_EQ(num(taken, a, "ArrowObject", "pickedUp"), 1);
  EXPECT_EQ(taken.object(a)->at("active"), false) << "back in the pool";
}

TEST(EffectsRange, ACrateBreaksIntoPiecesWhenItsHitPointsRunOut) {
  const json first = invoke(1.0, "Crate A", "BreakableObject", "ApplyDamage", 20.0);
  GameRun dented = play(1.3, {first});
  EXPECT_EQ(dented.field("Crate A", "BreakableObject", "broken"), false);
  EXPECT_EQ(num(dented, "Crate A", "BreakableObject", "hitPoints"), 20);
  // The second hit of 25 is more than the 20 points left. The crate is then missing from the dump
  // altogether, unlike pooled objects, which stay in it as inactive.
  GameRun broken =
      play(2.2, {first, invoke(1.5, "Crate A", "BreakableObject", "ApplyDamage", 25.0)});
  EXPECT_EQ(broken.object("Crate A"), nullptr) << "gone once its sound is over";
  EXPECT_GT(num(broken, "Pieces", "ParticleEmitter", "liveCount"), 20) << "the pieces fly on";
}

TEST(EffectsRange, AMineSteppedOnBeepsAndGoesOffUnderThePlayer) {
  // Nothing calls the mine directly: moving the player onto it has to set it off.
  GameRun run = play(2.0, {invoke(1.0, "Testbed", "PlayerTestbed", "placePlayerAt", "Mine")});
  EXPECT_EQ(run.field("Mine", "MineExplosion", "triggered"), true);
  EXPECT_EQ(run.field("Mine", "MineExplosion", "detonated"), true);
  EXPECT_GE(num(run, "Mine", "MineExplosion", "receiversDamaged"), 1);
  EXPECT_LT(num(run, "Player", "FPSPlayer", "hitPoints"), 100) << "full damage at its heart";
  EXPECT_NE(run.object("Mine"), nullptr) << "a stepped-on mine stays, hidden";
}

TEST(EffectsRange, MarksComeFromThePoolFadeAndGoBackWhileThePoolMakesNothing) {
  const json fire = {{"at", 1.0}, {"hold", "Fire"}, {"for", 1.0}};
  // Firing stops at 2.0 s, so at 4.0 s even the oldest mark is about 3 s old and still fully
  // shown.
  GameRun during = play(4.0, {fire});
  const std::string fx = "CameraParent/Main Camera/Weapons";
  double placed = num(during, fx, "WeaponEffects", "marksPlaced");
  EXPECT_GE(placed, 5);
  EXPECT_EQ(countUnder(during, "Wall Stone/", "Bullet Mark Stone", true), placed)
      << "each mark sits on the wall it hit";
  double made = num(during, "Object Pool", "TeskObjectPool", "createdObjects");
  EXPECT_EQ(made, 218) << "everything the pool holds, made at level load";
  // 10 s shown, 1 s fading, returned 20 s after it was placed.
  GameRun after = play(23.0, {fire});
  // Inactive marks count here too, so a mark that was hidden but left on the wall would fail. The
  // next two checks find all 30 back under the pool, switched off.
  EXPECT_EQ(countUnder(after, "Wall Stone/", "Bullet Mark Stone", false), 0u);
  EXPECT_EQ(countUnder(after, "Object Pool/", "Bullet Mark Stone", true), 0u);
  EXPECT_EQ(countUnder(after, "Object Pool/", "Bullet Mark Stone", false), 30u);
  EXPECT_EQ(num(after, "Object Pool", "TeskObjectPool", "createdObjects"), made);
}

// What each shot shows at the gun: a flash of its own colour and roll, smoke once the barrel is
// hot, tracers from the barrel, and shells that ride with the weapon before they fly free.
const std::string kRifle = "CameraParent/Main Camera/Weapons/Rifle";

// Finds active objects by name wherever they hang. The pointers lead into `run.dump`, so `run`
// must outlive the result; never pass a temporary.
std::vector<const json*> named(const GameRun& run, const std::string& name) {
  std::vector<const json*> out;
  for (const auto& o : run.dump["objects"])
    if (o["name"] == name && o["active"] == true) out.push_back(&o);
  return out;
}

TEST(EffectsRangeGun, EachShotFlashesTurnedAndWhiteAndALongBurstLeavesTheBarrelSmoking) {
  const json burst = {{"at", 1.0}, {"hold", "Fire"}, {"for", 1.2}};
  GameRun hot = play(2.6, {burst});
  // Eight shots take the burst safely past the sixth, from which the barrel smoke is timed.
  EXPECT_GE(num(hot, kRifle, "WeaponBehavior", "shotsFired"), 8);
  json tint = hot.field(kRifle, "WeaponBehavior", "muzzleFlashColor");
  ASSERT_TRUE(tint.is_array());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(tint[i].get<double>(), 1) << "white above water";
  EXPECT_GE(tint[3].get<double>(), 0.4);
  EXPECT_LE(tint[3].get<double>(), 0.5);
  double roll = num(hot, kRifle, "WeaponBehavior", "muzzleFlashRoll");
  EXPECT_GE(roll, 0);
  EXPECT_LT(roll, 360);
  EXPECT_EQ(hot.field(kRifle, "WeaponBehavior", "barrelSmokeActive"), true);
  EXPECT_GT(num(hot, kRifle, "WeaponBehavior", "barrelSmokePuffs"), 10) << "smokes once let go";
  EXPECT_GT(num(hot, kRifle + "/Barrel Smoke", "ParticleEmitter", "liveCount"), 0);
  // It smokes for its duration from the sixth shot, then stops.
  GameRun cool = play(5.5, {burst});
  EXPECT_EQ(cool.field(kRifle, "WeaponBehavior", "barrelSmokeActive"), false);
  // One shot: no barrel smoke at all.
  GameRun single = play(2.0, {{{"at", 1.0}, {"hold", "Fire"}, {"for", 0.05}}});
  EXPECT_EQ(num(single, kRifle, "WeaponBehavior", "shotsFired"), 1);
  EXPECT_EQ(num(single, kRifle, "WeaponBehavior", "barrelSmokePuffs"), 0);
}

TEST(EffectsRangeGun, TracersLeaveFromTheBarrelNotTheEye) {
  GameRun run = play(1.2, {{{"at", 1.0}, {"hold", "Fire"}, {"for", 0.05}}});
  const json* eye = run.object("CameraParent/Main Camera");
  const json* tracer = nullptr;
  for (const auto& o : run.dump["objects"])
    if (o["name"] == "Player Tracer") tracer = &o;
  ASSERT_TRUE(eye && tracer);
  // The range's player looks down +z: the barrel is 0.12 right of the eye and 0.1 below it, the
  // tracer starts 2 m on from the muzzle.
  auto at = [](const json* o, int i) { return o->at("position")[i].get<double>(); };
  EXPECT_NEAR(at(tracer, 0) - at(eye, 0), 0.12, 0.06);
  EXPECT_NEAR(at(tracer, 1) - at(eye, 1), -0.1, 0.08);
  EXPECT_NEAR(at(tracer, 2) - at(eye, 2), 0.85 + 2, 0.15);
}

TEST(EffectsRangeGun, ShellsRideWithTheWeaponThenFlyFreeRattleOnceAndGoBack) {
  const json shot = {{"at", 1.0}, {"hold", "Fire"}, {"for", 0.05}};
  GameRun riding = play(1.25, {shot});
  EXPECT_EQ(num(riding, kRifle, "WeaponBehavior", "shellsEjected"), 1);
  std::size_t carried = countUnder(riding, kRifle + "/", "Rifle Shell", true);
  EXPECT_EQ(carried, 1u) << "the fresh shell moves with the weapon";
  GameRun free = play(2.2, {shot});
  EXPECT_EQ(countUnder(free, kRifle + "/", "Rifle Shell", true), 0u);
  auto flying = named(free, "Rifle Shell");
  // Must be fatal, since `flying[0]` is read below.
  ASSERT_EQ(flying.size(), 1u);
  // A path equal to the bare name means the shell has no parent.
  EXPECT_EQ((*flying[0])["path"], "Rifle Shell") << "let go into the world";
  EXPECT_LT((*flying[0])["position"][1].get<double>(), 0.3) << "fell to the ground";
  const json* shellFx = nullptr;
  for (const auto& c : (*flying[0])["components"])
    if (c["type"] == "ShellEjection") shellFx = &c;
  ASSERT_TRUE(shellFx);
  EXPECT_EQ((*shellFx)["fields"]["bounceSounds"], 1) << "one rattle, however often it bounces";
  EXPECT_EQ((*shellFx)["fields"]["parentState"], false);
  // Ejected just after 1.0 s, the shell is due back at about 4.0 s. `named` skips inactive
  // objects, so a pooled shell does not count.
  GameRun gone = play(5.0, {shot});
  EXPECT_EQ(named(gone, "Rifle Shell").size(), 0u) << "back in the pool after its 3 s";
}

TEST(EffectsRangeGun, AFallingSoldierDropsHisRifleAsAPickupThatRefillsTheRifle) {
  const json blast = invoke(1.0, "Barrel A", "ExplosiveObject", "ApplyDamage", 100.0);
  const std::string drop = "Dropped rifle assault";
  GameRun fallen = play(3.0, {blast});
  const std::string gun =
      "Soldier/Armature/Hips/Spine/Chest/RightUpperArm/RightLowerArm/RightHand/RightHandSocket/Gun";
  EXPECT_EQ(fallen.object(gun)->at("active"), false) << "out of the hand";
  // Must be fatal, since the pointer is followed below.
  ASSERT_NE(fallen.object(drop), nullptr);
  EXPECT_EQ(fallen.field("Soldier", "CharacterDamage", "gunInst"), drop);
  EXPECT_EQ(fallen.object(drop)->at("tag"), "Usable");
  EXPECT_EQ(fallen.field(drop, "WeaponPickup", "weaponNumber"), 7);
  EXPECT_LT(fallen.object(drop)->at("position")[1].get<double>(), 0.5) << "on the ground";
  double ammo = num(fallen, kRifle, "WeaponBehavior", "ammo");
  double clip = num(fallen, kRifle, "WeaponBehavior", "bulletsPerClip");
  // The pick-up falls at 3.0 s, where the first run ended, so `ammo` and `clip` are the values
  // just before it.
  GameRun taken = play(3.5, {blast, invoke(3.0, drop, "WeaponPickup", "PickUpItem")});
  EXPECT_EQ(taken.object(drop), nullptr) << "taken";
  // A pick-up adds one clip but never goes beyond `maxAmmo`: with room for only 10 more rounds, a
  // clip of 30 would add 10.
  EXPECT_EQ(num(taken, kRifle, "WeaponBehavior", "ammo"),
            std::min(ammo + clip, num(taken, kRifle, "WeaponBehavior", "maxAmmo")));
}

}  // namespace
}  // namespace wf::test
