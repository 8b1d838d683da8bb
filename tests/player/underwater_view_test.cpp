// Under water in the window: the view takes the water's colour and the gun is down out of sight;
// at the pool's edge the same band of the screen shows the rifle.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/testbed_screenshot.h"

namespace wf::test {
namespace {

// The test level at 150 frames after `events`, as the window draws it.
Shot screenshot(const TempDir& dir, const std::string& name, const std::string& events) {
  return testbedScreenshot(dir, name, R"({"events": [)" + events + "]}", 150);
}

std::string placeAt(const char* spot) {
  return std::string(R"({"at": 0.5, "invoke": {"object": "Testbed", "component": "PlayerTestbed",
          "op": "placePlayerAt", "arg": ")") +
         spot + R"("}})";
}

// Dark samples in the band right of the centre, under it: the rifle's receiver at the hip.
int darkInGunBand(const Shot& s, int& total) {
  int dark = 0;
  total = 0;
  for (int y = s.height / 2 + 60; y < s.height - 10; y += 4) {
    for (int x = s.width / 2; x < s.width / 2 + 130; x += 4) {
      const unsigned char* p = s.at(x, y);
      dark += std::max({p[0], p[1], p[2]}) < 60;
      ++total;
    }
  }
  return dark;
}

TEST(UnderwaterView, TheViewTakesTheWatersColourAndTheGunIsDown) {
  if (!std::getenv("DISPLAY") && std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no display and xvfb-run is not installed";
  TempDir dir;
  Shot edge = screenshot(dir, "edge", placeAt("WaterEdge"));
  Shot under = screenshot(dir, "under",
                          placeAt("DropWater") + R"(, {"at": 1.2, "hold": "Crouch", "for": 1.6})");
  ASSERT_TRUE(edge.pixels && under.pixels);
  int total = 0;
  int edgeDark = darkInGunBand(edge, total);
  int underDark = darkInGunBand(under, total);
  EXPECT_GT(edgeDark, total / 10) << "the rifle at the hip by the pool";
  EXPECT_LT(underDark, total / 100)
      << "the gun lowered under water: " << underDark << " of " << total;
  // The middle of the view, clear of the touch controls: blue-green, as the fog colour.
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = under.height / 4; y < under.height / 2; y += 8) {
    for (int x = under.width / 4; x < under.width * 3 / 4; x += 8) {
      const unsigned char* p = under.at(x, y);
      r += p[0], g += p[1], b += p[2], ++n;
    }
  }
  EXPECT_GT(b, r * 3 / 2) << "mean " << r / n << " " << g / n << " " << b / n;
  EXPECT_GT(g, r * 3 / 2) << "mean " << r / n << " " << g / n << " " << b / n;
}

}  // namespace
}  // namespace wf::test
