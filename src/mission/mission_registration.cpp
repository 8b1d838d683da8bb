#include "mission/mission_registration.h"

#include "engine/core/reflection.h"
#include "mission/achievements.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model_handler.h"
#include "mission/objective_marker.h"

namespace wf {

void registerMissionComponents() {
  ClassRegistry::global()
      .addAll<CustomAchivements, TotalTime, TimerScript, LevelModel_Handler, GameplayScript_Handler,
              ObjectiveMarker>();
}

}  // namespace wf
