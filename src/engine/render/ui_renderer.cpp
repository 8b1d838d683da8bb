/*
 * Turns a frame's UI triangle list into OpenGL calls with one shader program, one vertex array and
 * two buffers that are kept between frames. create() builds these once, and draw() then uploads
 * the vertices and indices and issues one call per non-empty command, each with its own scissor
 * rectangle and texture. Texture ids handed to the UI are plain OpenGL names, which draw() binds
 * as they come. Every call here, the destructor included, needs the OpenGL context current.
 */
#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "engine/render/gl_api.h"
#include "engine/render/gl_program.h"

namespace wf {
namespace {

// Maps pixels from the top left to clip space, where y points up, hence the flipped y. On an 800 x
// 600 screen the point (400, 150) becomes (0, 0.5).
const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";
// uHasTex lets plain and textured triangles share one program: without a texture the vertex colour
// is used alone.
const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uHasTex;
out vec4 fragColor;
void main() {
  fragColor = uHasTex != 0 ? vColor * texture(uTex, vUv) : vColor;
}
)";

}  // namespace

// Owns the OpenGL names. Deleting the name 0 does nothing, so a half-built Impl can be destroyed
// when create() fails.
struct UiRenderer::Impl {
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
  GLint screen = -1, tex = -1, hasTex = -1;
  // Bytes allocated in each buffer, not the bytes the last frame used.
  std::size_t vboBytes = 0, iboBytes = 0;
  ~Impl() {
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

UiRenderer::UiRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UiRenderer::~UiRenderer() = default;

std::unique_ptr<UiRenderer> UiRenderer::create(std::string& error) {
  auto impl = std::make_unique<Impl>();
  const std::string vs = shaderPrefix(kShaderTarget) + kUiVs;
  const std::string fs = shaderPrefix(kShaderTarget) + kUiFs;
  impl->program = buildProgram(vs.c_str(), fs.c_str(), error);
  if (!impl->program) {
    error = "UI " + error;
    return nullptr;
  }
  impl->screen = glGetUniformLocation(impl->program, "uScreen");
  impl->tex = glGetUniformLocation(impl->program, "uTex");
  impl->hasTex = glGetUniformLocation(impl->program, "uHasTex");
  glGenVertexArrays(1, &impl->vao);
  glGenBuffers(1, &impl->vbo);
  glGenBuffers(1, &impl->ibo);
  glBindVertexArray(impl->vao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->vbo);
  // The vertex array records this binding, so it must be made while the vertex array is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->ibo);
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // Normalised: a colour byte of 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(UiVertex, color)));
  glBindVertexArray(0);
  return std::unique_ptr<UiRenderer>(new UiRenderer(std::move(impl)));
}

UiTextureId UiRenderer::createTexture(const std::uint8_t* rgba, int width, int height) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Only level 0 is uploaded, and the default minifying filter wants mipmaps, without which the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

void UiRenderer::destroyTexture(UiTextureId id) {
  auto t = static_cast<GLuint>(id);
  glDeleteTextures(1, &t);
}

void UiRenderer::draw(const UiDrawData& data, int width, int height) {
  if (data.commands.empty() || width <= 0 || height <= 0) return;
  Impl& d = *impl_;
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0.5 leaves 0.75, where the
  // colour factors would leave 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(d.program);
  // Without a screen size the framebuffer's is used, which also keeps the divisions below away
  // from zero.
  float sw = data.screen.x > 0 ? data.screen.x : static_cast<float>(width);
  float sh = data.screen.y > 0 ? data.screen.y : static_cast<float>(height);
  glUniform2f(d.screen, sw, sh);
  glUniform1i(d.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(d.vao);
  // Buffers grow and are then reused: steady frames upload into the same storage.
  std::size_t vb = data.vertices.size_bytes(), ib = data.indices.size_bytes();
  glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
  if (vb > d.vboBytes) {
    // At least doubles: 1100 bytes needed with 1000 allocated gives 2000, while 5000 needed gives
    // 5000.
    d.vboBytes = std::max(vb, d.vboBytes * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vboBytes), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), data.vertices.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ibo);
  if (ib > d.iboBytes) {
    d.iboBytes = std::max(ib, d.iboBytes * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.iboBytes), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ib), data.indices.data());
  const float sx = static_cast<float>(width) / sw, sy = static_cast<float>(height) / sh;
  for (const UiDrawCommand& c : data.commands) {
    if (c.indexCount == 0) continue;
    // Scissor in framebuffer pixels from the bottom left.
    int x0 = static_cast<int>(std::floor(c.clip.x * sx));
    // Rounded outwards so partly covered pixels stay: at scale 1 a clip from 10.5, 20 high, spans
    // rows 10 to 31.
    int y0 = static_cast<int>(std::floor(c.clip.y * sy));
    int x1 = static_cast<int>(std::ceil((c.clip.x + c.clip.w) * sx));
    int y1 = static_cast<int>(std::ceil((c.clip.y + c.clip.h) * sy));
    // In a framebuffer 600 high, rows 10 to 31 from the top start at 600 - 31 = 569 from the
    // bottom. A negative size is an OpenGL error, so empty clips become 0.
    glScissor(x0, height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
    glUniform1i(d.hasTex, c.texture ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(c.texture));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(c.firstIndex * sizeof(std::uint32_t)));
  }
  // A scissor left on would also cut later clears. Depth testing and face culling stay off, so
  // later 3D drawing must enable what it needs.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace wf
