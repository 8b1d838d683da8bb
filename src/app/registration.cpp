#include "app/registration.h"

#include "demo/demo_components.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "engine/ui/button.h"

namespace wf {

void registerAllComponents() {
  registerUiComponents();
  registerSceneComponents();
  registerDemoComponents();
}

void installEngineSystems(Engine& engine) {
  installSceneSystems(engine);
}

}  // namespace wf
