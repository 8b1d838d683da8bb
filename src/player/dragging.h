// Picking up and dragging physics objects with the use control.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class DragRigidbody : public Component {
 public:
  WF_COMPONENT(DragRigidbody);
  WF_FIELD(float, reachDistance) = 2.5f;
};

}  // namespace wf
