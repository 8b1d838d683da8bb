#include "menu/menu_registration.h"

#include "engine/core/reflection.h"
#include "menu/main_menu_script_handler.h"
#include "menu/sound_manager.h"

namespace wf {

void registerMenuComponents() {
  ClassRegistry::global().addAll<SoundManager, MainMenuScriptHandler>();
}

}  // namespace wf
