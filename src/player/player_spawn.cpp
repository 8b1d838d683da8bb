#include "player/player_spawn.h"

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
  ObjectHandle rig = world().instantiate(playerRig, transform().position(), transform().rotation());
  if (!rig) return;
  // The rig's player may leave the rig as it is created (it stands at the scene's root).
  FPSPlayer* p = rig->getComponentInChildren<FPSPlayer>(true);
  if (!p) p = world().findComponent<FPSPlayer>();
  if (p) player = p->object().handle();
}

}  // namespace wf
