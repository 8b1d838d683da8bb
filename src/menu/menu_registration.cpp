/*
 * Adds the menu's component classes to the global class registry in one call. A new menu component
 * needs both its header included here and its name in the list below.
 */
#include "menu/menu_registration.h"

#include "engine/core/reflection.h"
#include "menu/coin_store.h"
#include "menu/control_layout.h"
#include "menu/game_settings.h"
#include "menu/gun_store.h"
#include "menu/main_menu_script_handler.h"
#include "menu/sound_cue.h"
#include "menu/sound_manager.h"

namespace wf {

void registerMenuComponents() {
  ClassRegistry::global()
      .addAll<SoundManager, MainMenuScriptHandler, SelectionStoreHandler, GunSelection, GunStand,
              StoreItemButton, StoreManagerHandler, SettingRow, GameSettings, SoundCue,
              ControlLayout, ControlLayoutEditor>();
}

}  // namespace wf
