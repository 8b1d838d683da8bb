// Pressable UI widgets. A pointer (mouse, touch, or a scripted tap) presses a target and releases
// it; a button's click fires once per press, on release over the button.
#pragma once

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"

namespace wf {

class Image;

// Anything a pointer can press: buttons, sliders and the on-screen controls.
class PointerTarget : public Component {
 public:
  // Whether a pointer over this target takes it; when not, the pointer looks further down.
  virtual bool acceptsPointer() const { return isActiveAndEnabled(); }
  virtual void pointerDown() {}
  virtual void pointerUp(bool /*releasedOver*/) {}
  // Where a pressing pointer is inside the target's rectangle: 0..1 from left to right and from
  // bottom to top, not clamped. Sent on the press and on every move while pressed.
  virtual void pointerDrag(Vec2 /*normalized*/) {}
};

class Button : public PointerTarget {
 public:
  static constexpr std::string_view kClassName = "Button";
  bool interactable = true;
  EventList onClick;
  // Looks: the colour given to the target image in each state. No target, no colouring.
  Handle<Image> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  bool pressed = false;
  bool hovered = false;
  int clicks = 0;

  static void describe(Describe<Button>& d);

  bool acceptsPointer() const override { return interactable && isActiveAndEnabled(); }
  void pointerDown() override;
  void pointerUp(bool releasedOver) override;
  // The click itself, as a pointer release over the button does it.
  void click();
  // The colour for the current state: disabled, pressed, hovered or normal.
  Color stateColor() const;
  // Gives the target image the colour of the current state.
  void applyColors();
};

void registerUiComponents();

}  // namespace wf
