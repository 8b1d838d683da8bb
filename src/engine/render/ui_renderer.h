// Draws the UI's triangles (canvases, then the immediate-mode GUI) over the scene with OpenGL,
// and keeps the textures the UI hands it (the font atlas and sprites).
#pragma once

#include <memory>

#include "engine/ui/ui_draw.h"

namespace wf {

class UiRenderer final : public SpriteTextures {
 public:
  // Needs a current OpenGL 3.3 core context; null with `error` when its shader does not build.
  static std::unique_ptr<UiRenderer> create(std::string& error);
  ~UiRenderer() override;

  UiTextureId createTexture(const std::uint8_t* rgba, int width, int height) override;
  void destroyTexture(UiTextureId id) override;

  // `data.screen` is in the same pixels as the framebuffer of width x height.
  void draw(const UiDrawData& data, int width, int height);

 private:
  struct Impl;
  explicit UiRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace wf
