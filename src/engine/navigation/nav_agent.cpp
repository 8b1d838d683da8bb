/*
 * Keeps a walkable mesh and a crowd simulation in step with the scene's NavMeshAgent components.
 * Static collider triangles are gathered into one input, a mesh is loaded or built from it, and a
 * new Crowd is made on that mesh, which agents join through idOf(). Per frame, update() carries
 * game-side moves and tuning into the crowd, steps it, and writes positions and headings back.
 * Shared state is crowdSerial_, which ties an agent's id to the present crowd, and
 * writtenVersion_, which tells this code's transform writes from others. After a scene change the
 * build waits for settle(), which setDestination(), warp() and the queries also call.
 */
#include "engine/navigation/nav_agent.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"

namespace wf {

namespace {

// Non-owning. The latest system constructed sets it, and its destructor clears it only if it still
// points there.
NavigationSystem* g_nav = nullptr;

Crowd* crowd() {
  return g_nav ? &g_nav->crowd() : nullptr;
}

// Appends a collider's triangles in world space, wound so that floors face up.
void addBox(const Transform& t, const ColliderDesc& d, NavInput& in) {
  // Face indices count from this box's own first corner, so they are offset by what earlier
  // colliders added: after one box, base is 8 and corner 2 becomes 14 - 4 = 10.
  int base = static_cast<int>(in.vertices.size());
  Vec3 h = d.size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    in.vertices.push_back(t.position() + t.rotation() * (d.centre + local));
  }
  // Corners: bit 0 = +x, bit 1 = +y, bit 2 = +z. Each face wound outward.
  static const int kFaces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4},
                                    {1, 3, 7}, {1, 7, 5}, {0, 4, 6}, {0, 6, 2},
                                    {4, 5, 7}, {4, 7, 6}, {0, 2, 3}, {0, 3, 1}};
  for (const auto& f : kFaces)
    for (int k : f)
      in.triangles.push_back(base + k);
}

// The mesh's indices are shifted by base as in addBox, but their winding is kept as the collider
// gives it.
void addMesh(const Transform& t, const ColliderDesc& d, NavInput& in) {
  int base = static_cast<int>(in.vertices.size());
  for (Vec3 v : d.vertices)
    in.vertices.push_back(t.position() + t.rotation() * (d.centre + v));
  for (uint32_t i : d.indices)
    in.triangles.push_back(base + static_cast<int>(i));
}

void addTerrain(const Transform& t, const ColliderDesc& d, NavInput& in) {
  int base = static_cast<int>(in.vertices.size());
  int nx = d.samplesX, nz = d.samplesZ;
  // A grid needs two samples each way to have a cell; this also keeps nx - 1 and nz - 1 below from
  // being zero. Nothing has been appended yet, so leaving here is harmless to the input.
  if (nx < 2 || nz < 2) return;
  for (int z = 0; z < nz; ++z) {
    for (int x = 0; x < nx; ++x) {
      // Samples are stored row by row along x, and size.y scales the heights. With 5 samples over
      // size.x = 8, x = 2 lands at 8 * 2 / 4 = 4.
      Vec3 local{d.size.x * x / (nx - 1), d.heights[std::size_t(z) * nx + x] * d.size.y,
                 d.size.z * z / (nz - 1)};
      in.vertices.push_back(t.position() + t.rotation() * (d.centre + local));
    }
  }
  for (int z = 0; z + 1 < nz; ++z) {
    for (int x = 0; x + 1 < nx; ++x) {
      // With nx = 3 and base = 0, the first cell has corners 0, 1, 3 and 4 and gives triangles
      // 0,3,4 and 0,4,1. Going along z before x is what turns the faces up.
      int i00 = base + z * nx + x, i10 = i00 + 1, i01 = i00 + nx, i11 = i01 + 1;
      in.triangles.insert(in.triangles.end(), {i00, i01, i11, i00, i11, i10});
    }
  }
}

}  // namespace

// ---- NavMeshSettings ---------------------------------------------------------------------------

NavBuildSettings NavMeshSettings::buildSettings() const {
  NavBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.agentClimb = agentClimb;
  s.maxSlope = agentMaxSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  return s;
}

// ---- NavMeshAgent ------------------------------------------------------------------------------

AgentParams NavMeshAgent::params() const {
  AgentParams p;
  p.radius = radius;
  p.height = height;
  p.speed = speed;
  p.acceleration = acceleration;
  p.angularSpeed = angularSpeed;
  p.stoppingDistance = stoppingDistance;
  // The field is a plain int, so it is clamped before the cast: 7 becomes 4 and -1 becomes 0.
  p.avoidance = static_cast<AvoidanceQuality>(std::clamp(avoidance, 0, 4));
  return p;
}

// Without a system nothing is lost: rebuildNavMesh() later searches the world for agents that are
// not on its list yet.
void NavMeshAgent::onEnable() {
  if (g_nav) g_nav->agentEnabled(*this);
}
void NavMeshAgent::onDisable() {
  if (g_nav) g_nav->agentDisabled(*this);
}
void NavMeshAgent::onDestroy() {
  if (g_nav) g_nav->agentDestroyed(*this);
}

bool NavMeshAgent::setDestination(Vec3 target) {
  if (!target.isFinite()) return false;
  // Stored before the system is asked, so that idOf() can hand the target to the crowd whenever
  // the agent joins one. A false result can therefore still leave a remembered destination.
  destination = target;
  hasDestination_ = true;
  if (!g_nav) return false;
  // A due build replaces the crowd and with it the ids, so settle() has to come before idOf().
  g_nav->settle();
  AgentId id = g_nav->idOf(*this);
  return id && g_nav->crowd().setDestination(id, target);
}

// The position is read once, at the call; the agent does not follow the object if it moves
// afterwards.
void NavMeshAgent::setDestinationObject(ObjectHandle target) {
  if (SceneObject* o = target.get()) setDestination(o->transform().position());
}

void NavMeshAgent::resetPath() {
  // Without this the next rebuild would give the agent its old destination again through idOf().
  hasDestination_ = false;
  if (Crowd* c = crowd()) c->resetPath(agent_);
}

bool NavMeshAgent::isStopped() const {
  return stopped;
}

void NavMeshAgent::setStopped(bool s) {
  // The field outlives the crowd: idOf() applies it again when the agent is added to a new one.
  stopped = s;
  if (Crowd* c = crowd()) c->setStopped(agent_, s);
}

float NavMeshAgent::remainingDistance() const {
  Crowd* c = crowd();
  return c ? c->remainingDistance(agent_) : 0;
}
bool NavMeshAgent::hasPath() const {
  Crowd* c = crowd();
  return c && c->hasPath(agent_);
}
bool NavMeshAgent::pathPending() const {
  Crowd* c = crowd();
  return c && c->pathPending(agent_);
}
bool NavMeshAgent::isPathPartial() const {
  Crowd* c = crowd();
  return c && c->isPathPartial(agent_);
}
bool NavMeshAgent::isOnNavMesh() const {
  Crowd* c = crowd();
  return c && c->isValid(agent_) && c->isOnMesh(agent_);
}
bool NavMeshAgent::warp(Vec3 position) {
  if (!g_nav || !position.isFinite()) return false;
  g_nav->settle();
  AgentId id = g_nav->idOf(*this);
  bool ok = id && g_nav->crowd().warp(id, position);
  // On success the object takes the position the crowd settled on, which may differ from the one
  // asked for; otherwise it goes exactly where the caller said.
  transform().setPosition(ok ? g_nav->crowd().position(id) : position);
  // Read after the write, so that update() does not take this move for one by game code and warp a
  // second time.
  writtenVersion_ = transform().version();
  onNavMesh = isOnNavMesh();
  return ok;
}
Vec3 NavMeshAgent::velocity() const {
  Crowd* c = crowd();
  return c ? c->velocity(agent_) : Vec3{};
}
Vec3 NavMeshAgent::steeringTarget() const {
  Crowd* c = crowd();
  return c && c->isValid(agent_) ? c->steeringTarget(agent_) : transform().position();
}
Vec3 NavMeshAgent::currentDestination() const {
  Crowd* c = crowd();
  // While the crowd holds no destination for the agent, the last one requested is reported from
  // the component's field.
  return c && c->hasDestination(agent_) ? c->destination(agent_) : destination;
}

void NavMeshAgent::setSpeed(float s) {
  speed = s;
  if (Crowd* c = crowd()) c->setSpeed(agent_, s);
}
void NavMeshAgent::setAcceleration(float a) {
  acceleration = a;
  if (Crowd* c = crowd()) c->setAcceleration(agent_, a);
}
void NavMeshAgent::setAngularSpeed(float degreesPerSecond) {
  angularSpeed = degreesPerSecond;
  if (Crowd* c = crowd()) c->setAngularSpeed(agent_, degreesPerSecond);
}
void NavMeshAgent::setStoppingDistance(float d) {
  stoppingDistance = d;
  if (Crowd* c = crowd()) c->setStoppingDistance(agent_, d);
}

// ---- NavigationSystem --------------------------------------------------------------------------

NavigationSystem::NavigationSystem(World& world, std::string cacheDir, std::string bakedDir)
    : world_(&world),
      cacheDir_(std::move(cacheDir)),
      bakedDir_(std::move(bakedDir)),
      crowd_(std::make_unique<Crowd>(nullptr)) {
  // The crowd starts without a mesh, so crowd_ is never null and callers need not check it.
  g_nav = this;
  connectPhysics();
}

NavigationSystem::~NavigationSystem() {
  if (PhysicsSystem* p = physicsWorld(); p && physicsConnected_) p->removeListeners(this);
  if (g_nav == this) g_nav = nullptr;
}

NavigationSystem* NavigationSystem::current() {
  return g_nav;
}

// Called from the constructor and again from each rebuild, so a physics system that appears later
// is still picked up. The flag keeps the listeners from being registered twice.
void NavigationSystem::connectPhysics() {
  PhysicsSystem* p = physicsWorld();
  if (!p || physicsConnected_) return;
  physicsConnected_ = true;
  p->addOriginShiftListener(this, [this](Vec3 offset) { shiftOrigin(offset); });
  p->addDebugLineSource(this, [this](std::vector<DebugLine>& out) { collectDebugLines(out); });
}

NavCacheOutcome NavigationSystem::lastCacheOutcome() const {
  return mesh_ ? mesh_->cacheOutcome() : NavCacheOutcome::NotUsed;
}

void NavigationSystem::afterSceneChange() {
  // The old scene's mesh is gone with it. The new one is made once the scene has run a frame:
  // the gameplay scene spawns its level in a start hook, a frame after the load.
  mesh_.reset();
  crowd_ = std::make_unique<Crowd>(nullptr);
  // Agents may still hold ids from the crowd just replaced. The new serial makes idOf(), update()
  // and the enable and destroy hooks treat those ids as stale.
  ++crowdSerial_;
  lastError_.clear();
  buildDue_ = buildAfterSceneChange_;
}

void NavigationSystem::afterFrame() {
  settle();
}

void NavigationSystem::settle() {
  if (!buildDue_) return;
  // Cleared before the attempt, so a scene without navigation or a failed build is not tried again
  // every frame.
  buildDue_ = false;
  if (!sceneHasNavigation()) {
    lastError_ = "the scene has no navigation content";
    return;
  }
  rebuildNavMesh();
}

bool NavigationSystem::sceneHasNavigation() const {
  return world_->findComponent<NavMeshSettings>() || world_->findComponent<NavMeshAgent>();
}

// Settings come from the one NavMeshSettings component the world returns, or stay at their
// defaults if there is none. Geometry comes from active objects outside the excluded layers.
void NavigationSystem::gatherInput(NavInput& input, NavBuildSettings& settings) const {
  settings = {};
  std::vector<int> excluded;
  if (NavMeshSettings* s = world_->findComponent<NavMeshSettings>()) {
    settings = s->buildSettings();
    excluded = s->excludeLayers;
  }
  for (SceneObject* o : world_->allObjects()) {
    if (!o->activeInHierarchy()) continue;
    if (std::find(excluded.begin(), excluded.end(), o->layer()) != excluded.end()) continue;
    for (Collider* c : o->getComponents<Collider>()) {
      // Triggers do not block, and a collider with a rigidbody can move, so neither belongs in a
      // mesh that is built once.
      if (!c->isActiveAndEnabled() || c->isTrigger || c->attachedRigidbody()) continue;
      ShapeKind k = c->kind();
      if (k != ShapeKind::Box && k != ShapeKind::Mesh && k != ShapeKind::Terrain) continue;
      ColliderDesc d;
      std::string error;
      if (!c->buildShape(d, error)) continue;  // the physics system reports it
      const Transform& t = c->transform();
      if (k == ShapeKind::Box) addBox(t, d, input);
      if (k == ShapeKind::Mesh) addMesh(t, d, input);
      if (k == ShapeKind::Terrain) addTerrain(t, d, input);
    }
  }
}

std::string NavigationSystem::bakedFileFor(std::uint64_t key) {
  namespace fs = std::filesystem;
  // The directory is read once, on the first request, and only the key of each file is kept. Files
  // added later are not seen by this system; if two share a key, the first listed wins.
  if (!bakedIndexed_) {
    bakedIndexed_ = true;
    std::error_code ec;
    if (!bakedDir_.empty() && fs::is_directory(bakedDir_, ec)) {
      for (const auto& entry : fs::directory_iterator(bakedDir_, ec)) {
        if (entry.path().extension() != ".navmesh") continue;
        std::uint64_t k = 0;
        if (NavMesh::fileKey(entry.path().string(), &k))
          baked_.emplace_back(k, entry.path().string());
      }
    }
  }
  for (const auto& [k, path] : baked_) {
    if (k == key) return path;
  }
  return {};
}

std::shared_ptr<NavMesh> NavigationSystem::meshFor(const NavInput& input,
                                                   const NavBuildSettings& settings) {
  // The key is derived from both geometry and settings, so changing either one makes earlier files
  // stop matching.
  const std::uint64_t key = NavMesh::inputKey(input, settings);
  // Sources are tried from cheapest to dearest: baked file, cached file, then a build. A damaged
  // baked file is reported but falls through to the next source.
  if (std::string baked = bakedFileFor(key); !baked.empty()) {
    if (auto mesh = NavMesh::loadFile(baked, key, settings, NavCacheOutcome::LoadedBaked))
      return mesh;
    log::error("navigation: the baked mesh " + baked + " is damaged; building instead");
  }
  if (!cacheDir_.empty()) {
    const std::string cached =
        (std::filesystem::path(cacheDir_) / NavMesh::cacheFileName(input, settings)).string();
    if (auto mesh = NavMesh::loadFile(cached, key, settings, NavCacheOutcome::Loaded)) return mesh;
  }
  // A cold build: say what is happening, since the frame it runs in stands still.
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  // The bounds start inverted, so the first vertex replaces both ends. They serve only the log
  // message: x from -50 to 50 is printed as 100. The caller makes sure there are triangles.
  for (Vec3 v : input.vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  char what[160];
  // snprintf stops at the buffer's size, so a long scene name shortens the message instead of
  // overrunning it.
  std::snprintf(what, sizeof(what),
                "navigation: %s: building the mesh of %.0f x %.0f m at %.2f m cells (no baked or "
                "cached mesh matches)...",
                world_->activeSceneName().c_str(), hi.x - lo.x, hi.z - lo.z, settings.cellSize);
  log::info(what);
  const auto start = std::chrono::steady_clock::now();
  auto mesh = NavMesh::buildOrLoad(input, settings, cacheDir_, &lastError_);
  if (mesh) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::snprintf(what, sizeof(what), "navigation: %s: mesh built in %.2f s (%d polygons)%s",
                  world_->activeSceneName().c_str(), seconds, mesh->polygonCount(),
                  cacheDir_.empty() ? "" : ", cached for the next run");
    log::info(what);
  }
  return mesh;
}

// Builds at once, whether or not a build is due, and replaces the crowd even when no mesh results.
// Agents are then added afresh, so ids taken before the call are no longer usable.
void NavigationSystem::rebuildNavMesh() {
  connectPhysics();
  buildDue_ = false;
  NavBuildSettings settings;
  NavInput input;
  gatherInput(input, settings);
  lastError_.clear();
  mesh_.reset();
  if (input.triangles.empty()) {
    lastError_ = "the level has no static colliders to walk on";
  } else {
    mesh_ = meshFor(input, settings);
    if (!mesh_) log::error("navigation: " + world_->activeSceneName() + ": " + lastError_);
  }
  // Agents made before this system existed join now.
  for (NavMeshAgent* a : world_->findComponents<NavMeshAgent>()) {
    if (std::find(agents_.begin(), agents_.end(), Handle<NavMeshAgent>(*a)) == agents_.end())
      agents_.push_back(Handle<NavMeshAgent>(*a));
  }
  CrowdSettings cs;
  // The crowd is sized for the widest agent known, disabled ones included, since those may be
  // enabled later without a rebuild.
  for (const auto& h : agents_)
    if (NavMeshAgent* a = h.get()) cs.maxAgentRadius = std::max(cs.maxAgentRadius, a->radius);
  // Room at once for every agent the scene has; the crowd grows for those spawned later.
  cs.initialCapacity = std::max(cs.initialCapacity, static_cast<int>(agents_.size()));
  // The ceiling may not lie below the starting room: with 300 agents, both values end up at 300 or
  // more.
  cs.maxAgents = std::max(cs.maxAgents, cs.initialCapacity);
  crowd_ = std::make_unique<Crowd>(mesh_, cs);
  ++crowdSerial_;
  // Dead handles go first, because the loop below uses h.get() without a null check.
  std::erase_if(agents_, [](const Handle<NavMeshAgent>& h) { return !h; });
  for (const auto& h : agents_) {
    NavMeshAgent* a = h.get();
    a->agent_ = {};
    // agentEnabled() reaches idOf(), which can append to agents_. Here each agent is already
    // listed, so the vector does not grow while it is being walked. Disabled agents join later,
    // through onEnable().
    if (a->isActiveAndEnabled()) agentEnabled(*a);
  }
}

// Returns the agent's id in the present crowd, adding it first if needed. The serial is compared
// before isValid(), since an id from an earlier crowd could match a slot in this one. An empty id
// means the crowd took no more agents.
AgentId NavigationSystem::idOf(NavMeshAgent& a) {
  if (a.crowdSerial_ == crowdSerial_ && crowd_->isValid(a.agent_)) return a.agent_;
  a.agent_ = crowd_->addAgent(a.transform().position(), a.params());
  a.crowdSerial_ = crowdSerial_;
  if (!a.agent_) return {};
  if (std::find(agents_.begin(), agents_.end(), Handle<NavMeshAgent>(a)) == agents_.end())
    agents_.push_back(Handle<NavMeshAgent>(a));
  // A new crowd knows nothing of the agent's past, so the stopped state, heading and destination
  // are replayed from the component.
  crowd_->setStopped(a.agent_, a.stopped);
  crowd_->setFacingYaw(a.agent_, a.transform().eulerAngles().y);
  if (a.hasDestination_) crowd_->setDestination(a.agent_, a.destination);
  a.writtenVersion_ = a.transform().version();
  a.onNavMesh = crowd_->isOnMesh(a.agent_);
  return a.agent_;
}

void NavigationSystem::agentEnabled(NavMeshAgent& a) {
  AgentId id = idOf(a);
  if (!id) {
    log::error("navigation: " + a.object().path() + ": the crowd is full");
    return;
  }
  crowd_->setEnabled(id, true);
}

void NavigationSystem::agentDisabled(NavMeshAgent& a) {
  // The agent keeps its slot while disabled, so enabling it again in the same crowd finds the same
  // id.
  if (a.crowdSerial_ == crowdSerial_) crowd_->setEnabled(a.agent_, false);
}

void NavigationSystem::agentDestroyed(NavMeshAgent& a) {
  if (a.crowdSerial_ == crowdSerial_) crowd_->removeAgent(a.agent_);
  a.agent_ = {};
  std::erase_if(agents_, [&](const Handle<NavMeshAgent>& h) { return h.get() == &a || !h; });
}

// Runs in three steps whose order matters: game changes go into the crowd, the crowd is stepped,
// and results go back to the transforms. With dt at zero the step is skipped but both transfers
// still happen.
void NavigationSystem::update(float dt) {
  // Objects moved by game code take their agents along.
  for (const auto& h : agents_) {
    NavMeshAgent* a = h.get();
    if (!a || !a->isActiveAndEnabled() || a->crowdSerial_ != crowdSerial_) continue;
    AgentId id = a->agent_;
    if (!crowd_->isValid(id)) continue;
    if (a->transform().version() != a->writtenVersion_) {
      // Only a move is a warp: an NPC turning toward its target keeps its place and its path.
      const Vec3 p = a->transform().position();
      // The limit is a squared length: 1e-8 means 0.0001 units, enough to ignore rounding between
      // the transform and the crowd.
      if ((p - crowd_->position(id)).lengthSquared() > 1e-8f) crowd_->warp(id, p);
      a->writtenVersion_ = a->transform().version();
    }
    // Fields written directly, without the setters, reach the crowd here. Radius, height and
    // avoidance are not compared; they are read by params() when the agent is added.
    if (crowd_->speed(id) != a->speed) crowd_->setSpeed(id, a->speed);
    if (crowd_->acceleration(id) != a->acceleration) crowd_->setAcceleration(id, a->acceleration);
    if (crowd_->angularSpeed(id) != a->angularSpeed) crowd_->setAngularSpeed(id, a->angularSpeed);
    if (crowd_->stoppingDistance(id) != a->stoppingDistance)
      crowd_->setStoppingDistance(id, a->stoppingDistance);
  }
  if (dt > 0) crowd_->update(dt);
  for (const auto& h : agents_) {
    NavMeshAgent* a = h.get();
    if (!a || !a->isActiveAndEnabled() || a->crowdSerial_ != crowdSerial_) continue;
    AgentId id = a->agent_;
    a->onNavMesh = crowd_->isValid(id) && crowd_->isOnMesh(id);
    // An agent off the mesh leaves its object's transform untouched.
    if (!a->onNavMesh) continue;
    Transform& t = a->transform();
    if (a->updatePosition) t.setPosition(crowd_->position(id));
    if (a->updateRotation) {
      Vec3 e = t.eulerAngles();
      // Only the yaw is the crowd's; pitch and roll stay as they were on the object.
      t.setRotation(Quat::euler({e.x, crowd_->facingYaw(id), e.z}));
    }
    // Taken after both writes, so next frame's comparison sees only changes made since.
    a->writtenVersion_ = t.version();
  }
}

// With an offset of -1000 on x, the crowd is told that the new origin is the old x = 1000. The
// versions are recorded again so that update() does not read the shift as a move of every agent.
void NavigationSystem::shiftOrigin(Vec3 offset) {
  // Everything moved by offset: what was at -offset is now at the origin.
  crowd_->shiftOrigin(-offset);
  for (const auto& h : agents_)
    if (NavMeshAgent* a = h.get()) a->writtenVersion_ = a->transform().version();
}

void NavigationSystem::collectDebugLines(std::vector<DebugLine>& out) const {
  static constexpr Color kMeshColor{0.2f, 0.6f, 1.0f, 1};
  static constexpr Color kPathColor{1.0f, 1.0f, 0.2f, 1};
  if (mesh_) {
    std::vector<Vec3> edges;
    mesh_->debugEdges(edges);
    // Edges come as pairs of points, hence the step of two. Writing i + 1 < size also copes with
    // an empty list, where size - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < edges.size(); i += 2)
      out.push_back({edges[i], edges[i + 1], kMeshColor});
  }
  for (const auto& h : agents_) {
    NavMeshAgent* a = h.get();
    if (!a || !a->isActiveAndEnabled() || !mesh_ || !crowd_->isValid(a->agent_) ||
        !crowd_->hasDestination(a->agent_))
      continue;
    // The path is searched anew for each agent on each call, so the cost of drawing grows with the
    // number of agents under way.
    NavPath p = mesh_->findPath(crowd_->position(a->agent_), crowd_->destination(a->agent_));
    for (std::size_t i = 0; i + 1 < p.corners.size(); ++i)
      out.push_back({p.corners[i], p.corners[i + 1], kPathColor});
  }
}

// ---- queries -----------------------------------------------------------------------------------

bool Navigation::hasMesh() {
  if (g_nav) g_nav->settle();
  return g_nav && g_nav->mesh();
}

bool Navigation::nearestPoint(Vec3 p, Vec3* out, Vec3 halfExtents) {
  return hasMesh() && p.isFinite() && g_nav->mesh()->nearestPoint(p, halfExtents, out);
}

NavPath Navigation::findPath(Vec3 from, Vec3 to) {
  // A missing mesh and a non-finite point both give an empty path, so callers cannot tell them
  // apart by the result.
  if (!hasMesh() || !from.isFinite() || !to.isFinite()) return {};
  return g_nav->mesh()->findPath(from, to);
}

bool Navigation::isOnMesh(Vec3 p, float maxDistance) {
  return hasMesh() && p.isFinite() && g_nav->mesh()->isOnMesh(p, maxDistance);
}

void Navigation::rebuildNavMesh() {
  if (g_nav) g_nav->rebuildNavMesh();
}

void registerNavigationComponents() {
  auto& r = ClassRegistry::global();
  r.add<NavMeshSettings>();
  r.add<NavMeshAgent>();
}

}  // namespace wf
