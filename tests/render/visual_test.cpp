// The window's picture: the real executable draws a scene of known colours and a UI panel under a
// virtual display with Mesa's software renderer; the test reads its screenshot and dump.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>

#include "support/game_run.h"

namespace wf::test {
namespace {

// Runs the game once for the whole suite on a fixed scene with a scripted tap, then lets each test
// inspect the results. SetUpTestSuite builds a shell command, collects its output and exit status,
// and loads the JSON dump and the screenshot into static members. SetUp then skips or fails each
// test before it touches a missing or wrongly sized picture. The tests compare single pixels with
// expected colours within a tolerance, and check the dumped button rectangle against the same
// picture.
struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
  Rgb at(int x, int y) const {
    // Rows are packed from the top with three bytes per pixel, which holds because the load below
    // forces three channels. Nothing checks bounds, so x and y must lie inside the picture.
    const unsigned char* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

// Rasterizers differ a little at edges and in blending; the points below sit well inside shapes.
constexpr int kTolerance = 12;

// Each channel is compared on its own and the limit is inclusive: for an expected blue of 128, 116
// to 140 pass.
bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
         std::abs(a.b - b.b) <= kTolerance;
}

// The result is pasted in front of the command, so it ends in a space. The virtual screen has the
// 1280x720 size that SetUp demands of the screenshot.
std::string displayPrefix() {
  if (std::getenv("DISPLAY")) return "";
  return "xvfb-run -a -s '-screen 0 1280x720x24' ";
}

class VisualTest : public ::testing::Test {
 protected:
  // A skip is only noted here and SetUp raises it for each test. If the pipe cannot be opened,
  // exitCode_ keeps its -1 and SetUp fails every test.
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") && std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      skip_ = "no display and xvfb-run is not installed (apt-get install xvfb)";
      return;
    }
    dir_ = std::make_unique<TempDir>();
    const std::string fixtures = std::string(WF_SOURCE_DIR) + "/tests/fixtures/visual";
    // The window's system libraries (the display connection, Mesa's drivers) keep a few blocks
    // to the end of the process; leak checks of the game's own code run in the other suites.
    std::string cmd = displayPrefix() +
                      "env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
                      shellQuote(WF_GAME_EXE) + " --content " + shellQuote(fixtures) + " --input " +
                      shellQuote(fixtures + "/tap.json") + " --data-dir " +
                      shellQuote((*dir_ / "data").string()) + " --frames 10 --screenshot " +
                      shellQuote((*dir_ / "out.png").string()) + " --dump " +
                      shellQuote((*dir_ / "d.json").string()) + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    // Reading to the end of the pipe before pclose keeps the game from blocking on a full pipe.
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
      output_.append(buffer, n);
    int status = pclose(pipe);
    // A run ended by a signal has no exit status and counts as -1, so it cannot pass for success.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(*dir_ / "d.json");
    // With exceptions turned off, a malformed dump gives a discarded value instead of throwing out
    // of the suite's setup.
    if (in) dump_.dump = nlohmann::json::parse(in, nullptr, false);
    int channels = 0;
    picture_.pixels.reset(
        stbi_load((*dir_ / "out.png").c_str(), &picture_.width, &picture_.height, &channels, 3));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_EQ(exitCode_, 0) << output_;
    ASSERT_TRUE(picture_.pixels) << "no screenshot\n" << output_;
    ASSERT_EQ(picture_.width, 1280);
    ASSERT_EQ(picture_.height, 720);
  }

  // The framework makes a new fixture object for each test, so the results of the single run have
  // to be static.
  static inline std::string skip_;
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::string output_;
  static inline int exitCode_ = -1;
  static inline GameRun dump_;
  static inline Picture picture_;
};

// The three radial samples lie 25 pixels to each side of (90, 150): upper right is filled, lower
// left and upper left are not. The two button samples lie 10 pixels to either side of its left
// edge at x = 160.
TEST_F(VisualTest, KnownColoursLandWhereTheSceneAndPanelPutThem) {
  const Rgb panel{26, 26, 128};
  struct Case {
    const char* what;
    int x, y;
    Rgb expected;
  } cases[] = {
      {"red box face, lit head-on", 430, 360, {255, 0, 0}},
      {"green box face", 850, 360, {0, 255, 0}},
      {"panel background", 30, 210, panel},
      {"radial fill: first quarter clockwise from the top is shown", 115, 125, {255, 255, 0}},
      {"radial fill: the rest is not", 65, 175, panel},
      {"radial fill: the quarter before the top is not", 65, 125, panel},
      {"button background", 170, 150, {255, 255, 255}},
      {"just left of the button", 150, 170, panel},
  };
  for (const Case& c : cases) {
    Rgb got = picture_.at(c.x, c.y);
    EXPECT_TRUE(near(got, c.expected)) << c.what << " at (" << c.x << ", " << c.y << "): got "
                                       << got.r << ", " << got.g << ", " << got.b;
  }
  // The sky above the boxes is blue, brighter in blue than in red.
  Rgb sky = picture_.at(640, 10);
  EXPECT_GT(sky.b, sky.r + 60);
}

TEST_F(VisualTest, TitleTextIsDrawnInsideThePanel) {
  int light = 0;
  for (int y = 30; y < 70; ++y) {
    for (int x = 30; x < 310; ++x) {
      Rgb p = picture_.at(x, y);
      // The comparison adds 0 or 1. The panel's own colour (26, 26, 128) fails all three limits,
      // so bare background adds nothing.
      light += p.r > 200 && p.g > 200 && p.b > 200;
    }
  }
  EXPECT_GT(light, 80) << "white title pixels";
}

TEST_F(VisualTest, ButtonRectangleMatchesThePictureAndTheScriptedTapClicksIt) {
  nlohmann::json min = dump_.field("Counter", "VisualCounter", "buttonMin");
  nlohmann::json size = dump_.field("Counter", "VisualCounter", "buttonSize");
  // The indexing below needs arrays, so a missing field ends the test here with the start of the
  // dump as a clue.
  ASSERT_TRUE(min.is_array() && size.is_array()) << dump_.dump.dump().substr(0, 400);
  EXPECT_NEAR(min[0].get<float>(), 160, 1);
  EXPECT_NEAR(min[1].get<float>(), 140, 1);
  EXPECT_NEAR(size[0].get<float>(), 140, 1);
  EXPECT_NEAR(size[1].get<float>(), 60, 1);
  // The picture's white button fills that rectangle.
  int x0 = min[0].get<int>(), y0 = min[1].get<int>();
  int x1 = x0 + size[0].get<int>(), y1 = y0 + size[1].get<int>();
  // With the expected rectangle, x runs from 160 to 300, so the samples at 162 and 297 are inside
  // and those at 157 and 302 outside. The margins of two or three pixels absorb the truncation to
  // int and blended edges.
  EXPECT_TRUE(near(picture_.at(x0 + 2, y0 + 2), {255, 255, 255}));
  EXPECT_TRUE(near(picture_.at(x1 - 3, y1 - 3), {255, 255, 255}));
  EXPECT_FALSE(near(picture_.at(x0 - 3, y0 + 2), {255, 255, 255}));
  EXPECT_FALSE(near(picture_.at(x1 + 2, y1 - 3), {255, 255, 255}));
  EXPECT_EQ(dump_.field("Counter", "VisualCounter", "count"), 1);
  EXPECT_EQ(dump_.field("Canvas/Panel/TapMe", "Button", "clicks"), 1);
}

}  // namespace
}  // namespace wf::test
