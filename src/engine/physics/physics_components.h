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
  static constexpr std::string_view kClassName = "Rigidbody";

  // designer
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  float maxAngularVelocity = 7;  // rad/s
  bool useCustomCenterOfMass = false;
  Vec3 centerOfMass;  // local to the object, when useCustomCenterOfMass
  // run-time state (dumped)
  Vec3 currentVelocity;
  bool sleeping = false;

  static void describe(Describe<Rigidbody>& d);
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // ---- motion ----
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // rad/s
  void setAngularVelocity(Vec3 w);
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
  void setMass(float m);
  void setDrag(float d);
  void setAngularDrag(float d);
  void setUseGravity(bool use);
  void setKinematic(bool kinematic);
  void setFreezeRotation(bool frozen);  // all three axes
  void setCenterOfMass(Vec3 local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;

  // ---- sleeping ----
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  BodyId serverBody() const { return body_; }

 private:
  friend class PhysicsSystem;
  void pushProperties();
  BodyDesc desc() const;
  BodyId body_;
  // What the server was last told, to notice field changes.
  BodyDesc pushed_;
  bool pushedCustomCom_ = false;
  Vec3 pushedCom_;
  std::uint64_t syncedVersion_ = 0;
};

// ---- Collider: the shape of an object for contacts, triggers and queries --------------------
class Collider : public Component {
 public:
  // designer
  bool isTrigger = false;
  float friction = 0.6f;
  float bounce = 0;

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
  template <class T>
  static void describeCommon(Describe<T>& d);
  // Primitive shapes resize in place; others are rebuilt.
  virtual bool shapeChanged() const { return false; }
  virtual void rememberShape() {}

 private:
  friend class PhysicsSystem;
  ColliderId collider_;
  Handle<Rigidbody> body_;  // the body it was attached to when last synced
  bool pushedTrigger_ = false;
  float pushedFriction_ = 0.6f, pushedBounce_ = 0;
  int pushedLayer_ = 0;
  Vec3 pushedScale_ = Vec3::one();
  std::uint64_t syncedChain_ = 0;
  // The whole chain to the root and the set of bodies as they were at the last full check; while
  // both hold, neither its scale nor its body can have changed.
  std::uint64_t syncedWorldChain_ = 0;
  std::uint64_t syncedBodyEpoch_ = 0;
  bool failed_ = false;  // the server refused it (logged once)
};

template <class T>
void Collider::describeCommon(Describe<T>& d) {
  d.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
  d.field("friction", static_cast<float T::*>(&Collider::friction)).range(0, 1e6);
  d.field("bounce", static_cast<float T::*>(&Collider::bounce)).range(0, 1);
}

// A box of `size` around `center`.
class BoxCollider : public Collider {
 public:
  static constexpr std::string_view kClassName = "BoxCollider";
  PositiveVec3 size{1, 1, 1};
  Vec3 center;

  static void describe(Describe<BoxCollider>& d);
  ShapeKind kind() const override { return ShapeKind::Box; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  void setSize(Vec3 s);

 protected:
  bool shapeChanged() const override;
  void rememberShape() override;

 private:
  Vec3 pushedSize_, pushedCenter_;
};

class SphereCollider : public Collider {
 public:
  static constexpr std::string_view kClassName = "SphereCollider";
  float radius = 0.5f;
  Vec3 center;

  static void describe(Describe<SphereCollider>& d);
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
  static constexpr std::string_view kClassName = "CapsuleCollider";
  float radius = 0.5f;
  float height = 2;
  Vec3 center;
  int direction = 1;

  static void describe(Describe<CapsuleCollider>& d);
  ShapeKind kind() const override { return ShapeKind::Capsule; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  void setHeight(float h);  // e.g. crouching
  void setRadius(float r);
  void setCenter(Vec3 c);

 protected:
  bool shapeChanged() const override;
  void rememberShape() override;

 private:
  float pushedRadius_ = 0, pushedHeight_ = 0;
  Vec3 pushedCenter_;
  int pushedDirection_ = 1;
};

// Static triangles: a primitive ("cube", "plane", "quad", "ramp") or a list in content.
class MeshCollider : public Collider {
 public:
  static constexpr std::string_view kClassName = "MeshCollider";
  std::string primitive;       // used when the lists are empty
  std::vector<Vec3> vertices;  // object space
  std::vector<int> triangles;  // three vertex indices per triangle

  static void describe(Describe<MeshCollider>& d);
  ShapeKind kind() const override { return ShapeKind::Mesh; }
  bool buildShape(ColliderDesc& out, std::string& error) const override;
  // The triangles the collider uses (the primitive's when no list is given), object space.
  bool triangleMesh(std::vector<Vec3>& verts, std::vector<int>& tris, std::string& error) const;
};

// A heightfield from a terrain file under content/ (its corner at the object's position).
class TerrainCollider : public Collider {
 public:
  static constexpr std::string_view kClassName = "TerrainCollider";
  std::string terrainFile;  // relative to the content folder

  static void describe(Describe<TerrainCollider>& d);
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
  static constexpr std::string_view kClassName = "SpringJoint";
  Handle<Rigidbody> connectedBody;
  Vec3 anchor;           // local to this object
  Vec3 connectedAnchor;  // local to the connected body's object
  float spring = 10;
  float damper = 0.2f;
  float minDistance = 0;
  float maxDistance = 0;

  static void describe(Describe<SpringJoint>& d);
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Empty once cleared or once the connected body is gone.
  Handle<Rigidbody> getConnectedBody() const;
  void setConnectedBody(Rigidbody* body);
  void setAnchor(Vec3 local);
  void setConnectedAnchor(Vec3 local);
  void setSpring(float s);
  void setDamper(float d);
  void setMaxDistance(float d);
  void setMinDistance(float d);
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
  static constexpr std::string_view kClassName = "CharacterJoint";
  // designer
  Handle<Rigidbody> connectedBody;
  Vec3 anchor;              // local to this object
  Vec3 axis{1, 0, 0};       // twist axis (a hinge's axis), local to this object
  Vec3 swingAxis{0, 1, 0};  // local to this object
  float lowTwistLimit = -20;
  float highTwistLimit = 70;
  float swing1Limit = 40;  // about the swing axis, both ways
  float swing2Limit = 40;  // about the third axis, both ways
  bool enableCollision = false;
  // run-time state (dumped)
  bool connected = false;

  static void describe(Describe<CharacterJoint>& d);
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
