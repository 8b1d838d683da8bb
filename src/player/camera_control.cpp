#include "player/camera_control.h"

#include "engine/core/world.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"

namespace wf {

FPSPlayer* playerThroughCamera(World& world) {
  for (CameraControl* cam : world.findComponents<CameraControl>()) {
    if (SceneObject* p = cam->playerObj.get()) {
      if (auto* player = p->getComponent<FPSPlayer>()) return player;
    }
  }
  return nullptr;
}

void CameraControl::onLateUpdate() {
  SceneObject* player = playerObj.get();
  SceneObject* parent = transform().parent();
  if (!player || !parent) return;
  auto* walker = player->getComponent<FPSRigidBodyWalker>();
  float eye = walker ? walker->midPos : 0.9f;
  Vec3 lean = walker ? player->transform().right() * walker->leanPos : Vec3{};
  parent->transform().setPosition(player->transform().position() + Vec3{0, eye, 0} + lean);
}

}  // namespace wf
