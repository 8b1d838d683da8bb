// The game's desktop controls: which key, mouse button and controller input drives each of the
// player's named controls, as the help read-out lists them.
#pragma once

#include "engine/input/desktop_bindings.h"

namespace wf {

const DesktopBindingTable& desktopControls();

}  // namespace wf
