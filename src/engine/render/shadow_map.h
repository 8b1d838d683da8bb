// The sun's cascaded shadow maps: up to four depth tiles in one atlas, each drawn from the sun
// over a slice of the camera's view (the nearest slice small and sharp, the farther ones wider).
// Each tile covers the sphere around its slice, so its size depends on the lens only and does
// not change while the camera turns, and its centre is snapped to whole texels while the camera
// moves, so shadow edges stay still instead of crawling.
#pragma once

#include <array>
#include <string>

#include "engine/core/math.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_math.h"

namespace wf {

struct ShadowCascade {
  Mat4 viewProj;          // world to the cascade's clip space (its tile's viewport)
  Mat4 textureMatrix;     // world to atlas coordinates in [0, 1], depth included
  float farDistance = 0;  // from the camera, where the next cascade takes over
  float texelMetres = 0;
  float radius = 0;          // half the tile's width in metres
  int tileX = 0, tileY = 0;  // the tile's corner in the atlas, in pixels
};

// Where each cascade ends, out to `distance`: between even and logarithmic steps, so the near
// cascades stay small enough to be sharp.
std::array<float, 4> cascadeSplits(int count, float nearDistance, float distance);

// The cascade fits for a view, without the GL objects: for the renderer and its tests.
ShadowCascade fitCascade(Vec3 sunDir, Vec3 eye, Vec3 forward, float fovYDegrees, float aspect,
                         float nearDistance, float farDistance, int tileSize);

// Two atlases take turns: each frame's cascades are drawn into one while the lit passes read
// the other, drawn the frame before. Shadows come a frame late, and in exchange a software
// rasterizer (and a tiled phone GPU) never waits for the shadow pass to finish before it can
// go on with the frame.
class ShadowCascades {
 public:
  static constexpr int kMaxCascades = 4;
  static constexpr int kTileSize = 1024;
  static constexpr int kAtlasSize = 2 * kTileSize;  // 2 x 2 tiles

  // One atlas and the cascades it was drawn with.
  struct Atlas {
    GLuint fbo = 0, depth = 0;
    int count = 0;
    float distance = 0;
    std::array<ShadowCascade, kMaxCascades> cascades{};
    long long frame = -1;  // when it was drawn
  };

  ShadowCascades() = default;
  ~ShadowCascades();
  ShadowCascades(const ShadowCascades&) = delete;
  ShadowCascades& operator=(const ShadowCascades&) = delete;

  // False with `error` when the framebuffers cannot be made.
  bool create(std::string& error);

  // Aims `count` cascades of the atlas to draw this frame: `sunDir` is the way the light
  // travels; the camera's view out to `distance`.
  void fit(int count, float distance, Vec3 sunDir, Vec3 eye, Vec3 forward, float fovYDegrees,
           float aspect);
  // The atlas `fit` aimed; marks it drawn in `frame`.
  Atlas& target(long long frame);
  // What the lit passes of `frame` read: the atlas of the frame before, or this frame's when
  // there is none; null when no shadows were drawn in either.
  const Atlas* shown(long long frame) const;

 private:
  std::array<Atlas, 2> atlases_{};
  int next_ = 0;  // the atlas the next fit aims
};

}  // namespace wf
