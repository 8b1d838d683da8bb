#include "player/testbed.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "player/aiming.h"
#include "player/fps_player.h"

namespace wf {

void PlayerTestbed::onStart() {
  if (playerRig.empty()) return;
  ObjectHandle root =
      world().instantiate(playerRig, transform().position(), transform().rotation());
  if (!root) return;
  if (auto* p = world().findComponent<FPSPlayer>()) {
    player = p->object().handle();
    p->allowBulletTime = allowBulletTime;
  }
}

static void putAt(SceneObject& p, Vec3 at) {
  if (auto* body = p.getComponent<Rigidbody>()) {
    body->movePosition(at);
    body->setVelocity({});
  }
  p.transform().setPosition(at);
}

void PlayerTestbed::placePlayerAt(std::string spot) {
  SceneObject* p = player.get();
  // A spot is a child of the test bed, or any named object (a spot riding on a moving deck).
  SceneObject* s = transform().find(spot);
  if (!s) s = world().findObject(spot);
  if (!p || !s) {
    log::error("PlayerTestbed: no player or no spot \"" + spot + "\"");
    return;
  }
  putAt(*p, s->transform().position());
}

void PlayerTestbed::placePlayerFar(float distance) {
  // Along x at the player's height, so the distance from the origin is exactly that.
  if (SceneObject* p = player.get()) {
    float y = p->transform().position().y;
    putAt(*p, {std::sqrt(std::max(0.0f, distance * distance - y * y)), y, 0});
  }
}

void PlayerTestbed::setZoomMode(int mode) {
  SceneObject* p = player.get();
  if (auto* sights = p ? p->getComponent<Ironsights>() : nullptr) sights->zoomMode = mode;
}

void TestbedUsable::PickUpItem(ObjectHandle user) {
  ++pickUps;
  lastUser = user;
}

void TestbedUsable::ActivateObject() {
  ++activations;
}

}  // namespace wf
