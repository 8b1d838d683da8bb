// Bakes each mission's navigation mesh into the content, so starting a mission loads it instead
// of building it: content/navmesh/<level>.navmesh, stamped with the checksum of the geometry and
// settings it was built from (wildfront --validate reports one that no longer matches).
//   bake_navmesh [content dir]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "registration/mission_navigation.h"
#include "registration/registration.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path content = argc > 1 ? argv[1] : "content";
  wf::log::setEcho(false, true);
  wf::registerAll();
  std::vector<wf::MissionNavigation> missions;
  std::string error;
  std::printf("bake_navmesh: running each mission of %s headless...\n", content.c_str());
  if (!wf::gatherMissionNavigation(content, missions, error)) {
    std::fprintf(stderr, "bake_navmesh: %s\n", error.c_str());
    return 1;
  }
  std::map<std::uint64_t, fs::path> done;  // missions with the same geometry share one build
  int baked = 0;
  for (const auto& m : missions) {
    if (!m.hasNavigation) {
      std::printf("  %s: no navigation content, nothing to bake\n", m.level.c_str());
      continue;
    }
    std::error_code ec;
    fs::create_directories(m.baked.parent_path(), ec);
    if (auto same = done.find(m.key); same != done.end()) {
      fs::copy_file(same->second, m.baked, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        std::fprintf(stderr, "bake_navmesh: cannot write %s: %s\n", m.baked.c_str(),
                     ec.message().c_str());
        return 1;
      }
      std::printf("  %s: same geometry as %s\n", m.level.c_str(), same->second.filename().c_str());
    } else {
      std::printf("  %s: building from %zu triangles...\n", m.level.c_str(),
                  m.input.triangles.size() / 3);
      std::fflush(stdout);
      const auto start = std::chrono::steady_clock::now();
      if (!wf::NavMesh::bake(m.input, m.settings, m.baked.string(), &error)) {
        std::fprintf(stderr, "bake_navmesh: %s: %s\n", m.level.c_str(), error.c_str());
        return 1;
      }
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("  %s: built in %.2f s\n", m.level.c_str(), s);
      done[m.key] = m.baked;
    }
    std::printf("  -> %s (%ju bytes)\n", m.baked.c_str(),
                static_cast<std::uintmax_t>(fs::file_size(m.baked, ec)));
    ++baked;
  }
  std::printf("bake_navmesh: %d of %zu missions baked\n", baked, missions.size());
  return 0;
}
