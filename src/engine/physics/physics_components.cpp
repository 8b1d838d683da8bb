/*
 * Connects the scene's rigid bodies, colliders and joints to the physics server. Enabling,
 * disabling and destroying are reported to the PhysicsSystem, while property changes and queries
 * on bodies and colliders mostly go straight to the server through the component's handle. Setters
 * store the designer field first and then push it, so the value is kept even when no physics world
 * exists. Bodies and the primitive colliders also remember what was last pushed, and comparing
 * against that shows what has changed. Collider shapes are built on demand from the fields, with
 * the object's world scale baked in for primitives and meshes.
 */
#include "engine/physics/physics_components.h"

#include <cmath>

#include <fstream>
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"

namespace wf {

namespace {

// Null when there is no physics world, so callers test the result before use.
PhysicsServer* server() {
  PhysicsSystem* s = physicsWorld();
  return s ? &s->server() : nullptr;
}

// A mirrored object has a negative scale, but sizes and radii must stay positive. Centres use the
// signed scale instead, so they move to the mirrored side.
Vec3 absScale(const Transform& t) {
  Vec3 s = t.lossyScale();
  return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

float maxOf(float a, float b) {
  return a > b ? a : b;
}

}  // namespace

bool FieldCodec<PositiveVec3>::read(const Json& j, PositiveVec3& out, ReadContext& ctx,
                                    const FieldInfo& f) {
  Vec3 v;
  if (!FieldCodec<Vec3>::read(j, v, ctx, f)) return false;
  // Written as a negated "all above 0" so that NaN is refused as well as 0 and negatives. `out` is
  // assigned only after this test, so a failed read leaves it untouched.
  if (!(v.x > 0 && v.y > 0 && v.z > 0)) {
    ctx.error("every component of the size must be above 0, found " + j.dump());
    return false;
  }
  out = v;
  return true;
}

// ---- Rigidbody ---------------------------------------------------------------------------------

BodyDesc Rigidbody::desc() const {
  // Builds a snapshot of the current fields for pushProperties to compare with pushed_. The centre
  // of mass is not filled in here; it is tracked separately by pushedCustomCom_ and pushedCom_.
  BodyDesc b;
  b.kinematic = isKinematic;
  b.mass = mass;
  b.drag = drag;
  b.angularDrag = angularDrag;
  b.useGravity = useGravity;
  // The three switches are packed into one bit mask, so freezing X and Z gives kAxisX | kAxisZ.
  // The cast is needed because `|` works in int.
  b.freezePosition =
      static_cast<uint8_t>((freezePositionX ? kAxisX : 0) | (freezePositionY ? kAxisY : 0) |
                           (freezePositionZ ? kAxisZ : 0));
  b.freezeRotation =
      static_cast<uint8_t>((freezeRotationX ? kAxisX : 0) | (freezeRotationY ? kAxisY : 0) |
                           (freezeRotationZ ? kAxisZ : 0));
  b.maxAngularVelocity = maxAngularVelocity;
  return b;
}

void Rigidbody::onEnable() {
  if (PhysicsSystem* s = physicsWorld()) s->bodyEnabled(*this);
}
void Rigidbody::onDisable() {
  if (PhysicsSystem* s = physicsWorld()) s->bodyDisabled(*this);
}
void Rigidbody::onDestroy() {
  // Takes the disable path only while the body handle is still set, so a body already given up is
  // not reported again.
  if (body_.valid()) onDisable();
}

// Sends the server just the properties that differ from the last push. Without a valid body it
// returns before touching pushed_, so the record never claims a value that had no body to go to. A
// new property needs a line in desc() and a comparison here.
void Rigidbody::pushProperties() {
  PhysicsServer* p = server();
  if (!p || !p->isValid(body_)) return;
  BodyDesc now = desc();
  if (now.kinematic != pushed_.kinematic) p->setKinematic(body_, now.kinematic);
  // The field can hold a bad mass without passing through setMass, so it is held back here. It is
  // still recorded in pushed_, so going from 2 to 0 and back to 2 sends the 2 again.
  if (now.mass != pushed_.mass && now.mass > 0 && std::isfinite(now.mass))
    p->setMass(body_, now.mass);
  if (now.drag != pushed_.drag) p->setDrag(body_, now.drag);
  if (now.angularDrag != pushed_.angularDrag) p->setAngularDrag(body_, now.angularDrag);
  if (now.useGravity != pushed_.useGravity) p->setUseGravity(body_, now.useGravity);
  if (now.freezePosition != pushed_.freezePosition) p->setFrozenPosition(body_, now.freezePosition);
  if (now.freezeRotation != pushed_.freezeRotation) p->setFrozenRotation(body_, now.freezeRotation);
  if (now.maxAngularVelocity != pushed_.maxAngularVelocity)
    p->setMaxAngularVelocity(body_, now.maxAngularVelocity);
  // Sent when the custom switch flips, or when the point moves while the switch is on. Edits to
  // centerOfMass with the switch off have no effect until it is turned on.
  if (useCustomCenterOfMass != pushedCustomCom_ ||
      (useCustomCenterOfMass && !(centerOfMass == pushedCom_))) {
    if (useCustomCenterOfMass)
      p->setCenterOfMass(body_, centerOfMass);
    else
      p->resetCenterOfMass(body_);
    pushedCustomCom_ = useCustomCenterOfMass;
    pushedCom_ = centerOfMass;
  }
  pushed_ = now;
}

Vec3 Rigidbody::velocity() const {
  PhysicsServer* p = server();
  return p && p->isValid(body_) ? p->velocity(body_) : Vec3{};
}
// True means the value was logged as refused and the caller must drop it. The text is built in a
// lambda so that accepted calls, the usual case, pay nothing for formatting.
bool Rigidbody::refusesMotion(std::string_view setter, Vec3 v) const {
  auto text = [&] {
    return "[" + log::number(v.x) + ", " + log::number(v.y) + ", " + log::number(v.z) + "]";
  };
  if (!v.isFinite()) {
    logRefused(setter, text(), "every component must be finite");
    return true;
  }
  return false;
}
void Rigidbody::setVelocity(Vec3 v) {
  if (!refusesMotion("setVelocity", v)) {
    if (PhysicsServer* p = server()) p->setVelocity(body_, v);
  }
}
Vec3 Rigidbody::angularVelocity() const {
  PhysicsServer* p = server();
  return p && p->isValid(body_) ? p->angularVelocity(body_) : Vec3{};
}
void Rigidbody::setAngularVelocity(Vec3 w) {
  if (!refusesMotion("setAngularVelocity", w)) {
    if (PhysicsServer* p = server()) p->setAngularVelocity(body_, w);
  }
}
void Rigidbody::setMaxAngularVelocity(float radiansPerSecond) {
  // Storing the field and letting pushProperties find the difference means that setting the same
  // value again sends nothing.
  maxAngularVelocity = radiansPerSecond;
  pushProperties();
}
Vec3 Rigidbody::pointVelocity(Vec3 worldPoint) const {
  PhysicsServer* p = server();
  return p && p->isValid(body_) ? p->pointVelocity(body_, worldPoint) : Vec3{};
}
// The body's own pose is preferred to the transform while a body exists. movePosition and
// moveRotation rely on this and on rotation() to keep the half of the pose they do not change.
Vec3 Rigidbody::position() const {
  PhysicsServer* p = server();
  return p && p->isValid(body_) ? p->bodyPose(body_).position : transform().position();
}
Quat Rigidbody::rotation() const {
  PhysicsServer* p = server();
  return p && p->isValid(body_) ? p->bodyPose(body_).rotation : transform().rotation();
}

void Rigidbody::movePosition(Vec3 target) {
  if (!target.isFinite()) return;
  PhysicsSystem* s = physicsWorld();
  Quat r = rotation();
  // Transform and body are both written, so reads through either agree at once instead of after
  // the next step.
  transform().setPositionAndRotation(target, r);
  if (s && s->server().isValid(body_)) {
    s->server().setBodyPose(body_, {target, r});
    syncedVersion_ = 0;  // pushed again before the step with the same pose: harmless
  }
}
void Rigidbody::moveRotation(Quat q) {
  if (!q.isFinite()) return;
  PhysicsSystem* s = physicsWorld();
  // Mirrors movePosition: the position is read back and written again unchanged beside the new
  // rotation.
  Vec3 at = position();
  transform().setPositionAndRotation(at, q);
  if (s && s->server().isValid(body_)) {
    s->server().setBodyPose(body_, {at, q});
    syncedVersion_ = 0;
  }
}

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
  if (PhysicsServer* p = server()) p->addForce(body_, force, mode);
}
void Rigidbody::addRelativeForce(Vec3 localForce, ForceMode mode) {
  // Turns the force into world axes with the body's current rotation, because addForce takes a
  // world vector. addRelativeTorque differs: it hands the local vector to the server as it is.
  addForce(rotation() * localForce, mode);
}
void Rigidbody::addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
  if (PhysicsServer* p = server()) p->addForceAtPosition(body_, force, worldPoint, mode);
}
void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
  if (PhysicsServer* p = server()) p->addTorque(body_, torque, mode);
}
void Rigidbody::addRelativeTorque(Vec3 localTorque, ForceMode mode) {
  if (PhysicsServer* p = server()) p->addRelativeTorque(body_, localTorque, mode);
}
void Rigidbody::addExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (PhysicsServer* p = server())
    p->addExplosionForce(body_, force, centre, radius, upwardsModifier, mode);
}

void Rigidbody::setMass(float m) {
  // `!(m > 0)` catches 0, negatives and NaN, and the second test catches infinity. A refused call
  // leaves the old mass in the field.
  if (!(m > 0) || !std::isfinite(m)) {
    logRefused("setMass", log::number(m), "the mass must be finite and above 0");
    return;
  }
  mass = m;
  pushProperties();
}
void Rigidbody::setDrag(float d) {
  drag = d;
  pushProperties();
}
void Rigidbody::setAngularDrag(float d) {
  angularDrag = d;
  pushProperties();
}
void Rigidbody::setUseGravity(bool use) {
  useGravity = use;
  pushProperties();
}
void Rigidbody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  pushProperties();
}
void Rigidbody::setFreezeRotation(bool frozen) {
  // Overwrites the three axis switches together, so passing false also frees an axis that was
  // frozen on its own.
  freezeRotationX = freezeRotationY = freezeRotationZ = frozen;
  pushProperties();
}
void Rigidbody::setCenterOfMass(Vec3 local) {
  // The switch must be on, or pushProperties would ignore the new point.
  useCustomCenterOfMass = true;
  centerOfMass = local;
  pushProperties();
}
void Rigidbody::resetCenterOfMass() {
  // The centerOfMass field keeps its value; with the switch off, the push asks the server to go
  // back to its own centre.
  useCustomCenterOfMass = false;
  pushProperties();
}
Vec3 Rigidbody::worldCenterOfMass() const {
  PhysicsServer* p = server();
  return p && p->isValid(body_) ? p->worldCenterOfMass(body_) : transform().position();
}

void Rigidbody::sleep() {
  if (PhysicsServer* p = server()) p->sleep(body_);
  // The field is read back from the server, not assumed, so without a valid body it becomes false
  // even after sleep().
  sleeping = isSleeping();
}
void Rigidbody::wakeUp() {
  if (PhysicsServer* p = server()) p->wakeUp(body_);
  sleeping = isSleeping();
}
bool Rigidbody::isSleeping() const {
  PhysicsServer* p = server();
  return p && p->isValid(body_) && p->isSleeping(body_);
}

// ---- Collider ----------------------------------------------------------------------------------

void Collider::onEnable() {
  if (PhysicsSystem* s = physicsWorld()) s->colliderEnabled(*this);
}
void Collider::onDisable() {
  if (PhysicsSystem* s = physicsWorld()) s->colliderDisabled(*this);
}
void Collider::onDestroy() {
  if (PhysicsSystem* s = physicsWorld()) s->colliderDestroyed(*this);
}

Bounds Collider::bounds() const {
  PhysicsServer* p = server();
  if (p && p->isValid(collider_)) return p->colliderBounds(collider_);
  return Bounds{transform().position(), {}};
}

// Finds the nearest active body, starting at the collider's own object and going up through its
// parents. A disabled body does not end the search: with one on the object and an enabled one on
// its parent, the parent's is returned. Null means there is none.
Rigidbody* Collider::attachedRigidbody() const {
  for (SceneObject* o = &object(); o; o = o->transform().parent()) {
    if (Rigidbody* rb = o->getComponent<Rigidbody>()) {
      if (rb->isActiveAndEnabled()) return rb;
    }
  }
  return nullptr;
}

Vec3 Collider::closestPoint(Vec3 worldPoint) const {
  PhysicsServer* p = server();
  if (p && p->isValid(collider_)) return p->closestPoint(collider_, worldPoint);
  return transform().position();
}

void Collider::setTrigger(bool trigger) {
  isTrigger = trigger;
  // pushedTrigger_ changes only when the server really received the value, so it keeps telling
  // what the server has. setFriction and setBounce follow the same rule.
  if (PhysicsServer* p = server(); p && p->isValid(collider_)) {
    p->setTrigger(collider_, trigger);
    pushedTrigger_ = trigger;
  }
}
void Collider::setFriction(float f) {
  // Zero is allowed and there is no upper limit. NaN needs the finiteness test, since `f < 0` is
  // false for it.
  if (!std::isfinite(f) || f < 0) {
    logRefused("setFriction", log::number(f), "friction must be finite and not below 0");
    return;
  }
  friction = f;
  if (PhysicsServer* p = server(); p && p->isValid(collider_)) {
    p->setFriction(collider_, f);
    pushedFriction_ = f;
  }
}
void Collider::setBounce(float b) {
  if (!std::isfinite(b) || b < 0) {
    logRefused("setBounce", log::number(b), "bounce must be finite and not below 0");
    return;
  }
  bounce = b;
  if (PhysicsServer* p = server(); p && p->isValid(collider_)) {
    p->setBounce(collider_, b);
    pushedBounce_ = b;
  }
}

void Collider::refreshShape() {
  if (PhysicsSystem* s = physicsWorld()) s->syncCollider(*this);
}

// ---- primitive colliders -----------------------------------------------------------------------

bool BoxCollider::buildShape(ColliderDesc& out, std::string& error) const {
  // Size takes the absolute scale and centre the signed one. With scale (-3, 1, 1), a box 2 wide
  // with its centre at x 0.5 becomes 6 wide with its centre at x -1.5.
  Vec3 s = absScale(transform());
  if (!(size.x > 0 && size.y > 0 && size.z > 0)) {
    error = "the box size must be above 0 on every axis";
    return false;
  }
  out =
      ColliderDesc::box(static_cast<Vec3>(size).scaled(s), center.scaled(transform().lossyScale()));
  return true;
}
void BoxCollider::setSize(Vec3 s) {
  size = s;
  refreshShape();
}
// Compares the fields with those saved by rememberShape; the object's scale is not part of the
// test. A new shape field must be added to both methods, or edits to it go unnoticed.
bool BoxCollider::shapeChanged() const {
  return !(static_cast<Vec3>(size) == pushedSize_) || !(center == pushedCenter_);
}
void BoxCollider::rememberShape() {
  pushedSize_ = size;
  pushedCenter_ = center;
}

bool SphereCollider::buildShape(ColliderDesc& out, std::string& error) const {
  Vec3 s = absScale(transform());
  if (!(radius > 0) || !std::isfinite(radius)) {
    error = "the sphere radius must be above 0";
    return false;
  }
  // A sphere cannot be stretched, so the largest axis scale is used: radius 0.5 under scale (1, 2,
  // 3) becomes 1.5.
  out = ColliderDesc::sphere(radius * maxOf(s.x, maxOf(s.y, s.z)),
                             center.scaled(transform().lossyScale()));
  return true;
}
void SphereCollider::setRadius(float r) {
  radius = r;
  refreshShape();
}
bool SphereCollider::shapeChanged() const {
  return radius != pushedRadius_ || !(center == pushedCenter_);
}
void SphereCollider::rememberShape() {
  pushedRadius_ = radius;
  pushedCenter_ = center;
}

bool CapsuleCollider::buildShape(ColliderDesc& out, std::string& error) const {
  if (!(radius > 0) || !(height > 0) || !std::isfinite(radius) || !std::isfinite(height)) {
    error = "the capsule radius and height must be above 0";
    return false;
  }
  if (direction < 0 || direction > 2) {
    error = "the capsule direction must be 0, 1 or 2";
    return false;
  }
  Vec3 s = absScale(transform());
  // Height follows the scale of the capsule's own axis, and the radius the larger scale of the
  // other two, so the shape stays round.
  float along = direction == 0 ? s.x : direction == 1 ? s.y : s.z;
  float across = direction == 0   ? maxOf(s.y, s.z)
                 : direction == 1 ? maxOf(s.x, s.z)
                                  : maxOf(s.x, s.y);
  float r = radius * across;
  // A capsule shorter than its two caps is a sphere of its radius.
  float h = maxOf(height * along, 2 * r);
  // The height passed on includes both caps. Height 1 and radius 0.5 along Y under scale (3, 1, 1)
  // give r = 1.5 and h = max(1, 3) = 3, which is a ball.
  out = ColliderDesc::capsule(h, r, direction, center.scaled(transform().lossyScale()));
  return true;
}
void CapsuleCollider::setHeight(float h) {
  height = h;
  refreshShape();
}
void CapsuleCollider::setRadius(float r) {
  radius = r;
  refreshShape();
}
void CapsuleCollider::setCenter(Vec3 c) {
  center = c;
  refreshShape();
}
bool CapsuleCollider::shapeChanged() const {
  return radius != pushedRadius_ || height != pushedHeight_ || !(center == pushedCenter_) ||
         direction != pushedDirection_;
}
void CapsuleCollider::rememberShape() {
  pushedRadius_ = radius;
  pushedHeight_ = height;
  pushedCenter_ = center;
  pushedDirection_ = direction;
}

// ---- mesh and terrain --------------------------------------------------------------------------

bool MeshCollider::triangleMesh(std::vector<Vec3>& verts, std::vector<int>& tris,
                                std::string& error) const {
  // Explicit lists win over the primitive name. Filling in either list is enough to choose them,
  // so vertices without triangles are an error and not a fallback to the primitive.
  verts.clear();
  tris.clear();
  if (!triangles.empty() || !vertices.empty()) {
    if (triangles.size() < 3 || triangles.size() % 3 != 0) {
      error = "the mesh needs three vertex indices per triangle and at least one triangle";
      return false;
    }
    // Indices are checked before anything is copied out, so a bad list leaves both outputs empty
    // and buildShape never forwards an index outside the vertices.
    for (int i : triangles) {
      if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
        error = "triangle index " + std::to_string(i) + " is outside the vertex list";
        return false;
      }
    }
    verts = vertices;
    tris = triangles;
    return true;
  }
  if (primitive == "cube") {
    // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z, so 5 is (0.5, -0.5,
    // 0.5). The index list below depends on this numbering. It has two triangles per face, wound
    // so that (b - a) x (c - a) points outwards.
    for (int i = 0; i < 8; ++i)
      verts.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    tris = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return true;
  }
  if (primitive == "plane" || primitive == "quad") {
    // A plane is 10 x 10 m in XZ facing up; a quad is 1 x 1 m in XY facing -Z.
    if (primitive == "plane") {
      verts = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    } else {
      verts = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    }
    // One index order serves both shapes: with their corner lists, (b - a) x (c - a) points to +Y
    // for the plane and to -Z for the quad.
    tris = {0, 2, 1, 0, 3, 2};
    return true;
  }
  error = primitive.empty() ? "the mesh has no triangles (give a primitive or a triangle list)"
                            : "unknown mesh primitive \"" + primitive + "\"";
  return false;
}

bool MeshCollider::buildShape(ColliderDesc& out, std::string& error) const {
  std::vector<Vec3> verts;
  std::vector<int> tris;
  if (!triangleMesh(verts, tris, error)) return false;
  Vec3 s = transform().lossyScale();
  // The scale is baked into the vertices, so a later change of scale needs the shape built again.
  for (Vec3& v : verts)
    v = v.scaled(s);
  // The conversion to unsigned cannot wrap, because triangleMesh has already refused negative
  // indices.
  std::vector<uint32_t> idx(tris.begin(), tris.end());
  out = ColliderDesc::mesh(std::move(verts), std::move(idx));
  return true;
}

// Stores the samples without checking them; buildShape decides whether they form a square map, so
// resolution 3 needs 9 heights. From here on fromCode_ makes buildShape ignore the terrain file.
void TerrainCollider::setHeights(int resolution, std::vector<float> heights, Vec3 size) {
  resolution_ = resolution;
  heights_ = std::move(heights);
  size_ = size;
  fromCode_ = true;
  if (PhysicsSystem* s = physicsWorld()) {
    if (s->server().isValid(serverCollider())) {
      // Heights are not resized in place: make the collider again.
      s->colliderDestroyed(*this);
      if (isActiveAndEnabled()) s->colliderEnabled(*this);
    }
  }
}

bool TerrainCollider::buildShape(ColliderDesc& out, std::string& error) const {
  if (!fromCode_) {
    if (terrainFile.empty()) {
      error = "the terrain collider has no terrain file";
      return false;
    }
    PhysicsSystem* s = physicsWorld();
    std::filesystem::path path =
        s ? s->contentRoot() / terrainFile : std::filesystem::path(terrainFile);
    // The terrain file format: {"position", "size", "heightmapResolution", "heights"}.
    std::ifstream in(path);
    // With exceptions turned off, malformed JSON gives a discarded value, which the checks below
    // turn into an error message.
    Json j = Json::parse(in, nullptr, false);
    if (in.fail() && !in.eof()) {
      error = "cannot read the terrain file \"" + terrainFile + "\"";
      return false;
    }
    if (j.is_discarded() || !j.is_object() || !j.contains("heightmapResolution") ||
        !j["heightmapResolution"].is_number_integer() || !j.contains("heights") ||
        !j["heights"].is_array()) {
      error = "terrain file \"" + terrainFile + "\" lacks a height map";
      return false;
    }
    int n = j["heightmapResolution"].get<int>();
    std::vector<float> h;
    // A sample that is not a number becomes 0 instead of being skipped, which keeps the later
    // samples in their grid places and the count intact.
    for (const Json& v : j["heights"])
      h.push_back(v.is_number() ? v.get<float>() : 0.0f);
    Vec3 size{100, 30, 100};
    Vec3 at;
    auto vec = [](const Json& a, Vec3& v) {
      // Leaves the target alone unless it finds exactly three numbers, so a missing or malformed
      // size stays 100 x 30 x 100.
      if (a.is_array() && a.size() == 3 && a[0].is_number() && a[1].is_number() && a[2].is_number())
        v = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
    };
    if (j.contains("size")) vec(j["size"], size);
    if (j.contains("position")) vec(j["position"], at);
    // Testing n < 2 first keeps a negative n from being widened to a huge size, and multiplying as
    // size_t avoids int overflow for a large one.
    if (n < 2 || h.size() != std::size_t(n) * std::size_t(n)) {
      error = "terrain file \"" + terrainFile + "\" needs a square height map of 2 x 2 or more";
      return false;
    }
    out = ColliderDesc::terrain(n, n, std::move(h), size);
    // The file's position becomes the shape's offset. Unlike the other colliders, terrain takes no
    // scale from the transform, on this path or the one below.
    out.centre = at;
    return true;
  }
  if (resolution_ < 2 || heights_.size() != std::size_t(resolution_) * std::size_t(resolution_)) {
    error = "the terrain needs a square height map of at least 2 x 2 samples";
    return false;
  }
  // The heights are copied, not moved, so the collider can be built again from the same data.
  out = ColliderDesc::terrain(resolution_, resolution_, heights_, size_);
  return true;
}

// ---- SpringJoint -------------------------------------------------------------------------------

void SpringJoint::onEnable() {
  push();
}
void SpringJoint::onDisable() {
  if (PhysicsSystem* s = physicsWorld()) s->jointRemoved(*this);
}
void SpringJoint::onDestroy() {
  if (PhysicsSystem* s = physicsWorld()) s->jointRemoved(*this);
}
void SpringJoint::push() {
  // On an inactive joint the setters just store their field; onEnable pushes the lot when the
  // joint becomes active.
  if (!isActiveAndEnabled()) return;
  if (PhysicsSystem* s = physicsWorld()) s->jointChanged(*this);
}

Handle<Rigidbody> SpringJoint::getConnectedBody() const {
  Rigidbody* rb = connectedBody.get();
  // A body that is gone or disabled is reported as an empty handle, but the field is kept, so the
  // same body is returned again once it is enabled.
  if (!rb || !rb->isActiveAndEnabled()) return {};
  return connectedBody;
}
void SpringJoint::setConnectedBody(Rigidbody* body) {
  connectedBody = Handle<Rigidbody>(body);
  push();
}
void SpringJoint::setAnchor(Vec3 local) {
  anchor = local;
  push();
}
void SpringJoint::setConnectedAnchor(Vec3 local) {
  connectedAnchor = local;
  push();
}
void SpringJoint::setSpring(float s) {
  spring = s;
  push();
}
void SpringJoint::setDamper(float d) {
  damper = d;
  push();
}
void SpringJoint::setMaxDistance(float d) {
  maxDistance = d;
  push();
}
void SpringJoint::setMinDistance(float d) {
  minDistance = d;
  push();
}

// ---- CharacterJoint ----------------------------------------------------------------------------

void CharacterJoint::onEnable() {
  push();
}
void CharacterJoint::onDisable() {
  if (PhysicsSystem* s = physicsWorld()) s->jointRemoved(*this);
}
void CharacterJoint::onDestroy() {
  if (PhysicsSystem* s = physicsWorld()) s->jointRemoved(*this);
}
void CharacterJoint::push() {
  // Cleared before the active test, so a change made while the joint is disabled also wipes the
  // record of an earlier failure.
  failed_ = false;
  if (!isActiveAndEnabled()) return;
  if (PhysicsSystem* s = physicsWorld()) s->jointChanged(*this);
}
void CharacterJoint::setConnectedBody(Rigidbody* body) {
  connectedBody = Handle<Rigidbody>(body);
  push();
}
void CharacterJoint::setLimits(const JointLimits& l) {
  // The four limits are stored before a single push, so the joint is never updated with a mix of
  // old and new limits.
  lowTwistLimit = l.lowTwist;
  highTwistLimit = l.highTwist;
  swing1Limit = l.swing1;
  swing2Limit = l.swing2;
  push();
}
Vec3 CharacterJoint::angles() const {
  PhysicsServer* p = server();
  return p ? p->jointAngles(joint_) : Vec3{};
}

void registerPhysicsComponents() {
  // The concrete types are registered, not their Collider base. A new physics component needs its
  // own line here to be known to the registry.
  auto& r = ClassRegistry::global();
  r.add<Rigidbody>();
  r.add<BoxCollider>();
  r.add<SphereCollider>();
  r.add<CapsuleCollider>();
  r.add<MeshCollider>();
  r.add<TerrainCollider>();
  r.add<SpringJoint>();
  r.add<CharacterJoint>();
}

}  // namespace wf
