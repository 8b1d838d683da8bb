// Navigation for game code: the level's mesh, made from its static colliders once a new scene has
// run its first frame (so a level spawned by a start hook is part of it), the agents that walk it,
// and the queries. A scene without navigation content (no NavMeshSettings, no NavMeshAgent) gets
// no mesh. The mesh comes from the content's baked meshes (content/navmesh/, written by the
// bake_navmesh tool) when one matches the level, else from the run-time cache, else it is built
// and cached. Without a mesh agents report off-mesh and stand still; nothing fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/reflection.h"
#include "engine/navigation/crowd.h"
#include "engine/navigation/navmesh.h"
#include "engine/physics/physics_types.h"

namespace wf {

class Engine;

class NavigationSystem;

// Build settings of a scene's navigation mesh (one per scene; defaults without it).
class NavMeshSettings : public Component {
 public:
  WF_COMPONENT(NavMeshSettings);
  WF_FIELD(float, agentRadius, range(0.05, 10)) = 0.5f;
  WF_FIELD(float, agentHeight, range(0.1, 20)) = 2.0f;
  WF_FIELD(float, agentClimb, range(0, 10)) = 0.4f;
  WF_FIELD(float, agentMaxSlope, range(0, 89)) = 45.0f;
  WF_FIELD(float, cellSize, range(0.05, 5)) = 0.3f;
  WF_FIELD(float, cellHeight, range(0.02, 5)) = 0.2f;
  WF_FIELD(std::vector<int>, excludeLayers);  // colliders on these layers are not walked on

  NavBuildSettings buildSettings() const;
};

// Walks its object over the navigation mesh toward a destination, turning it toward where it goes.
class NavMeshAgent : public Component {
 public:
  WF_COMPONENT(NavMeshAgent);
  // designer
  WF_FIELD(float, speed, range(0, 1000)) = 3.5f;
  WF_FIELD(float, acceleration, range(0, 1e5)) = 8.0f;
  WF_FIELD(float, angularSpeed, range(0, 1e5)) = 120.0f;  // degrees/s
  WF_FIELD(float, stoppingDistance, range(0, 1e4)) = 0;
  WF_FIELD(float, radius, range(0.01, 10)) = 0.5f;
  WF_FIELD(float, height, range(0.01, 20)) = 2.0f;
  WF_FIELD(int, avoidance, range(0, 4)) = 1;  // 0 none .. 4 high
  WF_FIELD(bool, updatePosition) = true;
  WF_FIELD(bool, updateRotation) = true;
  // run-time state (dumped)
  WF_STATE(Vec3, destination);
  WF_STATE(bool, stopped) = false;
  WF_STATE(bool, onNavMesh) = false;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // False when the agent is off the mesh or the target is not near it. Keeps the stopped flag.
  bool setDestination(Vec3 target);
  WF_OP(setDestinationObject);
  void setDestinationObject(ObjectHandle target);  // its position; by name for content
  WF_OP(resetPath);
  void resetPath();
  bool isStopped() const;
  WF_OP(setStopped);
  void setStopped(bool s);
  WF_OP(stop);
  void stop() { setStopped(true); }
  WF_OP(resume);
  void resume() { setStopped(false); }
  float remainingDistance() const;
  bool hasPath() const;
  bool pathPending() const;
  bool isPathPartial() const;
  bool isOnNavMesh() const;
  bool warp(Vec3 position);
  Vec3 velocity() const;
  Vec3 steeringTarget() const;
  Vec3 currentDestination() const;  // snapped onto the mesh

  WF_OP(setSpeed);
  void setSpeed(float s);
  WF_OP(setAcceleration);
  void setAcceleration(float a);
  WF_OP(setAngularSpeed);
  void setAngularSpeed(float degreesPerSecond);
  WF_OP(setStoppingDistance);
  void setStoppingDistance(float d);

  AgentId agentId() const { return agent_; }

 private:
  friend class NavigationSystem;
  AgentParams params() const;
  AgentId agent_;
  std::uint64_t crowdSerial_ = 0;  // which crowd the id belongs to
  std::uint64_t writtenVersion_ = 0;
  bool hasDestination_ = false;
};

class NavigationSystem final : public EngineSystem {
 public:
  // cacheDir: where built meshes are kept between runs; empty: no cache. bakedDir: the meshes
  // baked into the content; empty: none.
  explicit NavigationSystem(World& world, std::string cacheDir = {}, std::string bakedDir = {});
  // The cache is <data dir>/navcache; baked meshes are in <content>/navmesh.
  explicit NavigationSystem(Engine& engine);
  ~NavigationSystem() override;
  NavigationSystem(const NavigationSystem&) = delete;
  NavigationSystem& operator=(const NavigationSystem&) = delete;

  static NavigationSystem* current();

  // Builds the mesh from the live static colliders (boxes, meshes, terrains; no triggers, none
  // on an excluded layer) and places every agent on it again. Call after creating a level.
  void rebuildNavMesh();
  // The mesh of a new scene is made at the end of its first frame, or sooner when something asks
  // for it; this makes it now if it is still due.
  void settle();
  // Whether the scene asks for navigation: a NavMeshSettings or a NavMeshAgent in it.
  bool sceneHasNavigation() const;
  // What rebuildNavMesh() would build from: the scene's walkable geometry and its settings.
  void gatherInput(NavInput& input, NavBuildSettings& settings) const;
  // Off: a new scene gets no mesh until rebuildNavMesh() (tools that only read the input).
  void setBuildAfterSceneChange(bool on) { buildAfterSceneChange_ = on; }
  // The baked mesh file that matches this key, or empty.
  std::string bakedFileFor(std::uint64_t key);
  const std::shared_ptr<NavMesh>& mesh() const { return mesh_; }
  Crowd& crowd() { return *crowd_; }
  const std::string& lastBuildError() const { return lastError_; }
  NavCacheOutcome lastCacheOutcome() const;

  // The world was moved by offset (the recentring).
  void shiftOrigin(Vec3 offset);
  void setDebugDraw(bool enabled) { debugDraw_ = enabled; }
  void collectDebugLines(std::vector<DebugLine>& out) const;

  // Moves every agent by dt seconds of game time and writes their poses into their objects.
  void update(float dt);

  // EngineSystem
  void afterSceneChange() override;
  void animate(float dt) override { update(dt); }
  void afterFrame() override;

  // ---- for the agents ----
  void agentEnabled(NavMeshAgent& agent);
  void agentDisabled(NavMeshAgent& agent);
  void agentDestroyed(NavMeshAgent& agent);
  // The agent's id in the current crowd (added when missing); empty without one.
  AgentId idOf(NavMeshAgent& agent);

 private:
  void connectPhysics();
  std::shared_ptr<NavMesh> meshFor(const NavInput& input, const NavBuildSettings& settings);
  World* world_;
  std::string cacheDir_;
  std::string bakedDir_;
  std::vector<std::pair<std::uint64_t, std::string>> baked_;  // key -> file, read once
  bool bakedIndexed_ = false;
  bool buildDue_ = false;
  bool buildAfterSceneChange_ = true;
  std::shared_ptr<NavMesh> mesh_;
  std::unique_ptr<Crowd> crowd_;
  std::uint64_t crowdSerial_ = 1;
  std::vector<Handle<NavMeshAgent>> agents_;
  std::string lastError_;
  bool debugDraw_ = false;
  bool physicsConnected_ = false;
};

// Queries on the current level's mesh; without one they find nothing.
struct Navigation {
  static bool hasMesh();
  static bool nearestPoint(Vec3 p, Vec3* out, Vec3 halfExtents = {2, 4, 2});
  static NavPath findPath(Vec3 from, Vec3 to);
  static bool isOnMesh(Vec3 p, float maxDistance = 0.1f);
  static void rebuildNavMesh();
};

void registerNavigationComponents();

}  // namespace wf
