/*
 * Keeps a world's objects and components and takes them through creation, activation, start, frame
 * hooks and destruction. New objects are staged, then placed, which runs creation and enable
 * hooks; runStarts later starts the components and enters them in the sorted hook lists that the
 * frame phases walk. Destroy requests and scene loads are queued until endFrame, so hooks can ask
 * for them in mid-frame. Objects own their components; the slot tables turn ids into pointers, and
 * the hook lists hold raw pointers that are nulled in place when a component goes and squeezed out
 * later.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/log.h"

namespace wf {
namespace {
// The world that ids and the free clock functions resolve through: the one constructed last, until
// it is destroyed.
World* g_current = nullptr;

// Lower execution order goes first, and creation order breaks ties: order 0 with sequence 7 runs
// before order 10 with sequence 3.
bool hookBefore(const Component* a, const Component* b, std::uint64_t seqA, std::uint64_t seqB) {
  int oa = a->classInfo().executionOrder;
  int ob = b->classInfo().executionOrder;
  return oa != ob ? oa < ob : seqA < seqB;
}
}  // namespace

SceneObject* resolveObject(SlotId id) {
  return g_current ? g_current->objectAt(id) : nullptr;
}
Component* resolveComponent(SlotId id) {
  return g_current ? g_current->componentAt(id) : nullptr;
}

World* World::current() {
  return g_current;
}

World::World() {
  g_current = this;
}

World::~World() {
  // Cleared while this world can still be current, so destructors that look ids up still reach it.
  clearQuietly();
  if (g_current == this) g_current = nullptr;
}

// Empties the world without calling disable or destroy hooks. Routines go first, since destroying
// their frames runs destructors of locals that may still refer to objects; the lists of raw
// pointers go before the slots that own what they point to.
void World::clearQuietly() {
  routines_.stopEverything();
  roots_.clear();
  staged_.clear();
  for (auto* list : {&pendingStart_, &updateList_, &lateUpdateList_, &physicsList_, &guiList_}) {
    list->clear();
  }
  destroyQueue_.clear();
  delayedDestroys_.clear();
  componentDestroyQueue_.clear();
  // kept stays set, so components activated later still enter their registry.
  for (auto& r : registries_)
    r.members.clear();
  ++structureVersion_;
  objectSlots_.clear();
  componentSlots_.clear();
  liveObjects_ = 0;
}

SceneObject* World::objectAt(SlotId id) const {
  const auto* slot = objectSlots_.get(id);
  return slot ? slot->get() : nullptr;
}

// Hands out the topmost moved objects and resets the notes. If a parent and its grandchild both
// moved, only the parent is listed.
void World::takeMovedObjects(std::vector<SceneObject*>& out) {
  out.clear();
  for (SlotId id : moved_) {
    SceneObject* o = objectAt(id);
    if (!o) continue;
    // One below another moved object moved with it: its ancestor stands for it.
    bool covered = false;
    for (SceneObject* p = o->transform_.parent_; p && !covered; p = p->transform_.parent_)
      covered = p->transform_.moveNoted_;
    if (!covered) out.push_back(o);
  }
  // The notes are lowered in a second pass: lowered during the first, a parent handled early would
  // no longer cover its descendants.
  for (SlotId id : moved_)
    if (SceneObject* o = objectAt(id)) o->transform_.moveNoted_ = false;
  moved_.clear();
}

Component* World::componentAt(SlotId id) const {
  Component* const* slot = componentSlots_.get(id);
  return slot ? *slot : nullptr;
}

// ---- creating ----------------------------------------------------------------------------------

SceneObject& World::stageObject(std::string name, SceneObject* parent) {
  // The slot is taken empty first because the object is constructed with its own id.
  SlotId id = objectSlots_.emplace();
  auto& slot = *objectSlots_.get(id);
  slot = std::make_unique<SceneObject>(*this, id, std::move(name));
  SceneObject& ref = *slot;
  ref.creationSeq_ = nextSeq_++;
  ++liveObjects_;
  if (parent) {
    ref.transform_.parent_ = parent;
    parent->transform_.children_.push_back(&ref);
  } else {
    roots_.push_back(&ref);
  }
  // No hook runs yet, so a loader can finish a whole tree before placeStaged brings it to life.
  staged_.push_back(&ref);
  return ref;
}

// Links the component to its object and gives it an id, but runs no hook. The object owns it; the
// slot table holds a plain pointer, so the slot must be erased when the component is freed.
Component& World::attachComponent(SceneObject& object, std::unique_ptr<Component> c,
                                  const ClassInfo& info) {
  Component& ref = *c;
  ref.object_ = &object;
  ref.class_ = &info;
  ref.creationSeq_ = nextSeq_++;
  ref.id_ = componentSlots_.emplace(&ref);
  object.components_.push_back(std::move(c));
  return ref;
}

Component& World::stageComponent(SceneObject& object, const ClassInfo& info) {
  return attachComponent(object, info.create(), info);
}

void World::placeStaged() {
  // Objects are placed roots first so each knows whether its parents are active.
  std::vector<SceneObject*> batch;
  // Taken out first, so objects staged by hooks during placement do not change the list being
  // walked.
  batch.swap(staged_);
  for (SceneObject* o : batch) {
    SceneObject* parent = o->transform_.parent_;
    // Settled for the whole batch before the first hook runs, so a hook sees final active states
    // throughout the staged tree.
    o->activeInHierarchy_ = o->activeSelf_ && (!parent || parent->activeInHierarchy_);
  }
  for (SceneObject* o : batch) {
    if (objectAt(o->id_) == o) place(*o);
  }
}

// Drops staged objects without calling onDisable or onDestroy, since placement never brought them
// to life.
void World::discardStaged() {
  std::vector<SceneObject*> batch;
  batch.swap(staged_);
  // Children were staged after their parents: release in reverse.
  for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
    SceneObject* o = *it;
    unlinkFromParent(*o);
    releaseObject(*o);
  }
}

// Safe to repeat on reactivation: created_ limits onCreate to one call, and components already
// live are passed over. A disabled component still gets onCreate, while an inactive object's
// components wait for its first activation.
void World::place(SceneObject& object) {
  if (!object.activeInHierarchy_) return;
  // Index loop: a creation hook may add components to its own object.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroyed_) continue;
    if (!c.created_) {
      // Set before the hook, so a hook that switches its object off and on again does not get a
      // second onCreate.
      c.created_ = true;
      c.onCreate();
    }
    if (!object.activeInHierarchy_) return;  // the hook switched its own object off
    if (c.enabled_ && !c.live_) activateComponent(c);
  }
}

// The active state is settled before the caller gets the object, so components added afterwards
// run their hooks at once if it is active.
SceneObject& World::createObject(std::string name, SceneObject* parent) {
  // Placed at once; a loader in progress keeps its own staged list.
  std::vector<SceneObject*> saved;
  saved.swap(staged_);
  SceneObject& o = stageObject(std::move(name), parent);
  placeStaged();
  staged_.swap(saved);
  return o;
}

Component* SceneObject::addComponent(std::string_view className) {
  const ClassInfo* info = ClassRegistry::global().find(className);
  if (!info) {
    log::error("addComponent: unknown component class \"" + std::string(className) + "\"");
    return nullptr;
  }
  Component& c = world_->attachComponent(*this, info->create(), *info);
  // On a staged object the hooks wait for placeStaged, and on an inactive one for activation;
  // otherwise they run before this returns.
  bool staged =
      std::find(world_->staged_.begin(), world_->staged_.end(), this) != world_->staged_.end();
  if (!staged && activeInHierarchy_) {
    c.created_ = true;
    c.onCreate();
    // Checked again because onCreate may have disabled the component or switched its object off.
    if (c.enabled_ && activeInHierarchy_ && !c.destroyed_) world_->activateComponent(c);
  }
  return &c;
}

ObjectHandle World::instantiate(const TemplateRef& ref, Vec3 position, Quat rotation,
                                SceneObject* parent) {
  if (!provider_) {
    log::error("instantiate: no content library for \"" + ref.path + "\"");
    return {};
  }
  return provider_->instantiate(*this, ref, position, rotation, parent);
}

// ---- activation --------------------------------------------------------------------------------

void World::activateComponent(Component& c) {
  // Set before onEnable, so a hook that disables its own component is noticed by the check after
  // it, and no start is queued.
  c.live_ = true;
  ++structureVersion_;
  // Entered before the hook, so onEnable already finds its component among the live ones. A
  // negative number means nobody has asked for this class yet.
  if (c.class_->registry >= 0) enterRegistry(c);
  c.onEnable();
  if (!c.live_) return;
  // A component starts once in its life: started_ bars a later enable, and pendingStart_ bars a
  // second queue entry.
  if (!c.started_ && !c.pendingStart_) {
    c.pendingStart_ = true;
    pendingStart_.push_back(&c);
  }
}

// Leaves the hook lists as they are; the frame loops skip a component that is not live, so
// enabling it again needs no new registration.
void World::deactivateComponent(Component& c) {
  if (!c.live_) return;
  c.live_ = false;
  ++structureVersion_;
  if (c.class_->registry >= 0) leaveRegistry(c);
  c.onDisable();
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before creation only the flag is kept, and place reads it later.
  if (destroyed_ || !created_) return;
  if (enabled && object_->activeInHierarchy()) {
    world().activateComponent(*this);
  } else if (!enabled) {
    world().deactivateComponent(*this);
  }
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  bool staged =
      std::find(world_->staged_.begin(), world_->staged_.end(), this) != world_->staged_.end();
  // placeStaged works out the active state from activeSelf_, so no hook may run here.
  if (staged) return;
  SceneObject* parent = transform_.parent_;
  refreshActiveInHierarchy(!parent || parent->activeInHierarchy_);
}

// Applies a change downwards, the object's own components before its children. A subtree whose
// effective state stays the same is not walked: a child switched off itself ends the descent
// there.
void SceneObject::refreshActiveInHierarchy(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  world_->onHierarchyActivation(*this, now);
  // Children snapshot: a hook may re-parent. Each level keeps its stretch of the shared list,
  // read by index because deeper levels may grow it.
  std::vector<SceneObject*>& walk = world_->activationWalk_;
  const std::size_t first = walk.size();
  walk.insert(walk.end(), transform_.children_.begin(), transform_.children_.end());
  const std::size_t last = walk.size();
  for (std::size_t i = first; i < last; ++i) {
    SceneObject* child = walk[i];
    if (world_->objectAt(child->id_) == child) child->refreshActiveInHierarchy(activeInHierarchy_);
  }
  // Cuts the shared list back to where this level began, leaving the caller's stretch whole: if
  // the caller holds entries 0 to 2, this level starts at 3 and cuts back to 3.
  walk.resize(first);
}

// Switching on goes through place, so components not yet created get onCreate here. Switching off
// also ends routines, which setEnabled(false) alone does not.
void World::onHierarchyActivation(SceneObject& object, bool nowActive) {
  if (nowActive) {
    place(object);
    return;
  }
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroyed_) continue;
    deactivateComponent(c);
    // Switching the object off ends its routines.
    if (c.liveRoutines_ > 0) routines_.stopAll(c.id_);
  }
}

// ---- live registries ---------------------------------------------------------------------------

const std::vector<Component*>& World::liveComponents(const ClassInfo& info) {
  // The counter is shared by all worlds because the number is stored in the class info, while each
  // world keeps its own member lists.
  static int nextRegistry = 0;
  if (info.registry < 0) info.registry = nextRegistry++;
  const auto index = static_cast<std::size_t>(info.registry);
  if (index >= registries_.size()) registries_.resize(index + 1);
  LiveRegistry& r = registries_[index];
  // The first request in this world scans every object; from then on enterRegistry and
  // leaveRegistry keep the list current. Members are of exactly this class, not of classes derived
  // from it.
  if (!r.kept) {
    r.kept = true;
    for (SceneObject* o : allObjects()) {
      for (const auto& c : o->components_) {
        if (c->live_ && c->class_ == &info) r.members.push_back(c.get());
      }
    }
  }
  return r.members;
}

void World::enterRegistry(Component& c) {
  const auto index = static_cast<std::size_t>(c.class_->registry);
  // With no list kept yet there is nothing to do: the first scan finds the component by its live_
  // flag.
  if (index >= registries_.size() || !registries_[index].kept) return;
  auto& m = registries_[index].members;
  if (std::find(m.begin(), m.end(), &c) == m.end()) m.push_back(&c);
}

// Fills the gap with the last member, so order is not kept: removing B from A, B, C, D leaves A,
// D, C.
void World::leaveRegistry(Component& c) {
  const auto index = static_cast<std::size_t>(c.class_->registry);
  if (index >= registries_.size()) return;
  auto& m = registries_[index].members;
  if (auto it = std::find(m.begin(), m.end(), &c); it != m.end()) {
    *it = m.back();
    m.pop_back();
  }
}

// ---- destroying --------------------------------------------------------------------------------

void World::destroy(SceneObject& object, double delaySeconds) {
  if (object.destroyRequested_ || object.destroyAt_ >= 0) return;  // the first request wins
  if (delaySeconds > 0) {
    // Measured in game time: 2 seconds at time scale 0.5 take 4 real seconds, and at 0 the delay
    // does not run down.
    object.destroyAt_ = time_.time + delaySeconds;
    delayedDestroys_.push_back(object.handle());
  } else {
    // The object lives on until endFrame, but findObject and the tag searches pass over it from
    // now on.
    object.destroyRequested_ = true;
    destroyQueue_.push_back(object.handle());
  }
}

void World::destroy(Component& component) {
  componentDestroyQueue_.push_back(Handle<Component>(component));
}

void World::keepAcrossSceneLoads(SceneObject& object) {
  // The mark goes on the root because a scene load checks roots alone, so the whole tree survives.
  SceneObject& root = object.transform().root();
  root.survives_ = true;
}

// Disables the object's components first, then runs their destroy hooks, then does the same for
// the children, and frees the object last. A parent's onDestroy therefore runs before its
// children's.
void World::destroyNow(SceneObject& object) {
  ObjectHandle handle = object.handle();
  if (object.activeInHierarchy_) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
      deactivateComponent(*object.components_[i]);
    }
  }
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.liveRoutines_ > 0) routines_.stopAll(c.id_);
    // A component whose onCreate never ran gets no onDestroy. The flag goes up before the hook, so
    // a nested pass cannot call it twice.
    if (c.created_ && !c.destroyed_) {
      c.destroyed_ = true;
      c.onDestroy();
    }
    c.destroyed_ = true;
  }
  // A hook may already have released the object, and then nothing of it may be touched.
  if (!handle) return;
  // Copied because each child removes itself from the parent's list as it goes.
  auto children = object.transform_.children_;
  for (SceneObject* child : children) {
    if (objectAt(child->id_) == child) destroyNow(*child);
  }
  if (!handle) return;
  unlinkFromParent(object);
  releaseObject(object);
}

void World::destroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  ++structureVersion_;
  deactivateComponent(c);
  if (c.liveRoutines_ > 0) routines_.stopAll(c.id_);
  if (c.created_) c.onDestroy();
  c.destroyed_ = true;
  SceneObject& o = *c.object_;
  componentSlots_.erase(c.id_);
  for (auto* list : {&pendingStart_, &updateList_, &lateUpdateList_, &physicsList_, &guiList_}) {
    // Nulled rather than erased, so a loop walking the list by index keeps its place; listsDirty_
    // asks for the gaps to be closed later.
    std::replace(list->begin(), list->end(), &c, static_cast<Component*>(nullptr));
  }
  listsDirty_ = true;
  // Frees the component, so it must come last.
  std::erase_if(o.components_, [&](const auto& p) { return p.get() == &c; });
}

// Leaves the object in neither a child list nor roots_; the caller must release it or link it
// elsewhere.
void World::unlinkFromParent(SceneObject& object) {
  if (SceneObject* parent = object.transform_.parent_) {
    std::erase(parent->transform_.children_, &object);
    object.transform_.parent_ = nullptr;
  } else {
    std::erase(roots_, &object);
  }
}

// Runs no hooks. Pointers to the object and its components are cleared first, because erasing the
// slot at the end frees them all.
void World::releaseObject(SceneObject& object) {
  ++structureVersion_;
  for (SceneObject* child : object.transform_.children_)
    child->transform_.parent_ = nullptr;
  for (auto& c : object.components_) {
    Component* raw = c.get();
    for (auto* list : {&pendingStart_, &updateList_, &lateUpdateList_, &physicsList_, &guiList_}) {
      std::replace(list->begin(), list->end(), raw, static_cast<Component*>(nullptr));
    }
    if (raw->liveRoutines_ > 0) routines_.stopAll(raw->id_);
    componentSlots_.erase(raw->id_);
  }
  listsDirty_ = true;
  std::erase(staged_, &object);
  --liveObjects_;
  objectSlots_.erase(object.id_);
}

// ---- finding -----------------------------------------------------------------------------------

std::vector<SceneObject*> World::allObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(liveObjects_);
  // Filled in reverse because the last entry is popped first. Parents come before children and
  // siblings keep their order: roots A, with children A1 and A2, and B give A, A1, A2, B.
  std::vector<SceneObject*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    out.push_back(o);
    const auto& kids = o->transform_.children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      stack.push_back(*it);
  }
  return out;
}

// Returns the first match in allObjects order and builds that whole list on each call, so the cost
// grows with the world.
SceneObject* World::findObject(std::string_view name) const {
  for (SceneObject* o : allObjects()) {
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->name_ == name) return o;
  }
  return nullptr;
}

// Splits at the first slash: "hud/score" looks for "score" below a root named "hud". Roots sharing
// the name are tried in turn, and unlike findObject an inactive root matches too.
SceneObject* World::findPath(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (SceneObject* root : roots_) {
    if (root->name_ != head) continue;
    if (slash == std::string_view::npos) return root;
    if (SceneObject* found = root->transform_.find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
  for (SceneObject* o : allObjects()) {
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag) return o;
  }
  return nullptr;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : allObjects()) {
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag) out.push_back(o);
  }
  return out;
}

// ---- scenes ------------------------------------------------------------------------------------

void World::requestSceneLoad(std::string_view name) {
  int index = provider_ ? provider_->sceneIndex(name) : -1;
  if (index < 0) {
    log::error("loadScene: no scene named \"" + std::string(name) + "\"");
    return;
  }
  // Only noted here; endFrame does the load, and a later valid request replaces this one.
  pendingScene_ = index;
}

void World::requestSceneLoad(int buildIndex) {
  if (!provider_ || buildIndex < 0 || buildIndex >= provider_->sceneCount()) {
    log::error("loadScene: no scene with build index " + std::to_string(buildIndex));
    return;
  }
  pendingScene_ = buildIndex;
}

// Loads within the call instead of at endFrame, replacing any request still waiting.
bool World::loadSceneNow(int buildIndex) {
  pendingScene_ = buildIndex;
  performSceneLoad();
  return activeSceneIndex_ == buildIndex;
}

void World::performSceneLoad() {
  int index = pendingScene_;
  // Cleared before anything runs, so a load requested by a hook during this one is kept for a
  // later endFrame.
  pendingScene_ = -1;
  if (!provider_ || index < 0) return;
  // Copied because destroyNow takes each root out of roots_.
  auto roots = roots_;
  for (SceneObject* root : roots) {
    if (objectAt(root->id_) == root && !root->survives_) destroyNow(*root);
  }
  compact(pendingStart_);
  for (auto* list : {&updateList_, &lateUpdateList_, &physicsList_, &guiList_})
    compact(*list);
  // The clock mark and scene name are set before loading, so hooks run by the load already see the
  // new scene.
  time_.levelLoadTime = time_.time;
  ++sceneLoads_;
  activeScene_ = provider_->sceneName(index);
  activeSceneIndex_ = index;
  if (!provider_->loadScene(*this, index)) {
    log::error("loadScene: scene \"" + activeScene_ + "\" could not be loaded");
  }
}

// ---- frame -------------------------------------------------------------------------------------

void World::beginFrame(float realDelta, bool gameRuns) {
  // A hitch of 0.5 s counts as a third of a second, and a negative duration as 0.
  float real = std::clamp(realDelta, 0.0f, Time::kMaxFrameDuration);
  ++time_.frameCount;
  time_.unscaledDeltaTime = real;
  time_.unscaledTime += real;
  // With gameRuns false game time stands still while real time goes on.
  time_.deltaTime = gameRuns ? real * time_.timeScale : 0.0f;
  time_.time += time_.deltaTime;
}

void World::runPhysics(const std::function<void(float)>& simulate) {
  if (time_.timeScale <= 0 || time_.fixedDeltaTime <= 0) return;
  // Time is saved up and spent in fixed steps: 0.05 s at a step of 0.02 runs two steps and carries
  // 0.01 over.
  time_.physicsAccumulator += time_.deltaTime;
  int steps = 0;
  // A small tolerance keeps 1/60 s frames from losing a step to rounding.
  const double step = time_.fixedDeltaTime;
  while (time_.physicsAccumulator + 1e-7 >= step && steps < Time::kMaxPhysicsStepsPerFrame) {
    time_.physicsAccumulator -= step;
    ++steps;
    // While this is set, deltaTime() returns the fixed step, so hooks can use the same call here
    // as in onUpdate.
    time_.inPhysicsStep = true;
    const std::size_t n = physicsList_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = physicsList_[i];
      if (c && c->live_) c->onPhysicsStep();
    }
    if (simulate) simulate(time_.fixedDeltaTime);
    time_.inPhysicsStep = false;
  }
  // At the step limit the backlog is cut to one step at most: from 0.30 s at 0.02, eight steps
  // spend 0.16 and the remaining 0.14 becomes 0.02. Slow frames lose physics time instead of
  // piling it onto later ones.
  if (steps == Time::kMaxPhysicsStepsPerFrame) {
    time_.physicsAccumulator = std::min(time_.physicsAccumulator, step);
  }
  // The tolerance can let a step begin slightly short of time, leaving a tiny negative rest.
  time_.physicsAccumulator = std::max(time_.physicsAccumulator, 0.0);
}

void World::registerHooks(Component& c) {
  const ClassInfo& info = *c.class_;
  auto insert = [&](std::vector<Component*>& list) {
    auto pos = std::upper_bound(list.begin(), list.end(), &c, [](Component* a, Component* b) {
      if (!b) return true;
      return hookBefore(a, b, a->creationSeq_, b->creationSeq_);
    });
    list.insert(pos, &c);
  };
  // Nulled entries have no order to compare, so they go before the binary search. pendingStart_ is
  // left alone, as runStarts is walking it by index.
  if (listsDirty_) {
    for (auto* list : {&updateList_, &lateUpdateList_, &physicsList_, &guiList_})
      compact(*list);
    listsDirty_ = false;
  }
  if (info.hasUpdate) insert(updateList_);
  if (info.hasLateUpdate) insert(lateUpdateList_);
  if (info.hasPhysicsStep) insert(physicsList_);
  if (info.hasGui) insert(guiList_);
}

void World::runStarts() {
  // Index loop: a start hook may create objects whose components start in this same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (!c) continue;
    if (!c->live_) {
      continue;  // disabled again before it started: it starts when next enabled
    }
    // The flags change before onStart, so a hook that disables and enables its own component does
    // not queue a second start.
    c->pendingStart_ = false;
    c->started_ = true;
    pendingStart_[i] = nullptr;
    registerHooks(*c);
    c->onStart();
  }
  // Components skipped while disabled stay queued with their flag set; activateComponent relies on
  // that and does not add them again.
  std::erase_if(pendingStart_, [](Component* c) { return !c || !c->pendingStart_ || c->started_; });
  for (Component* c : pendingStart_)
    c->pendingStart_ = true;
}

void World::runUpdates() {
  const std::size_t n = updateList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = updateList_[i];
    // An earlier hook in this pass may have disabled or removed the component, so each entry is
    // checked just before its call.
    if (c && c->live_) c->onUpdate();
  }
}

void World::runLateUpdates() {
  const std::size_t n = lateUpdateList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = lateUpdateList_[i];
    if (c && c->live_) c->onLateUpdate();
  }
}

void World::runGui() {
  const std::size_t n = guiList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = guiList_[i];
    if (c && c->live_) c->onGui();
  }
}

void World::endFrame() {
  // Delayed destroys that are due join this frame's destroys.
  if (!delayedDestroys_.empty()) {
    std::vector<ObjectHandle> still;
    for (ObjectHandle h : delayedDestroys_) {
      SceneObject* o = h.get();
      if (!o) continue;
      // The time is compared with the clock at frame end, so a delayed destroy happens in the
      // first frame that reaches it.
      if (time_.time >= o->destroyAt_) {
        o->destroyRequested_ = true;
        destroyQueue_.push_back(h);
      } else {
        still.push_back(h);
      }
    }
    delayedDestroys_.swap(still);
  }
  // Destroy hooks may ask for more destroys; they run in this same pass.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // The queue is emptied before its hooks run, so new requests collect in it and the outer loop
    // takes them up next.
    auto components = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& h : components) {
      if (Component* c = h.get()) destroyComponentNow(*c);
    }
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (ObjectHandle h : objects) {
      if (SceneObject* o = h.get()) destroyNow(*o);
    }
  }
  if (listsDirty_) {
    compact(pendingStart_);
    for (auto* list : {&updateList_, &lateUpdateList_, &physicsList_, &guiList_})
      compact(*list);
    listsDirty_ = false;
  }
  // Loading comes last, after this frame's destroys have been carried out in the old scene.
  if (pendingScene_ >= 0) performSceneLoad();
}

// Starts run before updates, so a component waiting since an earlier phase gets onStart ahead of
// its first onUpdate. Routines resume between the updates and the late updates.
void World::runFrame(float realDelta) {
  beginFrame(realDelta);
  // No simulation is passed, so the physics hooks run but nothing else is stepped.
  runPhysics({});
  runStarts();
  runUpdates();
  runRoutines();
  runLateUpdates();
  runGui();
  endFrame();
}

void World::compact(std::vector<Component*>& list) {
  std::erase(list, static_cast<Component*>(nullptr));
}

// ---- application -------------------------------------------------------------------------------

void World::broadcastFocus(bool focused) {
  for (SceneObject* o : allObjects()) {
    for (auto& c : o->components_) {
      // Disabled components and those under inactive objects are not live and hear nothing.
      if (c->live_) c->onApplicationFocus(focused);
    }
  }
}

void World::broadcastPause(bool paused) {
  for (SceneObject* o : allObjects()) {
    for (auto& c : o->components_) {
      if (c->live_) c->onApplicationPause(paused);
    }
  }
}

void World::broadcastQuit() {
  for (SceneObject* o : allObjects()) {
    for (auto& c : o->components_) {
      if (c->live_) c->onApplicationQuit();
    }
  }
}

// False means the class has no such operation; how the call itself went is not reported.
bool World::invoke(Component& component, std::string_view op, const Value& arg) {
  const OpInfo* info = component.classInfo().findOp(op);
  if (!info) return false;
  info->call(component, arg);
  return true;
}

// ---- the clock for game code -------------------------------------------------------------------

namespace {
// Stands in while no world is current. Settings made then stay in this clock and are not carried
// into a world created later.
Time& fallbackTime() {
  static Time t;
  return t;
}
Time& liveTime() {
  return g_current ? g_current->clock() : fallbackTime();
}
}  // namespace

const Time& time() {
  return liveTime();
}
float deltaTime() {
  const Time& t = liveTime();
  return t.inPhysicsStep ? t.fixedDeltaTime : t.deltaTime;
}
float timeScale() {
  return liveTime().timeScale;
}
// Negative scales become 0, so game time can stop but not run backwards.
void setTimeScale(float scale) {
  liveTime().timeScale = std::max(scale, 0.0f);
}
float fixedDeltaTime() {
  return liveTime().fixedDeltaTime;
}
// A step of 0 or less is ignored and the old one stays; baseFixedDeltaTime does not change with
// it.
void setFixedDeltaTime(float step) {
  if (step > 0) liveTime().fixedDeltaTime = step;
}
float baseFixedDeltaTime() {
  return liveTime().baseFixedDeltaTime;
}

}  // namespace wf
