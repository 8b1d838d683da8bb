#include "app/registration.h"

#include "demo/demo_components.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"
#include "engine/ui/button.h"

namespace wf {

void registerAllComponents() {
  registerUiComponents();
  registerPhysicsComponents();
  registerNavigationComponents();
  registerDemoComponents();
}

void installEngineSystems(Engine& engine) {
  // Physics first: the navigation system follows its recentring and adds to its debug lines.
  engine.ownSystem(std::make_unique<PhysicsSystem>(engine));
  engine.ownSystem(std::make_unique<NavigationSystem>(engine));
}

}  // namespace wf
