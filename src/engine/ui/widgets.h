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
  static constexpr std::string_view kClassName = "Canvas";
  int renderMode = 0;    // 0 overlay, 1 camera space
  int sortingOrder = 0;  // higher canvases draw later (on top)
  Vec2 referenceResolution{1280, 720};

  static void describe(Describe<Canvas>& d);
};

// A rectangle relative to its parent's rectangle: anchors in 0..1 of the parent, offsets in
// reference pixels from those anchors. Follows the window size through the anchors.
class UiRect : public Component {
 public:
  static constexpr std::string_view kClassName = "UiRect";
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 offsetMin{-50, -15};
  Vec2 offsetMax{50, 15};
  Vec2 pivot{0.5f, 0.5f};
  // While shown, a cursor the game locked for mouse look is let go, so the mouse can work this
  // panel (dialogs and end screens shown while the world still runs, however slowly).
  bool freesCursor = false;

  static void describe(Describe<UiRect>& d);
};

class Text : public Component {
 public:
  static constexpr std::string_view kClassName = "Text";
  std::string text;
  Color color{1, 1, 1, 1};
  float fontSize = 24;
  int alignment = 4;  // 0..8: upper-left to lower-right, 4 centre
  bool bold = false;

  static void describe(Describe<Text>& d);
};

class Image : public Component {
 public:
  static constexpr std::string_view kClassName = "Image";
  enum FillMethod { kFillNone = 0, kFillHorizontal = 1, kFillRadial = 2 };
  SpriteRef sprite;
  Color color{1, 1, 1, 1};
  int fillMethod = kFillNone;
  float fillAmount = 1;  // 0..1 of the image shown by the fill
  bool fillClockwise = true;
  bool raycastTarget = true;

  static void describe(Describe<Image>& d);
};

class Slider : public PointerTarget {
 public:
  static constexpr std::string_view kClassName = "Slider";
  float minValue = 0;
  float maxValue = 1;
  float value = 1;
  bool wholeNumbers = false;
  bool interactable = true;
  EventList onValueChanged;

  static void describe(Describe<Slider>& d);
  bool acceptsPointer() const override { return interactable && isActiveAndEnabled(); }
  // The value follows the pointer across the slider's rectangle, left to right.
  void pointerDrag(Vec2 normalized) override;
  // Clamps to the range and raises onValueChanged when the value changes.
  void setValue(float v);
  void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }
  float normalizedValue() const;
};

void registerWidgetComponents();

}  // namespace wf
