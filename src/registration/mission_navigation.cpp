/*
 * Rebuilds each mission's navigation input by running the game headless, and compares the key of
 * that input with the one stored in the baked mesh files. The gathering starts a new engine per
 * mission, spawns the level and then reads the navigation system. Its result is the mission list
 * the check needs. The check walks the files on disk, so a mission without a baked file raises no
 * problem.
 */
#include "registration/mission_navigation.h"

#include <algorithm>
#include <memory>

#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/runtime/engine.h"
#include "mission/gameplay_script_handler.h"
#include "progress/pref_keys.h"
#include "registration/registration.h"

namespace wf {
namespace {

constexpr float kFrame = 1.0f / 60;

// Only the stem of the level path counts: "levels/mission_01.json" gives
// navmesh/mission_01.navmesh, so levels of the same file name in different folders would share one
// mesh.
std::filesystem::path bakedPathOf(const std::filesystem::path& contentRoot,
                                  const std::string& level) {
  return contentRoot / "navmesh" / (std::filesystem::path(level).stem().string() + ".navmesh");
}

// Runs the gameplay scene with `level` selected up to the end of its first frame; false when the
// scene or its controller is missing. `levels` receives the controller's level list.
bool spawnMission(Engine& engine, int level, std::vector<TemplateRef>& levels, std::string& error) {
  // Written before the load, so that the selection is in place when the controller's start hook
  // runs.
  engine.preferences().setInt(pref_keys::kSelectedLevel, level);
  engine.world().requestSceneLoad("Gameplay");
  if (!engine.world().sceneLoadPending()) {
    error = "the content has no scene named \"Gameplay\"";
    return false;
  }
  engine.runFrame(kFrame);  // ends with the load
  engine.runFrame(kFrame);  // start hooks: the controller spawns the level
  GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get();
  if (!controller) {
    error = "the Gameplay scene has no GameplayScript_Handler";
    return false;
  }
  levels = controller->Levels;
  return true;
}

}  // namespace

bool gatherMissionNavigation(const std::filesystem::path& contentDir,
                             std::vector<MissionNavigation>& out, std::string& error) {
  out.clear();
  // The number of missions is known only once a controller has run, so 1 forces the first pass.
  // With three levels, pass 0 sets count to 3 and passes 1 and 2 follow.
  int count = 1;
  for (int i = 0; i < count; ++i) {
    // A fresh run per mission, so nothing of the last one is left in the scene.
    EngineOptions options;
    options.headless = true;
    options.contentDir = contentDir;
    options.memoryPrefs = true;
    options.seed = 1;
    Engine engine(options);
    installEngineSystems(engine);
    NavigationSystem* nav = NavigationSystem::current();
    if (!nav) {
      error = "no navigation system in the run";
      return false;
    }
    // Must come before start, which brings in the first scene; only the input is wanted here, not
    // a built mesh.
    nav->setBuildAfterSceneChange(false);
    if (!engine.start(error)) return false;
    std::vector<TemplateRef> levels;
    if (!spawnMission(engine, i, levels, error)) return false;
    count = static_cast<int>(levels.size());
    // Reached on the first pass when the level list is empty: the result is then true with nothing
    // in out.
    if (i >= count) break;
    MissionNavigation m;
    m.index = i;
    m.level = levels[static_cast<std::size_t>(i)].path;
    m.hasNavigation = nav->sceneHasNavigation();
    if (m.hasNavigation) {
      nav->gatherInput(m.input, m.settings);
      m.key = NavMesh::inputKey(m.input, m.settings);
    }
    m.baked = bakedPathOf(engine.contentRoot(), m.level);
    out.push_back(std::move(m));
  }
  return true;
}

bool hasBakedNavMeshes(const std::filesystem::path& contentDir) {
  namespace fs = std::filesystem;
  // With an error code these calls report a missing or unreadable folder through their result
  // instead of throwing.
  std::error_code ec;
  const fs::path dir = contentRootOf(contentDir) / "navmesh";
  if (!fs::is_directory(dir, ec)) return false;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".navmesh") return true;
  }
  return false;
}

std::vector<std::string> checkBakedNavMeshes(const std::filesystem::path& contentDir,
                                             const std::vector<MissionNavigation>& missions) {
  namespace fs = std::filesystem;
  std::vector<std::string> problems;
  const fs::path dir = contentRootOf(contentDir) / "navmesh";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return problems;
  const std::string fix = "; run build/bin/bake_navmesh to bake it again";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".navmesh") files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string name = "navmesh/" + file.filename().string();
    const MissionNavigation* mission = nullptr;
    for (const auto& m : missions) {
      // Compares the files themselves, so two spellings of one path still match. A mission whose
      // baked file does not exist fails into ec and is passed over.
      if (fs::equivalent(m.baked, file, ec)) mission = &m;
    }
    if (!mission) {
      problems.push_back(name +
                         ": no mission of the gameplay controller has this level; remove it");
      continue;
    }
    std::uint64_t key = 0;
    // The order matters: key means something only after the file was read, and a mission without
    // navigation has key 0, which would otherwise be reported as stale.
    if (!NavMesh::fileKey(file.string(), &key)) {
      problems.push_back(name + ": not a navigation mesh of this build's format" + fix);
    } else if (!mission->hasNavigation) {
      problems.push_back(name + ": " + mission->level + " no longer has navigation content" + fix);
    } else if (key != mission->key) {
      problems.push_back(name + ": stale: the walkable geometry or the navigation settings of " +
                         mission->level + " changed since it was baked" + fix);
    }
  }
  return problems;
}

}  // namespace wf
