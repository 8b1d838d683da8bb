/*
 * Copies a mesh into one vertex buffer and one index buffer, recorded in a vertex array so that a
 * draw needs only that array bound. The buffer holds a block of interleaved vertices, followed for
 * skinned meshes by a second block of joints and weights. Uploading enables the per-instance
 * attributes but gives them no source, so bindInstances must run with the mesh's array bound
 * before an instanced draw.
 */
#include "engine/render/gpu_mesh.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/render/shader_library.h"

namespace wf {
namespace {

// 36 bytes with no padding; uploadMesh writes the offsets 0, 12, 24 and 32 by hand, so a change
// here must be made there too.
struct Vertex {
  float pos[3];
  float normal[3];
  float uv[2];
  std::uint8_t color[4];
};

struct SkinVertex {
  std::uint8_t joints[4];
  float weights[4];
};

// Adding a half rounds to nearest: 0.5 becomes 127.5, then 128. The clamp keeps the cast within a
// byte.
std::uint8_t unorm8(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// With a buffer bound, GL reads the pointer argument as a byte offset into it.
const void* offset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

}  // namespace

GpuMesh uploadMesh(const MeshData& mesh) {
  GpuMesh g;
  const std::size_t n = mesh.vertexCount();
  std::vector<Vertex> v(n);
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 p = mesh.positions[i];
    // A normal array shorter than the positions is filled up with straight up.
    Vec3 nr = i < mesh.normals.size() ? mesh.normals[i] : Vec3{0, 1, 0};
    Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2{};
    Color c = i < mesh.colors.size() ? mesh.colors[i] : Color{};
    v[i] = {{p.x, p.y, p.z},
            {nr.x, nr.y, nr.z},
            {uv.x, uv.y},
            {unorm8(c.r), unorm8(c.g), unorm8(c.b), unorm8(c.a)}};
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  // The sphere surrounds the bounding box: corners (0,0,0) and (2,4,4) give centre (1,2,2) and
  // radius 3. An empty mesh skips this, since its bounds are still inverted.
  if (n > 0) {
    g.centre = (lo + hi) * 0.5f;
    g.radius = (hi - lo).length() * 0.5f;
  }
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);

  // Both arrays must match the vertex count exactly; otherwise the mesh is drawn as unskinned.
  g.skinned = mesh.joints.size() == n && mesh.weights.size() == n && n > 0;
  const std::size_t base = v.size() * sizeof(Vertex);
  const std::size_t skinBytes = g.skinned ? n * sizeof(SkinVertex) : 0;
  // Reserves room for both blocks; the data follows in separate writes, skin block at base.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(base + skinBytes), nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(base), v.data());
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(attrib::kPosition);
  glVertexAttribPointer(attrib::kPosition, 3, GL_FLOAT, GL_FALSE, stride, offset(0));
  glEnableVertexAttribArray(attrib::kNormal);
  glVertexAttribPointer(attrib::kNormal, 3, GL_FLOAT, GL_FALSE, stride, offset(12));
  glEnableVertexAttribArray(attrib::kUv);
  glVertexAttribPointer(attrib::kUv, 2, GL_FLOAT, GL_FALSE, stride, offset(24));
  glEnableVertexAttribArray(attrib::kColor);
  glVertexAttribPointer(attrib::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(32));
  if (g.skinned) {
    std::vector<SkinVertex> s(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto& j = mesh.joints[i];
      const auto& w = mesh.weights[i];
      for (int k = 0; k < 4; ++k) {
        // Joints past the palette the shaders hold are dropped with their weight.
        bool fits = j[k] < kShaderMaxJoints;
        s[i].joints[k] = static_cast<std::uint8_t>(fits ? j[k] : 0);
        s[i].weights[k] = fits ? w[k] : 0.0f;
      }
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(base),
                    static_cast<GLsizeiptr>(skinBytes), s.data());
    glEnableVertexAttribArray(attrib::kJoints);
    glVertexAttribIPointer(attrib::kJoints, 4, GL_UNSIGNED_BYTE, sizeof(SkinVertex), offset(base));
    glEnableVertexAttribArray(attrib::kWeights);
    glVertexAttribPointer(attrib::kWeights, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex),
                          offset(base + 4));
  }
  // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
  for (unsigned a = attrib::kInstanceRows; a <= attrib::kInstanceTint; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }

  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  // The index buffer binding belongs to the vertex array, so the array is unbound first; unbinding
  // the buffer before it would detach the indices.
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh.indices.size());
  return g;
}

void releaseMesh(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  // Zeroed names make a second release do nothing.
  g = {};
}

void bindInstances(GLuint buffer, std::size_t firstInstance) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // The start instance goes into the pointers because GL 3.3 and ES 3.0 have no base-instance
  // draw. At 64 bytes each, instance 2 starts at byte 128 and its second row at 144.
  const std::size_t base = firstInstance * sizeof(InstanceData);
  const GLsizei stride = sizeof(InstanceData);
  for (unsigned r = 0; r < 3; ++r) {
    glVertexAttribPointer(attrib::kInstanceRows + r, 4, GL_FLOAT, GL_FALSE, stride,
                          offset(base + offsetof(InstanceData, rows) + r * 16));
  }
  glVertexAttribPointer(attrib::kInstanceTint, 4, GL_FLOAT, GL_FALSE, stride,
                        offset(base + offsetof(InstanceData, tint)));
}

}  // namespace wf
