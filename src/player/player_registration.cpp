#include "player/player_registration.h"

#include "combat/combat_stubs.h"
#include "engine/core/reflection.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/player_hud.h"
#include "player/player_spawn.h"
#include "player/player_stubs.h"
#include "player/testbed.h"

namespace wf {

void registerInputComponents() {
  auto& r = ClassRegistry::global();
  r.add<InputControl>();
  r.add<SmoothMouseLook>();
}

void registerPlayerComponents() {
  auto& r = ClassRegistry::global();
  registerCombatStubs();
  registerPlayerStubs();
  registerInputComponents();
  registerWalkerComponents();
  r.add<FPSPlayer>();
  r.add<HealthText>();
  r.add<HungerText>();
  r.add<ThirstText>();
  r.add<AmmoText>();
  r.add<HelpText>();
  r.add<PauseBanner>();
  r.add<PainFade>();
  r.add<LevelLoadFade>();
  r.add<LeanColliderDamage>();
  r.add<PlayerSpawn>();
  registerTestbedComponents();
}

}  // namespace wf
