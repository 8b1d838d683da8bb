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
  WF_COMPONENT(Button);
  WF_FIELD(bool, interactable) = true;
  WF_FIELD(EventList, onClick);
  // Looks: the colour given to the target image in each state. No target, no colouring.
  WF_FIELD(Handle<Image>, targetGraphic);
  WF_FIELD(Color, normalColor){1, 1, 1, 1};
  WF_FIELD(Color, highlightedColor){0.96f, 0.96f, 0.96f, 1};
  WF_FIELD(Color, pressedColor){0.78f, 0.78f, 0.78f, 1};
  WF_FIELD(Color, disabledColor){0.78f, 0.78f, 0.78f, 0.5f};
  WF_STATE(bool, pressed) = false;
  WF_STATE(bool, hovered) = false;
  WF_STATE(int, clicks) = 0;

  bool acceptsPointer() const override { return interactable && isActiveAndEnabled(); }
  void pointerDown() override;
  void pointerUp(bool releasedOver) override;
  // The click itself, as a pointer release over the button does it.
  WF_OP(click);
  void click();
  // The colour for the current state: disabled, pressed, hovered or normal.
  Color stateColor() const;
  // Gives the target image the colour of the current state.
  void applyColors();
};

void registerUiComponents();

}  // namespace wf
