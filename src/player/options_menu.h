// The in-game options menu, on the camera's parent.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// The in-game options menu, on the camera's parent.
class MainMenu : public Component {
 public:
  WF_COMPONENT(MainMenu);
  WF_FIELD(bool, useMainMenu) = true;
};

}  // namespace wf
