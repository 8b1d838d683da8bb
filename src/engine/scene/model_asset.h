// Model and texture files as plain data: glTF 2.0 models (.gltf with its buffers, or .glb) and
// images (PNG, JPEG, TGA, BMP). Both kinds are checked when content loads, so a broken file is
// a content error that names it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/affine.h"
#include "engine/core/math.h"
#include "engine/scene/primitive_mesh.h"

namespace wf {

enum class AlphaMode { Opaque, Mask, Blend };

struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // row by row from the top, 4 bytes a pixel
};

// One drawable piece of a model and the look of its material. A rigid part's triangles are in
// model space (node transforms applied); a skinned part's are in its skin's bind pose and carry
// joints and weights. A rigid mesh hung below a joint (a helmet on the head) is read as a
// skinned part weighted wholly to that joint, so it moves with the bone.
struct ModelPart {
  std::string name;
  MeshData mesh;
  Color baseColor;
  std::string baseColorTexture;  // image path relative to the model file; empty when none
  int baseColorImage = -1;       // index into ModelData::images for an embedded image
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;  // with AlphaMode::Mask: texels below it are not drawn (foliage)
  bool doubleSided = false;
  int skin = -1;  // index into ModelData::skins; -1 for a rigid part
};

// A node of the model's hierarchy in its rest pose (bones are nodes).
struct ModelNode {
  std::string name;
  int parent = -1;
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

// A skin with more joints than this is refused at load: the shaders keep the palette in one
// uniform array.
constexpr std::size_t kMaxSkinJoints = 64;

struct ModelSkin {
  std::vector<int> joints;                         // node indices, in palette order
  std::vector<std::array<float, 16>> inverseBind;  // column-major, one per joint
};

enum class KeyInterpolation { Linear, Step };

// A skeletal clip: keyed local transforms of named nodes. Each channel's times rise strictly and
// have one value each; an empty channel leaves that part of the node's pose alone.
struct NodeTrack {
  int node = -1;
  std::vector<float> positionTimes;
  std::vector<Vec3> positions;
  std::vector<float> rotationTimes;
  std::vector<Quat> rotations;
  std::vector<float> scaleTimes;
  std::vector<Vec3> scales;
  KeyInterpolation positionInterpolation = KeyInterpolation::Linear;
  KeyInterpolation rotationInterpolation = KeyInterpolation::Linear;
  KeyInterpolation scaleInterpolation = KeyInterpolation::Linear;
};

struct ModelClip {
  std::string name;
  float length = 0;  // the last key time over all tracks
  std::vector<NodeTrack> tracks;
};

// Nodes are in the file's order (skins and tracks index them), parents not necessarily first.
struct ModelData {
  std::vector<ModelPart> parts;
  std::vector<ImageData> images;  // decoded images embedded in the file
  std::vector<ModelNode> nodes;
  std::vector<ModelSkin> skins;
  std::vector<ModelClip> clips;

  int findNode(std::string_view name) const;  // -1 when none
  int findClip(std::string_view name) const;  // -1 when none
  // The skin the skinned parts use (the first part's), -1 for a rigid model.
  int primarySkin() const;
};

// False with `error` naming the file when it cannot be read. Images embedded in the file are
// decoded into `images`; image files beside it are only named (textures load on their own).
bool loadModel(const std::filesystem::path& file, ModelData& out, std::string& error);

// A node's rest pose in model space (its parents' rest poses applied).
Affine nodeRestInModel(const ModelData& model, int node);

// A model file loaded once per path for the whole run (animators and skinned renderers share
// it). Null with `error` set, naming the file, when it cannot be read.
std::shared_ptr<const ModelData> cachedModel(const std::filesystem::path& file,
                                             std::string* error = nullptr);

bool loadImage(const std::filesystem::path& file, ImageData& out, std::string& error);

// The "model" and "texture" asset checkers.
std::string checkModelFile(const std::filesystem::path& file);
std::string checkTextureFile(const std::filesystem::path& file);

}  // namespace wf
