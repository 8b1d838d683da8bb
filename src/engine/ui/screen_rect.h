// Pixel rectangles on the screen: origin at the top-left corner, y growing downwards, the way the
// window reports pointer positions and the immediate-mode GUI places its boxes.
#pragma once

#include "engine/core/math.h"

namespace wf {

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;

  constexpr float right() const { return x + w; }
  constexpr float bottom() const { return y + h; }
  constexpr Vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
  // Half-open on the far edges, so two rectangles side by side never both take a point.
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
  }
  constexpr bool operator==(const ScreenRect&) const = default;
};

}  // namespace wf
