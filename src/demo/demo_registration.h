// Registers every demo scene component class.
#pragma once

namespace wf {

void registerDemoComponents();

}  // namespace wf
