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
  WF_COMPONENT(ParticleEmitter);

  // ---- designer fields (as ParticleSettings; read when the emitter is made) ----
  WF_FIELD(int, maxParticles, range(0, 100000)) = 1000;
  WF_FIELD(float, emissionRate, range(0, 100000)) = 10;
  WF_FIELD(float, startSpeedMin, range(0, 10000)) = 5;
  WF_FIELD(float, startSpeedMax, range(0, 10000)) = 5;
  WF_FIELD(float, startLifetime, range(0, 3600)) = 5;
  WF_FIELD(float, startSize, range(0, 10000)) = 1;
  WF_FIELD(Color, startColor);
  WF_FIELD(float, gravityModifier, range(-100, 100)) = 0;
  WF_FIELD(Vec3, gravity){0, -9.81f, 0};
  WF_FIELD(SimulationSpace, space) = SimulationSpace::Local;
  WF_FIELD(EmitShape, shape) = EmitShape::Cone;
  WF_FIELD(float, coneAngle, range(0, 180)) = 25;
  WF_FIELD(float, radius, range(0, 10000)) = 1;
  WF_FIELD(bool, playOnAwake) = true;

  static std::vector<ParticleEmitter*> liveEmitters();

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

  // One frame of simulation at the object's current world pose (the update system calls it).
  void step(float dt);

  // ---- playback ----
  WF_OP(play);
  void play();
  WF_OP(stop);
  void stop();
  WF_OP(clear);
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
  WF_OP_AS("emit", opEmit);
  void opEmit(int count) { emit(count); }
  WF_OP_AS("emitBurst", opEmitBurst);
  void opEmitBurst() { emitBurst(); }
  void refreshDumpedState();

  ParticleSystem system_;
  WF_STATE_AS("liveCount", int, liveParticles_) = 0;  // dumped
  WF_STATE_AS("isPlaying", bool, playing_) = false;   // dumped
};

}  // namespace wf
