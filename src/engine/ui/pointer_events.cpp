#include "engine/ui/pointer_events.h"

#include "engine/ui/button.h"

namespace wf {

void PointerEvents::dispatch() {
  auto events = std::move(queue_);
  queue_.clear();
  for (const Event& e : events) {
    SceneObject* o = e.target.get();
    if (!o || !o->activeInHierarchy()) continue;
    auto* target = o->getComponent<PointerTarget>();
    if (!target) continue;
    if (e.down) {
      target->pointerDown();
    } else {
      target->pointerUp(e.over);
    }
  }
}

}  // namespace wf
