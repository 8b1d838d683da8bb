#include "combat/npc_registry.h"

namespace wf {

void NPCRegistry::MoveFolowingNpcs(Vec3 position) {
  lastMovePoint = position;
  ++moveOrders;
}

}  // namespace wf
