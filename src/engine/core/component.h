// The base of every component. The world calls these hooks in frame order; a class overrides the
// ones it needs, and only overridden per-frame hooks cost anything.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace wf {

struct ClassInfo;
class Collider;
struct Contact;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  World& world() const { return object_->world(); }
  SlotId id() const { return id_; }
  const ClassInfo& classInfo() const { return *class_; }
  std::string_view className() const;
  // Logs that a run-time setter kept its old value, naming this component and its object.
  void logRefused(std::string_view setter, std::string_view value, std::string_view why) const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const { return live_; }
  bool hasStarted() const { return started_; }

  template <class T>
  T* getComponent() const {
    return object_->getComponent<T>();
  }

  // Creation, in the order the world calls them.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  // Physics step, then what the step found.
  virtual void onPhysicsStep() {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onContactEnter(const Contact& /*contact*/) {}
  virtual void onContactStay(const Contact& /*contact*/) {}
  virtual void onContactExit(const Contact& /*contact*/) {}
  // Per frame.
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onGui() {}
  // Application.
  virtual void onApplicationPause(bool /*paused*/) {}
  virtual void onApplicationFocus(bool /*focused*/) {}
  virtual void onApplicationQuit() {}
  // End.
  virtual void onDisable() {}
  virtual void onDestroy() {}

  // Routines run until they end, are stopped, or this component's object is switched off or
  // destroyed; disabling only the component leaves them running.
  bool startRoutine(Routine routine) { return startRoutine({}, std::move(routine)); }
  bool startRoutine(std::string name, Routine routine);
  void stopRoutine(std::string_view name);
  void stopAllRoutines();
  bool isRoutineRunning(std::string_view name) const;

 private:
  friend class World;
  friend class SceneObject;
  friend class RoutineScheduler;

  SceneObject* object_ = nullptr;
  const ClassInfo* class_ = nullptr;
  SlotId id_;
  std::uint64_t creationSeq_ = 0;
  int liveRoutines_ = 0;
  bool enabled_ = true;
  bool live_ = false;  // enabled and the object active in the hierarchy
  bool created_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool pendingStart_ = false;
};

}  // namespace wf
