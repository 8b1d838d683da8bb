#include "combat/combat_registration.h"

#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/npc_registry.h"
#include "combat/weapons.h"
#include "engine/core/reflection.h"

namespace wf {

void registerCombatComponents() {
  auto& r = ClassRegistry::global();
  r.add<WeaponBehavior>();
  r.add<PlayerWeapons>();
  r.add<WeaponEffects>();
  r.add<NPCRegistry>();
  r.add<AI>();
  r.add<PlaceholderEnemy>();
  r.add<LeanColliderDamage>();
}

}  // namespace wf
