/*
 * Draws the scene with OpenGL, camera by camera, into whichever framebuffer is bound when draw()
 * is called. A frame first gathers lights and surfaces into shared arrays; the shadow, opaque,
 * terrain, sky, blended, particle and line passes then run in that order for a camera, the mesh
 * passes picking surfaces by index. Mesh passes call makeBatches, which fills `batches` and an
 * instance buffer, and then drawBatches, which draws whatever was filled last, so the two calls
 * belong together. Meshes and model parts are uploaded on first use and kept until the renderer is
 * destroyed. A GL context must be current throughout, destruction included.
 */
#include "engine/render/renderer.h"
#include "engine/physics/rendered_pose.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/render/frustum.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_program.h"
#include "engine/render/gpu_mesh.h"
#include "engine/render/render_math.h"
#include "engine/render/render_quality.h"
#include "engine/render/shader_library.h"
#include "engine/render/shadow_map.h"
#include "engine/render/terrain_drawing.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/model_asset.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/skinned_mesh_renderer.h"
#include "engine/terrain/terrain_component.h"

namespace wf {
namespace {

// Sizes the light arrays below, so it is taken from the shader's own limit. Spot lights use these
// slots as well as point lights.
constexpr int kMaxPointLights = kShaderMaxPointLights;
// Cut-out surfaces nearer than this lay down their depth before they are shaded; farther ones
// are small on screen, where the second pass over their vertices costs more than it saves.
constexpr float kPrePassDistance = 30.0f;
// The faint highlight every surface takes from the sun.
constexpr float kSpecular = 0.03f;
// Beyond this distance from the camera a model with a far version beside it ("tree.glb" and
// "tree_far.glb") is drawn with that one.
constexpr float kFarModelDistance = 45.0f;
// Metres a primitive's texture covers before it repeats.
constexpr float kPrimitiveTextureMetres = 2.0f;

// Texture units the programs sample.
constexpr int kUnitBase = 0;
// Has a unit to itself because opaquePass binds the shadow map once, and the later lit draws of
// that camera bind their own textures on other units.
constexpr int kUnitShadow = 1;
constexpr int kUnitSplat = 2;
constexpr int kUnitLayers = 3;  // four: 3..6

// One uploaded part of a model with the material its file gave it, which serves where a renderer
// names none. ~Impl releases the mesh but not the texture, which came from the texture cache.
struct GpuModelPart {
  GpuMesh mesh;
  Color baseColor;
  GLuint texture = 0;
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
};

// Where a model part's texture file lives, as a content path beside the model.
std::string besideModel(const std::string& modelPath, const std::string& relative) {
  // Keeps the folder with its slash: "props/tree.glb" and "bark.png" give "props/bark.png". A
  // model path without a slash leaves the name as it is.
  auto slash = modelPath.rfind('/');
  return slash == std::string::npos ? relative : modelPath.substr(0, slash + 1) + relative;
}

// build() points attributes 0, 1 and 2 at float offsets 0, 3 and 7 of this struct, so reordering
// the fields or inserting one among them means changing those offsets too.
struct ColorVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
};

// The uniforms of the shared lighting chunk.
struct LitUniforms {
  GLint viewProj, ambient, sunDir, sunColor, pointCount, pointPos, pointDir, pointColor, camPos,
      fogMode, fogColor, fogParams, shadowMap, shadowMatrix, cascade, shadowParams;
  // A name the linked program does not have gives location -1, which glUniform calls silently
  // ignore. That lets the depth-only programs go through the same lookup as the lit ones.
  void find(GLuint p) {
    viewProj = glGetUniformLocation(p, "uViewProj");
    ambient = glGetUniformLocation(p, "uAmbient");
    sunDir = glGetUniformLocation(p, "uSunDir");
    sunColor = glGetUniformLocation(p, "uSunColor");
    pointCount = glGetUniformLocation(p, "uPointCount");
    pointPos = glGetUniformLocation(p, "uPointPos");
    pointDir = glGetUniformLocation(p, "uPointDir");
    pointColor = glGetUniformLocation(p, "uPointColor");
    camPos = glGetUniformLocation(p, "uCamPos");
    fogMode = glGetUniformLocation(p, "uFogMode");
    fogColor = glGetUniformLocation(p, "uFogColor");
    fogParams = glGetUniformLocation(p, "uFogParams");
    shadowMap = glGetUniformLocation(p, "uShadowMap");
    shadowMatrix = glGetUniformLocation(p, "uShadowMatrix");
    cascade = glGetUniformLocation(p, "uCascade");
    shadowParams = glGetUniformLocation(p, "uShadowParams");
  }
};

// A mesh program (lit or depth-only, rigid or skinned).
struct MeshProgram {
  GLuint id = 0;
  LitUniforms lit{};
  // `viewProj` repeats the one in `lit`, so that the depth-only passes can set their matrix
  // without going through setLit.
  GLint viewProj = -1, tex = -1, hasTex = -1, alphaCutoff = -1, specular = -1, receiveShadows = -1,
        worldUv = -1, joints = -1;
  void find() {
    lit.find(id);
    viewProj = glGetUniformLocation(id, "uViewProj");
    tex = glGetUniformLocation(id, "uTex");
    hasTex = glGetUniformLocation(id, "uHasTex");
    alphaCutoff = glGetUniformLocation(id, "uAlphaCutoff");
    specular = glGetUniformLocation(id, "uSpecular");
    receiveShadows = glGetUniformLocation(id, "uReceiveShadows");
    worldUv = glGetUniformLocation(id, "uWorldUv");
    joints = glGetUniformLocation(id, "uJoints");
  }
};

struct TerrainProgram {
  GLuint id = 0;
  LitUniforms lit{};
  GLint origin = -1, splat = -1, tiling = -1;
  GLint layers[4] = {-1, -1, -1, -1};
};

// The lights of the frame, gathered once for every camera.
struct FrameLights {
  Vec3 sunDir{0, -1, 0};
  Vec3 sunColor;
  bool haveSun = false;
  bool sunShadows = false;
  int points = 0;
  // Four floats a light: position and range in pointPos, direction and cone cosine in pointDir.
  // Only the first `points` lights hold data; the rest stay zero.
  std::array<float, 4 * kMaxPointLights> pointPos{}, pointDir{};
  std::array<float, 3 * kMaxPointLights> pointColor{};
};

// What the passes need to know of one camera, worked out once by viewOf and then shared by
// culling, sorting, lighting and the particles' billboards.
struct CameraView {
  Camera* camera = nullptr;
  Vec3 eye, forward, right, up;
  Mat4 viewProj;
  Frustum frustum;
  float fieldOfView = 60, aspect = 1;
  // Screen pixels (at 720 lines) a metre covers one metre away.
  float pixelsPerMetre = 1;

  // False for a surface smaller on screen than `pixels`.
  bool bigEnough(Vec3 centre, float radius, float pixels) const {
    // The radius on screen is about radius * pixelsPerMetre / d; multiplying by d instead avoids a
    // division by zero. At 60 degrees pixelsPerMetre is about 624, so a sphere of 0.1 m stays
    // above 1.5 pixels up to about 41 m. With the eye inside the sphere the answer is true.
    float d = (centre - eye).length();
    return d <= radius || radius * pixelsPerMetre >= pixels * d;
  }
};

// How a surface is drawn: surfaces with equal keys share one instanced draw.
struct SurfaceKey {
  // Compared by address, so it must point at a mesh that stays in place while the frame is drawn,
  // as the entries of `primitives` and `models` do.
  const GpuMesh* mesh = nullptr;
  GLuint texture = 0;
  float alphaCutoff = 0;  // 0: solid; above: cut-out
  bool doubleSided = false;
  bool worldUv = false;
  bool receiveShadows = true;
  int palette = -1;  // skinned: offset of its joint rows; each skinned surface draws alone

  // The palette comes first, so rigid surfaces (-1) sort ahead of skinned ones and a sorted list
  // changes program at most once. A new field that affects drawing must be listed here too, or
  // surfaces that differ in it would merge and be drawn with the first one's state.
  auto tie() const {
    return std::tie(palette, mesh, texture, alphaCutoff, doubleSided, worldUv, receiveShadows);
  }
  bool operator==(const SurfaceKey& o) const { return tie() == o.tie(); }
  bool operator<(const SurfaceKey& o) const { return tie() < o.tie(); }
};

// One drawable part of one renderer this frame.
struct Surface {
  SurfaceKey key;
  InstanceData instance;
  Vec3 centre;  // world bounding sphere
  float radius = 0;
  int layer = 0;
  bool blended = false;
  bool castShadows = true;
  bool shadowsOnly = false;  // in the shadow map, not in the view
};

// One instanced draw: `count` neighbouring entries of `instances`, starting at `first`, that share
// this key's state.
struct Batch {
  SurfaceKey key;
  std::size_t first = 0;  // into the pass's instance array
  int count = 0;
};

Vec3 rgb(Color c) {
  return {c.r, c.g, c.b};
}

InstanceData instanceFor(const Mat4& model, Color tint) {
  InstanceData d{};
  std::copy(model.m.begin(), model.m.end(), d.model);
  auto nm = normalMatrix(model);
  for (int c = 0; c < 3; ++c) {
    // Spreads nine packed floats over columns of four: nm[5] (column 1, row 2) goes to normal[6].
    // The fourth float of each column stays as `d{}` set it.
    for (int r = 0; r < 3; ++r)
      d.normal[c * 4 + r] = nm[c * 3 + r];
  }
  d.tint[0] = tint.r;
  d.tint[1] = tint.g;
  d.tint[2] = tint.b;
  d.tint[3] = tint.a;
  return d;
}

}  // namespace

struct Renderer::Impl {
  MeshProgram mesh, skinned, shadow, skinnedShadow;
  TerrainProgram terrain;
  GLuint skyProgram = 0, colorProgram = 0;
  GLint skyInvViewProj = -1, skySky = -1, skyHorizon = -1, skyGround = -1, skyToSun = -1,
        skySunColor = -1, skyHasTex = -1, skyTex = -1;
  GLint colorViewProj = -1, colorDisc = -1;
  GLuint emptyVao = 0;
  GLuint dynVao = 0, dynVbo = 0;
  std::size_t dynCapacity = 0;
  // One instance buffer for each pass of the frame: refilling a buffer that queued draws still
  // read makes a software rasterizer finish those draws first.
  std::vector<GLuint> instanceBuffers;
  // Set back to 0 by draw() each frame. Each makeBatches call with something to draw takes the
  // next buffer, so no two passes of one frame share one.
  std::size_t nextInstanceBuffer = 0;
  GLuint instanceVbo = 0;  // the current pass's
  ShadowCascades shadows;
  TextureCache textures;
  TerrainDrawing terrains;
  std::map<MeshPrimitive, GpuMesh> primitives;
  // An unordered_map leaves its elements where they are when it grows, so the references and mesh
  // pointers handed out stay valid as long as no entry is removed or changed.
  std::unordered_map<std::string, std::vector<GpuModelPart>> models;
  // Each model's far version, or null when it has none.
  std::unordered_map<std::string, const std::vector<GpuModelPart>*> farModels;
  Vec3 lodEye;  // where the first full camera stands: far versions are chosen from there
  std::function<void(std::vector<RenderLine>&)> lineSource;
  // Points into the owning Renderer, whose constructor sets it after build() has finished. Nothing
  // called from build() may count into it.
  RenderStats* stats = nullptr;

  // Scratch kept across frames so that steady-state frames do not allocate.
  std::vector<Surface> surfaces;
  std::vector<float> jointRows;  // three vec4 rows a joint, palettes back to back
  // Indices into `surfaces`, refilled for each camera or cascade; they mean nothing once
  // gatherSurfaces has run again.
  std::vector<std::size_t> opaque, prePass, blended, casters;
  struct ShadowReach {
    std::size_t surface;
    float distance, radius;  // of the sphere around the caster and its shadow, from the eye
  };
  std::vector<ShadowReach> shadowReach;
  std::vector<InstanceData> instances;
  std::vector<Batch> batches;
  std::vector<ColorVertex> scratch;
  std::vector<RenderLine> lines;
  FrameLights lights;
  bool shadowReady = false;                             // the shadow pass ran this frame
  const ShadowCascades::Atlas* shownShadows = nullptr;  // what this frame's lit passes read
  long long frame = 0;
  // The framebuffer the frame is drawn into (the window's, or a scaled-down picture of it).
  GLuint target = 0;

  // GL ignores a zero name when deleting programs, buffers and vertex arrays, so this also works
  // after a build() that stopped half way.
  ~Impl() {
    for (auto& [shape, g] : primitives)
      releaseMesh(g);
    for (auto& [path, parts] : models) {
      for (auto& p : parts)
        releaseMesh(p.mesh);
    }
    for (GLuint p :
         {mesh.id, skinned.id, shadow.id, skinnedShadow.id, terrain.id, skyProgram, colorProgram})
      glDeleteProgram(p);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &dynVao);
    glDeleteBuffers(1, &dynVbo);
    if (!instanceBuffers.empty())
      glDeleteBuffers(static_cast<GLsizei>(instanceBuffers.size()), instanceBuffers.data());
  }

  bool build(std::string& error);

  // ---- assets ----
  const GpuMesh* primitive(MeshPrimitive shape) {
    // Uploads a shape the first time it is asked for. A shape without indices is cached like the
    // others but gives null, which addMeshRenderer skips.
    auto it = primitives.find(shape);
    if (it == primitives.end())
      it = primitives.emplace(shape, uploadMesh(primitiveMesh(shape))).first;
    return it->second.indexCount ? &it->second : nullptr;
  }
  const std::vector<GpuModelPart>& modelParts(const std::string& path);
  const std::vector<GpuModelPart>* farParts(const std::string& path);

  // ---- the frame's passes ----
  void gatherLights();
  void gatherSurfaces();
  void addMeshRenderer(MeshRenderer& mr);
  void addSkinnedRenderer(SkinnedMeshRenderer& sr);
  CameraView viewOf(Camera& cam, float aspect) const;
  void shadowPass(const CameraView& view, const ShadowSetup& setup);
  void skyPass(const CameraView& view, const RenderSettings& settings);
  void terrainPass(const CameraView& view, const RenderSettings& settings);
  void opaquePass(const CameraView& view, const RenderSettings& settings);
  void blendedPass(const CameraView& view);
  void particlePass(const CameraView& view, const std::vector<ParticleEmitter*>& emitters);
  void linePass(const CameraView& view);

  // ---- helpers ----
  void setLit(const LitUniforms& u, const CameraView& view, const RenderSettings& settings);
  // Sorts `list` (surface indices) into batches and uploads their instances.
  void makeBatches(std::vector<std::size_t>& list, bool merge);
  // `cullFaces`: single-sided surfaces hide their backs (every pass but the sun's).
  void drawBatches(const MeshProgram& rigid, const MeshProgram& skin, bool lit, bool cullFaces,
                   long long& triangles, int& draws);
  void drawColored(GLenum mode, const std::vector<ColorVertex>& verts);
};

bool Renderer::Impl::build(std::string& error) {
  auto program = [&](ShaderProgram p) -> GLuint {
    std::string vs = shaderSource(p, ShaderStage::Vertex, kShaderTarget);
    std::string fs = shaderSource(p, ShaderStage::Fragment, kShaderTarget);
    GLuint id = buildProgram(vs.c_str(), fs.c_str(), error);
    // Puts the program's name before the build message. The table is indexed by the enum's value,
    // so its order must follow the enum's.
    if (!id) error = "the " + std::string(shaderPrograms()[static_cast<int>(p)].name) + " " + error;
    return id;
  };
  // Entry i here is built from entry i of `meshKinds`, so the two arrays must keep the same order.
  MeshProgram* meshes[] = {&mesh, &skinned, &shadow, &skinnedShadow};
  ShaderProgram meshKinds[] = {ShaderProgram::Mesh, ShaderProgram::SkinnedMesh,
                               ShaderProgram::Shadow, ShaderProgram::SkinnedShadow};
  for (int i = 0; i < 4; ++i) {
    meshes[i]->id = program(meshKinds[i]);
    if (!meshes[i]->id) return false;
    meshes[i]->find();
  }
  terrain.id = program(ShaderProgram::Terrain);
  skyProgram = program(ShaderProgram::Sky);
  colorProgram = program(ShaderProgram::Color);
  if (!terrain.id || !skyProgram || !colorProgram) return false;
  terrain.lit.find(terrain.id);
  terrain.origin = glGetUniformLocation(terrain.id, "uOrigin");
  terrain.splat = glGetUniformLocation(terrain.id, "uSplat");
  terrain.tiling = glGetUniformLocation(terrain.id, "uTiling");
  for (int l = 0; l < 4; ++l)
    terrain.layers[l] = glGetUniformLocation(terrain.id, ("uLayer" + std::to_string(l)).c_str());
  skyInvViewProj = glGetUniformLocation(skyProgram, "uInvViewProj");
  skySky = glGetUniformLocation(skyProgram, "uSky");
  skyHorizon = glGetUniformLocation(skyProgram, "uHorizon");
  skyGround = glGetUniformLocation(skyProgram, "uGround");
  skyToSun = glGetUniformLocation(skyProgram, "uToSun");
  skySunColor = glGetUniformLocation(skyProgram, "uSunColor");
  skyHasTex = glGetUniformLocation(skyProgram, "uHasTex");
  skyTex = glGetUniformLocation(skyProgram, "uTex");
  colorViewProj = glGetUniformLocation(colorProgram, "uViewProj");
  colorDisc = glGetUniformLocation(colorProgram, "uDisc");
  // Created whatever the current quality is, so shadows can be switched on during the run without
  // building anything more.
  if (!shadows.create(error)) return false;

  // The sky triangle reads no attributes, but a core profile still needs a vertex array bound
  // before it will draw.
  glGenVertexArrays(1, &emptyVao);
  glGenVertexArrays(1, &dynVao);
  glGenBuffers(1, &dynVbo);
  glBindVertexArray(dynVao);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
  // A vertex is 36 bytes: position at 0, colour at 12, texture coordinates at 28. The vertex array
  // remembers dynVbo from these calls, so drawColored can give the buffer new storage without
  // setting the attributes again.
  const GLsizei stride = sizeof(ColorVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(7 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

// Loads and uploads a model on first request. A model that fails to load is remembered as an empty
// list, so its error is logged once and later frames do not try the file again.
const std::vector<GpuModelPart>& Renderer::Impl::modelParts(const std::string& path) {
  auto it = models.find(path);
  if (it != models.end()) return it->second;
  std::vector<GpuModelPart> parts;
  std::string error;
  // The same decoded file the content checks and the animators use.
  if (std::shared_ptr<const ModelData> model = cachedModel(contentFile(path), &error)) {
    const ModelData& data = *model;
    for (const ModelPart& p : data.parts) {
      GpuModelPart g;
      g.mesh = uploadMesh(p.mesh);
      g.baseColor = p.baseColor;
      // An image inside the model file wins over a texture file beside it. An index outside the
      // image list falls through to the file name, and with neither the texture stays 0, which
      // drawBatches reports to the shader as untextured.
      if (p.baseColorImage >= 0 && p.baseColorImage < static_cast<int>(data.images.size())) {
        g.texture = textures.image(data.images[static_cast<std::size_t>(p.baseColorImage)]);
      } else if (!p.baseColorTexture.empty()) {
        g.texture = textures.file(besideModel(path, p.baseColorTexture));
      }
      g.alphaMode = p.alphaMode;
      g.alphaCutoff = p.alphaCutoff;
      g.doubleSided = p.doubleSided;
      parts.push_back(g);
    }
  } else {
    log::error("renderer: " + error);  // content checks make this rare; draw nothing for it
  }
  return models.emplace(path, std::move(parts)).first->second;
}

// Remembers the answer for each path, null included, so the disk is asked about a model once and
// not every frame. A far file added during the run is therefore not noticed after the first
// question.
const std::vector<GpuModelPart>* Renderer::Impl::farParts(const std::string& path) {
  auto it = farModels.find(path);
  if (it != farModels.end()) return it->second;
  const std::vector<GpuModelPart>* far = nullptr;
  auto dot = path.rfind(".glb");
  // Only a path that ends in ".glb" qualifies: in "tree.glb" the match is at 4, and 4 + 4 is the
  // length, 8. A name such as "tree.glb.bak" is turned down.
  if (dot != std::string::npos && dot + 4 == path.size()) {
    std::string farPath = path.substr(0, dot) + "_far.glb";
    std::error_code ec;
    // With an error code passed in, exists() answers false on a file system error instead of
    // throwing in the middle of a frame.
    if (std::filesystem::exists(contentFile(farPath), ec)) {
      // Stays valid through the second modelParts call below, even if that one inserts a model.
      const auto& parts = modelParts(farPath);
      // Materials are given part by part, so the far version must have the same parts.
      if (parts.size() == modelParts(path).size()) far = &parts;
    }
  }
  farModels.emplace(path, far);
  return far;
}

void Renderer::Impl::gatherLights() {
  lights = {};
  for (Light* l : Light::allLights()) {
    Vec3 c = rgb(l->color) * l->intensity;
    Transform& t = l->transform();
    if (l->type == LightType::Directional) {
      // The one switched on last is the sun: a level brings its own over the scene's.
      lights.sunDir = t.forward().normalized();
      lights.sunColor = c;
      lights.haveSun = true;
      lights.sunShadows = l->shadows;
      continue;
    }
    int& n = lights.points;
    // Lights past the limit are dropped in list order, not by distance. The loop goes on instead
    // of stopping, because a directional light may still follow.
    if (n >= kMaxPointLights) continue;
    Vec3 p = t.position(), f = t.forward().normalized();
    // The cosine of half the full cone: a spot of 60 degrees gives cos 30, about 0.866. A point
    // light gets -2, which no cosine can be, so the two kinds can be told apart.
    float cone = l->type == LightType::Spot ? std::cos(l->spotAngle * 0.5f * kDegToRad) : -2.0f;
    // The floor of 0.01 keeps a zero or negative range from reaching the shader.
    float pos[4] = {p.x, p.y, p.z, std::max(l->range, 0.01f)};
    float dir[4] = {f.x, f.y, f.z, cone};
    std::copy(pos, pos + 4, lights.pointPos.begin() + n * 4);
    std::copy(dir, dir + 4, lights.pointDir.begin() + n * 4);
    lights.pointColor[n * 3 + 0] = c.x;
    lights.pointColor[n * 3 + 1] = c.y;
    lights.pointColor[n * 3 + 2] = c.z;
    ++n;
  }
}

void Renderer::Impl::addMeshRenderer(MeshRenderer& mr) {
  SceneObject& obj = mr.object();
  Transform& t = obj.transform();
  Vec3 scale = t.lossyScale();
  // Position and rotation are those of the rendered pose, while the scale comes from the
  // transform. The far-model test below measures from the same drawn position, so it agrees with
  // what is seen.
  Pose drawn = renderedPose(t);
  Mat4 model = Mat4::trs(drawn.position, drawn.rotation, scale);
  // Bounds stay spheres under uneven scale, so the largest axis decides, without its sign: a scale
  // of (1, -3, 2) multiplies the radius by 3.
  float maxScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  auto add = [&](const GpuMesh* m, const Material& mat, GLuint tex, AlphaMode mode, float cutoff,
                 bool doubleSided, bool worldUv) {
    if (!m) return;
    Surface s;
    s.key.mesh = m;
    s.key.texture = tex;
    // A cutoff of 0 means solid in the key and in opaquePass's pre-pass test, so a masked surface
    // whose own cutoff is 0 gets 0.001 to remain a cut-out.
    s.key.alphaCutoff = mode == AlphaMode::Mask ? std::max(cutoff, 0.001f) : 0.0f;
    s.key.doubleSided = doubleSided;
    s.key.worldUv = worldUv;
    s.key.receiveShadows = mr.receiveShadows;
    Color tint = mat.color;
    tint.a *= mat.alpha;
    s.instance = instanceFor(model, tint);
    s.centre = model.project(m->centre);
    s.radius = m->radius * maxScale;
    s.layer = obj.layer();
    // Blending is chosen by the alpha mode or by the final alpha: a colour alpha of 0.8 with a
    // material alpha of 0.5 gives 0.4, so the surface moves to the blended pass and stops casting
    // a shadow.
    s.blended = mode == AlphaMode::Blend || tint.a < 1;
    s.castShadows = mr.castShadows && !s.blended;
    surfaces.push_back(s);
  };
  // A model path takes precedence; the primitive shape counts only when there is none.
  if (!mr.model.path.empty()) {
    const std::vector<GpuModelPart>* chosen = &modelParts(mr.model.path);
    // Measured from lodEye and not from the camera being drawn, because the surfaces are gathered
    // once and shared by all the frame's cameras.
    if ((drawn.position - lodEye).length() > kFarModelDistance) {
      if (const auto* far = farParts(mr.model.path)) chosen = far;
    }
    const auto& parts = *chosen;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const GpuModelPart& p = parts[i];
      Material m = mr.materialFor(static_cast<int>(i));
      // The file's colour is used only when the renderer has no materials at all. With materials,
      // their colour replaces the file's and is not multiplied by it.
      if (mr.materials.empty()) m.color = p.baseColor;
      GLuint tex = m.texture.path.empty() ? p.texture : textures.file(m.texture.path);
      // A cutoff in the material overrides the file's alpha mode and shows both faces; otherwise
      // the file's own mode, cutoff and sidedness stand.
      if (m.cutoff > 0) {
        add(&p.mesh, m, tex, AlphaMode::Mask, m.cutoff, true, false);
      } else {
        add(&p.mesh, m, tex, p.alphaMode, p.alphaCutoff, p.doubleSided, false);
      }
    }
  } else if (mr.mesh != MeshPrimitive::None) {
    Material m = mr.materialFor(0);
    GLuint tex = textures.file(m.texture.path);
    // A cut-out primitive shows both faces. The last argument below turns on world mapping only
    // when there is a texture, for which drawBatches sends the repeat of 2 metres.
    bool cutOut = m.cutoff > 0;
    add(primitive(mr.mesh), m, tex, cutOut ? AlphaMode::Mask : AlphaMode::Opaque, m.cutoff, cutOut,
        tex != 0);
  }
}

void Renderer::Impl::addSkinnedRenderer(SkinnedMeshRenderer& sr) {
  if (sr.model.path.empty()) return;
  SceneObject& obj = sr.object();
  Transform& t = obj.transform();
  Vec3 scale = t.lossyScale();
  Pose drawn = renderedPose(t);
  Mat4 model = Mat4::trs(drawn.position, drawn.rotation, scale);
  float maxScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  // The palette as three rows a joint; joints it lacks (before the first refresh) stay put.
  const auto& palette = sr.jointPalette();
  // Where this model's palette starts in jointRows, counted in floats. The key holds this offset
  // and not a pointer, because later renderers grow the vector and may move its storage.
  const int offset = static_cast<int>(jointRows.size());
  // Takes the full number of joints whatever the skeleton's size, since drawBatches uploads that
  // many rows for a skinned draw and would otherwise read into the next palette or past the end.
  jointRows.resize(jointRows.size() + kShaderMaxJoints * 12);
  float* rows = jointRows.data() + offset;
  for (int j = 0; j < kShaderMaxJoints; ++j) {
    static constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0,
                                                        0, 0, 1, 0, 0, 0, 0, 1};
    const auto& m = j < static_cast<int>(palette.size()) ? palette[j] : kIdentity;
    // Turns column-major matrices into rows and drops the last row, which an affine transform does
    // not need. The translation in m[12], m[13] and m[14] ends up in the fourth column, at floats
    // 3, 7 and 11 of the joint.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c)
        rows[j * 12 + r * 4 + c] = m[c * 4 + r];
    }
  }
  const auto& parts = modelParts(sr.model.path);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const GpuModelPart& p = parts[i];
    // With fewer materials than parts the last one serves the rest: given two materials, parts 1,
    // 2 and 3 all take index 1.
    Material m = sr.materials.empty() ? Material{p.baseColor, {}, 1}
                                      : sr.materials[std::min(i, sr.materials.size() - 1)];
    GLuint tex = m.texture.path.empty() ? p.texture : textures.file(m.texture.path);
    Surface s;
    s.key.mesh = &p.mesh;
    s.key.texture = tex;
    s.key.alphaCutoff = p.alphaMode == AlphaMode::Mask ? std::max(p.alphaCutoff, 0.001f) : 0.0f;
    s.key.doubleSided = p.doubleSided;
    s.key.receiveShadows = sr.receiveShadows;
    // Rigid parts of a skinned model draw with the rigid programs.
    s.key.palette = p.mesh.skinned ? offset : -1;
    Color tint = m.color;
    tint.a *= m.alpha;
    s.instance = instanceFor(model, tint);
    s.centre = model.project(p.mesh.centre);
    // Poses reach beyond the bind pose's bounds (an arm raised, a body fallen).
    s.radius = p.mesh.radius * maxScale * 1.5f;
    s.layer = obj.layer();
    s.blended = p.alphaMode == AlphaMode::Blend || tint.a < 1;
    // A shadowsOnly surface casts even if castShadows is off, unless it is blended; opaquePass
    // then keeps it out of the picture.
    s.castShadows = (sr.castShadows || sr.shadowsOnly) && !s.blended;
    s.shadowsOnly = sr.shadowsOnly;
    surfaces.push_back(s);
  }
}

// Runs once a frame, after draw() has set lodEye. Layers, frustum and size on screen are left to
// the passes, because their answers differ from camera to camera. Clearing keeps the vectors'
// capacity, so a steady scene needs no new memory for them.
void Renderer::Impl::gatherSurfaces() {
  surfaces.clear();
  jointRows.clear();
  for (MeshRenderer* mr : MeshRenderer::allRenderers())
    addMeshRenderer(*mr);
  for (SkinnedMeshRenderer* sr : SkinnedMeshRenderer::allRenderers())
    addSkinnedRenderer(*sr);
}

CameraView Renderer::Impl::viewOf(Camera& cam, float aspect) const {
  CameraView v;
  v.camera = &cam;
  Transform& ct = cam.transform();
  Quat rot = ct.rotation();
  v.eye = ct.position();
  v.forward = rot * Vec3::forward();
  v.right = rot * Vec3::right();
  v.up = rot * Vec3::up();
  // A perspective projection breaks down with a near plane at zero or with near equal to far, so
  // near is at least 0.001 and far at least 0.01 beyond it.
  float nearZ = std::max(cam.nearClipPlane, 0.001f);
  Mat4 proj =
      Mat4::perspective(cam.fieldOfView, aspect, nearZ, std::max(cam.farClipPlane, nearZ + 0.01f));
  v.viewProj = proj * Mat4::view(v.eye, rot);
  v.frustum = Frustum(v.viewProj);
  v.fieldOfView = cam.fieldOfView;
  v.aspect = aspect;
  // Half of the 720 lines over the tangent of half the field of view: 90 degrees gives 360, and 60
  // degrees about 624. The window's real height plays no part, so the size limit does not depend
  // on resolution. The floor of 1 degree keeps the tangent away from zero.
  v.pixelsPerMetre = 360.0f / std::tan(std::max(cam.fieldOfView, 1.0f) * kDegToRad * 0.5f);
  return v;
}

// Replaces what the previous pass left in `batches` and `instances`, so that pass must have been
// drawn already. With `merge` the list itself is sorted by key and equal neighbours share a batch;
// without it the caller's order is kept and each surface gets a batch of its own.
void Renderer::Impl::makeBatches(std::vector<std::size_t>& list, bool merge) {
  batches.clear();
  instances.clear();
  if (merge) {
    std::sort(list.begin(), list.end(),
              [&](std::size_t a, std::size_t b) { return surfaces[a].key < surfaces[b].key; });
  }
  for (std::size_t idx : list) {
    const Surface& s = surfaces[idx];
    // For sorted keys A, A, B this gives the batches (first 0, count 2) and (first 2, count 1). A
    // skinned surface opens its own batch even beside an equal key, because the joint uniform
    // holds one palette at a time.
    if (!merge || batches.empty() || !(batches.back().key == s.key) || s.key.palette >= 0) {
      batches.push_back({s.key, instances.size(), 0});
    }
    instances.push_back(s.instance);
    ++batches.back().count;
  }
  // An empty pass takes no buffer, and drawBatches then finds no batches to loop over.
  if (instances.empty()) return;
  // Buffers are made only when a frame has more filled passes than any before it. A frame with
  // five such passes uses buffers 0 to 4, and the next frame starts again at 0.
  if (nextInstanceBuffer == instanceBuffers.size()) {
    GLuint b = 0;
    glGenBuffers(1, &b);
    instanceBuffers.push_back(b);
  }
  instanceVbo = instanceBuffers[nextInstanceBuffer++];
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // Specifies the whole store anew, which lets the driver hand out fresh memory when draws of the
  // previous frame still read the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
               instances.data(), GL_STREAM_DRAW);
}

// Draws what the last makeBatches call prepared. The caller must already have set the view matrix,
// the base sampler and, for lit programs, the lighting on both programs, because only what changes
// from batch to batch is set here.
void Renderer::Impl::drawBatches(const MeshProgram& rigid, const MeshProgram& skin, bool lit,
                                 bool cullFaces, long long& triangles, int& draws) {
  const MeshProgram* current = nullptr;
  // Matches neither true nor false, so the first batch sets culling itself, whatever state the
  // pass before it left.
  int cull = -1;
  for (const Batch& b : batches) {
    const MeshProgram& p = b.key.palette >= 0 ? skin : rigid;
    if (current != &p) {
      current = &p;
      glUseProgram(p.id);
    }
    if (cullFaces) {
      bool wantCull = !b.key.doubleSided;
      if (static_cast<int>(wantCull) != cull) {
        cull = wantCull;
        if (wantCull)
          glEnable(GL_CULL_FACE);
        else
          glDisable(GL_CULL_FACE);
      }
    }
    if (lit) glUniform1i(p.receiveShadows, b.key.receiveShadows ? 1 : 0);
    if (b.key.palette >= 0) {
      // Three vec4 rows a joint, read from jointRows at the float offset kept in the key. This
      // must come after glUseProgram above, since uniforms go to the program in use.
      glUniform4fv(p.joints, kShaderMaxJoints * 3, jointRows.data() + b.key.palette);
    }
    glUniform1i(p.hasTex, b.key.texture ? 1 : 0);
    glUniform1f(p.alphaCutoff, b.key.alphaCutoff);
    glUniform1f(p.worldUv, b.key.worldUv ? kPrimitiveTextureMetres : 0.0f);
    glActiveTexture(GL_TEXTURE0 + kUnitBase);
    glBindTexture(GL_TEXTURE_2D, b.key.texture);
    glBindVertexArray(b.key.mesh->vao);
    // This draw call has no argument for a first instance, so the batch's start has to go into the
    // attribute binding. It is done for each batch, after the mesh's vertex array is bound.
    bindInstances(instanceVbo, b.first);
    glDrawElementsInstanced(GL_TRIANGLES, b.key.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                            b.count);
    ++draws;
    // Counts every instance: a tree of 500 triangles drawn 20 times in one batch adds 10,000
    // triangles but a single draw call.
    triangles += static_cast<long long>(b.key.mesh->triangles()) * b.count;
  }
}

// Draws the sun's depth atlas, one tile a cascade. It leaves the viewport on the last tile and
// face culling off; draw() restores the viewport, and the passes after it set culling themselves.
void Renderer::Impl::shadowPass(const CameraView& view, const ShadowSetup& setup) {
  // Shadows need not reach beyond the far plane: the high quality's 60 metres become 40 for a
  // camera that sees only 40.
  shadows.fit(setup.cascades, std::min(setup.distance, view.camera->farClipPlane), lights.sunDir,
              view.eye, view.forward, view.fieldOfView, view.aspect);
  ShadowCascades::Atlas& atlas = shadows.target(frame);
  glBindFramebuffer(GL_FRAMEBUFFER, atlas.fbo);
  glViewport(0, 0, ShadowCascades::kAtlasSize, ShadowCascades::kAtlasSize);
  // glClear leaves depth alone while depth writes are off, so they are switched on first. The one
  // clear covers all the tiles, and the cascade loop below must not clear again.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // Both faces: thin walls and leaves have no back to hide behind.
  glDisable(GL_CULL_FACE);
  // Pushes the stored depths a little away from the sun, so that a lit surface does not shadow
  // itself. It is switched off after the loop, or it would shift the camera passes' depths too.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  const float smallest = RenderQuality::current().smallestPropPixels;
  // Each caster with the sphere around it and the shadow it throws along the sun's way (down to
  // ground a few metres below it): only casters whose shadow can reach the view count.
  const float sunHeight = std::max(-lights.sunDir.y, 0.2f);
  shadowReach.clear();
  for (std::size_t k = 0; k < surfaces.size(); ++k) {
    const Surface& s = surfaces[k];
    if (!s.castShadows || !view.camera->drawsLayer(s.layer)) continue;
    if (!view.bigEnough(s.centre, s.radius, smallest)) continue;
    // The caster's height plus 4 metres, stretched along the sun's ray. A radius of 1 gives 6
    // metres under a sun straight overhead, hence a sphere of radius 4 centred 3 metres below the
    // caster; a sun at the 0.2 floor gives 30 metres.
    float length = (2 * s.radius + 4) / sunHeight;
    Vec3 centre = s.centre + lights.sunDir * (length * 0.5f);
    float radius = s.radius + length * 0.5f;
    float distance = (centre - view.eye).length();
    if (distance - radius > atlas.distance || !view.frustum.sees(centre, radius)) continue;
    shadowReach.push_back({k, distance, radius});
  }
  // Where the previous cascade ended. The range test lets overlaps through: with cascades ending
  // at 10 and 25 metres, a shadow that spans 8 to 12 is drawn into both.
  float cascadeNear = 0;
  for (int i = 0; i < atlas.count; ++i) {
    const ShadowCascade& cascade = atlas.cascades[static_cast<std::size_t>(i)];
    Frustum lightFrustum(cascade.viewProj);
    casters.clear();
    for (const ShadowReach& r : shadowReach) {
      const Surface& s = surfaces[r.surface];
      // Only the cascade whose slice of the view its shadow falls in draws a caster; one under
      // two of the cascade's texels throws no shadow worth drawing.
      if (r.distance + r.radius < cascadeNear || r.distance - r.radius > cascade.farDistance)
        continue;
      if (s.radius < cascade.texelMetres * 2) continue;
      if (!lightFrustum.sees(s.centre, s.radius)) continue;
      casters.push_back(r.surface);
    }
    // Moved on only after the casters are chosen, because the loop above still compares with the
    // nearer edge.
    cascadeNear = cascade.farDistance;
    makeBatches(casters, true);
    // The viewport confines a cascade to its own tile, so cascades drawn later do not overwrite
    // earlier ones.
    glViewport(cascade.tileX, cascade.tileY, ShadowCascades::kTileSize, ShadowCascades::kTileSize);
    // Either program may be needed by the batches, and the matrix differs for each cascade, so
    // both are set every time round.
    for (const MeshProgram* p : {&shadow, &skinnedShadow}) {
      glUseProgram(p->id);
      glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, cascade.viewProj.m.data());
      glUniform1i(p->tex, kUnitBase);
    }
    drawBatches(shadow, skinnedShadow, false, false, stats->shadowTriangles,
                stats->shadowDrawCalls);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The colour mask applies to glClear as well, so without this the camera's clear that follows in
  // draw() would leave the old picture standing.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  shadowReady = true;
  // The atlas to read is asked for separately and not assumed to be the one just drawn. The lit
  // passes take null as no shadows.
  shownShadows = shadows.shown(frame);
}

// The program that `u` was found in must be in use, as glUniform writes to the current program.
// The values stay with that program, so one call serves all its draws for this camera.
void Renderer::Impl::setLit(const LitUniforms& u, const CameraView& view,
                            const RenderSettings& settings) {
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, view.viewProj.m.data());
  glUniform3f(u.ambient, settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b);
  glUniform3f(u.sunDir, lights.sunDir.x, lights.sunDir.y, lights.sunDir.z);
  glUniform3f(u.sunColor, lights.sunColor.x, lights.sunColor.y, lights.sunColor.z);
  glUniform1i(u.pointCount, lights.points);
  glUniform4fv(u.pointPos, kMaxPointLights, lights.pointPos.data());
  glUniform4fv(u.pointDir, kMaxPointLights, lights.pointDir.data());
  glUniform3fv(u.pointColor, kMaxPointLights, lights.pointColor.data());
  glUniform3f(u.camPos, view.eye.x, view.eye.y, view.eye.z);
  // 0 is no fog, 1 linear, 2 exponential and 3 any remaining mode; the shader must read uFogMode
  // with the same numbers.
  int fogMode = !settings.fog                              ? 0
                : settings.fogMode == FogMode::Linear      ? 1
                : settings.fogMode == FogMode::Exponential ? 2
                                                           : 3;
  glUniform1i(u.fogMode, fogMode);
  glUniform3f(u.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
  glUniform3f(u.fogParams, settings.fogDensity, settings.fogStartDistance, settings.fogEndDistance);
  glUniform1i(u.shadowMap, kUnitShadow);
  // The count, matrices and tiles come from the atlas being read, so they match the depths stored
  // in it even if that atlas was filled with an earlier fit.
  const int cascades = shownShadows ? shownShadows->count : 0;
  // Filled with zeros and sent whole. The cascade count, first in uShadowParams, says how many
  // entries are real.
  std::array<float, 16 * ShadowCascades::kMaxCascades> matrices{};
  std::array<float, 4 * ShadowCascades::kMaxCascades> cascadeRows{};
  const float atlas = static_cast<float>(ShadowCascades::kAtlasSize);
  for (int i = 0; i < cascades; ++i) {
    const ShadowCascade& c = shownShadows->cascades[static_cast<std::size_t>(i)];
    std::copy(c.textureMatrix.m.begin(), c.textureMatrix.m.end(), matrices.begin() + i * 16);
    // The cascade's far edge and texel size in metres, then its tile's corner as a fraction of the
    // atlas: in an atlas of 4096, a tile at 1024 would give 0.25.
    float row[4] = {c.farDistance, c.texelMetres, static_cast<float>(c.tileX) / atlas,
                    static_cast<float>(c.tileY) / atlas};
    std::copy(row, row + 4, cascadeRows.begin() + i * 4);
  }
  glUniformMatrix4fv(u.shadowMatrix, ShadowCascades::kMaxCascades, GL_FALSE, matrices.data());
  glUniform4fv(u.cascade, ShadowCascades::kMaxCascades, cascadeRows.data());
  // In order: the cascade count, the size of one atlas texel, the size of a tile (both as
  // fractions of the atlas) and the distance at which shadows end.
  glUniform4f(u.shadowParams, static_cast<float>(cascades), 1.0f / atlas,
              static_cast<float>(ShadowCascades::kTileSize) / atlas,
              shownShadows ? shownShadows->distance : 0.0f);
}

void Renderer::Impl::skyPass(const CameraView& view, const RenderSettings& settings) {
  // Drawn after the world at the far plane, so only the pixels nothing covers are shaded.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram);
  // Takes points on the screen back into the world, which is how a view direction can be had for
  // each pixel without any sky geometry.
  Mat4 inv = view.viewProj.inverse();
  glUniformMatrix4fv(skyInvViewProj, 1, GL_FALSE, inv.m.data());
  Vec3 sky = rgb(settings.skyColor);
  // Under fog the horizon takes the fog's colour, so that ground fading into fog meets a sky of
  // the same colour. Without fog it is the sky mixed 35 percent towards white: a channel of 0.4
  // becomes 0.61.
  Vec3 horizon = settings.fog ? rgb(settings.fogColor) : lerp(sky, Vec3{1, 1, 1}, 0.35f);
  Vec3 ground = horizon * 0.8f;
  glUniform3f(skySky, sky.x, sky.y, sky.z);
  glUniform3f(skyHorizon, horizon.x, horizon.y, horizon.z);
  glUniform3f(skyGround, ground.x, ground.y, ground.z);
  Vec3 toSun = -lights.sunDir;
  glUniform3f(skyToSun, toSun.x, toSun.y, toSun.z);
  Vec3 sun = lights.haveSun ? lights.sunColor : Vec3{};
  glUniform3f(skySunColor, sun.x, sun.y, sun.z);
  GLuint tex = textures.file(settings.skyTexture.path);
  glUniform1i(skyHasTex, tex ? 1 : 0);
  glUniform1i(skyTex, kUnitBase);
  glActiveTexture(GL_TEXTURE0 + kUnitBase);
  glBindTexture(GL_TEXTURE_2D, tex);
  glBindVertexArray(emptyVao);
  // One triangle with no vertex data: the bound vertex array is empty, so the shader has only the
  // vertex index to tell the three corners apart.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats->drawCalls;
  ++stats->triangles;
  // Needed by the next camera as well as by later draws, because clearing depth obeys this mask.
  glDepthMask(GL_TRUE);
}

void Renderer::Impl::terrainPass(const CameraView& view, const RenderSettings& settings) {
  // The program and lighting are set when the first terrain that passes the tests turns up, so a
  // view without terrain pays for neither.
  bool programSet = false;
  for (TerrainComponent* tc : TerrainComponent::allTerrains()) {
    const Terrain* t = tc->terrain();
    if (!t || !view.camera->drawsLayer(tc->object().layer())) continue;
    const GpuTerrain& g = terrains.prepare(tc->id(), *t, textures);
    if (!programSet) {
      programSet = true;
      glUseProgram(terrain.id);
      setLit(terrain.lit, view, settings);
      glUniform1i(terrain.splat, kUnitSplat);
      glUniform1f(terrain.tiling, TerrainDrawing::kTiling);
      for (int l = 0; l < 4; ++l)
        glUniform1i(terrain.layers[l], kUnitLayers + l);
      // Set here because the mesh batches drawn before may have left culling either way.
      glEnable(GL_CULL_FACE);
    }
    Vec3 origin = t->position();
    glUniform3f(terrain.origin, origin.x, origin.y, origin.z);
    glActiveTexture(GL_TEXTURE0 + kUnitSplat);
    glBindTexture(GL_TEXTURE_2D, g.splat);
    for (int l = 0; l < 4; ++l) {
      glActiveTexture(GL_TEXTURE0 + kUnitLayers + l);
      glBindTexture(GL_TEXTURE_2D, g.layers[l]);
    }
    glBindVertexArray(g.vao);
    for (const TerrainChunk& c : g.chunks) {
      // Chunk centres are relative to the terrain, so its origin is added before the test, as it
      // is handed to the shader for the vertices.
      if (!view.frustum.sees(c.centre + origin, c.radius)) {
        ++stats->culled;
        continue;
      }
      // With an index buffer bound the last argument is an offset in bytes: a firstIndex of 600
      // starts at byte 2400.
      glDrawElements(GL_TRIANGLES, c.indexCount, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(c.firstIndex) *
                                                   sizeof(std::uint32_t)));
      ++stats->drawCalls;
      stats->triangles += c.indexCount / 3;
    }
  }
}

// Splits the surfaces this camera sees into lists, draws the solid and cut-out ones, then the
// terrain and the sky. It also fills `blended` and sets the lighting that blendedPass relies on,
// so it must run first for each camera.
void Renderer::Impl::opaquePass(const CameraView& view, const RenderSettings& settings) {
  opaque.clear();
  prePass.clear();
  blended.clear();
  const float smallest = RenderQuality::current().smallestPropPixels;
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const Surface& s = surfaces[i];
    if (!view.camera->drawsLayer(s.layer) || s.shadowsOnly) continue;
    if (!view.frustum.sees(s.centre, s.radius) || !view.bigEnough(s.centre, s.radius, smallest)) {
      ++stats->culled;
      continue;
    }
    (s.blended ? blended : opaque).push_back(i);
    // Measured to the near side of the bounding sphere: a tree 33 metres away with a radius of 4
    // counts as 29 and joins the pre-pass.
    if (!s.blended && s.key.alphaCutoff > 0 &&
        (s.centre - view.eye).length() - s.radius < kPrePassDistance) {
      prePass.push_back(i);
    }
  }
  stats->instances += static_cast<int>(opaque.size() + blended.size());
  // Front to back inside each batch, for early depth rejection.
  auto nearer = [&](std::size_t a, std::size_t b) {
    return (surfaces[a].centre - view.eye).dot(view.forward) <
           (surfaces[b].centre - view.eye).dot(view.forward);
  };
  std::sort(opaque.begin(), opaque.end(), nearer);
  // A stable sort keeps the near-to-far order among equal keys. A plain sort here could undo the
  // one above.
  std::stable_sort(opaque.begin(), opaque.end(),
                   [&](std::size_t a, std::size_t b) { return surfaces[a].key < surfaces[b].key; });
  glDisable(GL_BLEND);
  if (!prePass.empty()) {
    // Near cut-out surfaces lay down their depth first: leaves overlap many deep and cannot
    // reject hidden texels early, so the lit pass then shades only the nearest leaf of each
    // pixel. Solid surfaces need no pre-pass: they are drawn near to far.
    std::sort(prePass.begin(), prePass.end(), nearer);
    makeBatches(prePass, true);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The depth-only programs serve here with the camera's matrix in place of a cascade's. The lit
    // pass later meets these same depths, which the GL_LEQUAL test set in draw() lets through.
    for (const MeshProgram* p : {&shadow, &skinnedShadow}) {
      glUseProgram(p->id);
      glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, view.viewProj.m.data());
      glUniform1i(p->tex, kUnitBase);
    }
    // Culls faces, unlike the shadow pass, so the depth laid down comes from the same faces the
    // lit pass will draw.
    drawBatches(shadow, skinnedShadow, false, true, stats->triangles, stats->drawCalls);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  // Merging is off because makeBatches would sort again, without keeping the order of equal keys.
  // Each surface comes back as a batch of one, to be joined below.
  makeBatches(opaque, false);
  // Sorted already: merge runs of equal keys.
  std::vector<Batch> merged;
  merged.reserve(batches.size());
  for (const Batch& b : batches) {
    // Joins a batch to the one before when the keys match and its instances follow on directly:
    // (first 0, count 1) and (first 1, count 1) become (first 0, count 2). Skinned batches stay
    // apart, each with its own palette.
    if (!merged.empty() && merged.back().key == b.key && b.key.palette < 0 &&
        merged.back().first + static_cast<std::size_t>(merged.back().count) == b.first) {
      merged.back().count += b.count;
    } else {
      merged.push_back(b);
    }
  }
  batches.swap(merged);
  for (const MeshProgram* p : {&mesh, &skinned}) {
    glUseProgram(p->id);
    setLit(p->lit, view, settings);
    glUniform1i(p->tex, kUnitBase);
    glUniform1f(p->specular, kSpecular);
  }
  // Stays bound through the terrain and the blended surfaces, which sample it too. Texture 0 goes
  // with the cascade count of 0 that setLit sends when there are no shadows.
  glActiveTexture(GL_TEXTURE0 + kUnitShadow);
  glBindTexture(GL_TEXTURE_2D, shownShadows ? shownShadows->depth : 0);
  // The ground after what stands on it: most of it is hidden behind trees and walls, and the
  // sky after both.
  drawBatches(mesh, skinned, true, true, stats->triangles, stats->drawCalls);
  terrainPass(view, settings);
  // A camera that clears only depth draws over a finished picture, and a sky would paint over all
  // of it that this camera's own surfaces leave free.
  if (!view.camera->clearDepthOnly) skyPass(view, settings);
}

void Renderer::Impl::blendedPass(const CameraView& view) {
  if (blended.empty()) return;
  // Back to front, one draw each, blended over what is there without writing depth.
  std::sort(blended.begin(), blended.end(), [&](std::size_t a, std::size_t b) {
    return (surfaces[a].centre - view.eye).dot(view.forward) >
           (surfaces[b].centre - view.eye).dot(view.forward);
  });
  makeBatches(blended, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Only writing is off. Depth is still tested, so solid things in front keep hiding what is
  // blended.
  glDepthMask(GL_FALSE);
  // Uses the uniforms and the shadow map opaquePass left for this camera, since uniforms live in
  // the program objects. That is why no setLit call is needed here.
  drawBatches(mesh, skinned, true, true, stats->triangles, stats->drawCalls);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Turns the particles into quads on the CPU and sends them in one draw. `scratch` is shared with
// linePass, so each of the two must draw what it filled before the other starts.
void Renderer::Impl::particlePass(const CameraView& view,
                                  const std::vector<ParticleEmitter*>& emitters) {
  scratch.clear();
  for (ParticleEmitter* e : emitters) {
    if (!view.camera->drawsLayer(e->object().layer())) continue;
    Transform& et = e->transform();
    bool local = e->space == SimulationSpace::Local;
    Vec3 ep = et.position();
    Quat er = et.rotation();
    for (const Particle& p : e->particles()) {
      // Local particles follow the emitter's position and rotation but not its scale; the others
      // are already in world space.
      Vec3 c = local ? ep + er * p.position : p.position;
      float h = p.size * 0.5f;
      // Built from the camera's right and up, so each quad faces the view. The size is the full
      // edge: 0.5 puts the corners 0.25 to either side of the centre.
      Vec3 r = view.right * h, uu = view.up * h;
      Vec3 q[4] = {c - r - uu, c + r - uu, c + r + uu, c - r + uu};
      const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      // Two triangles that share the diagonal from corner 0 to corner 2, hence six vertices a
      // particle: 100 particles send 600 vertices and count as 200 triangles.
      for (int idx : {0, 1, 2, 0, 2, 3}) {
        scratch.push_back({q[idx].x, q[idx].y, q[idx].z, p.color.r, p.color.g, p.color.b, p.color.a,
                           uv[idx][0], uv[idx][1]});
      }
      ++stats->particles;
    }
  }
  if (scratch.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glUseProgram(colorProgram);
  glUniformMatrix4fv(colorViewProj, 1, GL_FALSE, view.viewProj.m.data());
  // The line pass uses the same program with this at 0, and a program keeps its uniforms, so both
  // passes set it each time.
  glUniform1i(colorDisc, 1);
  drawColored(GL_TRIANGLES, scratch);
  stats->triangles += static_cast<long long>(scratch.size() / 3);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void Renderer::Impl::linePass(const CameraView& view) {
  lines.clear();
  // Calling an empty std::function throws, so draw() checks that a source is set before it comes
  // here.
  lineSource(lines);
  scratch.clear();
  for (const RenderLine& l : lines) {
    for (Vec3 p : {l.from, l.to}) {
      scratch.push_back({p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a, 0, 0});
    }
  }
  stats->lines = static_cast<int>(lines.size());
  // Lines show through whatever stands before them. The test goes back on at the end, because the
  // next camera's passes count on it and draw() sets it only once a frame.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(colorProgram);
  glUniformMatrix4fv(colorViewProj, 1, GL_FALSE, view.viewProj.m.data());
  glUniform1i(colorDisc, 0);
  drawColored(GL_LINES, scratch);
  glEnable(GL_DEPTH_TEST);
}

// Uploads the vertices and draws them. The program, its uniforms and the blend state are the
// caller's business; an empty list returns before anything is bound or counted.
void Renderer::Impl::drawColored(GLenum mode, const std::vector<ColorVertex>& verts) {
  if (verts.empty()) return;
  glBindVertexArray(dynVao);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
  std::size_t bytes = verts.size() * sizeof(ColorVertex);
  // Grows to at least twice the old size and never shrinks: at 36,000 bytes, a need for 40,000
  // allocates 72,000. A slowly rising particle count therefore seldom reallocates.
  if (bytes > dynCapacity) {
    dynCapacity = std::max(bytes, dynCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());
  glDrawArrays(mode, 0, static_cast<GLsizei>(verts.size()));
  ++stats->drawCalls;
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  // The address is that of a member of this very object, so a Renderer moved elsewhere would need
  // it set again.
  impl_->stats = &stats_;
}
// Defined here, where Impl is a complete type, because a unique_ptr cannot delete an incomplete
// one.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::create(std::string& error) {
  auto impl = std::make_unique<Impl>();
  // On failure `impl` is destroyed on return and releases what build() had already made, while
  // `error` carries the reason to the caller.
  if (!impl->build(error)) return nullptr;
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// The source is called at most once a frame and appends to a vector emptied beforehand. Setting an
// empty function turns the lines off.
void Renderer::setLineSource(std::function<void(std::vector<RenderLine>&)> source) {
  impl_->lineSource = std::move(source);
}

void Renderer::draw(int width, int height) {
  Impl& d = *impl_;
  // Cleared before the early returns, so a frame that draws nothing, such as one for a window of
  // zero size, reports zeros and not the last frame's counts.
  stats_ = {};
  if (width <= 0 || height <= 0) return;
  GLint bound = 0;
  // Remembered because the shadow pass binds its own framebuffer and has to come back to this one,
  // which need not be the window's.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  d.target = static_cast<GLuint>(bound);
  const RenderSettings& settings = RenderSettings::active();
  glViewport(0, 0, width, height);
  std::vector<Camera*> cameras = Camera::allCameras();
  if (cameras.empty()) {
    glClearColor(settings.skyColor.r, settings.skyColor.g, settings.skyColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  d.gatherLights();
  // Must come before gatherSurfaces, which picks the far models by it. If no camera is a full one,
  // the position from an earlier frame stays in use.
  for (Camera* cam : cameras) {
    if (!cam->clearDepthOnly) {
      d.lodEye = cam->transform().position();
      break;
    }
  }
  d.gatherSurfaces();
  d.nextInstanceBuffer = 0;
  d.shadowReady = false;
  // If the shadow pass does not run this frame, this stays null and setLit sends no cascades, so
  // nothing reads an outdated atlas.
  d.shownShadows = nullptr;
  ++d.frame;
  std::vector<ParticleEmitter*> emitters = ParticleEmitter::liveEmitters();
  glEnable(GL_DEPTH_TEST);
  // Equality has to pass: cut-out surfaces are shaded at the very depth their pre-pass wrote, and
  // the sky lies at the far plane, the value depth is cleared to.
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // the world is left-handed; the view's Z flip mirrors the winding
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  bool linesDrawn = false;

  for (Camera* cam : cameras) {
    ++stats_.cameras;
    CameraView view = d.viewOf(*cam, aspect);
    // Keeps the colours already drawn but forgets their depth, so this camera's surfaces appear in
    // front of everything before them.
    if (cam->clearDepthOnly) {
      glClear(GL_DEPTH_BUFFER_BIT);
    } else {
      // The first full view aims the sun's shadows; views over it (the weapon's) reuse them.
      const ShadowSetup setup = shadowSetup(RenderQuality::current().shadows);
      // Comes before this view's own clear and passes because it changes the framebuffer and
      // viewport. Later full cameras find shadowReady set and use the shadows fitted to the first.
      if (!d.shadowReady && d.lights.sunShadows && setup.cascades > 0) {
        d.shadowPass(view, setup);
        glViewport(0, 0, width, height);
      }
      glClearColor(cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    d.opaquePass(view, settings);
    d.blendedPass(view);
    d.particlePass(view, emitters);
    // Debug lines once, with the first (world) camera, over the scene.
    if (linesShown_ && !linesDrawn && d.lineSource) {
      linesDrawn = true;
      d.linePass(view);
    }
  }
  // Waits until the last camera is done, because each camera's terrain pass may still prepare
  // terrains.
  d.terrains.dropUnused();
  // Leaves no vertex array or program bound, and culling and the depth test off, so that drawing
  // done after this one does not inherit them.
  glBindVertexArray(0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace wf
