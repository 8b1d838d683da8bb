// The OpenGL 3.3 / ES 3.0 scene renderer. Each frame: the sun's shadow map from the first full
// camera's view; then every live camera by rising depth draws the sky, the terrains and the
// mesh renderers (rigid parts in instanced batches, skinned parts with their joint palettes) of
// the layers it sees, lit by the sun, point and spot lights, ambient light and fog; then blended
// surfaces and particles back to front; then the debug lines when asked. A camera that clears
// depth only (the first-person weapon's) draws over what the cameras before it drew.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace wf {

struct RenderLine {
  Vec3 from, to;
  Color color;
};

// Counts of the last frame; draw calls and triangles include the shadow pass.
struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;
  long long triangles = 0;
  int instances = 0;  // surfaces drawn, however many draws they took
  int shadowDrawCalls = 0;
  long long shadowTriangles = 0;
  int culled = 0;
  int particles = 0;
  int lines = 0;
};

class Renderer {
 public:
  // Needs a current OpenGL 3.3 core (or ES 3.0) context; null with `error` when its shaders do not
  // build.
  static std::unique_ptr<Renderer> create(std::string& error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the live cameras, renderers, lights and emitters into the current framebuffer of `width`
  // x `height` pixels.
  void draw(int width, int height);

  // Debug lines: collected from the source each frame while shown.
  void setLineSource(std::function<void(std::vector<RenderLine>&)> source);
  void setLinesShown(bool shown) { linesShown_ = shown; }
  bool linesShown() const { return linesShown_; }

  const RenderStats& stats() const { return stats_; }

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  bool linesShown_ = false;
  RenderStats stats_;
};

}  // namespace wf
