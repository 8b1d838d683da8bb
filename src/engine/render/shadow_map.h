// The sun's shadow map: a depth texture drawn from the sun over a box that holds the camera's
// first metres of view. The box keeps one size while the camera turns and is snapped to whole
// texels while it moves, so shadow edges stay still instead of crawling.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_math.h"

namespace wf {

class ShadowMap {
 public:
  static constexpr int kSize = 1024;

  ShadowMap() = default;
  ~ShadowMap();
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  // False with `error` when the framebuffer cannot be made.
  bool create(std::string& error);

  // Aims the map: `sunDir` is the way the light travels; the camera's view out to `distance`.
  void fit(Vec3 sunDir, Vec3 eye, Vec3 forward, float fovYDegrees, float aspect, float distance);

  const Mat4& viewProj() const { return viewProj_; }
  // World to shadow-map coordinates in [0, 1] (depth included), for the lit shaders.
  Mat4 textureMatrix() const;
  float texelMetres() const { return texelMetres_; }
  float distance() const { return distance_; }
  GLuint texture() const { return depth_; }
  GLuint framebuffer() const { return fbo_; }

 private:
  GLuint fbo_ = 0, depth_ = 0;
  Mat4 viewProj_;
  float texelMetres_ = 0;
  float distance_ = 0;
};

}  // namespace wf
