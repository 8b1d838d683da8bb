/*
 * Turns pointer events into button presses and GUI draw calls. Input comes first in a frame:
 * beginInput() drops the old releases, then the pointer calls move the pointers and queue a
 * release for each press that ends. Each pass starts with beginPass(), after which the gui:: calls
 * record their rectangles, pick a look from the pointers and consume releases. Releases outlive a
 * pass, so a click taken in one pass is not reported by the next. The recorded rectangles also
 * stay until the next beginPass(), which lets covers() and buttonCentre() answer between passes.
 */
#include "engine/ui/gui.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_draw.h"

namespace wf {
namespace {

GuiContext* g_installed = nullptr;

// Built on first use, so the gui:: calls work with nothing installed.
GuiContext& fallback() {
  static GuiContext quiet;
  return quiet;
}

Color operator*(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
// Alpha is kept, so hover and press change brightness but not transparency: a 0.3 grey becomes
// 0.375 at factor 1.25 and 0.225 at 0.75.
Color shade(Color c, float f) {
  return {clamp01(c.r * f), clamp01(c.g * f), clamp01(c.b * f), c.a};
}

}  // namespace

GuiContext& GuiContext::current() {
  return g_installed ? *g_installed : fallback();
}

void GuiContext::install(GuiContext* context) {
  g_installed = context;
}

// The result points into pointers_, so it is good only until an entry is added or erased.
GuiContext::Pointer* GuiContext::find(int pointer) {
  for (Pointer& p : pointers_) {
    if (p.id == pointer) return &p;
  }
  return nullptr;
}

void GuiContext::beginInput() {
  releases_.clear();
}

void GuiContext::pointerDown(int pointer, Vec2 at) {
  Pointer* p = find(pointer);
  if (!p) {
    pointers_.push_back({pointer, false, at, at});
    p = &pointers_.back();
  }
  p->down = true;
  // start stays put while moves change only at; look() and the release need both ends of the
  // press.
  p->start = p->at = at;
}

void GuiContext::pointerMove(int pointer, Vec2 at) {
  if (Pointer* p = find(pointer)) {
    p->at = at;
  } else if (pointer == PointerEvents::kMouse) {
    pointers_.push_back({pointer, false, at, at});  // the mouse hovers without a press
  }
}

void GuiContext::pointerUp(int pointer, Vec2 at) {
  Pointer* p = find(pointer);
  // A release without a press queues nothing, so a pointer that is merely hovering cannot click.
  if (!p || !p->down) return;
  releases_.push_back({p->start, at, false});
  p->down = false;
  p->at = at;
  // Touches and scripted taps end with the release; only the mouse keeps hovering.
  if (pointer != PointerEvents::kMouse) pointerLeave(pointer);
}

void GuiContext::pointerLeave(int pointer) {
  std::erase_if(pointers_, [&](const Pointer& p) { return p.id == pointer; });
}

void GuiContext::beginPass() {
  // Only the count is reset; the old entries stay allocated, and record() overwrites them.
  drawnCount_ = 0;
  tint_ = {1, 1, 1, 1};
  if (drawer_) drawer_->beginGui();
}

// Labels are not recorded, so a point over a label alone is not covered.
bool GuiContext::covers(Vec2 at) const {
  for (std::size_t i = 0; i < drawnCount_; ++i) {
    if (drawn_[i].rect.contains(at)) return true;
  }
  return false;
}

std::optional<Vec2> GuiContext::buttonCentre(std::string_view text) const {
  // The last one drawn is on top.
  for (std::size_t i = drawnCount_; i-- > 0;) {
    if (drawn_[i].isButton && drawn_[i].text == text) return drawn_[i].rect.centre();
  }
  return std::nullopt;
}

void GuiContext::record(const ScreenRect& rect, std::string_view text, bool isButton) {
  if (drawnCount_ == drawn_.size()) drawn_.emplace_back();
  Drawn& d = drawn_[drawnCount_++];
  d.rect = rect;
  d.text.assign(text);  // reuses the entry's buffer
  d.isButton = isButton;
}

// Pressed needs both the press point and the current point inside, so dragging off a button drops
// the look and dragging back restores it. Hover is only noted while the loop runs, because a later
// pointer may be pressing the same rectangle.
GuiContext::Look GuiContext::look(const ScreenRect& rect) const {
  bool hover = false;
  for (const Pointer& p : pointers_) {
    if (p.down && rect.contains(p.start) && rect.contains(p.at)) return Look::kPressed;
    if (!p.down && rect.contains(p.at)) hover = true;
  }
  return hover ? Look::kHover : Look::kNormal;
}

bool GuiContext::takeClick(const ScreenRect& rect) {
  for (Release& r : releases_) {
    if (!r.taken && rect.contains(r.start) && rect.contains(r.end)) {
      // Stays set until beginInput(), which keeps a second pass in the same frame from reporting
      // this release again.
      r.taken = true;
      return true;
    }
  }
  return false;
}

void GuiContext::draw(const ScreenRect& rect, std::string_view text, const gui::Style& style,
                      Look look, bool background) {
  if (!drawer_) return;
  if (background) {
    float f = look == Look::kHover ? 1.25f : look == Look::kPressed ? 0.75f : 1.0f;
    drawer_->guiRect(rect, shade(style.background, f) * tint_);
  }
  Color textColor = look == Look::kHover     ? style.hoverText
                    : look == Look::kPressed ? style.pressedText
                                             : style.normalText;
  drawer_->guiText(rect, text, static_cast<float>(style.fontSize), textColor * tint_,
                   style.alignment);
}

namespace gui {

Style boxStyle() {
  Style s;
  s.background = {0.1f, 0.1f, 0.1f, 0.75f};
  s.alignment = 1;
  return s;
}

Style buttonStyle() {
  Style s;
  s.background = {0.3f, 0.3f, 0.3f, 0.9f};
  return s;
}

Style labelStyle() {
  Style s;
  s.alignment = 0;
  return s;
}

void box(const Rect& rect, std::string_view text, const Style& style) {
  GuiContext& g = GuiContext::current();
  g.record(rect, text, false);
  g.draw(rect, text, style, GuiContext::Look::kNormal, true);
}

void label(const Rect& rect, std::string_view text, const Style& style) {
  GuiContext::current().draw(rect, text, style, GuiContext::Look::kNormal, false);
}

bool button(const Rect& rect, std::string_view text, const Style& style) {
  GuiContext& g = GuiContext::current();
  // Recorded with or without a drawer, so a scripted tap can find the button headless too.
  g.record(rect, text, true);
  bool clicked = g.takeClick(rect);
  g.draw(rect, text, style, g.look(rect), true);
  return clicked;
}

void setTint(Color tint) {
  GuiContext::current().setTint(tint);
}

Color tint() {
  return GuiContext::current().tint();
}

float screenWidth() {
  return GuiContext::current().screenSize().x;
}

float screenHeight() {
  return GuiContext::current().screenSize().y;
}

}  // namespace gui
}  // namespace wf
