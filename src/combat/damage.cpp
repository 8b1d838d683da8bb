#include "combat/damage.h"

#include "player/camera_control.h"
#include "player/fps_player.h"

namespace wf {

void LeanColliderDamage::onStart() {
  if (FPSPlayerComponent) return;
  if (FPSPlayer* p = playerThroughCamera(world())) FPSPlayerComponent = Handle<FPSPlayer>(*p);
}

void LeanColliderDamage::ApplyDamage(float damage) {
  if (FPSPlayer* p = FPSPlayerComponent.get()) p->ApplyDamage(damage, nullptr, false);
}

}  // namespace wf
