/*
 * Clamps and rounds slider values, keeps the fill bar in step and registers the widget components.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace wf {

void Slider::setValue(float v) {
  // The bounds may be given in reverse, and std::clamp needs the lower one first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  if (v == value) return;
  value = v;
  showFill();
  onValueChanged.raise();
}

void Slider::showFill() {
  if (Image* bar = fill.get()) bar->fillAmount = clamp01(normalizedValue());
}

void Slider::pointerDrag(Vec2 normalized) {
  if (!acceptsPointer()) return;
  setNormalizedValue(clamp01(normalized.x));
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue == minValue) return 0;
  return (value - minValue) / (maxValue - minValue);
}

void registerWidgetComponents() {
  auto& r = ClassRegistry::global();
  r.add<Canvas>();
  r.add<UiRect>();
  r.add<Text>();
  r.add<Image>();
  r.add<Slider>();
}

}  // namespace wf
