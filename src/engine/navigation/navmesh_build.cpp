// Recast pipeline for a single-tile mesh, and the cache file that lets a restart skip it.
#include "engine/navigation/navmesh_build.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace wf::nav {

// Tile data comes from dtAlloc, either in allocNavData or inside dtCreateNavMeshData, so it has to
// go back through dtFree; delete[] would hand it to the wrong allocator.
void NavDataFree::operator()(unsigned char* data) const {
  dtFree(data);
}

// On a failed allocation bytes stays null and size is 0, so callers test bytes before they write
// into it.
NavData allocNavData(std::size_t size) {
  NavData data;
  data.bytes.reset(static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM)));
  data.size = data.bytes ? static_cast<int>(size) : 0;
  return data;
}

namespace {

// These deleters let buildNavData return early at any step: whatever Recast objects exist by then
// are released through Recast's own free functions.
struct HeightfieldFree {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourFree {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Grid cells above which regions are cut monotonically. 8388608 cells is a square of about 2896
// cells a side, or some 869 m at 0.3 m cells.
constexpr double kWatershedCellLimit = 8.0 * 1024.0 * 1024.0;

// Returns false so that a failing check can set the message and leave in one statement; a null
// error pointer just drops the message.
bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Rejects whatever the pipeline cannot digest before anything is allocated. It reports the first
// problem found, and NaN settings fail too because each test asks for the valid range.
bool checkInput(const NavInput& input, const NavBuildSettings& s, std::string* error) {
  if (input.vertices.empty() || input.triangles.empty())
    return fail(error, "navigation mesh: empty input (no vertices or no triangles)");
  if (input.triangles.size() % 3 != 0)
    return fail(error, "navigation mesh: triangle index count is not a multiple of 3");
  const auto count = static_cast<int>(input.vertices.size());
  // Recast addresses vertex floats with int arithmetic, three per vertex, so the count times three
  // has to fit in an int.
  if (input.vertices.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3))
    return fail(error, "navigation mesh: too many vertices");
  // Recast reads vertices through these indices without checking them; one bad index would read
  // outside the array.
  for (int index : input.triangles)
    if (index < 0 || index >= count)
      return fail(error, "navigation mesh: triangle index " + std::to_string(index) +
                             " out of range (vertex count " + std::to_string(count) + ")");
  for (const Vec3& v : input.vertices)
    if (!v.isFinite()) return fail(error, "navigation mesh: vertex is not finite");
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  auto nonNegative = [](float v) { return std::isfinite(v) && v >= 0; };
  if (!positive(s.cellSize) || !positive(s.cellHeight))
    return fail(error, "navigation mesh: cell size and cell height must be positive");
  if (!nonNegative(s.agentRadius) || !positive(s.agentHeight) || !nonNegative(s.agentClimb))
    return fail(error, "navigation mesh: agent radius, height or climb out of range");
  // Written as a negated range so that NaN, which fails every comparison, is refused as well. 90
  // itself is excluded.
  if (!(s.maxSlope >= 0 && s.maxSlope < 90))
    return fail(error, "navigation mesh: maximum slope must be in [0, 90) degrees");
  if (!nonNegative(s.minRegionArea) || !nonNegative(s.mergeRegionArea) ||
      !nonNegative(s.edgeMaxLength) || !nonNegative(s.edgeMaxError) ||
      !nonNegative(s.detailSampleDistance) || !nonNegative(s.detailSampleMaxError))
    return fail(error, "navigation mesh: region, edge or detail setting out of range");
  return true;
}

}  // namespace

// Each stage feeds the next: triangles, height field, compact field, regions, contours, polygons,
// height detail, then the Detour tile. *out is assigned only after the last stage succeeds, so a
// failure leaves it as it was.
bool buildNavData(const NavInput& input, const NavBuildSettings& s, NavData* out,
                  std::string* error) {
  if (!checkInput(input, s, error)) return false;
  static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is read as packed floats");
  const float* verts = &input.vertices[0].x;
  const int nverts = static_cast<int>(input.vertices.size());
  const int* tris = input.triangles.data();
  const int ntris = static_cast<int>(input.triangles.size() / 3);

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Recast wants these in whole cells, rounded to the cautious side: height and radius up, climb
  // down. With the defaults, radius 0.5 / 0.3 = 1.67 becomes 2 cells (0.6 m), and a climb of 0.5
  // at 0.2 m cells would be 2.5, cut to 2 (0.4 m).
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // Areas in square metres become cell counts, hence the division by the cell's area: 2 / (0.3 *
  // 0.3) = 22.2 gives 22 cells.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (cfg.cs * cfg.cs));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // Distance is given in cells and passed on in metres: 6 * 0.3 = 1.8 m. Anything below 0.9 cells
  // becomes 0, which turns interior height sampling off.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  // The grid spans the bounds of all input vertices, so a single far-off collider enlarges it for
  // the whole level. Width runs along x and height along z.
  rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // A single tile keeps polygon vertices in 16 bits; guard the grid before allocating it.
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 0xffff || cfg.height > 0xffff ||
      static_cast<double>(cfg.width) * cfg.height > 64.0 * 1024 * 1024)
    return fail(error, "navigation mesh: level too large for cell size " +
                           std::to_string(s.cellSize) + " m");

  // False turns off Recast's logging and timers; failures show only in the return values checked
  // below.
  rcContext ctx(false);
  std::unique_ptr<rcHeightfield, HeightfieldFree> solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail(error, "navigation mesh: out of memory for the height field");
  {
    // Areas start as 0, Recast's unwalkable area, and marking raises only the triangles that face
    // up within the slope limit. Steep ones are still rasterised, so they block as walls do.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *solid,
                              cfg.walkableClimb))
      return fail(error, "navigation mesh: rasterising the input failed");
  }
  // This filter has to run first: it makes low obstacles such as kerbs and steps walkable when
  // they are within the climb height, and the next two must be able to withdraw that at ledges and
  // under low ceilings.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return fail(error, "navigation mesh: building the compact height field failed");
  // The compact field holds all that later stages need, so the large height field is freed before
  // more memory is taken.
  solid.reset();
  if (chf->spanCount == 0) return fail(error, "navigation mesh: nothing walkable in the input");
  // Pulls the walkable area back from walls and drops by the agent radius. Paths can then treat
  // the agent as a point, since its centre may run along the mesh border.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
    return fail(error, "navigation mesh: eroding by the agent radius failed");
  // Watershed regions give the best polygons but cost most of a large open level's build (over
  // a second for 600 m at 0.3 m cells, which the missions bake ahead). The monotone pass is ten
  // times faster but cuts a level full of houses and trees into slivers hundreds of metres long,
  // whose far-off midpoints lead the path search around whole blocks; only past the missions'
  // size (600 m) does it take over.
  if (static_cast<double>(cfg.width) * cfg.height > kWatershedCellLimit) {
    // The 0 is the border size: a lone tile has no neighbours to overlap with. The monotone pass
    // needs no distance field, so none is built on this branch.
    if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
      return fail(error, "navigation mesh: building regions failed");
  } else {
    // rcBuildRegions floods outward using this field, so it has to be built first.
    if (!rcBuildDistanceField(&ctx, *chf))
      return fail(error, "navigation mesh: building the distance field failed");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
      return fail(error, "navigation mesh: building regions failed");
  }

  std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return fail(error, "navigation mesh: building contours failed");
  if (cset->nconts == 0) return fail(error, "navigation mesh: nothing walkable in the input");
  std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
    return fail(error, "navigation mesh: building polygons failed (too many vertices?)");
  if (pmesh->npolys == 0) return fail(error, "navigation mesh: nothing walkable in the input");
  // Polygons alone are flat between their corners; the detail mesh samples the compact field to
  // restore the ground's height, which is why chf must live until here.
  std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh))
    return fail(error, "navigation mesh: building the height detail failed");
  chf.reset();
  cset.reset();

  // Everything walkable is one area and one flag: the game has no area costs.
  for (int i = 0; i < pmesh->npolys; ++i) {
    // Recast leaves the flags at 0, and Detour's query filter accepts a polygon only if it shares
    // a flag with the filter. Without this step queries would find no polygons.
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
  }

  // Zero-initialised, so the tile sits at grid position 0, 0 and has no off-mesh connections. The
  // pointers borrow from pmesh and dmesh, which must outlive dtCreateNavMeshData; that call copies
  // the data.
  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // Unlike in cfg, these are in metres, not cells.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The bounding-volume tree lets Detour find polygons near a point without testing every one in
  // the tile.
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size))
    return fail(error, "navigation mesh: creating the tile data failed");
  // Detour allocated this block with dtAlloc, which matches the NavDataFree deleter that now owns
  // it.
  out->bytes.reset(data);
  out->size = size;
  return true;
}

// ---- cache ------------------------------------------------------------------------------------

namespace {

constexpr char kMagic[4] = {'W', 'F', 'N', 'M'};
// Part of both the header check and cacheKey. Raise it whenever the pipeline gives another mesh
// for the same input, or old files would still be accepted.
constexpr std::uint32_t kFormat = 2;  // 2: large levels partition monotonically

// Written to disk as raw memory, in the machine's byte order. The reserved word fills the first 16
// bytes, so the 64-bit fields follow without padding and the header is 40 bytes.
struct CacheHeader {
  char magic[4];
  std::uint32_t format;
  std::uint32_t detourVersion;
  std::uint32_t reserved;
  std::uint64_t key;
  std::uint64_t size;
  std::uint64_t checksum;
};

// The rotation makes the result depend on the order of words. Both multipliers are odd and so
// reversible: from the same state, two different words cannot give the same result.
std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
  h ^= w * 0x9E3779B97F4A7C15ull;
  h = (h << 29) | (h >> 35);
  return h * 0xBF58476D1CE4E5B9ull;
}

}  // namespace

// Four independent lanes of eight bytes, so the multiplies overlap: hashing is most of a cached
// restart, and a large terrain must still load in a few milliseconds.
std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t lane[4] = {seed ^ 0x243F6A8885A308D3ull, seed ^ 0x13198A2E03707344ull,
                           seed ^ 0xA4093822299F31D0ull, seed ^ 0x082EFA98EC4E6C89ull};
  // For 47 bytes, one 32-byte block goes through the lanes, one 8-byte word follows, and the last
  // 7 bytes end up in the tail.
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p + i, 32);
    for (int k = 0; k < 4; ++k)
      lane[k] = mix(lane[k], w[k]);
  }
  // The size is mixed in because the tail is padded with zeros; otherwise data ending in one zero
  // byte or two could hash alike.
  std::uint64_t h = seed ^ (size * 0xff51afd7ed558ccdull);
  for (std::uint64_t l : lane)
    h = mix(h, l);
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = mix(h, w);
  }
  std::uint64_t tail = 0;
  // The test also keeps memcpy from being called with the null pointer an empty vector may give.
  if (size > i) std::memcpy(&tail, p + i, size - i);
  h = mix(h, tail);
  h ^= h >> 31;
  return h;
}

// Each hash seeds the next, so settings, vertices and triangles all count, in order. The same
// geometry listed in another order gets another key and is built again.
std::uint64_t cacheKey(const NavInput& input, const NavBuildSettings& s) {
  std::uint64_t h = kFormat * 1000003ull + DT_NAVMESH_VERSION;
  // A new build setting has to be added here, or changing it would still load the mesh built with
  // the old value.
  const float fields[] = {
      s.agentRadius,   s.agentHeight,  s.agentClimb,           s.maxSlope,
      s.cellSize,      s.cellHeight,   s.minRegionArea,        s.mergeRegionArea,
      s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance, s.detailSampleMaxError};
  h = hashBytes(fields, sizeof(fields), h);
  h = hashBytes(input.vertices.data(), input.vertices.size() * sizeof(Vec3), h);
  h = hashBytes(input.triangles.data(), input.triangles.size() * sizeof(int), h);
  return h;
}

// Reads just the header, which keeps indexing many files cheap. True does not promise a usable
// mesh: size and checksum are tested in readCache.
bool readCacheKey(const std::string& path, std::uint64_t* key) {
  std::ifstream in(path, std::ios::binary);
  CacheHeader header{};
  if (!in || !in.read(reinterpret_cast<char*>(&header), sizeof(header))) return false;
  if (std::memcmp(header.magic, kMagic, 4) != 0 || header.format != kFormat ||
      header.detourVersion != DT_NAVMESH_VERSION)
    return false;
  *key = header.key;
  return true;
}

bool readCache(const std::string& path, std::uint64_t key, NavData* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  CacheHeader header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof(header))) return false;
  if (std::memcmp(header.magic, kMagic, 4) != 0 || header.format != kFormat ||
      header.detourVersion != DT_NAVMESH_VERSION || header.key != key)
    return false;
  std::error_code ec;
  // The file must be exactly header plus payload. This is checked before allocating, so a damaged
  // size field cannot ask for a huge block; the int limit comes from NavData::size.
  const auto fileSize = std::filesystem::file_size(path, ec);
  if (ec || header.size == 0 || fileSize != sizeof(header) + header.size ||
      header.size > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
    return false;
  NavData data = allocNavData(header.size);
  if (!data.bytes) return false;
  if (!in.read(reinterpret_cast<char*>(data.bytes.get()),
               static_cast<std::streamsize>(header.size)))
    return false;
  // The checksum is seeded with the key, as in writeCache, so the payload is tied to the input it
  // was built from.
  if (hashBytes(data.bytes.get(), header.size, key) != header.checksum) return false;
  *out = std::move(data);
  return true;
}

// Written beside the target and renamed over it, so a crash mid-write never leaves a half file
// under the real name.
bool writeCache(const std::string& path, std::uint64_t key, const unsigned char* data, int size) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  // The error is ignored here: if the directory is missing after this, opening the temporary file
  // fails and reports it.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const fs::path temp = target.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename, which Windows refuses for a file still
    // open this way.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    CacheHeader header{};
    std::memcpy(header.magic, kMagic, 4);
    header.format = kFormat;
    header.detourVersion = DT_NAVMESH_VERSION;
    header.key = key;
    header.size = static_cast<std::uint64_t>(size);
    header.checksum = hashBytes(data, static_cast<std::size_t>(size), key);
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(reinterpret_cast<const char*>(data), size);
    // Flushing brings out errors of the buffered writes, such as a full disk, while the old target
    // is still untouched.
    if (!out.flush()) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace wf::nav
