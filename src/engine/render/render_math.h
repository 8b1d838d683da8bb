// 4x4 matrices for drawing, column-major as OpenGL takes them. The world is left-handed (+Z is
// forward, +Y up, +X right); the view matrix flips Z into OpenGL's right-handed eye space.
#pragma once

#include <array>
#include <cmath>

#include "engine/core/math.h"

namespace wf {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k)
          s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    }
    return r;
  }
  // Homogeneous transform with the divide by w.
  Vec3 project(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    return w != 0 ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
  }

  static Mat4 trs(Vec3 t, Quat q, Vec3 s) {
    Vec3 x = q * Vec3{s.x, 0, 0}, y = q * Vec3{0, s.y, 0}, z = q * Vec3{0, 0, s.z};
    Mat4 r;
    r.m = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, t.x, t.y, t.z, 1};
    return r;
  }
  // World to OpenGL eye space for a camera at `eye` turned by `q` (no scale).
  static Mat4 view(Vec3 eye, Quat q) {
    Quat inv = q.inverse();
    Vec3 x = inv * Vec3{1, 0, 0}, y = inv * Vec3{0, 1, 0}, z = inv * Vec3{0, 0, 1};
    Vec3 t = inv * (-eye);
    Mat4 r;
    // Rows are the camera axes; the third row is negated (forward becomes -Z).
    r.m = {x.x, x.y, -x.z, 0, y.x, y.y, -y.z, 0, z.x, z.y, -z.z, 0, t.x, t.y, -t.z, 1};
    return r;
  }
  static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
    float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
    Mat4 r;
    r.m = {f / aspect,
           0,
           0,
           0,
           0,
           f,
           0,
           0,
           0,
           0,
           (farZ + nearZ) / (nearZ - farZ),
           -1,
           0,
           0,
           2 * farZ * nearZ / (nearZ - farZ),
           0};
    return r;
  }
  // OpenGL's orthographic box: x in [l, r], y in [b, t], eye-space depth from n to f.
  static Mat4 orthographic(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    o.m = {2 / (r - l),
           0,
           0,
           0,
           0,
           2 / (t - b),
           0,
           0,
           0,
           0,
           -2 / (f - n),
           0,
           -(r + l) / (r - l),
           -(t + b) / (t - b),
           -(f + n) / (f - n),
           1};
    return o;
  }
  Mat4 inverse() const;
};

}  // namespace wf
