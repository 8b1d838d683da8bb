// Registers every mission component class.
#pragma once

namespace wf {

void registerMissionComponents();

}  // namespace wf
