// Affine transforms as matrices, for chains of bones: a parent's pose times a child's local pose,
// and the skin palette that carries bind-pose vertices to where the bones are now.
#pragma once

#include <array>

#include "engine/core/math.h"

namespace wf {

struct Affine {
  // Column-major 3x4: the x, y and z axes (rotation times scale), then the translation.
  std::array<float, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

  static Affine identity() { return {}; }
  static Affine trs(Vec3 position, Quat rotation, Vec3 scale);
  // The upper three rows of a column-major 4x4 (the last row of an affine matrix is 0 0 0 1).
  static Affine fromColumnMajor(const std::array<float, 16>& matrix);
  std::array<float, 16> columnMajor() const;

  Affine operator*(const Affine& o) const;
  Vec3 transformPoint(Vec3 p) const {
    return {m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9],
            m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10],
            m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]};
  }
  Vec3 transformVector(Vec3 v) const {
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
  }
  // Identity for a singular matrix (a bone scaled to nothing has no way back).
  Affine inverse() const;
  // Position, rotation and scale of a matrix without shear; a mirrored matrix gets a negative x
  // scale.
  void decompose(Vec3& position, Quat& rotation, Vec3& scale) const;
};

}  // namespace wf
