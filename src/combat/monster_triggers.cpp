/*
 * Switches listed NPCs off at start and on again together, when the player enters a zone or an
 * item is activated. Handles whose object no longer exists are skipped.
 */
#include "combat/monster_triggers.h"

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"

namespace wf {
namespace {

void setAll(const std::vector<ObjectHandle>& objects, bool active) {
  for (const ObjectHandle& h : objects)
    if (SceneObject* o = h.get()) o->setActive(active);
}

}  // namespace

void MonsterTrigger::onStart() {
  setAll(npcsToTrigger, false);
}

void MonsterTrigger::onTriggerEnter(Collider& other) {
  if (triggered || !other.object().compareTag("Player")) return;
  // Set before the destroy, so a further entry before the zone is gone does nothing.
  triggered = true;
  setAll(npcsToTrigger, true);
  world().destroy(object());
}

void MonsterItemTrap::onStart() {
  setAll(npcsToTrigger, false);
}

void MonsterItemTrap::ActivateObject() {
  ++activations;
  setAll(npcsToTrigger, true);
}

}  // namespace wf
