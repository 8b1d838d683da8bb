// Pointer input for the UI, queued by the window (mouse, touch) or by a scripted tap, and
// dispatched at the start of the frame so both take one path. Positions are screen pixels; the
// UI system (the router) turns them into presses on whatever lies under them. A press can also
// name its target directly, for targets that have no rectangle on a canvas.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace wf {

struct PointerInput {
  enum Kind { kDown, kMove, kUp, kLeave };
  Kind kind;
  int pointer;  // see PointerEvents::kMouse and friends
  Vec2 position;
};

// Implemented by the UI system: hit tests pointer input against the laid-out UI.
class PointerRouter {
 public:
  virtual ~PointerRouter() = default;
  virtual void beginRouting() = 0;  // once per dispatch, even when nothing was queued
  virtual void route(const PointerInput& input) = 0;
  virtual void endRouting() = 0;
  // Where a tap lands to press this object: its rectangle's centre; empty when it has none.
  virtual std::optional<Vec2> tapPoint(const SceneObject& object) = 0;
  // The centre of the immediate-mode GUI button drawn with this text in the last GUI pass.
  virtual std::optional<Vec2> guiButtonPoint(std::string_view text) = 0;
};

class PointerEvents {
 public:
  static constexpr int kMouse = 0;
  static constexpr int kFirstTouch = 1;        // touch finger n uses kFirstTouch + n
  static constexpr int kFirstScripted = 1000;  // scripted taps, one id per script event

  void press(ObjectHandle target) { queue_.push_back({Event::kPress, target, true, {}}); }
  void release(ObjectHandle target, bool over) {
    queue_.push_back({Event::kRelease, target, over, {}});
  }
  void pointerDown(int pointer, Vec2 at) { pointer_(PointerInput::kDown, pointer, at); }
  void pointerMove(int pointer, Vec2 at) { pointer_(PointerInput::kMove, pointer, at); }
  void pointerUp(int pointer, Vec2 at) { pointer_(PointerInput::kUp, pointer, at); }
  // The mouse left the window: nothing is hovered any more.
  void pointerLeave(int pointer) { pointer_(PointerInput::kLeave, pointer, {}); }

  // Delivers everything queued, in order: direct presses to the first pointer target on each
  // object, pointer input through the router (dropped when no UI system is installed).
  void dispatch();
  bool empty() const { return queue_.empty(); }

  void setRouter(PointerRouter* router) { router_ = router; }
  PointerRouter* router() const { return router_; }

  struct Event {
    enum Kind { kPress, kRelease, kPointer } kind;
    ObjectHandle target;
    bool over;
    PointerInput input;
  };
  // What waits for this frame's dispatch, in order (an input recording reads it).
  const std::vector<Event>& queued() const { return queue_; }

 private:
  void pointer_(PointerInput::Kind kind, int pointer, Vec2 at) {
    queue_.push_back({Event::kPointer, {}, false, {kind, pointer, at}});
  }
  std::vector<Event> queue_;
  std::vector<Event> delivering_;  // reused, so dispatch allocates nothing once warmed up
  PointerRouter* router_ = nullptr;
};

}  // namespace wf
