// The effects range played headless: barrels that blow up by distance and set each other off, a
// grenade on its fuse, an arrow that sticks and is taken back, a crate that breaks, and bullet
// marks that come from the pool and go back to it, with the pool making nothing during play.
#include <cmath>

#include "support/game_run.h"

namespace wf::test {
namespace {

using nlohmann::json;

const std::string kRange = std::string(WF_SOURCE_DIR) + "/content/effects_range.json";

json invoke(double at, const std::string& object, const std::string& component,
            const std::string& op, json arg = nullptr) {
  json call = {{"object", object}, {"component", component}, {"op", op}};
  if (!arg.is_null()) call["arg"] = arg;
  return {{"at", at}, {"invoke", call}};
}

GameRun play(double seconds, json events) {
  TempDir data;
  GameRun run = runGame(data.path(),
                        {"--content", kRange, "--frames",
                         std::to_string(static_cast<int>(std::lround(seconds * 60)))},
                        json{{"events", events}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return run;
}

double num(const GameRun& run, const std::string& path, const std::string& type,
           const std::string& field) {
  json v = run.field(path, type, field);
  EXPECT_TRUE(v.is_number()) << path << " " << type << "." << field;
  return v.is_number() ? v.get<double>() : 0;
}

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

std::size_t countUnder(const GameRun& run, const std::string& prefix, const std::string& name,
                       bool activeOnly) {
  std::size_t n = 0;
  for (const auto& o : run.dump["objects"]) {
    std::string path = o["path"];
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
  double expected = 1000 - falloff(distance(run, "Barrel Sturdy", "Barrel A")) -
                    falloff(distance(run, "Barrel Sturdy", "Barrel B"));
  EXPECT_NEAR(num(run, "Barrel Sturdy", "ExplosiveObject", "hitPoints"), expected, 0.5);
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
  GameRun early = play(2.45, {launch});
  const std::string g = "Object Pool/Grenade";
  EXPECT_EQ(num(early, g, "ExplosiveObject", "explosions"), 0);
  EXPECT_EQ(num(early, g, "GrenadeObject", "fuseTimeAmt"), 1.5);
  EXPECT_GT(distance(early, g, "Grenade Launcher"), 2) << "it flew";
  // Back to the pool once its sound is over.
  GameRun late = play(6.5, {launch});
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
  GameRun broken =
      play(2.2, {first, invoke(1.5, "Crate A", "BreakableObject", "ApplyDamage", 25.0)});
  EXPECT_EQ(broken.object("Crate A"), nullptr) << "gone once its sound is over";
  EXPECT_GT(num(broken, "Pieces", "ParticleEmitter", "liveCount"), 20) << "the pieces fly on";
}

TEST(EffectsRange, AMineSteppedOnBeepsAndGoesOffUnderThePlayer) {
  GameRun run = play(2.0, {invoke(1.0, "Testbed", "PlayerTestbed", "placePlayerAt", "Mine")});
  EXPECT_EQ(run.field("Mine", "MineExplosion", "triggered"), true);
  EXPECT_EQ(run.field("Mine", "MineExplosion", "detonated"), true);
  EXPECT_GE(num(run, "Mine", "MineExplosion", "receiversDamaged"), 1);
  EXPECT_LT(num(run, "Player", "FPSPlayer", "hitPoints"), 100) << "full damage at its heart";
  EXPECT_NE(run.object("Mine"), nullptr) << "a stepped-on mine stays, hidden";
}

TEST(EffectsRange, MarksComeFromThePoolFadeAndGoBackWhileThePoolMakesNothing) {
  const json fire = {{"at", 1.0}, {"hold", "Fire"}, {"for", 1.0}};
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
  EXPECT_EQ(countUnder(after, "Wall Stone/", "Bullet Mark Stone", false), 0u);
  EXPECT_EQ(countUnder(after, "Object Pool/", "Bullet Mark Stone", true), 0u);
  EXPECT_EQ(countUnder(after, "Object Pool/", "Bullet Mark Stone", false), 30u);
  EXPECT_EQ(num(after, "Object Pool", "TeskObjectPool", "createdObjects"), made);
}

}  // namespace
}  // namespace wf::test
