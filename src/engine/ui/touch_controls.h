// The on-screen controls: sticks and buttons laid out on a canvas like any other widget and
// operated by touch or the mouse (and by scripted taps, which take the same pointer path). They
// feed the input server's named axes and buttons under the source "touch", next to the keyboard
// and the game controller.
#pragma once

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace wf {

// A stick: dragging inside its rectangle moves the two axes; the centre is zero, the edge of the
// `radius` (a fraction of the half size) is one. Below the dead zone it reads zero.
class TouchStick : public PointerTarget {
 public:
  WF_COMPONENT(TouchStick);
  WF_FIELD(std::string, axisX) = "Joystick Move X";
  WF_FIELD(std::string, axisY) = "Joystick Move Y";
  WF_FIELD(float, radius, range(0.05f, 10.0f)) = 1;
  WF_FIELD(float, deadZone, range(0.0f, 0.95f)) = 0.1f;
  WF_STATE(Vec2, value);  // what the axes read now
  WF_STATE(bool, held) = false;
  // Drawn under the finger while the stick is held (clamped to the radius), centred otherwise.
  WF_FIELD(Handle<UiRect>, knob);

  void pointerDown() override;
  void pointerUp(bool releasedOver) override;
  void pointerDrag(Vec2 normalized) override;
  void onDisable() override;

 private:
  void feed();
  void placeKnob(Vec2 normalized);
};

// A held control button ("Fire", "Jump", ...) while a pointer presses it.
class TouchButton : public PointerTarget {
 public:
  WF_COMPONENT(TouchButton);
  WF_FIELD(std::string, control) = "Fire";
  WF_STATE(bool, held) = false;
  WF_STATE(int, presses) = 0;

  void pointerDown() override;
  void pointerUp(bool releasedOver) override;
  void onDisable() override;
};

// Where a stick's pointer sits (0..1 across its rectangle, bottom to top) as axis values after the
// radius and the radial dead zone: direction kept, rescaled so the dead zone's edge reads zero.
Vec2 stickValue(Vec2 normalized, float radius, float deadZone);

void registerTouchControls();

}  // namespace wf
