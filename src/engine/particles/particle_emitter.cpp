/*
 * Connects a particle simulation to a scene object: designer fields are gathered into settings
 * once at creation, and from then on the simulation holds the working copy. Each step, and each
 * burst, passes it the object's current position and rotation. Enabled emitters are listed in a
 * shared registry for code that needs them all. After calls that can change the live count or the
 * playing flag, both are copied back into dumped fields.
 */
#include "engine/particles/particle_emitter.h"

#include <array>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/enum_codec.h"
#include "engine/scene/live_list.h"

namespace wf {
namespace {

// Reading and writing share one table, so a written name reads back as the same value. Renaming an
// entry breaks content that uses the old name.
constexpr std::array<EnumName<SimulationSpace>, 2> kSpaces{
    {{"local", SimulationSpace::Local}, {"world", SimulationSpace::World}}};
constexpr std::array<EnumName<EmitShape>, 2> kShapes{
    {{"cone", EmitShape::Cone}, {"sphere", EmitShape::Sphere}}};

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files.
LiveList<ParticleEmitter>& registry() {
  static LiveList<ParticleEmitter> list;
  return list;
}

}  // namespace

bool FieldCodec<SimulationSpace>::read(const Json& j, SimulationSpace& out, ReadContext& ctx,
                                       const FieldInfo&) {
  return readEnum<SimulationSpace>(j, out, ctx, kSpaces);
}
Json FieldCodec<SimulationSpace>::write(const SimulationSpace& v) {
  return writeEnum<SimulationSpace>(v, kSpaces);
}
bool FieldCodec<EmitShape>::read(const Json& j, EmitShape& out, ReadContext& ctx,
                                 const FieldInfo&) {
  return readEnum<EmitShape>(j, out, ctx, kShapes);
}
Json FieldCodec<EmitShape>::write(const EmitShape& v) {
  return writeEnum<EmitShape>(v, kShapes);
}

std::vector<ParticleEmitter*> ParticleEmitter::liveEmitters() {
  return registry().live();
}

// A setting left out here would keep its ParticleSettings default whatever the designer entered.
ParticleSettings ParticleEmitter::designerSettings() const {
  ParticleSettings s;
  s.maxParticles = maxParticles;
  s.emissionRate = emissionRate;
  s.startSpeedMin = startSpeedMin;
  s.startSpeedMax = startSpeedMax;
  s.startLifetime = startLifetime;
  s.startSize = startSize;
  s.startColor = startColor;
  s.gravityModifier = gravityModifier;
  s.gravity = gravity;
  s.space = space;
  s.shape = shape;
  s.coneAngle = coneAngle;
  s.radius = radius;
  s.playOnAwake = playOnAwake;
  return s;
}

void ParticleEmitter::onCreate() {
  // Two draws from the game's generator: a seeded run gives every emitter the same stream.
  std::uint64_t seed = (std::uint64_t{random::bits()} << 32) | random::bits();
  ParticleSettings s = designerSettings();
  try {
    system_ = ParticleSystem(s, seed);
  } catch (const ParticleError& e) {
    // Only the speed pair can be wrong here: the fields' ranges guard the rest.
    log::error("ParticleEmitter on " + object().path() + ": " + e.what());
    // With a minimum of 5 and a maximum of 2, both become 5. Only the local copy changes; the
    // component's field keeps 2.
    s.startSpeedMax = s.startSpeedMin;
    system_ = ParticleSystem(s, seed);
  }
  // Bursts fired before the first frame come from where the object stands.
  system_.update(0, transform().position(), transform().rotation());
  refreshDumpedState();
}

// Registration follows enabling, not creation, so a disabled emitter is missing from
// liveEmitters().
void ParticleEmitter::onEnable() {
  registry().add(*this);
}

void ParticleEmitter::onDisable() {
  registry().remove(*this);
}

void ParticleEmitter::step(float dt) {
  system_.update(dt, transform().position(), transform().rotation());
  refreshDumpedState();
}

void ParticleEmitter::play() {
  system_.play();
  refreshDumpedState();
}

void ParticleEmitter::stop() {
  system_.stop();
  refreshDumpedState();
}

void ParticleEmitter::clear() {
  system_.clear();
  refreshDumpedState();
}

int ParticleEmitter::emit(int count) {
  int n = system_.emit(count, transform().position(), transform().rotation());
  refreshDumpedState();
  return n;
}

int ParticleEmitter::emitBurst() {
  return emit(roundHalfEven(system_.settings().emissionRate));
}

void ParticleEmitter::setSettings(const ParticleSettings& settings) {
  system_.setSettings(settings);
  refreshDumpedState();
}

// Reaches the simulation only; the emissionRate field keeps its value.
void ParticleEmitter::setEmissionRate(float perSecond) {
  system_.setEmissionRate(perSecond);
}

void ParticleEmitter::setStartColor(Color color) {
  system_.setStartColor(color);
}

// The dumped fields are copies, so a new method that changes the count or the playing flag must
// call this too.
void ParticleEmitter::refreshDumpedState() {
  liveParticles_ = system_.liveCount();
  playing_ = system_.isPlaying();
}

}  // namespace wf
