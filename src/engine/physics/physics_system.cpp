#include "engine/physics/physics_system.h"

#include <algorithm>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/physics/physics_queries.h"

namespace wf {

namespace {

PhysicsSystem* g_current = nullptr;

Pose worldPose(const Transform& t) {
  Pose p;
  t.getPositionAndRotation(p.position, p.rotation);
  return p;
}

// Changes whenever a transform from `o` up to (not including) `stop` changes or the chain itself
// does (a new parent): each level's version and slot are mixed in, so no two chains meet by sum.
std::uint64_t chainVersion(const SceneObject& o, const SceneObject* stop = nullptr) {
  std::uint64_t v = 0xcbf29ce484222325ull;
  for (const SceneObject* p = &o; p && p != stop; p = p->transform().parent()) {
    v ^= p->transform().version() + (std::uint64_t(p->id().index) << 40);
    v *= 0x100000001b3ull;
    v ^= v >> 29;
  }
  return v;
}

Pose relativePose(const Transform& body, const Transform& t) {
  Quat inv = body.rotation().inverse();
  return {inv * (t.position() - body.position()), inv * t.rotation()};
}

int clampLayer(int layer) {
  return layer < 0 ? 0 : layer >= kLayerCount ? kLayerCount - 1 : layer;
}

bool isTriggerKind(PhysicsEventKind k) {
  return k == PhysicsEventKind::TriggerEnter || k == PhysicsEventKind::TriggerStay ||
         k == PhysicsEventKind::TriggerExit;
}

// The system's own lists and the owners of server colliders only ever name components of the
// class they are kept as (a reused slot has a new generation and resolves to nothing), so they
// are resolved without a type check.
template <class T>
T* known(const World& world, const Handle<T>& h) {
  return static_cast<T*>(world.componentAt(h.id()));
}

Collider* colliderOf(const World& world, std::uint64_t owner) {
  return owner ? static_cast<Collider*>(world.componentAt(slotOfOwner(world, owner))) : nullptr;
}

// Bit of ClassInfo::physicsEventHooks for an event: the two enums list the hooks in one order.
std::uint8_t hookBit(PhysicsEventKind k) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(k));
}

// Whether any live component on the collider's object (or its body's, for a child collider)
// overrides the hook of this event.
bool anyListens(const SceneObject& o, std::uint8_t bit) {
  for (const auto& c : o.components())
    if ((c->classInfo().physicsEventHooks & bit) && c->isActiveAndEnabled()) return true;
  return false;
}

template <class T>
void compactHandles(std::vector<Handle<T>>& list) {
  std::erase_if(list, [](const Handle<T>& h) { return !h; });
}

}  // namespace

struct PhysicsSystem::Impl {
  using PairKey = std::tuple<std::uint64_t, std::uint64_t, bool>;  // owners A, B; trigger
  std::vector<Handle<Rigidbody>> bodies;
  std::vector<Handle<Collider>> colliders;
  std::vector<Handle<SpringJoint>> joints;
  std::vector<Handle<CharacterJoint>> limbJoints;
  // Touching pairs, sorted: a flat list keeps its room, so touches that start and end allocate
  // nothing once it has grown.
  std::vector<PairKey> active;
  bool activeHas(const PairKey& k) const {
    return std::binary_search(active.begin(), active.end(), k);
  }
  void activeAdd(const PairKey& k) {
    auto at = std::lower_bound(active.begin(), active.end(), k);
    if (at == active.end() || *at != k) active.insert(at, k);
  }
  bool activeErase(const PairKey& k) {
    auto at = std::lower_bound(active.begin(), active.end(), k);
    if (at == active.end() || *at != k) return false;
    active.erase(at);
    return true;
  }
  // Exits being raised for colliders switched off, a stretch per nesting level (a hook may
  // switch off another collider).
  std::vector<PairKey> exiting;
  // Colliders under a body being switched on.
  std::vector<SceneObject*> bodyWalk;
  std::vector<std::pair<const void*, std::function<void(Vec3)>>> shiftListeners;
  std::vector<std::pair<const void*, std::function<void(std::vector<DebugLine>&)>>> debugSources;
  std::filesystem::path contentRoot;
  bool contentRootSet = false;
  bool settingsApplied = false;
  // Rises whenever a body comes or goes, so colliders look their body up again only then.
  std::uint64_t bodyEpoch = 1;
  // Contacts handed to hooks, one per nesting level (a hook that switches a collider off raises
  // exits from inside a delivery); kept so that their point lists are not allocated per step.
  std::vector<std::unique_ptr<Contact>> contacts;
  std::size_t contactDepth = 0;
  // Objects moved since the last step, and the body epoch the last step saw: a collider looks
  // at its chain again only when something in it moved or bodies came or went.
  std::vector<SceneObject*> moved;
  std::vector<SceneObject*> walk;
  std::uint64_t sweptEpoch = 0;
  // The tree and the bodies as of the last look at who listens to stay events.
  std::uint64_t staysStructure = ~0ull, staysEpoch = 0;
};

PhysicsSystem::PhysicsSystem(World& world)
    : impl_(std::make_unique<Impl>()), world_(&world), server_(std::make_unique<PhysicsServer>()) {
  g_current = this;
  world.trackMovedObjects();
}

PhysicsSystem::~PhysicsSystem() {
  if (g_current == this) g_current = nullptr;
}

PhysicsSystem* PhysicsSystem::current() {
  return g_current;
}

std::filesystem::path PhysicsSystem::contentRoot() const {
  if (impl_->contentRootSet) return impl_->contentRoot;
  if (engineContentRoot_) return engineContentRoot_();
  return {};
}

void PhysicsSystem::setContentRoot(std::filesystem::path root) {
  impl_->contentRoot = std::move(root);
  impl_->contentRootSet = true;
}

void PhysicsSystem::applySettings(const nlohmann::json& settings) {
  if (!settings.is_object() || !settings.contains("ignoreLayerPairs")) return;
  const auto& pairs = settings["ignoreLayerPairs"];
  if (!pairs.is_array()) {
    log::error("game.json: physics.ignoreLayerPairs must be a list of [a, b] pairs");
    return;
  }
  for (const auto& p : pairs) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer() ||
        p[0].get<int>() < 0 || p[0].get<int>() >= kLayerCount || p[1].get<int>() < 0 ||
        p[1].get<int>() >= kLayerCount) {
      log::error("game.json: physics.ignoreLayerPairs: " + p.dump() +
                 " is not a pair of layers 0-31");
      continue;
    }
    server_->setLayerCollision(p[0].get<int>(), p[1].get<int>(), false);
  }
}

void PhysicsSystem::afterSceneChange() {
  if (engineSettings_ && !impl_->settingsApplied) {
    impl_->settingsApplied = true;
    const Json& s = engineSettings_();
    if (s.is_object() && s.contains("physics")) applySettings(s["physics"]);
  }
  compactHandles(impl_->bodies);
  compactHandles(impl_->colliders);
  compactHandles(impl_->joints);
  compactHandles(impl_->limbJoints);
}

void PhysicsSystem::refuse(const Component& c, const std::string& why) {
  log::error("physics: " + c.object().path() + ": " + std::string(c.className()) + ": " + why);
}

Rigidbody* PhysicsSystem::bodyFor(const Collider& c) const {
  static const void* const kBody = typeKeyOf<Rigidbody>();
  for (SceneObject* o = &c.object(); o; o = o->transform().parent()) {
    for (const auto& comp : o->components()) {
      if (comp->classInfo().typeKey != kBody) continue;
      auto* rb = static_cast<Rigidbody*>(comp.get());
      if (rb->isActiveAndEnabled() && server_->isValid(rb->body_)) return rb;
    }
  }
  return nullptr;
}

void PhysicsSystem::attach(Collider& c) {
  Rigidbody* rb = bodyFor(c);
  Pose pose = rb ? relativePose(rb->transform(), c.transform()) : worldPose(c.transform());
  BodyId body = rb ? rb->body_ : BodyId{};
  if (server_->colliderBody(c.collider_) == body) {
    server_->setColliderPose(c.collider_, pose);
  } else {
    server_->setColliderBody(c.collider_, body, pose);
  }
  c.body_ = Handle<Rigidbody>(rb);
  c.syncedChain_ = chainVersion(c.object(), rb ? &rb->object() : nullptr);
  c.syncedWorldChain_ = chainVersion(c.object());
  c.syncedBodyEpoch_ = impl_->bodyEpoch;
}

// ---- bodies ------------------------------------------------------------------------------------

void PhysicsSystem::bodyEnabled(Rigidbody& rb) {
  if (server_->isValid(rb.body_)) return;
  BodyDesc d = rb.desc();
  d.pose = worldPose(rb.transform());
  d.owner = ownerOf(rb);
  std::string error;
  rb.body_ = server_->createBody(d, &error);
  if (!rb.body_.valid()) {
    refuse(rb, error);
    return;
  }
  rb.pushed_ = d;
  rb.pushedCustomCom_ = false;
  rb.syncedVersion_ = chainVersion(rb.object());
  impl_->bodies.push_back(Handle<Rigidbody>(rb));
  ++impl_->bodyEpoch;
  // The colliders of its object and of everything below it, active or not.
  std::vector<SceneObject*>& walk = impl_->bodyWalk;
  walk.assign(1, &rb.object());
  while (!walk.empty()) {
    SceneObject* o = walk.back();
    walk.pop_back();
    for (std::size_t i = 0; i < o->components().size(); ++i) {
      auto* c = componentCast<Collider>(o->components()[i].get());
      if (c && server_->isValid(c->collider_) && bodyFor(*c) == &rb) attach(*c);
    }
    // Reversed onto the stack, so the children are visited in their own order.
    const auto& children = o->transform().children();
    walk.insert(walk.end(), children.rbegin(), children.rend());
  }
  rb.pushProperties();  // centre of mass once the colliders are on
  for (std::size_t i = 0; i < rb.object().components().size(); ++i) {
    Component* comp = rb.object().components()[i].get();
    if (!comp->isActiveAndEnabled()) continue;
    if (auto* j = componentCast<SpringJoint>(comp))
      jointChanged(*j);
    else if (auto* k = componentCast<CharacterJoint>(comp))
      jointChanged(*k);
  }
}

void PhysicsSystem::bodyDisabled(Rigidbody& rb) {
  if (!server_->isValid(rb.body_)) {
    rb.body_ = {};
    return;
  }
  server_->destroyBody(rb.body_);
  rb.body_ = {};
  ++impl_->bodyEpoch;
  std::erase_if(impl_->bodies, [&](const Handle<Rigidbody>& h) { return h.get() == &rb; });
  // Its colliders now belong to a body further up, or stand still where they are.
  for (const Handle<Collider>& h : impl_->colliders) {
    Collider* c = h.get();
    if (c && c->body_.get() == &rb && server_->isValid(c->collider_)) attach(*c);
  }
  for (const auto& comp : rb.object().components())
    if (auto* j = componentCast<SpringJoint>(comp.get())) j->joint_ = {};
}

// ---- colliders ---------------------------------------------------------------------------------

void PhysicsSystem::colliderEnabled(Collider& c) {
  if (server_->isValid(c.collider_)) {
    attach(c);
    server_->setColliderEnabled(c.collider_, true);
    return;
  }
  ColliderDesc d;
  std::string error;
  if (!c.buildShape(d, error)) {
    if (!c.failed_) refuse(c, error);
    c.failed_ = true;
    return;
  }
  Rigidbody* rb = bodyFor(c);
  d.body = rb ? rb->body_ : BodyId{};
  d.pose = rb ? relativePose(rb->transform(), c.transform()) : worldPose(c.transform());
  d.layer = clampLayer(c.object().layer());
  d.trigger = c.isTrigger;
  d.friction = c.friction;
  d.bounce = c.bounce;
  d.owner = ownerOf(c);
  c.collider_ = server_->createCollider(d, &error);
  if (!c.collider_.valid()) {
    if (!c.failed_) refuse(c, error);
    c.failed_ = true;
    return;
  }
  c.failed_ = false;
  c.body_ = Handle<Rigidbody>(rb);
  c.pushedTrigger_ = c.isTrigger;
  c.pushedFriction_ = c.friction;
  c.pushedBounce_ = c.bounce;
  c.pushedLayer_ = d.layer;
  c.pushedScale_ = c.transform().lossyScale();
  c.rememberShape();
  c.syncedChain_ = chainVersion(c.object(), rb ? &rb->object() : nullptr);
  c.syncedWorldChain_ = chainVersion(c.object());
  c.syncedBodyEpoch_ = impl_->bodyEpoch;
  impl_->colliders.push_back(Handle<Collider>(c));
}

void PhysicsSystem::colliderDisabled(Collider& c) {
  if (!server_->isValid(c.collider_)) return;
  raiseExitsNow(c);
  server_->setColliderEnabled(c.collider_, false);
}

void PhysicsSystem::colliderDestroyed(Collider& c) {
  if (!server_->isValid(c.collider_)) return;
  raiseExitsNow(c);
  server_->destroyCollider(c.collider_);
  c.collider_ = {};
  std::erase_if(impl_->colliders, [&](const Handle<Collider>& h) { return h.get() == &c; });
}

bool PhysicsSystem::rebuildShape(Collider& c) {
  ColliderDesc d;
  std::string error;
  if (!c.buildShape(d, error)) {
    refuse(c, error);
    c.rememberShape();  // one report per bad change
    return false;
  }
  bool ok = true;
  if (d.shape == ShapeKind::Box || d.shape == ShapeKind::Sphere || d.shape == ShapeKind::Capsule) {
    PrimitiveShape s{d.shape, d.size, d.radius, d.height, d.axis, d.centre};
    ok = server_->setColliderShape(c.collider_, s, &error);
    if (!ok) refuse(c, error);
  } else {
    // Meshes and terrains are made again.
    bool wasEnabled = server_->colliderEnabled(c.collider_);
    colliderDestroyed(c);
    colliderEnabled(c);
    if (!wasEnabled && server_->isValid(c.collider_))
      server_->setColliderEnabled(c.collider_, false);
  }
  c.rememberShape();
  c.pushedScale_ = c.transform().lossyScale();
  return ok;
}

bool PhysicsSystem::syncCollider(Collider& c) {
  if (!server_->isValid(c.collider_)) {
    if (c.isActiveAndEnabled()) colliderEnabled(c);
    return server_->isValid(c.collider_);
  }
  c.moveSeen_ = true;  // asked for now: look at the whole chain
  return syncLiveCollider(c);
}

bool PhysicsSystem::syncLiveCollider(Collider& c) {
  // Scale and body follow the hierarchy: looked at only when something in it changed.
  std::uint64_t chain = c.syncedWorldChain_;
  bool moved = c.syncedBodyEpoch_ != impl_->bodyEpoch;
  if (c.moveSeen_ || moved) {
    c.moveSeen_ = false;
    chain = chainVersion(c.object());
    moved = moved || chain != c.syncedWorldChain_;
  }
  bool ok = true;
  if (c.shapeChanged() || (moved && !(c.pushedScale_ == c.transform().lossyScale()))) {
    ok = rebuildShape(c);
    if (!server_->isValid(c.collider_)) return false;  // a mesh made again may be refused
  }
  int layer = clampLayer(c.object().layer());
  if (layer != c.pushedLayer_) {
    server_->setColliderLayer(c.collider_, layer);
    c.pushedLayer_ = layer;
  }
  if (c.isTrigger != c.pushedTrigger_) c.setTrigger(c.isTrigger);
  if (c.friction != c.pushedFriction_) c.setFriction(c.friction);
  if (c.bounce != c.pushedBounce_) c.setBounce(c.bounce);
  if (!moved) return ok;
  // Its body changes only as bodies come and go, or as the collider moves to another branch,
  // which changes its chain up to the body.
  Rigidbody* rb = c.body_.get();
  if (c.syncedChain_ != chainVersion(c.object(), rb ? &rb->object() : nullptr) ||
      (c.syncedBodyEpoch_ != impl_->bodyEpoch && rb != bodyFor(c)))
    attach(c);
  c.syncedWorldChain_ = chain;
  c.syncedBodyEpoch_ = impl_->bodyEpoch;
  return ok;
}

// ---- joints ------------------------------------------------------------------------------------

void PhysicsSystem::jointChanged(SpringJoint& j) {
  Rigidbody* own = j.getComponent<Rigidbody>();
  if (!own || !server_->isValid(own->body_)) return;  // made once the body is
  Rigidbody* other = j.getConnectedBody().get();
  BodyId otherId = other ? other->body_ : BodyId{};
  if (!server_->isValid(j.joint_)) {
    SpringJointDesc d;
    d.body = own->body_;
    d.connectedBody = otherId;
    d.anchor = j.anchor;
    d.connectedAnchor = j.connectedAnchor;
    d.spring = j.spring;
    d.damper = j.damper;
    d.minDistance = j.minDistance;
    d.maxDistance = j.maxDistance;
    std::string error;
    j.joint_ = server_->createSpringJoint(d, &error);
    if (!j.joint_.valid()) {
      refuse(j, error);
      return;
    }
    impl_->joints.push_back(Handle<SpringJoint>(j));
    return;
  }
  server_->setConnectedBody(j.joint_, otherId);
  SpringParams p;
  p.anchor = j.anchor;
  p.connectedAnchor = j.connectedAnchor;
  p.spring = j.spring;
  p.damper = j.damper;
  p.minDistance = j.minDistance;
  p.maxDistance = j.maxDistance;
  std::string error;
  if (!server_->setJointParams(j.joint_, p, &error)) refuse(j, error);
}

void PhysicsSystem::jointRemoved(SpringJoint& j) {
  if (server_->isValid(j.joint_)) server_->destroyJoint(j.joint_);
  j.joint_ = {};
  std::erase_if(impl_->joints, [&](const Handle<SpringJoint>& h) { return h.get() == &j; });
}

void PhysicsSystem::jointChanged(CharacterJoint& j) {
  Handle<CharacterJoint> handle(j);
  if (std::find(impl_->limbJoints.begin(), impl_->limbJoints.end(), handle) ==
      impl_->limbJoints.end())
    impl_->limbJoints.push_back(handle);
  auto live = [this](const Rigidbody* rb) {
    return rb && rb->isActiveAndEnabled() && server_->isValid(rb->body_);
  };
  Rigidbody* own = j.getComponent<Rigidbody>();
  Rigidbody* other = j.connectedBody.get();
  bool both = live(own) && live(other) && own != other;
  if (server_->isValid(j.joint_) && (!both || !(server_->jointBody(j.joint_) == own->body_) ||
                                     !(server_->connectedBody(j.joint_) == other->body_))) {
    server_->destroyJoint(j.joint_);
  }
  if (!both) {
    j.joint_ = {};
    j.connected = false;
    return;
  }
  std::string error;
  if (!server_->isValid(j.joint_)) {
    CharacterJointDesc d;
    d.body = own->body_;
    d.connectedBody = other->body_;
    d.anchor = j.anchor;
    d.axis = j.axis;
    d.swingAxis = j.swingAxis;
    d.limits = j.limits();
    d.enableCollision = j.enableCollision;
    j.joint_ = server_->createCharacterJoint(d, &error);
    j.pushedLimits_ = d.limits;
  } else if (JointLimits l = j.limits();
             l.lowTwist != j.pushedLimits_.lowTwist || l.highTwist != j.pushedLimits_.highTwist ||
             l.swing1 != j.pushedLimits_.swing1 || l.swing2 != j.pushedLimits_.swing2) {
    j.pushedLimits_ = l;
    if (!server_->setJointLimits(j.joint_, l, &error)) {
      refuse(j, error);
      j.failed_ = true;
    }
  }
  j.connected = server_->isValid(j.joint_);
  if (!j.connected) {
    refuse(j, error);
    j.failed_ = true;
  }
}

bool PhysicsSystem::limbJointStale(const CharacterJoint& j) const {
  if (!server_->isValid(j.joint_)) return true;
  const Rigidbody* other = j.connectedBody.get();
  if (!other || !(server_->connectedBody(j.joint_) == other->body_)) return true;
  const JointLimits l = j.limits();
  const JointLimits& p = j.pushedLimits_;
  return l.lowTwist != p.lowTwist || l.highTwist != p.highTwist || l.swing1 != p.swing1 ||
         l.swing2 != p.swing2;
}

void PhysicsSystem::jointRemoved(CharacterJoint& j) {
  if (server_->isValid(j.joint_)) server_->destroyJoint(j.joint_);
  j.joint_ = {};
  j.connected = false;
  std::erase_if(impl_->limbJoints, [&](const Handle<CharacterJoint>& h) { return h.get() == &j; });
}

// ---- the step ----------------------------------------------------------------------------------

void PhysicsSystem::markMoved() {
  static const void* const kBody = typeKeyOf<Rigidbody>();
  world_->takeMovedObjects(impl_->moved);
  // Everything below a moved object moved with it.
  std::vector<SceneObject*>& walk = impl_->walk;
  walk.assign(impl_->moved.begin(), impl_->moved.end());
  while (!walk.empty()) {
    SceneObject* o = walk.back();
    walk.pop_back();
    for (const auto& comp : o->components()) {
      if (comp->classInfo().typeKey == kBody)
        static_cast<Rigidbody*>(comp.get())->moveSeen_ = true;
      else if (auto* c = componentCast<Collider>(comp.get()))
        c->moveSeen_ = true;
    }
    const auto& children = o->transform().children();
    walk.insert(walk.end(), children.begin(), children.end());
  }
}

void PhysicsSystem::markListeners() {
  // Who hears a stay changes only with the components on the objects (or their bodies).
  if (impl_->staysStructure == world_->structureVersion() && impl_->staysEpoch == impl_->bodyEpoch)
    return;
  impl_->staysStructure = world_->structureVersion();
  impl_->staysEpoch = impl_->bodyEpoch;
  for (const Handle<Collider>& h : impl_->colliders) {
    Collider* c = known(*world_, h);
    if (!c || !server_->isValid(c->collider_)) continue;
    server_->setReportsStays(c->collider_, listens(*c, PhysicsEventKind::ContactStay) ||
                                               listens(*c, PhysicsEventKind::TriggerStay));
  }
}

void PhysicsSystem::presync() {
  markMoved();
  const bool everything = impl_->sweptEpoch != impl_->bodyEpoch;
  impl_->sweptEpoch = impl_->bodyEpoch;
  for (std::size_t i = 0; i < impl_->bodies.size(); ++i) {
    Rigidbody* rb = known(*world_, impl_->bodies[i]);
    if (!rb || !server_->isValid(rb->body_)) continue;
    rb->pushProperties();
    if (!rb->moveSeen_ && !everything) continue;
    rb->moveSeen_ = false;
    std::uint64_t v = chainVersion(rb->object());
    if (v != rb->syncedVersion_) {
      Pose p = worldPose(rb->transform());
      if (p.isFinite()) {
        server_->setBodyPose(rb->body_, p);
        // Moved by the game: drawn there at once, not slid to.
        rb->previousPose_ = rb->currentPose_ = p;
      } else {
        refuse(*rb, "the object's position or rotation is not finite");
      }
      rb->syncedVersion_ = v;
    }
  }
  for (std::size_t i = 0; i < impl_->colliders.size(); ++i) {
    Collider* c = known(*world_, impl_->colliders[i]);
    if (!c || !c->isActiveAndEnabled() || !server_->isValid(c->collider_)) continue;
    if (everything) c->moveSeen_ = true;
    syncLiveCollider(*c);
  }
  for (std::size_t i = 0; i < impl_->joints.size(); ++i) {
    SpringJoint* j = known(*world_, impl_->joints[i]);
    if (!j || !server_->isValid(j->joint_)) continue;
    Rigidbody* other = j->getConnectedBody().get();
    BodyId want = other ? other->body_ : BodyId{};
    if (!(server_->connectedBody(j->joint_) == want)) server_->setConnectedBody(j->joint_, want);
  }
  markListeners();
  // Limb joints follow their bodies coming and going, and their own fields.
  for (std::size_t i = 0; i < impl_->limbJoints.size(); ++i) {
    CharacterJoint* j = known(*world_, impl_->limbJoints[i]);
    if (!j || !j->isActiveAndEnabled() || j->failed_) continue;
    if (everything || limbJointStale(*j)) jointChanged(*j);
  }
}

void PhysicsSystem::postsync() {
  interpolating_ = 0;
  for (std::size_t i = 0; i < impl_->bodies.size(); ++i) {
    Rigidbody* rb = known(*world_, impl_->bodies[i]);
    if (!rb || !server_->isValid(rb->body_)) continue;
    rb->sleeping = server_->isSleeping(rb->body_);
    if (rb->isKinematic) {
      rb->currentVelocity = server_->velocity(rb->body_);
      continue;
    }
    rb->currentVelocity = server_->velocity(rb->body_);
    if (rb->sleeping && rb->syncedVersion_ == chainVersion(rb->object())) {
      rb->previousPose_ = rb->currentPose_;
      continue;
    }
    Pose p = server_->bodyPose(rb->body_);
    rb->transform().setPositionAndRotation(p.position, p.rotation);
    rb->syncedVersion_ = chainVersion(rb->object());
    if (rb->interpolate) {
      ++interpolating_;
      rb->previousPose_ = rb->hasPoses_ ? rb->currentPose_ : p;
      rb->currentPose_ = p;
      rb->hasPoses_ = true;
    }
  }
}

void PhysicsSystem::physicsStep(float step) {
  presync();
  server_->step(step);
  postsync();
  // The list stays put while hooks run: the server only adds to it in its next step.
  dispatch(server_->events());
}

void PhysicsSystem::syncAndDeliver() {
  presync();
  postsync();
  dispatch(server_->events());
}

void PhysicsSystem::dispatch(const PhysicsEventList& list) {
  for (const PhysicsEvent& e : list.events) {
    bool trigger = isTriggerKind(e.kind);
    bool stay = e.kind == PhysicsEventKind::TriggerStay || e.kind == PhysicsEventKind::ContactStay;
    Collider* a = colliderOf(*world_, e.ownerA);
    Collider* b = colliderOf(*world_, e.ownerB);
    // Most persisting touches have nobody listening (crates resting on the ground): they cost
    // a look at the two objects' classes and nothing else.
    if (stay && !(a && b && (listens(*a, e.kind) || listens(*b, e.kind)))) continue;
    Impl::PairKey key{e.ownerA, e.ownerB, trigger};
    switch (e.kind) {
      case PhysicsEventKind::TriggerEnter:
      case PhysicsEventKind::ContactEnter:
        impl_->activeAdd(key);
        break;
      case PhysicsEventKind::TriggerStay:
      case PhysicsEventKind::ContactStay:
        if (!impl_->activeHas(key)) continue;
        break;
      case PhysicsEventKind::TriggerExit:
      case PhysicsEventKind::ContactExit:
        // Exits already raised when a collider was switched off are not raised twice.
        if (!impl_->activeErase(key)) continue;
        break;
    }
    if (!a || !b) continue;
    bool exit = e.kind == PhysicsEventKind::TriggerExit || e.kind == PhysicsEventKind::ContactExit;
    deliver(*a, *b, e.kind, &e, &list, true);
    // A hook may have switched a collider off, which raised the exit already.
    if (!exit && !impl_->activeHas(key)) continue;
    deliver(*b, *a, e.kind, &e, &list, false);
  }
}

bool PhysicsSystem::listens(const Collider& self, PhysicsEventKind kind) const {
  std::uint8_t bit = hookBit(kind);
  if (anyListens(self.object(), bit)) return true;
  Rigidbody* rb = self.body_.get();
  return rb && &rb->object() != &self.object() && anyListens(rb->object(), bit);
}

void PhysicsSystem::deliver(Collider& self, Collider& other, PhysicsEventKind kind,
                            const PhysicsEvent* e, const PhysicsEventList* list, bool selfIsA) {
  if (!listens(self, kind)) return;
  std::uint8_t bit = hookBit(kind);
  // The components there now: one added by a hook hears the next event, not this one.
  SceneObject& own = self.object();
  Rigidbody* rb = self.body_.get();
  SceneObject* bodyObject = rb && &rb->object() != &own ? &rb->object() : nullptr;
  std::size_t ownCount = own.components().size();
  std::size_t bodyCount = bodyObject ? bodyObject->components().size() : 0;

  Contact* contact = nullptr;
  if (!isTriggerKind(kind)) {
    if (impl_->contactDepth == impl_->contacts.size())
      impl_->contacts.push_back(std::make_unique<Contact>());
    contact = impl_->contacts[impl_->contactDepth].get();
    contact->collider = Handle<Collider>(other);
    contact->thisCollider = Handle<Collider>(self);
    contact->object = other.object().handle();
    contact->rigidbody = other.body_;
    contact->points.clear();
    contact->normal = {};
    contact->relativeVelocity = {};
    float sign = selfIsA ? 1.0f : -1.0f;
    if (e && list) {
      for (ContactPoint p : list->pointsOf(*e)) {
        p.normal = p.normal * sign;
        contact->points.push_back(p);
      }
      contact->relativeVelocity = e->relativeVelocity * sign;
    }
    if (!contact->points.empty()) contact->normal = contact->points.front().normal;
  }
  ++impl_->contactDepth;
  auto call = [&](Component& c) {
    if (!(c.classInfo().physicsEventHooks & bit) || !c.isActiveAndEnabled()) return;
    switch (kind) {
      case PhysicsEventKind::TriggerEnter:
        c.onTriggerEnter(other);
        break;
      case PhysicsEventKind::TriggerStay:
        c.onTriggerStay(other);
        break;
      case PhysicsEventKind::TriggerExit:
        c.onTriggerExit(other);
        break;
      case PhysicsEventKind::ContactEnter:
        c.onContactEnter(*contact);
        break;
      case PhysicsEventKind::ContactStay:
        c.onContactStay(*contact);
        break;
      case PhysicsEventKind::ContactExit:
        c.onContactExit(*contact);
        break;
    }
  };
  // By index: a hook may add components, which moves the list.
  for (std::size_t i = 0; i < ownCount; ++i)
    call(*own.components()[i]);
  for (std::size_t i = 0; i < bodyCount; ++i)
    call(*bodyObject->components()[i]);
  --impl_->contactDepth;
}

void PhysicsSystem::raiseExitsNow(Collider& c) {
  std::uint64_t me = ownerOf(c);
  std::vector<Impl::PairKey>& exiting = impl_->exiting;
  const std::size_t first = exiting.size();
  auto mine = [me](const Impl::PairKey& k) { return std::get<0>(k) == me || std::get<1>(k) == me; };
  for (const auto& k : impl_->active)
    if (mine(k)) exiting.push_back(k);
  if (exiting.size() == first) return;
  std::erase_if(impl_->active, mine);
  const std::size_t last = exiting.size();
  // By index: a hook that switches another collider off adds its own stretch behind this one.
  for (std::size_t i = first; i < last; ++i) {
    const auto [ownerA, ownerB, trigger] = exiting[i];
    Collider* a = colliderOf(*world_, ownerA);
    Collider* b = colliderOf(*world_, ownerB);
    if (!a || !b) continue;
    auto kind = trigger ? PhysicsEventKind::TriggerExit : PhysicsEventKind::ContactExit;
    deliver(*a, *b, kind, nullptr, nullptr, true);
    deliver(*b, *a, kind, nullptr, nullptr, false);
  }
  exiting.resize(first);
}

// ---- recentring and debug lines ----------------------------------------------------------------

void PhysicsSystem::shiftOrigin(Vec3 offset, uint32_t skipLayers) {
  if (!offset.isFinite()) return;
  std::vector<SceneObject*> skipped;
  for (SceneObject* r : world_->roots()) {
    if (skipLayers & layerBit(r->layer())) {
      skipped.push_back(r);
      continue;
    }
    r->transform().setPosition(r->transform().position() + offset);
  }
  server_->shiftOrigin(offset);
  auto underSkipped = [&](const SceneObject& o) {
    return std::find(skipped.begin(), skipped.end(), &o.transform().root()) != skipped.end();
  };
  // What stayed behind is put back; everything else already moved with the server.
  for (const Handle<Rigidbody>& h : impl_->bodies) {
    Rigidbody* rb = h.get();
    if (!rb || !server_->isValid(rb->body_)) continue;
    if (underSkipped(rb->object())) {
      server_->teleportBody(rb->body_, worldPose(rb->transform()));
    } else {
      rb->previousPose_.position = rb->previousPose_.position + offset;
      rb->currentPose_.position = rb->currentPose_.position + offset;
    }
    rb->syncedVersion_ = chainVersion(rb->object());
  }
  for (const Handle<Collider>& h : impl_->colliders) {
    Collider* c = h.get();
    if (!c || !server_->isValid(c->collider_)) continue;
    Rigidbody* rb = c->body_.get();
    if (!rb && underSkipped(c->object()))
      server_->setColliderPose(c->collider_, worldPose(c->transform()));
    c->syncedChain_ = chainVersion(c->object(), rb ? &rb->object() : nullptr);
  }
  auto listeners = impl_->shiftListeners;  // a listener may add or remove others
  for (const auto& entry : listeners)
    entry.second(offset);
}

void PhysicsSystem::addOriginShiftListener(std::function<void(Vec3)> listener) {
  addOriginShiftListener(nullptr, std::move(listener));
}

void PhysicsSystem::addDebugLineSource(std::function<void(std::vector<DebugLine>&)> source) {
  addDebugLineSource(nullptr, std::move(source));
}

void PhysicsSystem::addOriginShiftListener(const void* owner, std::function<void(Vec3)> listener) {
  impl_->shiftListeners.emplace_back(owner, std::move(listener));
}

void PhysicsSystem::addDebugLineSource(const void* owner,
                                       std::function<void(std::vector<DebugLine>&)> source) {
  impl_->debugSources.emplace_back(owner, std::move(source));
}

void PhysicsSystem::removeListeners(const void* owner) {
  std::erase_if(impl_->shiftListeners, [&](const auto& e) { return e.first == owner; });
  std::erase_if(impl_->debugSources, [&](const auto& e) { return e.first == owner; });
}

void PhysicsSystem::collectDebugLines(std::vector<DebugLine>& out) {
  if (!server_->debugDrawEnabled()) return;
  server_->collectDebugLines(out);
  for (const auto& entry : impl_->debugSources)
    entry.second(out);
}

}  // namespace wf
