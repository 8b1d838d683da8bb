// The physics components: rigid bodies, colliders and spring joints. Each holds a small id into the
// physics server and keeps it in step with its object; game code never sees the physics library.
//
// A body's colliders are those on its own object and on children that have no body of their
// own. Designer fields may be changed at run time: the change reaches the server before the next
// physics step, or at once through the setters.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/physics/physics_types.h"

namespace wf {

class Rigidbody;
class Collider;
class PhysicsSystem;

// A size content must give with every component above zero; reads and converts as a Vec3.
struct PositiveVec3 : Vec3 {
  constexpr PositiveVec3() = default;
  constexpr PositiveVec3(float x_, float y_, float z_) : Vec3{x_, y_, z_} {}
  constexpr PositiveVec3(Vec3 v) : Vec3(v) {}  // NOLINT: plain Vec3s are assigned freely
};
template <>
struct FieldCodec<PositiveVec3> {
  static bool read(const Json& j, PositiveVec3& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const PositiveVec3& v) { return Json::array({v.x, v.y, v.z}); }
};

// What a contact hook receives: the other collider, its object and body, and where they touch.
// Normals point from the other collider toward the receiver; relativeVelocity is the receiver's
// velocity minus the other's (for an enter, just before the impact).
struct Contact {
  Handle<Collider> collider;      // the other one
  Handle<Collider> thisCollider;  // the receiver's own collider (maybe on a child)
  ObjectHandle object;            // the other collider's object
  Handle<Rigidbody> rigidbody;    // the other collider's body, empty when static
  std::vector<ContactPoint> points;
  Vec3 normal;  // of the first point
  Vec3 relativeVelocity;

  Vec3 point() const { return points.empty() ? Vec3{} : points.front().point; }
};

// ---- Rigidbody: a simulated (dynamic) or animated (kinematic) body ---------------------------
class Rigidbody : public Component {
 public:
  WF_COMPONENT(Rigidbody);

  // designer
  WF_FIELD(float, mass, range(1e-4, 1e7)) = 1;
  WF_FIELD(float, drag, range(0, 1e6)) = 0;
  WF_FIELD(float, angularDrag, range(0, 1e6)) = 0.05f;
  WF_FIELD(bool, useGravity) = true;
  WF_FIELD(bool, isKinematic) = false;
  WF_FIELD(bool, freezePositionX) = false;
  WF_FIELD(bool, freezePositionY) = false;
  WF_FIELD(bool, freezePositionZ) = false;
  WF_FIELD(bool, freezeRotationX) = false;
  WF_FIELD(bool, freezeRotationY) = false;
  WF_FIELD(bool, freezeRotationZ) = false;
  WF_FIELD(float, maxAngularVelocity, range(0, 1e6)) = 7;  // rad/s
  WF_FIELD(bool, useCustomCenterOfMass) = false;
  WF_FIELD(Vec3, centerOfMass);  // local to the object, when useCustomCenterOfMass
  // run-time state (dumped)
  // Drawn between its last two physics states rather than at the last one, so it moves smoothly
  // when frames and physics steps do not line up. Game code still sees the last state.
  WF_FIELD(bool, interpolate) = false;
  WF_STATE_AS("velocity", Vec3, currentVelocity);
  WF_STATE(bool, sleeping) = false;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // ---- motion ----
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // rad/s
  void setAngularVelocity(Vec3 w);
  WF_OP(setMaxAngularVelocity);
  void setMaxAngularVelocity(float radiansPerSecond);
  Vec3 pointVelocity(Vec3 worldPoint) const;
  Vec3 position() const;  // the body's pose (the object's until the body exists)
  Quat rotation() const;
  // Kinematic: moves over the next step, carrying what stands on it. Dynamic: teleports.
  void movePosition(Vec3 p);
  void moveRotation(Quat q);

  // ---- pushes ----
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);
  void addExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // ---- properties (each also a designer field) ----
  WF_OP(setMass);
  void setMass(float m);
  WF_OP(setDrag);
  void setDrag(float d);
  WF_OP(setAngularDrag);
  void setAngularDrag(float d);
  WF_OP(setUseGravity);
  void setUseGravity(bool use);
  WF_OP(setKinematic);
  void setKinematic(bool kinematic);
  WF_OP(setFreezeRotation);
  void setFreezeRotation(bool frozen);  // all three axes
  void setCenterOfMass(Vec3 local);
  WF_OP(resetCenterOfMass);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;

  // ---- sleeping ----
  WF_OP(sleep);
  void sleep();
  WF_OP(wakeUp);
  void wakeUp();
  bool isSleeping() const;

  BodyId serverBody() const { return body_; }
  // Where the body is drawn this frame: between the last two steps' poses while it interpolates,
  // else the object's own pose.
  Vec3 renderPosition() const;
  Quat renderRotation() const;

 private:
  friend class PhysicsSystem;
  void pushProperties();
  BodyDesc desc() const;
  // A velocity the server would ignore; logged.
  bool refusesMotion(std::string_view setter, Vec3 v) const;
  BodyId body_;
  // What the server was last told, to notice field changes.
  BodyDesc pushed_;
  bool pushedCustomCom_ = false;
  Vec3 pushedCom_;
  std::uint64_t syncedVersion_ = 0;
  bool moveSeen_ = false;            // its object or one above was moved since the last step
  Pose previousPose_, currentPose_;  // the last two steps' poses, while it interpolates
  bool hasPoses_ = false;
};

// ---- Collider: the shape of an object for contacts, triggers and queries --------------------
class Collider : public Component {
 public:
  WF_MEMBERS_OF(Collider);
  // designer
  WF_FIELD(bool, isTrigger) = false;
  WF_FIELD(float, friction, range(0, 1e6)) = 0.6f;
  WF_FIELD(float, bounce, range(0, 1)) = 0;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // World-aligned box around the collider (empty at the object when it has no server collider).
  Bounds bounds() const;
  // The body this collider moves with: one on the object, else the nearest parent's.
  Rigidbody* attachedRigidbody() const;
  // Closest point on the collider's surface or inside it (boxes, spheres, capsules).
  Vec3 closestPoint(Vec3 worldPoint) const;
  void setTrigger(bool trigger);
  void setFriction(float f);
  void setBounce(float b);
  bool isTerrain() const { return kind() == ShapeKind::Terrain; }
  virtual ShapeKind kind() const = 0;
  // Shape in the object's own frame, scaled by the object's scale; false with a reason when the
  // shape cannot be made.
  virtual bool buildShape(ColliderDesc& out, std::string& error) const = 0;
  // Applies changed shape fields now (otherwise before the next physics step).
  void refreshShape();

  ColliderId serverCollider() const { return collider_; }

 protected:
  // Primitive shapes resize in place; others are rebuilt.
  virtual bool shapeChanged() const { return false; }
  virtual void rememberShape() {}

 private:
  friend class PhysicsSystem;
  ColliderId collider_;
  Handle<Rigidbody> body_;  // the body it was attached to when last synced
  bool pushedTrigger_ = false;
  float pushedFriction_ = 0.6f;
  float pushedBounce_ = 0;
  int pushedLayer_ = 0;
  Vec3 pushedScale_ = Vec3::one();
  std::uint64_t syncedChain_ = 0;
  // The whole chain to the root and the set of bodies as they were at the last full check; while
  // both hold, neither its scale nor its body can have changed.
  std::uint64_t syncedWorldChain_ = 0;
  bool moveSeen_ = false;  // its object or one above was moved since the last step
  std::uint64_t syncedBodyEpoch_ = 0;
  bool failed_ = false;  // the server refused it (logged once)
};

// A box of `size` around `center`.
class BoxCollider : public Collider {
 public:
  WF_COMPONENT(BoxCollider);
  WF_BASE(Collider);
  WF_FIELD(PositiveVec3, size){1, 1, 1};
  WF_FIELD(Vec3, center);

  ShapeKind kind() const override { return ShapeKind::Box; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  void setSize(Vec3 s);

 protected:
  bool shapeChanged() const override;
  void rememberShape() override;

 private:
  Vec3 pushedSize_;
  Vec3 pushedCenter_;
};

class SphereCollider : public Collider {
 public:
  WF_COMPONENT(SphereCollider);
  WF_BASE(Collider);
  WF_FIELD(float, radius, range(1e-4, 1e6)) = 0.5f;
  WF_FIELD(Vec3, center);

  ShapeKind kind() const override { return ShapeKind::Sphere; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  void setRadius(float r);

 protected:
  bool shapeChanged() const override;
  void rememberShape() override;

 private:
  float pushedRadius_ = 0;
  Vec3 pushedCenter_;
};

// A capsule along `direction` (0 = X, 1 = Y, 2 = Z); height is the full length with both caps.
class CapsuleCollider : public Collider {
 public:
  WF_COMPONENT(CapsuleCollider);
  WF_BASE(Collider);
  WF_FIELD(float, radius, range(1e-4, 1e6)) = 0.5f;
  WF_FIELD(float, height, range(1e-4, 1e6)) = 2;
  WF_FIELD(Vec3, center);
  WF_FIELD(int, direction, range(0, 2)) = 1;

  ShapeKind kind() const override { return ShapeKind::Capsule; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  WF_OP(setHeight);
  void setHeight(float h);  // e.g. crouching
  WF_OP(setRadius);
  void setRadius(float r);
  void setCenter(Vec3 c);

 protected:
  bool shapeChanged() const override;
  void rememberShape() override;

 private:
  float pushedRadius_ = 0;
  float pushedHeight_ = 0;
  Vec3 pushedCenter_;
  int pushedDirection_ = 1;
};

// Static triangles: a primitive ("cube", "plane", "quad", "ramp") or a list in content.
class MeshCollider : public Collider {
 public:
  WF_COMPONENT(MeshCollider);
  WF_BASE(Collider);
  WF_FIELD(std::string, primitive);                    // used when the lists are empty
  WF_FIELD(std::vector<Vec3>, vertices);               // object space
  WF_FIELD(std::vector<int>, triangles, minCount(3));  // three vertex indices per triangle

  ShapeKind kind() const override { return ShapeKind::Mesh; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  // The triangles the collider uses (the primitive's when no list is given), object space.
  bool triangleMesh(std::vector<Vec3>& verts, std::vector<int>& tris, std::string& error) const;
};

// A heightfield from a terrain file under content/ (its corner at the object's position).
class TerrainCollider : public Collider {
 public:
  WF_COMPONENT(TerrainCollider);
  WF_BASE(Collider);
  WF_FIELD(std::string, terrainFile);  // relative to the content folder

  ShapeKind kind() const override { return ShapeKind::Terrain; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  // Heights set from code (tests, generated levels) instead of a file.
  void setHeights(int resolution, std::vector<float> heights, Vec3 size);

 private:
  int resolution_ = 0;
  std::vector<float> heights_;
  Vec3 size_;
  bool fromCode_ = false;
};

// ---- SpringJoint: pulls its body's anchor toward another body's -----------------------------
class SpringJoint : public Component {
 public:
  WF_COMPONENT(SpringJoint);
  WF_FIELD(Handle<Rigidbody>, connectedBody);
  WF_FIELD(Vec3, anchor);           // local to this object
  WF_FIELD(Vec3, connectedAnchor);  // local to the connected body's object
  WF_FIELD(float, spring, range(0, 1e9)) = 10;
  WF_FIELD(float, damper, range(0, 1e9)) = 0.2f;
  WF_FIELD(float, minDistance, range(0, 1e6)) = 0;
  WF_FIELD(float, maxDistance, range(0, 1e6)) = 0;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Empty once cleared or once the connected body is gone.
  Handle<Rigidbody> getConnectedBody() const;
  void setConnectedBody(Rigidbody* body);
  void setAnchor(Vec3 local);
  void setConnectedAnchor(Vec3 local);
  WF_OP(setSpring);
  void setSpring(float s);
  WF_OP(setDamper);
  void setDamper(float d);
  WF_OP(setMaxDistance);
  void setMaxDistance(float d);
  void setMinDistance(float d);
  WF_OP(clearConnectedBody);
  void clearConnectedBody() { setConnectedBody(nullptr); }

  JointId serverJoint() const { return joint_; }

 private:
  friend class PhysicsSystem;
  void push();
  JointId joint_;
};

// ---- CharacterJoint: a limb held to its parent body, with limited turns ----------------------
// Sits on an object with a Rigidbody. The joint lives while both bodies exist (it is made again
// when the connected body comes back) and its zero turn is the pose the two have when it is made.
class CharacterJoint : public Component {
 public:
  WF_COMPONENT(CharacterJoint);
  // designer
  WF_FIELD(Handle<Rigidbody>, connectedBody);
  WF_FIELD(Vec3, anchor);              // local to this object
  WF_FIELD(Vec3, axis){1, 0, 0};       // twist axis (a hinge's axis), local to this object
  WF_FIELD(Vec3, swingAxis){0, 1, 0};  // local to this object
  WF_FIELD(float, lowTwistLimit, range(-180, 180)) = -20;
  WF_FIELD(float, highTwistLimit, range(-180, 180)) = 70;
  WF_FIELD(float, swing1Limit, range(0, 90)) = 40;   // about the swing axis, both ways
  WF_FIELD(float, swing2Limit, range(0, 180)) = 40;  // about the third axis, both ways
  WF_FIELD(bool, enableCollision) = false;
  // run-time state (dumped)
  WF_STATE(bool, connected) = false;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  void setConnectedBody(Rigidbody* body);
  // Applied at once to a live joint; refused (and logged) outside the ranges.
  void setLimits(const JointLimits& limits);
  JointLimits limits() const { return {lowTwistLimit, highTwistLimit, swing1Limit, swing2Limit}; }
  // Degrees: twist, swing1, swing2 of the live joint (zero without one).
  Vec3 angles() const;

  JointId serverJoint() const { return joint_; }

 private:
  friend class PhysicsSystem;
  void push();
  JointId joint_;
  JointLimits pushedLimits_;
  bool failed_ = false;  // refused by the server: logged once, tried again on the next change
};

void registerPhysicsComponents();

}  // namespace wf
