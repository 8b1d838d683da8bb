// Each mission's navigation input as the game makes it: the gameplay scene is loaded headless with
// the mission selected and run for one frame, so the level its controller spawns is part of it.
// The baking tool turns these into content/navmesh/<level>.navmesh; --validate checks that every
// baked mesh still matches its mission.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/navigation/navmesh.h"

namespace wf {

struct MissionNavigation {
  int index = 0;
  std::string level;  // the level template, "levels/mission_01.json"
  bool hasNavigation = false;
  NavInput input;
  NavBuildSettings settings;
  std::uint64_t key = 0;        // the checksum of input and settings a baked mesh records
  std::filesystem::path baked;  // where its baked mesh lives
};

// Components must be registered. False and *error when the content cannot be run.
bool gatherMissionNavigation(const std::filesystem::path& contentDir,
                             std::vector<MissionNavigation>& out, std::string& error);

// Whether the content holds any baked mesh (content/navmesh/*.navmesh).
bool hasBakedNavMeshes(const std::filesystem::path& contentDir);

// Problems with the baked meshes (stale, for no mission, unreadable), one line each.
std::vector<std::string> checkBakedNavMeshes(const std::filesystem::path& contentDir,
                                             const std::vector<MissionNavigation>& missions);

}  // namespace wf
