// Physics and navigation registration, kept apart from registration.cpp until the physics and
// scene layers stop both naming a type PrimitiveShape (they cannot share one file yet).
#include <memory>

#include "engine/navigation/nav_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/runtime/engine.h"

namespace wf {

void registerPhysicsAndNavigation() {
  registerPhysicsComponents();
  registerNavigationComponents();
}

void installPhysicsAndNavigation(Engine& engine) {
  // Physics first: the navigation system follows its recentring and adds to its debug lines.
  engine.ownSystem(std::make_unique<PhysicsSystem>(engine));
  engine.ownSystem(std::make_unique<NavigationSystem>(engine));
}

}  // namespace wf
