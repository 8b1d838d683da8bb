#include "engine/input/desktop_bindings.h"

#include <algorithm>
#include <array>

namespace wf {
namespace {

// The help read-out's controls list, with the names the input mapping reads. The demo content
// also declares the short names ("Aim", "Horizontal", "Vertical", "LookX", "LookY"); they are fed
// from the same inputs.
constexpr std::array kBindings = {
    DesktopBinding{"Mouse 1", "Fire"},
    DesktopBinding{"Mouse 2", "Zoom"},
    DesktopBinding{"Mouse 2", "Aim"},
    DesktopBinding{"Mouse 3", "Toggle Camera"},
    DesktopBinding{"C", "Toggle Camera"},
    DesktopBinding{"W", "Forward"},
    DesktopBinding{"S", "Back"},
    DesktopBinding{"A", "Left"},
    DesktopBinding{"D", "Right"},
    DesktopBinding{"W", "Vertical", 1},
    DesktopBinding{"S", "Vertical", -1},
    DesktopBinding{"A", "Horizontal", -1},
    DesktopBinding{"D", "Horizontal", 1},
    DesktopBinding{"Left Shift", "Sprint"},
    DesktopBinding{"Left Ctrl", "Crouch"},
    DesktopBinding{"X", "Prone"},
    DesktopBinding{"Q", "Lean Left"},
    DesktopBinding{"E", "Lean Right"},
    DesktopBinding{"Space", "Jump"},
    DesktopBinding{"F", "Use"},
    DesktopBinding{"R", "Reload"},
    DesktopBinding{"B", "Fire Mode"},
    DesktopBinding{"H", "Holster Weapon"},
    DesktopBinding{"Backspace", "Drop Weapon"},
    DesktopBinding{"G", "Throw Grenade"},
    DesktopBinding{"Backslash", "Select Next Grenade"},
    DesktopBinding{"V", "Melee Attack"},
    DesktopBinding{"L", "Toggle Flashlight"},
    DesktopBinding{"T", "Bullet Time"},
    DesktopBinding{"Z", "Toggle Deadzone Aiming"},
    DesktopBinding{"Escape", "Main Menu"},
    DesktopBinding{"F2", "Main Menu"},
    DesktopBinding{"Tab", "Pause"},
    DesktopBinding{"F1", "Help"},
    DesktopBinding{"1", "Select Weapon 1"},
    DesktopBinding{"2", "Select Weapon 2"},
    DesktopBinding{"3", "Select Weapon 3"},
    DesktopBinding{"4", "Select Weapon 4"},
    DesktopBinding{"5", "Select Weapon 5"},
    DesktopBinding{"6", "Select Weapon 6"},
    DesktopBinding{"7", "Select Weapon 7"},
    DesktopBinding{"8", "Select Weapon 8"},
    DesktopBinding{"9", "Select Weapon 9"},
    DesktopBinding{"0", "Select Weapon 0"},
    DesktopBinding{"]", "Select Next Weapon"},
    DesktopBinding{"[", "Select Previous Weapon"},
    // Game controller buttons (triggers and sticks are in the axis table).
    DesktopBinding{"Pad A", "Jump"},
    DesktopBinding{"Pad B", "Crouch"},
    DesktopBinding{"Pad X", "Reload"},
    DesktopBinding{"Pad Y", "Use"},
    DesktopBinding{"Pad Left Shoulder", "Select Previous Weapon"},
    DesktopBinding{"Pad Right Shoulder", "Select Next Weapon"},
    DesktopBinding{"Pad Left Stick", "Sprint"},
    DesktopBinding{"Pad Right Stick", "Melee Attack"},
    DesktopBinding{"Pad Start", "Pause"},
    DesktopBinding{"Pad Back", "Main Menu"},
    DesktopBinding{"Pad Dpad Left", "Xbox Dpad X", -1},
    DesktopBinding{"Pad Dpad Right", "Xbox Dpad X", 1},
    DesktopBinding{"Pad Dpad Up", "Xbox Dpad Y", 1},
    DesktopBinding{"Pad Dpad Down", "Xbox Dpad Y", -1},
};

constexpr std::array kAxisBindings = {
    DesktopAxisBinding{"Pad Left X", "Joystick Move X"},
    DesktopAxisBinding{"Pad Left Y", "Joystick Move Y", -1},
    DesktopAxisBinding{"Pad Left X", "Horizontal"},
    DesktopAxisBinding{"Pad Left Y", "Vertical", -1},
    DesktopAxisBinding{"Pad Right X", "Joystick Look X"},
    DesktopAxisBinding{"Pad Right Y", "Joystick Look Y", -1},
    DesktopAxisBinding{"Pad Left Trigger", "Xbox L Trigger"},
    DesktopAxisBinding{"Pad Right Trigger", "Xbox R Trigger"},
};

constexpr std::string_view kMouseSource = "mouse";
constexpr std::string_view kKeyAxisSource = "keys";

}  // namespace

std::span<const DesktopBinding> desktopBindings() {
  return kBindings;
}
std::span<const DesktopAxisBinding> desktopAxisBindings() {
  return kAxisBindings;
}

void DesktopInput::press(std::string_view inputName, bool down) {
  auto it = held_.find(inputName);
  if (it == held_.end()) it = held_.emplace(std::string(inputName), false).first;
  if (it->second == down) return;  // key repeat
  it->second = down;
  if (inputName.rfind("Pad ", 0) != 0) input_.setKeySource(inputName, "desktop", down);
  for (const DesktopBinding& b : kBindings) {
    if (b.input == inputName && b.axisValue == 0)
      input_.setButtonSource(b.control, it->first, down);
  }
}

void DesktopInput::analogue(std::string_view inputName, float value) {
  auto it = analogue_.find(inputName);
  if (it == analogue_.end()) it = analogue_.emplace(std::string(inputName), 0.0f).first;
  it->second = value;
  for (const DesktopAxisBinding& b : kAxisBindings) {
    if (b.input == inputName) input_.setAxisSource(b.axis, it->first, value * b.scale);
  }
}

void DesktopInput::mouseMotion(float dx, float dy) {
  dx_ += dx;
  dy_ += dy;
}

void DesktopInput::mouseWheel(float clicks) {
  wheel_ += clicks;
}

void DesktopInput::flush() {
  // Keys that push an axis: the sum of the held ones, so A and D together cancel.
  for (std::string_view axis : {std::string_view("Horizontal"), std::string_view("Vertical"),
                                std::string_view("Xbox Dpad X"), std::string_view("Xbox Dpad Y")}) {
    float v = 0;
    for (const DesktopBinding& b : kBindings) {
      if (b.axisValue == 0 || b.control != axis) continue;
      auto it = held_.find(b.input);
      if (it != held_.end() && it->second) v += b.axisValue;
    }
    input_.setAxisSource(axis, kKeyAxisSource, std::clamp(v, -1.0f, 1.0f));
  }
  // Mouse look is a per-frame delta; screen y grows downward, looking up reads positive.
  if (dx_ != 0 || dy_ != 0 || lookMoved_) {
    float x = dx_ * mouseSensitivity, y = -dy_ * mouseSensitivity;
    for (std::string_view a : {"Mouse X", "LookX"})
      input_.setAxisSource(a, kMouseSource, x, false);
    for (std::string_view a : {"Mouse Y", "LookY"})
      input_.setAxisSource(a, kMouseSource, y, false);
    lookMoved_ = dx_ != 0 || dy_ != 0;
  }
  if (wheel_ != 0 || input_.axis("Mouse Scroll Wheel") != 0) {
    input_.setAxisSource("Mouse Scroll Wheel", kMouseSource, wheel_);
  }
  dx_ = dy_ = wheel_ = 0;
}

void DesktopInput::releaseAll() {
  for (auto& [name, down] : held_) {
    if (down) press(name, false);
  }
  for (auto& [name, v] : analogue_) {
    if (v != 0) analogue(name, 0);
  }
  dx_ = dy_ = wheel_ = 0;
  flush();
}

}  // namespace wf
