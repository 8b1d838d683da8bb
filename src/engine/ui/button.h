// Pressable UI widgets. A pointer (mouse, touch, or a scripted tap) presses a target and releases
// it; a button's click fires once per press, on release over the button.
#pragma once

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"

namespace wf {

// Anything a pointer can press: buttons and the on-screen controls.
class PointerTarget : public Component {
 public:
  virtual void pointerDown() {}
  virtual void pointerUp(bool /*releasedOver*/) {}
};

class Button : public PointerTarget {
 public:
  static constexpr std::string_view kClassName = "Button";
  bool interactable = true;
  EventList onClick;
  bool pressed = false;
  int clicks = 0;

  static void describe(Describe<Button>& d) {
    d.field("interactable", &Button::interactable);
    d.field("onClick", &Button::onClick);
    d.state("pressed", &Button::pressed);
    d.state("clicks", &Button::clicks);
    d.op("click", &Button::click);
  }

  void pointerDown() override;
  void pointerUp(bool releasedOver) override;
  // The click itself, as a pointer release over the button does it.
  void click();
};

void registerUiComponents();

}  // namespace wf
