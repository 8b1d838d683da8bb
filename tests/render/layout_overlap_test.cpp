// The HUD and the menus at three window sizes (a desktop window, a small one, a wide phone): the
// real executable runs each screen in a window under a virtual display, and the test reads the
// laid-out rectangles from its dump. No two things the player reads or presses may overlap, and
// every text must fit its rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "support/game_run.h"
#include "support/script_events.h"

namespace wf::test {
namespace {

using nlohmann::json;

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
  float right() const { return x + w; }
  float bottom() const { return y + h; }
};

// Overlap of more than half a pixel each way: shared edges are fine.
bool overlap(const Box& a, const Box& b) {
  float w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
  float h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
  return w > 0.5f && h > 0.5f;
}

std::string describe(const Box& b) {
  std::ostringstream s;
  s << "[" << b.x << ", " << b.y << " " << b.w << "x" << b.h << "]";
  return s.str();
}

const json* componentOf(const json& o, const std::string& type) {
  for (const json& c : o["components"]) {
    if (c["type"] == type && c["enabled"].get<bool>()) return &c;
  }
  return nullptr;
}

// DejaVu Sans: glyphs average about half the size in width; a line is 1.17 sizes high, and
// further lines follow one size apart.
constexpr float kCharWidth = 0.53f;
constexpr float kLineHeight = 1.17f;

// The box a text's glyphs take, placed in its rectangle by its alignment as the drawer does.
Box textExtent(const std::string& text, float size, int alignment, const Box& r) {
  std::size_t lines = 0, longest = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    ++lines;
    longest = std::max(longest, line.size());
  }
  float w = static_cast<float>(longest) * kCharWidth * size;
  float h = (static_cast<float>(lines) - 1 + kLineHeight) * size;
  int column = std::clamp(alignment, 0, 8) % 3, row = std::clamp(alignment, 0, 8) / 3;
  return {r.x + (r.w - w) * 0.5f * static_cast<float>(column),
          r.y + (r.h - h) * 0.5f * static_cast<float>(row), w, h};
}

struct Item {
  std::string path;
  Box box;     // what is drawn or pressed
  Box rect;    // the laid-out rectangle
  bool cover;  // an opaque panel: what it overlaps below it is hidden
  bool text;
  std::size_t order;  // drawing order
};

bool isAncestor(const std::string& a, const std::string& b) {
  return b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/';
}

std::string parentOf(const std::string& p) {
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? "" : p.substr(0, slash);
}

// A read-out and its drop shadow are drawn 2 px apart on purpose.
bool shadowPair(const std::string& a, const std::string& b) {
  return parentOf(a) == parentOf(b) && (a + " Shadow" == b || b + " Shadow" == a);
}

// What the player sees of a dump: texts, buttons and on-screen controls, and the opaque panels
// that hide what lies under them, in drawing order.
std::vector<Item> readScreen(const json& dump) {
  struct Root {
    std::string path;
    int sorting;
    std::size_t sequence;
  };
  std::vector<Root> roots;
  for (const json& o : dump["objects"]) {
    if (!o.contains("screenRect")) continue;
    const json* canvas = componentOf(o, "Canvas");
    if (!canvas) continue;
    std::string path = o["path"];
    bool nested = std::any_of(roots.begin(), roots.end(),
                              [&](const Root& r) { return isAncestor(r.path, path); });
    if (!nested) roots.push_back({path, canvas->at("fields")["sortingOrder"], roots.size()});
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Root& a, const Root& b) { return a.sorting < b.sorting; });
  std::vector<Item> items;
  for (const Root& root : roots) {
    for (const json& o : dump["objects"]) {
      std::string path = o["path"];
      if (!o.contains("screenRect") || (path != root.path && !isAncestor(root.path, path)))
        continue;
      const json& r = o["screenRect"];
      Box rect{r[0], r[1], r[2], r[3]};
      float scale = o["uiScale"];
      const json* img = componentOf(o, "Image");
      bool drawn = img && img->at("fields")["color"][3].get<float>() > 0.05f;
      // An invisible touch area (the look area behind the buttons) is background.
      bool pressable = drawn && (componentOf(o, "Button") || componentOf(o, "TouchButton") ||
                                 componentOf(o, "TouchStick"));
      if (const json* t = componentOf(o, "Text")) {
        const json& f = t->at("fields");
        std::string text = f["text"];
        if (!text.empty() && f["color"][3].get<float>() > 0.05f) {
          Box glyphs = textExtent(text, f["fontSize"].get<float>() * scale, f["alignment"], rect);
          items.push_back({path, glyphs, rect, false, true, items.size()});
        }
      }
      if (pressable) {
        items.push_back({path, rect, rect, false, false, items.size()});
      } else if (img) {
        bool opaque = img->at("fields")["color"][3].get<float>() >= 0.9f;
        // A panel holds other things or backs a tenth of the screen; smaller images are marks.
        const json& screen = dump.value("screen", json::array({1280, 720}));
        bool large = rect.w * rect.h >= 0.1f * screen[0].get<float>() * screen[1].get<float>();
        bool panel =
            large || std::any_of(dump["objects"].begin(), dump["objects"].end(),
                                 [&](const json& c) { return parentOf(c["path"]) == path; });
        if (opaque && panel) items.push_back({path, rect, rect, true, false, items.size()});
      }
    }
  }
  return items;
}

double luminance(const json& c) {
  auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
}

// A text drawn on a panel (its own backing image or the nearest enclosing one, at least half
// opaque) against that panel's colour; texts over the world have no panel to measure against.
std::optional<double> contrastOnPanel(const json& dump, const std::string& path,
                                      const json& color) {
  for (std::string up = path; !up.empty(); up = parentOf(up)) {
    for (const json& o : dump["objects"]) {
      if (o["path"] != up) continue;
      const json* img = componentOf(o, "Image");
      if (!img) break;
      if (img->at("fields")["color"][3].get<double>() < 0.5) break;
      double a = luminance(color), b = luminance(img->at("fields")["color"]);
      return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    }
  }
  return std::nullopt;
}

// Every overlap between two visible things, every text too big for its rectangle and every text
// that reads below 4.5:1 on its panel.
std::vector<std::string> layoutFaults(const json& dump) {
  std::vector<Item> items = readScreen(dump);
  auto hidden = [&](const Item& a) {
    return std::any_of(items.begin(), items.end(), [&](const Item& c) {
      return c.cover && c.order > a.order && !isAncestor(c.path, a.path) && overlap(c.box, a.box);
    });
  };
  std::vector<std::string> faults;
  for (const Item& a : items) {
    if (a.cover || hidden(a)) continue;
    if (a.text && (a.box.w > a.rect.w + 2 || a.box.h > a.rect.h + 2))
      faults.push_back(a.path + " does not fit its rectangle: text " + describe(a.box) + " in " +
                       describe(a.rect));
    if (a.text) {
      const json* o = nullptr;
      for (const json& c : dump["objects"])
        if (c["path"] == a.path) o = &c;
      const json& color = componentOf(*o, "Text")->at("fields")["color"];
      if (auto ratio = contrastOnPanel(dump, a.path, color); ratio && *ratio < 4.5)
        faults.push_back(a.path + " reads " + std::to_string(*ratio) + ":1 on its panel");
    }
    for (const Item& b : items) {
      if (b.order <= a.order || b.cover || hidden(b)) continue;
      if (isAncestor(a.path, b.path) || isAncestor(b.path, a.path) || shadowPair(a.path, b.path))
        continue;
      if (overlap(a.box, b.box))
        faults.push_back(a.path + " " + describe(a.box) + " overlaps " + b.path + " " +
                         describe(b.box));
    }
  }
  return faults;
}

struct Screen {
  const char* name;
  double seconds;  // the run ends, and is dumped, this long after it started
  std::vector<json> events;
  const char* mustShow;  // an object that has to be up at the end, or the run shows the wrong thing
};

const std::vector<json> kLevelZero = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0"),
                                      tap(5.7, "OkButton")};

std::vector<json> levelZeroThen(std::vector<json> more) {
  std::vector<json> events = kLevelZero;
  events.insert(events.end(), more.begin(), more.end());
  return events;
}

// Level 0 played to its complete screen: every objective dialog accepted, every enemy ended.
std::vector<json> levelZeroCompleted() {
  std::vector<json> events = {tap(2.2, "PlayButton"), tap(2.4, "LevelButton0")};
  auto die = [](double t, const std::string& path) {
    return invoke(t, path, "CharacterDamage", "ApplyDamage", 250);
  };
  for (double t = 6.0; t <= 13.01; t += 0.5)
    events.push_back(invoke(t, "GameplayController", "GameplayScript_Handler", "OkB"));
  for (int k = 0; k < 3; ++k)
    events.push_back(die(6.5, "Mission1/Enemies/Enemy" + std::to_string(k)));
  for (const char* crate : {"AmmoCrate0", "AmmoCrate1"})
    events.push_back(
        invoke(6.7, std::string("Mission1/Supplies/") + crate, "AmmoPickup", "PickUpItem"));
  events.push_back(invoke(6.75, "Mission1/Objectives/Gang/Gun3", "WeaponPickup", "PickUpItem"));
  for (int k = 0; k < 10; ++k)
    events.push_back(die(6.8, "Mission1/Objectives/Gang/Gang" + std::to_string(k)));
  events.push_back(die(7.0, "Mission1/WildPack/Wild0"));
  events.push_back(die(7.0, "Mission1/WildPack/Wild1"));
  return events;
}

const std::vector<Screen>& screens() {
  static const std::vector<Screen> list = {
      {"main menu", 2.5, {}, "MenuCanvas/MainMenu/PlayButton"},
      {"level list", 2.6, {tap(2.2, "PlayButton")}, "MenuCanvas/LevelSelection/LevelsParent"},
      {"settings over game settings",
       2.8,
       {tap(2.2, "SettingsButton"), tap(2.4, "MoreSettingsButton")},
       "MenuCanvas/SettingsDialog"},
      {"achievements", 2.6, {tap(2.2, "AchievementButton")}, "MenuCanvas/Achievement"},
      {"a locked mission tapped",
       2.8,
       {tap(2.2, "PlayButton"), tap(2.4, "LevelButton5")},
       "MenuCanvas/LevelSelection/LockedNotice"},
      {"quit dialog", 2.6, {at(2.2, {{"key", "Escape"}})}, "NativeDialog"},
      {"objective dialog", 5.6, levelZeroThen({}), "GameplayCanvas/ObjDialoug"},
      {"HUD with the countdown", 13.5, levelZeroThen({}), "Mission1/Countdown"},
      {"controls list", 13.5, levelZeroThen({at(13.0, {{"hold", "Help"}, {"for", 0}})}),
       "HelpCanvas/HelpPanel"},
      {"pause screen", 14.0, levelZeroThen({at(13.6, {{"key", "Escape"}})}),
       "GameplayCanvas/PauseScreen"},
      {"failed screen", 9.0,
       levelZeroThen(
           {invoke(6.0, "Mission1/Friends/Friend0", "CharacterDamage", "ApplyDamage", 250),
            invoke(6.0, "Mission1/Friends/Friend1", "CharacterDamage", "ApplyDamage", 250)}),
       "GameplayCanvas/FailedScreen"},
      {"complete screen with the rank banner", 16.0, levelZeroCompleted(),
       "AchievementBanner/Banner"},
  };
  return list;
}

std::string displayPrefix(int width, int height) {
  return "xvfb-run -a -s '-screen 0 " + std::to_string(width) + "x" + std::to_string(height) +
         "x24' ";
}

struct Size {
  int width, height;
};

class LayoutAtSize : public ::testing::TestWithParam<Size> {};

TEST_P(LayoutAtSize, NothingOverlapsOnAnyScreen) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb)";
  const Size size = GetParam();
  const std::string window = std::to_string(size.width) + "x" + std::to_string(size.height);
  for (const Screen& screen : screens()) {
    SCOPED_TRACE(std::string(screen.name) + " at " + window);
    TempDir dir;
    copyNavMeshes(navMeshSeed(), dir / "data/navcache");
    dir.write("input.json", json{{"events", screen.events}}.dump());
    // Twenty frames a second: the same screens in a third of the frames.
    std::string cmd = displayPrefix(size.width, size.height) +
                      "env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
                      shellQuote(WF_GAME_EXE) + " --window " + window + " --fps 20 --frames " +
                      std::to_string(static_cast<int>(screen.seconds * 20)) + " --data-dir " +
                      shellQuote((dir / "data").string()) + " --input " +
                      shellQuote((dir / "input.json").string()) + " --screenshot " +
                      shellQuote((dir / "shot.png").string()) + " --dump " +
                      shellQuote((dir / "dump.json").string()) +
                      // The screens as they are, without an interstitial over them.
                      " --service ads.primary.fill=false --service ads.video.fill=false"
                      " --service ads.homescreen.fill=false 2>&1";
    GameRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
      run.output.append(buffer, n);
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.output;
    ASSERT_TRUE(std::filesystem::exists(dir / "shot.png")) << run.output;
    std::ifstream in(dir / "dump.json");
    run.dump = json::parse(in, nullptr, false);
    ASSERT_FALSE(run.dump.is_discarded());
    ASSERT_EQ(run.dump["screen"], json::array({size.width, size.height}));
    const json* shown = run.object(screen.mustShow);
    ASSERT_TRUE(shown && (*shown)["activeInHierarchy"].get<bool>()) << screen.mustShow;
    for (const std::string& fault : layoutFaults(run.dump))
      ADD_FAILURE() << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutAtSize,
                         ::testing::Values(Size{1280, 720}, Size{800, 450}, Size{2400, 1080}),
                         [](const auto& param) {
                           return std::to_string(param.param.width) + "x" +
                                  std::to_string(param.param.height);
                         });

// The checker itself, on hand-made dumps: an overlap is found, a label inside its button, a
// shadow under its read-out and a text under an opaque panel are not.
TEST(LayoutFaults, FindOverlapsButNotLabelsShadowsOrCoveredThings) {
  auto text = [](const std::string& path, Box b, const std::string& s) {
    return json{{"path", path},
                {"screenRect", {b.x, b.y, b.w, b.h}},
                {"uiScale", 1.0},
                {"components",
                 {{{"type", "Text"},
                   {"enabled", true},
                   {"fields",
                    {{"text", s}, {"fontSize", 20}, {"alignment", 4}, {"color", {1, 1, 1, 1}}}}}}}};
  };
  auto withType = [](json o, const std::string& type, json fields = json::object()) {
    o["components"].push_back({{"type", type}, {"enabled", true}, {"fields", fields}});
    return o;
  };
  json canvas = withType({{"path", "C"},
                          {"screenRect", {0, 0, 1280, 720}},
                          {"uiScale", 1.0},
                          {"components", json::array()}},
                         "Canvas", {{"sortingOrder", 0}});
  json button = withType(withType(text("C/B", {100, 100, 200, 60}, ""), "Button"), "Image",
                         {{"color", {0.1, 0.1, 0.3, 1}}});
  json label = text("C/B/Label", {100, 100, 200, 60}, "Play");
  json clash = text("C/Coins", {200, 110, 200, 40}, "50 coins");
  json readout = text("C/Ammo", {600, 600, 200, 40}, "Ammo : 0 / 0");
  json shadow = text("C/Ammo Shadow", {602, 602, 200, 40}, "Ammo : 0 / 0");
  json tooLong = text("C/Long", {900, 300, 40, 30}, "far too long for its box");
  json panel =
      withType(text("C/Panel", {0, 400, 1280, 320}, ""), "Image", {{"color", {0, 0, 0, 1}}});
  json inPanel = text("C/Panel/Title", {500, 600, 300, 40}, "Paused");

  json dump = {{"objects", {canvas, button, label, clash, readout, shadow, tooLong}}};
  std::vector<std::string> faults = layoutFaults(dump);
  ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
  EXPECT_NE(faults[0].find("C/B [100"), std::string::npos) << faults[0];
  EXPECT_NE(faults[0].find("overlaps C/Coins"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("C/Long does not fit"), std::string::npos) << faults[1];

  // An opaque panel drawn later hides the read-outs; its own title overlaps nothing it covers.
  json covered = {{"objects", {canvas, readout, panel, inPanel}}};
  EXPECT_TRUE(layoutFaults(covered).empty()) << ::testing::PrintToString(layoutFaults(covered));
}

}  // namespace
}  // namespace wf::test
