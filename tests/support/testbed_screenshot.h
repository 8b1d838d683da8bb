// The player test level as the window draws it: a run under a virtual display when none is
// set, read back as RGB pixels.
#pragma once

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/game_run.h"

namespace wf::test {

struct Shot {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
  const unsigned char* at(int x, int y) const { return pixels.get() + (y * width + x) * 3; }
};

// `script` is a whole input script; the picture is the window's after `frames` at 60 fps.
inline Shot testbedScreenshot(const TempDir& dir, const std::string& name,
                              const std::string& script, int frames) {
  dir.write(name + ".json", script);
  std::string prefix = std::getenv("DISPLAY") ? "" : "xvfb-run -a -s '-screen 0 1280x720x24' ";
  std::string content = std::string(WF_SOURCE_DIR) + "/content/testbed.json";
  std::string cmd = prefix + "env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 " +
                    shellQuote(WF_GAME_EXE) + " --content " + shellQuote(content) + " --input " +
                    shellQuote((dir / (name + ".json")).string()) + " --data-dir " +
                    shellQuote((dir / (name + "-data")).string()) + " --fps 60 --frames " +
                    std::to_string(frames) + " --screenshot " +
                    shellQuote((dir / (name + ".png")).string()) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  Shot s;
  int channels = 0;
  s.pixels.reset(stbi_load((dir / (name + ".png")).c_str(), &s.width, &s.height, &channels, 3));
  return s;
}

}  // namespace wf::test
