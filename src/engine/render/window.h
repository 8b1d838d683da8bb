// The desktop window: SDL2 with an OpenGL 3.3 core context, high-DPI aware and resizable. Device
// events come out as readable input names, so nothing past this file sees SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

struct WindowOptions {
  std::string title = "Wildfront";
  int width = 1280;
  int height = 720;
  bool vsync = true;
  bool fullscreen = false;
};

// What the window reports while its events are polled.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void closeRequested() {}
  virtual void focusChanged(bool /*focused*/) {}
  // Keys ("W", "Left Shift", "Escape", "F1"), mouse buttons ("Mouse 1".."Mouse 3") and
  // controller buttons ("Pad A", "Pad Dpad Up").
  virtual void inputChanged(std::string_view /*name*/, bool /*down*/) {}
  // Controller sticks ("Pad Left X", -1..1, down positive) and triggers (0..1).
  virtual void analogueChanged(std::string_view /*name*/, float /*value*/) {}
  virtual void mouseMoved(float /*dx*/, float /*dy*/) {}
  virtual void wheel(float /*clicks*/) {}
  // A pointer (the left mouse button, or a finger) in drawable pixels from the top left.
  virtual void pointerDown(int /*id*/, float /*x*/, float /*y*/) {}
  virtual void pointerMoved(int /*id*/, float /*x*/, float /*y*/) {}
  virtual void pointerUp(int /*id*/, float /*x*/, float /*y*/) {}
};

class Window {
 public:
  static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void pollEvents(WindowEvents& sink);
  // The size in pixels of what is drawn (larger than the window's size on high-DPI screens).
  int drawableWidth() const;
  int drawableHeight() const;
  void toggleFullscreen();
  void setCursor(bool locked, bool visible);
  // The frame just drawn, top row first, 4 bytes a pixel; read before present().
  void readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
  void present();
  std::string rendererName() const;

 private:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Writes RGBA rows (top first) as a PNG; false with `error` when the file cannot be written.
bool writePng(const std::string& file, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string& error);

}  // namespace wf
