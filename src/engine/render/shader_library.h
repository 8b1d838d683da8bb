// The renderer's shaders, written once in the GLSL subset that OpenGL 3.3 core and OpenGL ES 3.0
// share. Each program's source is its variant defines plus shared chunks plus its body; only the
// first lines (version and default precision) differ between the two targets, so the phone build
// compiles exactly what the desktop runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wf {

enum class ShaderTarget { Desktop33, Es30 };
enum class ShaderStage { Vertex, Fragment };

// The programs the renderer builds.
enum class ShaderProgram {
  Mesh,                 // lit rigid surfaces, instanced
  MeshCutout,           // the same, dropping texels below the alpha cut-off (foliage)
  SkinnedMesh,          // lit surfaces bent by a joint palette
  SkinnedMeshCutout,    // the same with the cut-off
  Shadow,               // depth only (the sun's maps, the view's pre-pass), rigid
  ShadowCutout,         // the same with the cut-off
  SkinnedShadow,        // depth only, skinned
  SkinnedShadowCutout,  // the same with the cut-off
  Terrain,              // heightfield with blended surface layers
  Sky,                  // full-screen gradient or sky texture behind everything
  Color,                // debug lines and particles
};

struct ShaderProgramInfo {
  ShaderProgram program;
  std::string_view name;  // for messages and the files the shader check writes
};

// Every program, in the order above.
const std::vector<ShaderProgramInfo>& shaderPrograms();

// The first lines of every source for a target: version and default precision.
std::string shaderPrefix(ShaderTarget target);

// The full source of one stage of a program for a target.
std::string shaderSource(ShaderProgram program, ShaderStage stage, ShaderTarget target);
// The terrain program for a terrain of `layers` surface layers (1 to 4; Terrain is the one for
// four).
std::string terrainShaderSource(ShaderStage stage, ShaderTarget target, int layers);

// Joints the skinned programs take: each is a 3 x 4 affine matrix (three vec4 rows), which keeps
// the palette within the uniform space every OpenGL ES 3.0 device offers.
constexpr int kShaderMaxJoints = 64;
constexpr int kShaderMaxPointLights = 8;

// Vertex attribute slots shared by the mesh programs and the mesh uploads.
namespace attrib {
constexpr unsigned kPosition = 0;
constexpr unsigned kNormal = 1;
constexpr unsigned kUv = 2;
constexpr unsigned kColor = 3;
constexpr unsigned kJoints = 4;
constexpr unsigned kWeights = 5;
constexpr unsigned kInstanceRows = 6;  // the model matrix's top three rows: 6..8
constexpr unsigned kInstanceTint = 9;
}  // namespace attrib

}  // namespace wf
