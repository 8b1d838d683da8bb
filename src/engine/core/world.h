// The world: owns every scene object and component, runs their hooks in frame order, keeps the
// clock and the routines, destroys at the end of the frame and loads scenes when asked.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/slot_map.h"
#include "engine/core/time.h"

namespace wf {

// Where scenes and templates come from (the content library); the world only asks.
class SceneProvider {
 public:
  virtual ~SceneProvider() = default;
  virtual int sceneCount() const = 0;
  virtual std::string sceneName(int buildIndex) const = 0;
  virtual int sceneIndex(std::string_view name) const = 0;  // -1 when unknown
  // Creates the scene's objects and runs their creation hooks; false (and logged) on failure.
  virtual bool loadScene(World& world, int buildIndex) = 0;
  // Creates a template's objects at a pose; the root's handle, empty on failure (logged).
  virtual ObjectHandle instantiate(World& world, const TemplateRef& ref, Vec3 position,
                                   Quat rotation, SceneObject* parent) = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the game is running in (one at a time).
  static World* current();
  // Drops every object without running hooks (end of the process or of a test).
  void clearQuietly();

  // ---- objects ----
  // A new object with no components, active, placed at once (creation hooks of components
  // added later run as they are added).
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  ObjectHandle instantiate(const TemplateRef& ref, Vec3 position, Quat rotation,
                           SceneObject* parent = nullptr);
  // Deferred to the end of the frame (or `delaySeconds` of game time); the first request wins.
  void destroy(SceneObject& object, double delaySeconds = 0);
  void destroy(Component& component);
  void keepAcrossSceneLoads(SceneObject& object);

  // Active objects only, like a designer expects of a search by name.
  SceneObject* findObject(std::string_view name) const;
  // "Root/Child/Leaf" from a root, inactive objects included.
  SceneObject* findPath(std::string_view path) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  bool anyWithTag(std::string_view tag) const { return findWithTag(tag) != nullptr; }
  template <class T>
  T* findComponent() const;
  template <class T>
  std::vector<T*> findComponents(bool includeInactive = false) const;
  const std::vector<SceneObject*>& roots() const { return roots_; }
  // The live components (enabled, on an active object) of exactly this class, in no set order.
  // Kept as components switch on and off, so systems that need every canvas or button each
  // frame need not walk the scene; the first call gathers the current ones.
  template <class T>
  const std::vector<Component*>& liveComponents() {
    static const ClassInfo& info = ClassRegistry::global().of<T>();  // looked up by name once
    return liveComponents(info);
  }
  const std::vector<Component*>& liveComponents(const ClassInfo& info);
  // Rises whenever the tree changes shape: an object or component switched on or off, added,
  // re-parented or destroyed. Lets a system keep work done on the tree until it changes.
  std::uint64_t structureVersion() const { return structureVersion_; }
  // Once asked for, every object whose transform changes (its own, not its parent's) is noted,
  // once until handed over, so a system that mirrors poses looks at what moved instead of
  // polling everything.
  void trackMovedObjects() { trackMoves_ = true; }
  // The live objects moved since the last call, leaving out those below another one of them
  // (what lies below a moved object moved with it); the list starts again empty.
  void takeMovedObjects(std::vector<SceneObject*>& out);
  // Every object, parents before children, in sibling order.
  std::vector<SceneObject*> allObjects() const;
  std::size_t objectCount() const { return liveObjects_; }

  // ---- content staging: objects created by a loader stay quiet until they are placed ----
  SceneObject& stageObject(std::string name, SceneObject* parent);
  Component& stageComponent(SceneObject& object, const ClassInfo& info);
  // Runs creation hooks on the staged objects (active ones now, inactive ones when switched on).
  void placeStaged();
  // Throws the staged objects away without any hook: broken content is never half-loaded.
  void discardStaged();

  // ---- scenes ----
  void setSceneProvider(SceneProvider* provider) { provider_ = provider; }
  SceneProvider* sceneProvider() const { return provider_; }
  void requestSceneLoad(std::string_view name);
  void requestSceneLoad(int buildIndex);
  // Loads at once (start of a run); false when it fails.
  bool loadSceneNow(int buildIndex);
  const std::string& activeSceneName() const { return activeScene_; }
  int activeSceneIndex() const { return activeSceneIndex_; }
  bool sceneLoadPending() const { return pendingScene_ >= 0; }
  // Rises by one with every scene load; systems compare it to notice a new scene.
  std::uint64_t sceneLoadCount() const { return sceneLoads_; }

  // ---- time ----
  Time& clock() { return time_; }
  const Time& clock() const { return time_; }

  // ---- frame phases, in order ----
  // `gameRuns` false: real time passes, game time does not (the game is held under an ad).
  void beginFrame(float realDelta, bool gameRuns = true);
  // Runs the physics steps that fit the accumulated game time; `simulate` advances the physics
  // world by one step and dispatches what it found.
  void runPhysics(const std::function<void(float)>& simulate);
  void runStarts();
  void runUpdates();
  void runRoutines() { routines_.resumeDue(); }
  void runLateUpdates();
  void runGui();
  void endFrame();
  // A whole frame without a physics world (tests and tools).
  void runFrame(float realDelta);

  // ---- application ----
  void broadcastFocus(bool focused);
  void broadcastPause(bool paused);
  void broadcastQuit();

  // ---- operations by name ----
  // Calls a declared operation; false when the class has no such operation.
  static bool invoke(Component& component, std::string_view op, const Value& arg = {});

  RoutineScheduler& routines() { return routines_; }

  // Resolution for handles: empty for a stale id and for an id of another world.
  SceneObject* objectAt(SlotId id) const;
  std::uint32_t idTag() const { return tag_; }
  Component* componentAt(SlotId id) const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;

  Component& attachComponent(SceneObject& object, std::unique_ptr<Component> c,
                             const ClassInfo& info);
  void place(SceneObject& object);
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);
  void onHierarchyActivation(SceneObject& object, bool nowActive);
  void registerHooks(Component& c);
  void destroyNow(SceneObject& object);
  void destroyComponentNow(Component& c);
  void releaseObject(SceneObject& object);
  void unlinkFromParent(SceneObject& object);
  void performSceneLoad();
  static void compact(std::vector<Component*>& list);
  void enterRegistry(Component& c);
  void leaveRegistry(Component& c);

  Time time_;
  RoutineScheduler routines_{time_};
  SceneProvider* provider_ = nullptr;

  // Both tables carry the world's tag: a handle of another world finds nothing here.
  std::uint32_t tag_ = newIdTag();
  SlotMap<std::unique_ptr<SceneObject>, SceneSlotTag> objectSlots_{tag_};
  SlotMap<Component*, SceneSlotTag> componentSlots_{tag_};
  std::size_t liveObjects_ = 0;
  std::uint64_t nextSeq_ = 1;

  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> staged_;
  bool staging_ = false;
  // Children being switched on or off, a stretch per level of the walk: reused, so pooled
  // objects switched on and off allocate nothing.
  std::vector<SceneObject*> activationWalk_;

  std::vector<Component*> pendingStart_;
  std::vector<Component*> updateList_;
  std::vector<Component*> lateUpdateList_;
  std::vector<Component*> physicsList_;
  std::vector<Component*> guiList_;
  bool listsDirty_ = false;

  std::vector<ObjectHandle> destroyQueue_;
  std::vector<ObjectHandle> delayedDestroys_;
  std::vector<Handle<Component>> componentDestroyQueue_;

  struct LiveRegistry {
    bool kept = false;  // this world keeps it (the index may come from another world)
    std::vector<Component*> members;
  };
  std::vector<LiveRegistry> registries_;  // by ClassInfo::registry
  std::uint64_t structureVersion_ = 0;
  bool trackMoves_ = false;
  std::vector<SlotId> moved_;

  std::string activeScene_;
  int activeSceneIndex_ = -1;
  int pendingScene_ = -1;
  std::uint64_t sceneLoads_ = 0;
};

template <class T>
T* World::findComponent() const {
  for (SceneObject* o : allObjects()) {
    if (!o->activeInHierarchy()) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> World::findComponents(bool includeInactive) const {
  std::vector<T*> out;
  for (SceneObject* o : allObjects()) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    auto mine = o->getComponents<T>();
    out.insert(out.end(), mine.begin(), mine.end());
  }
  return out;
}

// The registered-instance pattern of the game's managers: the first live one registers itself,
// later copies destroy their own object. Returns whether `self` is now the registered instance.
template <class T>
bool claimInstance(Handle<T>& slot, T& self, bool surviveSceneLoads) {
  if (slot && slot.get() != &self) {
    self.world().destroy(self.object());
    return false;
  }
  slot = Handle<T>(self);
  if (surviveSceneLoads) self.world().keepAcrossSceneLoads(self.object());
  return true;
}

}  // namespace wf
