// UI widgets as components: a canvas holds rectangles anchored to their parent; text, images and
// sliders draw inside them in sibling order. The window draws them; headless runs keep the same
// state so dumps and tests see what a player would.
#pragma once

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"
#include "engine/ui/button.h"

namespace wf {

// The root of a UI tree: overlay (drawn over everything) or placed in front of a camera.
class Canvas : public Component {
 public:
  WF_COMPONENT(Canvas);
  WF_FIELD(int, renderMode, range(0, 1)) = 0;  // 0 overlay, 1 camera space
  WF_FIELD(int, sortingOrder) = 0;             // higher canvases draw later (on top)
  WF_FIELD(Vec2, referenceResolution){1280, 720};
};

// A rectangle relative to its parent's rectangle: anchors in 0..1 of the parent, offsets in
// reference pixels from those anchors. Follows the window size through the anchors.
class UiRect : public Component {
 public:
  WF_COMPONENT(UiRect);
  WF_FIELD(Vec2, anchorMin){0.5f, 0.5f};
  WF_FIELD(Vec2, anchorMax){0.5f, 0.5f};
  WF_FIELD(Vec2, offsetMin){-50, -15};
  WF_FIELD(Vec2, offsetMax){50, 15};
  WF_FIELD(Vec2, pivot){0.5f, 0.5f};
  // While shown, a cursor the game locked for mouse look is let go, so the mouse can work this
  // panel (dialogs and end screens shown while the world still runs, however slowly).
  WF_FIELD(bool, freesCursor) = false;
};

class Text : public Component {
 public:
  WF_COMPONENT(Text);
  WF_FIELD(std::string, text);
  WF_FIELD(Color, color){1, 1, 1, 1};
  WF_FIELD(float, fontSize, range(1, 500)) = 24;
  WF_FIELD(int, alignment, range(0, 8)) = 4;  // 0..8: upper-left to lower-right, 4 centre
  WF_FIELD(bool, bold) = false;
};

class Image : public Component {
 public:
  WF_COMPONENT(Image);
  enum FillMethod { kFillNone = 0, kFillHorizontal = 1, kFillRadial = 2 };
  WF_FIELD(SpriteRef, sprite);
  WF_FIELD(Color, color){1, 1, 1, 1};
  WF_FIELD(int, fillMethod, range(0, 2)) = kFillNone;
  WF_FIELD(float, fillAmount, range(0, 1)) = 1;  // 0..1 of the image shown by the fill
  WF_FIELD(bool, fillClockwise) = true;
  WF_FIELD(bool, raycastTarget) = true;
};

class Slider : public PointerTarget {
 public:
  WF_COMPONENT(Slider);
  WF_FIELD(float, minValue) = 0;
  WF_FIELD(float, maxValue) = 1;
  WF_FIELD(float, value) = 1;
  WF_FIELD(bool, wholeNumbers) = false;
  WF_FIELD(bool, interactable) = true;
  WF_FIELD(EventList, onValueChanged);
  // The bar that shows the value: its horizontal fill follows the value across the range.
  WF_FIELD(Handle<Image>, fill);

  void onCreate() override { showFill(); }
  bool acceptsPointer() const override { return interactable && isActiveAndEnabled(); }
  // The value follows the pointer across the slider's rectangle, left to right.
  void pointerDrag(Vec2 normalized) override;
  // Clamps to the range and raises onValueChanged when the value changes.
  WF_OP(setValue);
  void setValue(float v);
  void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }
  float normalizedValue() const;

 private:
  void showFill();
};

void registerWidgetComponents();

}  // namespace wf
