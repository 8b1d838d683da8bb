// The window in the frame. In the input phase it polls the window's events into the input server
// (keys, mouse, game controllers through the desktop bindings; pointers into the UI's queue);
// in the drawing phase it draws the scene; after the GUI pass it draws the UI over it (the
// profile's ui_draw column), then keeps the picture when a screenshot is wanted and shows it
// (the swap column). Focus loss and regain reach every
// component's focus hook; a minimised window pauses nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/input/desktop_bindings.h"
#include "engine/render/renderer.h"
#include "engine/render/scaled_target.h"
#include "engine/render/ui_renderer.h"
#include "engine/render/window.h"

namespace wf {

class Engine;

class UiSystem;

class WindowSystem final : public EngineSystem, private WindowEvents {
 public:
  // Null with `error` when no window or no OpenGL 3.3 core context can be had.
  static std::unique_ptr<WindowSystem> open(Engine& engine, const WindowOptions& options,
                                            std::string& error);
  ~WindowSystem() override;

  // The UI system whose screen size, pointers and draw data the window serves.
  void attachUi(UiSystem* ui);
  Renderer& renderer() { return *renderer_; }
  Window& window() { return *window_; }

  // The window was closed (or the system asked to quit).
  bool windowClosed() const { return closed_; }
  // Keep a copy of every frame's picture from now on (for --screenshot).
  void setCapture(bool capture) { capture_ = capture; }
  bool writeScreenshot(const std::string& file, std::string& error) const;

  // ---- EngineSystem ----
  void beforeFrame() override;
  void render() override;
  void drawUi() override;
  void present() override;
  void profileColumns(std::vector<std::string>& names) const override;
  void profileValues(std::vector<long long>& values) const override;

 private:
  WindowSystem(Engine& engine, std::unique_ptr<Window> window);
  // ---- WindowEvents ----
  void closeRequested() override { closed_ = true; }
  void focusChanged(bool focused) override;
  void inputChanged(std::string_view name, bool down) override;
  void analogueChanged(std::string_view name, float value) override;
  void mouseMoved(float dx, float dy) override;
  void wheel(float clicks) override { desktop_.mouseWheel(clicks); }
  void pointerDown(int id, float x, float y) override;
  void pointerMoved(int id, float x, float y) override;
  void pointerUp(int id, float x, float y) override;

  Engine& engine_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<UiRenderer> uiRenderer_;
  ScaledTarget scaled_;  // the 3D view below full resolution
  UiSystem* ui_ = nullptr;
  DesktopInput desktop_;
  bool closed_ = false;
  mutable long long lastProcessCpuUs_ = 0;  // for the profile's CPU column
  mutable long long lastMainCpuUs_ = 0;
  bool capture_ = false;
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;
  bool mouseDown_ = false;
  bool cursorFreed_ = false;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> picture_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
};

}  // namespace wf
