/*
 * Splits the camera's view into slices, fits a sun-side projection to each and keeps the two depth
 * atlases they are drawn into. After create, a frame calls fit, which fills in the cascades of the
 * atlas at next_, then target, which stamps that atlas with the frame number and flips next_.
 * shown finds the atlas to read by those stamps. fit has to come before target, because after the
 * flip next_ names the other atlas.
 */
#include "engine/render/shadow_map.h"

#include <algorithm>
#include <cmath>

namespace wf {

// Entries past count stay zero. With four cascades from 1 m to 100 m, the first has a logarithmic
// end of 3.16 and an even one of 25.75, so it ends at 0.75 * 3.16 + 0.25 * 25.75 = 8.8 m.
std::array<float, 4> cascadeSplits(int count, float nearDistance, float distance) {
  std::array<float, 4> splits{};
  count = std::clamp(count, 1, 4);
  const float n = std::max(nearDistance, 0.5f);
  const float blend = 0.75f;  // towards logarithmic
  for (int i = 1; i <= count; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(count);
    float logarithmic = n * std::pow(distance / n, t);
    float even = n + (distance - n) * t;
    splits[static_cast<std::size_t>(i - 1)] = blend * logarithmic + (1 - blend) * even;
  }
  // Set outright, so rounding in pow cannot leave the last cascade short of the full distance.
  splits[static_cast<std::size_t>(count - 1)] = distance;
  return splits;
}

ShadowCascade fitCascade(Vec3 sunDir, Vec3 eye, Vec3 forward, float fovYDegrees, float aspect,
                         float nearDistance, float farDistance, int tileSize) {
  // The smallest sphere around the slice of the view between the two distances: its centre on
  // the view's axis, as far as the slice's far corners allow.
  const float corner = std::tan(fovYDegrees * kDegToRad * 0.5f) * std::sqrt(1 + aspect * aspect);
  const float a = nearDistance, b = farDistance;
  const float ra = a * corner, rb = b * corner;
  // The point equally far from the near and far corners. With a = 0, b = 10 and corner = 0.5 it is
  // 125 / 20 = 6.25, and the radius is 6.25 too. A wide lens puts it past b; the clamp then holds
  // it at b and the far corners alone set the radius.
  float t = (b * b + rb * rb - a * a - ra * ra) / (2 * std::max(b - a, 1e-3f));
  t = std::clamp(t, a, b);
  float radius = std::sqrt((b - t) * (b - t) + rb * rb);
  // Rounded up to a centimetre, so float noise in the lens cannot change the tile's size.
  radius = std::ceil(radius * 100) / 100;
  Vec3 centre = eye + forward.normalized() * t;

  Vec3 dir = sunDir.normalized();
  // An up vector parallel to the view direction gives no rotation, so a nearly vertical sun takes
  // another axis.
  Vec3 up = std::abs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up();
  // Placed at the world's origin rather than at the camera, so the texel grid used for snapping
  // stays put while the sun's direction does.
  Mat4 view = Mat4::view({}, Quat::lookRotation(dir, up));
  Vec3 c = view.project(centre);
  float texel = 2 * radius / static_cast<float>(tileSize);
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  // Casters up to 200 m towards the sun still throw their shadow into the tile.
  const float behind = 200.0f;
  Mat4 proj = Mat4::orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                 -c.z - radius - behind, -c.z + radius);
  ShadowCascade cascade;
  cascade.viewProj = proj * view;
  cascade.farDistance = farDistance;
  cascade.texelMetres = texel;
  cascade.radius = radius;
  return cascade;
}

ShadowCascades::~ShadowCascades() {
  for (Atlas& a : atlases_) {
    if (a.fbo) glDeleteFramebuffers(1, &a.fbo);
    if (a.depth) glDeleteTextures(1, &a.depth);
  }
}

bool ShadowCascades::create(std::string& error) {
  for (Atlas& a : atlases_) {
    glGenTextures(1, &a.depth);
    glBindTexture(GL_TEXTURE_2D, a.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kAtlasSize, kAtlasSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Filtered comparisons: each lookup already blends the four nearest texels' results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &a.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, a.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, a.depth, 0);
    GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are both turned off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      error = "the shadow atlas's framebuffer is incomplete";
      return false;
    }
  }
  return true;
}

void ShadowCascades::fit(int count, float distance, Vec3 sunDir, Vec3 eye, Vec3 forward,
                         float fovYDegrees, float aspect) {
  Atlas& atlas = atlases_[static_cast<std::size_t>(next_)];
  atlas.count = std::clamp(count, 0, kMaxCascades);
  atlas.distance = distance;
  // The count of zero is kept, which makes shown pass over this atlas.
  if (!atlas.count) return;
  std::array<float, 4> splits = cascadeSplits(atlas.count, 1.0f, distance);
  // The first slice starts at the eye itself; the 1 m given to cascadeSplits only shapes the
  // steps.
  float nearDistance = 0;
  for (int i = 0; i < atlas.count; ++i) {
    ShadowCascade& c = atlas.cascades[static_cast<std::size_t>(i)];
    c = fitCascade(sunDir, eye, forward, fovYDegrees, aspect, nearDistance,
                   splits[static_cast<std::size_t>(i)], kTileSize);
    nearDistance = c.farDistance;
    c.tileX = (i % 2) * kTileSize;
    c.tileY = (i / 2) * kTileSize;
    // Clip space to the tile's quarter of the atlas.
    const float half = 0.5f * static_cast<float>(kTileSize) / static_cast<float>(kAtlasSize);
    const float ox = static_cast<float>(c.tileX) / static_cast<float>(kAtlasSize) + half;
    const float oy = static_cast<float>(c.tileY) / static_cast<float>(kAtlasSize) + half;
    Mat4 bias;
    // Column by column, with the offset last. Tile 1 has half = 0.25 and ox = 0.75, so clip x from
    // -1 to 1 lands on 0.5 to 1.
    bias.m = {half, 0, 0, 0, 0, half, 0, 0, 0, 0, 0.5f, 0, ox, oy, 0.5f, 1};
    c.textureMatrix = bias * c.viewProj;
  }
}

ShadowCascades::Atlas& ShadowCascades::target(long long frame) {
  Atlas& atlas = atlases_[static_cast<std::size_t>(next_)];
  atlas.frame = frame;
  next_ ^= 1;
  return atlas;
}

const ShadowCascades::Atlas* ShadowCascades::shown(long long frame) const {
  // The older frame is tried first, so this frame's atlas is returned only when the one before has
  // no cascades to offer.
  for (long long f : {frame - 1, frame}) {
    for (const Atlas& a : atlases_) {
      if (a.frame == f && a.count > 0) return &a;
    }
  }
  return nullptr;
}

}  // namespace wf
