// What the window draws of the UI: one vertex list for every canvas in drawing order, then the
// immediate-mode GUI over them. Images are coloured quads or sprite-textured ones, cut by their
// horizontal or radial fill; text uses DejaVu Sans baked once at several sizes.
//
// The renderer implements SpriteTextures (the font atlas and each sprite are handed to it as
// RGBA pixels once) and draws UiDrawData each frame: alpha-blended triangles, no culling, one
// scissor rectangle and texture per command, positions in screen pixels from the top-left.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "engine/ui/screen_rect.h"

namespace wf {

class SceneObject;
class UiLayout;

using UiTextureId = std::uint64_t;  // 0: no texture

struct UiVertex {
  float x, y;  // screen pixels
  float u, v;
  std::uint32_t color;  // RGBA8, red in the lowest byte
};

struct UiDrawCommand {
  UiTextureId texture;
  ScreenRect clip;
  std::uint32_t firstIndex;
  std::uint32_t indexCount;
};

struct UiDrawData {
  std::span<const UiVertex> vertices;
  std::span<const std::uint32_t> indices;  // into vertices, three per triangle
  std::span<const UiDrawCommand> commands;
  Vec2 screen;
};

class SpriteTextures {
 public:
  virtual ~SpriteTextures() = default;
  // A texture of width x height RGBA8 pixels, rows from the top; never returns 0.
  virtual UiTextureId createTexture(const std::uint8_t* rgba, int width, int height) = 0;
  virtual void destroyTexture(UiTextureId id) = 0;
};

// A radial fill as a triangle fan: points[0] is the centre, then the edge of the rectangle from
// the top, clockwise (or mirrored), up to `amount` of the full turn.
struct FillFan {
  std::array<Vec2, 8> points;
  int count = 0;  // 0 when nothing is shown
};
FillFan radialFill(const ScreenRect& rect, float amount, bool clockwise);

// The colour an object's image is drawn in: a button without a target graphic shows its state by
// shading it (lighter under a hovering pointer, darker while pressed, faded when it cannot be
// pressed), and a held on-screen control draws darker.
Color shadeForState(const SceneObject& object, Color color);

class UiDrawer {
 public:
  // Sprites are read from PNG files under the content directory.
  explicit UiDrawer(std::filesystem::path contentDir);
  ~UiDrawer();
  UiDrawer(const UiDrawer&) = delete;
  UiDrawer& operator=(const UiDrawer&) = delete;

  // Hands the font atlas to the renderer at once, and sprites as they are first drawn. Null
  // drops every texture: images then draw as plain colour.
  void setTextures(SpriteTextures* textures);
  void setScreenSize(Vec2 size);

  // The canvases, from the layout's nodes in drawing order.
  void buildCanvases(const UiLayout& layout);
  // The GUI pass draws into its own list, over the canvases.
  void beginGui();
  void guiRect(const ScreenRect& rect, Color color);
  void guiText(const ScreenRect& rect, std::string_view text, float size, Color color,
               int alignment);

  // Everything built this frame; spans stay valid until the next build.
  UiDrawData drawData();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wf
