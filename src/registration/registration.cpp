#include "registration/registration.h"

#include <memory>

#include "demo/demo_components.h"
#include "demo/visual_counter.h"
#include "engine/audio/audio_components.h"
#include "engine/audio/audio_system.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "engine/ui/button.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_system.h"
#include "menu/main_menu_script_handler.h"
#include "mission/gameplay_script_handler.h"
#include "player/desktop_controls.h"
#include "player/player_registration.h"
#include "progress/store_script_handler.h"

namespace wf {

void registerAllComponents() {
  // The window's desktop input reads the game's controls.
  setDesktopBindings(desktopControls());
  registerUiComponents();
  registerAudioComponents();
  registerSceneComponents();
  registerTouchControls();
  registerPhysicsComponents();
  registerNavigationComponents();
  registerDemoComponents();
  registerVisualCounter();
  registerProgressComponents();
  registerMenuComponents();
  registerMissionComponents();
  registerPlayerComponents();
}

void installEngineSystems(Engine& engine) {
  // Physics first: the navigation system follows its recentring and adds to its debug lines.
  engine.ownSystem(std::make_unique<PhysicsSystem>(engine));
  engine.ownSystem(std::make_unique<NavigationSystem>(engine));
  installSceneSystems(engine);
  engine.ownSystem(std::make_unique<AudioSystem>(engine));
  // Input-phase systems that switch UI objects go before the UI system.
  engine.ownSystem(std::make_unique<UiSystem>(engine));
}

}  // namespace wf
