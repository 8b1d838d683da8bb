// Crowd: the agents that walk a navigation mesh (enemies, the jeep), steered together so that they
// follow their paths and keep out of each other's way. Agents are ids, checked on every use: a
// removed agent's id reads as invalid and every call on it is ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/id.h"
#include "engine/core/math.h"

namespace wf {

class NavMesh;

using AgentId = Id<struct AgentTag>;

// How hard an agent works at steering around other agents; each step roughly doubles the cost.
enum class AvoidanceQuality { None, Low, Medium, Good, High };

struct AgentParams {
  float radius = 0.5f;
  float height = 2.0f;
  float speed = 3.5f;           // m/s
  float acceleration = 8.0f;    // m/s^2
  float angularSpeed = 120.0f;  // degrees/s at which the facing turns toward the travel direction
  float stoppingDistance = 0;   // the agent halts this far short of its destination
  AvoidanceQuality avoidance = AvoidanceQuality::Low;  // keeps 100 agents near 0.3 ms a frame
};

struct CrowdSettings {
  int maxAgents = 4096;         // agents that can be enabled at once
  int initialCapacity = 128;    // room made at first; doubled, agents walking on, when it runs out
  float maxAgentRadius = 1.0f;  // no agent may be wider than this
  Vec3 searchExtents = {2, 4, 2};  // how far destinations and warps look for the mesh
};

class Crowd {
 public:
  // mesh may be null: a level without a mesh. Its agents report off-mesh and never move.
  explicit Crowd(std::shared_ptr<NavMesh> mesh, CrowdSettings settings = {});
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  bool hasMesh() const;
  const CrowdSettings& settings() const;

  // Empty id when maxAgents are enabled. An agent placed away from the mesh exists but is
  // off-mesh.
  AgentId addAgent(Vec3 position, const AgentParams& params = {});
  void removeAgent(AgentId id);
  bool isValid(AgentId id) const;
  int agentCount() const;
  // Agents the crowd has room for before it must grow again.
  int capacity() const;

  // Moves every enabled agent by dt seconds.
  void update(float dt);

  // ---- destination and path ----
  // Plans a path to the mesh point nearest target; false if the agent is off the mesh or the
  // target is not near the mesh. Keeps the stopped flag as it is.
  bool setDestination(AgentId id, Vec3 target);
  void resetPath(AgentId id);  // drops the destination; the agent slows to a halt
  bool hasDestination(AgentId id) const;
  Vec3 destination(AgentId id) const;  // the snapped destination
  bool hasPath(AgentId id) const;
  bool pathPending(AgentId id) const;  // the full path is still being planned
  bool isPathPartial(AgentId id) const;
  // Length of the path still to walk; the straight distance while planning; 0 without a
  // destination.
  float remainingDistance(AgentId id) const;
  // The point the agent heads for right now (next corner of its path); its position if none.
  Vec3 steeringTarget(AgentId id) const;

  // ---- stop and resume ----
  // A stopped agent stands still (velocity zero) but keeps its destination and path.
  void setStopped(AgentId id, bool stopped);
  bool isStopped(AgentId id) const;

  // ---- parameters ----
  void setSpeed(AgentId id, float speed);
  float speed(AgentId id) const;
  void setAcceleration(AgentId id, float acceleration);
  float acceleration(AgentId id) const;
  void setAngularSpeed(AgentId id, float degreesPerSecond);
  float angularSpeed(AgentId id) const;
  void setStoppingDistance(AgentId id, float distance);
  float stoppingDistance(AgentId id) const;
  void setRadius(AgentId id, float radius);
  float radius(AgentId id) const;
  void setHeight(AgentId id, float height);
  float height(AgentId id) const;
  void setAvoidance(AgentId id, AvoidanceQuality quality);
  AvoidanceQuality avoidance(AgentId id) const;

  // ---- enable, teleport, read-back ----
  // A disabled agent keeps its settings and position but is taken out of the crowd.
  bool setEnabled(AgentId id, bool enabled);  // false when enabling a full crowd
  bool isEnabled(AgentId id) const;
  // Teleports to the mesh point nearest position (within the search extents); the destination
  // is planned again from there. False if nothing of the mesh is near: the agent is off-mesh.
  bool warp(AgentId id, Vec3 position);
  bool isOnMesh(AgentId id) const;
  Vec3 position(AgentId id) const;
  Vec3 velocity(AgentId id) const;
  // Degrees about the vertical axis, 0 facing +z, 90 facing +x.
  float facingYaw(AgentId id) const;
  void setFacingYaw(AgentId id, float degrees);

  // The world was recentred: what was at `offset` is now at the origin. With a mesh this shifts
  // the mesh (and so every crowd on it); call it once per mesh.
  void shiftOrigin(Vec3 offset);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wf
