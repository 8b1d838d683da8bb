/*
 * Adds the combat component classes to the global class registry in one call.
 */
#include "combat/combat_registration.h"

#include "combat/breakables.h"
#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/explosives.h"
#include "combat/monster_triggers.h"
#include "combat/move_triggers.h"
#include "combat/npc_attack.h"
#include "combat/npc_registry.h"
#include "combat/object_pool.h"
#include "combat/projectiles.h"
#include "combat/spawn_points.h"
#include "combat/waves.h"
#include "combat/waypoint_group.h"
#include "combat/weapons.h"
#include "engine/core/reflection.h"

namespace wf {

// The classes are template arguments, so a new combat component needs both its header included
// above and its name in this list. WeaponBehavior, PlayerWeapons, WeaponEffects, NPCRegistry and
// AI are also names that registerCombatStubs adds to the same registry.
void registerCombatComponents() {
  ClassRegistry::global()
      .addAll<WeaponBehavior, PlayerWeapons, WeaponEffects, FadeOutDecals, NPCRegistry, AI,
              CharacterDamage, LocationDamage, RemoveBody, LeanColliderDamage, TeskObjectPool,
              TempAudioTimer, ArrowObject, GrenadeObject, ProjectileLauncher, ShellEjection,
              ExplosiveObject, MineExplosion, BreakableObject, AppleFall, NPCAttack, WaypointGroup,
              NPCSpawner, WeaponSpawn, WaveManager, WaveText, WarmupText, MonsterTrigger,
              MonsterItemTrap, MoveTrigger>();
}

}  // namespace wf
