/*
 * Implements the transform tree and the calls that objects pass to their components. Only local
 * poses are stored; world poses are composed from the parents on each request, and world setters
 * convert back to local ones. The local setters and setParent() end in changed(), which bumps the
 * version and may note the object in the world's moved list. Messages run component code that may
 * destroy the object under them, so those loops hold handles across calls.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace wf {

ObjectHandle::ObjectHandle(const SceneObject& object) : id_(object.id()) {}

// ---- transform ---------------------------------------------------------------------------------

void Transform::changed() {
  // Only this transform's version moves. Children keep theirs although their world poses shift
  // with it.
  ++version_;
  World& world = *owner_->world_;
  // The flag keeps an object from being listed twice. Whoever empties the list must clear it, or
  // later moves go unrecorded.
  if (world.trackMoves_ && !moveNoted_) {
    moveNoted_ = true;
    world.moved_.push_back(owner_->id());
  }
}

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  changed();
}
void Transform::setLocalRotation(Quat q) {
  // The world-to-local conversions use inverse(), which needs unit length, so scaled or drifting
  // input is corrected here; a zero quaternion becomes the identity.
  localRotation_ = q.normalized();
  changed();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  changed();
}

// One walk up the chain for all three: composing position, rotation and scale from the root
// down in the order position(), rotation() and lossyScale() define them, so the result is the
// same to the bit while a bone deep in a rig costs its depth, not its depth squared.
void Transform::worldPose(Vec3& p, Quat& r, Vec3& s) const {
  if (!parent_) {
    p = localPosition_;
    r = localRotation_;
    s = localScale_;
    return;
  }
  parent_->transform_.worldPose(p, r, s);
  // Position comes first because it needs the parent's r and s, which the next two lines
  // overwrite.
  p = p + r * localPosition_.scaled(s);
  r = r * localRotation_;
  s = s.scaled(localScale_);
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  Vec3 p, s;
  Quat r;
  parent_->transform_.worldPose(p, r, s);
  return p + r * localPosition_.scaled(s);
}

void Transform::getPositionAndRotation(Vec3& p, Quat& q) const {
  Vec3 s;
  worldPose(p, q, s);
}

Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  return parent_->transform_.rotation() * localRotation_;
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  return parent_->transform_.lossyScale().scaled(localScale_);
}

Vec3 Transform::transformPoint(Vec3 local) const {
  Vec3 p, s;
  Quat r;
  worldPose(p, r, s);
  return p + r * local.scaled(s);
}

// Undoes transformPoint() in reverse: offset, rotation, scale. An axis scaled to 0 has lost its
// coordinate, so it yields 0 rather than dividing.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  Vec3 p, s;
  Quat r;
  worldPose(p, r, s);
  Vec3 local = r.inverse() * (world - p);
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::setPosition(Vec3 p) {
  // The local position is whatever the parent's pose maps onto p, so it depends on the parent's
  // pose at this moment.
  setLocalPosition(parent_ ? parent_->transform_.inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
  // World rotation is parent * local, so local is the parent's inverse * world.
  setLocalRotation(parent_ ? parent_->transform_.rotation().inverse() * q : q);
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

void Transform::lookAt(Vec3 target, Vec3 up) {
  Vec3 dir = target - position();
  // A target at the object's own position gives no direction; the rotation stays as it is.
  if (dir.lengthSquared() < 1e-12f) return;
  setRotation(Quat::lookRotation(dir, up));
}

void Transform::setParent(SceneObject* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  // Refuse cycles: an object cannot hang below its own descendant.
  for (SceneObject* p = newParent; p; p = p->transform_.parent_) {
    if (p == owner_) {
      log::refused("Transform of \"" + owner_->path() + "\"", "setParent",
                   "\"" + newParent->path() + "\"", "an object cannot hang below itself");
      return;
    }
  }
  // Read before relinking, since these walk parent_ and would otherwise answer for the new parent.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  World& world = owner_->world();
  world.unlinkFromParent(*owner_);
  parent_ = newParent;
  if (newParent) {
    newParent->transform_.children_.push_back(owner_);
  } else {
    world.roots_.push_back(owner_);
  }
  // Runs after parent_ is switched, because the setters convert through the new parent.
  if (keepWorldPose) {
    setPosition(worldPos);
    setRotation(worldRot);
    Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3::one();
    // World scale 2 under a parent scaled 4 gives a local 0.5. A parent axis of 0 cannot be
    // divided out, so the world value is kept. The field is written directly; changed() below
    // covers it.
    localScale_ = {ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                   ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                   ps.z != 0 ? worldScale.z / ps.z : worldScale.z};
  }
  changed();
  ++world.structureVersion_;
  bool staged =
      std::find(world.staged_.begin(), world.staged_.end(), owner_) != world.staged_.end();
  // A staged object keeps its active state as it is; others take it from the new parent, and a
  // root counts as having an active one.
  if (!staged) owner_->refreshActiveInHierarchy(!parent_ || parent_->activeInHierarchy());
}

std::size_t Transform::siblingIndex() const {
  // Roots have no parent list, so their order comes from the world's. The search is linear.
  const auto& list = parent_ ? parent_->transform_.children_ : owner_->world().roots();
  auto it = std::find(list.begin(), list.end(), owner_);
  return static_cast<std::size_t>(it - list.begin());
}

void Transform::detachChildren() {
  // Iterates over a copy, as each setParent() takes a child out of the list being walked.
  auto kids = children_;
  for (SceneObject* child : kids)
    child->transform_.setParent(nullptr, true);
}

// The first child with a matching name is taken at each level, with no backtracking: if two
// children are named "A" and only the second holds "B", "A/B" finds nothing. An empty path or a
// trailing slash also gives null.
SceneObject* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    SceneObject* next = nullptr;
    for (SceneObject* c : at->children_) {
      if (c->name() == head) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    if (slash == std::string_view::npos) return next;
    at = &next->transform_;
    path = path.substr(slash + 1);
  }
  return nullptr;
}

SceneObject& Transform::root() const {
  SceneObject* o = owner_;
  while (o->transform_.parent_)
    o = o->transform_.parent_;
  return *o;
}

// An object counts as a child of itself.
bool Transform::isChildOf(const SceneObject& ancestor) const {
  for (SceneObject* p = owner_; p; p = p->transform_.parent_) {
    if (p == &ancestor) return true;
  }
  return false;
}

// ---- object ------------------------------------------------------------------------------------

SceneObject::SceneObject(World& world, SlotId id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)) {}

// Defined here because deleting the components needs the complete Component type, which the header
// only forward-declares.
SceneObject::~SceneObject() = default;

Component* SceneObject::getComponent(std::string_view className) const {
  for (const auto& c : components_) {
    // Components marked destroyed can still sit in the list and are passed over. The name must
    // match exactly; a base class name does not find a derived component.
    if (!c->destroyed_ && c->className() == className) return c.get();
  }
  return nullptr;
}

bool SceneObject::sendMessage(std::string_view op, const Value& arg) {
  if (!activeInHierarchy_) return false;
  bool received = false;
  ObjectHandle self = handle();
  // Indexed, with the size read again each round, because an operation may add components and move
  // the vector's storage. One added during the loop is called too.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroyed_) continue;
    if (World::invoke(c, op, arg)) received = true;
    // If the operation destroyed this object, components_ is gone; the handle tells without
    // touching a member.
    if (!self) break;
  }
  return received;
}

bool SceneObject::sendMessageUpwards(std::string_view op, const Value& arg) {
  bool received = false;
  ObjectHandle at = handle();
  while (SceneObject* o = at.get()) {
    SceneObject* parent = o->transform_.parent_;
    // The parent is noted before the call, which may destroy o. If the parent dies as well, its
    // handle reads empty and the walk ends. An inactive object receives nothing but does not stop
    // the walk.
    ObjectHandle next = parent ? parent->handle() : ObjectHandle();
    if (o->sendMessage(op, arg)) received = true;
    at = next;
  }
  return received;
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const SceneObject* o = transform_.parent_; o; o = o->transform_.parent_) {
    p = o->name_ + "/" + p;
  }
  return p;
}

}  // namespace wf
