#include "mission/mission_registration.h"

#include "engine/core/reflection.h"
#include "mission/achievements.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model_handler.h"

namespace wf {

void registerMissionComponents() {
  auto& r = ClassRegistry::global();
  r.add<CustomAchivements>();
  r.add<TotalTime>();
  r.add<TimerScript>();
  r.add<LevelModel_Handler>();
  r.add<GameplayScript_Handler>();
}

}  // namespace wf
