// The frame's animation step: every live animator, then every live particle emitter, advanced by
// the frame's game time (so a time scale of 0 holds them) after the timed routines.
#pragma once

#include "engine/core/engine_system.h"

namespace wf {

class Engine;

class AnimationSystem final : public EngineSystem {
 public:
  void animate(float dt) override;
};

class ParticleUpdateSystem final : public EngineSystem {
 public:
  void animate(float dt) override;
};

// Skinned renderers' joint palettes, refreshed as drawing begins: after the animation phase and
// the late hooks (aim bones), and after physics moved a ragdoll's bones.
class SkinPaletteSystem final : public EngineSystem {
 public:
  void render() override;
};

// Adds them to the engine, animators first (an emitter on an animated object emits from where
// the animation put it); the palettes go before any renderer added later.
void installSceneSystems(Engine& engine);

}  // namespace wf
