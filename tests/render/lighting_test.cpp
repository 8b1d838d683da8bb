// The renderer's light and cameras in a real window: the sun's shadow map darkens the ground
// behind a pillar, a cut-out material lets the ground show through its empty texels, and a
// weapon camera (own field of view, depth cleared) draws its layer over a wall that stands in
// front of it, while the main camera leaves that layer out. With the shadows switched off the
// same ground lies in the sun.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>

#include "support/game_run.h"

namespace wf::test {
namespace {

struct Rgb {
  int r, g, b;
};

// Runs the lighting fixture in a window with `extraArgs`; the screenshot's pixels, or the run's
// output in `output` when there are none.
struct FixtureRun {
  std::string skip, output;
  int exitCode = -1;
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

void runFixture(const std::string& extraArgs, FixtureRun& run) {
  if (!std::getenv("DISPLAY") && std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
    run.skip = "no display and xvfb-run is not installed (apt-get install xvfb)";
    return;
  }
  TempDir dir;
  const std::string fixtures = std::string(WF_SOURCE_DIR) + "/tests/fixtures/lighting";
  std::string display = std::getenv("DISPLAY") ? "" : "xvfb-run -a -s '-screen 0 1280x720x24' ";
  std::string cmd =
      display + "env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
      shellQuote(WF_GAME_EXE) + " --content " + shellQuote(fixtures) + " --data-dir " +
      shellQuote((dir / "data").string()) + " --frames 5 --screenshot " +
      shellQuote((dir / "out.png").string()) + " " + extraArgs + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    run.output.append(buffer, n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  int channels = 0;
  run.pixels.reset(stbi_load((dir / "out.png").c_str(), &run.width, &run.height, &channels, 3));
}

Rgb pixelAt(const FixtureRun& run, int x, int y) {
  const unsigned char* p = run.pixels.get() + (static_cast<std::size_t>(y) * run.width + x) * 3;
  return {p[0], p[1], p[2]};
}

class LightingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") && std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      skip_ = "no display and xvfb-run is not installed (apt-get install xvfb)";
      return;
    }
    dir_ = std::make_unique<TempDir>();
    const std::string fixtures = std::string(WF_SOURCE_DIR) + "/tests/fixtures/lighting";
    std::string display = std::getenv("DISPLAY") ? "" : "xvfb-run -a -s '-screen 0 1280x720x24' ";
    std::string cmd =
        display + "env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
        shellQuote(WF_GAME_EXE) + " --content " + shellQuote(fixtures) + " --data-dir " +
        shellQuote((*dir_ / "data").string()) + " --frames 5 --screenshot " +
        shellQuote((*dir_ / "out.png").string()) + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
      output_.append(buffer, n);
    int status = pclose(pipe);
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int channels = 0;
    pixels_.reset(stbi_load((*dir_ / "out.png").c_str(), &width_, &height_, &channels, 3));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_EQ(exitCode_, 0) << output_;
    ASSERT_TRUE(pixels_) << "no screenshot\n" << output_;
    ASSERT_EQ(width_, 1280);
    ASSERT_EQ(height_, 720);
  }

  static Rgb at(int x, int y) {
    const unsigned char* p = pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 3;
    return {p[0], p[1], p[2]};
  }

  static inline std::string skip_;
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::string output_;
  static inline int exitCode_ = -1;
  static inline int width_ = 0, height_ = 0;
  static inline std::unique_ptr<unsigned char, void (*)(void*)> pixels_{nullptr, stbi_image_free};
};

// The points sit well inside the shapes (computed from the fixture's camera); rasterizers differ
// a little at edges.
TEST_F(LightingTest, TheSunsShadowDarkensTheGroundBehindThePillarOnly) {
  Rgb shadowed = at(560, 349), lit = at(542, 420);
  EXPECT_LT(shadowed.r, 110) << "ground in the pillar's shadow: ambient light only";
  EXPECT_GT(lit.r, 230) << "ground in the sun beside it";
  EXPECT_GT(lit.g, 230);
}

TEST_F(LightingTest, ACutOutMaterialDrawsItsSolidTexelsAndShowsTheGroundThroughTheRest) {
  Rgb hole = at(804, 265), solid = at(869, 265);
  EXPECT_GT(hole.r, 230) << "the white ground behind the empty half";
  EXPECT_GT(hole.g, 230);
  EXPECT_GT(solid.g, solid.r + 25) << "the green solid half";
  EXPECT_GT(solid.g, solid.b + 25);
}

TEST(LightingWithoutShadows, TheGroundBehindThePillarLiesInTheSun) {
  FixtureRun run;
  runFixture("--shadows off", run);
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(run.pixels) << "no screenshot\n" << run.output;
  Rgb behind = pixelAt(run, 560, 349), beside = pixelAt(run, 542, 420);
  EXPECT_GT(behind.r, 230) << "no shadow where the pillar's fell";
  EXPECT_NEAR(behind.r, beside.r, 12);
}

TEST_F(LightingTest, TheWeaponCameraDrawsItsLayerOverTheWallInFrontOfIt) {
  Rgb held = at(887, 508), wall = at(796, 454);
  EXPECT_GT(held.b, held.r + 100) << "the held box, behind the wall in the world";
  EXPECT_GT(held.b, held.g + 100);
  EXPECT_LT(std::abs(wall.b - wall.r), 12) << "the wall where the main camera's view of the box "
                                              "would be: the main camera leaves its layer out";
  EXPECT_GT(wall.r, 40);
}

}  // namespace
}  // namespace wf::test
