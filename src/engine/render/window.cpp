/*
 * Opens an SDL window with an OpenGL context and translates SDL's event queue into calls on a
 * WindowEvents sink. open() sets up SDL, the window and the context in that order, and Impl tears
 * them down in reverse. Keys, buttons and axes are passed on by name and unnamed ones are dropped,
 * while mouse and finger positions are converted to drawable pixels. After drawing, a frame can be
 * read back as top-first RGBA rows before present() swaps it away, and writePng() stores such
 * rows.
 */
#include "engine/render/window.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <map>

#include "engine/render/gl_api.h"

namespace wf {
namespace {

// SDL's scancode names are mostly the readable ones; a few read better spelled out.
std::string_view keyName(SDL_Scancode code) {
  // SDL returns an empty string for a scancode without a name, which pollEvents() then ignores.
  switch (code) {
    case SDL_SCANCODE_BACKSLASH:
      return "Backslash";
    case SDL_SCANCODE_LEFTBRACKET:
      return "[";
    case SDL_SCANCODE_RIGHTBRACKET:
      return "]";
    case SDL_SCANCODE_RETURN:
      return "Return";
    default:
      return SDL_GetScancodeName(code);
  }
}

// An empty name means the button is not reported; pollEvents() skips it.
std::string_view padButtonName(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return "Pad A";
    case SDL_CONTROLLER_BUTTON_B:
      return "Pad B";
    case SDL_CONTROLLER_BUTTON_X:
      return "Pad X";
    case SDL_CONTROLLER_BUTTON_Y:
      return "Pad Y";
    case SDL_CONTROLLER_BUTTON_BACK:
      return "Pad Back";
    case SDL_CONTROLLER_BUTTON_START:
      return "Pad Start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return "Pad Left Stick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return "Pad Right Stick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return "Pad Left Shoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return "Pad Right Shoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return "Pad Dpad Up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return "Pad Dpad Down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "Pad Dpad Left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "Pad Dpad Right";
    default:
      return {};
  }
}

std::string_view padAxisName(Uint8 axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return "Pad Left X";
    case SDL_CONTROLLER_AXIS_LEFTY:
      return "Pad Left Y";
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return "Pad Right X";
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return "Pad Right Y";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return "Pad Left Trigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return "Pad Right Trigger";
    default:
      return {};
  }
}

struct ControllerCloser {
  void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

}  // namespace

// Owns everything SDL gave the window. It is created only after SDL's subsystems have started, so
// its destructor's quit matches exactly one successful start.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Keyed by instance id, which is what the removal event carries.
  std::map<SDL_JoystickID, std::unique_ptr<SDL_GameController, ControllerCloser>> pads;

  ~Impl() {
    // Members are destroyed after this body has run, so without clearing here the controllers
    // would be closed after their subsystem had quit.
    pads.clear();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  }

  // Window coordinates to drawable pixels (they differ on high-DPI screens).
  void toDrawable(float& x, float& y) const {
    // A window 1280 wide with 2560 drawable pixels turns x = 100 into 200. The sizes start at 1
    // and the divisor is held at 1 or more, so nothing divides by zero.
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    x *= static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
    y *= static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
  }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Window::~Window() = default;

// On failure returns null with SDL's message in `error`; once Impl exists, its destructor undoes
// the steps already taken.
std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
  // The click that brings the window to the front is also delivered as a normal click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  // These attributes must be set before the window and context are created, as SDL reads them
  // then.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlContextMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlContextMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      kGlContextEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Desktop fullscreen keeps the desktop's resolution, so the drawable size can differ from the
  // requested width and height.
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!impl->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    error = std::string("cannot get an OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(impl->window, impl->context);
  // The swap interval applies to the current context, so this follows making it current.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

// Drains the whole queue and calls the sink directly from the loop, so events arrive in SDL's
// order.
void Window::pollEvents(WindowEvents& sink) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        sink.closeRequested();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) sink.focusChanged(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) sink.focusChanged(false);
        // Closing the last window makes SDL send a quit event as well, so a sink must accept
        // closeRequested() twice.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) sink.closeRequested();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Key repeats are dropped, so holding a key gives one press and one release.
        if (e.key.repeat) break;
        bool down = e.type == SDL_KEYDOWN;
        // Alt+Return and F11 switch between the window and the whole screen.
        if (down &&
            (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
             (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
          toggleFullscreen();
        }
        // The key is still reported after toggling fullscreen, so the sink sees F11 and Return
        // too.
        std::string_view name = keyName(e.key.keysym.scancode);
        if (!name.empty()) sink.inputChanged(name, down);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers come as touches
        // Relative motion stays in SDL's units; only the pointer position is scaled to drawable
        // pixels.
        sink.mouseMoved(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
        float x = static_cast<float>(e.motion.x), y = static_cast<float>(e.motion.y);
        impl_->toDrawable(x, y);
        sink.pointerMoved(0, x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // SDL numbers the buttons left 1, middle 2, right 3, so the middle one is named Mouse 3
        // and the right one Mouse 2.
        static constexpr std::array<std::string_view, 4> kNames = {"", "Mouse 1", "Mouse 3",
                                                                   "Mouse 2"};
        if (e.button.button >= 1 && e.button.button <= 3) {
          sink.inputChanged(kNames[e.button.button], down);
        }
        // The left button is both a named input and pointer 0; the other buttons never act as
        // pointers.
        if (e.button.button == SDL_BUTTON_LEFT) {
          float x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
          impl_->toDrawable(x, y);
          if (down) {
            sink.pointerDown(0, x, y);
          } else {
            sink.pointerUp(0, x, y);
          }
        }
        break;
      }
      case SDL_MOUSEWHEEL:
        sink.wheel(static_cast<float>(e.wheel.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Touch positions are 0..1 of the window.
        int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
        // Scaled straight to drawable pixels: 0.5 across 2560 pixels is 1280. The id is the
        // finger's low 16 bits plus 1, which keeps it clear of the mouse's pointer 0.
        float x = e.tfinger.x * static_cast<float>(drawableWidth());
        float y = e.tfinger.y * static_cast<float>(drawableHeight());
        if (e.type == SDL_FINGERDOWN) sink.pointerDown(id, x, y);
        if (e.type == SDL_FINGERMOTION) sink.pointerMoved(id, x, y);
        if (e.type == SDL_FINGERUP) sink.pointerUp(id, x, y);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, unlike in the removal event, so the instance id is
        // looked up once the controller is open. SDL also sends this event for controllers already
        // plugged in at the start.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
          SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
          impl_->pads[id].reset(c);
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        // Erasing the entry closes the controller; an id that was never stored changes nothing.
        impl_->pads.erase(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        std::string_view name = padButtonName(e.cbutton.button);
        if (!name.empty()) sink.inputChanged(name, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        std::string_view name = padAxisName(e.caxis.axis);
        if (!name.empty()) {
          // SDL's range is -32768 to 32767, so the lowest value divides to just below -1 and needs
          // the clamp.
          float v = static_cast<float>(e.caxis.value) / 32767.0f;
          sink.analogueChanged(name, std::clamp(v, -1.0f, 1.0f));
        }
        break;
      }
      default:
        break;
    }
  }
}

int Window::drawableWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}
int Window::drawableHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}

void Window::toggleFullscreen() {
  // Any of the flag's bits being set counts as fullscreen.
  bool full = SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(impl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Locking wins over `visible`: a locked cursor is hidden either way. Relative mode keeps motion
// coming when the cursor would have met the screen's edge.
void Window::setCursor(bool locked, bool visible) {
  SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(visible && !locked ? SDL_ENABLE : SDL_DISABLE);
}

// Reads the back buffer, whose contents are undefined after a swap, so this must run before
// present().
void Window::readPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
  width = drawableWidth();
  height = drawableHeight();
  rgba.resize(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // OpenGL's rows start at the bottom.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> tmp(row);
  // Swaps rows from the outside in through `tmp`: with 5 rows, 0 and 4 then 1 and 3 change places
  // and row 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = rgba.data() + row * y;
    std::uint8_t* b = rgba.data() + row * (height - 1 - y);
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    rgba[i] = 255;  // the picture is opaque whatever the blending left in alpha
}

// With vsync on, the swap may wait for the display.
void Window::present() {
  SDL_GL_SwapWindow(impl_->window);
}

std::string Window::rendererName() const {
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // glGetString can return null, for instance without a current context, and a null pointer must
  // not reach std::string.
  return std::string(r ? r : "?") + " / " + (v ? v : "?");
}

bool writePng(const std::string& file, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string& error) {
  // An empty picture is refused before the encoder runs. `rgba` must hold width * height * 4
  // bytes, as the rows are read with a stride of width * 4.
  if (width <= 0 || height <= 0 ||
      !stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write the screenshot to " + file;
    return false;
  }
  return true;
}

}  // namespace wf
