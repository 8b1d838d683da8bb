// Registers every player-side component class (and the combat classes the player reads).
#pragma once

namespace wf {

void registerPlayerComponents();

}  // namespace wf
