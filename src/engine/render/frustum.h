// A view's six clipping planes, for culling bounding spheres.
#pragma once

#include <array>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/render_math.h"

namespace wf {

struct Frustum {
  // Planes as (normal, d) with inside where dot(n, p) + d >= 0, from the view-projection rows.
  std::array<std::array<float, 4>, 6> planes{};

  Frustum() = default;
  explicit Frustum(const Mat4& vp) {
    for (int i = 0; i < 6; ++i) {
      int row = i / 2;
      float sign = (i % 2) ? -1.0f : 1.0f;
      std::array<float, 4> p{};
      for (int c = 0; c < 4; ++c)
        p[c] = vp.at(3, c) + sign * vp.at(row, c);
      float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      for (float& v : p)
        v /= len > 0 ? len : 1;
      planes[i] = p;
    }
  }
  bool sees(Vec3 c, float r) const {
    for (const auto& p : planes) {
      if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    }
    return true;
  }
};

}  // namespace wf
