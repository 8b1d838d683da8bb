#include "app/registration.h"

#include <memory>

#include "demo/demo_components.h"
#include "engine/audio/audio_components.h"
#include "engine/audio/audio_system.h"
#include "engine/runtime/engine.h"
#include "engine/ui/button.h"
#include "player/player_registration.h"

namespace wf {

void registerAllComponents() {
  registerUiComponents();
  registerAudioComponents();
  registerDemoComponents();
  registerPlayerComponents();
}

void installEngineSystems(Engine& engine) {
  engine.ownSystem(std::make_unique<AudioSystem>(engine));
}

}  // namespace wf
