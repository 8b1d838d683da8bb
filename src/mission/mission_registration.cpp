/*
 * Enters the mission's component classes in the global class registry, where other code finds them
 * by name.
 */
#include "mission/mission_registration.h"

#include "engine/core/reflection.h"
#include "mission/achievements.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model_handler.h"
#include "mission/objective_marker.h"
#include "mission/pickups.h"
#include "mission/props.h"

namespace wf {

void registerMissionComponents() {
  // ObjectiveMarker looks its pickup classes up in this registry and passes over a name that is
  // not there.
  ClassRegistry::global()
      .addAll<CustomAchivements, TotalTime, TimerScript, LevelModel_Handler, GameplayScript_Handler,
              ObjectiveMarker, AmmoPickup, WeaponPickup, HealthPickup, FoodPickup, DrinkPickup,
              JeepNavMeshScript, MountainTrigger, EdgeClimbTriggerActivate, Die, AddForce,
              ChangeSkyBox, CmaeraChangeGun, Demo, KingRun>();
}

}  // namespace wf
