// Writes small binary glTF files for tests and benchmarks: the glTF JSON is filled in by the
// caller, the builder packs the binary data into buffer views and accessors and lays out the
// .glb container.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wf::test {

class GlbBuilder {
 public:
  static constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123,
                       kUnsignedInt = 5125, kFloat = 5126;

  nlohmann::json gltf = {{"asset", {{"version", "2.0"}}}};

  // A buffer view over a copy of the bytes (kept 4-byte aligned); its index.
  int view(const void* data, std::size_t bytes) {
    while (bin_.size() % 4)
      bin_.push_back('\0');
    nlohmann::json v = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}};
    bin_.append(static_cast<const char*>(data), bytes);
    gltf["bufferViews"].push_back(v);
    return static_cast<int>(gltf["bufferViews"].size()) - 1;
  }

  // An accessor over `count` elements of `type` ("SCALAR", "VEC3", "MAT4", ...); its index.
  template <typename T>
  int accessor(const std::vector<T>& values, int componentType, std::size_t count,
               const std::string& type, bool normalized = false) {
    nlohmann::json a = {{"bufferView", view(values.data(), values.size() * sizeof(T))},
                        {"componentType", componentType},
                        {"count", count},
                        {"type", type}};
    if (normalized) a["normalized"] = true;
    gltf["accessors"].push_back(a);
    return static_cast<int>(gltf["accessors"].size()) - 1;
  }
  int floats(const std::vector<float>& values, const std::string& type, int perElement) {
    return accessor(values, kFloat, values.size() / perElement, type);
  }

  // The .glb file: header, JSON chunk, binary chunk.
  std::string bytes() const {
    nlohmann::json doc = gltf;
    std::string bin = bin_;
    while (bin.size() % 4)
      bin.push_back('\0');
    doc["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
    std::string text = doc.dump();
    while (text.size() % 4)
      text.push_back(' ');
    std::string out;
    auto word = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    word(0x46546C67);  // "glTF"
    word(2);
    word(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    word(static_cast<std::uint32_t>(text.size()));
    word(0x4E4F534A);  // "JSON"
    out += text;
    word(static_cast<std::uint32_t>(bin.size()));
    word(0x004E4942);  // "BIN"
    out += bin;
    return out;
  }
  void write(const std::filesystem::path& file) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes();
  }

 private:
  std::string bin_;
};

}  // namespace wf::test
