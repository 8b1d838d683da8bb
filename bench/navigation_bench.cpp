// Navigation server against the same work done directly on Recast/Detour: crowd update with 100
// agents re-targeted every second, mesh build of a 200 m level with 500 boxes, and a cached
// restart. Each case runs our layer and the raw calls alternately in the same loop, so that load
// from elsewhere on the machine hits both alike; the counters give both times and the ratio.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/navigation/crowd.h"
#include "engine/navigation/navmesh.h"
#include "engine/navigation/navmesh_build.h"

namespace {

using wf::Vec3;
namespace fs = std::filesystem;

constexpr int kAgents = 100;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kRetargetFrames = 60;  // every second

// Deterministic numbers, so both sides get the same level and the same orders.
struct Lcg {
  std::uint32_t state;
  float next01() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next01(); }
};

void addQuad(wf::NavInput& in, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const int base = static_cast<int>(in.vertices.size());
  in.vertices.insert(in.vertices.end(), {a, b, c, d});
  in.triangles.insert(in.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

void addBox(wf::NavInput& in, Vec3 lo, Vec3 hi) {
  const int base = static_cast<int>(in.vertices.size());
  for (int i = 0; i < 8; ++i)
    in.vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  const int faces[12][3] = {{0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2},
                            {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
  for (const auto& f : faces)
    for (int v : f)
      in.triangles.push_back(base + v);
}

// 200 m x 200 m ground in 10 m quads, with static 2 x 3 x 2 m boxes.
wf::NavInput level(int boxes) {
  wf::NavInput in;
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 20; ++z) {
      const float x0 = -100.0f + 10.0f * x, z0 = -100.0f + 10.0f * z;
      addQuad(in, {x0, 0, z0}, {x0 + 10, 0, z0}, {x0 + 10, 0, z0 + 10}, {x0, 0, z0 + 10});
    }
  Lcg rng{12345};
  for (int i = 0; i < boxes; ++i) {
    const float x = rng.range(-97, 97), z = rng.range(-97, 97);
    addBox(in, {x - 1, 0, z - 1}, {x + 1, 3, z + 1});
  }
  return in;
}

const wf::NavBuildSettings kSettings{};  // 0.3 m cells, 0.5 m radius, 2 m height

const wf::NavInput& level500() {
  static const wf::NavInput in = level(500);
  return in;
}

// ---- the raw side: Recast and Detour called directly, with the same configuration ---------------

struct RawMesh {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  ~RawMesh() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

bool rawBuildData(const wf::NavInput& input, const wf::NavBuildSettings& s, unsigned char** data,
                  int* size) {
  const float* verts = &input.vertices[0].x;
  const int nverts = static_cast<int>(input.vertices.size());
  const int* tris = input.triangles.data();
  const int ntris = static_cast<int>(input.triangles.size() / 3);
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (cfg.cs * cfg.cs));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  rcContext ctx(false);
  rcHeightfield* solid = rcAllocHeightfield();
  rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
  rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *solid, cfg.walkableClimb);
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
  rcFreeHeightField(solid);
  rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
  rcBuildDistanceField(&ctx, *chf);
  rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
  rcContourSet* cset = rcAllocContourSet();
  rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
  rcPolyMesh* pmesh = rcAllocPolyMesh();
  rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
  rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
  rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
  rcFreeCompactHeightfield(chf);
  rcFreeContourSet(cset);
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = 1;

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
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  const bool ok = dtCreateNavMeshData(&params, data, size);
  rcFreePolyMesh(pmesh);
  rcFreePolyMeshDetail(dmesh);
  return ok;
}

std::unique_ptr<RawMesh> rawMesh(unsigned char* data, int size) {
  auto m = std::make_unique<RawMesh>();
  m->mesh = dtAllocNavMesh();
  m->mesh->init(data, size, DT_TILE_FREE_DATA);
  m->query = dtAllocNavMeshQuery();
  m->query->init(m->mesh, 4096);
  return m;
}

std::unique_ptr<RawMesh> rawBuild(const wf::NavInput& input) {
  unsigned char* data = nullptr;
  int size = 0;
  if (!rawBuildData(input, kSettings, &data, &size)) return nullptr;
  return rawMesh(data, size);
}

// ---- paired timing -----------------------------------------------------------------------------

struct Side {
  const char* name;
  std::function<void()> step;
};

// One benchmark iteration runs one step of every side; each side is timed on its own.
void runPaired(benchmark::State& state, const std::vector<Side>& sides) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> total(sides.size(), 0.0);
  std::size_t first = 0;
  for (auto _ : state) {
    // The side that runs first finds the caches full of the other's data; rotate who that is.
    for (std::size_t k = 0; k < sides.size(); ++k) {
      const std::size_t i = (first + k) % sides.size();
      const auto t0 = Clock::now();
      sides[i].step();
      total[i] += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    first = (first + 1) % sides.size();
  }
  const double n = static_cast<double>(state.iterations());
  for (std::size_t i = 0; i < sides.size(); ++i)
    state.counters[std::string(sides[i].name) + "_ms"] = total[i] / n;
  for (std::size_t i = 1; i < sides.size(); ++i)
    state.counters[std::string("ratio_vs_") + sides[i].name] = total[0] / total[i];
}

// ---- (b) build and cached restart --------------------------------------------------------------

void Build(benchmark::State& state) {
  runPaired(state, {{"ours",
                     [] {
                       auto mesh = wf::NavMesh::build(level500(), kSettings);
                       if (!mesh) std::abort();
                       benchmark::DoNotOptimize(mesh);
                     }},
                    {"raw", [] {
                       auto mesh = rawBuild(level500());
                       benchmark::DoNotOptimize(mesh);
                     }}});
}

fs::path cacheDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "wf_navigation_bench_cache";
    fs::remove_all(d);
    wf::NavMesh::buildOrLoad(level500(), kSettings, d.string());  // writes the file
    return d;
  }();
  return dir;
}

constexpr std::size_t kCacheHeader = 40;

// Raw restart: read the tile from the file and hand it to Detour. With `checked`, it first does
// what any safe restart must: key the file by the input and verify the data's checksum.
void rawRestart(bool checked) {
  const fs::path file = cacheDir() / wf::NavMesh::cacheFileName(level500(), kSettings);
  std::uint64_t key = 0;
  if (checked) key = wf::nav::cacheKey(level500(), kSettings);
  std::ifstream in(file, std::ios::binary);
  const auto size = static_cast<int>(fs::file_size(file) - kCacheHeader);
  char header[kCacheHeader];
  in.read(header, kCacheHeader);
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
  in.read(reinterpret_cast<char*>(data), size);
  if (checked) {
    std::uint64_t stored = 0;
    std::memcpy(&stored, header + 32, 8);
    if (wf::nav::hashBytes(data, static_cast<std::size_t>(size), key) != stored) std::abort();
  }
  auto mesh = rawMesh(data, size);
  benchmark::DoNotOptimize(mesh);
}

void CachedRestart(benchmark::State& state) {
  const std::string dir = cacheDir().string();
  runPaired(state, {{"ours",
                     [&] {
                       auto mesh = wf::NavMesh::buildOrLoad(level500(), kSettings, dir);
                       if (!mesh || mesh->cacheOutcome() != wf::NavCacheOutcome::Loaded)
                         std::abort();
                       benchmark::DoNotOptimize(mesh);
                     }},
                    {"raw", [] { rawRestart(true); }},
                    {"raw_unchecked", [] { rawRestart(false); }}});
}

// ---- (a) crowd update --------------------------------------------------------------------------

const float kPlacementExtents[3] = {2, 4, 2};

struct Orders {
  std::vector<Vec3> starts;
  std::vector<Vec3> targets;  // kAgents per re-targeting round
  explicit Orders(int rounds) {
    Lcg rng{777};
    for (int i = 0; i < kAgents; ++i)
      starts.push_back({rng.range(-95, 95), 0, rng.range(-95, 95)});
    for (int i = 0; i < rounds * kAgents; ++i)
      targets.push_back({rng.range(-95, 95), 0, rng.range(-95, 95)});
  }
};
constexpr int kRounds = 64;

const Orders& orders() {
  static const Orders o(kRounds);
  return o;
}

const Vec3& targetFor(int frame, int agent) {
  const int round = (frame / kRetargetFrames) % kRounds;
  return orders().targets[static_cast<std::size_t>(round * kAgents + agent)];
}

struct OurCrowd {
  std::shared_ptr<wf::NavMesh> mesh = wf::NavMesh::build(level500(), kSettings);
  std::unique_ptr<wf::Crowd> crowd;
  std::vector<wf::AgentId> ids;
  int frame = 0;
  explicit OurCrowd(wf::AvoidanceQuality quality) {
    crowd = std::make_unique<wf::Crowd>(mesh);
    wf::AgentParams params;
    params.avoidance = quality;
    for (const Vec3& p : orders().starts)
      ids.push_back(crowd->addAgent(p, params));
  }
  void step() {
    if (frame % kRetargetFrames == 0)
      for (int i = 0; i < kAgents; ++i)
        crowd->setDestination(ids[i], targetFor(frame, i));
    crowd->update(kDt);
    ++frame;
  }
};

// The same agents, orders and settings on dtCrowd directly.
struct RawCrowd {
  std::unique_ptr<RawMesh> mesh = rawBuild(level500());
  dtCrowd* crowd = dtAllocCrowd();
  std::vector<int> agents;
  int frame = 0;
  explicit RawCrowd(int quality) {
    crowd->init(128, 1.0f, mesh->mesh);
    const unsigned char presets[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
      dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
      p.velBias = 0.5f;
      p.adaptiveDivs = presets[i][0];
      p.adaptiveRings = presets[i][1];
      p.adaptiveDepth = presets[i][2];
      crowd->setObstacleAvoidanceParams(i, &p);
    }
    dtCrowdAgentParams ap{};
    ap.radius = 0.5f;
    ap.height = 2.0f;
    ap.maxAcceleration = 8.0f;
    ap.maxSpeed = 3.5f;
    ap.collisionQueryRange = ap.radius * 6.0f;
    ap.pathOptimizationRange = ap.radius * 30.0f;
    ap.separationWeight = 2.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                     DT_CROWD_SEPARATION;
    if (quality > 0) {
      ap.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
      ap.obstacleAvoidanceType = static_cast<unsigned char>(quality - 1);
    }
    for (const Vec3& p : orders().starts) {
      dtPolyRef ref = 0;
      float at[3];
      crowd->getNavMeshQuery()->findNearestPoly(&p.x, kPlacementExtents, crowd->getFilter(0), &ref,
                                                at);
      agents.push_back(crowd->addAgent(ref ? at : &p.x, &ap));
    }
  }
  ~RawCrowd() { dtFreeCrowd(crowd); }
  void step() {
    if (frame % kRetargetFrames == 0)
      for (int i = 0; i < kAgents; ++i) {
        dtPolyRef ref = 0;
        float at[3];
        crowd->getNavMeshQuery()->findNearestPoly(&targetFor(frame, i).x, kPlacementExtents,
                                                  crowd->getFilter(0), &ref, at);
        if (ref) crowd->requestMoveTarget(agents[static_cast<std::size_t>(i)], ref, at);
      }
    crowd->update(kDt, nullptr);
    ++frame;
  }
};

void CrowdUpdate(benchmark::State& state) {
  const int quality = static_cast<int>(state.range(0));
  OurCrowd ours(static_cast<wf::AvoidanceQuality>(quality));
  RawCrowd raw(quality);
  runPaired(state, {{"ours", [&] { ours.step(); }}, {"raw", [&] { raw.step(); }}});
}

}  // namespace

// Avoidance quality: 0 none, 1 low (the default), 2 medium, 3 good, 4 high.
BENCHMARK(CrowdUpdate)->DenseRange(0, 4)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(Build)->MinTime(4.0)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedRestart)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
