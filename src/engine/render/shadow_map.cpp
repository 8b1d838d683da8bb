#include "engine/render/shadow_map.h"

#include <cmath>

namespace wf {

ShadowMap::~ShadowMap() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (depth_) glDeleteTextures(1, &depth_);
}

bool ShadowMap::create(std::string& error) {
  glGenTextures(1, &depth_);
  glBindTexture(GL_TEXTURE_2D, depth_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSize, kSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Filtered comparisons: each lookup already blends the four nearest texels' results.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the shadow map's framebuffer is incomplete";
    return false;
  }
  return true;
}

void ShadowMap::fit(Vec3 sunDir, Vec3 eye, Vec3 forward, float fovYDegrees, float aspect,
                    float distance) {
  distance_ = distance;
  // The sphere around the view out to `distance`: its size depends on the lens only.
  float halfH = distance * std::tan(fovYDegrees * kDegToRad * 0.5f);
  float halfW = halfH * aspect;
  float radius = std::sqrt(distance * distance * 0.25f + halfH * halfH + halfW * halfW);
  Vec3 centre = eye + forward.normalized() * (distance * 0.5f);

  Vec3 dir = sunDir.normalized();
  Vec3 up = std::abs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up();
  Mat4 view = Mat4::view({}, Quat::lookRotation(dir, up));
  Vec3 c = view.project(centre);
  float texel = 2 * radius / static_cast<float>(kSize);
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  // Casters up to 200 m towards the sun still throw their shadow into the box.
  const float behind = 200.0f;
  Mat4 proj = Mat4::orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                 -c.z - radius - behind, -c.z + radius);
  viewProj_ = proj * view;
  texelMetres_ = texel;
}

Mat4 ShadowMap::textureMatrix() const {
  Mat4 bias;
  bias.m = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
  return bias * viewProj_;
}

}  // namespace wf
