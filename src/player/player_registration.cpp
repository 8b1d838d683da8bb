/*
 * Adds the player-side component classes to the global class registry in a single call, from the
 * player and its look to the spawn, the level's movers and the hazards. It creates no objects and
 * keeps no state of its own; its whole effect is on the shared registry.
 */
#include "player/player_registration.h"

#include "engine/core/reflection.h"
#include "player/aiming.h"
#include "player/body.h"
#include "player/camera_control.h"
#include "player/camera_setup.h"
#include "player/climbing.h"
#include "player/damage_indicator.h"
#include "player/dragging.h"
#include "player/environment.h"
#include "player/footsteps.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/hazards.h"
#include "player/input_control.h"
#include "player/options_menu.h"
#include "player/player_hud.h"
#include "player/player_mover.h"
#include "player/player_spawn.h"
#include "player/rustle.h"
#include "player/testbed.h"
#include "player/weapon_motion.h"

namespace wf {

// The test level's pieces (PlayerTestbed, TestbedUsable) go in with the rest, so a caller gets
// them too.
void registerPlayerComponents() {
  // The classes are template arguments, so a new one needs its header included above as well as a
  // place in this list.
  ClassRegistry::global()
      .addAll<Ironsights, CameraControl, MainMenu, DragRigidbody, WeaponPivot, GunSway, Footsteps,
              PlayerCharacter, ThirdPersonWeapons, WaterZone, MovingPlatform, MovingElevator,
              InputControl, SmoothMouseLook, FPSRigidBodyWalker, WorldRecenter, FPSPlayer,
              HealthText, HungerText, ThirstText, AmmoText, HelpText, DamageIndicator, PauseBanner,
              PainFade, LevelLoadFade, PlayerSpawn, PlayerTestbed, TestbedUsable, TestbedTarget,
              Ladder, EdgeClimbTrigger, DamageZone, InstantDeathCollider, ElevatorCrushCollider,
              FenceRustle, FoliageRustle, ReconfigurePrefab, MovePlayerAndCamera>();
}

}  // namespace wf
