// The immediate-mode GUI that components call from onGui(): boxes, labels and buttons at pixel
// rectangles (origin top-left), drawn over the canvases. A button reports its press once, on the
// release over it, however many GUI passes run in that frame. Headless, the same calls lay out
// and press; nothing is drawn.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/screen_rect.h"

namespace wf {

class UiDrawer;

namespace gui {

using Rect = ScreenRect;

struct Style {
  int fontSize = 14;
  Color normalText{1, 1, 1, 1};
  Color hoverText{1, 1, 1, 1};
  Color pressedText{1, 1, 1, 1};
  Color background{0, 0, 0, 0};  // hover and pressed shades are derived from it
  int alignment = 4;             // 0..8: upper-left to lower-right, 4 centre
};

// The skin's styles.
Style boxStyle();
Style buttonStyle();
Style labelStyle();

void box(const Rect& rect, std::string_view text = {}, const Style& style = boxStyle());
void label(const Rect& rect, std::string_view text, const Style& style = labelStyle());
// True once per press: on the frame the pointer that pressed inside the rectangle is released
// inside it.
bool button(const Rect& rect, std::string_view text, const Style& style = buttonStyle());

// Multiplies every colour drawn after it in this pass; white again at the start of each pass.
void setTint(Color tint);
Color tint();

float screenWidth();
float screenHeight();

}  // namespace gui

// The GUI's state between passes: the pointers, this frame's releases, and what the last pass
// drew (so the pointer routing knows what the GUI covers and a scripted tap can find a button).
class GuiContext {
 public:
  // The installed context, or a quiet default one (virtual screen, no pointer).
  static GuiContext& current();
  static void install(GuiContext* context);

  void setScreenSize(Vec2 size) { screen_ = size; }
  Vec2 screenSize() const { return screen_; }
  void setDrawer(UiDrawer* drawer) { drawer_ = drawer; }

  // ---- pointer input, once per frame from the UI system ----
  void beginInput();  // a new frame: last frame's releases are gone
  void pointerDown(int pointer, Vec2 at);
  void pointerMove(int pointer, Vec2 at);
  void pointerUp(int pointer, Vec2 at);
  void pointerLeave(int pointer);

  // ---- passes ----
  // Forgets what the previous pass drew and recorded; the tint goes back to white.
  void beginPass();
  // A box or button of the last pass lies under the point: the canvases below do not get it.
  bool covers(Vec2 at) const;
  std::optional<Vec2> buttonCentre(std::string_view text) const;

  // ---- used by the gui:: calls ----
  enum class Look { kNormal, kHover, kPressed };
  void record(const ScreenRect& rect, std::string_view text, bool isButton);
  Look look(const ScreenRect& rect) const;
  bool takeClick(const ScreenRect& rect);
  void draw(const ScreenRect& rect, std::string_view text, const gui::Style& style, Look look,
            bool background);
  Color tint() const { return tint_; }
  void setTint(Color c) { tint_ = c; }

 private:
  struct Pointer {
    int id;
    bool down;
    Vec2 start;  // where it went down
    Vec2 at;
  };
  struct Release {
    Vec2 start;
    Vec2 end;
    bool taken;
  };
  struct Drawn {
    ScreenRect rect;
    std::string text;
    bool isButton;
  };
  Pointer* find(int pointer);

  Vec2 screen_{1280, 720};
  UiDrawer* drawer_ = nullptr;
  Color tint_{1, 1, 1, 1};
  std::vector<Pointer> pointers_;
  std::vector<Release> releases_;
  std::vector<Drawn> drawn_;  // the first drawnCount_ entries are this pass's; kept for reuse
  std::size_t drawnCount_ = 0;
};

}  // namespace wf
