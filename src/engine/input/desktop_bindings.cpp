/*
 * Turns raw keyboard, mouse and pad events into sources on the engine's Input, following a binding
 * table that is installed once for the process or passed in. Button and analogue changes go to
 * Input as they arrive, while held axis keys, mouse motion and wheel clicks wait for flush(),
 * which writes them out and clears the mouse totals.
 */
#include "engine/input/desktop_bindings.h"

#include <algorithm>

namespace wf {
namespace {

constexpr std::string_view kMouseSource = "mouse";
constexpr std::string_view kKeyAxisSource = "keys";

DesktopBindingTable& installedTable() {
  static DesktopBindingTable table;
  return table;
}

}  // namespace

void setDesktopBindings(const DesktopBindingTable& table) {
  installedTable() = table;
}
const DesktopBindingTable& desktopBindingTable() {
  return installedTable();
}
std::span<const DesktopBinding> desktopBindings() {
  return installedTable().buttons;
}
std::span<const DesktopAxisBinding> desktopAxisBindings() {
  return installedTable().axes;
}

DesktopInput::DesktopInput(Input& input, const DesktopBindingTable& table)
    : input_(input), table_(table) {
  // Every axis some key pushes, once each, in the order the table first names them.
  for (const DesktopBinding& b : table_.buttons) {
    // A non-zero axisValue marks a key that pushes an axis; zero marks a plain button.
    if (b.axisValue != 0 &&
        std::find(keyAxes_.begin(), keyAxes_.end(), b.control) == keyAxes_.end())
      keyAxes_.push_back(b.control);
  }
}

void DesktopInput::press(std::string_view inputName, bool down) {
  auto it = held_.find(inputName);
  if (it == held_.end()) it = held_.emplace(std::string(inputName), false).first;
  // An unseen input starts as up, so a release without an earlier press also ends here.
  if (it->second == down) return;  // key repeat
  it->second = down;
  // Pad inputs are not reported as keys, but still reach the button bindings below.
  if (inputName.rfind("Pad ", 0) != 0) input_.setKeySource(inputName, "desktop", down);
  for (const DesktopBinding& b : table_.buttons) {
    if (b.input == inputName && b.axisValue == 0)
      input_.setButtonSource(b.control, it->first, down);
  }
}

void DesktopInput::analogue(std::string_view inputName, float value) {
  auto it = analogue_.find(inputName);
  if (it == analogue_.end()) it = analogue_.emplace(std::string(inputName), 0.0f).first;
  it->second = value;
  for (const DesktopAxisBinding& b : table_.axes) {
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
  for (std::string_view axis : keyAxes_) {
    float v = 0;
    for (const DesktopBinding& b : table_.buttons) {
      if (b.axisValue == 0 || b.control != axis) continue;
      auto it = held_.find(b.input);
      if (it != held_.end() && it->second) v += b.axisValue;
    }
    // Written even when zero, so letting go recentres the axis; two held keys worth 1 each add up
    // to 2 and clamp to 1.
    input_.setAxisSource(axis, kKeyAxisSource, std::clamp(v, -1.0f, 1.0f));
  }
  // Mouse look is a per-frame delta; screen y grows downward, looking up reads positive.
  if (dx_ != 0 || dy_ != 0 || lookMoved_) {
    float x = dx_ * mouseSensitivity, y = -dy_ * mouseSensitivity;
    for (std::string_view a : table_.mouseX)
      input_.setAxisSource(a, kMouseSource, x, false);
    for (std::string_view a : table_.mouseY)
      input_.setAxisSource(a, kMouseSource, y, false);
    // Allows one more write after motion stops: a still frame following a moving one sends 0, and
    // later still frames send nothing.
    lookMoved_ = dx_ != 0 || dy_ != 0;
  }
  for (std::string_view a : table_.wheel) {
    // With no clicks, a still non-zero axis gets a 0 written to end the last scroll.
    if (wheel_ != 0 || input_.axis(a) != 0) input_.setAxisSource(a, kMouseSource, wheel_);
  }
  dx_ = dy_ = wheel_ = 0;
}

void DesktopInput::releaseAll() {
  for (auto& [name, down] : held_) {
    // The name is already in held_, so press() inserts nothing during this loop.
    if (down) press(name, false);
  }
  for (auto& [name, v] : analogue_) {
    if (v != 0) analogue(name, 0);
  }
  dx_ = dy_ = wheel_ = 0;
  // Pushes the zeros out now, since axis keys and mouse look reach Input only through flush().
  flush();
}

}  // namespace wf
