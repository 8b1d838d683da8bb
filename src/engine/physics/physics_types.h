// Plain data the physics server speaks: ids, descriptions, query hits, events and debug lines.
// Nothing here depends on the physics library, so components and content code can include it
// freely.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/id.h"
#include "engine/core/math.h"

namespace wf {

// Ids of the server's slot maps: a default id is none; the id of a destroyed object, or one
// taken from another server, reaches nothing.
using BodyId = Id<struct BodyTag>;
using ColliderId = Id<struct ColliderTag>;
using JointId = Id<struct JointTag>;

struct Pose {
  Vec3 position;
  Quat rotation;
  bool isFinite() const { return position.isFinite() && rotation.isFinite(); }
  Vec3 transformPoint(Vec3 local) const { return position + rotation * local; }
  Vec3 inverseTransformPoint(Vec3 world) const { return rotation.inverse() * (world - position); }
};

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// How a push is read: a force (newtons, spread over the step), an acceleration (mass ignored),
// an instant impulse, or an instant velocity change (mass ignored).
enum class ForceMode : uint8_t { Force, Acceleration, Impulse, VelocityChange };

// When two colliders meet, the mode with the higher rank of the two decides how their friction
// (or bounce) values combine.
enum class CombineMode : uint8_t { Average, Minimum, Multiply, Maximum };

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh, Terrain };

// Bits of BodyDesc::freezePosition / freezeRotation (world axes).
enum AxisBits : uint8_t { kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisAll = 7 };

struct BodyDesc {
  Pose pose;
  bool kinematic = false;
  float mass = 1;
  float drag = 0;             // linear drag, 1/s
  float angularDrag = 0.05f;  // 1/s
  bool useGravity = true;
  uint8_t freezePosition = 0;    // AxisBits
  uint8_t freezeRotation = 0;    // AxisBits
  float maxAngularVelocity = 7;  // rad/s
  bool allowSleep = true;
  uint64_t owner = 0;  // opaque value of the component layer
};

// One collider. Without a body it is static and `pose` is its world pose; with a body, `pose` is
// local to the body. `centre` is an offset inside the collider's own frame.
struct ColliderDesc {
  ShapeKind shape = ShapeKind::Box;
  Vec3 size{1, 1, 1};   // box: full size; terrain: x and z span, y = height of a sample of 1
  float radius = 0.5f;  // sphere, capsule
  float height = 2;     // capsule: full length including both caps
  int axis = 1;         // capsule: 0, 1, 2 = X, Y, Z
  Vec3 centre;
  std::vector<Vec3> vertices;      // mesh
  std::vector<uint32_t> indices;   // mesh, three per triangle
  int samplesX = 0, samplesZ = 0;  // terrain grid
  std::vector<float> heights;      // terrain: heights[z * samplesX + x], fractions of size.y

  BodyId body;
  Pose pose;
  int layer = 0;
  bool trigger = false;
  bool enabled = true;
  float friction = 0.6f;
  float bounce = 0;
  CombineMode frictionCombine = CombineMode::Average;
  CombineMode bounceCombine = CombineMode::Average;
  uint64_t owner = 0;

  static ColliderDesc box(Vec3 size, Vec3 centre = {});
  static ColliderDesc sphere(float radius, Vec3 centre = {});
  static ColliderDesc capsule(float height, float radius, int axis = 1, Vec3 centre = {});
  static ColliderDesc mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  // The terrain's corner (sample 0, 0 at height 0) sits at the collider pose.
  static ColliderDesc terrain(int samplesX, int samplesZ, std::vector<float> heights, Vec3 size);
};

// The shape part of a collider, for resizing one in place (crouching capsules, growing arrows).
struct PrimitiveShape {
  ShapeKind shape = ShapeKind::Box;  // Box, Sphere or Capsule
  Vec3 size{1, 1, 1};
  float radius = 0.5f;
  float height = 2;
  int axis = 1;
  Vec3 centre;
};

// World-aligned box around a collider.
struct Bounds {
  Vec3 centre;
  Vec3 extents;  // half size
  Vec3 min() const { return centre - extents; }
  Vec3 max() const { return centre + extents; }
  bool contains(Vec3 p) const {
    Vec3 d = p - centre;
    return std::abs(d.x) <= extents.x && std::abs(d.y) <= extents.y && std::abs(d.z) <= extents.z;
  }
};

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  ColliderId collider;
  uint64_t owner = 0;
  int layer = 0;
  BodyId body;  // none for static colliders
  bool trigger = false;
  bool terrain = false;
};

// What a spring joint can be tuned with once it is made, read and written as one.
struct SpringParams {
  Vec3 anchor;           // local to body
  Vec3 connectedAnchor;  // local to the connected body
  float spring = 10;     // N/m
  float damper = 0.2f;   // N s/m
  float minDistance = 0;
  float maxDistance = 0;  // the spring pulls only while the anchors are farther apart than this
};

struct SpringJointDesc : SpringParams {
  BodyId body;           // the joint sits on this body
  BodyId connectedBody;  // none: the joint does not pull
};

// How far a character joint lets its body turn against the connected one, in degrees, from the
// pose the two had when the joint was made. Twist turns about the joint axis; swing1 about the
// swing axis and swing2 about the third axis go both ways. Equal twist limits and zero swings
// make a hinge; everything zero welds.
struct JointLimits {
  float lowTwist = -20;  // -180 to highTwist
  float highTwist = 70;  // lowTwist to 180
  float swing1 = 40;     // 0 to 90
  float swing2 = 40;     // 0 to 180
};

// A ball-and-socket or hinge for limbs: the anchor is held in place on the connected body (on the
// world, where it is now, when there is none) and the turn is limited. Axes are local to body;
// the swing axis is made square to the joint axis.
struct CharacterJointDesc {
  BodyId body;           // the joint sits on this body (a limb)
  BodyId connectedBody;  // what it hangs from (the parent limb); none: the world
  Vec3 anchor;           // local to body
  Vec3 axis{1, 0, 0};    // twist axis (a hinge's axis)
  Vec3 swingAxis{0, 1, 0};
  JointLimits limits;
  bool enableCollision = false;  // between the two bodies
};

enum class PhysicsEventKind : uint8_t {
  TriggerEnter,
  TriggerStay,
  TriggerExit,
  ContactEnter,
  ContactStay,
  ContactExit
};

struct ContactPoint {
  Vec3 point;
  Vec3 normal;  // from B toward A
  float separation = 0;
};

// A and B are in a fixed order per pair (lower slot first). Relative velocity is A's minus B's at
// the first contact point; for an enter it is the velocity just before the step (the impact).
struct PhysicsEvent {
  PhysicsEventKind kind = PhysicsEventKind::TriggerEnter;
  ColliderId a, b;
  uint64_t ownerA = 0, ownerB = 0;
  BodyId bodyA, bodyB;
  Vec3 relativeVelocity;
  uint32_t firstPoint = 0, pointCount = 0;
};

struct PhysicsEventList {
  std::vector<PhysicsEvent> events;
  std::vector<ContactPoint> points;
  std::span<const ContactPoint> pointsOf(const PhysicsEvent& e) const {
    return std::span<const ContactPoint>(points).subspan(e.firstPoint, e.pointCount);
  }
};

struct DebugLine {
  Vec3 from, to;
  Color color;
};

}  // namespace wf
