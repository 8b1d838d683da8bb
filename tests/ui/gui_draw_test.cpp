// The GUI's once-per-press buttons, fill geometry in the built draw lists, and scripted taps
// taking the pointer's path.
#include <cmath>
#include <filesystem>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/runtime/engine.h"
#include "engine/runtime/input_script.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_system.h"
#include "support/game_run.h"
#include "ui_fixture.h"

namespace wf::test {
namespace {

constexpr gui::Rect kResume{100, 100, 200, 50};

TEST(Gui, ButtonIsTrueOncePerPressHoweverManyPassesRun) {
  GuiContext g;
  GuiContext::install(&g);
  auto frame = [&](auto&& input) {
    g.beginInput();
    input();
    int trues = 0;
    for (int pass = 0; pass < 3; ++pass) {  // layout and repaint passes
      g.beginPass();
      trues += gui::button(kResume, "Resume");
    }
    return trues;
  };
  const Vec2 in{150, 120}, out{600, 400};
  EXPECT_EQ(frame([&] { g.pointerDown(PointerEvents::kMouse, in); }), 0);
  EXPECT_EQ(g.look(kResume), GuiContext::Look::kPressed);
  EXPECT_EQ(frame([] {}), 0);
  EXPECT_EQ(frame([&] { g.pointerUp(PointerEvents::kMouse, in); }), 1);
  EXPECT_EQ(frame([] {}), 0);
  // Down and up within one frame still counts once.
  EXPECT_EQ(frame([&] {
              g.pointerDown(PointerEvents::kMouse, in);
              g.pointerUp(PointerEvents::kMouse, in);
            }),
            1);
  // Released outside, or pressed outside and released inside: nothing.
  EXPECT_EQ(frame([&] {
              g.pointerDown(PointerEvents::kMouse, in);
              g.pointerUp(PointerEvents::kMouse, out);
            }),
            0);
  EXPECT_EQ(frame([&] {
              g.pointerDown(PointerEvents::kMouse, out);
              g.pointerUp(PointerEvents::kMouse, in);
            }),
            0);
  EXPECT_EQ(g.look(kResume), GuiContext::Look::kHover);  // the mouse rests over it
  GuiContext::install(nullptr);
}

double triangleArea(const UiDrawData& d) {
  double area = 0;
  for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3) {
    const UiVertex& a = d.vertices[d.indices[i]];
    const UiVertex& b = d.vertices[d.indices[i + 1]];
    const UiVertex& c = d.vertices[d.indices[i + 2]];
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return area;
}

struct FillCase {
  int method;
  float amount;
  bool clockwise;
  double fraction;     // of the image's area that is drawn
  float centroidSide;  // sign of (centroid.x - centre.x): which side the pie grows on; 0 any
};

class FillGeometry : public UiScene, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillGeometry, DrawnTrianglesCoverTheFilledArea) {
  const FillCase& c = GetParam();
  SceneObject& root = canvas("Canvas");
  Image& img = box("Meter", root, {100, 100, 200, 100}).addComponent<Image>();
  img.fillMethod = c.method;
  img.fillAmount = c.amount;
  img.fillClockwise = c.clockwise;
  layOut();
  UiDrawer drawer({});
  drawer.buildCanvases(layout);
  UiDrawData d = drawer.drawData();
  EXPECT_NEAR(triangleArea(d), c.fraction * 200 * 100, 1.0);
  if (c.centroidSide != 0) {
    double sx = 0;
    for (const UiVertex& v : d.vertices)
      sx += v.x;
    EXPECT_GT((sx / static_cast<double>(d.vertices.size()) - 200) * c.centroidSide, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ui, FillGeometry,
                         ::testing::Values(FillCase{Image::kFillRadial, 0, true, 0, 0},
                                           FillCase{Image::kFillRadial, 0.25f, true, 0.25, 1},
                                           FillCase{Image::kFillRadial, 0.25f, false, 0.25, -1},
                                           FillCase{Image::kFillRadial, 0.5f, true, 0.5, 1},
                                           FillCase{Image::kFillRadial, 1, true, 1, 0},
                                           FillCase{Image::kFillHorizontal, 0.3f, true, 0.3, -1},
                                           FillCase{Image::kFillNone, 0.3f, true, 1, 0}));

TEST(RadialFill, QuarterStartsAtTheTopAndEndsAtTheRight) {
  FillFan fan = radialFill({0, 0, 200, 100}, 0.25f, true);
  ASSERT_EQ(fan.count, 4);  // centre, top middle, top-right corner, right middle
  EXPECT_EQ(fan.points[1], (Vec2{100, 0}));
  EXPECT_EQ(fan.points[2], (Vec2{200, 0}));
  EXPECT_NEAR(fan.points[3].x, 200, 1e-3);
  EXPECT_NEAR(fan.points[3].y, 50, 1e-3);
}

// Keeps what the drawer hands over, as a renderer would upload it.
class FakeTextures : public SpriteTextures {
 public:
  struct Made {
    int width, height;
    std::uint8_t firstRed;
  };
  UiTextureId createTexture(const std::uint8_t* rgba, int width, int height) override {
    made.push_back({width, height, rgba[0]});
    return made.size();
  }
  void destroyTexture(UiTextureId) override { ++destroyed; }
  std::vector<Made> made;
  int destroyed = 0;
};

TEST_F(UiScene, SpritesAndTextDrawWithTheTexturesHandedToTheRenderer) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "sprites");
  std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);  // opaque red
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    pixels[i] = pixels[i + 3] = 255;
  ASSERT_TRUE(stbi_write_png((dir.path() / "sprites/dot.png").c_str(), 4, 4, 4, pixels.data(), 16));

  SceneObject& root = canvas("Canvas");
  box("Dot", root, {0, 0, 64, 64}).addComponent<Image>().sprite.path = "sprites/dot.png";
  box("Missing", root, {0, 100, 64, 64}).addComponent<Image>().sprite.path = "sprites/none.png";
  box("Title", root, {0, 200, 400, 60}).addComponent<Text>().text = "Wildfront";
  layOut();
  FakeTextures textures;
  {
    UiDrawer drawer(dir.path());
    drawer.setTextures(&textures);
    ASSERT_EQ(textures.made.size(), 1u);  // the font atlas
    const UiTextureId font = 1;
    for (int frame = 0; frame < 2; ++frame)  // the sprite is read once
      drawer.buildCanvases(layout);
    ASSERT_EQ(textures.made.size(), 2u);
    EXPECT_EQ(textures.made[1].width, 4);
    EXPECT_EQ(textures.made[1].firstRed, 255);
    UiDrawData d = drawer.drawData();
    std::vector<UiTextureId> used;
    for (const UiDrawCommand& c : d.commands)
      used.push_back(c.texture);
    // The sprite, then the missing sprite as plain colour and the text, both on the atlas.
    EXPECT_EQ(used, (std::vector<UiTextureId>{2, font}));
    EXPECT_GT(d.commands.back().indexCount, 6u * 9);  // a quad and nine glyphs
  }
  EXPECT_EQ(textures.destroyed, 2);
}

// Counts its GUI button's presses.
class GuiProbe : public Component {
 public:
  WF_COMPONENT(GuiProbe);
  int presses = 0;
  void onGui() override { presses += gui::button(kResume, "Resume"); }
};

// A headless engine with the UI system, fed by a script and by the pointer queue.
class ScriptedTaps : public UiScene {
 protected:
  ScriptedTaps() { ClassRegistry::global().add<GuiProbe>(); }
  ~ScriptedTaps() override { engine.world().clearQuietly(); }

  void start(const char* events) {
    std::string error;
    ASSERT_TRUE(script.parse(Json::parse(events), error)) << error;
    engine.addSystem(scriptSystem);
    engine.ownSystem(std::make_unique<UiSystem>(engine));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      engine.runFrame(1.0f / 60);
  }
  void mouseClick(Vec2 at) {
    engine.pointers().pointerDown(PointerEvents::kMouse, at);
    frames(1);
    engine.pointers().pointerUp(PointerEvents::kMouse, at);
    frames(1);
  }

  Engine engine{EngineOptions{}};
  InputScript script;
  ScriptedInputSystem scriptSystem{engine, script};
};

TEST_F(ScriptedTaps, TapAndMouseClickOnAUiButtonTakeOnePath) {
  World& w = engine.world();
  SceneObject& root = w.createObject("Canvas");
  root.addComponent<Canvas>();
  SceneObject& okObject = w.createObject("Ok", &root);
  UiRect& r = okObject.addComponent<UiRect>();
  r.anchorMin = r.anchorMax = {0.5f, 0.5f};
  Button& ok = okObject.addComponent<Button>();
  // A panel that later covers the button: both kinds of press must stop at it.
  SceneObject& panel = w.createObject("Panel", &root);
  panel.addComponent<Image>();
  panel.setActive(false);
  start(R"({"events": [{"frame": 2, "tap": "Ok"}, {"frame": 8, "tap": "Ok"}]})");

  frames(4);
  EXPECT_EQ(ok.clicks, 1);
  mouseClick({640, 360});
  EXPECT_EQ(ok.clicks, 2);
  panel.setActive(true);
  frames(4);  // the second scripted tap lands on the panel
  mouseClick({640, 360});
  EXPECT_EQ(ok.clicks, 2);
  EXPECT_FALSE(engine.quitRequested());
}

TEST_F(ScriptedTaps, TapNamingNoObjectPressesTheGuiButtonWithThatText) {
  engine.world().createObject("Menu").addComponent<GuiProbe>();
  start(R"({"events": [{"frame": 3, "tap": "Resume"}, {"frame": 6, "tap": "Nothing"}]})");
  frames(5);
  auto* probe = engine.world().findObject("Menu")->getComponent<GuiProbe>();
  EXPECT_EQ(probe->presses, 1);
  mouseClick(kResume.centre());
  EXPECT_EQ(probe->presses, 2);
  frames(2);
  EXPECT_TRUE(engine.quitRequested());  // "Nothing" names neither an object nor a button
  EXPECT_EQ(probe->presses, 2);
}

}  // namespace
}  // namespace wf::test
