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
  if (!world().instantiate(playerRig, transform().position(), transform().rotation())) return;
  if (auto* p = world().findComponent<FPSPlayer>()) player = p->object().handle();
}

}  // namespace wf
