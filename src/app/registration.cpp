#include "app/registration.h"

#include "demo/demo_components.h"
#include "engine/runtime/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"
#include "menu/main_menu_script_handler.h"
#include "mission/gameplay_script_handler.h"
#include "progress/store_script_handler.h"

namespace wf {

void registerAllComponents() {
  registerUiComponents();
  registerWidgetComponents();
  registerDemoComponents();
  registerProgressComponents();
  registerMenuComponents();
  registerMissionComponents();
}

void installEngineSystems(Engine&) {}

}  // namespace wf
