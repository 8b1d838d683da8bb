// Where every UI rectangle lands on the screen. A canvas covers the whole screen and scales its
// reference pixels to match the screen height (scale = screen height / reference height), so a
// layout made for 1280x720 keeps its proportions vertically and its anchors take up the extra
// width of wider screens. A UiRect sits inside its parent's rectangle: anchors in 0..1 of the
// parent (y = 0 at the bottom, as designers author them), offsets in reference pixels from the
// anchors. An object without a UiRect fills its parent.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/screen_rect.h"

namespace wf {

class Canvas;
class UiRect;

class UiLayout {
 public:
  // Headless runs lay out on this virtual screen; the window sets the real size.
  static constexpr Vec2 kVirtualScreen{1280, 720};

  struct Node {
    SceneObject* object;
    ScreenRect rect;
    float scale;  // screen pixels per reference pixel of its canvas
  };

  void setScreenSize(Vec2 size) { screen_ = size; }
  Vec2 screenSize() const { return screen_; }
  float canvasScale(const Canvas& canvas) const;

  // Lays out every active object under an active top-level canvas. nodes() then lists them in
  // drawing order: canvases by sortingOrder (scene order on ties), each tree parents first and
  // children in sibling order. The pointers hold until the frame's deferred destroys.
  void update(World& world);
  const std::vector<Node>& nodes() const { return nodes_; }
  // The world of the last update (its registries list the live buttons), or null.
  World* world() const { return world_; }
  void clear();
  // Whether the last update laid out a rectangle that frees the cursor.
  bool freesCursor() const { return freesCursor_; }
  // The node of an object from the last update, or null.
  const Node* find(const SceneObject& object) const;

  // One object's rectangle worked out afresh through its parents, for callers outside the
  // frame's layout pass; empty when the object is not under an active canvas.
  std::optional<ScreenRect> rectOf(const SceneObject& object) const;

  // A rectangle placed inside its parent's by a UiRect.
  static ScreenRect place(const UiRect& r, const ScreenRect& parent, float scale);

 private:
  struct Root {
    SceneObject* object;
    const Canvas* canvas;
    std::size_t keyBegin, keyEnd;  // its place in the scene: sibling indices from the root down
  };
  static bool underLiveCanvas(const SceneObject& o);
  void collectCanvases(World& world);
  void addTree(SceneObject& o, const ScreenRect& parent, float scale, bool isRoot);

  World* world_ = nullptr;
  Vec2 screen_ = kVirtualScreen;
  std::vector<Root> roots_;
  std::vector<std::uint32_t> treeKeys_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> nodeBySlot_;  // object slot index -> node index + 1
  bool freesCursor_ = false;
};

}  // namespace wf
