#include "combat/enemies.h"

#include "combat/npc_registry.h"
#include "engine/core/world.h"

namespace wf {

void AI::onStart() {
  SceneObject* manager = world().findObject("NPC Manager");
  NPCRegistry* registry = manager ? manager->getComponent<NPCRegistry>() : nullptr;
  if (!registry) return;
  NPCRegistryComponent = Handle<NPCRegistry>(*registry);
  registry->RegisterNPC(*this);
}

}  // namespace wf
