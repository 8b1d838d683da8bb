// Terrains on the GPU: each live terrain's heightfield as a grid mesh cut into square chunks
// (culled one by one), its alpha map as a splat texture (one layer a channel, the first four
// layers) and a generated surface picture for each layer name. Rebuilt when the heights change.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/gl_api.h"
#include "engine/render/texture_cache.h"

namespace wf {

class Terrain;

struct TerrainChunk {
  GLsizei firstIndex = 0;
  GLsizei indexCount = 0;
  Vec3 centre;  // bounding sphere relative to the terrain's corner
  float radius = 0;
};

struct GpuTerrain {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLuint splat = 0;
  std::array<GLuint, 4> layers{};
  int layerCount = 1;  // of the four, those the terrain has (at least one)
  std::vector<TerrainChunk> chunks;
  std::uint64_t heightsRevision = 0;
  const void* source = nullptr;  // the heightfield it was built from
  bool used = false;             // seen this frame
};

class TerrainDrawing {
 public:
  // Metres a surface picture covers before it repeats.
  static constexpr float kTiling = 4.0f;

  TerrainDrawing() = default;
  ~TerrainDrawing();
  TerrainDrawing(const TerrainDrawing&) = delete;
  TerrainDrawing& operator=(const TerrainDrawing&) = delete;

  // The GPU copy of the terrain of component `id`, built or rebuilt as needed.
  const GpuTerrain& prepare(SlotId id, const Terrain& terrain, TextureCache& textures);
  // Drops the copies of terrains not prepared since the last call.
  void dropUnused();

 private:
  struct IdHash {
    std::size_t operator()(SlotId id) const {
      return std::hash<std::uint64_t>()((std::uint64_t{id.generation} << 32) | id.index);
    }
  };
  std::unordered_map<SlotId, GpuTerrain, IdHash> terrains_;
};

}  // namespace wf
