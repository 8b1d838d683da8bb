#include "combat/waypoint_group.h"

namespace wf {

void WaypointGroup::collect() {
  wayPoints.clear();
  for (SceneObject* child : transform().children())
    wayPoints.push_back(child->handle());
}

// Collected at creation as well, so an NPC that starts before the group still finds its route.
void WaypointGroup::onCreate() {
  collect();
}

void WaypointGroup::onStart() {
  collect();
}

SceneObject* WaypointGroup::at(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return wayPoints[static_cast<std::size_t>(index)].get();
}

int WaypointGroup::indexOf(const SceneObject* waypoint) const {
  if (!waypoint) return -1;
  for (int i = 0; i < count(); ++i)
    if (wayPoints[static_cast<std::size_t>(i)].get() == waypoint) return i;
  return -1;
}

}  // namespace wf
