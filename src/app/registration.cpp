/*
 * Makes the component classes known and gives an engine its systems, as two separate calls: the
 * first takes no engine, while the second hands new systems to the one it is given.
 */
#include "app/registration.h"

#include <memory>

#include "demo/demo_components.h"
#include "engine/audio/audio_components.h"
#include "engine/audio/audio_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "player/player_registration.h"

namespace wf {

// Declared here by hand and defined in registration_physics.cpp; a change to the parameters must
// be made in both places.
void registerPhysicsAndNavigation();
void installPhysicsAndNavigation(Engine& engine);

void registerAllComponents() {
  registerUiComponents();
  registerAudioComponents();
  registerPhysicsAndNavigation();
  registerSceneComponents();
  registerDemoComponents();
  registerPlayerComponents();
}

void installEngineSystems(Engine& engine) {
  // Input-phase systems that switch UI objects go before the UI system.
  installSceneSystems(engine);
  engine.ownSystem(std::make_unique<AudioSystem>(engine));
  installPhysicsAndNavigation(engine);
  engine.ownSystem(std::make_unique<UiSystem>(engine));
}

}  // namespace wf
