// Meshes on the GPU: one vertex array per mesh with its positions, normals, UVs, vertex colours
// and (for skinned meshes) joints and weights, plus the per-instance attributes that an instanced
// draw points at a range of the frame's instance buffer.
#pragma once

#include <cstddef>

#include "engine/core/math.h"
#include "engine/render/gl_api.h"
#include "engine/scene/primitive_mesh.h"

namespace wf {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  bool skinned = false;
  Vec3 centre;  // bounding sphere in model space, for culling
  float radius = 0;

  int triangles() const { return indexCount / 3; }
};

// One instance as the mesh programs read it: the model matrix's three top rows (its last row of
// an affine transform is always 0 0 0 1) and the tint (material colour times its alpha). The
// programs work the normals out from the rows: half the bytes and attributes a vertex fetches
// of an instance, which a software rasterizer's vertex stage feels.
struct InstanceData {
  float rows[12];
  float tint[4];
};

// A mesh without colours is uploaded white; joints and weights only when the mesh has both.
GpuMesh uploadMesh(const MeshData& mesh);
void releaseMesh(GpuMesh& mesh);

// Points the instance attributes of the bound vertex array at `firstInstance` of `buffer`.
void bindInstances(GLuint buffer, std::size_t firstInstance);

}  // namespace wf
