#include "engine/render/renderer.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_program.h"
#include "engine/render/render_math.h"
#include "engine/scene/asset_paths.h"
#include "engine/scene/model_asset.h"
#include "engine/scene/scene_components.h"

namespace wf {
namespace {

constexpr int kMaxPointLights = 8;

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vUv = aUv;
  gl_Position = uViewProj * w;
}
)";

// Lambert from the sun and point/spot lights plus a hemispheric ambient: the top of a shape is a
// little brighter than its underside, which keeps silhouettes readable without shadows.
const char* kMeshFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uHasTex;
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
out vec4 fragColor;
void main() {
  vec4 base = uColor;
  if (uHasTex != 0) base *= texture(uTex, vUv);
  vec3 n = normalize(vNormal);
  vec3 light = uAmbient * (0.85 + 0.3 * n.y);
  light += uSunColor * max(dot(n, -uSunDir), 0.0);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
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
  vec3 rgb = base.rgb * light;
  if (uFogMode != 0) {
    float dist = length(vWorld - uCamPos);
    float f;
    if (uFogMode == 1) f = clamp((uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.x * dist);
    else f = exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
    rgb = mix(uFogColor, rgb, f);
  }
  fragColor = vec4(rgb, base.a);
}
)";

// A full-screen triangle: the sky's colour at the top fading to the horizon colour.
const char* kSkyVs = R"(#version 330 core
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
const char* kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
  float y = normalize(vDir).y;
  vec3 c = y >= 0.0 ? mix(uHorizon, uSky, pow(min(y * 1.6, 1.0), 0.7)) : mix(uHorizon, uGround, min(-y * 4.0, 1.0));
  fragColor = vec4(c, 1.0);
}
)";

// Lines and particles: positions in the world with a colour; particles fade to a soft disc.
const char* kColorVs = R"(#version 330 core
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
const char* kColorFs = R"(#version 330 core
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

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  Vec3 centre;  // bounding sphere in model space, for culling
  float radius = 0;
};

GpuMesh upload(const MeshData& mesh) {
  GpuMesh g;
  std::vector<float> v;
  v.reserve(mesh.vertexCount() * 8);
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (std::size_t i = 0; i < mesh.vertexCount(); ++i) {
    Vec3 p = mesh.positions[i];
    Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3{0, 1, 0};
    Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2{};
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  if (mesh.vertexCount() > 0) {
    g.centre = (lo + hi) * 0.5f;
    g.radius = (hi - lo).length() * 0.5f;
  }
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &g.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(6 * sizeof(float)));
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh.indices.size());
  return g;
}

void release(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g = {};
}

struct GpuModelPart {
  GpuMesh mesh;
  Color baseColor;
  std::string texture;  // content path of the part's own texture, or empty
};

// Where a model part's texture file lives, as a content path beside the model.
std::string besideModel(const std::string& modelPath, const std::string& relative) {
  auto slash = modelPath.rfind('/');
  return slash == std::string::npos ? relative : modelPath.substr(0, slash + 1) + relative;
}

struct ColorVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
};

struct MeshUniforms {
  GLint model, viewProj, normalMat, color, tex, hasTex, ambient, sunDir, sunColor, pointCount,
      pointPos, pointDir, pointColor, camPos, fogMode, fogColor, fogParams;
};

}  // namespace

struct Renderer::Impl {
  GLuint meshProgram = 0, skyProgram = 0, colorProgram = 0;
  MeshUniforms u{};
  GLint skyInvViewProj = -1, skySky = -1, skyHorizon = -1, skyGround = -1;
  GLint colorViewProj = -1, colorDisc = -1;
  GLuint emptyVao = 0;
  GLuint dynVao = 0, dynVbo = 0;
  std::size_t dynCapacity = 0;
  std::map<MeshPrimitive, GpuMesh> primitives;
  std::unordered_map<std::string, std::vector<GpuModelPart>> models;
  std::unordered_map<std::string, GLuint> textures;
  std::function<void(std::vector<RenderLine>&)> lineSource;

  // Scratch kept across frames so that steady-state frames do not allocate.
  struct Draw {
    const GpuMesh* mesh;
    Mat4 model;
    Material material;
    GLuint texture;
    float depth;
  };
  std::vector<Draw> opaque, transparent;
  std::vector<ColorVertex> scratch;
  std::vector<RenderLine> lines;

  ~Impl() {
    for (auto& [shape, g] : primitives)
      release(g);
    for (auto& [path, parts] : models) {
      for (auto& p : parts)
        release(p.mesh);
    }
    for (auto& [path, t] : textures)
      glDeleteTextures(1, &t);
    glDeleteProgram(meshProgram);
    glDeleteProgram(skyProgram);
    glDeleteProgram(colorProgram);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteVertexArrays(1, &dynVao);
    glDeleteBuffers(1, &dynVbo);
  }

  const GpuMesh* primitive(MeshPrimitive shape) {
    auto it = primitives.find(shape);
    if (it == primitives.end()) it = primitives.emplace(shape, upload(primitiveMesh(shape))).first;
    return it->second.indexCount ? &it->second : nullptr;
  }

  const std::vector<GpuModelPart>& model(const std::string& path) {
    auto it = models.find(path);
    if (it != models.end()) return it->second;
    std::vector<GpuModelPart> parts;
    ModelData data;
    std::string error;
    if (loadModel(contentFile(path), data, error)) {
      for (const ModelPart& p : data.parts) {
        parts.push_back(
            {upload(p.mesh), p.baseColor,
             p.baseColorTexture.empty() ? std::string() : besideModel(path, p.baseColorTexture)});
      }
    } else {
      log::error("renderer: " + error);  // content checks make this rare; draw nothing for it
    }
    return models.emplace(path, std::move(parts)).first->second;
  }

  GLuint texture(const std::string& path) {
    if (path.empty()) return 0;
    auto it = textures.find(path);
    if (it != textures.end()) return it->second;
    GLuint t = 0;
    ImageData img;
    std::string error;
    if (loadImage(contentFile(path), img, error)) {
      glGenTextures(1, &t);
      glBindTexture(GL_TEXTURE_2D, t);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   img.rgba.data());
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
      log::error("renderer: " + error);
    }
    textures.emplace(path, t);
    return t;
  }

  void drawColored(GLenum mode, const std::vector<ColorVertex>& verts) {
    if (verts.empty()) return;
    glBindVertexArray(dynVao);
    glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
    std::size_t bytes = verts.size() * sizeof(ColorVertex);
    if (bytes > dynCapacity) {
      dynCapacity = std::max(bytes, dynCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(verts.size()));
  }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::create(std::string& error) {
  auto impl = std::make_unique<Impl>();
  impl->meshProgram = buildProgram(kMeshVs, kMeshFs, error);
  if (!impl->meshProgram) return nullptr;
  impl->skyProgram = buildProgram(kSkyVs, kSkyFs, error);
  if (!impl->skyProgram) return nullptr;
  impl->colorProgram = buildProgram(kColorVs, kColorFs, error);
  if (!impl->colorProgram) return nullptr;
  GLuint p = impl->meshProgram;
  MeshUniforms& u = impl->u;
  u.model = glGetUniformLocation(p, "uModel");
  u.viewProj = glGetUniformLocation(p, "uViewProj");
  u.normalMat = glGetUniformLocation(p, "uNormalMat");
  u.color = glGetUniformLocation(p, "uColor");
  u.tex = glGetUniformLocation(p, "uTex");
  u.hasTex = glGetUniformLocation(p, "uHasTex");
  u.ambient = glGetUniformLocation(p, "uAmbient");
  u.sunDir = glGetUniformLocation(p, "uSunDir");
  u.sunColor = glGetUniformLocation(p, "uSunColor");
  u.pointCount = glGetUniformLocation(p, "uPointCount");
  u.pointPos = glGetUniformLocation(p, "uPointPos");
  u.pointDir = glGetUniformLocation(p, "uPointDir");
  u.pointColor = glGetUniformLocation(p, "uPointColor");
  u.camPos = glGetUniformLocation(p, "uCamPos");
  u.fogMode = glGetUniformLocation(p, "uFogMode");
  u.fogColor = glGetUniformLocation(p, "uFogColor");
  u.fogParams = glGetUniformLocation(p, "uFogParams");
  impl->skyInvViewProj = glGetUniformLocation(impl->skyProgram, "uInvViewProj");
  impl->skySky = glGetUniformLocation(impl->skyProgram, "uSky");
  impl->skyHorizon = glGetUniformLocation(impl->skyProgram, "uHorizon");
  impl->skyGround = glGetUniformLocation(impl->skyProgram, "uGround");
  impl->colorViewProj = glGetUniformLocation(impl->colorProgram, "uViewProj");
  impl->colorDisc = glGetUniformLocation(impl->colorProgram, "uDisc");
  glGenVertexArrays(1, &impl->emptyVao);
  glGenVertexArrays(1, &impl->dynVao);
  glGenBuffers(1, &impl->dynVbo);
  glBindVertexArray(impl->dynVao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->dynVbo);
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
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::setLineSource(std::function<void(std::vector<RenderLine>&)> source) {
  impl_->lineSource = std::move(source);
}

namespace {

struct Frustum {
  // Planes as (normal, d) with inside where dot(n, p) + d >= 0, from the view-projection rows.
  std::array<std::array<float, 4>, 6> planes{};
  explicit Frustum(const Mat4& vp) {
    for (int i = 0; i < 6; ++i) {
      int row = i / 2;
      float sign = (i % 2) ? -1.0f : 1.0f;
      std::array<float, 4> p{};
      for (int c = 0; c < 4; ++c)
        p[c] = vp.at(3, c) + sign * vp.at(row, c);
      float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      for (float& v : p)
        v /= len > 0 ? len : 1;
      planes[i] = p;
    }
  }
  bool sees(Vec3 c, float r) const {
    for (const auto& p : planes) {
      if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    }
    return true;
  }
};

Vec3 rgb(Color c) {
  return {c.r, c.g, c.b};
}

}  // namespace

void Renderer::draw(int width, int height) {
  Impl& d = *impl_;
  stats_ = {};
  if (width <= 0 || height <= 0) return;
  const RenderSettings& settings = RenderSettings::active();
  glViewport(0, 0, width, height);
  std::vector<Camera*> cameras = Camera::allCameras();
  if (cameras.empty()) {
    glClearColor(settings.skyColor.r, settings.skyColor.g, settings.skyColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  std::vector<MeshRenderer*> renderers = MeshRenderer::allRenderers();
  std::vector<Light*> lights = Light::allLights();
  std::vector<ParticleEmitter*> emitters = ParticleEmitter::liveEmitters();

  // Lights, once for every camera.
  Vec3 sunDir{0, -1, 0};
  Vec3 sunColor{};
  std::array<float, 4 * kMaxPointLights> pointPos{}, pointDir{};
  std::array<float, 3 * kMaxPointLights> pointColor{};
  int points = 0;
  bool haveSun = false;
  for (Light* l : lights) {
    Vec3 c = rgb(l->color) * l->intensity;
    Transform& t = l->transform();
    if (l->type == LightType::Directional) {
      if (!haveSun) {
        sunDir = t.forward().normalized();
        sunColor = c;
        haveSun = true;
      }
      continue;
    }
    if (points >= kMaxPointLights) continue;
    Vec3 p = t.position(), f = t.forward().normalized();
    pointPos[points * 4 + 0] = p.x;
    pointPos[points * 4 + 1] = p.y;
    pointPos[points * 4 + 2] = p.z;
    pointPos[points * 4 + 3] = std::max(l->range, 0.01f);
    pointDir[points * 4 + 0] = f.x;
    pointDir[points * 4 + 1] = f.y;
    pointDir[points * 4 + 2] = f.z;
    pointDir[points * 4 + 3] =
        l->type == LightType::Spot ? std::cos(l->spotAngle * 0.5f * kDegToRad) : -2.0f;
    pointColor[points * 3 + 0] = c.x;
    pointColor[points * 3 + 1] = c.y;
    pointColor[points * 3 + 2] = c.z;
    ++points;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the world is left-handed; the view's Z flip mirrors the winding
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  bool linesDrawn = false;

  for (Camera* cam : cameras) {
    ++stats_.cameras;
    Transform& ct = cam->transform();
    Vec3 eye = ct.position();
    Quat rot = ct.rotation();
    Mat4 view = Mat4::view(eye, rot);
    Mat4 proj = Mat4::perspective(cam->fieldOfView, aspect, cam->nearClipPlane,
                                  std::max(cam->farClipPlane, cam->nearClipPlane + 0.01f));
    Mat4 vp = proj * view;
    Frustum frustum(vp);
    Vec3 fwd = rot * Vec3::forward();

    if (cam->clearDepthOnly) {
      glClear(GL_DEPTH_BUFFER_BIT);
    } else {
      glClearColor(cam->clearColor.r, cam->clearColor.g, cam->clearColor.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // Sky behind everything.
      glDepthMask(GL_FALSE);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glUseProgram(d.skyProgram);
      Mat4 inv = vp.inverse();
      glUniformMatrix4fv(d.skyInvViewProj, 1, GL_FALSE, inv.m.data());
      Vec3 sky = rgb(settings.skyColor);
      Vec3 horizon = settings.fog ? rgb(settings.fogColor) : lerp(sky, Vec3{1, 1, 1}, 0.35f);
      Vec3 ground = horizon * 0.8f;
      glUniform3f(d.skySky, sky.x, sky.y, sky.z);
      glUniform3f(d.skyHorizon, horizon.x, horizon.y, horizon.z);
      glUniform3f(d.skyGround, ground.x, ground.y, ground.z);
      glBindVertexArray(d.emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glEnable(GL_CULL_FACE);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
    }

    // Collect this camera's surfaces.
    d.opaque.clear();
    d.transparent.clear();
    for (MeshRenderer* mr : renderers) {
      SceneObject& obj = mr->object();
      if (!cam->drawsLayer(obj.layer())) continue;
      Transform& t = obj.transform();
      Mat4 model = Mat4::trs(t.position(), t.rotation(), t.lossyScale());
      Vec3 scale = t.lossyScale();
      float maxScale = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
      auto add = [&](const GpuMesh* mesh, Material m) {
        if (!mesh) return;
        Vec3 c = model.project(mesh->centre);
        if (!frustum.sees(c, mesh->radius * maxScale)) {
          ++stats_.culled;
          return;
        }
        float depth = (c - eye).dot(fwd);
        GLuint tex = d.texture(m.texture.path);
        if (m.alpha < 1 || m.color.a < 1) {
          d.transparent.push_back({mesh, model, m, tex, depth});
        } else {
          d.opaque.push_back({mesh, model, m, tex, depth});
        }
      };
      if (!mr->model.path.empty()) {
        const auto& parts = d.model(mr->model.path);
        for (std::size_t i = 0; i < parts.size(); ++i) {
          Material m = mr->materialFor(static_cast<int>(i));
          if (mr->materials.empty()) m.color = parts[i].baseColor;
          if (m.texture.path.empty()) m.texture.path = parts[i].texture;
          add(&parts[i].mesh, m);
        }
      } else if (mr->mesh != MeshPrimitive::None) {
        add(d.primitive(mr->mesh), mr->materialFor(0));
      }
    }
    // Front to back for opaque (early depth rejection), back to front for blending.
    std::sort(d.opaque.begin(), d.opaque.end(),
              [](const Impl::Draw& a, const Impl::Draw& b) { return a.depth < b.depth; });
    std::sort(d.transparent.begin(), d.transparent.end(),
              [](const Impl::Draw& a, const Impl::Draw& b) { return a.depth > b.depth; });

    glUseProgram(d.meshProgram);
    const MeshUniforms& u = d.u;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, vp.m.data());
    glUniform3f(u.ambient, settings.ambientLight.r, settings.ambientLight.g,
                settings.ambientLight.b);
    glUniform3f(u.sunDir, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(u.sunColor, sunColor.x, sunColor.y, sunColor.z);
    glUniform1i(u.pointCount, points);
    glUniform4fv(u.pointPos, kMaxPointLights, pointPos.data());
    glUniform4fv(u.pointDir, kMaxPointLights, pointDir.data());
    glUniform3fv(u.pointColor, kMaxPointLights, pointColor.data());
    glUniform3f(u.camPos, eye.x, eye.y, eye.z);
    int fogMode = !settings.fog                              ? 0
                  : settings.fogMode == FogMode::Linear      ? 1
                  : settings.fogMode == FogMode::Exponential ? 2
                                                             : 3;
    glUniform1i(u.fogMode, fogMode);
    glUniform3f(u.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
    glUniform3f(u.fogParams, settings.fogDensity, settings.fogStartDistance,
                settings.fogEndDistance);
    glUniform1i(u.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    auto drawList = [&](const std::vector<Impl::Draw>& list) {
      for (const Impl::Draw& dr : list) {
        glUniformMatrix4fv(u.model, 1, GL_FALSE, dr.model.m.data());
        auto nm = normalMatrix(dr.model);
        glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, nm.data());
        glUniform4f(u.color, dr.material.color.r, dr.material.color.g, dr.material.color.b,
                    dr.material.color.a * dr.material.alpha);
        glUniform1i(u.hasTex, dr.texture ? 1 : 0);
        glBindTexture(GL_TEXTURE_2D, dr.texture);
        glBindVertexArray(dr.mesh->vao);
        glDrawElements(GL_TRIANGLES, dr.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
      }
    };
    glDisable(GL_BLEND);
    drawList(d.opaque);

    // Transparent surfaces and particles: blended, depth tested, not written.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawList(d.transparent);

    d.scratch.clear();
    Vec3 right = rot * Vec3::right(), up = rot * Vec3::up();
    for (ParticleEmitter* e : emitters) {
      if (!cam->drawsLayer(e->object().layer())) continue;
      Transform& et = e->transform();
      bool local = e->space == SimulationSpace::Local;
      Vec3 ep = et.position();
      Quat er = et.rotation();
      for (const Particle& p : e->particles()) {
        Vec3 c = local ? ep + er * p.position : p.position;
        float h = p.size * 0.5f;
        Vec3 r = right * h, uu = up * h;
        Vec3 q[4] = {c - r - uu, c + r - uu, c + r + uu, c - r + uu};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int idx : {0, 1, 2, 0, 2, 3}) {
          d.scratch.push_back({q[idx].x, q[idx].y, q[idx].z, p.color.r, p.color.g, p.color.b,
                               p.color.a, uv[idx][0], uv[idx][1]});
        }
        ++stats_.particles;
      }
    }
    if (!d.scratch.empty()) {
      glDisable(GL_CULL_FACE);
      glUseProgram(d.colorProgram);
      glUniformMatrix4fv(d.colorViewProj, 1, GL_FALSE, vp.m.data());
      glUniform1i(d.colorDisc, 1);
      d.drawColored(GL_TRIANGLES, d.scratch);
      glEnable(GL_CULL_FACE);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // Debug lines once, with the first (world) camera, over the scene.
    if (linesShown_ && !linesDrawn && d.lineSource) {
      linesDrawn = true;
      d.lines.clear();
      d.lineSource(d.lines);
      d.scratch.clear();
      for (const RenderLine& l : d.lines) {
        for (Vec3 p : {l.from, l.to}) {
          d.scratch.push_back({p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a, 0, 0});
        }
      }
      stats_.lines = static_cast<int>(d.lines.size());
      glDisable(GL_DEPTH_TEST);
      glUseProgram(d.colorProgram);
      glUniformMatrix4fv(d.colorViewProj, 1, GL_FALSE, vp.m.data());
      glUniform1i(d.colorDisc, 0);
      d.drawColored(GL_LINES, d.scratch);
      glEnable(GL_DEPTH_TEST);
    }
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace wf
