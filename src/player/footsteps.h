// Footstep and landing sounds by the ground under the player.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Footstep sounds, on the camera's parent; the walker writes the ground under the player here.
class Footsteps : public Component {
 public:
  WF_COMPONENT(Footsteps);
  WF_FIELD(SoundRef, dirtLand);
  WF_FIELD(SoundRef, metalLand);
  WF_FIELD(SoundRef, woodLand);
  WF_FIELD(SoundRef, waterLand);
  WF_FIELD(SoundRef, stoneLand);
  WF_STATE(std::string, materialType);
  WF_STATE(bool, onTerrain) = false;
  WF_FIELD(float, volumeAmt) = 1;
};

}  // namespace wf
