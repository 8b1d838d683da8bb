// Aiming down the sights and the view bob, on the player object. Today it carries the zoom mode
// and the state the player hub reads.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Aiming and view bob, on the player object.
class Ironsights : public Component {
 public:
  WF_COMPONENT(Ironsights);
  enum ZoomMode { kHold = 0, kToggle = 1, kBoth = 2 };
  WF_FIELD(int, zoomMode, range(0, 2)) = kBoth;
  WF_STATE(bool, reloading) = false;
  WF_STATE(bool, dzAiming) = false;
  WF_FIELD(float, zoomSensitivity) = 0.5f;
  WF_FIELD(ObjectHandle, WeaponPivotComponent);  // the object carrying the WeaponPivot
};

}  // namespace wf
