// The physics server: owns the simulated world and hands out generation-checked ids for bodies,
// colliders and joints. Components hold ids and call in here; they never see the physics library.
// Every collider carries an opaque owner value that comes back in hits and events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/physics_types.h"

namespace wf {

class PhysicsServer {
 public:
  PhysicsServer();
  ~PhysicsServer();
  PhysicsServer(const PhysicsServer&) = delete;
  PhysicsServer& operator=(const PhysicsServer&) = delete;

  // ---- world --------------------------------------------------------------------------------
  // Runs exactly one fixed step; the caller owns the accumulator, the cap and the time scale.
  void step(float dt);
  // Events of the last step (and exits raised by switching off or destroying colliders before it).
  const PhysicsEventList& events() const;
  void setGravity(Vec3 gravity);
  Vec3 gravity() const;
  // Moves everything by offset (recentring far from the origin) without breaking contacts.
  void shiftOrigin(Vec3 offset);

  // ---- layers -------------------------------------------------------------------------------
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;
  void ignoreCollision(ColliderId a, ColliderId b, bool ignore = true);
  bool isCollisionIgnored(ColliderId a, ColliderId b) const;

  // ---- bodies -------------------------------------------------------------------------------
  // A refused description returns none and, when error is given, says what is wrong.
  BodyId createBody(const BodyDesc& desc, std::string* error = nullptr);
  // Its colliders stay as static colliders where they are; its joints are destroyed.
  void destroyBody(BodyId body);
  bool isValid(BodyId body) const;

  Pose bodyPose(BodyId body) const;
  // Dynamic: teleports. Kinematic: the move happens over the next step, whose velocity follows
  // from it, so bodies resting on a kinematic platform are carried.
  bool setBodyPose(BodyId body, const Pose& pose);
  bool teleportBody(BodyId body, const Pose& pose);  // no velocity from the move, for either kind
  void setKinematic(BodyId body, bool kinematic);
  bool isKinematic(BodyId body) const;

  Vec3 velocity(BodyId body) const;
  void setVelocity(BodyId body, Vec3 velocity);
  Vec3 angularVelocity(BodyId body) const;  // rad/s
  void setAngularVelocity(BodyId body, Vec3 angularVelocity);
  float maxAngularVelocity(BodyId body) const;
  void setMaxAngularVelocity(BodyId body, float radiansPerSecond);
  Vec3 pointVelocity(BodyId body, Vec3 worldPoint) const;

  void addForce(BodyId body, Vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(BodyId body, Vec3 force, Vec3 worldPoint,
                          ForceMode mode = ForceMode::Force);
  void addTorque(BodyId body, Vec3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(BodyId body, Vec3 localTorque, ForceMode mode = ForceMode::Force);
  // Force scaled by 1 - distance / radius, at the body's point closest to the centre, pushing away
  // from the centre lowered by upwardsModifier. Nothing beyond the radius.
  void addExplosionForce(BodyId body, float force, Vec3 centre, float radius,
                         float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

  bool useGravity(BodyId body) const;
  void setUseGravity(BodyId body, bool use);
  float mass(BodyId body) const;
  void setMass(BodyId body, float mass);
  Vec3 centerOfMass(BodyId body) const;  // local to the body pose
  void setCenterOfMass(BodyId body, Vec3 local);
  void resetCenterOfMass(BodyId body);  // back to the one computed from the colliders
  Vec3 worldCenterOfMass(BodyId body) const;
  float drag(BodyId body) const;
  void setDrag(BodyId body, float drag);
  float angularDrag(BodyId body) const;
  void setAngularDrag(BodyId body, float drag);
  uint8_t frozenRotation(BodyId body) const;
  void setFrozenRotation(BodyId body, uint8_t axes);
  uint8_t frozenPosition(BodyId body) const;
  void setFrozenPosition(BodyId body, uint8_t axes);
  bool isSleeping(BodyId body) const;
  void sleep(BodyId body);
  void wakeUp(BodyId body);
  void setSleepAllowed(BodyId body, bool allowed);
  // Speeds (m/s, rad/s) under which a resting body counts as still, towards falling asleep
  // (0.8 and 1 by default); kept until the body is destroyed.
  void setSleepThresholds(BodyId body, float linear, float angular);
  uint64_t bodyOwner(BodyId body) const;
  void setBodyOwner(BodyId body, uint64_t owner);
  // Colliders currently attached to the body (enabled or not).
  void bodyColliders(BodyId body, std::vector<ColliderId>& out) const;

  // ---- colliders ----------------------------------------------------------------------------
  ColliderId createCollider(const ColliderDesc& desc, std::string* error = nullptr);
  void destroyCollider(ColliderId collider);
  bool isValid(ColliderId collider) const;

  // Local pose when attached to a body, world pose otherwise.
  Pose colliderPose(ColliderId collider) const;
  bool setColliderPose(ColliderId collider, const Pose& pose);
  Pose colliderWorldPose(ColliderId collider) const;
  // Attach to a body (pose local to it) or, with none, make static (pose in the world).
  bool setColliderBody(ColliderId collider, BodyId body, const Pose& pose);
  BodyId colliderBody(ColliderId collider) const;
  // Resizes a box, sphere or capsule in place; refuses what createCollider would refuse.
  bool setColliderShape(ColliderId collider, const PrimitiveShape& shape,
                        std::string* error = nullptr);
  ShapeKind colliderShape(ColliderId collider) const;
  void setColliderEnabled(ColliderId collider, bool enabled);
  bool colliderEnabled(ColliderId collider) const;
  // Off: a touch that goes on involving only colliders like this one raises no stay event
  // (nobody listens); it still begins and ends with enter and exit events. On when made.
  void setReportsStays(ColliderId collider, bool report);
  bool reportsStays(ColliderId collider) const;
  void setTrigger(ColliderId collider, bool trigger);
  bool isTrigger(ColliderId collider) const;
  void setColliderLayer(ColliderId collider, int layer);
  int colliderLayer(ColliderId collider) const;
  void setFriction(ColliderId collider, float friction, CombineMode combine = CombineMode::Average);
  float friction(ColliderId collider) const;
  void setBounce(ColliderId collider, float bounce, CombineMode combine = CombineMode::Average);
  float bounce(ColliderId collider) const;
  uint64_t colliderOwner(ColliderId collider) const;
  void setColliderOwner(ColliderId collider, uint64_t owner);
  Bounds colliderBounds(ColliderId collider) const;
  Vec3 closestPoint(ColliderId collider, Vec3 worldPoint) const;  // boxes, spheres, capsules

  // ---- queries ------------------------------------------------------------------------------
  // Directions need not be unit length but must be finite and non-zero; maxDistance may be
  // kUnbounded. A ray starting inside a collider does not report that collider; casts ignore
  // colliders they start in.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
               uint32_t layerMask = kAllLayers, bool hitTriggers = false) const;
  // All hits, one per collider, nearest first. Returns how many.
  int raycastAll(Vec3 origin, Vec3 direction, float maxDistance, std::vector<RaycastHit>& hits,
                 uint32_t layerMask = kAllLayers, bool hitTriggers = false) const;
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit,
                  uint32_t layerMask = kAllLayers, bool hitTriggers = false) const;
  // A capsule from the centre of its bottom sphere (point1) to that of its top sphere (point2).
  bool capsuleCast(Vec3 point1, Vec3 point2, float radius, Vec3 direction, float maxDistance,
                   RaycastHit& hit, uint32_t layerMask = kAllLayers,
                   bool hitTriggers = false) const;
  int overlapSphere(Vec3 centre, float radius, std::vector<ColliderId>& out,
                    uint32_t layerMask = kAllLayers, bool hitTriggers = false) const;
  int overlapCapsule(Vec3 point1, Vec3 point2, float radius, std::vector<ColliderId>& out,
                     uint32_t layerMask = kAllLayers, bool hitTriggers = false) const;
  bool checkSphere(Vec3 centre, float radius, uint32_t layerMask = kAllLayers,
                   bool hitTriggers = false) const;
  bool checkCapsule(Vec3 point1, Vec3 point2, float radius, uint32_t layerMask = kAllLayers,
                    bool hitTriggers = false) const;

  // ---- spring joints ------------------------------------------------------------------------
  JointId createSpringJoint(const SpringJointDesc& desc, std::string* error = nullptr);
  void destroyJoint(JointId joint);
  bool isValid(JointId joint) const;
  BodyId jointBody(JointId joint) const;
  BodyId connectedBody(JointId joint) const;  // none when cleared or destroyed
  void setConnectedBody(JointId joint, BodyId body);
  // Each value that is out of range (a negative spring, damper or distance, a non-finite anchor)
  // is left as it was and the rest are applied; false then, with what was refused. Character
  // joints take nothing from here.
  SpringParams jointParams(JointId joint) const;
  bool setJointParams(JointId joint, const SpringParams& params, std::string* error = nullptr);

  // ---- character joints ---------------------------------------------------------------------
  // They share destroyJoint, isValid, jointBody, connectedBody and the anchor of jointParams with
  // spring joints (setJointParams leaves them alone). A character joint goes with either of its
  // bodies, so a limb whose parent is destroyed falls free.
  JointId createCharacterJoint(const CharacterJointDesc& desc, std::string* error = nullptr);
  bool isCharacterJoint(JointId joint) const;
  JointLimits jointLimits(JointId joint) const;
  bool setJointLimits(JointId joint, const JointLimits& limits, std::string* error = nullptr);
  // The body's present turn against the connected body, degrees: twist, swing1, swing2.
  Vec3 jointAngles(JointId joint) const;

  // ---- debug drawing ------------------------------------------------------------------------
  void setDebugDrawEnabled(bool enabled);  // off by default
  bool debugDrawEnabled() const;
  // Appends wire lines for enabled colliders (solid and trigger in different colours).
  void collectDebugLines(std::vector<DebugLine>& out) const;

  static constexpr Color kColliderColor{0.2f, 1.0f, 0.3f, 1};
  static constexpr Color kSleepingColor{0.3f, 0.5f, 0.3f, 1};
  static constexpr Color kTriggerColor{1.0f, 0.6f, 0.1f, 1};

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wf
