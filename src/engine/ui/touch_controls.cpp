/*
 * Converts presses and drags on on-screen controls into axis and button values under one input
 * source. A stick's press only arms it; the first drag sets the value. Release and disabling both
 * feed the resting state, so no input stays stuck on.
 */
#include "engine/ui/touch_controls.h"

#include <algorithm>

#include "engine/input/input.h"

namespace wf {
namespace {
constexpr std::string_view kTouchSource = "touch";
}

Vec2 stickValue(Vec2 normalized, float radius, float deadZone) {
  Vec2 v{(normalized.x - 0.5f) * 2, (normalized.y - 0.5f) * 2};
  v = v * (1.0f / std::max(radius, 1e-3f));
  float len = v.length();
  if (len > 1) {
    v = v * (1.0f / len);
    len = 1;
  }
  if (len <= deadZone || len <= 0) return {};
  return v * ((len - deadZone) / (1 - deadZone) / len);
}

void TouchStick::pointerDown() {
  held = true;
}

void TouchStick::pointerDrag(Vec2 normalized) {
  if (!held) return;
  value = stickValue(normalized, radius, deadZone);
  feed();
  placeKnob(normalized);
}

void TouchStick::pointerUp(bool /*releasedOver*/) {
  held = false;
  value = {};
  feed();
  placeKnob({0.5f, 0.5f});
}

void TouchStick::placeKnob(Vec2 normalized) {
  UiRect* k = knob.get();
  if (!k) return;
  Vec2 off{normalized.x - 0.5f, normalized.y - 0.5f};
  float reach = 0.5f * std::max(radius, 1e-3f);
  float len = off.length();
  if (len > reach) off = off * (reach / len);
  // Equal anchors pin the knob to one point of its parent; with radius 0.5 it travels at most 0.25
  // from the centre.
  k->anchorMin = k->anchorMax = Vec2{0.5f + off.x, 0.5f + off.y};
}

void TouchStick::onDisable() {
  if (held || value != Vec2{}) pointerUp(false);
}

void TouchStick::feed() {
  Input& input = Input::current();
  if (!axisX.empty()) input.setAxisSource(axisX, kTouchSource, value.x);
  if (!axisY.empty()) input.setAxisSource(axisY, kTouchSource, value.y);
}

void TouchButton::pointerDown() {
  if (!isActiveAndEnabled()) return;
  held = true;
  ++presses;
  Input::current().setButtonSource(control, kTouchSource, true);
}

void TouchButton::pointerUp(bool /*releasedOver*/) {
  // Also makes onDisable() harmless after a normal release.
  if (!held) return;
  held = false;
  Input::current().setButtonSource(control, kTouchSource, false);
}

void TouchButton::onDisable() {
  pointerUp(false);
}

void registerTouchControls() {
  ClassRegistry::global().add<TouchStick>();
  ClassRegistry::global().add<TouchButton>();
}

}  // namespace wf
