#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace wf {

void Canvas::describe(Describe<Canvas>& d) {
  d.field("renderMode", &Canvas::renderMode).range(0, 1);
  d.field("sortingOrder", &Canvas::sortingOrder);
  d.field("referenceResolution", &Canvas::referenceResolution);
}

void UiRect::describe(Describe<UiRect>& d) {
  d.field("anchorMin", &UiRect::anchorMin);
  d.field("anchorMax", &UiRect::anchorMax);
  d.field("offsetMin", &UiRect::offsetMin);
  d.field("offsetMax", &UiRect::offsetMax);
  d.field("pivot", &UiRect::pivot);
  d.field("freesCursor", &UiRect::freesCursor);
}

void Text::describe(Describe<Text>& d) {
  d.field("text", &Text::text);
  d.field("color", &Text::color);
  d.field("fontSize", &Text::fontSize).range(1, 500);
  d.field("alignment", &Text::alignment).range(0, 8);
  d.field("bold", &Text::bold);
}

void Image::describe(Describe<Image>& d) {
  d.field("sprite", &Image::sprite);
  d.field("color", &Image::color);
  d.field("fillMethod", &Image::fillMethod).range(0, 2);
  d.field("fillAmount", &Image::fillAmount).range(0, 1);
  d.field("fillClockwise", &Image::fillClockwise);
  d.field("raycastTarget", &Image::raycastTarget);
}

void Slider::describe(Describe<Slider>& d) {
  d.field("minValue", &Slider::minValue);
  d.field("maxValue", &Slider::maxValue);
  d.field("value", &Slider::value);
  d.field("wholeNumbers", &Slider::wholeNumbers);
  d.field("interactable", &Slider::interactable);
  d.field("onValueChanged", &Slider::onValueChanged);
  d.op("setValue", &Slider::setValue);
}

void Slider::setValue(float v) {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  if (v == value) return;
  value = v;
  onValueChanged.raise();
}

void Slider::pointerDrag(Vec2 normalized) {
  if (!acceptsPointer()) return;
  setNormalizedValue(clamp01(normalized.x));
}

float Slider::normalizedValue() const {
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
