// Where a scene's player comes from: at start it creates the player rig here, facing this way,
// unless the scene already has its player. A level's object named "PlayerStart" moves the start
// there, facing its heading.
// Scene files cannot hold a template, so "Gameplay" carries one of these instead of the rig.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class PlayerSpawn : public Component {
 public:
  WF_COMPONENT(PlayerSpawn);
  WF_FIELD(TemplateRef, playerRig);
  WF_STATE(ObjectHandle, player);  // the rig's player object once created

  void onStart() override;
};

}  // namespace wf
