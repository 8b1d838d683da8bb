// Every component class the content may name, and the engine systems of a run.
#pragma once

namespace wf {

class Engine;

void registerAll();
void installEngineSystems(Engine& engine);

}  // namespace wf
