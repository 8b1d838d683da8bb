#include "player/player_spawn.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "player/fps_player.h"

namespace wf {

void PlayerSpawn::onStart() {
  if (playerRig.empty()) {
    log::error("PlayerSpawn: no player rig to create");
    return;
  }
  // A scene has one player: every later spawn (a second spawn point, a rig that carries a spawn
  // of its own) points at it instead of creating another, which would also make every start
  // pass create players without end.
  if (auto* existing = world().findComponent<FPSPlayer>()) {
    player = existing->object().handle();
    log::info("PlayerSpawn: " + object().path() + ": the scene already has its player " +
              existing->object().path() + "; no second rig is created");
    return;
  }
  // A level may name where its player starts: an object called "PlayerStart" on the ground the
  // player stands on. Only its heading counts, so a tilted marker never tilts the player. The
  // level is created before the spawn starts (the gameplay controller comes first in the
  // scene), and the rig is made there at once: the view never jumps from the old spot.
  Vec3 position = transform().position();
  Quat rotation = transform().rotation();
  if (SceneObject* start = world().findObject("PlayerStart")) {
    position = start->transform().position() + Vec3{0, startHeight, 0};
    Vec3 ahead = start->transform().rotation() * Vec3::forward();
    rotation = Quat::euler({0, std::atan2(ahead.x, ahead.z) * kRadToDeg, 0});
    log::info("PlayerSpawn: the player starts at " + start->path());
  }
  ObjectHandle rig = world().instantiate(playerRig, position, rotation);
  if (!rig) return;
  // The rig's player may leave the rig as it is created (it stands at the scene's root).
  FPSPlayer* p = rig->getComponentInChildren<FPSPlayer>(true);
  if (!p) p = world().findComponent<FPSPlayer>();
  if (p) player = p->object().handle();
}

}  // namespace wf
