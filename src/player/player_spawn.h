// Where a scene's player comes from: at start it creates the player rig here, facing this way,
// unless the scene already has its player. A level's object named "PlayerStart" moves the start
// to the ground there, facing its heading.
// Scene files cannot hold a template, so "Gameplay" carries one of these instead of the rig.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class PlayerSpawn : public Component {
 public:
  WF_COMPONENT(PlayerSpawn);
  WF_FIELD(TemplateRef, playerRig);
  // How far above a level's PlayerStart the rig's origin goes: a standing player's capsule
  // centre above its feet.
  WF_FIELD(float, startHeight, range(0, 10)) = 1.02f;
  WF_STATE(ObjectHandle, player);  // the rig's player object once created

  void onStart() override;
};

}  // namespace wf
