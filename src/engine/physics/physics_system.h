// The physics system: owns the physics server for a run and keeps it in step with the world's
// components. Before each step it pushes moved static and kinematic objects and changed fields;
// after it, it writes the dynamic bodies' poses back into their transforms and calls the trigger
// and contact hooks of the components on both objects (and on a child collider's body object).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/engine_system.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_server.h"

namespace wf {

class Engine;

class PhysicsSystem final : public EngineSystem {
 public:
  // With an engine, the layer pairs of content/game.json ("physics": {"ignoreLayerPairs":
  // [[a, b], ...]}) are applied once content is loaded.
  explicit PhysicsSystem(World& world);
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  // The system of the running game (the last one made), or null.
  static PhysicsSystem* current();

  PhysicsServer& server() { return *server_; }
  // Bodies drawn between their last two steps, as of the last step (none: nothing to look up).
  int interpolatingBodies() const { return interpolating_; }
  World& world() { return *world_; }
  // Where terrain files are read from: the engine's content folder (or the working folder).
  std::filesystem::path contentRoot() const;
  void setContentRoot(std::filesystem::path root);

  // Reads {"ignoreLayerPairs": [[a, b], ...]}.
  void applySettings(const nlohmann::json& physicsSettings);

  // EngineSystem
  void afterSceneChange() override;
  void physicsStep(float step) override;

  // Simulates one step by itself (tests and tools): hooks of the components are not called.
  void stepOnce(float step) { physicsStep(step); }
  // The layer's own part of a step without simulating (benches): the sync before, the write-back
  // after and the delivery of the server's last events.
  void syncAndDeliver();

  void shiftOrigin(Vec3 offset, uint32_t skipLayers = 0);

  // Other modules follow the recentring and add debug lines through these.
  void addOriginShiftListener(std::function<void(Vec3)> listener);
  void addDebugLineSource(std::function<void(std::vector<DebugLine>&)> source);
  void collectDebugLines(std::vector<DebugLine>& out);
  // The same, tagged with an owner so that it can take them back before it goes.
  void addOriginShiftListener(const void* owner, std::function<void(Vec3)> listener);
  void addDebugLineSource(const void* owner, std::function<void(std::vector<DebugLine>&)> source);
  void removeListeners(const void* owner);

  // ---- for the components ----
  void bodyEnabled(Rigidbody& body);
  void bodyDisabled(Rigidbody& body);
  void colliderEnabled(Collider& collider);
  void colliderDisabled(Collider& collider);
  void colliderDestroyed(Collider& collider);
  bool syncCollider(Collider& collider);  // shape and pose now
  void jointChanged(SpringJoint& joint);
  void jointRemoved(SpringJoint& joint);
  // Makes, remakes or drops the joint to match its bodies and fields.
  void jointChanged(CharacterJoint& joint);
  void jointRemoved(CharacterJoint& joint);

 private:
  // Whether a live limb joint's connected body or limits differ from what the server holds.
  bool limbJointStale(const CharacterJoint& j) const;
  int interpolating_ = 0;
  struct Impl;
  void markMoved();
  void markListeners();
  void presync();
  void postsync();
  void dispatch(const PhysicsEventList& list);
  void deliver(Collider& self, Collider& other, PhysicsEventKind kind, const PhysicsEvent* event,
               const PhysicsEventList* list, bool selfIsA);
  void raiseExitsNow(Collider& collider);
  void attach(Collider& collider);
  bool rebuildShape(Collider& collider);
  bool syncLiveCollider(Collider& collider);  // one the server holds
  void refuse(const Component& c, const std::string& why);
  Rigidbody* bodyFor(const Collider& collider) const;
  bool listens(const Collider& self, PhysicsEventKind kind) const;
  std::unique_ptr<Impl> impl_;
  World* world_;
  // Set when the system belongs to an engine: where content lives and the game's settings, read
  // once content is loaded.
  std::function<std::filesystem::path()> engineContentRoot_;
  std::function<const nlohmann::json&()> engineSettings_;
  std::unique_ptr<PhysicsServer> server_;
};

// The running physics system, or null (components then keep their data and wait).
inline PhysicsSystem* physicsWorld() {
  return PhysicsSystem::current();
}

// Owner values of server objects: a component's slot id. The server belongs to one world, so the
// world's tag is not packed; it comes back from the world the owner is read in.
inline std::uint64_t ownerOf(const Component& c) {
  return (std::uint64_t(c.id().index) << 32) | c.id().generation;
}
inline SlotId slotOfOwner(const World& world, std::uint64_t owner) {
  return SlotId{std::uint32_t(owner >> 32), std::uint32_t(owner & 0xffffffffu), world.idTag()};
}

}  // namespace wf
