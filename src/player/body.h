// The player's own visible body.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class PlayerCharacter : public Component {
 public:
  WF_COMPONENT(PlayerCharacter);
  WF_FIELD(bool, fpBodyActive) = true;
};

}  // namespace wf
