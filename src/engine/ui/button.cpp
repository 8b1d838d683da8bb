/*
 * Turns a pointer's press and release into one click event and picks the colour for the button's
 * state.
 */
#include "engine/ui/button.h"

#include "engine/ui/service_panel.h"
#include "engine/ui/widgets.h"

namespace wf {

void Button::pointerDown() {
  if (interactable && isActiveAndEnabled()) pressed = true;
}

void Button::pointerUp(bool releasedOver) {
  // Cleared before the tests, so a release elsewhere, or after the button was disabled, still ends
  // the press without a click.
  bool wasPressed = pressed;
  pressed = false;
  if (wasPressed && releasedOver && interactable && isActiveAndEnabled()) click();
}

void Button::click() {
  if (!interactable || !isActiveAndEnabled()) return;
  ++clicks;
  onClick.raise();
}

Color Button::stateColor() const {
  if (!interactable) return disabledColor;
  if (pressed) return pressedColor;
  if (hovered) return highlightedColor;
  return normalColor;
}

void Button::applyColors() {
  if (Image* image = targetGraphic.get()) image->color = stateColor();
}

void registerUiComponents() {
  ClassRegistry::global().add<Button>();
  registerWidgetComponents();
  registerServicePanel();
}

}  // namespace wf
