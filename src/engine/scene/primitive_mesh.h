// Meshes the renderer draws: the built-in primitives and the plain form glTF models load into.
// Triangles wind so that (b - a) x (c - a) points out of the surface, along the vertex normals.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace wf {

enum class MeshPrimitive { None, Box, Sphere, Capsule, Cylinder, Plane };

std::string_view meshPrimitiveName(MeshPrimitive shape);

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;           // one per position, unit length
  std::vector<Vec2> uvs;               // one per position
  std::vector<std::uint32_t> indices;  // triangles
  // Optional per-vertex data: empty, or one entry per position.
  std::vector<Color> colors;                         // multiplied into the material colour
  std::vector<std::array<std::uint16_t, 4>> joints;  // skin joint indices (skinned parts)
  std::vector<std::array<float, 4>> weights;         // skin weights, summing to 1

  std::size_t vertexCount() const { return positions.size(); }
  std::size_t triangleCount() const { return indices.size() / 3; }
};

// Sizes as designers expect them: a unit box and a sphere of diameter 1 centred on the origin;
// a capsule and a cylinder of diameter 1 and height 2 along Y; a 10 x 10 plane facing +Y.
// None gives an empty mesh.
MeshData makePrimitiveMesh(MeshPrimitive shape);
// The same, built once per shape for the whole run.
const MeshData& primitiveMesh(MeshPrimitive shape);

}  // namespace wf
