// Layout on different screens, which target a pointer reaches, and what a press does.
#include <functional>

#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_system.h"
#include "ui_fixture.h"

namespace wf::test {
namespace {

struct ScreenCase {
  Vec2 screen;
  ScreenRect corner;  // 100x50 button 10 px from the top-right corner
  ScreenRect bar;     // full width less 10 px margins, 40 px high, 10 px above the bottom
};

class LayoutOnScreens : public UiScene, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(LayoutOnScreens, AnchorsFollowTheScreenAndOffsetsScaleWithItsHeight) {
  const ScreenCase& c = GetParam();
  SceneObject& root = canvas("Canvas");
  SceneObject& corner = world.createObject("Corner", &root);
  UiRect& cr = corner.addComponent<UiRect>();
  cr.anchorMin = cr.anchorMax = {1, 1};
  cr.offsetMin = {-110, -60};
  cr.offsetMax = {-10, -10};
  SceneObject& bar = world.createObject("Bar", &root);
  UiRect& br = bar.addComponent<UiRect>();
  br.anchorMin = {0, 0};
  br.anchorMax = {1, 0};
  br.offsetMin = {10, 10};
  br.offsetMax = {-10, 50};
  SceneObject& fill = world.createObject("Fill", &bar);  // no UiRect: fills the bar

  layout.setScreenSize(c.screen);
  layOut();
  ASSERT_NE(layout.find(corner), nullptr);
  EXPECT_EQ(layout.find(root)->rect, (ScreenRect{0, 0, c.screen.x, c.screen.y}));
  EXPECT_EQ(layout.find(corner)->rect, c.corner);
  EXPECT_EQ(layout.find(bar)->rect, c.bar);
  EXPECT_EQ(layout.find(fill)->rect, c.bar);
  // The one-object path used by scripted taps agrees with the full pass.
  EXPECT_EQ(layout.rectOf(fill), c.bar);
  EXPECT_EQ(layout.rectOf(corner), c.corner);
}

INSTANTIATE_TEST_SUITE_P(
    Ui, LayoutOnScreens,
    ::testing::Values(
        ScreenCase{{1280, 720}, {1170, 10, 100, 50}, {10, 670, 1260, 40}},
        // Twice as wide, 1.5 times as high: offsets grow by 1.5, anchors take the width.
        ScreenCase{{2560, 1080}, {2395, 15, 150, 75}, {15, 1005, 2530, 60}}));

// Two overlapping buttons, "Under" first, "Over" its later sibling; the test's change decides
// which one a press in the overlap reaches.
struct HitCase {
  const char* name;
  std::function<void(UiScene&, SceneObject& canvas, Button& over)> change;
  const char* expected;  // object that takes the press; null: nothing does
};

class HitOrder : public UiScene, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitOrder, TopmostAcceptingTargetTakesThePress) {
  SceneObject& root = canvas("Canvas");
  button("Under", root, {100, 100, 200, 100});
  Button& over = button("Over", root, {150, 120, 200, 100});
  GetParam().change(*this, root, over);
  layOut();
  PointerTarget* hit = pointer.hitTest({200, 150});
  if (!GetParam().expected) {
    EXPECT_EQ(hit, nullptr);
  } else {
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->object().name(), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ui, HitOrder,
    ::testing::Values(
        HitCase{"LaterSiblingOnTop", [](UiScene&, SceneObject&, Button&) {}, "Over"},
        HitCase{"InactiveSkipped",
                [](UiScene&, SceneObject&, Button& b) { b.object().setActive(false); }, "Under"},
        HitCase{"NonInteractableSkipped",
                [](UiScene&, SceneObject&, Button& b) { b.interactable = false; }, "Under"},
        HitCase{"ImageBlocksBelow",
                [](UiScene& s, SceneObject& c, Button&) {
                  s.box("Panel", c, {0, 0, 640, 360}).addComponent<Image>();
                },
                nullptr},
        HitCase{"ImageNotRaycastLetsThrough",
                [](UiScene& s, SceneObject& c, Button&) {
                  s.box("Panel", c, {0, 0, 640, 360}).addComponent<Image>().raycastTarget = false;
                },
                "Over"},
        HitCase{"ChildImageHandsPressToItsButton",
                [](UiScene& s, SceneObject&, Button& b) {
                  s.world.createObject("Label", &b.object()).addComponent<Image>();
                },
                "Over"},
        HitCase{"HigherSortingCanvasOnTopWhateverItsSceneOrder",
                [](UiScene& s, SceneObject&, Button&) {
                  SceneObject& top = s.canvas("Popup", 5);
                  s.button("PopupButton", top, {190, 140, 20, 20});
                },
                "PopupButton"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UiScene, ClickFiresOncePerPressAndOnlyWhenReleasedOverTheButton) {
  SceneObject& root = canvas("Canvas");
  Button& b = button("Ok", root, {100, 100, 200, 100});
  Button& other = button("Other", root, {400, 100, 100, 100});
  layOut();
  click({150, 150});
  EXPECT_EQ(b.clicks, 1);
  EXPECT_FALSE(b.pressed);

  pointer.down(PointerEvents::kMouse, {150, 150});
  EXPECT_TRUE(b.pressed);
  pointer.move(PointerEvents::kMouse, {500, 500});
  pointer.up(PointerEvents::kMouse, {500, 500});  // slid off before letting go
  EXPECT_EQ(b.clicks, 1);
  EXPECT_FALSE(b.pressed);

  pointer.down(PointerEvents::kMouse, {500, 500});  // pressed elsewhere, released over it
  pointer.up(PointerEvents::kMouse, {150, 150});
  EXPECT_EQ(b.clicks, 1);

  // Two fingers on two buttons, let go in the other order: each press clicks its own button.
  pointer.down(PointerEvents::kFirstTouch, {120, 120});
  pointer.down(PointerEvents::kFirstTouch + 1, {450, 150});
  pointer.up(PointerEvents::kFirstTouch, {120, 120});
  EXPECT_TRUE(other.pressed);
  pointer.up(PointerEvents::kFirstTouch + 1, {450, 150});
  EXPECT_EQ(b.clicks, 2);
  EXPECT_EQ(other.clicks, 1);
}

TEST_F(UiScene, AShownPanelThatFreesTheCursorIsSeenOnlyWhileItIsUp) {
  SceneObject& root = canvas("Canvas");
  SceneObject& dialog = box("Dialog", root, {100, 100, 400, 300});
  dialog.getComponent<UiRect>()->freesCursor = true;
  button("Ok", dialog, {150, 300, 100, 50});
  box("Hud", root, {0, 0, 100, 20});
  layOut();
  EXPECT_TRUE(layout.freesCursor());
  dialog.setActive(false);
  layOut();
  EXPECT_FALSE(layout.freesCursor()) << "a hidden dialog leaves the cursor to the game";
  dialog.setActive(true);
  root.getComponent<Canvas>()->setEnabled(false);
  layOut();
  EXPECT_FALSE(layout.freesCursor()) << "nor one whose canvas is off";
}

TEST_F(UiScene, ButtonColoursItsTargetImageByState) {
  SceneObject& root = canvas("Canvas");
  Button& b = button("Ok", root, {100, 100, 200, 100});
  Image& img = b.object().addComponent<Image>();
  b.targetGraphic = Handle<Image>(img);
  layOut();
  pointer.move(PointerEvents::kMouse, {150, 150});
  pointer.updateHover();
  b.applyColors();
  EXPECT_EQ(img.color, b.highlightedColor);
  pointer.down(PointerEvents::kMouse, {150, 150});
  b.applyColors();
  EXPECT_EQ(img.color, b.pressedColor);
  pointer.up(PointerEvents::kMouse, {150, 150});
  pointer.move(PointerEvents::kMouse, {900, 600});
  pointer.updateHover();
  b.applyColors();
  EXPECT_EQ(img.color, b.normalColor);
  b.interactable = false;
  b.applyColors();
  EXPECT_EQ(img.color, b.disabledColor);
}

TEST_F(UiScene, SliderFollowsTheDragAndRaisesValueChanged) {
  SceneObject& root = canvas("Canvas");
  Button& counter = button("Counter", root, {0, 600, 10, 10});  // counts onValueChanged
  SceneObject& so = box("Volume", root, {100, 300, 200, 20});
  Slider& s = so.addComponent<Slider>();
  s.value = 0;
  s.onValueChanged.add({counter.object().handle(), "Button", "click", {}});
  layOut();

  pointer.down(PointerEvents::kMouse, {150, 310});
  EXPECT_FLOAT_EQ(s.value, 0.25f);
  EXPECT_EQ(counter.clicks, 1);
  pointer.move(PointerEvents::kMouse, {250, 400});  // off the slider vertically still drags
  EXPECT_FLOAT_EQ(s.value, 0.75f);
  pointer.move(PointerEvents::kMouse, {900, 310});
  EXPECT_FLOAT_EQ(s.value, 1.0f);
  pointer.move(PointerEvents::kMouse, {950, 310});  // no change, no event
  EXPECT_EQ(counter.clicks, 3);
  pointer.up(PointerEvents::kMouse, {950, 310});
  pointer.move(PointerEvents::kMouse, {100, 310});  // released: moving does nothing
  EXPECT_FLOAT_EQ(s.value, 1.0f);

  s.interactable = false;
  pointer.down(PointerEvents::kMouse, {110, 310});
  EXPECT_FLOAT_EQ(s.value, 1.0f);
}

TEST_F(UiScene, GuiBoxesOfTheLastPassCoverTheCanvases) {
  SceneObject& root = canvas("Canvas");
  Button& b = button("Hud", root, {100, 100, 200, 100});
  layOut();
  GuiContext::install(&gui);
  gui.beginPass();
  gui::box({0, 0, 640, 360});
  click({150, 150});
  EXPECT_EQ(b.clicks, 0);
  gui.beginPass();  // the menu closed: nothing drawn
  click({150, 150});
  EXPECT_EQ(b.clicks, 1);
  GuiContext::install(nullptr);
}

// The stick's knob sits under the pressing finger, no further out than the stick's radius, and
// goes back to the centre on release.
TEST_F(UiScene, TheStickKnobFollowsThePointerWithinItsRadius) {
  registerTouchControls();
  SceneObject& root = canvas("Canvas");
  SceneObject& stickObject = box("Stick", root, {100, 300, 200, 200});
  TouchStick& stick = stickObject.addComponent<TouchStick>();
  stick.axisX = stick.axisY = "";
  UiRect& knob = *box("Knob", stickObject, {0, 0, 40, 40}).getComponent<UiRect>();
  stick.knob = Handle<UiRect>(knob);
  layOut();
  pointer.down(PointerEvents::kMouse, {250, 400});  // right of the centre, a quarter across
  EXPECT_NEAR(knob.anchorMin.x, 0.75f, 1e-4f);
  EXPECT_NEAR(knob.anchorMin.y, 0.5f, 1e-4f);
  EXPECT_EQ(knob.anchorMax, knob.anchorMin);
  pointer.move(PointerEvents::kMouse, {600, 400});  // far outside: held at the edge
  EXPECT_NEAR(knob.anchorMin.x, 1.0f, 1e-4f);
  pointer.up(PointerEvents::kMouse, {600, 400});
  EXPECT_EQ(knob.anchorMin, (Vec2{0.5f, 0.5f}));
}

// A button with no target graphic, and a held on-screen control, draw their state in their own
// image's colour.
TEST_F(UiScene, ButtonsWithoutATargetShadeTheirOwnImageByState) {
  registerTouchControls();
  SceneObject& root = canvas("Canvas");
  Button& b = button("Ok", root, {100, 100, 200, 100});
  const Color blue{0.2f, 0.4f, 0.6f, 1};
  layOut();
  EXPECT_EQ(shadeForState(b.object(), blue), blue);
  pointer.move(PointerEvents::kMouse, {150, 150});
  pointer.updateHover();
  Color hover = shadeForState(b.object(), blue);
  EXPECT_GT(hover.r, blue.r);
  EXPECT_GT(hover.b, blue.b);
  pointer.down(PointerEvents::kMouse, {150, 150});
  Color pressed = shadeForState(b.object(), blue);
  EXPECT_LT(pressed.r, blue.r);
  EXPECT_LT(pressed.b, blue.b);
  pointer.up(PointerEvents::kMouse, {150, 150});
  b.interactable = false;
  EXPECT_LT(shadeForState(b.object(), blue).a, 1.0f);

  TouchButton& fire = box("Fire", root, {400, 100, 100, 100}).addComponent<TouchButton>();
  fire.control = "";
  layOut();
  EXPECT_EQ(shadeForState(fire.object(), blue), blue);
  fire.held = true;
  EXPECT_LT(shadeForState(fire.object(), blue).g, blue.g);
}

}  // namespace
}  // namespace wf::test

namespace wf::test {
namespace {

// The frame's UI: canvases come and go with their switches (a nested canvas is part of its outer
// one), and the drawing phase's layout serves the next input phase unless the tree changed.
TEST_F(UiScene, FrameLayoutFollowsCanvasSwitchesAndIsReusedUntilTheTreeChanges) {
  PointerEvents pointers;
  UiSystem ui(world, pointers, {});
  SceneObject& hud = canvas("Hud");
  Button& fire = button("Fire", hud, {0, 0, 100, 100});
  SceneObject& inner = box("Inner", hud, {200, 0, 100, 100});
  inner.addComponent<Canvas>();
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& n : ui.layout().nodes())
      out.push_back(n.object->name());
    return out;
  };
  ui.beforeFrame();
  ui.render();
  EXPECT_EQ(names(), (std::vector<std::string>{"Hud", "Fire", "Inner"}));
  ui.afterFrame();
  EXPECT_EQ(ui.layout().nodes().size(), 3u) << "nothing changed: kept for the next input phase";

  hud.setActive(false);  // as the GUI pass or a destroy might, after the drawing phase
  ui.afterFrame();
  EXPECT_TRUE(ui.layout().nodes().empty());
  ui.beforeFrame();
  EXPECT_TRUE(ui.layout().nodes().empty());

  hud.setActive(true);
  SceneObject& popup = canvas("Popup", 5);
  Button& ok = button("Ok", popup, {0, 0, 100, 100});
  ui.beforeFrame();
  EXPECT_EQ(names(), (std::vector<std::string>{"Hud", "Fire", "Inner", "Popup", "Ok"}));
  ui.render();
  EXPECT_TRUE(ui.layout().find(fire.object()));
  EXPECT_TRUE(ui.layout().find(ok.object()));
  world.destroy(popup);
  world.endFrame();
  ui.afterFrame();
  ui.beforeFrame();
  EXPECT_EQ(names(), (std::vector<std::string>{"Hud", "Fire", "Inner"})) << "destroyed: gone";
}

}  // namespace
}  // namespace wf::test
