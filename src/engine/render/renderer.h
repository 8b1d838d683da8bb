// The OpenGL 3.3 scene renderer: every live camera by rising depth, each drawing the mesh
// renderers of the layers it sees with its lights, the scene's fog, ambient light and sky; then
// transparent surfaces and particles back to front; then the debug lines when asked. The look is
// plain on purpose: flat colours per surface, one diffuse term and fog, so shapes read clearly.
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

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;
  int culled = 0;
  int particles = 0;
  int lines = 0;
};

class Renderer {
 public:
  // Needs a current OpenGL 3.3 core context; null with `error` when its shaders do not build.
  static std::unique_ptr<Renderer> create(std::string& error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the live cameras, renderers, lights and emitters into the current framebuffer of `width` x `height` pixels.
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
