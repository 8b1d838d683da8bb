// The held weapon in the window: the weapon camera draws the raised rifle over the world at the
// lower right, and putting it away leaves the world there.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>

#include "support/testbed_screenshot.h"

namespace wf::test {
namespace {

Shot screenshot(const TempDir& dir, const std::string& name, const std::string& events) {
  return testbedScreenshot(dir, name, events, 240);
}

TEST(WeaponView, TheRaisedRifleCoversTheLowerRightAndTheHolsterClearsIt) {
  if (!std::getenv("DISPLAY") && std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no display and xvfb-run is not installed";
  TempDir dir;
  const std::string range =
      R"({"at": 0.5, "invoke": {"object": "Testbed", "component": "PlayerTestbed",
          "op": "placePlayerAt", "arg": "Range"}})";
  Shot raised = screenshot(dir, "raised", R"({"events": [)" + range + "]}");
  Shot holstered = screenshot(
      dir, "holstered",
      R"({"events": [)" + range + R"(, {"at": 2.5, "hold": "Holster Weapon", "for": 0.05}]})");
  ASSERT_TRUE(raised.pixels && holstered.pixels);
  ASSERT_EQ(raised.width, holstered.width);
  ASSERT_EQ(raised.height, holstered.height);
  // The band between the screen's centre and its lower edge, right of the centre, left of the
  // touch buttons: the rifle's receiver and stock sit there at the hip.
  int changed = 0, total = 0;
  for (int y = raised.height / 2 + 60; y < raised.height - 10; y += 4) {
    for (int x = raised.width / 2; x < raised.width / 2 + 130; x += 4) {
      const unsigned char* a = raised.pixels.get() + (y * raised.width + x) * 3;
      const unsigned char* b = holstered.pixels.get() + (y * holstered.width + x) * 3;
      int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
      changed += d > 60;
      ++total;
    }
  }
  EXPECT_GT(changed, total / 3) << changed << " of " << total << " samples differ";
}

}  // namespace
}  // namespace wf::test
