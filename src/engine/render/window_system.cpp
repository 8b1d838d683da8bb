#include "engine/render/window_system.h"

#include <chrono>
#include <ctime>

// The window drives the running engine (its input, pointers and world) frame by frame.
#include "engine/runtime/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/render/display_settings.h"
#include "engine/ui/ui_system.h"

namespace wf {
namespace {
// Set while the program starts (before main), for the profile's time since start.
const auto kProgramStart = std::chrono::steady_clock::now();
constexpr std::string_view kLinesKey = "F3";  // shows the physics debug lines
// Held, it frees a locked cursor, so the mouse can work the on-screen sticks and buttons.
constexpr std::string_view kFreeCursorKey = "Left Alt";
}  // namespace

WindowSystem::WindowSystem(Engine& engine, std::unique_ptr<Window> window)
    : engine_(engine), window_(std::move(window)), desktop_(engine.input()) {}

WindowSystem::~WindowSystem() {
  if (ui_) ui_->setTextures(nullptr);  // the UI's textures go with the GL context
  uiRenderer_.reset();
  renderer_.reset();
}

std::unique_ptr<WindowSystem> WindowSystem::open(Engine& engine, const WindowOptions& options,
                                                 std::string& error) {
  std::unique_ptr<Window> window = Window::open(options, error);
  if (!window) return nullptr;
  std::unique_ptr<WindowSystem> ws(new WindowSystem(engine, std::move(window)));
  ws->renderer_ = Renderer::create(error);
  if (!ws->renderer_) return nullptr;
  ws->uiRenderer_ = UiRenderer::create(error);
  if (!ws->uiRenderer_) return nullptr;
  return ws;
}

void WindowSystem::attachUi(UiSystem* ui) {
  ui_ = ui;
  if (!ui_) return;
  ui_->setTextures(uiRenderer_.get());
  width_ = window_->drawableWidth();
  height_ = window_->drawableHeight();
  ui_->setScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
}

void WindowSystem::beforeFrame() {
  window_->pollEvents(*this);
  desktop_.flush();
  int w = window_->drawableWidth(), h = window_->drawableHeight();
  if ((w != width_ || h != height_) && w > 0 && h > 0) {
    width_ = w;
    height_ = h;
    if (ui_) ui_->setScreenSize({static_cast<float>(w), static_cast<float>(h)});
  }
  const Input& input = engine_.input();
  bool freed = cursorFreed_ || (ui_ && ui_->layout().freesCursor());
  bool locked = input.cursorLocked() && !freed;
  bool visible = input.cursorVisible() || freed;
  if (locked != cursorLocked_ || visible != cursorVisible_) {
    cursorLocked_ = locked;
    cursorVisible_ = visible;
    window_->setCursor(cursorLocked_, cursorVisible_);
  }
}

void WindowSystem::render() {
  float scale = DisplaySettings::active().resolutionScale;
  scale = std::clamp(scale, DisplaySettings::kMinResolutionScale, 1.0f);
  if (scale < 1.0f) {
    int w = std::max(1, static_cast<int>(std::lround(width_ * scale)));
    int h = std::max(1, static_cast<int>(std::lround(height_ * scale)));
    if (scaled_.bind(w, h)) {
      renderer_->draw(w, h);
      scaled_.blitToWindow(width_, height_);
      return;
    }
  }
  renderer_->draw(width_, height_);
}

void WindowSystem::drawUi() {
  if (ui_) uiRenderer_->draw(ui_->drawData(), width_, height_);
}

void WindowSystem::present() {
  if (capture_) window_->readPixels(picture_, pictureWidth_, pictureHeight_);
  window_->present();
}

void WindowSystem::profileColumns(std::vector<std::string>& names) const {
  for (const char* n :
       {"draw_calls", "triangles", "instances", "shadow_draw_calls", "shadow_triangles", "culled",
        "process_cpu_us", "main_cpu_us", "since_start_us"})
    names.emplace_back(n);
}

void WindowSystem::profileValues(std::vector<long long>& values) const {
  const RenderStats& s = renderer_->stats();
  // The CPU time every thread of the run spent since the last row: with a software rasterizer
  // its threads' share is most of a frame's work, which the frame's wall time hides on a busy
  // machine.
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  long long cpu = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  long long spent = lastProcessCpuUs_ ? cpu - lastProcessCpuUs_ : 0;
  lastProcessCpuUs_ = cpu;
  // The game's own thread alone: a software rasterizer shades vertices and sorts triangles into
  // tiles there, one draw after another, before its threads share out the pixels.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  long long mainCpu = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  long long mainSpent = lastMainCpuUs_ ? mainCpu - lastMainCpuUs_ : 0;
  lastMainCpuUs_ = mainCpu;
  // Wall time from the program's start to this row: the first row's is how long the first
  // window frame took to come (window, content, first drawing).
  long long sinceStart = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - kProgramStart)
                             .count();
  values.insert(values.end(), {s.drawCalls, s.triangles, s.instances, s.shadowDrawCalls,
                               s.shadowTriangles, s.culled, spent, mainSpent, sinceStart});
}

bool WindowSystem::writeScreenshot(const std::string& file, std::string& error) const {
  if (picture_.empty()) {
    error = "no frame was drawn for the screenshot";
    return false;
  }
  return writePng(file, picture_, pictureWidth_, pictureHeight_, error);
}

void WindowSystem::focusChanged(bool focused) {
  if (!focused) {
    // Nothing stays held while another window has the keyboard.
    desktop_.releaseAll();
    cursorFreed_ = false;
    if (mouseDown_) {
      engine_.pointers().pointerLeave(PointerEvents::kMouse);
      mouseDown_ = false;
    }
  }
  engine_.changeFocus(focused);
}

void WindowSystem::inputChanged(std::string_view name, bool down) {
  if (down && name == kLinesKey) renderer_->setLinesShown(!renderer_->linesShown());
  if (name == kFreeCursorKey) cursorFreed_ = down;
  desktop_.press(name, down);
}

void WindowSystem::analogueChanged(std::string_view name, float value) {
  desktop_.analogue(name, value);
}

void WindowSystem::mouseMoved(float dx, float dy) {
  if (cursorLocked_) desktop_.mouseMotion(dx, dy);  // a free cursor points instead of looking
}

// A locked cursor is hidden and looks around: its button fires and presses nothing on screen.
void WindowSystem::pointerDown(int id, float x, float y) {
  if (id == PointerEvents::kMouse && cursorLocked_) return;
  if (id == PointerEvents::kMouse) mouseDown_ = true;
  engine_.pointers().pointerDown(id == 0 ? PointerEvents::kMouse : PointerEvents::kFirstTouch + id,
                                 {x, y});
}

void WindowSystem::pointerMoved(int id, float x, float y) {
  if (id == PointerEvents::kMouse && cursorLocked_ && !mouseDown_) return;
  engine_.pointers().pointerMove(id == 0 ? PointerEvents::kMouse : PointerEvents::kFirstTouch + id,
                                 {x, y});
}

void WindowSystem::pointerUp(int id, float x, float y) {
  if (id == PointerEvents::kMouse && !mouseDown_) return;
  if (id == PointerEvents::kMouse) mouseDown_ = false;
  engine_.pointers().pointerUp(id == 0 ? PointerEvents::kMouse : PointerEvents::kFirstTouch + id,
                               {x, y});
}

}  // namespace wf
