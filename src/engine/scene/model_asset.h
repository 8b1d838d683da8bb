// Model and texture files as plain data: glTF 2.0 models (.gltf with its buffers, or .glb) and
// images (PNG, JPEG, TGA, BMP). Both kinds are checked when content loads, so a broken file is
// a content error that names it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/primitive_mesh.h"

namespace wf {

// One drawable piece of a model: triangles in model space (node transforms applied) and the
// look of its material.
struct ModelPart {
  std::string name;
  MeshData mesh;
  Color baseColor;
  std::string baseColorTexture;  // image path relative to the model file; empty when none
};

struct ModelData {
  std::vector<ModelPart> parts;
};

// False with `error` naming the file when it cannot be read. Images the model names are not
// decoded here: textures load on their own.
bool loadModel(const std::filesystem::path& file, ModelData& out, std::string& error);

struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // row by row from the top, 4 bytes a pixel
};

bool loadImage(const std::filesystem::path& file, ImageData& out, std::string& error);

// The "model" and "texture" asset checkers.
std::string checkModelFile(const std::filesystem::path& file);
std::string checkTextureFile(const std::filesystem::path& file);

}  // namespace wf
