// A counter for the window's picture test: a UI button raises it, and it records where the
// layout put that button so the test can compare the rectangle with the picture.
#pragma once

#include <string>

#include "engine/core/reflection.h"

namespace wf {

class VisualCounter : public Component {
 public:
  static constexpr std::string_view kClassName = "VisualCounter";
  std::string button;  // path of the button object whose rectangle is recorded
  int count = 0;
  Vec2 buttonMin;  // screen pixels from the top left
  Vec2 buttonSize;

  static void describe(Describe<VisualCounter>& d);
  void increment() { ++count; }
  void onUpdate() override;
};

void registerVisualCounter();

}  // namespace wf
