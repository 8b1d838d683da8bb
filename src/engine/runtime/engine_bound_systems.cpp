// The systems of the lower libraries, made for a running engine: each takes from the engine only
// what it needs (its world, its content, its options), so those libraries never include the
// runtime.
#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_systems.h"
#include "engine/ui/ui_system.h"

namespace wf {

PhysicsSystem::PhysicsSystem(Engine& engine) : PhysicsSystem(engine.world()) {
  engineContentRoot_ = [&engine] { return engine.contentRoot(); };
  engineSettings_ = [&engine]() -> const nlohmann::json& { return engine.content().settings(); };
}

NavigationSystem::NavigationSystem(Engine& engine)
    : NavigationSystem(
          engine.world(),
          engine.options().dataDir.empty() ? std::string()
                                           : (engine.options().dataDir / "navcache").string(),
          engine.options().contentDir.empty() ? std::string()
                                              : (engine.contentRoot() / "navmesh").string()) {}

AudioSystem::AudioSystem(Engine& engine)
    : AudioSystem(engine.world(),
                  AudioSystemOptions{.wantDevice = !engine.options().headless,
                                     .resolvePath = [&engine](std::string_view path) {
                                       return engine.content().assetPath(path);
                                     }}) {}

UiSystem::UiSystem(Engine& engine)
    : UiSystem(engine.world(), engine.pointers(),
               {!engine.options().headless, engine.contentRoot()}) {}

void installSceneSystems(Engine& engine) {
  engine.ownSystem(std::make_unique<AnimationSystem>());
  engine.ownSystem(std::make_unique<ParticleUpdateSystem>());
  engine.ownSystem(std::make_unique<SkinPaletteSystem>());
}

}  // namespace wf
