#include "engine/scene/skinned_mesh_renderer.h"

#include "engine/scene/live_list.h"

namespace wf {
namespace {

LiveList<SkinnedMeshRenderer>& liveRenderers() {
  static LiveList<SkinnedMeshRenderer> list;
  return list;
}

}  // namespace

std::vector<SkinnedMeshRenderer*> SkinnedMeshRenderer::allRenderers() {
  return liveRenderers().live();
}

void SkinnedMeshRenderer::onEnable() {
  liveRenderers().add(*this);
}

void SkinnedMeshRenderer::onDisable() {
  liveRenderers().remove(*this);
}

}  // namespace wf
