// Keyboard, mouse and game controller on the desktop, mapped onto named controls. The window
// translates device events into readable input names ("W", "Left Shift", "Mouse 1", "Pad A",
// "Pad Left X"); a binding table, which the game installs, turns them into the buttons and axes
// its input mapping reads. Every key also reaches the key queries by its name.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace wf {

struct DesktopBinding {
  std::string_view input;    // a key, mouse button or controller input, as the window names it
  std::string_view control;  // the control button, or the control axis
  float axisValue = 0;       // 0: a button; otherwise a key that pushes `control` (an axis) by it
};

// Controller sticks and triggers (analogue inputs) to control axes. `scale` flips the stick's
// vertical so that up reads positive.
struct DesktopAxisBinding {
  std::string_view input;
  std::string_view axis;
  float scale = 1;
};

// A whole set of bindings. The names it points at must outlive it (the game's are constants).
struct DesktopBindingTable {
  std::span<const DesktopBinding> buttons;  // keys, mouse and controller buttons
  std::span<const DesktopAxisBinding> axes;
  std::span<const std::string_view> mouseX, mouseY;  // axes mouse look moves
  std::span<const std::string_view> wheel;           // axes the mouse wheel moves
};

// The table desktop input uses unless told otherwise; empty until the game installs one.
void setDesktopBindings(const DesktopBindingTable& table);
const DesktopBindingTable& desktopBindingTable();
std::span<const DesktopBinding> desktopBindings();
std::span<const DesktopAxisBinding> desktopAxisBindings();

// What the window saw this frame, fed into the input server. Each physical input is its own
// source, so Escape and F2 both holding "Main Menu" release it only when both are up.
class DesktopInput {
 public:
  explicit DesktopInput(Input& input, const DesktopBindingTable& table = desktopBindingTable());

  // A key, mouse button or controller button went down or up.
  void press(std::string_view inputName, bool down);
  // A stick or trigger moved: -1..1 for sticks, 0..1 for triggers.
  void analogue(std::string_view inputName, float value);
  // Pixels the mouse moved (relative motion while the cursor is locked) and wheel clicks.
  void mouseMotion(float dx, float dy);
  void mouseWheel(float clicks);
  // Once per frame, before the input server resolves: writes the axes and forgets the deltas.
  void flush();
  // Focus loss: nothing stays held.
  void releaseAll();

  // Look axis units per pixel of mouse motion. Mouse look is not clamped to -1..1 like the
  // sticks, so a fast flick turns as far as the hand moved.
  float mouseSensitivity = 0.05f;

 private:
  Input& input_;
  DesktopBindingTable table_;
  std::vector<std::string_view> keyAxes_;
  std::map<std::string, bool, std::less<>> held_;
  std::map<std::string, float, std::less<>> analogue_;
  float dx_ = 0, dy_ = 0, wheel_ = 0;
  bool lookMoved_ = false;
};

}  // namespace wf
