// Patrol routes.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

// An ordered set of patrol points: the group's children, in child order.
class WaypointGroup : public Component {
 public:
  WF_COMPONENT(WaypointGroup);
  WF_FIELD(bool, drawWaypoints) = true;  // shown in the debug lines only
  WF_STATE(std::vector<ObjectHandle>, wayPoints);

  void onCreate() override;
  void onStart() override;

  // The waypoint at a list index (from 0), or none past the list.
  SceneObject* at(int index) const;
  // The list index of a waypoint, -1 when it is not in the group.
  int indexOf(const SceneObject* waypoint) const;
  int count() const { return static_cast<int>(wayPoints.size()); }

 private:
  void collect();
};

}  // namespace wf
