#include "combat/npc_registry.h"

#include <algorithm>

#include "combat/enemies.h"

namespace wf {

void NPCRegistry::RegisterNPC(const AI& npc) {
  Handle<AI> h(npc);
  if (std::find(Npcs.begin(), Npcs.end(), h) == Npcs.end()) Npcs.push_back(h);
}

void NPCRegistry::UnregisterNPC(const AI& npc) {
  // Removing while walking by index would skip the entry that slides into the removed one's place.
  std::erase(Npcs, Handle<AI>(npc));
}

void NPCRegistry::MoveFolowingNpcs(Vec3 position) {
  lastMovePoint = position;
  ++moveOrders;
}

}  // namespace wf
