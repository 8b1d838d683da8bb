// Pointer presses on UI targets, queued by the window (mouse, touch) or by a scripted tap, and
// dispatched at the start of the frame so both take one path.
#pragma once

#include <vector>

#include "engine/core/handle.h"

namespace wf {

class PointerEvents {
 public:
  void press(ObjectHandle target) { queue_.push_back({target, true, true}); }
  void release(ObjectHandle target, bool over) { queue_.push_back({target, false, over}); }
  // Delivers everything queued, in order, to the first pointer target on each object.
  void dispatch();
  bool empty() const { return queue_.empty(); }

 private:
  struct Event {
    ObjectHandle target;
    bool down;
    bool over;
  };
  std::vector<Event> queue_;
};

}  // namespace wf
