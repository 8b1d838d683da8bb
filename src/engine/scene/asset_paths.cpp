/*
 * Resolves a content path by the first source that applies; a world whose scene provider is no
 * content library falls through to the bare path.
 */
#include "engine/scene/asset_paths.h"

#include "engine/content/content_library.h"
#include "engine/core/world.h"

namespace wf {

std::filesystem::path contentFile(std::string_view relative) {
  if (const auto& checking = assetRootBeingChecked(); !checking.empty()) return checking / relative;
  if (World* world = World::current()) {
    if (auto* library = dynamic_cast<ContentLibrary*>(world->sceneProvider())) {
      return library->assetPath(relative);
    }
  }
  return std::filesystem::path(relative);
}

}  // namespace wf
