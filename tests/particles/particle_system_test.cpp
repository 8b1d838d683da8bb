/*
 * Runs ParticleSystem on its own, with no world or renderer, and checks how many particles it
 * emits, how they age and move, and how its settings are parsed. The simulation tests start from
 * still(), change a few fields, then call emit() for bursts and update() with a time step and the
 * emitter's position and rotation. Seeds are fixed, so the checks on random directions and speeds
 * give the same result on each run. Several tests rely on the live particles being kept in order
 * from oldest to newest.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/particles/particle_system.h"

namespace wf {
namespace {

// Emits nothing by itself, so the live count comes only from emit() unless a test sets a rate.
// Equal minimum and maximum make the start speed exactly 3, and particles live for 1 s.
ParticleSettings still(int maxParticles = 100) {
  ParticleSettings s;
  s.maxParticles = maxParticles;
  s.emissionRate = 0;
  s.startSpeedMin = s.startSpeedMax = 3;
  s.startLifetime = 1;
  return s;
}

const Vec3 kOrigin{};
const Quat kNoTurn{};

TEST(ParticleEmission, BurstsStopAtMaxParticles) {
  ParticleSystem system(still(16), 7);
  EXPECT_EQ(system.emit(10), 10);
  EXPECT_EQ(system.liveCount(), 10);
  // Only 16 - 10 = 6 places are left; the return value is the number really emitted, not the
  // number asked for.
  EXPECT_EQ(system.emit(10), 6);
  EXPECT_EQ(system.liveCount(), 16);
  // A negative count emits nothing and leaves the live set as it is.
  EXPECT_EQ(system.emit(-3), 0);
  system.clear();
  EXPECT_EQ(system.liveCount(), 0);
  EXPECT_EQ(system.emit(4), 4);  // a burst works while stopped as well
}

struct RateCase {
  float rate;
  float dt;
  int frames;
  int maxParticles;
  // Live particles after all frames, which equals the number emitted because none die during the
  // run.
  int expected;
};

// The particles due are rate * dt * frames, rounded down: 10 / 60 * 33 = 5.5 gives 5. The rows due
// exactly 15 and 50 also check that rounding errors in the summed fractions don't lose the last
// particle.
TEST(ParticleEmission, RateOverTimeAccumulatesFractions) {
  const std::vector<RateCase> cases = {
      {10, 1.0f / 60.0f, 33, 1000, 5},  // 5.5 particles due
      {10, 1.0f / 60.0f, 90, 1000, 15}, {25, 0.02f, 100, 1000, 50},
      {3, 0.25f, 1, 1000, 0},    // 0.75 due: nothing yet
      {3, 0.25f, 2, 1000, 1},    // the fraction carried over
      {1000, 0.1f, 10, 50, 50},  // capped by maxParticles
      {0, 0.1f, 10, 1000, 0},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + " frames " + std::to_string(c.frames));
    ParticleSettings s = still(c.maxParticles);
    s.emissionRate = c.rate;
    // Far longer than the longest row, 100 frames of 0.02 s = 2 s, so no death can lower the
    // count.
    s.startLifetime = 100;
    ParticleSystem system(s, 1);
    for (int i = 0; i < c.frames; ++i)
      system.update(c.dt, kOrigin, kNoTurn);
    EXPECT_EQ(system.liveCount(), c.expected);
  }
}

TEST(ParticleEmission, StopLetsLiveParticlesFinishAndPlayResumes) {
  ParticleSettings s = still();
  // One particle is due per 0.1 s step.
  s.emissionRate = 10;
  s.startLifetime = 0.5f;
  ParticleSystem system(s, 1);
  ASSERT_TRUE(system.isPlaying());
  // A particle starts at age 0 at the end of the step that emits it, so after three steps the ages
  // are 0.2, 0.1 and 0.
  for (int i = 0; i < 3; ++i)
    system.update(0.1f, kOrigin, kNoTurn);
  EXPECT_EQ(system.liveCount(), 3);
  // Ends emission only; the three live particles go on ageing, and isAlive() stays true until the
  // last of them is gone.
  system.stop();
  system.update(0.1f, kOrigin, kNoTurn);
  EXPECT_EQ(system.liveCount(), 3);
  EXPECT_TRUE(system.isAlive());
  system.update(0.25f, kOrigin, kNoTurn);  // ages 0.55, 0.45 and 0.35
  EXPECT_EQ(system.liveCount(), 2);
  // The two left reach 0.75 and 0.65 s, past their lifetime of 0.5.
  system.update(0.3f, kOrigin, kNoTurn);
  EXPECT_EQ(system.liveCount(), 0);
  EXPECT_FALSE(system.isAlive());
  system.play();
  system.update(0.1f, kOrigin, kNoTurn);
  EXPECT_EQ(system.liveCount(), 1);

  // The rate is still 10, so a playing system would have emitted 10 particles in this one second.
  s.playOnAwake = false;
  ParticleSystem idle(s, 1);
  idle.update(1.0f, kOrigin, kNoTurn);
  EXPECT_EQ(idle.liveCount(), 0);
}

TEST(ParticleLifetime, ParticlesDieWhenTheyReachTheirLifetime) {
  ParticleSystem system(still(), 3);
  system.emit(5);
  system.update(0.5f, kOrigin, kNoTurn);
  EXPECT_EQ(system.liveCount(), 5);
  system.emit(3);
  system.update(0.5f, kOrigin, kNoTurn);  // the first five are exactly 1 s old
  // The second burst is half as old, so it must survive and move up into the places of the dead
  // ones.
  ASSERT_EQ(system.liveCount(), 3);
  for (const Particle& p : system.particles())
    EXPECT_FLOAT_EQ(p.age, 0.5f);
  system.update(0.6f, kOrigin, kNoTurn);
  EXPECT_EQ(system.liveCount(), 0);
}

TEST(ParticleVelocities, WritesMoveParticlesAndKeepTheNewestLast) {
  ParticleSettings s = still();
  // Longer than the time simulated here, so no death shifts the indices that the checks rely on.
  s.startLifetime = 10;
  ParticleSystem system(s, 11);
  system.emit(3);
  std::vector<Vec3> v = system.velocities();
  ASSERT_EQ(v.size(), 3u);
  for (Vec3 velocity : v)
    EXPECT_NEAR(velocity.length(), 3.0f, 1e-4f);

  // Turn only the newest particle, through a buffer smaller than the live set.
  system.emit(1);
  std::vector<Vec3> all = system.velocities();
  // The newest particle is last, so back() is the one just emitted.
  all.back() = {0, 0, 8};
  system.setVelocities(all);
  std::vector<Vec3> first(1, Vec3{1, 0, 0});
  system.setVelocities(first);  // overwrites the oldest only
  // Copied, because update() moves the particles and a view would show their new positions.
  std::vector<Particle> before(system.particles().begin(), system.particles().end());
  system.update(0.5f, kOrigin, kNoTurn);
  auto after = system.particles();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].velocity, (Vec3{0, 0, 8}));
  // 8 m/s for 0.5 s is 4 m; the oldest, at 1 m/s along x, moves 0.5 m in the check below.
  EXPECT_NEAR(after[3].position.z - before[3].position.z, 4.0f, 1e-4f);
  EXPECT_NEAR(after[0].position.x - before[0].position.x, 0.5f, 1e-4f);
  EXPECT_EQ(after[1].velocity, v[1]);  // untouched

  // Room for one: getParticles() fills what fits, from the oldest on, and returns that number.
  std::vector<Particle> buffer(1);
  EXPECT_EQ(system.getParticles(buffer), 1u);
  buffer[0].position = {100, 0, 0};
  system.setParticles(buffer);
  EXPECT_EQ(system.particles()[0].position, (Vec3{100, 0, 0}));
  EXPECT_EQ(system.liveCount(), 4);  // a short buffer does not cut the live set
}

TEST(ParticleMotion, GravityModifierAndStartValues) {
  ParticleSettings s = still();
  // With no start speed, the velocity measured below comes from gravity alone.
  s.startSpeedMin = s.startSpeedMax = 0;
  s.gravityModifier = 2;
  s.startSize = 0.3f;
  s.startColor = {1, 0.5f, 0.25f, 0.6f};
  s.startLifetime = 5;
  ParticleSystem system(s, 5);
  system.emit(1);
  system.update(0.5f, kOrigin, kNoTurn);
  const Particle& p = system.particles()[0];
  // Twice 9.81 m/s² for half a second gives 9.81 m/s downwards.
  EXPECT_NEAR(p.velocity.y, -9.81f * 2 * 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(p.size, 0.3f);
  EXPECT_EQ(p.color, s.startColor);
}

TEST(ParticleShapes, ConeStaysInsideItsAngleAroundTheEmitterForward) {
  ParticleSettings s = still(500);
  s.shape = EmitShape::Cone;
  s.coneAngle = 10;
  // All particles start at the emitter itself, so their positions can be compared with one point.
  s.radius = 0;
  // Positions and velocities are then stored in world space, and the test can compare them
  // directly with the turned axis.
  s.space = SimulationSpace::World;
  ParticleSystem system(s, 21);
  Quat turned = Quat::euler({0, 90, 0});  // forward is now +X
  Vec3 at{5, 1, -2};
  system.emit(500, at, turned);
  float widest = 0;
  for (const Particle& p : system.particles()) {
    Vec3 dir = p.velocity.normalized();
    // Rounding can take the dot product of two unit vectors slightly above 1, where acos returns
    // NaN; the clamp prevents that.
    float angle = std::acos(std::clamp(dir.dot(Vec3::right()), -1.0f, 1.0f)) * kRadToDeg;
    widest = std::max(widest, angle);
    EXPECT_NEAR(distance(p.position, at), 0.0f, 1e-4f);
  }
  EXPECT_LE(widest, 10.0f + 1e-3f);
  EXPECT_GT(widest, 7.0f);  // the whole cone is used, not only its axis
}

TEST(ParticleShapes, SphereEmitsEverywhereWithinItsRadius) {
  ParticleSettings s = still(400);
  s.shape = EmitShape::Sphere;
  s.radius = 2;
  ParticleSystem system(s, 4);
  system.emit(400);
  int backward = 0;
  for (const Particle& p : system.particles()) {
    EXPECT_LE(p.position.length(), 2.0f + 1e-4f);
    if (p.velocity.z < 0) ++backward;
  }
  // About half of the 400, 200, should head towards -z. The bounds leave 80 either way, far more
  // than chance explains, while a shape that only emits forward would give none.
  EXPECT_GT(backward, 120);
  EXPECT_LT(backward, 280);
}

TEST(ParticleSpaces, WorldParticlesStayAndLocalOnesFollowTheEmitter) {
  ParticleSettings s = still();
  s.startSpeedMin = s.startSpeedMax = 0;
  // No offset from the shape, so the particle starts exactly at the emitter and positions can be
  // compared for equality.
  s.radius = 0;
  s.startLifetime = 10;
  for (SimulationSpace space : {SimulationSpace::World, SimulationSpace::Local}) {
    s.space = space;
    ParticleSystem system(s, 1);
    system.emit(1, {1, 2, 3}, kNoTurn);
    // The emitter moves 10 m along x after the burst. The World particle stays at x = 1; the Local
    // one is placed relative to the emitter's latest pose, so it appears at x = 11.
    system.update(0.1f, {11, 2, 3}, kNoTurn);
    Vec3 world = system.worldPosition(system.particles()[0]);
    EXPECT_EQ(world, space == SimulationSpace::World ? (Vec3{1, 2, 3}) : (Vec3{11, 2, 3}));
    // Adds the offset to particles stored in world space, 1 - 10 = -9. Local ones don't change,
    // because their place follows from the emitter's pose.
    system.shiftWorld({-10, 0, 0});
    Vec3 shifted = system.worldPosition(system.particles()[0]);
    EXPECT_EQ(shifted, space == SimulationSpace::World ? (Vec3{-9, 2, 3}) : (Vec3{11, 2, 3}));
  }
}

TEST(ParticleDeterminism, SameSeedSameParticles) {
  ParticleSettings s = still();
  s.startSpeedMin = 1;
  s.startSpeedMax = 6;
  s.shape = EmitShape::Sphere;
  // Each call builds a new system, so nothing but the seed can make two runs differ.
  auto run = [&](std::uint64_t seed) {
    ParticleSystem system(s, seed);
    system.emit(20);
    system.update(0.2f, kOrigin, kNoTurn);
    return std::vector<Particle>(system.particles().begin(), system.particles().end());
  };
  auto a = run(99);
  auto b = run(99);
  auto c = run(100);
  ASSERT_EQ(a.size(), b.size());
  bool sameAsOtherSeed = true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].velocity, b[i].velocity);
    EXPECT_EQ(a[i].position, b[i].position);
    // Becomes false at the first differing velocity and stays false. Indexing c is fine because
    // all runs emit 20 particles and none die within 0.2 s.
    sameAsOtherSeed = sameAsOtherSeed && a[i].velocity == c[i].velocity;
  }
  EXPECT_FALSE(sameAsOtherSeed);
  for (const Particle& p : a) {
    // There is no gravity in these settings, so the speeds still lie in the start range of 1 to 6.
    EXPECT_GE(p.velocity.length(), 1.0f - 1e-4f);
    EXPECT_LE(p.velocity.length(), 6.0f + 1e-4f);
  }
}

TEST(ParticleSettingsJson, ParsesFieldsAndNamesTheFileOnErrors) {
  ParticleSettings s = parseParticleSettings(nlohmann::json::parse(R"({
    "maxParticles": 64, "emissionRate": 12, "startSpeed": 4, "startLifetime": 0.4,
    "startColor": [1, 1, 1, 0.5], "space": "world", "shape": "sphere", "playOnAwake": false
  })"),
                                             "sparks.json");
  EXPECT_EQ(s.maxParticles, 64);
  // A single startSpeed sets both ends of the range.
  EXPECT_FLOAT_EQ(s.startSpeedMin, 4);
  EXPECT_FLOAT_EQ(s.startSpeedMax, 4);
  EXPECT_EQ(s.space, SimulationSpace::World);
  EXPECT_EQ(s.shape, EmitShape::Sphere);
  EXPECT_FALSE(s.playOnAwake);
  // One fault per entry: a negative rate, a minimum above the maximum, an unknown space, a colour
  // with too few parts, an unknown key, and a fraction where a whole number is needed.
  for (const char* bad : {R"({"emissionRate": -1})", R"({"startSpeedMin": 5, "startSpeedMax": 2})",
                          R"({"space": "screen"})", R"({"startColor": [1, 1]})",
                          R"({"lifetime": 2})", R"({"maxParticles": 2.5})"}) {
    SCOPED_TRACE(bad);
    try {
      parseParticleSettings(nlohmann::json::parse(bad), "sparks.json");
      // Reached only when no exception was thrown, which is the failure here.
      ADD_FAILURE() << "parsed";
    } catch (const ParticleError& e) {
      // The message must name the file, so that whoever edits the settings can tell which one to
      // correct.
      EXPECT_NE(std::string(e.what()).find("sparks.json"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace wf
