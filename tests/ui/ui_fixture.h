// A small UI scene built in code: canvases, rectangles and buttons laid out on a virtual screen.
#pragma once

#include <gtest/gtest.h>

#include "engine/ui/gui.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_pointer.h"
#include "engine/ui/widgets.h"
#include "registration/registration.h"

namespace wf::test {

class UiScene : public ::testing::Test {
 public:
  UiScene() { registerAll(); }
  ~UiScene() override { world.clearQuietly(); }

  SceneObject& canvas(const char* name, int sortingOrder = 0) {
    SceneObject& o = world.createObject(name);
    o.addComponent<Canvas>().sortingOrder = sortingOrder;
    return o;
  }
  // A rectangle at fixed reference pixels from the canvas's top-left corner (x, y down).
  SceneObject& box(const char* name, SceneObject& parent, ScreenRect r) {
    SceneObject& o = world.createObject(name, &parent);
    UiRect& rect = o.addComponent<UiRect>();
    rect.anchorMin = rect.anchorMax = {0, 1};
    rect.offsetMin = {r.x, -r.bottom()};
    rect.offsetMax = {r.right(), -r.y};
    return o;
  }
  Button& button(const char* name, SceneObject& parent, ScreenRect r) {
    return box(name, parent, r).addComponent<Button>();
  }
  void layOut() { layout.update(world); }
  void click(Vec2 at) {
    pointer.down(PointerEvents::kMouse, at);
    pointer.up(PointerEvents::kMouse, at);
  }

  World world;
  UiLayout layout;
  GuiContext gui;
  UiPointer pointer{layout, gui};
};

}  // namespace wf::test
