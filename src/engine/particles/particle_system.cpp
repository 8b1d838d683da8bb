/*
 * Turns JSON into checked particle settings and simulates a capped pool of particles on the CPU.
 * An update stores the emitter pose, ages and removes particles, moves the survivors and then
 * emits, so newborns start at the new pose and first move in the next update. Direct and
 * rate-driven emission both end in the same spawning code and draw from one random state, so
 * changing the number or order of draws changes what a seed reproduces. The pool stays ordered by
 * birth, which the partial copies and overwrites rely on.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include <nlohmann/json.hpp>

namespace wf {

namespace {

template <typename... Parts>
std::string text(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// Throws on the first broken rule. The finiteness tests are needed because comparisons with NaN
// are false: a NaN lifetime would pass `<= 0` unnoticed. Speeds may be negative as long as min
// does not exceed max.
void validate(const ParticleSettings& s, std::string_view where) {
  auto fail = [&](std::string_view what) {
    throw ParticleError(text(where, where.empty() ? "" : ": ", what));
  };
  auto finite = [](float v) { return std::isfinite(v); };
  if (s.maxParticles < 0) fail("maxParticles must not be negative");
  if (!finite(s.emissionRate) || s.emissionRate < 0) fail("emissionRate must be >= 0");
  if (!finite(s.startSpeedMin) || !finite(s.startSpeedMax) || s.startSpeedMin > s.startSpeedMax) {
    fail("startSpeedMin must not exceed startSpeedMax");
  }
  if (!finite(s.startLifetime) || s.startLifetime <= 0) fail("startLifetime must be > 0");
  if (!finite(s.startSize) || s.startSize < 0) fail("startSize must be >= 0");
  if (!finite(s.gravityModifier) || !s.gravity.isFinite()) fail("gravity must be finite");
  if (!finite(s.coneAngle) || s.coneAngle < 0 || s.coneAngle > 180) {
    fail("coneAngle must be in [0, 180]");
  }
  if (!finite(s.radius) || s.radius < 0) fail("radius must be >= 0");
}

// splitmix64: tiny, fast and the same on every platform, unlike the standard distributions.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// Starts from the defaults and overwrites what the object names; an unknown key throws, so a
// misspelt field cannot silently keep its default.
ParticleSettings parseParticleSettings(const nlohmann::json& json, std::string_view file) {
  auto fail = [&](std::string_view field, std::string_view what) -> ParticleError {
    return ParticleError(text(file, ": particle system: field '", field, "' ", what));
  };
  if (!json.is_object()) throw ParticleError(text(file, ": particle system must be an object"));
  ParticleSettings s;
  auto number = [&](const std::string& key, float& out) {
    const auto& v = json.at(key);
    if (!v.is_number()) throw fail(key, "must be a number");
    out = v.get<float>();
  };
  auto vec = [&](const std::string& key, std::size_t n) {
    const auto& v = json.at(key);
    if (!v.is_array() || v.size() != n ||
        !std::all_of(v.begin(), v.end(), [](const auto& e) { return e.is_number(); })) {
      throw fail(key, text("must be an array of ", n, " numbers"));
    }
    std::vector<float> out;
    for (const auto& e : v)
      out.push_back(e.get<float>());
    return out;
  };
  for (const auto& [key, value] : json.items()) {
    if (key == "maxParticles") {
      if (!value.is_number_integer()) throw fail(key, "must be a whole number");
      s.maxParticles = value.get<int>();
    } else if (key == "emissionRate") {
      number(key, s.emissionRate);
    } else if (key == "startSpeedMin") {
      number(key, s.startSpeedMin);
    } else if (key == "startSpeedMax") {
      number(key, s.startSpeedMax);
    } else if (key == "startSpeed") {  // shorthand for a fixed speed
      // Default json objects iterate in key order, and "startSpeed" sorts before "startSpeedMax"
      // and "startSpeedMin", so the explicit fields win: {"startSpeed": 3, "startSpeedMax": 8}
      // gives 3 to 8.
      number(key, s.startSpeedMin);
      s.startSpeedMax = s.startSpeedMin;
    } else if (key == "startLifetime") {
      number(key, s.startLifetime);
    } else if (key == "startSize") {
      number(key, s.startSize);
    } else if (key == "startColor") {
      auto c = vec(key, 4);
      s.startColor = {c[0], c[1], c[2], c[3]};
    } else if (key == "gravityModifier") {
      number(key, s.gravityModifier);
    } else if (key == "gravity") {
      auto g = vec(key, 3);
      s.gravity = {g[0], g[1], g[2]};
    } else if (key == "space") {
      if (value == "local") {
        s.space = SimulationSpace::Local;
      } else if (value == "world") {
        s.space = SimulationSpace::World;
      } else {
        throw fail(key, "must be \"local\" or \"world\"");
      }
    } else if (key == "shape") {
      if (value == "cone") {
        s.shape = EmitShape::Cone;
      } else if (value == "sphere") {
        s.shape = EmitShape::Sphere;
      } else {
        throw fail(key, "must be \"cone\" or \"sphere\"");
      }
    } else if (key == "coneAngle") {
      number(key, s.coneAngle);
    } else if (key == "radius") {
      number(key, s.radius);
    } else if (key == "playOnAwake") {
      if (!value.is_boolean()) throw fail(key, "must be true or false");
      s.playOnAwake = value.get<bool>();
    } else {
      throw ParticleError(text(file, ": particle system: unknown field '", key, "'"));
    }
  }
  validate(s, text(file, ": particle system"));
  return s;
}

// playOnAwake takes effect here alone; a later setSettings neither starts nor stops the system.
ParticleSystem::ParticleSystem(ParticleSettings settings, std::uint64_t seed)
    : rng_(seed), playing_(settings.playOnAwake) {
  setSettings(settings);
}

void ParticleSystem::setSettings(const ParticleSettings& settings) {
  // Validation comes before the assignment, so a throw leaves the old settings and particles in
  // place.
  validate(settings, "particle system");
  settings_ = settings;
  if (particles_.size() > static_cast<std::size_t>(settings_.maxParticles)) {
    particles_.resize(settings_.maxParticles);
  }
  particles_.reserve(settings_.maxParticles);
}

void ParticleSystem::setEmissionRate(float perSecond) {
  ParticleSettings s = settings_;
  s.emissionRate = perSecond;
  setSettings(s);
}

void ParticleSystem::setStartColor(Color color) {
  settings_.startColor = color;
}

void ParticleSystem::reseed(std::uint64_t seed) {
  rng_ = seed;
}

void ParticleSystem::play() {
  playing_ = true;
}

void ParticleSystem::stop() {
  playing_ = false;
  // Dropping the fraction owed means a restart begins counting from zero.
  emissionDebt_ = 0;
}

void ParticleSystem::clear() {
  particles_.clear();
}

float ParticleSystem::random01() {
  // The top 24 bits fit a float exactly, and scaling by 2^-24 gives [0, 1): the largest result is
  // 16777215/16777216, never 1.
  return static_cast<float>(nextRandom(rng_) >> 40) * (1.0f / 16777216.0f);
}

Particle ParticleSystem::spawn() {
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  Vec3 localPos;
  Vec3 localDir;
  if (settings_.shape == EmitShape::Cone) {
    // Uniform over the spherical cap around +Z.
    float cosMax = std::cos(settings_.coneAngle * kDegToRad);
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cap's area. At
    // 25 degrees it lies between about 0.906 and 1; at 180 the cap is the full sphere.
    float cosTheta = 1.0f - random01() * (1.0f - cosMax);
    float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    float phi = random01() * kTwoPi;
    localDir = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    // The square root evens out the disc, whose area grows with r squared; without it births would
    // crowd the centre.
    float r = settings_.radius * std::sqrt(random01());
    float phi2 = random01() * kTwoPi;
    localPos = {r * std::cos(phi2), r * std::sin(phi2), 0};
  } else {
    float z = 2.0f * random01() - 1.0f;
    float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    float phi = random01() * kTwoPi;
    localDir = {s * std::cos(phi), s * std::sin(phi), z};
    // The cube root does the same for a ball's volume. The offset lies along the direction of
    // travel, so with a positive speed particles fly straight out from the centre.
    localPos = localDir * (settings_.radius * std::cbrt(random01()));
  }
  float speed =
      settings_.startSpeedMin + (settings_.startSpeedMax - settings_.startSpeedMin) * random01();
  Particle p;
  if (settings_.space == SimulationSpace::World) {
    // World particles take the pose in once, at birth; local ones stay raw and worldPosition
    // applies the pose later.
    p.position = position_ + rotation_ * localPos;
    p.velocity = rotation_ * localDir * speed;
  } else {
    p.position = localPos;
    p.velocity = localDir * speed;
  }
  p.lifetime = settings_.startLifetime;
  p.size = settings_.startSize;
  p.color = settings_.startColor;
  return p;
}

int ParticleSystem::emit(int count) {
  int room = settings_.maxParticles - liveCount();
  // The inner max keeps the upper bound at or above 0, as std::clamp requires. With 1000 allowed
  // and 990 live, a request for 50 yields 10; a negative request yields 0.
  int n = std::clamp(count, 0, std::max(0, room));
  for (int i = 0; i < n; ++i)
    particles_.push_back(spawn());
  return n;
}

int ParticleSystem::emit(int count, Vec3 systemPosition, Quat systemRotation) {
  position_ = systemPosition;
  rotation_ = systemRotation.normalized();
  return emit(count);
}

void ParticleSystem::update(float dt, Vec3 systemPosition, Quat systemRotation) {
  position_ = systemPosition;
  rotation_ = systemRotation.normalized();
  // The pose is stored even when no time passes, so an emit after a zero-length update uses it.
  // The negated test also stops a NaN dt.
  if (!(dt > 0)) return;
  // Order is kept as particles die, so the newest particle stays last.
  std::erase_if(particles_, [dt](Particle& p) {
    p.age += dt;
    return p.age >= p.lifetime;
  });
  Vec3 gravity = settings_.gravity * settings_.gravityModifier;
  // Gravity is given in world axes, so local particles need it turned into the emitter's frame.
  if (settings_.space == SimulationSpace::Local) gravity = rotation_.inverse() * gravity;
  for (Particle& p : particles_) {
    // Velocity changes before position, so the new velocity drives this step: from rest at -9.81
    // and 0.02 s, -0.1962 units per second moves the particle by -0.003924.
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  if (playing_) {
    emissionDebt_ += static_cast<double>(settings_.emissionRate) * static_cast<double>(dt);
    // The small allowance lets frame durations that do not add up exactly in binary (0.02 s)
    // still deliver the whole particle they owe.
    auto due = static_cast<int>(std::floor(emissionDebt_ + 1e-4));
    // At rate 10 and dt 0.25 the debt is 2.5: 2 are born and 0.5 carries over. The max clears the
    // tiny negative left when the allowance rounded up. Births refused by a full pool are not owed
    // later.
    emissionDebt_ = std::max(0.0, emissionDebt_ - due);
    emit(due);
  }
}

std::size_t ParticleSystem::getParticles(std::span<Particle> out) const {
  std::size_t n = std::min(out.size(), particles_.size());
  std::copy_n(particles_.begin(), n, out.begin());
  return n;
}

void ParticleSystem::setParticles(std::span<const Particle> in) {
  // The live count never changes here; whole particles are replaced, age and lifetime included.
  std::size_t n = std::min(in.size(), particles_.size());
  std::copy_n(in.begin(), n, particles_.begin());
}

std::size_t ParticleSystem::getVelocities(std::span<Vec3> out) const {
  std::size_t n = std::min(out.size(), particles_.size());
  for (std::size_t i = 0; i < n; ++i)
    out[i] = particles_[i].velocity;
  return n;
}

std::vector<Vec3> ParticleSystem::velocities() const {
  std::vector<Vec3> out(particles_.size());
  getVelocities(out);
  return out;
}

void ParticleSystem::setVelocities(std::span<const Vec3> in) {
  std::size_t n = std::min(in.size(), particles_.size());
  for (std::size_t i = 0; i < n; ++i)
    particles_[i].velocity = in[i];
}

void ParticleSystem::shiftWorld(Vec3 offset) {
  if (settings_.space != SimulationSpace::World) return;
  for (Particle& p : particles_)
    p.position += offset;
}

// Local particles are placed with the pose of the latest update or posed emit.
Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return settings_.space == SimulationSpace::World ? p.position
                                                   : position_ + rotation_ * p.position;
}

Vec3 ParticleSystem::toSimulationDirection(Vec3 worldDirection) const {
  return settings_.space == SimulationSpace::World ? worldDirection
                                                   : rotation_.inverse() * worldDirection;
}

}  // namespace wf
