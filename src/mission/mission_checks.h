// What --validate checks of the missions beyond the content format: that each counted chain of a
// mission script is fed exactly as many events as it waits for, that every list entry the
// script's operations switch exists, and that the pickups' weapon numbers fit the level's mission
// rules. Read from the level files themselves, so nothing is run.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace wf {

// The player's weapon slots as the pickups see them.
struct PickupSlots {
  std::vector<int> guns;  // slots that hold a gun taking ammunition
};

// The slots of the player rig template (a parsed template file).
PickupSlots pickupSlotsOf(const nlohmann::json& playerRig);

// Problems of one level template (a parsed level file named `file`), one line each:
// "levels/mission_06.json: Mission6/Enemies/E1: LevelModel_Handler.M6Obj4Activation: ...".
std::vector<std::string> checkMissionLevel(const std::string& file, const nlohmann::json& level,
                                           const PickupSlots& slots);

// Every level of the gameplay scene's controller in the content folder (empty when the content
// has no gameplay scene). Files are read as the content library has already checked them.
std::vector<std::string> checkMissions(const std::filesystem::path& contentDir);

}  // namespace wf
