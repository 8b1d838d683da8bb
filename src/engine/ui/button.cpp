#include "engine/ui/button.h"

#include "engine/ui/widgets.h"

namespace wf {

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

void registerUiComponents() {
  ClassRegistry::global().add<Button>();
}

}  // namespace wf
