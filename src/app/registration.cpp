#include "app/registration.h"

#include "demo/demo_components.h"
#include "engine/runtime/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

namespace wf {

void registerAllComponents() {
  registerUiComponents();
  registerDemoComponents();
}

void installEngineSystems(Engine& engine) {
  engine.ownSystem(std::make_unique<UiSystem>(engine));
}

}  // namespace wf
