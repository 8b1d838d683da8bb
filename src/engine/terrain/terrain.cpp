/*
 * Loads, checks and answers questions about a square heightfield with painted layers. A file
 * passes from loadTerrain to parseTerrain, which checks the JSON's shape, and then to the Terrain
 * constructor, which checks counts and ranges through validateTerrainData. The queries index the
 * arrays without checking their sizes again, so they depend on that validation and on setHeights
 * keeping samples in range. World positions are first made relative to the terrain's corner, then
 * scaled to samples or cells.
 */
#include "engine/terrain/terrain.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace wf {

namespace {

template <typename... Parts>
std::string text(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// Maps a distance from the corner to a cell. With extent 100 and resolution 4, offset 30 gives
// floor(1.2) = 1, while offset 100 gives 4 and is held to the last cell, 3.
int cellIndex(float offset, float extent, int resolution) {
  float cell = std::floor(offset / extent * static_cast<float>(resolution));
  if (!(cell >= 0)) return 0;  // also NaN
  // The cap at 1e9 comes before the cast because converting a float too large for int is
  // undefined; the outer min then picks the border cell.
  return std::min(static_cast<int>(std::min(cell, 1e9f)), resolution - 1);
}

}  // namespace

void validateTerrainData(const TerrainData& d, std::string_view source) {
  auto fail = [&](std::string_view field, std::string_view what) {
    throw TerrainError(text(source, ": terrain: field '", field, "' ", what));
  };
  if (!d.size.isFinite() || d.size.x <= 0 || d.size.y <= 0 || d.size.z <= 0) {
    fail("size", "must be three numbers above 0");
  }
  // Resolutions are tested before they are widened to size_t, where a negative one would turn into
  // a huge count. Two samples a side is the least that heightAt can interpolate between.
  if (d.heightmapResolution < 2) fail("heightmapResolution", "must be at least 2");
  auto cells = static_cast<std::size_t>(d.heightmapResolution) * d.heightmapResolution;
  if (d.heights.size() != cells) {
    fail("heights", text("has ", d.heights.size(), " samples, the resolution needs ", cells));
  }
  for (std::size_t i = 0; i < d.heights.size(); ++i) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(d.heights[i] >= 0 && d.heights[i] <= 1)) {
      fail("heights", text("sample ", i, " is outside [0, 1]"));
    }
  }
  if (d.alphamapResolution < 1) fail("alphamapResolution", "must be at least 1");
  if (d.layers.empty()) fail("layers", "needs at least one texture layer");
  std::set<std::string> seen;
  for (const std::string& name : d.layers) {
    if (name.empty()) fail("layers", "has an empty name");
    if (!seen.insert(name).second) fail("layers", text("names '", name, "' twice"));
  }
  // One weight per layer per cell: a 2 x 2 map with 3 layers needs 12.
  std::size_t weights =
      static_cast<std::size_t>(d.alphamapResolution) * d.alphamapResolution * d.layers.size();
  if (d.alphas.size() != weights) {
    fail("alphas", text("has ", d.alphas.size(), " weights, resolution and layers need ", weights));
  }
  for (std::size_t i = 0; i < d.alphas.size(); ++i) {
    if (!(d.alphas[i] >= 0 && d.alphas[i] <= 1)) {
      fail("alphas", text("weight ", i, " is outside [0, 1]"));
    }
  }
}

Terrain::Terrain(TerrainData data, Vec3 position, std::string_view source)
    : data_(std::move(data)), position_(position) {
  // Checks the member, since the argument has already been moved from. A throw here means no
  // Terrain with mismatched arrays comes into being.
  validateTerrainData(data_, source);
}

// ---- heights --------------------------------------------------------------------------------

float Terrain::heightSample(int x, int z) const {
  int last = data_.heightmapResolution - 1;
  x = std::clamp(x, 0, last);
  z = std::clamp(z, 0, last);
  return data_.heights[static_cast<std::size_t>(z) * data_.heightmapResolution + x];
}

// Both borders count as inside, so a point on the shared edge of two adjoining terrains is
// contained by both. A NaN coordinate gives false.
bool Terrain::contains(float x, float z) const {
  float u = x - position_.x;
  float v = z - position_.z;
  return u >= 0 && v >= 0 && u <= data_.size.x && v <= data_.size.z;
}

float Terrain::heightAt(float x, float z) const {
  // N samples span N - 1 intervals. With resolution 5 and width 100, a point 30 from the corner
  // gives u = 0.3 * 4 = 1.2: sample 1 on the left, fx 0.2 towards sample 2.
  float cells = static_cast<float>(data_.heightmapResolution - 1);
  float u = std::clamp((x - position_.x) / data_.size.x, 0.0f, 1.0f) * cells;
  float v = std::clamp((z - position_.z) / data_.size.z, 0.0f, 1.0f) * cells;
  // std::clamp lets NaN through, and casting NaN to int is undefined, so such a coordinate reads
  // the first sample instead.
  if (!std::isfinite(u)) u = 0;
  if (!std::isfinite(v)) v = 0;
  // On the far border u equals the last sample's index. Holding x0 one short of it keeps x0 + 1 on
  // the map, and fx becomes 1, which still yields the border height.
  int x0 = std::min(static_cast<int>(u), data_.heightmapResolution - 2);
  int z0 = std::min(static_cast<int>(v), data_.heightmapResolution - 2);
  float fx = u - static_cast<float>(x0);
  float fz = v - static_cast<float>(z0);
  // Blends along X on the two rows around the point, then between those rows along Z. Only the
  // blended fraction is scaled by size.y; the corner's height is added last.
  float near = lerp(heightSample(x0, z0), heightSample(x0 + 1, z0), fx);
  float far = lerp(heightSample(x0, z0 + 1), heightSample(x0 + 1, z0 + 1), fx);
  return position_.y + lerp(near, far, fz) * data_.size.y;
}

std::vector<float> Terrain::getHeights(int xBase, int zBase, int width, int length) const {
  int res = data_.heightmapResolution;
  // The block has to be refused here: heightSample clamps its indexes and would quietly repeat
  // border samples for the part outside.
  if (width < 0 || length < 0 || xBase < 0 || zBase < 0 || xBase + width > res ||
      zBase + length > res) {
    throw TerrainError(text("terrain: height block ", width, " x ", length, " at (", xBase, ", ",
                            zBase, ") is outside the ", res, " x ", res, " map"));
  }
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(width) * length);
  for (int z = 0; z < length; ++z) {
    for (int x = 0; x < width; ++x)
      out.push_back(heightSample(xBase + x, zBase + z));
  }
  return out;
}

void Terrain::setHeights(int xBase, int zBase, int width, int length,
                         std::span<const float> heights) {
  int res = data_.heightmapResolution;
  if (width < 0 || length < 0 || xBase < 0 || zBase < 0 || xBase + width > res ||
      zBase + length > res) {
    throw TerrainError(text("terrain: height block ", width, " x ", length, " at (", xBase, ", ",
                            zBase, ") is outside the ", res, " x ", res, " map"));
  }
  // Both checks run before the first write, so a refused block leaves the map and its revision
  // untouched.
  if (heights.size() != static_cast<std::size_t>(width) * length) {
    throw TerrainError(
        text("terrain: height block ", width, " x ", length, " given ", heights.size(), " values"));
  }
  for (int z = 0; z < length; ++z) {
    for (int x = 0; x < width; ++x) {
      // The source is indexed by the block's own width, the target by the map's resolution. NaN
      // and infinities become 0, which keeps the [0, 1] rule set at construction.
      float h = heights[static_cast<std::size_t>(z) * width + x];
      data_.heights[static_cast<std::size_t>(zBase + z) * res + xBase + x] =
          std::isfinite(h) ? clamp01(h) : 0.0f;
    }
  }
  // Goes up once per accepted call, not per sample, and also for an empty block.
  ++heightsRevision_;
}

// ---- texture mix ----------------------------------------------------------------------------

int Terrain::alphamapIndexX(float x) const {
  return cellIndex(x - position_.x, data_.size.x, data_.alphamapResolution);
}

int Terrain::alphamapIndexZ(float z) const {
  return cellIndex(z - position_.z, data_.size.z, data_.alphamapResolution);
}

float Terrain::alphaSample(int x, int z, int layer) const {
  int last = data_.alphamapResolution - 1;
  x = std::clamp(x, 0, last);
  z = std::clamp(z, 0, last);
  layer = std::clamp(layer, 0, layerCount() - 1);
  // The weights of one cell lie side by side, so the cell number is multiplied by the layer count
  // before the layer is added.
  std::size_t cell = static_cast<std::size_t>(z) * data_.alphamapResolution + x;
  return data_.alphas[cell * data_.layers.size() + layer];
}

void Terrain::textureWeightsAt(float x, float z, std::span<float> out) const {
  int ix = alphamapIndexX(x);
  int iz = alphamapIndexZ(z);
  // A shorter span receives just the first layers; in a longer one the extra entries keep their
  // old values.
  int n = std::min(layerCount(), static_cast<int>(out.size()));
  for (int layer = 0; layer < n; ++layer)
    out[layer] = alphaSample(ix, iz, layer);
}

std::vector<float> Terrain::textureWeightsAt(float x, float z) const {
  std::vector<float> out(data_.layers.size());
  textureWeightsAt(x, z, out);
  return out;
}

int Terrain::dominantLayerAt(float x, float z) const {
  int ix = alphamapIndexX(x);
  int iz = alphamapIndexZ(z);
  int best = 0;
  for (int layer = 1; layer < layerCount(); ++layer) {
    // The strict comparison lets a later layer win only when it is heavier: weights 0.4, 0.4, 0.2
    // give layer 0.
    if (alphaSample(ix, iz, layer) > alphaSample(ix, iz, best)) best = layer;
  }
  return best;
}

// ---- loading --------------------------------------------------------------------------------

Terrain parseTerrain(const nlohmann::json& json, std::string_view file) {
  // Unlike the validator's helper, this one returns the error and the caller throws it.
  auto fail = [&](std::string_view field, std::string_view what) {
    return TerrainError(text(file, ": terrain: field '", field, "' ", what));
  };
  if (!json.is_object()) throw TerrainError(text(file, ": terrain must be an object"));
  // Unknown keys are refused because some fields are optional: a misspelt "position" would
  // otherwise silently place the terrain at the default.
  static const std::set<std::string> known = {
      "position", "size",  "heightmapResolution", "heights", "alphamapResolution",
      "layers",   "alphas"};
  for (const auto& [key, value] : json.items()) {
    if (!known.contains(key))
      throw TerrainError(text(file, ": terrain: unknown field '", key, "'"));
  }
  auto numbers = [&](const char* field) {
    if (!json.contains(field)) throw fail(field, "is missing");
    const auto& v = json.at(field);
    if (!v.is_array()) throw fail(field, "must be an array of numbers");
    std::vector<float> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      if (!e.is_number()) throw fail(field, "must be an array of numbers");
      out.push_back(e.get<float>());
    }
    return out;
  };
  auto vec3 = [&](const char* field) {
    std::vector<float> v = numbers(field);
    if (v.size() != 3) throw fail(field, "must be [x, y, z]");
    return Vec3{v[0], v[1], v[2]};
  };
  auto whole = [&](const char* field) {
    if (!json.contains(field)) throw fail(field, "is missing");
    const auto& v = json.at(field);
    // A number written as 33.0 is parsed as floating point and is refused, even though its value
    // is whole.
    if (!v.is_number_integer()) throw fail(field, "must be a whole number");
    return v.get<int>();
  };

  TerrainData data;
  Vec3 position = json.contains("position") ? vec3("position") : Vec3{};
  data.size = vec3("size");
  data.heightmapResolution = whole("heightmapResolution");
  data.heights = numbers("heights");
  // Any one of the three fields makes all three required, so a half-written alpha map is an error
  // and does not fall back to the default layer.
  bool hasAlphamap =
      json.contains("alphamapResolution") || json.contains("layers") || json.contains("alphas");
  if (hasAlphamap) {
    data.alphamapResolution = whole("alphamapResolution");
    if (!json.contains("layers") || !json.at("layers").is_array()) {
      throw fail("layers", "must be an array of layer names");
    }
    for (const auto& name : json.at("layers")) {
      if (!name.is_string()) throw fail("layers", "must be an array of layer names");
      data.layers.push_back(name.get<std::string>());
    }
    data.alphas = numbers("alphas");
  } else {
    // The smallest set that passes validation: 1 x 1 cells times 1 layer needs exactly one weight.
    data.alphamapResolution = 1;
    data.layers = {"base"};
    data.alphas = {1.0f};
  }
  return Terrain(std::move(data), position, file);
}

Terrain loadTerrain(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw TerrainError(text(path.string(), ": cannot be read"));
  // With exceptions turned off, a syntax error yields a discarded value, which is reported below
  // as a TerrainError naming the file.
  nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) throw TerrainError(text(path.string(), ": is not valid JSON"));
  return parseTerrain(json, path.string());
}

}  // namespace wf
