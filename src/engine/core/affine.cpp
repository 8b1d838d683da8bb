/*
 * Builds, multiplies, inverts and takes apart affine matrices whose element at column c and row r
 * is m[c * 3 + r], with the translation in m[9] to m[11]. Conversion to 4x4 only adds or drops the
 * constant bottom row. For a unit rotation and positive scales, decompose undoes trs.
 */
#include "engine/core/affine.h"

#include <cmath>

namespace wf {

// Expects a unit quaternion. Each column is a rotated axis times one scale factor, so scale acts
// before rotation: a quarter turn about z with scale (2, 1, 1) gives the first column (0, 2, 0).
Affine Affine::trs(Vec3 t, Quat q, Vec3 s) {
  float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  Affine a;
  a.m = {(1 - (yy + zz)) * s.x,
         (xy + wz) * s.x,
         (xz - wy) * s.x,
         (xy - wz) * s.y,
         (1 - (xx + zz)) * s.y,
         (yz + wx) * s.y,
         (xz + wy) * s.z,
         (yz - wx) * s.z,
         (1 - (xx + yy)) * s.z,
         t.x,
         t.y,
         t.z};
  return a;
}

Affine Affine::fromColumnMajor(const std::array<float, 16>& c) {
  Affine a;
  a.m = {c[0], c[1], c[2], c[4], c[5], c[6], c[8], c[9], c[10], c[12], c[13], c[14]};
  return a;
}

std::array<float, 16> Affine::columnMajor() const {
  return {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1};
}

// The product applies `o` first and this matrix second, hence parent * child.
Affine Affine::operator*(const Affine& o) const {
  Affine r;
  for (int c = 0; c < 4; ++c) {
    const float* col = &o.m[c * 3];
    for (int row = 0; row < 3; ++row) {
      float v = m[row] * col[0] + m[3 + row] * col[1] + m[6 + row] * col[2];
      // The implied bottom row is 0 0 0 1, so only the translation column picks up this matrix's
      // own translation.
      r.m[c * 3 + row] = c == 3 ? v + m[9 + row] : v;
    }
  }
  return r;
}

Affine Affine::inverse() const {
  // The 3x3 part by its adjugate, then the translation taken back through it.
  const float a = m[0], b = m[3], c = m[6];
  const float d = m[1], e = m[4], f = m[7];
  const float g = m[2], h = m[5], i = m[8];
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // Tested before the division below. The determinant shrinks with the cube of a uniform scale:
  // 0.01 gives 1e-6 and is inverted, 0.00001 gives 1e-15 and counts as singular.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return {};
  float k = 1.0f / det;
  Affine r;
  r.m[0] = (e * i - f * h) * k;
  r.m[3] = (c * h - b * i) * k;
  r.m[6] = (b * f - c * e) * k;
  r.m[1] = (f * g - d * i) * k;
  r.m[4] = (a * i - c * g) * k;
  r.m[7] = (c * d - a * f) * k;
  r.m[2] = (d * h - e * g) * k;
  r.m[5] = (b * g - a * h) * k;
  r.m[8] = (a * e - b * d) * k;
  // Needs the nine elements above to be filled in already. With scale 2 and translation 6, the
  // inverse translation is -3.
  Vec3 t = r.transformVector({m[9], m[10], m[11]});
  r.m[9] = -t.x;
  r.m[10] = -t.y;
  r.m[11] = -t.z;
  return r;
}

void Affine::decompose(Vec3& position, Quat& rotation, Vec3& scale) const {
  position = {m[9], m[10], m[11]};
  Vec3 x{m[0], m[1], m[2]}, y{m[3], m[4], m[5]}, z{m[6], m[7], m[8]};
  scale = {x.length(), y.length(), z.length()};
  // A negative triple product means the axes are mirrored. Which axis was flipped cannot be told,
  // so scale (1, -1, 1) comes back as (-1, 1, 1) with a half turn about z.
  if (x.cross(y).dot(z) < 0) scale.x = -scale.x;
  // A zero-length axis has no direction and would be divided by below.
  if (scale.x == 0 || scale.y == 0 || scale.z == 0) {
    rotation = Quat::identity();
    return;
  }
  x = x / scale.x;
  y = y / scale.y;
  z = z / scale.z;
  // Rotation matrix to quaternion, from its largest diagonal term for precision.
  float trace = x.x + y.y + z.z;
  Quat q;
  if (trace > 0) {
    // Here s is four times w; the identity has trace 3, so s is 4 and w is 1.
    float s = std::sqrt(trace + 1) * 2;
    q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
  } else if (x.x > y.y && x.x > z.z) {
    float s = std::sqrt(1 + x.x - y.y - z.z) * 2;
    q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
  } else if (y.y > z.z) {
    float s = std::sqrt(1 + y.y - x.x - z.z) * 2;
    q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
  } else {
    float s = std::sqrt(1 + z.z - x.x - y.y) * 2;
    q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
  }
  rotation = q.normalized();
}

}  // namespace wf
