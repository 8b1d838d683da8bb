// The ParticleEmitter component: a particle system on a scene object. Designers set the
// emitter's settings; game code plays, stops and bursts it (impacts re-emit, tracers steer their
// newest particle). The particle update system steps every live emitter once a frame at its
// object's world pose. Seeds come from the game's random generator, so seeded runs repeat.
//
// Emitters under an effect object: object.getComponentsInChildren<ParticleEmitter>().
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/particles/particle_system.h"

namespace wf {

template <>
struct FieldCodec<SimulationSpace> {
  static bool read(const Json& j, SimulationSpace& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const SimulationSpace& v);
};
template <>
struct FieldCodec<EmitShape> {
  static bool read(const Json& j, EmitShape& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const EmitShape& v);
};

class ParticleEmitter : public Component {
 public:
  static constexpr std::string_view kClassName = "ParticleEmitter";

  // ---- designer fields (as ParticleSettings; read when the emitter is made) ----
  int maxParticles = 1000;
  float emissionRate = 10;
  float startSpeedMin = 5;
  float startSpeedMax = 5;
  float startLifetime = 5;
  float startSize = 1;
  Color startColor;
  float gravityModifier = 0;
  Vec3 gravity{0, -9.81f, 0};
  SimulationSpace space = SimulationSpace::Local;
  EmitShape shape = EmitShape::Cone;
  float coneAngle = 25;
  float radius = 1;
  bool playOnAwake = true;

  static void describe(Describe<ParticleEmitter>& d);
  static std::vector<ParticleEmitter*> liveEmitters();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // One frame of simulation at the object's current world pose (the update system calls it).
  void step(float dt);

  // ---- playback ----
  void play();
  void stop();
  void clear();
  bool isPlaying() const { return system_.isPlaying(); }
  // Emits now at the object's current pose; returns how many particles were born.
  int emit(int count);
  // The emission rate's worth of particles, rounded to the nearest whole number (halves to
  // even): the burst effects fire.
  int emitBurst();

  // ---- live particles ----
  int liveCount() const { return system_.liveCount(); }
  std::span<const Particle> particles() const { return system_.particles(); }
  std::size_t getParticles(std::span<Particle> out) const { return system_.getParticles(out); }
  void setParticles(std::span<const Particle> in) { system_.setParticles(in); }
  std::vector<Vec3> velocities() const { return system_.velocities(); }
  std::size_t getVelocities(std::span<Vec3> out) const { return system_.getVelocities(out); }
  void setVelocities(std::span<const Vec3> in) { system_.setVelocities(in); }

  // ---- settings at run time ----
  const ParticleSettings& settings() const { return system_.settings(); }
  void setSettings(const ParticleSettings& settings);
  void setEmissionRate(float perSecond);
  void setStartColor(Color color);
  float currentEmissionRate() const { return system_.settings().emissionRate; }
  ParticleSystem& system() { return system_; }
  const ParticleSystem& system() const { return system_; }

 private:
  ParticleSettings designerSettings() const;
  void opEmit(int count) { emit(count); }
  void opEmitBurst() { emitBurst(); }
  void refreshDumpedState();

  ParticleSystem system_;
  int liveParticles_ = 0;  // dumped
  bool playing_ = false;   // dumped
};

}  // namespace wf
