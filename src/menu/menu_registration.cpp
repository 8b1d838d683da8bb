#include "menu/menu_registration.h"

#include "engine/core/reflection.h"
#include "menu/main_menu_script_handler.h"
#include "menu/sound_manager.h"

namespace wf {

void registerMenuComponents() {
  auto& r = ClassRegistry::global();
  r.add<SoundManager>();
  r.add<MainMenuScriptHandler>();
}

}  // namespace wf
