// UI drawing allocates nothing per frame once warmed up. The real menu and mission scenes run
// frame by frame in the engine's order; only the UI's share of each frame is counted: layout and
// pointer routing in the input phase, then layout, button colours, the canvases' draw lists, the
// GUI pass and the flattened draw data in the drawing phase. This binary replaces the global
// operator new and delete to count allocations (and hands Dear ImGui a counting allocator), so it
// lives apart from the other UI tests.
#include <cxxabi.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_system.h"
#include "mission/mission_world.h"

// ---- counting allocations ------------------------------------------------------------------

namespace {

// Only the test's thread counts, and only inside the UI's phases.
thread_local bool t_counting = false;
long g_allocations = 0;
// Where the first counted allocations came from, for the failure message.
constexpr int kTraceDepth = 20;
struct Trace {
  std::size_t bytes;
  int depth;
  std::array<void*, kTraceDepth> frames;
};
std::array<Trace, 4> g_traces;

void noteAllocation(std::size_t bytes) {
  if (!t_counting) return;
  t_counting = false;  // backtrace() must not count itself
  if (g_allocations < static_cast<long>(g_traces.size())) {
    Trace& t = g_traces[static_cast<std::size_t>(g_allocations)];
    t.bytes = bytes;
    t.depth = backtrace(t.frames.data(), kTraceDepth);
  }
  ++g_allocations;
  t_counting = true;
}

// Through malloc, so a sanitizer build still sees every block.
void* countedMalloc(std::size_t bytes) {
  noteAllocation(bytes);
  return std::malloc(bytes ? bytes : 1);
}
void* countedAligned(std::size_t bytes, std::align_val_t align) {
  noteAllocation(bytes);
  const auto a = static_cast<std::size_t>(align);
  return std::aligned_alloc(a, (bytes + a - 1) / a * a);
}
// Out of line: inlined into a delete, the compiler takes free() after new for a mismatch.
[[gnu::noinline]] void release(void* p) {
  std::free(p);
}

void* imguiAlloc(std::size_t bytes, void*) {
  return countedMalloc(bytes);
}
void imguiFree(void* p, void*) {
  release(p);
}
// Before anything of Dear ImGui's is made.
const bool g_imguiCounted = (ImGui::SetAllocatorFunctions(imguiAlloc, imguiFree), true);

// "module(mangled+0x12) [0x...]" -> the demangled function name, or the line as it is.
std::string frameName(const char* line) {
  std::string_view s(line);
  std::size_t open = s.find('('), plus = s.find('+', open);
  if (open == s.npos || plus == s.npos || plus == open + 1) return std::string(s);
  std::string mangled(s.substr(open + 1, plus - open - 1));
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
  return status == 0 ? name.get() : mangled;
}

std::string tracesText(long count) {
  std::string out;
  for (long i = 0; i < std::min(count, static_cast<long>(g_traces.size())); ++i) {
    const Trace& t = g_traces[static_cast<std::size_t>(i)];
    out += "allocation of " + std::to_string(t.bytes) + " bytes:\n";
    std::unique_ptr<char*, decltype(&std::free)> lines(backtrace_symbols(t.frames.data(), t.depth),
                                                       &std::free);
    for (int f = 0; lines && f < t.depth; ++f) {
      std::string name = frameName(lines.get()[f]);
      if (name.find("testing::") != std::string::npos) break;  // the test runner from here on
      out += "    " + name + "\n";
    }
  }
  return out;
}

}  // namespace

void* operator new(std::size_t bytes) {
  if (void* p = countedMalloc(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
  return operator new(bytes);
}
void* operator new(std::size_t bytes, std::align_val_t align) {
  if (void* p = countedAligned(bytes, align)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers (stable_sort) ask for these; they must pair with our delete.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return countedMalloc(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return countedMalloc(bytes);
}
void* operator new[](std::size_t bytes, std::align_val_t align) {
  return operator new(bytes, align);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}

// ---- the frames ----------------------------------------------------------------------------

namespace wf::test {
namespace {

constexpr Vec2 kScreen{1600, 720};  // a wide phone
constexpr gui::Rect kPanel{40, 40, 360, 200};
constexpr gui::Rect kResume{60, 90, 320, 60};
// The test's own widgets, where none of the scenes' targets lie: screen pixels, as the canvas
// reference height is the screen's.
constexpr ScreenRect kVolume{420, 300, 200, 30};
constexpr ScreenRect kDial{420, 350, 60, 60};

// Textures as the renderer hands them out.
class FakeTextures final : public SpriteTextures {
 public:
  UiTextureId createTexture(const std::uint8_t*, int, int) override { return ++created; }
  void destroyTexture(UiTextureId) override {}
  UiTextureId created = 0;
};

// A pause panel drawn in every GUI pass, the way a game component's onGui() draws one.
class GuiPanel : public Component {
 public:
  WF_COMPONENT_AS(GuiPanel, "UiAllocGuiPanel");
  void onGui() override {
    gui::box(kPanel, title);
    if (gui::button(kResume, "Resume")) ++resumes;
    gui::button({60, 160, 320, 60}, "Quit to the menu");
    gui::label({60, 230, 320, 20}, title);
  }
  std::string title = "Paused at wave 0000";  // past the small-string buffer
  int resumes = 0;
};

// What the volume slider's onValueChanged calls.
class VolumeListener : public Component {
 public:
  WF_COMPONENT_AS(VolumeListener, "UiAllocVolumeListener");
  WF_OP(changed);
  void changed() { ++changes; }
  int changes = 0;
};

// A scene to hold steady in: how to get there, and what the pointers and the changing text use.
struct SceneCase {
  const char* name;
  int mission;        // -1: the main menu
  const char* open;   // a button clicked during the warm-up (a panel to show), or null
  const char* hover;  // a button the mouse moves over and off again
  const char* hold;   // a target a finger presses, drags on and lets go of outside it
  const char* text;   // a text set to a new value of the same length every frame
  bool sprites;       // the scene draws sprite images
};

void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.name;
}

class UiAllocation : public MissionWorld, public ::testing::WithParamInterface<SceneCase> {
 protected:
  void SetUp() override {
    MissionWorld::SetUp();
    ClassRegistry::global().add<GuiPanel>();
    ClassRegistry::global().add<VolumeListener>();
    std::array<void*, 4> warm{};
    backtrace(warm.data(), 4);  // loads the unwinder now, not while counting
    ui_ = std::make_unique<UiSystem>(world(), pointers_,
                                     UiSystemOptions{true, WF_SOURCE_DIR "/content"});
    ui_->setScreenSize(kScreen);
    ui_->setTextures(&textures_);
  }
  void TearDown() override {
    ui_.reset();
    MissionWorld::TearDown();
  }

  void phase(bool count, const std::function<void()>& run) {
    t_counting = count;
    run();
    t_counting = false;
  }
  // One frame in the engine's order, the UI's phases counted when asked to.
  void frame(bool count = false) {
    World& w = world();
    w.beginFrame(kFrame);
    phase(count, [&] {
      ui_->beforeFrame();
      pointers_.dispatch();
    });
    w.runPhysics({});
    w.runStarts();
    w.runUpdates();
    w.runRoutines();
    w.runLateUpdates();
    phase(count, [&] {
      ui_->render();
      w.runGui();
      drawn_ = ui_->drawData();
    });
    w.endFrame();
    phase(count, [&] { ui_->afterFrame(); });
  }
  bool frameUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 60 * 60 && !done(); ++i)
      frame();
    return done();
  }
  Vec2 centreOf(const char* path) {
    SceneObject* o = find(path);
    std::optional<Vec2> at = o ? ui_->tapPoint(*o) : std::nullopt;
    EXPECT_TRUE(at) << path << " is not on a canvas";
    return at.value_or(Vec2{-1, -1});
  }
  void click(Vec2 at) {
    pointers_.pointerDown(PointerEvents::kMouse, at);
    frame();
    pointers_.pointerUp(PointerEvents::kMouse, at);
    frame();
  }
  // An image at a screen rectangle of a canvas.
  SceneObject& place(const char* name, SceneObject& parent, ScreenRect r) {
    SceneObject& o = world().createObject(name, &parent);
    UiRect& rect = o.addComponent<UiRect>();
    rect.anchorMin = rect.anchorMax = {0, 1};
    rect.offsetMin = {r.x, -r.bottom()};
    rect.offsetMax = {r.right(), -r.y};
    o.addComponent<Image>();
    return o;
  }
  // What the scenes lack, on a canvas over theirs: a slider that raises onValueChanged and a
  // radial fill; and a GUI panel.
  void addWidgets() {
    SceneObject& root = world().createObject("UiAllocCanvas");
    root.addComponent<Canvas>().sortingOrder = 100;
    volume_ = &place("Volume", root, kVolume).addComponent<Slider>();
    listener_ = &root.addComponent<VolumeListener>();
    volume_->onValueChanged.add({root.handle(), "UiAllocVolumeListener", "changed", {}});
    dial_ = place("Dial", root, kDial).getComponent<Image>();
    dial_->fillMethod = Image::kFillRadial;
    panel_ = &world().createObject("GuiPanel").addComponent<GuiPanel>();
  }

  PointerEvents pointers_;
  FakeTextures textures_;
  std::unique_ptr<UiSystem> ui_;
  UiDrawData drawn_;
  Slider* volume_ = nullptr;
  VolumeListener* listener_ = nullptr;
  Image* dial_ = nullptr;
  GuiPanel* panel_ = nullptr;
};

TEST(AllocationCounter, SeesOperatorNewAndImGui) {
  g_allocations = 0;
  t_counting = true;
  auto boxed = std::make_unique<std::string>(40, 'x');
  void* block = ImGui::MemAlloc(16);
  t_counting = false;
  ImGui::MemFree(block);
  EXPECT_EQ(g_allocations, 3) << tracesText(g_allocations);
}

// Steady state is the scene holding still while the player works it: the pointers press, hold,
// drag and let go; buttons go hovered, pressed and back; texts change to values of the same
// length (a counter or a timer: the strings keep their buffers); the GUI's buttons click, which
// only tells the caller. Not steady, and so left to the warm-up: a scene load, the first time a
// panel shows (new sprites are read, the draw lists reach a new size) and a canvas button's
// click, which runs game code that switches panels. The warm-up runs the counted frames' input
// three times over, so every buffer has reached its size.
TEST_P(UiAllocation, SteadyFramesAllocateNothing) {
  const SceneCase& c = GetParam();
  ASSERT_TRUE(world().loadSceneNow(0));
  ASSERT_TRUE(frameUntil([&] { return !shown(find("MenuCanvas/LoadingImage")->handle()); }));
  if (c.mission >= 0) {
    prefs_.setInt("SelectedLevel", c.mission);
    ASSERT_TRUE(world().loadSceneNow(1));
    // The loading screen and the cut-scene; the objective dialog then freezes the world until
    // its OK, and the on-screen controls show once it has closed.
    ASSERT_TRUE(frameUntil([] { return timeScale() == 0.0001f; }));
    gsh().OkB();
    ASSERT_TRUE(frameUntil([&] { return !shown(gsh().objDialoug); }));
  }
  if (c.open) click(centreOf(c.open));
  addWidgets();
  frame();
  Text* text = find(c.text) ? find(c.text)->getComponent<Text>() : nullptr;
  ASSERT_TRUE(text) << c.text;
  Button* hover = find(c.hover) ? find(c.hover)->getComponent<Button>() : nullptr;
  ASSERT_TRUE(hover) << c.hover;
  SceneObject* hold = find(c.hold);
  ASSERT_TRUE(hold) << c.hold;
  const Vec2 hoverAt = centreOf(c.hover), holdAt = centreOf(c.hold);
  const Vec2 away{kScreen.x - 5, kScreen.y - 5};
  constexpr int kMouse = PointerEvents::kMouse, kHold = PointerEvents::kFirstTouch,
                kTap = kHold + 1, kDrag = kHold + 2;

  // Twenty frames of input, over and over: a finger presses the held target, drags on it and
  // lets go outside it (no click); another drags the volume slider across; the mouse comes and
  // goes over a button and leaves the window; a third finger taps the GUI's Resume.
  auto input = [&](int i) {
    const int step = i % 20;
    const float x = static_cast<float>(step);
    if (step == 0) pointers_.pointerDown(kHold, holdAt);
    if (step > 0 && step < 8) pointers_.pointerMove(kHold, holdAt + Vec2{2 * x, x});
    if (step == 8) pointers_.pointerUp(kHold, away);
    if (step == 2) pointers_.pointerDown(kDrag, {kVolume.x, kVolume.centre().y});
    if (step > 2 && step < 12) pointers_.pointerMove(kDrag, {kVolume.x + 20 * x, kVolume.y});
    if (step == 12) pointers_.pointerUp(kDrag, {kVolume.right(), kVolume.y});
    if (step < 10) pointers_.pointerMove(kMouse, hoverAt);
    if (step == 10) pointers_.pointerMove(kMouse, away);
    if (step == 16) pointers_.pointerLeave(kMouse);  // out of the window and back
    if (step == 14) pointers_.pointerDown(kTap, kResume.centre());
    if (step == 15) pointers_.pointerUp(kTap, kResume.centre());
    dial_->fillAmount = volume_->normalizedValue();
    auto digits = [i](std::string& s) {
      std::to_chars(s.data() + s.size() - 4, s.data() + s.size(), 1000 + i % 9000);
    };
    digits(panel_->title);
    if (text->text.size() < 4) text->text = "0000";
    digits(text->text);
  };
  constexpr int kWarmUp = 60, kFrames = 100;
  for (int i = 0; i < kWarmUp; ++i) {
    input(i);
    frame();
  }
  const int resumes = panel_->resumes, changes = listener_->changes;
  bool hovered = false, held = false;
  g_allocations = 0;
  for (int i = kWarmUp; i < kWarmUp + kFrames; ++i) {
    input(i);
    frame(true);
    hovered = hovered || hover->hovered;
    if (auto* b = hold->getComponent<Button>()) held = held || b->pressed;
    if (auto* s = hold->getComponent<TouchStick>()) held = held || s->held;
  }
  EXPECT_EQ(g_allocations, 0) << tracesText(g_allocations);
  // The frames did the work they claim to.
  EXPECT_TRUE(hovered);
  EXPECT_TRUE(held);
  EXPECT_EQ(panel_->resumes - resumes, kFrames / 20);
  EXPECT_GE(listener_->changes - changes, kFrames / 20 * 9);
  EXPECT_GT(drawn_.vertices.size(), 400u);
  if (c.sprites) {
    EXPECT_GT(textures_.created, 1u) << "the font and the sprites";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, UiAllocation,
    ::testing::Values(SceneCase{"MainMenu", -1, nullptr, "MenuCanvas/MainMenu/PlayButton",
                                "MenuCanvas/MainMenu/GunsButton", "MenuCanvas/MainMenu/MMCoins",
                                false},
                      SceneCase{"Achievements", -1, "MenuCanvas/MainMenu/AchievementButton",
                                "MenuCanvas/Achievement/AchievementBack",
                                "MenuCanvas/Achievement/AchievementBack",
                                "MenuCanvas/Achievement/Achievement0/RankName", true},
                      // The second mission: the first has no cut-scene, and without one the
                      // on-screen controls never show.
                      SceneCase{"Gameplay", 1, nullptr, "GameplayCanvas/Controls/PauseButton",
                                "GameplayCanvas/Controls/MoveStick", "GameplayCanvas/TimerText",
                                false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace wf::test
