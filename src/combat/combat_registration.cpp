#include "combat/combat_registration.h"

#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/npc_registry.h"
#include "combat/weapons.h"
#include "engine/core/reflection.h"

namespace wf {

void registerCombatComponents() {
  ClassRegistry::global()
      .addAll<WeaponBehavior, PlayerWeapons, WeaponEffects, NPCRegistry, AI, CharacterDamage,
              LocationDamage, RemoveBody, LeanColliderDamage>();
}

}  // namespace wf
