#include "engine/ui/button.h"

#include "engine/ui/widgets.h"

namespace wf {

void Button::describe(Describe<Button>& d) {
  d.field("interactable", &Button::interactable);
  d.field("onClick", &Button::onClick);
  d.field("targetGraphic", &Button::targetGraphic);
  d.field("normalColor", &Button::normalColor);
  d.field("highlightedColor", &Button::highlightedColor);
  d.field("pressedColor", &Button::pressedColor);
  d.field("disabledColor", &Button::disabledColor);
  d.state("pressed", &Button::pressed);
  d.state("hovered", &Button::hovered);
  d.state("clicks", &Button::clicks);
  d.op("click", &Button::click);
}

void Button::pointerDown() {
  if (interactable && isActiveAndEnabled()) pressed = true;
}

void Button::pointerUp(bool releasedOver) {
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
}

}  // namespace wf
