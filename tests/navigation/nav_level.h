// Small test levels: a ground plane, boxes standing on it, and an unreachable platform.
#pragma once

#include "engine/navigation/navmesh.h"

namespace wf::test {

inline void addQuad(NavInput& in, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const int base = static_cast<int>(in.vertices.size());
  in.vertices.insert(in.vertices.end(), {a, b, c, d});
  // Counter-clockwise seen from above, as Recast expects for upward faces.
  in.triangles.insert(in.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// Flat ground from (x0, z0) to (x1, z1) at height y.
inline void addGround(NavInput& in, float x0, float z0, float x1, float z1, float y = 0) {
  addQuad(in, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1});
}

// Closed box (all six faces).
inline void addBox(NavInput& in, Vec3 lo, Vec3 hi) {
  const int base = static_cast<int>(in.vertices.size());
  for (int i = 0; i < 8; ++i)
    in.vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  const int faces[12][3] = {{0, 1, 5}, {0, 5, 4}, {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2},
                            {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
  for (const auto& f : faces)
    for (int v : f)
      in.triangles.push_back(base + v);
}

// 30 m x 30 m ground around the origin with a wall 1 m thick and 16 m long across the x axis
// (x in [-0.5, 0.5], z in [-8, 8]), and a 4 m x 4 m platform beyond a gap at x in [20, 24].
inline NavInput wallLevel() {
  NavInput in;
  addGround(in, -15, -15, 15, 15);
  addBox(in, {-0.5f, 0, -8}, {0.5f, 3, 8});
  addGround(in, 20, -2, 24, 2);
  return in;
}

inline NavBuildSettings wallLevelSettings() {
  NavBuildSettings s;
  s.agentRadius = 0.5f;
  s.agentHeight = 2.0f;
  s.agentClimb = 0.4f;
  s.cellSize = 0.3f;
  s.cellHeight = 0.2f;
  return s;
}

}  // namespace wf::test
