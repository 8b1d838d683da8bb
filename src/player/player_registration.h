// Registers every player-side component class.
#pragma once

namespace wf {

void registerPlayerComponents();

}  // namespace wf
