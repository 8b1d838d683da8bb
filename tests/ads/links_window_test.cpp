// Links in a window run go to the desktop's opener, started directly with the link as its one
// argument; anything but a plain http(s) link is refused and recorded. A stand-in opener on the
// PATH writes down what it was given.
#include <fstream>

#include "support/game_run.h"

namespace wf::test {
namespace {

using nlohmann::json;

TEST(LinksInAWindow, TheDesktopsOpenerGetsEachLinkAsItsOneArgument) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb)";
  TempDir dir;
  dir.write("bin/xdg-open",
            "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
  std::filesystem::permissions(dir / "bin/xdg-open", std::filesystem::perms::owner_all);
  auto open = [](int frame, const std::string& url) {
    return json{
        {"frame", frame},
        {"invoke",
         {{"object", "AdsManager"}, {"component", "AdsManager"}, {"op", "openURL"}, {"arg", url}}}};
  };
  json script = {{"events",
                  {open(5, "https://wildfront.example/privacy?a=1&b=2"),
                   open(6, "https://x.example/$(touch pwned)"), open(7, "file:///etc/passwd")}}};
  dir.write("input.json", script.dump());
  std::string cmd = "PATH=" + shellQuote((dir / "bin").string()) + ":\"$PATH\" " +
                    // The desktop libraries keep buffers for the process's life; the headless
                    // runs check for leaks.
                    "xvfb-run -a -s '-screen 0 1280x720x24' env LIBGL_ALWAYS_SOFTWARE=1 "
                    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
                    shellQuote(WF_GAME_EXE) + " --fps 60 --frames 40 --data-dir " +
                    shellQuote((dir / "data").string()) + " --input " +
                    shellQuote((dir / "input.json").string()) +
                    " --service location.enabled=false >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "bin/opened");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all, "1|https://wildfront.example/privacy?a=1&b=2\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  std::ifstream journal(dir / "data/services.jsonl");
  int opened = 0, refused = 0;
  for (std::string line; std::getline(journal, line);) {
    json j = json::parse(line);
    if (j["service"] != "links") continue;
    opened += j["call"] == "open" && j["opener"] == "xdg-open";
    refused += j["call"] == "refused";
  }
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(refused, 2);
}

}  // namespace
}  // namespace wf::test
