// Pointer routing: presses at screen positions go to the topmost pointer target under them.
// Later siblings and canvases with a higher sortingOrder are on top. Whatever catches the pointer
// (an image marked as a raycast target, or a target that accepts the pointer) hands the press
// to the nearest accepting target on its own object or up its parents; an image with no such
// target above it just blocks what lies below. Inactive objects and targets that do not accept
// the pointer (non-interactable buttons) are passed over.
#pragma once

#include <vector>

#include "engine/core/reflection.h"
#include "engine/ui/pointer_events.h"

namespace wf {

class GuiContext;
class PointerTarget;
class UiLayout;

class UiPointer {
 public:
  UiPointer(const UiLayout& layout, GuiContext& gui) : layout_(layout), gui_(gui) {}

  void route(const PointerInput& input);
  void down(int pointer, Vec2 at);
  void move(int pointer, Vec2 at);
  void up(int pointer, Vec2 at);
  void leave(int pointer);

  // The target a press at this position would reach, or null.
  PointerTarget* hitTest(Vec2 at) const;
  // Marks the buttons under a hovering mouse or a held touch.
  void updateHover();

 private:
  struct Pointer {
    int id;
    Vec2 at;
    bool down;
    Handle<PointerTarget> pressed;
  };
  Pointer* find(int pointer);
  void drag(PointerTarget& target, Vec2 at) const;

  const UiLayout& layout_;
  GuiContext& gui_;
  std::vector<Pointer> pointers_;
};

}  // namespace wf
