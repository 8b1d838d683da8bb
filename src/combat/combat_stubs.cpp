/*
 * Registers the five stub classes; a move order only stores its point and raises a count.
 */
#include "combat/combat_stubs.h"

namespace wf {

void NPCRegistry::MoveFolowingNpcs(Vec3 position) {
  lastMovePoint = position;
  ++moveOrders;
}

void registerCombatStubs() {
  auto& r = ClassRegistry::global();
  r.add<WeaponBehavior>();
  r.add<PlayerWeapons>();
  r.add<WeaponEffects>();
  r.add<NPCRegistry>();
  r.add<AI>();
}

}  // namespace wf
