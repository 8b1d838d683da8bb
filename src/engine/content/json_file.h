// Reading the JSON the game is given (content files, input scripts) within fixed limits, so a
// hostile or broken file ends in a message instead of a crash, a hang or all of memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace wf {

// Deeper nesting than this is refused: copying, checking and staging such values recurse.
inline constexpr int kMaxJsonDepth = 256;
// Larger files are refused before they are read.
inline constexpr std::size_t kMaxJsonFileBytes = 64u << 20;

// Reads at most `maxBytes` of a regular file (a device, a pipe or a folder is refused without
// blocking); false with `error` saying why, without the file's name.
bool readFileLimited(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                     std::string& error);

// Parses `text` after checking its nesting depth; false with `error` saying why.
bool parseJsonLimited(std::string_view text, nlohmann::json& out, std::string& error);

// Both of the above.
bool readJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& error);

}  // namespace wf
