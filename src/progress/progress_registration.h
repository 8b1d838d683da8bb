// Registers every saved-progress component class.
#pragma once

namespace wf {

void registerProgressComponents();

}  // namespace wf
