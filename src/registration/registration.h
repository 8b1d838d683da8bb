// Every component class the content may name, and the engine systems of a run.
#pragma once

#include <memory>

#include "engine/services/outside_services.h"

namespace wf {

class Engine;

void registerAll();
// With `services`, the game's outside world (ads, dialogs, location, social) runs in the frame.
void installEngineSystems(Engine& engine, std::unique_ptr<OutsideServices> services = nullptr);

}  // namespace wf
