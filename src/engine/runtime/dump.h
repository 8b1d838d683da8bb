// The JSON snapshot of a run: frame, time, scenes, saved preferences and every live object with
// every declared field of every component.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/reflection.h"

namespace wf {

class Engine;

Json dumpWorld(Engine& engine);
bool writeDump(Engine& engine, const std::filesystem::path& file, std::string& error);

}  // namespace wf
