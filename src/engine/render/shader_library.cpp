/*
 * Holds the GLSL text of the mesh, shadow, terrain, sky and line or particle programs as pieces,
 * and joins them on request into whole vertex or fragment sources. The order of joining matters:
 * version and precision first, then the defines that pick a variant, then the lighting functions
 * for stages that call them, then the stage's own body. Both stages of a program must be requested
 * with the same target, because their outputs and inputs are matched at link time. Only strings
 * are made here, so a GLSL mistake shows up when the caller compiles the result.
 */
#include "engine/render/shader_library.h"

#include <algorithm>
#include <stdexcept>

namespace wf {
namespace {

// ---- shared chunks -------------------------------------------------------------------------

// Sun, point and spot lights, a hemispheric ambient (the top of a shape a little brighter than
// its underside, so silhouettes read in the shade), a faint highlight from the sun, the sun's
// cascaded shadow maps with filtered lookups, and fog.
const char* kLighting = R"(
uniform vec3 uAmbient;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec4 uPointDir[8];
uniform vec3 uPointColor[8];
uniform vec3 uCamPos;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
uniform sampler2DShadow uShadowMap;
// The sun's cascades in one atlas: world to atlas coordinates, and for each x: where it ends
// (distance from the camera), y: its texel in metres, zw: its tile's corner in the atlas.
uniform mat4 uShadowMatrix[4];
uniform vec4 uCascade[4];
// x: cascades in use (0: no shadows); y: an atlas texel in map units; z: a tile's width in map
// units; w: the distance from the camera where shadows end.
uniform vec4 uShadowParams;

float sunVisibility(vec3 world, vec3 n) {
  int count = int(uShadowParams.x + 0.5);
  if (count == 0) return 1.0;
  float dist = length(world - uCamPos);
  if (dist > uShadowParams.w) return 1.0;
  int i = 0;
  for (int k = 0; k < 3; ++k) {
    if (k + 1 < count && dist > uCascade[k].x) i = k + 1;
  }
  vec4 cascade = uCascade[i];
  // Pushed off the surface by a texel and a half so lit faces do not shadow themselves.
  vec4 s = uShadowMatrix[i] * vec4(world + n * (cascade.y * 1.5), 1.0);
  if (s.z >= 1.0) return 1.0;
  // Kept inside the cascade's tile, so the filter never reads its neighbour's depths.
  float t = uShadowParams.y;
  vec2 lo = cascade.zw + vec2(t);
  vec2 hi = cascade.zw + vec2(uShadowParams.z - t);
  // One filtered lookup (the sampler blends the four nearest depth tests): four of them in the
  // nearest cascade softened its edges a little more but cost a fifth of a software
  // rasterizer's frame.
  float lit = texture(uShadowMap, vec3(clamp(s.xy, lo, hi), s.z));
  float fade = clamp((dist - uShadowParams.w * 0.8) / (uShadowParams.w * 0.2), 0.0, 1.0);
  return mix(lit, 1.0, fade);
}

vec3 shade(vec3 albedo, vec3 world, vec3 n, float specular, bool receiveShadows) {
  vec3 light = uAmbient * (0.85 + 0.3 * n.y);
  float ndl = max(dot(n, -uSunDir), 0.0);
  float vis = (ndl > 0.0 && receiveShadows) ? sunVisibility(world, n) : 1.0;
  light += uSunColor * (ndl * vis);
  vec3 v = normalize(uCamPos - world);
  vec3 h = normalize(v - uSunDir);
  // The highlight's power of 24 by squaring: the software rasterizer's pow() costs far more.
  float x = max(dot(n, h), 0.0);
  float x8 = x * x;
  x8 *= x8;
  x8 *= x8;
  float spec = ndl > 0.0 ? specular * (x8 * x8 * x8) * vis : 0.0;
  // Most scenes have no point lights: the loop is skipped whole.
  if (uPointCount > 0) {
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - world;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float fall = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    fall *= fall;
    if (uPointDir[i].w > -1.5) {
      float c = dot(-l, uPointDir[i].xyz);
      fall *= smoothstep(uPointDir[i].w, uPointDir[i].w + 0.05, c);
    }
    light += uPointColor[i] * fall * max(dot(n, l), 0.0);
  }
  }
  return albedo * light + uSunColor * spec;
}

// Per pixel: the ground's and the walls' triangles are far too large to take fog per vertex.
vec3 applyFog(vec3 rgb, vec3 world) {
  if (uFogMode == 0) return rgb;
  float dist = length(world - uCamPos);
  float f;
  if (uFogMode == 1) {
    f = clamp((uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
  } else if (uFogMode == 2) {
    f = exp(-uFogParams.x * dist);
  } else {
    f = exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
  }
  return mix(uFogColor, rgb, f);
}
)";

// ---- mesh ----------------------------------------------------------------------------------

// Instanced: each instance brings its model matrix's top three rows and its tint (the material
// colour).
// Skinned variants blend up to four joints of the palette before the model matrix.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef SKINNED
layout(location = 4) in uvec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform vec4 uJoints[192];
#endif
layout(location = 6) in vec4 iRow0;
layout(location = 7) in vec4 iRow1;
layout(location = 8) in vec4 iRow2;
layout(location = 9) in vec4 iTint;
uniform mat4 uViewProj;
// The depth-only and lit programs compute the same positions, so the lit pass can test against
// the depth its pre-pass laid down.
invariant gl_Position;
// Above 0: the primitive's texture repeats every this many metres of the scaled shape, laid
// along each face's main axis, so a long wall is not one stretched picture.
uniform float uWorldUv;
#ifdef DEPTH_ONLY
out vec2 vUv;
#else
// The UV rides in the w of the world position and of the normal: a varying fewer for a software
// rasterizer to set up for every triangle and to interpolate for every pixel.
out vec4 vWorldU;
out vec4 vNormalV;
#endif
out vec4 vColor;

#ifdef SKINNED
void addJoint(uint joint, float weight, inout vec4 r0, inout vec4 r1, inout vec4 r2) {
  int j = int(joint) * 3;
  r0 += uJoints[j] * weight;
  r1 += uJoints[j + 1] * weight;
  r2 += uJoints[j + 2] * weight;
}
#endif

void main() {
  vec3 pos = aPos;
  vec3 nrm = aNormal;
#ifdef SKINNED
  vec4 r0 = vec4(0.0);
  vec4 r1 = vec4(0.0);
  vec4 r2 = vec4(0.0);
  addJoint(aJoints.x, aWeights.x, r0, r1, r2);
  addJoint(aJoints.y, aWeights.y, r0, r1, r2);
  addJoint(aJoints.z, aWeights.z, r0, r1, r2);
  addJoint(aJoints.w, aWeights.w, r0, r1, r2);
  vec4 p4 = vec4(aPos, 1.0);
  pos = vec3(dot(r0, p4), dot(r1, p4), dot(r2, p4));
  nrm = vec3(dot(r0.xyz, aNormal), dot(r1.xyz, aNormal), dot(r2.xyz, aNormal));
#endif
  vec4 local = vec4(pos, 1.0);
  vec3 w = vec3(dot(iRow0, local), dot(iRow1, local), dot(iRow2, local));
  // The normal matrix from the model's columns: their cofactors are the inverse transpose
  // times the determinant, whose size the fragment stage normalises away and whose sign (a
  // mirrored model) is put right here.
  vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
  vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
  vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
  vec3 x12 = cross(c1, c2);
  float side = dot(c0, x12) < 0.0 ? -1.0 : 1.0;
  vec3 normal = mat3(x12, cross(c2, c0), cross(c0, c1)) * (nrm * side);
  vec2 uv = aUv;
  if (uWorldUv > 0.0) {
    vec3 s = vec3(length(c0), length(c1), length(c2));
    vec3 p = aPos * s / uWorldUv;
    vec3 a = abs(aNormal);
    uv = a.x > 0.5 ? p.zy : (a.y > 0.5 ? p.xz : p.xy);
  }
#ifdef DEPTH_ONLY
  vUv = uv;
#else
  vWorldU = vec4(w, uv.x);
  vNormalV = vec4(normal, uv.y);
#endif
  vColor = aColor * iTint;
  gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Calls shade and applyFog, so kLighting has to stand before it in the joined source. vColor
// already holds the vertex colour times the instance tint, and the texel multiplies it: a tint
// alpha of 0.5 and a texel alpha of 0.8 give 0.4, which a cutoff of 0.5 discards in a CUTOUT
// build, while a solid build writes 0.4 as the output alpha. Without CUTOUT nothing reads
// uAlphaCutoff, so the driver may drop it and report location -1. Fog changes the colour but not
// the alpha.
const char* kMeshFs = R"(
in vec4 vWorldU;
in vec4 vNormalV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform float uAlphaCutoff;  // texels below it are not drawn; 0 for solid surfaces
uniform float uSpecular;
uniform int uReceiveShadows;
out vec4 fragColor;
void main() {
  vec3 world = vWorldU.xyz;
  vec2 uv = vec2(vWorldU.w, vNormalV.w);
  vec4 base = vColor;
  if (uHasTex != 0) base *= texture(uTex, uv);
#ifdef CUTOUT
  // Only cut-out surfaces may drop texels: a program that can discard keeps a software
  // rasterizer from writing depth before it shades, so solid ones are built without it.
  if (base.a < uAlphaCutoff) discard;
#endif
  vec3 n = normalize(vNormalV.xyz);
  if (!gl_FrontFacing) n = -n;  // the back of a double-sided leaf is lit as its own face
  vec3 rgb = shade(base.rgb, world, n, uSpecular, uReceiveShadows != 0);
  fragColor = vec4(applyFog(rgb, world), base.a);
}
)";

// Depth only; cut-out foliage still drops its empty texels so leaves cast leaf-shaped shadows.
const char* kShadowFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uHasTex;
uniform float uAlphaCutoff;
out vec4 fragColor;
void main() {
#ifdef CUTOUT
  float a = vColor.a;
  if (uHasTex != 0) a *= texture(uTex, vUv).a;
  if (a < uAlphaCutoff) discard;
#endif
  fragColor = vec4(1.0);
}
)";

// ---- terrain -------------------------------------------------------------------------------

const char* kTerrainVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform vec3 uOrigin;
// The splat map's UV rides in the w of the world position and of the normal.
out vec4 vWorldU;
out vec4 vNormalV;
void main() {
  vec3 world = aPos + uOrigin;
  vWorldU = vec4(world, aUv.x);
  vNormalV = vec4(aNormal, aUv.y);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Up to four surface layers weighted by the splat map (one layer a channel), each tiled in
// world metres. A layer with no weight at a pixel is not sampled (most ground is one layer);
// explicit gradients keep the lookups inside those branches well defined. LAYERS is how many
// the terrain has: a software rasterizer runs every branch whatever the weights, so the layers
// a terrain lacks are left out of its program.
const char* kTerrainFs = R"(
in vec4 vWorldU;
in vec4 vNormalV;
uniform sampler2D uSplat;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform float uTiling;
out vec4 fragColor;
void main() {
  vec3 world = vWorldU.xyz;
  vec4 w = texture(uSplat, vec2(vWorldU.w, vNormalV.w));
  w /= max(w.r + w.g + w.b + w.a, 1e-3);
  vec2 t = world.xz / uTiling;
  vec2 dx = dFdx(t);
  vec2 dy = dFdy(t);
  vec3 c = vec3(0.0);
  if (w.r > 0.004) c += w.r * textureGrad(uLayer0, t, dx, dy).rgb;
#if LAYERS > 1
  if (w.g > 0.004) c += w.g * textureGrad(uLayer1, t, dx, dy).rgb;
#endif
#if LAYERS > 2
  if (w.b > 0.004) c += w.b * textureGrad(uLayer2, t, dx, dy).rgb;
#endif
#if LAYERS > 3
  if (w.a > 0.004) c += w.a * textureGrad(uLayer3, t, dx, dy).rgb;
#endif
  vec3 n = normalize(vNormalV.xyz);
  vec3 rgb = shade(c, world, n, 0.0, true);
  fragColor = vec4(applyFog(rgb, world), 1.0);
}
)";

// ---- sky -----------------------------------------------------------------------------------

// A full-screen triangle at the far plane; each pixel looks up its view direction.
const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vec4 near = uInvViewProj * vec4(p, -1.0, 1.0);
  vDir = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky colour overhead fading to a paler horizon (the fog colour when there is fog) and a
// darker ground below it, or the scene's sky texture as a panorama; then the sun's disc and glow.
const char* kSkyFs = R"(
in vec3 vDir;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform int uHasTex;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDir);
  vec3 c;
  if (uHasTex != 0) {
    float u = atan(d.x, d.z) * 0.15915494 + 0.5;
    float v = acos(clamp(d.y, -1.0, 1.0)) * 0.31830989;
    c = texture(uTex, vec2(u, v)).rgb;
  } else if (d.y >= 0.0) {
    c = mix(uHorizon, uSky, pow(min(d.y * 1.6, 1.0), 0.7));
  } else {
    c = mix(uHorizon, uGround, min(-d.y * 4.0, 1.0));
  }
  float s = max(dot(d, uToSun), 0.0);
  // The glow's power of 16 by squaring, cheaper than pow() for a software rasterizer.
  float glow = s * s;
  glow *= glow;
  glow *= glow;
  glow *= glow;
  c += uSunColor * (smoothstep(0.9993, 0.9997, s) * 1.5 + glow * 0.12);
  fragColor = vec4(c, 1.0);
}
)";

// ---- lines and particles -------------------------------------------------------------------

const char* kColorVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Particles fade to a soft disc; lines are plain.
const char* kColorFs = R"(
in vec4 vColor;
in vec2 vUv;
uniform int uDisc;
out vec4 fragColor;
void main() {
  float a = 1.0;
  if (uDisc != 0) a = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0) * 1.6;
  fragColor = vec4(vColor.rgb, vColor.a * min(a, 1.0));
}
)";

// GLSL ES gives floats in a fragment stage no default precision, and sampler2DShadow none in
// either stage, so without these lines the lighting code would not compile there. Desktop GLSL
// 3.30 accepts the same statements and ignores them.
std::string prefix(ShaderTarget target) {
  // Every default precision is stated, so the ES compiler takes the desktop's meaning.
  const char* precision =
      "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
      "precision highp sampler2DShadow;\n";
  // The version directive must come before anything else but blanks and comments, so the defines
  // are added after this text, not in front of it.
  return std::string(target == ShaderTarget::Es30 ? "#version 300 es\n" : "#version 330 core\n") +
         precision;
}

}  // namespace

// Opens the file-local prefix to code that brings its own GLSL. The text ends in a newline, so
// defines or declarations can be appended directly, but they must not contain a second version
// line.
std::string shaderPrefix(ShaderTarget target) {
  return prefix(target);
}

// Returns a complete source, prefix included. The vertex stage ignores the layer count, so one
// vertex source fits the fragment variants for 1 to 4 layers.
std::string terrainShaderSource(ShaderStage stage, ShaderTarget target, int layers) {
  if (stage == ShaderStage::Vertex) return prefix(target) + kTerrainVs;
  // LAYERS must be defined ahead of kTerrainFs, whose #if lines test it. A count of 0 becomes 1
  // and 6 becomes 4; with 2, only uLayer0 and uLayer1 are sampled. The weights are still
  // normalised over all four channels, so channels without a layer must be zero in the splat map:
  // with LAYERS 2, a splat of (0.5, 0, 0.5, 0) yields just half of layer 0's colour.
  return prefix(target) + "#define LAYERS " + std::to_string(std::clamp(layers, 1, 4)) + "\n" +
         kLighting + kTerrainFs;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. It has one row for each case in shaderSource; a new program needs both a row here and
// a case there.
const std::vector<ShaderProgramInfo>& shaderPrograms() {
  static const std::vector<ShaderProgramInfo> list = {
      {ShaderProgram::Mesh, "mesh"},
      {ShaderProgram::MeshCutout, "mesh_cutout"},
      {ShaderProgram::SkinnedMesh, "skinned_mesh"},
      {ShaderProgram::SkinnedMeshCutout, "skinned_mesh_cutout"},
      {ShaderProgram::Shadow, "shadow"},
      {ShaderProgram::ShadowCutout, "shadow_cutout"},
      {ShaderProgram::SkinnedShadow, "skinned_shadow"},
      {ShaderProgram::SkinnedShadowCutout, "skinned_shadow_cutout"},
      {ShaderProgram::Terrain, "terrain"},
      {ShaderProgram::Sky, "sky"},
      {ShaderProgram::Color, "color"},
  };
  return list;
}

// Variants share one body and differ by the defines put in front of it. The pieces for the
// variants are assembled before the switch on every call, whichever program is asked for, so this
// suits loading time rather than the frame loop.
std::string shaderSource(ShaderProgram program, ShaderStage stage, ShaderTarget target) {
  std::string s = prefix(target);
  const bool vertex = stage == ShaderStage::Vertex;
  // SKINNED adds the joint and weight attributes at locations 4 and 5 and the uJoints palette. A
  // joint takes three vec4 rows, so 192 of them hold 64 joints: joint 63 reads rows 189 to 191,
  // and a higher index would read past the array.
  const std::string skinnedVs = std::string("#define SKINNED 1\n") + kMeshVs;
  // DEPTH_ONLY replaces vWorldU and vNormalV with the vUv that kShadowFs reads when it cuts out
  // texels, so this stage pairs with kShadowFs and not with kMeshFs.
  const std::string depthVs = std::string("#define DEPTH_ONLY 1\n") + kMeshVs;
  // Both defines end up above the body, which tests them separately, so their order does not
  // matter.
  const std::string skinnedDepthVs = "#define DEPTH_ONLY 1\n" + skinnedVs;
  const std::string cutout = "#define CUTOUT 1\n";
  switch (program) {
    case ShaderProgram::Mesh:
      // GLSL needs functions declared before their use, hence kLighting first. The std::string
      // wrapper is needed because two C string pointers cannot be added.
      return s + (vertex ? kMeshVs : std::string(kLighting) + kMeshFs);
    case ShaderProgram::MeshCutout:
      return s + (vertex ? kMeshVs : cutout + kLighting + kMeshFs);
    case ShaderProgram::SkinnedMesh:
      // Skinning is finished in the vertex stage, so the fragment source is the same as the rigid
      // mesh's.
      return s + (vertex ? skinnedVs : std::string(kLighting) + kMeshFs);
    case ShaderProgram::SkinnedMeshCutout:
      return s + (vertex ? skinnedVs : cutout + kLighting + kMeshFs);
    case ShaderProgram::Shadow:
      // Without CUTOUT the fragment stage reads neither texture nor alpha; depth comes from the
      // rasterizer. No lighting chunk is needed, as kShadowFs calls none of its functions.
      return s + (vertex ? depthVs : kShadowFs);
    case ShaderProgram::ShadowCutout:
      return s + (vertex ? depthVs : cutout + kShadowFs);
    case ShaderProgram::SkinnedShadow:
      return s + (vertex ? skinnedDepthVs : kShadowFs);
    case ShaderProgram::SkinnedShadowCutout:
      return s + (vertex ? skinnedDepthVs : cutout + kShadowFs);
    case ShaderProgram::Terrain:
      // The full four-layer form stands for the terrain in the list. It is returned without s,
      // because terrainShaderSource adds the prefix itself and a second version line would not
      // compile.
      return terrainShaderSource(stage, target, 4);
    case ShaderProgram::Sky:
      // The vertex stage takes no attributes: gl_VertexID 0, 1 and 2 give the corners (-1, -1),
      // (3, -1) and (-1, 3), a triangle that covers the screen, so it needs a three-vertex draw.
      // Its depth is exactly 1, so with depth testing on, GL_LESS would reject it against a buffer
      // cleared to 1, while GL_LEQUAL passes.
      return s + (vertex ? kSkyVs : kSkyFs);
    case ShaderProgram::Color:
      // uDisc switches between the two uses. For a disc the alpha factor is (1 - r) * 1.6 capped
      // at 1, where r is 0 at the middle of the UV square and 1 at the edge: it stays full out to
      // r = 0.375, is 0.8 at r = 0.5 and reaches 0 at the edge.
      return s + (vertex ? kColorVs : kColorFs);
  }
  // Reached only by a value that no case handles, such as an integer cast to the enum. With no
  // default label, compilers can warn when a new enumerator lacks a case.
  throw std::logic_error("unknown shader program");
}

}  // namespace wf
