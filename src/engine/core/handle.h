// Weak references with generations. A handle is an id of the world's object or component table:
// once the target is destroyed the slot's generation moves on and every old handle reads as
// empty; a handle taken in another world reads as empty too. A zero-initialised handle is empty.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/id.h"

namespace wf {

class SceneObject;
class Component;

struct SceneSlotTag;
// Objects and components of one world share its tag.
using SlotId = Id<SceneSlotTag>;

// Resolution lives in world.cpp: it needs the slot tables.
SceneObject* resolveObject(SlotId id);
Component* resolveComponent(SlotId id);

class ObjectHandle {
 public:
  constexpr ObjectHandle() = default;
  constexpr explicit ObjectHandle(SlotId id) : id_(id) {}
  ObjectHandle(const SceneObject& object);  // NOLINT: a handle is taken implicitly from an object

  SceneObject* get() const { return !id_.valid() ? nullptr : resolveObject(id_); }
  SceneObject* operator->() const { return get(); }
  SceneObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectHandle& o) const { return id_ == o.id_; }
  void reset() { id_ = {}; }
  SlotId id() const { return id_; }

 private:
  SlotId id_;
};

// T may still be incomplete where the handle is declared (a component holding a handle to its
// own class); it is checked where the handle is resolved.
template <class T>
class Handle {
 public:
  constexpr Handle() = default;
  constexpr explicit Handle(SlotId id) : id_(id) {}
  Handle(const T& component);  // NOLINT: taken implicitly from a component
  Handle(const T* component) : Handle(component ? Handle(*component) : Handle()) {}
  template <class U>
  requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>) Handle(const Handle<U>& other)
      : id_(other.id()) {}  // NOLINT: upcast

  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return id_ == o.id_; }
  void reset() { id_ = {}; }
  SlotId id() const { return id_; }

 private:
  SlotId id_;
};

}  // namespace wf
