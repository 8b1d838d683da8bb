#include "player/camera_control.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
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

void CameraControl::onStart() {
  SceneObject* player = playerObj.get();
  auto* walker = player ? player->getComponent<FPSRigidBodyWalker>() : nullptr;
  dampOrg = walker ? walker->midPos : 0.9f;
  dampVelocity = 0;
}

void CameraControl::onLateUpdate() {
  SceneObject* player = playerObj.get();
  SceneObject* parent = transform().parent();
  if (!player || !parent) return;
  auto* walker = player->getComponent<FPSRigidBodyWalker>();
  float dt = time().deltaTime;
  if (walker && dt > 0) {
    dampOrg = smoothDamp(dampOrg, walker->midPos, dampVelocity, walker->camDampSpeed, dt);
  }
  Vec3 lean = walker ? player->transform().right() * walker->leanPos : Vec3{};
  // The view follows the body as it is drawn, between its physics steps: at 60 frames a second
  // over 50 steps the last step's position would stand still every sixth frame.
  auto* body = player->getComponent<Rigidbody>();
  Vec3 at = body ? body->renderPosition() : player->transform().position();
  parent->transform().setPosition(at + Vec3{0, dampOrg, 0} + lean);
}

}  // namespace wf
