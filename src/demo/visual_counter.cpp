/*
 * Records each frame where a UI element was laid out.
 */
#include "demo/visual_counter.h"

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace wf {

void VisualCounter::onUpdate() {
  UiSystem* ui = UiSystem::current();
  SceneObject* target = world().findPath(button);
  // Without a UI, target or rectangle, the previous values stay.
  if (!ui || !target) return;
  if (auto r = ui->layout().rectOf(*target)) {
    buttonMin = {r->x, r->y};
    buttonSize = {r->w, r->h};
  }
}

}  // namespace wf
