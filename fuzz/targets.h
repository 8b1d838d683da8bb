// The entry points the fuzzers drive, one per reader of outside bytes. The replay test feeds the
// committed corpus through the same functions in the normal build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wf::fuzz {

// One file of content (a scene), loaded and checked as --validate would.
void contentFile(const std::uint8_t* data, std::size_t size);
// An input script, read and parsed as --input would.
void inputScript(const std::uint8_t* data, std::size_t size);
// A preference database file, opened, read, written and reopened.
void prefStore(const std::uint8_t* data, std::size_t size);
// A glTF model (.glb when the bytes start with its magic, else .gltf), loaded and checked.
void gltfModel(const std::uint8_t* data, std::size_t size);

// The target with this name (the folder of its corpus); null when there is none.
using Target = void (*)(const std::uint8_t*, std::size_t);
Target targetNamed(std::string_view name);

}  // namespace wf::fuzz
