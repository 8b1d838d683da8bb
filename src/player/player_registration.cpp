#include "player/player_registration.h"

#include "engine/core/reflection.h"
#include "player/aiming.h"
#include "player/body.h"
#include "player/camera_control.h"
#include "player/dragging.h"
#include "player/environment.h"
#include "player/footsteps.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/options_menu.h"
#include "player/player_hud.h"
#include "player/player_spawn.h"
#include "player/testbed.h"
#include "player/weapon_motion.h"

namespace wf {

void registerPlayerComponents() {
  auto& r = ClassRegistry::global();
  r.add<Ironsights>();
  r.add<CameraControl>();
  r.add<MainMenu>();
  r.add<DragRigidbody>();
  r.add<WeaponPivot>();
  r.add<GunSway>();
  r.add<Footsteps>();
  r.add<PlayerCharacter>();
  r.add<WaterZone>();
  r.add<MovingPlatform>();
  r.add<MovingElevator>();
  r.add<InputControl>();
  r.add<SmoothMouseLook>();
  r.add<FPSRigidBodyWalker>();
  r.add<WorldRecenter>();
  r.add<FPSPlayer>();
  r.add<HealthText>();
  r.add<HungerText>();
  r.add<ThirstText>();
  r.add<AmmoText>();
  r.add<HelpText>();
  r.add<PainFade>();
  r.add<LevelLoadFade>();
  r.add<PlayerSpawn>();
  r.add<PlayerTestbed>();
  r.add<TestbedUsable>();
}

}  // namespace wf
