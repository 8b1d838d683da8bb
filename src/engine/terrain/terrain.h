// Terrain: a heightfield with painted texture layers. Heights answer "where is the ground" and
// the alpha map answers "what is the ground made of" (footstep sounds pick the strongest layer).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace wf {

class TerrainError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raw terrain arrays. Both maps are square and stored row by row along +Z, then +X:
// heights[z * heightmapResolution + x], alphas[(z * alphamapResolution + x) * layerCount + layer].
// Heights are fractions of size.y; weights are in [0, 1].
struct TerrainData {
  Vec3 size{100, 30, 100};  // width along X, height scale, length along Z
  int heightmapResolution = 0;
  std::vector<float> heights;
  int alphamapResolution = 0;
  std::vector<std::string> layers;  // texture layer names
  std::vector<float> alphas;

  int layerCount() const { return static_cast<int>(layers.size()); }
};

// Throws TerrainError naming `source` and the field when sizes, counts or values are off.
void validateTerrainData(const TerrainData& data, std::string_view source);

class Terrain {
 public:
  // ---- construction ----------------------------------------------------------------------
  // Validates the data (errors name `source`).
  explicit Terrain(TerrainData data, Vec3 position = {}, std::string_view source = "terrain");

  // ---- placement ------------------------------------------------------------------------
  Vec3 position() const { return position_; }  // the corner at the smallest X and Z
  void setPosition(Vec3 position) { position_ = position; }
  Vec3 size() const { return data_.size; }
  int heightmapResolution() const { return data_.heightmapResolution; }
  int alphamapResolution() const { return data_.alphamapResolution; }
  int layerCount() const { return data_.layerCount(); }
  const std::vector<std::string>& layerNames() const { return data_.layers; }
  const TerrainData& data() const { return data_; }

  // ---- heights --------------------------------------------------------------------------
  // World height of the ground at a world (x, z), bilinear between samples; positions beyond
  // the borders take the border height.
  float heightAt(float x, float z) const;
  bool contains(float x, float z) const;
  float heightSample(int x, int z) const;  // normalized, indexes clamped to the map

  // A block of normalized heights, row by row; an empty block (0 x 0) is allowed.
  std::vector<float> getHeights(int xBase, int zBase, int width, int length) const;
  // Writes a block (values clamped to [0, 1]); a block outside the map throws TerrainError.
  void setHeights(int xBase, int zBase, int width, int length, std::span<const float> heights);
  // Counts height writes, so colliders and meshes built from the heights know to rebuild.
  std::uint64_t heightsRevision() const { return heightsRevision_; }

  // ---- texture mix ----------------------------------------------------------------------
  // The alpha-map cell under a world position: floor((x - position.x) / size.x × resolution),
  // likewise for z, clamped to the map so positions beyond a border read the border cell.
  int alphamapIndexX(float x) const;
  int alphamapIndexZ(float z) const;
  // Weights of every layer at that cell (one sample, not interpolated).
  std::vector<float> textureWeightsAt(float x, float z) const;
  void textureWeightsAt(float x, float z, std::span<float> out) const;  // out.size() >= layers
  // The strongest layer at that cell; the lowest index wins a tie.
  int dominantLayerAt(float x, float z) const;
  float alphaSample(int x, int z, int layer) const;  // indexes clamped to the map

 private:
  TerrainData data_;
  Vec3 position_;
  std::uint64_t heightsRevision_ = 0;
};

// JSON: {"position": [x, y, z], "size": [w, h, l], "heightmapResolution": N, "heights": [N×N],
// "alphamapResolution": M, "layers": ["dirt", ...], "alphas": [M×M×layers]}. Without an alpha
// map the terrain gets one full-weight layer "base" on a 1 × 1 map.
Terrain parseTerrain(const nlohmann::json& json, std::string_view file);
Terrain loadTerrain(const std::filesystem::path& path);

}  // namespace wf
