// CPU particle systems: emitters for impacts, tracers, smoke and bubbles. A system owns its live
// particles (oldest first, newest last) and is stepped by its owner with the emitter's pose, so
// it knows nothing about scene objects. Runs are deterministic for a given seed.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace wf {

class ParticleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// World space: particles stay where they were born when the emitter moves. Local space: they
// are stored relative to the emitter and move with it.
enum class SimulationSpace { Local, World };

// Cone: directions within `coneAngle` of the emitter's forward (+Z), born on a disc of `radius`
// across it. Sphere: any direction, born inside a ball of `radius`.
enum class EmitShape { Cone, Sphere };

struct ParticleSettings {
  int maxParticles = 1000;
  float emissionRate = 10;  // particles per second while playing; also the burst size games use
  float startSpeedMin = 5;  // each particle picks a speed in [min, max]
  float startSpeedMax = 5;
  float startLifetime = 5;  // seconds
  float startSize = 1;
  Color startColor;
  float gravityModifier = 0;  // multiple of `gravity`
  Vec3 gravity = {0, -9.81f, 0};
  SimulationSpace space = SimulationSpace::Local;
  EmitShape shape = EmitShape::Cone;
  float coneAngle = 25;  // degrees
  float radius = 1;
  bool playOnAwake = true;  // the system starts playing when it is made
};

struct Particle {
  Vec3 position;  // in the simulation space
  Vec3 velocity;  // in the simulation space, units per second
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color;
};

// Fields as in ParticleSettings ("space": "local" | "world", "shape": "cone" | "sphere",
// "startColor": [r, g, b, a], "gravity": [x, y, z]); absent fields keep their defaults. Errors
// name `file` and the field.
ParticleSettings parseParticleSettings(const nlohmann::json& json, std::string_view file);

class ParticleSystem {
 public:
  // ---- construction ----------------------------------------------------------------------
  // Invalid settings throw ParticleError (negative counts, rates, lifetimes, min > max speed).
  explicit ParticleSystem(ParticleSettings settings = {}, std::uint64_t seed = 1);

  const ParticleSettings& settings() const { return settings_; }
  // Lowering maxParticles drops the newest particles beyond it.
  void setSettings(const ParticleSettings& settings);
  void setEmissionRate(float perSecond);
  void setStartColor(Color color);
  void reseed(std::uint64_t seed);

  // ---- playback -------------------------------------------------------------------------
  void play();
  void stop();   // stops emitting; live particles live out their lifetimes
  void clear();  // removes every live particle at once
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }

  // Emits up to `count` particles now (also while stopped), at the given pose or at the pose of
  // the last update; beyond maxParticles the rest are dropped. Returns how many were emitted.
  int emit(int count);
  int emit(int count, Vec3 systemPosition, Quat systemRotation);

  // Ages and moves the live particles (those reaching their lifetime die), then emits by rate
  // while playing, at the new pose.
  void update(float dt, Vec3 systemPosition, Quat systemRotation);

  // ---- live particles -------------------------------------------------------------------
  int liveCount() const { return static_cast<int>(particles_.size()); }
  std::span<const Particle> particles() const { return particles_; }
  // Copies the oldest min(out.size(), liveCount()) particles; returns how many.
  std::size_t getParticles(std::span<Particle> out) const;
  // Overwrites the oldest min(in.size(), liveCount()) particles; the others stay as they are.
  void setParticles(std::span<const Particle> in);
  std::size_t getVelocities(std::span<Vec3> out) const;
  std::vector<Vec3> velocities() const;
  void setVelocities(std::span<const Vec3> in);  // same overwrite rule as setParticles

  // Moves world-space particles by `offset` (the world was shifted under them); local-space
  // particles already follow their emitter, so they are left alone.
  void shiftWorld(Vec3 offset);

  // ---- spaces ---------------------------------------------------------------------------
  Vec3 systemPosition() const { return position_; }
  Quat systemRotation() const { return rotation_; }
  Vec3 worldPosition(const Particle& p) const;
  // A world direction (or velocity) expressed in the simulation space.
  Vec3 toSimulationDirection(Vec3 worldDirection) const;

 private:
  float random01();
  Particle spawn();

  ParticleSettings settings_;
  std::vector<Particle> particles_;
  std::uint64_t rng_ = 0;
  double emissionDebt_ = 0;  // fractional particles owed by the rate
  Vec3 position_;
  Quat rotation_;
  bool playing_ = false;
};

}  // namespace wf
