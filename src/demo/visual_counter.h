// A counter for the window's picture test: a UI button raises it, and it records where the
// layout put that button so the test can compare the rectangle with the picture.
#pragma once

#include <string>

#include "engine/core/reflection.h"

namespace wf {

class VisualCounter : public Component {
 public:
  WF_COMPONENT(VisualCounter);
  WF_FIELD(std::string, button);  // path of the button object whose rectangle is recorded
  WF_STATE(int, count) = 0;
  WF_STATE(Vec2, buttonMin);  // screen pixels from the top left
  WF_STATE(Vec2, buttonSize);

  WF_OP(increment);
  void increment() { ++count; }
  void onUpdate() override;
};

}  // namespace wf
