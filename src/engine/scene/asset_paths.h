// Content paths ("models/crate.gltf") to files on disk, through the content library whose assets
// are being checked, else the one the running world loads from. Without one (tools, tests) a path
// is taken as it is.
#pragma once

#include <filesystem>
#include <string_view>

namespace wf {

std::filesystem::path contentFile(std::string_view relative);

}  // namespace wf
