// The Detour side of navigation: the mesh with its queries, and the crowd that walks it. Both live
// in this one file because the crowd reaches into the mesh's Detour objects.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cfloat>
#include <cmath>
#include <filesystem>

#include "engine/core/slot_map.h"
#include "engine/navigation/crowd.h"
#include "engine/navigation/navmesh.h"
#include "engine/navigation/navmesh_build.h"

namespace wf {

namespace {

// Detour objects come from Detour's own allocator, so each has to go back through its matching
// free function instead of delete.
struct MeshFree {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryFree {
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdFree {
  void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

// The first two size the scratch buffers below and are also passed to Detour as write limits, so a
// buffer and its limit must change together. A corner takes three floats.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
constexpr int kQueryNodes = 4096;

// Detour takes points as float[3]; this relies on Vec3 storing x, y and z one after the other.
const float* raw(const Vec3& v) {
  return &v.x;
}
float* raw(Vec3& v) {
  return &v.x;
}
Vec3 vec(const float* p) {
  return {p[0], p[1], p[2]};
}

}  // namespace

// Zero for a path with no corner or just one, since the loop starts at the second.
float NavPath::length() const {
  float total = 0;
  for (std::size_t i = 1; i < corners.size(); ++i)
    total += distance(corners[i - 1], corners[i]);
  return total;
}

// ---- mesh --------------------------------------------------------------------------------------

struct NavMesh::Impl {
  // Kept after the build because isOnMesh() and raycast() size their searches from the agent and
  // cell dimensions.
  NavBuildSettings settings;
  NavCacheOutcome outcome = NavCacheOutcome::NotUsed;
  // Declared before the query, which points into it: members are destroyed in reverse order, so
  // the query goes first.
  std::unique_ptr<dtNavMesh, MeshFree> mesh;
  // Queries keep scratch state, so the const query methods share this one (single-threaded).
  std::unique_ptr<dtNavMeshQuery, QueryFree> query;
  dtQueryFilter filter;
  Vec3 shift;  // mesh space = world space + shift
  // Scratch for findPath() and raycast(), allocated once and overwritten by each call. Results
  // must be copied out before the next query.
  std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPathPolys);
  std::vector<float> cornerVerts = std::vector<float>(kMaxCorners * 3);

  Vec3 toMesh(Vec3 world) const { return world + shift; }
  Vec3 toWorld(Vec3 meshPos) const { return meshPos - shift; }
  // The mesh is initialised from one block of data and so has a single tile. Callers still check
  // the header, which is null in an empty tile slot.
  const dtMeshTile* tile() const {
    const dtNavMesh* m = mesh.get();
    return m->getMaxTiles() > 0 ? m->getTile(0) : nullptr;
  }
};

namespace {

// Takes the built or cached bytes by value and returns null on failure, with the reason in `error`
// when the caller passed one.
std::unique_ptr<NavMesh::Impl> makeImpl(nav::NavData data, const NavBuildSettings& settings,
                                        std::string* error) {
  auto impl = std::make_unique<NavMesh::Impl>();
  impl->settings = settings;
  impl->mesh.reset(dtAllocNavMesh());
  impl->query.reset(dtAllocNavMeshQuery());
  if (!impl->mesh || !impl->query) {
    if (error) *error = "navigation mesh: out of memory";
    return nullptr;
  }
  // DT_TILE_FREE_DATA makes the mesh free the bytes, but only once init has accepted them. Until
  // then `data` owns them: releasing earlier would leak them on failure, and not releasing
  // afterwards would free them twice.
  if (dtStatusFailed(impl->mesh->init(data.bytes.get(), data.size, DT_TILE_FREE_DATA))) {
    if (error) *error = "navigation mesh: the tile data is not a valid mesh";
    return nullptr;
  }
  data.bytes.release();  // the mesh frees it now
  // The node count bounds a path search. When the nodes run out, Detour returns the best path
  // found so far and marks it partial.
  if (dtStatusFailed(impl->query->init(impl->mesh.get(), kQueryNodes))) {
    if (error) *error = "navigation mesh: could not set up queries";
    return nullptr;
  }
  // Detour lets a polygon through when it shares at least one flag with the include mask, so a
  // polygon whose flags are all zero is still left out.
  impl->filter.setIncludeFlags(0xffff);
  impl->filter.setExcludeFlags(0);
  return impl;
}

}  // namespace

NavMesh::NavMesh(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::~NavMesh() = default;

std::shared_ptr<NavMesh> NavMesh::build(const NavInput& input, const NavBuildSettings& settings,
                                        std::string* error) {
  nav::NavData data;
  if (!nav::buildNavData(input, settings, &data, error)) return nullptr;
  auto impl = makeImpl(std::move(data), settings, error);
  if (!impl) return nullptr;
  return std::make_shared<NavMesh>(Key{}, std::move(impl));
}

std::string NavMesh::cacheFileName(const NavInput& input, const NavBuildSettings& settings) {
  // The longest name is 8 + 16 + 4 = 28 characters plus the terminator, which fits in 40.
  char name[40];
  std::snprintf(name, sizeof(name), "navmesh-%016llx.bin",
                static_cast<unsigned long long>(nav::cacheKey(input, settings)));
  return name;
}

std::uint64_t NavMesh::inputKey(const NavInput& input, const NavBuildSettings& settings) {
  return nav::cacheKey(input, settings);
}

// Does not build as a fallback: an unreadable file, a key that readCache() turns down and data
// that Detour rejects all give null. The caller supplies the outcome to report, since only it
// knows where the file came from.
std::shared_ptr<NavMesh> NavMesh::loadFile(const std::string& path, std::uint64_t key,
                                           const NavBuildSettings& settings,
                                           NavCacheOutcome outcome) {
  nav::NavData data;
  if (!nav::readCache(path, key, &data)) return nullptr;
  auto impl = makeImpl(std::move(data), settings, nullptr);
  if (!impl) return nullptr;
  impl->outcome = outcome;
  return std::make_shared<NavMesh>(Key{}, std::move(impl));
}

// Writes the same key that inputKey() returns for this input and these settings, so loadFile() can
// be given that key later. No runtime mesh is created here.
bool NavMesh::bake(const NavInput& input, const NavBuildSettings& settings, const std::string& path,
                   std::string* error) {
  nav::NavData data;
  if (!nav::buildNavData(input, settings, &data, error)) return false;
  if (!nav::writeCache(path, nav::cacheKey(input, settings), data.bytes.get(), data.size)) {
    if (error) *error = "navigation mesh: cannot write " + path;
    return false;
  }
  return true;
}

bool NavMesh::fileKey(const std::string& path, std::uint64_t* key) {
  return nav::readCacheKey(path, key);
}

// Tries the cache file first and falls back to a full build, which then rewrites the file. A bad
// cache is not an error; cacheOutcome() tells which way the mesh came about. An empty cacheDir
// skips the cache altogether.
std::shared_ptr<NavMesh> NavMesh::buildOrLoad(const NavInput& input,
                                              const NavBuildSettings& settings,
                                              const std::string& cacheDir, std::string* error) {
  if (cacheDir.empty()) return build(input, settings, error);
  const std::uint64_t key = nav::cacheKey(input, settings);
  const std::string path =
      (std::filesystem::path(cacheDir) / cacheFileName(input, settings)).string();
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined counts as missing and
  // leads to a build.
  const bool existed = std::filesystem::exists(path, ec);
  if (existed) {
    nav::NavData cached;
    if (nav::readCache(path, key, &cached)) {
      // Data that reads well but fails to initialise falls through to the rebuild, which is why no
      // error string is passed.
      if (auto impl = makeImpl(std::move(cached), settings, nullptr)) {
        impl->outcome = NavCacheOutcome::Loaded;
        return std::make_shared<NavMesh>(Key{}, std::move(impl));
      }
    }
  }
  nav::NavData data;
  if (!nav::buildNavData(input, settings, &data, error)) return nullptr;
  // Must come before makeImpl(), which moves the bytes away. A failed write costs only the cache:
  // the mesh is still returned.
  const bool written = nav::writeCache(path, key, data.bytes.get(), data.size);
  auto impl = makeImpl(std::move(data), settings, error);
  if (!impl) return nullptr;
  impl->outcome = !written  ? NavCacheOutcome::BuiltWriteFailed
                  : existed ? NavCacheOutcome::RebuiltBadCache
                            : NavCacheOutcome::Built;
  return std::make_shared<NavMesh>(Key{}, std::move(impl));
}

const NavBuildSettings& NavMesh::settings() const {
  return impl_->settings;
}
NavCacheOutcome NavMesh::cacheOutcome() const {
  return impl_->outcome;
}

// Counts every polygon record of the tile, including off-mesh connections, which debugEdges()
// leaves out.
int NavMesh::polygonCount() const {
  const dtMeshTile* tile = impl_->tile();
  return tile && tile->header ? tile->header->polyCount : 0;
}

Vec3 NavMesh::boundsMin() const {
  const dtMeshTile* tile = impl_->tile();
  return tile && tile->header ? impl_->toWorld(vec(tile->header->bmin)) : Vec3{};
}

Vec3 NavMesh::boundsMax() const {
  const dtMeshTile* tile = impl_->tile();
  return tile && tile->header ? impl_->toWorld(vec(tile->header->bmax)) : Vec3{};
}

bool NavMesh::nearestPoint(Vec3 p, Vec3 halfExtents, Vec3* out) const {
  const Vec3 center = impl_->toMesh(p);
  dtPolyRef ref = 0;
  Vec3 nearest;
  if (!p.isFinite() || !halfExtents.isFinite()) return false;
  // Detour reports success even when the search box holds no polygon, so the zero reference has to
  // be tested as well. The extents are half sizes: {2, 4, 2} searches a box 4 wide, 8 high and 4
  // deep.
  if (dtStatusFailed(impl_->query->findNearestPoly(raw(center), raw(halfExtents), &impl_->filter,
                                                   &ref, raw(nearest))) ||
      ref == 0)
    return false;
  if (out) *out = impl_->toWorld(nearest);
  return true;
}

// Searches a box, then narrows it to a circle on the ground plane. With maxDistance 1, a nearest
// point 0.9 away in both x and z lies in the box but fails, as 0.81 + 0.81 = 1.62 exceeds 1.
// Height may differ by up to agentHeight.
bool NavMesh::isOnMesh(Vec3 p, float maxDistance) const {
  maxDistance = std::max(maxDistance, 0.01f);
  const Vec3 extents{maxDistance, impl_->settings.agentHeight, maxDistance};
  Vec3 nearest;
  if (!nearestPoint(p, extents, &nearest)) return false;
  const float dx = nearest.x - p.x, dz = nearest.z - p.z;
  return dx * dx + dz * dz <= maxDistance * maxDistance;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls a straight
// line through that chain to get the corners. An empty corner list means no path was found.
NavPath NavMesh::findPath(Vec3 from, Vec3 to, Vec3 searchExtents) const {
  NavPath path;
  Impl& m = *impl_;
  if (!from.isFinite() || !to.isFinite() || !searchExtents.isFinite()) return path;
  const Vec3 start = m.toMesh(from), goal = m.toMesh(to);
  dtPolyRef startRef = 0, endRef = 0;
  Vec3 startPt, endPt;
  m.query->findNearestPoly(raw(start), raw(searchExtents), &m.filter, &startRef, raw(startPt));
  m.query->findNearestPoly(raw(goal), raw(searchExtents), &m.filter, &endRef, raw(endPt));
  if (!startRef || !endRef) return path;
  int npolys = 0;
  const dtStatus status = m.query->findPath(startRef, endRef, raw(startPt), raw(endPt), &m.filter,
                                            m.polys.data(), &npolys, kMaxPathPolys);
  if (dtStatusFailed(status) || npolys == 0) return path;
  // When the goal cannot be reached, Detour still returns the chain that gets closest to it. The
  // path then ends at the point of the last polygon nearest the goal, because the goal itself lies
  // outside the chain.
  const bool reachesGoal = m.polys[npolys - 1] == endRef;
  Vec3 pathEnd = endPt;
  if (!reachesGoal)
    m.query->closestPointOnPoly(m.polys[npolys - 1], raw(endPt), raw(pathEnd), nullptr);
  int ncorners = 0;
  if (dtStatusFailed(m.query->findStraightPath(raw(startPt), raw(pathEnd), m.polys.data(), npolys,
                                               m.cornerVerts.data(), nullptr, nullptr, &ncorners,
                                               kMaxCorners)) ||
      ncorners == 0)
    return path;
  path.corners.reserve(static_cast<std::size_t>(ncorners));
  for (int i = 0; i < ncorners; ++i)
    path.corners.push_back(m.toWorld(vec(&m.cornerVerts[i * 3])));
  // Both tests have to pass: the chain must end in the goal's polygon and the search must not have
  // been marked partial.
  path.status = reachesGoal && !dtStatusDetail(status, DT_PARTIAL_RESULT) ? PathStatus::Complete
                                                                          : PathStatus::Partial;
  return path;
}

// Walks the segment across the mesh surface and returns true if no mesh border blocks it. A start
// that is not near the mesh counts as blocked at once, with the hit at `from`.
bool NavMesh::raycast(Vec3 from, Vec3 to, Vec3* hit) const {
  Impl& m = *impl_;
  const Vec3 start = m.toMesh(from), end = m.toMesh(to);
  // A start lying outside the mesh by up to the agent radius plus one cell along x or z is still
  // accepted and moved onto it.
  const Vec3 extents{m.settings.agentRadius + m.settings.cellSize, m.settings.agentHeight,
                     m.settings.agentRadius + m.settings.cellSize};
  dtPolyRef startRef = 0;
  Vec3 startPt;
  if (!from.isFinite() || !to.isFinite() ||
      dtStatusFailed(
          m.query->findNearestPoly(raw(start), raw(extents), &m.filter, &startRef, raw(startPt))) ||
      !startRef) {
    if (hit) *hit = from;
    return false;
  }
  float t = 0;
  Vec3 normal;
  int npath = 0;
  if (dtStatusFailed(m.query->raycast(startRef, raw(startPt), raw(end), &m.filter, &t, raw(normal),
                                      m.polys.data(), &npath, kMaxPathPolys))) {
    if (hit) *hit = from;
    return false;
  }
  if (t >= 1.0f) {  // FLT_MAX: the segment ends on the mesh
    if (hit) *hit = to;
    return true;
  }
  // `t` is the fraction of the way from the snapped start to the end. Detour casts on the ground
  // plane, so the height of the hit is interpolated between the two ends and not read from the
  // mesh surface.
  if (hit) *hit = m.toWorld(lerp(startPt, end, t));
  return false;
}

// Appends pairs of points, one pair per edge, without clearing `out`. A square polygon adds 8
// points, and an edge shared by two polygons is added twice.
void NavMesh::debugEdges(std::vector<Vec3>& out) const {
  const dtMeshTile* t = impl_->tile();
  if (!t || !t->header) return;
  for (int p = 0; p < t->header->polyCount; ++p) {
    const dtPoly& poly = t->polys[p];
    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
    for (int v = 0; v < poly.vertCount; ++v) {
      const float* a = &t->verts[poly.verts[v] * 3];
      // The modulo joins the last vertex back to the first.
      const float* b = &t->verts[poly.verts[(v + 1) % poly.vertCount] * 3];
      out.push_back(impl_->toWorld({a[0], a[1], a[2]}));
      out.push_back(impl_->toWorld({b[0], b[1], b[2]}));
    }
  }
}

void NavMesh::shiftOrigin(Vec3 offset) {
  // Only the conversion changes; the polygons stay where they are. After a shift of (100, 0, 0),
  // what was at world x = 100 is at x = 0, and 0 + 100 gives the same mesh x as before.
  impl_->shift += offset;
}
Vec3 NavMesh::originShift() const {
  return impl_->shift;
}

// ---- crowd -------------------------------------------------------------------------------------

namespace {

// Sampling presets of the avoidance solver, cheapest first (Low, Medium, Good, High).
struct AvoidancePreset {
  unsigned char divs, rings, depth;
};
// Indexed by quality minus one, because None has no preset. The order must match AvoidanceQuality.
constexpr AvoidancePreset kAvoidancePresets[] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};

struct Slot {
  int crowdIndex = -1;  // -1: not in the Detour crowd (disabled, or no mesh)
  AgentParams params;
  bool enabled = true;
  bool stopped = false;
  float brakeSpeed = FLT_MAX;  // speed cap while braking for the stopping distance
  // The top speed last handed to Detour. update() compares against it so that parameters are
  // pushed only when the speed changes; -1 matches no real speed.
  float appliedSpeed = -1;
  bool hasDestination = false;
  Vec3 destination;  // mesh space
  // Kept next to `destination` because snapping can move a target by metres; a repeated request
  // can only be recognised by comparing it with the raw one.
  Vec3 asked;        // mesh space: the destination as asked for, before it was put on the mesh
  // Out of date while the agent is in the Detour crowd, whose own position counts then; leave()
  // refreshes it.
  Vec3 position;     // mesh space, while not in the Detour crowd
  float yaw = 0;
};

// Brings an angle into -180..180 so that turns take the short way: from -170 to 170 the difference
// of 340 becomes -20.
float wrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

}  // namespace

struct Crowd::Impl {
  std::shared_ptr<NavMesh> mesh;
  CrowdSettings settings;
  std::unique_ptr<dtCrowd, CrowdFree> crowd;
  SlotMap<Slot, AgentTag> slots;
  // Disabled agents keep their slot but are not counted, so there can be more slots than
  // maxAgents.
  int enabledCount = 0;
  int capacity = 0;  // of the Detour crowd
  Vec3 ownShift;     // used only without a mesh
  mutable std::vector<float> corners = std::vector<float>(kMaxCorners * 3);

  // Read from the mesh on each use, so one shift of the mesh reaches every crowd that shares it.
  Vec3 shift() const { return mesh ? mesh->impl_->shift : ownShift; }

  std::unique_ptr<dtCrowd, CrowdFree> makeDetourCrowd(int agents) const {
    std::unique_ptr<dtCrowd, CrowdFree> made(dtAllocCrowd());
    if (!made || !made->init(agents, settings.maxAgentRadius, mesh->impl_->mesh.get()))
      return nullptr;
    for (int i = 0; i < 4; ++i) {
      // Starts from Detour's own values and replaces just the bias and the sampling pattern. Slots
      // 0 to 3 of the crowd's table are overwritten, and detourParams() picks among them.
      dtObstacleAvoidanceParams p = *made->getObstacleAvoidanceParams(0);
      p.velBias = 0.5f;
      p.adaptiveDivs = kAvoidancePresets[i].divs;
      p.adaptiveRings = kAvoidancePresets[i].rings;
      p.adaptiveDepth = kAvoidancePresets[i].depth;
      made->setObstacleAvoidanceParams(i, &p);
    }
    return made;
  }

  // Detour's crowd is sized once, so a full one is made again twice as large and every agent
  // carried across as it is: position, motion, and the path it walks (or its pending request).
  bool grow() {
    // With maxAgents 300 the sizes run 128, 256, 300; after that growing fails.
    const int next = std::min(settings.maxAgents, capacity * 2);
    if (next <= capacity) return false;
    auto bigger = makeDetourCrowd(next);
    if (!bigger) return false;
    for (Slot& s : slots) {
      if (s.crowdIndex < 0) continue;
      const dtCrowdAgent& from = *crowd->getAgent(s.crowdIndex);
      const int index = bigger->addAgent(from.npos, &from.params);
      // addAgent() starts a fresh agent and snaps it to the mesh, so the position and the motion
      // are copied over it afterwards. Without that, agents would stop dead whenever the crowd
      // grew.
      dtCrowdAgent& to = *bigger->getEditableAgent(index);
      dtVcopy(to.npos, from.npos);
      dtVcopy(to.vel, from.vel);
      dtVcopy(to.dvel, from.dvel);
      dtVcopy(to.nvel, from.nvel);
      to.desiredSpeed = from.desiredSpeed;
      to.state = from.state;
      to.topologyOptTime = from.topologyOptTime;
      to.targetReplanTime = from.targetReplanTime;
      // The index may change, but callers hold slot ids, which stay as they were.
      s.crowdIndex = index;
      if (from.targetState == DT_CROWDAGENT_TARGET_VALID) {
        to.corridor.setCorridor(from.corridor.getTarget(), from.corridor.getPath(),
                                from.corridor.getPathCount());
        to.partial = from.partial;
        to.targetRef = from.targetRef;
        dtVcopy(to.targetPos, from.targetPos);
        to.targetState = DT_CROWDAGENT_TARGET_VALID;
      } else if (from.targetState != DT_CROWDAGENT_TARGET_NONE) {
        // A path still being planned was the old crowd's work: ask the new one.
        bigger->requestMoveTarget(index, from.targetRef, from.targetPos);
      }
    }
    // The old crowd has to live until here, since the loop reads from it. A failure before the
    // loop leaves it in use.
    crowd = std::move(bigger);
    capacity = next;
    return true;
  }

  Slot* find(AgentId id) { return slots.get(id); }
  const Slot* find(AgentId id) const { return const_cast<Impl*>(this)->find(id); }

  // Null means the agent is outside the Detour crowd: disabled, or without a mesh. Don't keep the
  // pointer across enter(), since grow() may replace the crowd it points into.
  dtCrowdAgent* agent(const Slot& s) const {
    return s.crowdIndex >= 0 ? crowd->getEditableAgent(s.crowdIndex) : nullptr;
  }

  float effectiveSpeed(const Slot& s) const {
    return s.stopped ? 0.0f : std::clamp(s.params.speed, 0.0f, s.brakeSpeed);
  }

  // Turns the stored parameters into what Detour accepts. The slot keeps the values as the game
  // set them; limits are applied only here, so the getters return the unclamped ones.
  dtCrowdAgentParams detourParams(const Slot& s) const {
    dtCrowdAgentParams p{};
    // The crowd was set up for agents up to maxAgentRadius, so a wider one has to be cut down to
    // it.
    p.radius = std::clamp(s.params.radius, 0.0f, settings.maxAgentRadius);
    p.height = std::max(s.params.height, 0.01f);
    p.maxAcceleration = std::max(0.0f, s.params.acceleration);
    p.maxSpeed = effectiveSpeed(s);
    // Neighbours and walls are gathered within six radii (3 m for a person): enough to steer
    // around at running speed, and half the cost of the usual twelve with 100 agents.
    p.collisionQueryRange = std::max(p.radius, 0.1f) * 6.0f;
    // A radius of 0.5 gives 15 m. The floor of 0.1 keeps both ranges above zero for an agent with
    // no radius.
    p.pathOptimizationRange = std::max(p.radius, 0.1f) * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_SEPARATION;
    if (s.params.avoidance != AvoidanceQuality::None) {
      p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
      // Low (1) selects preset 0 and High (4) preset 3. None leaves the avoidance flag off, so the
      // type is not needed.
      p.obstacleAvoidanceType =
          static_cast<unsigned char>(static_cast<int>(s.params.avoidance) - 1);
    }
    return p;
  }

  // Does nothing for an agent outside the Detour crowd; enter() builds its parameters from the
  // slot later, so changes made in the meantime still count.
  void pushParams(Slot& s) {
    if (s.crowdIndex < 0) return;
    const dtCrowdAgentParams p = detourParams(s);
    s.appliedSpeed = p.maxSpeed;
    crowd->updateAgentParameters(s.crowdIndex, &p);
  }

  bool snap(Vec3 meshPos, dtPolyRef* ref, Vec3* nearest) const {
    *ref = 0;
    // Takes and returns mesh space. `nearest` is only meaningful when the result is true.
    if (!crowd || !meshPos.isFinite()) return false;
    crowd->getNavMeshQuery()->findNearestPoly(raw(meshPos), raw(settings.searchExtents),
                                              crowd->getFilter(0), ref, raw(*nearest));
    return *ref != 0;
  }

  // Puts the agent into the Detour crowd at its stored position and plans its destination again.
  bool enter(Slot& s) {
    if (!crowd) return true;  // no mesh: the agent is simply kept
    dtPolyRef ref = 0;
    Vec3 at = s.position;
    // If no mesh is near, the position stays as given and Detour takes the agent in with an
    // invalid state, which isOnMesh() reports.
    if (snap(s.position, &ref, &at)) s.position = at;
    const dtCrowdAgentParams p = detourParams(s);
    int index = crowd->addAgent(raw(s.position), &p);
    // A negative index means the crowd is full; it is enlarged and asked once more.
    if (index < 0 && grow()) index = crowd->addAgent(raw(s.position), &p);
    if (index < 0) return false;
    s.crowdIndex = index;
    s.appliedSpeed = p.maxSpeed;
    // The result is not passed on: an agent that cannot plan from here still enters, with its
    // destination remembered.
    if (s.hasDestination) request(s);
    return true;
  }

  void leave(Slot& s) {
    if (s.crowdIndex < 0) return;
    // Has to be read before removal, as the slot's own copy is old. The destination flag stays
    // set, so a later enter() plans the route again.
    s.position = vec(crowd->getAgent(s.crowdIndex)->npos);
    crowd->removeAgent(s.crowdIndex);
    s.crowdIndex = -1;
  }

  bool request(Slot& s) {
    dtCrowdAgent* ag = agent(s);
    // An agent off the mesh has no polygon to start from, so it cannot plan.
    if (!ag || ag->state == DT_CROWDAGENT_STATE_INVALID) return false;
    dtPolyRef ref = 0;
    Vec3 at;
    if (!snap(s.destination, &ref, &at)) return false;
    s.destination = at;
    // The old cap belonged to the end of the previous path and would hold the agent back at the
    // start of the new one.
    s.brakeSpeed = FLT_MAX;
    return crowd->requestMoveTarget(s.crowdIndex, ref, raw(at));
  }

  // Clears the current velocity together with the desired and adjusted ones, so the agent stands
  // at once instead of slowing down at its acceleration limit.
  static void halt(dtCrowdAgent* ag) {
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
  }

  // Path length to the end when the end is among the agent's look-ahead corners, else -1.
  static float lengthToEnd(const dtCrowdAgent* ag) {
    // Detour looks only a few corners ahead and flags the last one when it is the path's end.
    // Until then the remaining length is unknown here, and no braking is needed yet.
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->ncorners == 0 ||
        !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
      return -1;
    float length = 0;
    const float* from = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      length += dtVdist2D(from, &ag->cornerVerts[i * 3]);
      from = &ag->cornerVerts[i * 3];
    }
    return length;
  }

  // Brakes so as to come to rest at the stopping distance: the speed that the acceleration can
  // still take to zero over what is left.
  static float brakingSpeed(const dtCrowdAgent* ag, const AgentParams& p) {
    const float length = lengthToEnd(ag);
    if (length < 0) return FLT_MAX;
    const float left = length - p.stoppingDistance;
    if (left <= 0.01f) return 0;
    // From v² = 2·a·d. With acceleration 8 and 1 m left the cap is 4 m/s, which does not yet slow
    // an agent of speed 3.5; at 0.25 m left it is 2 m/s.
    return std::sqrt(2.0f * std::max(0.0f, p.acceleration) * left);
  }
};

Crowd::Crowd(std::shared_ptr<NavMesh> mesh, CrowdSettings settings)
    : impl_(std::make_unique<Impl>()) {
  Impl& c = *impl_;
  c.settings = settings;
  // Limited first because it is the upper bound of the next clamp, which needs a bound no lower
  // than 1.
  c.settings.maxAgents = std::max(1, settings.maxAgents);
  c.settings.initialCapacity = std::clamp(settings.initialCapacity, 1, c.settings.maxAgents);
  c.settings.maxAgentRadius = std::max(0.01f, settings.maxAgentRadius);
  c.mesh = std::move(mesh);
  if (!c.mesh) return;
  c.crowd = c.makeDetourCrowd(c.settings.initialCapacity);
  if (c.crowd) c.capacity = c.settings.initialCapacity;  // else a crowd without a mesh
}

Crowd::~Crowd() = default;

bool Crowd::hasMesh() const {
  return impl_->crowd != nullptr;
}
const CrowdSettings& Crowd::settings() const {
  return impl_->settings;
}

AgentId Crowd::addAgent(Vec3 position, const AgentParams& params) {
  Impl& c = *impl_;
  // Limits the enabled agents, not the slots, so disabled agents don't block new ones.
  if (c.enabledCount >= c.settings.maxAgents || !position.isFinite()) return {};
  AgentId id = c.slots.emplace();
  Slot& s = c.slots[id.index];
  s.params = params;
  s.position = position + c.shift();
  if (!c.enter(s)) {
    // The slot was made before entering, so it must be taken back or agentCount() would include an
    // agent nobody has an id for.
    c.slots.erase(id);
    return {};
  }
  ++c.enabledCount;
  return id;
}

void Crowd::removeAgent(AgentId id) {
  Impl& c = *impl_;
  Slot* s = c.find(id);
  if (!s) return;
  if (s->enabled) --c.enabledCount;
  c.leave(*s);
  c.slots.erase(id);
}

bool Crowd::isValid(AgentId id) const {
  return impl_->find(id) != nullptr;
}

int Crowd::agentCount() const {
  return static_cast<int>(impl_->slots.size());
}

int Crowd::capacity() const {
  // Without a Detour crowd nothing has to grow, so the only limit is maxAgents.
  return impl_->crowd ? impl_->capacity : impl_->settings.maxAgents;
}

void Crowd::update(float dt) {
  Impl& c = *impl_;
  // Written as a negation so that a NaN step is turned away along with zero and negative ones.
  if (!c.crowd || !(dt > 0)) return;
  for (Slot& s : c.slots) {
    dtCrowdAgent* ag = c.agent(s);
    if (!ag) continue;
    // Uses the corners found by the previous step, so the cap is worked out before the crowd
    // moves. The speed is pushed only when it differs from the last one applied.
    s.brakeSpeed = s.hasDestination && s.params.stoppingDistance > 0
                       ? Impl::brakingSpeed(ag, s.params)
                       : FLT_MAX;
    if (c.effectiveSpeed(s) != s.appliedSpeed) c.pushParams(s);
    if (s.stopped) Impl::halt(ag);
  }
  c.crowd->update(dt, nullptr);
  for (Slot& s : c.slots) {
    dtCrowdAgent* ag = c.agent(s);
    if (!ag) continue;
    // Halted again because the step may have given the agent a velocity, for instance from
    // neighbours pushing it; that would show in velocity() and turn its facing below.
    if (s.stopped) Impl::halt(ag);
    // Facing follows the travel direction at the agent's turn rate.
    const float vx = ag->vel[0], vz = ag->vel[2];
    // Below 0.01 m/s the direction is mostly noise, so the agent keeps its last facing.
    if (vx * vx + vz * vz > 1e-4f) {
      // x comes first so that 0 faces +z and 90 faces +x. At 120 degrees/s and a step of 0.02 s
      // the yaw moves by at most 2.4 degrees, and it lands exactly on the wanted angle once that
      // is within reach.
      const float want = std::atan2(vx, vz) * kRadToDeg;
      const float delta = wrapDegrees(want - s.yaw);
      const float step = std::max(0.0f, s.params.angularSpeed) * dt;
      s.yaw = std::abs(delta) <= step ? want : s.yaw + std::copysign(step, delta);
      s.yaw = wrapDegrees(s.yaw);
    }
  }
}

bool Crowd::setDestination(AgentId id, Vec3 target) {
  Impl& c = *impl_;
  Slot* s = c.find(id);
  // A disabled agent or one without a mesh is refused, as it has no Detour agent to plan for.
  if (!s || !c.agent(*s) || !target.isFinite()) return false;
  const Vec3 wanted = target + c.shift();
  // Asked again for the destination it is already going to (a script that sets it every frame):
  // the plan stands. Asking again restarts the search, and a path longer than one frame's share
  // of it would be started over for ever, the agent wandering after each partial one.
  const unsigned char state = c.agent(*s)->targetState;
  // The comparison uses the raw target. When the earlier plan failed or is gone, the same target
  // is requested afresh.
  if (s->hasDestination && distance(wanted, s->asked) < 0.01f &&
      state != DT_CROWDAGENT_TARGET_NONE && state != DT_CROWDAGENT_TARGET_FAILED)
    return true;
  // request() works on the slot directly; the copy puts it back on failure, so the agent keeps its
  // earlier destination.
  const Slot before = *s;
  s->destination = wanted;
  if (!c.request(*s)) {
    *s = before;
    return false;
  }
  s->asked = wanted;
  s->hasDestination = true;
  return true;
}

void Crowd::resetPath(AgentId id) {
  Impl& c = *impl_;
  Slot* s = c.find(id);
  if (!s) return;
  // Cleared for a disabled agent too, so that enabling it later does not bring the old route back.
  s->hasDestination = false;
  s->brakeSpeed = FLT_MAX;
  if (s->crowdIndex >= 0) c.crowd->resetMoveTarget(s->crowdIndex);
}

bool Crowd::hasDestination(AgentId id) const {
  const Slot* s = impl_->find(id);
  return s && s->hasDestination;
}

Vec3 Crowd::destination(AgentId id) const {
  const Slot* s = impl_->find(id);
  return s && s->hasDestination ? s->destination - impl_->shift() : position(id);
}

bool Crowd::hasPath(AgentId id) const {
  const Slot* s = impl_->find(id);
  const dtCrowdAgent* ag = s ? impl_->agent(*s) : nullptr;
  if (!ag || !s->hasDestination) return false;
  // The two waiting states count here and in pathPending(): Detour already gives the agent a
  // provisional path to walk while the full one is being planned. A request not yet looked at
  // counts only as pending.
  return ag->targetState == DT_CROWDAGENT_TARGET_VALID ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool Crowd::pathPending(AgentId id) const {
  const Slot* s = impl_->find(id);
  const dtCrowdAgent* ag = s ? impl_->agent(*s) : nullptr;
  if (!ag || !s->hasDestination) return false;
  return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool Crowd::isPathPartial(AgentId id) const {
  const Slot* s = impl_->find(id);
  const dtCrowdAgent* ag = s ? impl_->agent(*s) : nullptr;
  if (!ag || !s->hasDestination || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return false;
  // Partial either because Detour said so or because the corridor ends in a polygon other than the
  // target's.
  return ag->partial || ag->corridor.getLastPoly() != ag->targetRef;
}

float Crowd::remainingDistance(AgentId id) const {
  const Impl& c = *impl_;
  const Slot* s = c.find(id);
  if (!s || !s->hasDestination) return 0;
  const dtCrowdAgent* ag = c.agent(*s);
  // Both points are in mesh space, so no conversion is needed for the distance.
  if (!ag) return distance(s->position, s->destination);
  if (!hasPath(id) || ag->corridor.getPathCount() == 0)
    return dtVdist(ag->npos, raw(s->destination));
  int n = 0;
  // The corridor is only a chain of polygons, so its corners are worked out on each call, into a
  // shared buffer. The first corner is the agent's own position and adds about nothing.
  c.crowd->getNavMeshQuery()->findStraightPath(ag->npos, ag->corridor.getTarget(),
                                               ag->corridor.getPath(), ag->corridor.getPathCount(),
                                               c.corners.data(), nullptr, nullptr, &n, kMaxCorners);
  float length = 0;
  const float* from = ag->npos;
  for (int i = 0; i < n; ++i) {
    length += dtVdist(from, &c.corners[i * 3]);
    from = &c.corners[i * 3];
  }
  // A full buffer may have cut the path short; the rest is then estimated as a straight line to
  // the target.
  if (n == kMaxCorners) length += dtVdist(from, ag->corridor.getTarget());
  return length;
}

Vec3 Crowd::steeringTarget(AgentId id) const {
  const Slot* s = impl_->find(id);
  const dtCrowdAgent* ag = s ? impl_->agent(*s) : nullptr;
  if (ag && s->hasDestination && ag->ncorners > 0) return vec(ag->cornerVerts) - impl_->shift();
  return position(id);
}

void Crowd::setStopped(AgentId id, bool stopped) {
  Impl& c = *impl_;
  Slot* s = c.find(id);
  if (!s || s->stopped == stopped) return;
  s->stopped = stopped;
  // Sets the top speed to zero but leaves the move request alone, so planning goes on while the
  // agent stands. The halt that follows makes velocity() read zero before the next update().
  c.pushParams(*s);
  if (dtCrowdAgent* ag = c.agent(*s); ag && stopped) Impl::halt(ag);
}

bool Crowd::isStopped(AgentId id) const {
  const Slot* s = impl_->find(id);
  return s && s->stopped;
}

// Setters share one shape: change the parameter and hand the agent its new settings.
#define WF_AGENT_PARAM(Setter, Getter, Type, field)   \
  void Crowd::Setter(AgentId id, Type value) {        \
    Slot* s = impl_->find(id);                        \
    if (!s) return;                                   \
    s->params.field = value;                          \
    impl_->pushParams(*s);                            \
  }                                                   \
  Type Crowd::Getter(AgentId id) const {              \
    const Slot* s = impl_->find(id);                  \
    return s ? s->params.field : AgentParams{}.field; \
  }

// For an id that is no longer valid, each getter returns the AgentParams default, such as 3.5 for
// speed. A radius of 5 under a maxAgentRadius of 1 reads back as 5, while Detour is given 1.
WF_AGENT_PARAM(setSpeed, speed, float, speed)
WF_AGENT_PARAM(setAcceleration, acceleration, float, acceleration)
WF_AGENT_PARAM(setAngularSpeed, angularSpeed, float, angularSpeed)
WF_AGENT_PARAM(setStoppingDistance, stoppingDistance, float, stoppingDistance)
WF_AGENT_PARAM(setRadius, radius, float, radius)
WF_AGENT_PARAM(setHeight, height, float, height)
WF_AGENT_PARAM(setAvoidance, avoidance, AvoidanceQuality, avoidance)
#undef WF_AGENT_PARAM

bool Crowd::setEnabled(AgentId id, bool enabled) {
  Impl& c = *impl_;
  Slot* s = c.find(id);
  if (!s) return false;
  if (s->enabled == enabled) return true;
  if (enabled) {
    // The flag is set only after entering succeeds, so a refused agent stays disabled and
    // uncounted.
    if (c.enabledCount >= c.settings.maxAgents || !c.enter(*s)) return false;
    ++c.enabledCount;
  } else {
    c.leave(*s);
    --c.enabledCount;
  }
  s->enabled = enabled;
  return true;
}

bool Crowd::isEnabled(AgentId id) const {
  const Slot* s = impl_->find(id);
  return s && s->enabled;
}

bool Crowd::warp(AgentId id, Vec3 position) {
  Impl& c = *impl_;
  Slot* s = c.find(id);
  if (!s || !position.isFinite()) return false;
  const bool inCrowd = s->crowdIndex >= 0;
  // Leaving and entering again drops the old corridor and plans from the new place. It must come
  // before the new position is stored, because leave() overwrites that field. The place just freed
  // means the crowd need not grow.
  c.leave(*s);
  s->position = position + c.shift();
  if (inCrowd) c.enter(*s);
  dtPolyRef ref = 0;
  Vec3 at;
  // Looks the position up again so that a disabled agent gets an answer too; with no mesh the
  // result is false.
  return c.snap(s->position, &ref, &at);
}

bool Crowd::isOnMesh(AgentId id) const {
  const Slot* s = impl_->find(id);
  if (!s || !impl_->crowd) return false;
  // In the crowd, Detour's own state decides; a disabled agent is checked by searching around its
  // stored position.
  if (const dtCrowdAgent* ag = impl_->agent(*s)) return ag->state != DT_CROWDAGENT_STATE_INVALID;
  dtPolyRef ref = 0;
  Vec3 at;
  return impl_->snap(s->position, &ref, &at);
}

Vec3 Crowd::position(AgentId id) const {
  const Slot* s = impl_->find(id);
  if (!s) return {};
  const dtCrowdAgent* ag = impl_->agent(*s);
  return (ag ? vec(ag->npos) : s->position) - impl_->shift();
}

Vec3 Crowd::velocity(AgentId id) const {
  const Slot* s = impl_->find(id);
  const dtCrowdAgent* ag = s ? impl_->agent(*s) : nullptr;
  // No origin shift is applied, since a velocity does not depend on where the origin is.
  return ag ? vec(ag->vel) : Vec3{};
}

float Crowd::facingYaw(AgentId id) const {
  const Slot* s = impl_->find(id);
  return s ? s->yaw : 0.0f;
}

void Crowd::setFacingYaw(AgentId id, float degrees) {
  // Non-finite angles are ignored; a NaN would stay in the yaw, as later turns start from it.
  if (Slot* s = impl_->find(id); s && std::isfinite(degrees)) s->yaw = wrapDegrees(degrees);
}

// No agent is touched: positions and destinations are held in mesh space, and only the conversion
// to world space moves.
void Crowd::shiftOrigin(Vec3 offset) {
  if (impl_->mesh)
    impl_->mesh->shiftOrigin(offset);
  else
    impl_->ownShift += offset;
}

}  // namespace wf
