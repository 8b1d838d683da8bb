// Starting a window run: without a display the game and ./play say what to do instead and stop
// with status 2; on a display without a sound device one plain line says the sound is off.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/game_run.h"

namespace wf::test {
namespace {

struct Output {
  int exitCode = -1;
  std::string text;
};

Output run(const std::string& cmd) {
  Output out;
  FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.text.append(buffer, n);
  int status = pclose(pipe);
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(WindowStart, WithoutADisplayTheGameAndPlaySuggestHeadlessOrAVirtualDisplay) {
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";
  TempDir data;
  for (const std::string& cmd :
       {noDisplay + shellQuote(WF_GAME_EXE) + " --frames 5 --data-dir " +
            shellQuote(data.path().string()),
        noDisplay + shellQuote(std::string(WF_SOURCE_DIR) + "/play") + " --frames 5"}) {
    Output out = run(cmd);
    EXPECT_EQ(out.exitCode, 2) << cmd << "\n" << out.text;
    EXPECT_NE(out.text.find("no display"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("--headless"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("xvfb-run"), std::string::npos) << out.text;
  }
  // Headless needs no display.
  EXPECT_EQ(run(noDisplay + shellQuote(WF_GAME_EXE) + " --headless --frames 5 --data-dir " +
                shellQuote(data.path().string()))
                .exitCode,
            0);
}

TEST(WindowStart, NoSoundDeviceIsOnePlainLine) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb)";
  if (std::system("ls /dev/snd/pcm* >/dev/null 2>&1") == 0)
    GTEST_SKIP() << "this machine has a sound card";
  TempDir data;
  Output out =
      // The desktop's bus library keeps a buffer for the process's life; not ours to free.
      run("env -u PULSE_SERVER -u XDG_RUNTIME_DIR LIBGL_ALWAYS_SOFTWARE=1 "
          "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 "
          "xvfb-run -a -s '-screen 0 1280x720x24' " +
          shellQuote(WF_GAME_EXE) + " --frames 5 --data-dir " + shellQuote(data.path().string()) +
          " --log " + shellQuote((data / "log.txt").string()));
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_EQ(count(out.text, "no audio device: sound is off"), 1u) << out.text;
  EXPECT_EQ(count(out.text, "ALSA"), 0u) << out.text;
  EXPECT_EQ(count(out.text, "AL lib"), 0u) << out.text;
  std::ifstream log(data / "log.txt");
  std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("audio: no audio device: sound is off"), std::string::npos) << all;
  EXPECT_EQ(all.find("audio: audio:"), std::string::npos) << all;
}

}  // namespace
}  // namespace wf::test
