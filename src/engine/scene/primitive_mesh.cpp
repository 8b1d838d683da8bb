/*
 * Generates the built-in shapes as vertex and index lists and keeps one finished copy of each. A
 * shape function adds vertices to a local Builder, joins the returned indices into quads or
 * triangles, and takes the mesh out last. Vertices must come before the triangles that name them,
 * because Builder settles the winding from the corners' normals. makePrimitiveMesh builds a fresh
 * mesh on each call, while primitiveMesh returns references into a shared table.
 */
#include "engine/scene/primitive_mesh.h"

#include <array>
#include <numbers>

namespace wf {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kSegments = 24;  // around the Y axis
constexpr int kRings = 16;     // pole to pole, even so a capsule splits at the equator

class Builder {
 public:
  // Appends to all three vectors together, so the returned index is valid in each. Equal positions
  // are not merged, since they may need different normals or uvs.
  std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
    mesh_.positions.push_back(p);
    mesh_.normals.push_back(n.normalized());
    mesh_.uvs.push_back(uv);
    return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
  }
  // Keeps the outward winding whatever order the caller listed the corners in, and drops the
  // slivers that collapse at a pole.
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& p = mesh_.positions;
    // The direction of this cross product tests the winding and its length (twice the area) tests
    // for a collapsed triangle. The limit is above zero because sin(pi) is not exactly 0 in float,
    // which leaves the south pole's vertices slightly apart.
    Vec3 face = (p[b] - p[a]).cross(p[c] - p[a]);
    if (face.lengthSquared() < 1e-12f) return;
    Vec3 n = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
    if (face.dot(n) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // Corners must run round the perimeter, in either direction. Where two of them meet at a pole,
  // one half is dropped and the other still closes the surface.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  MeshData take() { return std::move(mesh_); }

 private:
  MeshData mesh_;
};

MeshData box() {
  Builder b;
  // Each face: normal, and two axes spanning it.
  const std::array<std::array<Vec3, 3>, 6> faces{{
      {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
      {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
      {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
      {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
      {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}},
  }};
  // Four vertices per face, 24 in all, keep the edges sharp. Opposite faces share the same axes,
  // so u x v points inward on one of them and triangle() flips it.
  for (const auto& [n, u, v] : faces) {
    Vec3 c = n * 0.5f;
    auto i0 = b.vertex(c - u * 0.5f - v * 0.5f, n, {0, 0});
    auto i1 = b.vertex(c + u * 0.5f - v * 0.5f, n, {1, 0});
    auto i2 = b.vertex(c + u * 0.5f + v * 0.5f, n, {1, 1});
    auto i3 = b.vertex(c - u * 0.5f + v * 0.5f, n, {0, 1});
    b.quad(i0, i1, i2, i3);
  }
  return b.take();
}

// A latitude-longitude sphere of radius 0.5; a capsule splits it at the equator and moves the
// halves apart by `halfGap` each way.
MeshData roundBody(float halfGap) {
  Builder b;
  const bool capsule = halfGap > 0;
  const int rows = capsule ? kRings + 1 : kRings;  // the capsule repeats the equator ring
  const float height = 1 + 2 * halfGap;
  std::vector<std::uint32_t> grid;
  for (int row = 0; row <= rows; ++row) {
    // With halfGap 0.5, row 8 is ring 8 raised by 0.5 and row 9 is ring 8 again, lowered by 0.5;
    // the quads between them form the straight wall. Row 17 is then ring 16, the south pole.
    int ring = (capsule && row > kRings / 2) ? row - 1 : row;
    float offset = !capsule ? 0 : (row <= kRings / 2 ? halfGap : -halfGap);
    float theta = kPi * static_cast<float>(ring) / kRings;
    // The last column repeats the first one's position with u = 1; shared vertices would make u
    // run back from 23/24 to 0 across the last strip.
    for (int s = 0; s <= kSegments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / kSegments;
      Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      Vec3 p = n * 0.5f + Vec3{0, offset, 0};
      grid.push_back(b.vertex(p, n, {static_cast<float>(s) / kSegments, p.y / height + 0.5f}));
    }
  }
  const int stride = kSegments + 1;
  for (int row = 0; row < rows; ++row) {
    for (int s = 0; s < kSegments; ++s) {
      b.quad(grid[row * stride + s], grid[(row + 1) * stride + s], grid[(row + 1) * stride + s + 1],
             grid[row * stride + s + 1]);
    }
  }
  return b.take();
}

MeshData cylinder() {
  Builder b;
  std::vector<std::uint32_t> bottom, top;
  for (int s = 0; s <= kSegments; ++s) {
    float phi = 2 * kPi * static_cast<float>(s) / kSegments;
    Vec3 n{std::cos(phi), 0, std::sin(phi)};
    float u = static_cast<float>(s) / kSegments;
    bottom.push_back(b.vertex(n * 0.5f + Vec3{0, -1, 0}, n, {u, 0}));
    top.push_back(b.vertex(n * 0.5f + Vec3{0, 1, 0}, n, {u, 1}));
  }
  for (int s = 0; s < kSegments; ++s)
    b.quad(bottom[s], top[s], top[s + 1], bottom[s + 1]);
  // The caps need their own rim vertices: the side's have horizontal normals and uvs that wrap
  // around.
  for (float y : {1.0f, -1.0f}) {
    Vec3 n{0, y, 0};
    auto centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    std::vector<std::uint32_t> rim;
    for (int s = 0; s <= kSegments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / kSegments;
      float cx = std::cos(phi), cz = std::sin(phi);
      rim.push_back(b.vertex({cx * 0.5f, y, cz * 0.5f}, n, {cx * 0.5f + 0.5f, cz * 0.5f + 0.5f}));
    }
    for (int s = 0; s < kSegments; ++s)
      b.triangle(centre, rim[s], rim[s + 1]);
  }
  return b.take();
}

MeshData plane() {
  Builder b;
  constexpr int kCells = 10;
  std::vector<std::uint32_t> grid;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      float u = static_cast<float>(x) / kCells, v = static_cast<float>(z) / kCells;
      grid.push_back(b.vertex({u * 10 - 5, 0, v * 10 - 5}, {0, 1, 0}, {u, v}));
    }
  }
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      // Rows are 11 vertices wide, so the cell at x = 2, z = 1 has i = 13 and corners 13, 14, 25
      // and 24.
      int i = z * (kCells + 1) + x;
      b.quad(grid[i], grid[i + 1], grid[i + kCells + 2], grid[i + kCells + 1]);
    }
  }
  return b.take();
}

}  // namespace

std::string_view meshPrimitiveName(MeshPrimitive shape) {
  switch (shape) {
    case MeshPrimitive::None:
      return "none";
    case MeshPrimitive::Box:
      return "box";
    case MeshPrimitive::Sphere:
      return "sphere";
    case MeshPrimitive::Capsule:
      return "capsule";
    case MeshPrimitive::Cylinder:
      return "cylinder";
    case MeshPrimitive::Plane:
      return "plane";
  }
  return "none";
}

MeshData makePrimitiveMesh(MeshPrimitive shape) {
  switch (shape) {
    case MeshPrimitive::None:
      return {};
    case MeshPrimitive::Box:
      return box();
    case MeshPrimitive::Sphere:
      return roundBody(0);
    case MeshPrimitive::Capsule:
      return roundBody(0.5f);
    case MeshPrimitive::Cylinder:
      return cylinder();
    case MeshPrimitive::Plane:
      return plane();
  }
  return {};
}

// The first call builds all six meshes, whatever the shape. The enum value is the index, so the
// table must follow the enumerators' order and grow with them.
const MeshData& primitiveMesh(MeshPrimitive shape) {
  static const std::array<MeshData, 6> meshes{
      makePrimitiveMesh(MeshPrimitive::None),     makePrimitiveMesh(MeshPrimitive::Box),
      makePrimitiveMesh(MeshPrimitive::Sphere),   makePrimitiveMesh(MeshPrimitive::Capsule),
      makePrimitiveMesh(MeshPrimitive::Cylinder), makePrimitiveMesh(MeshPrimitive::Plane)};
  return meshes[static_cast<std::size_t>(shape)];
}

}  // namespace wf
