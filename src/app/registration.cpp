#include "app/registration.h"

#include "demo/demo_components.h"
#include "engine/runtime/engine.h"
#include "engine/ui/button.h"

namespace wf {

void registerAllComponents() {
  registerUiComponents();
  registerDemoComponents();
}

void installEngineSystems(Engine&) {}

}  // namespace wf
