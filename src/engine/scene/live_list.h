// The live components of one class, in the order they were switched on. Components add
// themselves when enabled and leave when disabled; entries are weak handles, so a component
// dropped without its hooks (the end of a world) simply reads as gone.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/reflection.h"

namespace wf {

template <class T>
class LiveList {
 public:
  void add(T& component) {
    Handle<T> h(component);
    if (std::find(items_.begin(), items_.end(), h) == items_.end()) items_.push_back(h);
  }
  void remove(T& component) {
    SlotId id = component.id();
    std::erase_if(items_, [&](const Handle<T>& h) { return h.id() == id; });
  }
  // The live members now; entries that no longer resolve are dropped on the way.
  std::vector<T*> live() {
    std::vector<T*> out;
    out.reserve(items_.size());
    std::erase_if(items_, [&](const Handle<T>& h) {
      T* c = h.get();
      if (!c) return true;
      if (c->isActiveAndEnabled() && std::find(out.begin(), out.end(), c) == out.end()) {
        out.push_back(c);
      }
      return false;
    });
    return out;
  }
  // The first live member that `pred` accepts, without building a list.
  template <class Pred>
  T* findFirst(Pred pred) {
    for (const Handle<T>& h : items_) {
      if (T* c = h.get(); c && c->isActiveAndEnabled() && pred(*c)) return c;
    }
    return nullptr;
  }
  T* first() {
    return findFirst([](const T&) { return true; });
  }

 private:
  std::vector<Handle<T>> items_;
};

}  // namespace wf
