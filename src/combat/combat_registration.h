// Registers every combat component class.
#pragma once

namespace wf {

void registerCombatComponents();

}  // namespace wf
