/*
 * Drains the queue once per dispatch, sending pointer input to the router and direct presses to
 * their target objects.
 */
#include "engine/ui/pointer_events.h"

#include "engine/ui/button.h"

namespace wf {

void PointerEvents::dispatch() {
  delivering_.clear();
  // Events queued by a handler during delivery land in the emptied queue_ and wait for the next
  // dispatch, leaving the vector being iterated alone.
  delivering_.swap(queue_);
  if (router_) router_->beginRouting();
  for (const Event& e : delivering_) {
    if (e.kind == Event::kPointer) {
      if (router_) router_->route(e.input);
      continue;
    }
    // Resolved at delivery, because an earlier event may have destroyed or deactivated the target.
    SceneObject* o = e.target.get();
    if (!o || !o->activeInHierarchy()) continue;
    auto* target = o->getComponent<PointerTarget>();
    if (!target) continue;
    if (e.kind == Event::kPress) {
      target->pointerDown();
    } else {
      target->pointerUp(e.over);
    }
  }
  if (router_) router_->endRouting();
  delivering_.clear();
}

}  // namespace wf
