// A picture smaller than the window that the 3D view is drawn into and then stretched over the
// window: the resolution-scale setting's way of drawing fewer pixels.
#pragma once

namespace wf {

class ScaledTarget {
 public:
  ScaledTarget() = default;
  ~ScaledTarget();
  ScaledTarget(const ScaledTarget&) = delete;
  ScaledTarget& operator=(const ScaledTarget&) = delete;

  // Makes (or resizes) the picture and draws into it from now on; false when the driver refuses
  // it (the caller then draws at full size).
  bool bind(int width, int height);
  // Stretches the picture over the window's framebuffer and draws there again.
  void blitToWindow(int windowWidth, int windowHeight);

 private:
  void release();
  unsigned int fbo_ = 0, color_ = 0, depth_ = 0;  // OpenGL names
  int width_ = 0, height_ = 0;
};

}  // namespace wf
