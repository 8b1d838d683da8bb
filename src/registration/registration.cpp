#include "registration/registration.h"

#include <memory>

#include "ads/ads_registration.h"
#include "combat/combat_registration.h"
#include "demo/demo_registration.h"
#include "engine/audio/audio_components.h"
#include "engine/audio/audio_system.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "engine/services/outside_services.h"
#include "engine/ui/button.h"
#include "engine/ui/service_system.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_system.h"
#include "menu/menu_registration.h"
#include "mission/mission_registration.h"
#include "player/desktop_controls.h"
#include "player/player_registration.h"
#include "progress/progress_registration.h"

namespace wf {

void registerAll() {
  // One line per folder; each folder lists its own classes. The window's desktop input reads
  // the game's controls.
  setDesktopBindings(desktopControls());
  registerUiComponents();
  registerAudioComponents();
  registerSceneComponents();
  registerTouchControls();
  registerPhysicsComponents();
  registerNavigationComponents();
  registerDemoComponents();
  registerProgressComponents();
  registerMenuComponents();
  registerMissionComponents();
  registerCombatComponents();
  registerPlayerComponents();
  registerAdsComponents();
}

void installEngineSystems(Engine& engine, std::unique_ptr<OutsideServices> services) {
  // Physics first: the navigation system follows its recentring and adds to its debug lines.
  engine.ownSystem(std::make_unique<PhysicsSystem>(engine));
  engine.ownSystem(std::make_unique<NavigationSystem>(engine));
  installSceneSystems(engine);
  engine.ownSystem(std::make_unique<AudioSystem>(engine));
  // Input-phase systems that switch UI objects go before the UI system.
  if (services) {
    engine.ownSystem(std::make_unique<ServiceSystem>(engine.world(), engine.input(),
                                                     std::move(services), engine.contentRoot()));
  }
  engine.ownSystem(std::make_unique<UiSystem>(engine));
}

}  // namespace wf
