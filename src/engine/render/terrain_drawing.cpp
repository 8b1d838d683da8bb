/*
 * Turns each terrain into one vertex grid, an index buffer ordered by chunk, a splat texture of
 * layer weights and four surface pictures. prepare looks up the copy by component id, calls build
 * when it is missing or out of date, and marks it used. dropUnused then frees the copies without a
 * mark and clears the rest, so it belongs after a frame's prepare calls. Building and releasing
 * both make GL calls and need the context current.
 */
#include "engine/render/terrain_drawing.h"

#include <algorithm>
#include <cmath>

#include "engine/render/shader_library.h"
#include "engine/terrain/terrain.h"

namespace wf {
namespace {

constexpr int kChunkCells = 32;

// The layer pictures are not deleted here, because the texture cache owns them and other terrains
// may share them. The reset zeroes vao, which prepare reads as not built.
void release(GpuTerrain& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  if (g.splat) glDeleteTextures(1, &g.splat);
  g = {};
}

void build(GpuTerrain& g, const Terrain& terrain, TextureCache& textures) {
  release(g);
  const int res = terrain.heightmapResolution();
  const Vec3 size = terrain.size();
  // The max keeps a one-sample heightmap from dividing by zero.
  const float cellX = size.x / static_cast<float>(std::max(res - 1, 1));
  const float cellZ = size.z / static_cast<float>(std::max(res - 1, 1));
  auto height = [&](int x, int z) { return terrain.heightSample(x, z) * size.y; };

  // Position, normal and splat UV a vertex.
  std::vector<float> v;
  v.reserve(static_cast<std::size_t>(res) * res * 8);
  for (int z = 0; z < res; ++z) {
    for (int x = 0; x < res; ++x) {
      float h = height(x, z);
      // Central differences, leaning the normal away from the rise: with 1 m cells, 1 m on the
      // left and 3 m on the right give x = -1 against y = 1, a 45 degree slope. At the borders
      // this asks for samples at -1 and res, so heightSample has to accept them.
      Vec3 n = Vec3{(height(x - 1, z) - height(x + 1, z)) / (2 * cellX), 1,
                    (height(x, z - 1) - height(x, z + 1)) / (2 * cellZ)}
                   .normalized();
      float u = static_cast<float>(x) / static_cast<float>(std::max(res - 1, 1));
      float w = static_cast<float>(z) / static_cast<float>(std::max(res - 1, 1));
      v.insert(v.end(), {static_cast<float>(x) * cellX, h, static_cast<float>(z) * cellZ, n.x, n.y,
                         n.z, u, w});
    }
  }
  // Indices chunk by chunk, so each chunk is one contiguous range.
  std::vector<std::uint32_t> idx;
  const int cells = res - 1;
  // A 101-sample side has 100 cells, cut into chunks of 32, 32, 32 and 4; the last one is simply
  // smaller.
  for (int cz = 0; cz < cells; cz += kChunkCells) {
    for (int cx = 0; cx < cells; cx += kChunkCells) {
      TerrainChunk chunk;
      chunk.firstIndex = static_cast<GLsizei>(idx.size());
      float lo = 1e30f, hi = -1e30f;
      int x1 = std::min(cx + kChunkCells, cells), z1 = std::min(cz + kChunkCells, cells);
      for (int z = cz; z < z1; ++z) {
        for (int x = cx; x < x1; ++x) {
          auto at = [&](int xx, int zz) { return static_cast<std::uint32_t>(zz * res + xx); };
          // Wound so the face normal points up in the left-handed world.
          idx.insert(idx.end(), {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z),
                                 at(x + 1, z + 1), at(x + 1, z)});
        }
      }
      // Runs up to and including x1 and z1, because the last cells' triangles use those vertices.
      // Without them a peak on the far edge could stick out of the bounding sphere.
      for (int z = cz; z <= z1; ++z) {
        for (int x = cx; x <= x1; ++x) {
          lo = std::min(lo, height(x, z));
          hi = std::max(hi, height(x, z));
        }
      }
      chunk.indexCount = static_cast<GLsizei>(idx.size()) - chunk.firstIndex;
      Vec3 a{static_cast<float>(cx) * cellX, lo, static_cast<float>(cz) * cellZ};
      Vec3 b{static_cast<float>(x1) * cellX, hi, static_cast<float>(z1) * cellZ};
      chunk.centre = (a + b) * 0.5f;
      // Half the diagonal of the chunk's box, so the sphere passes through its corners.
      chunk.radius = (b - a).length() * 0.5f;
      g.chunks.push_back(chunk);
    }
  }
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
               GL_STATIC_DRAW);
  // Eight floats a vertex, in the order they were pushed: position at 0, normal at 3, UV at 6. A
  // change to one side needs the same change to the other.
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(attrib::kPosition);
  glVertexAttribPointer(attrib::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(attrib::kNormal);
  glVertexAttribPointer(attrib::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(attrib::kUv);
  glVertexAttribPointer(attrib::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(6 * sizeof(float)));
  glGenBuffers(1, &g.ibo);
  // The vertex array records this binding, so it has to happen while g.vao is still bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
               idx.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);

  // The splat map: layer weights in the channels, a cell a texel.
  const int ares = terrain.alphamapResolution();
  const int layers = terrain.layerCount();
  ImageData splat;
  splat.width = splat.height = ares;
  // Zero-filled, so channels without a layer carry no weight.
  splat.rgba.assign(static_cast<std::size_t>(ares) * ares * 4, 0);
  for (int z = 0; z < ares; ++z) {
    for (int x = 0; x < ares; ++x) {
      for (int l = 0; l < std::min(layers, 4); ++l) {
        float w = std::clamp(terrain.alphaSample(x, z, l), 0.0f, 1.0f);
        splat.rgba[(static_cast<std::size_t>(z) * ares + x) * 4 + l] =
            static_cast<std::uint8_t>(w * 255 + 0.5f);
      }
    }
  }
  // Clamped at the edges, so filtering does not mix in weights from the terrain's opposite side.
  g.splat = TextureCache::upload(splat, true);
  // Missing layers take the first layer's picture at zero weight.
  std::vector<std::string> names;
  for (int l = 0; l < 4; ++l) {
    names.push_back(layers > 0 ? terrain.layerNames()[std::min(l, layers - 1)]
                               : std::string("grass"));
  }
  // Starts every picture not yet made on its own thread before waiting for the first, so new
  // layers are generated side by side.
  textures.prepareSurfaces(names);
  for (int l = 0; l < 4; ++l)
    g.layers[l] = textures.surface(names[static_cast<std::size_t>(l)]);
  // At least one even for a terrain without layers, since the terrain shader takes 1 to 4.
  g.layerCount = std::clamp(layers, 1, 4);
  g.heightsRevision = terrain.heightsRevision();
  g.source = &terrain.data();
}

}  // namespace

TerrainDrawing::~TerrainDrawing() {
  for (auto& [id, g] : terrains_)
    release(g);
}

const GpuTerrain& TerrainDrawing::prepare(SlotId id, const Terrain& terrain,
                                          TextureCache& textures) {
  GpuTerrain& g = terrains_[id];
  // The data's address is compared as well as the revision, since another heightfield could carry
  // the same number. The pointer is only compared, never followed.
  if (!g.vao || g.heightsRevision != terrain.heightsRevision() || g.source != &terrain.data()) {
    build(g, terrain, textures);
  }
  g.used = true;
  // The reference survives later insertions into the map, but not the dropUnused call that erases
  // this terrain.
  return g;
}

void TerrainDrawing::dropUnused() {
  for (auto it = terrains_.begin(); it != terrains_.end();) {
    if (!it->second.used) {
      release(it->second);
      it = terrains_.erase(it);
    } else {
      // Clearing the mark means a copy outlives this call but not the next, unless prepare is
      // called for it in between.
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace wf
