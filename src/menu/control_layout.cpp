/*
 * Lays the player's moves, sizes and opacities over the content's own values and lets a finger
 * edit them. The vectors of ControlLayout run in parallel under one index, which controlAt returns
 * and the edit methods take. An edit changes shift, scale or opacity, then apply rebuilds the
 * rectangle and alphas from the defaults, and save writes the four numbers to the preferences.
 * applySaved reads them back at creation and when an editor is enabled. ControlLayoutEditor turns
 * drags into screen points, picks a control at the first one and moves it by the difference at
 * later ones.
 */
#include "menu/control_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "engine/ui/ui_system.h"
#include "progress/pref_keys.h"

namespace wf {
namespace {

std::string keyOf(const SceneObject& control) {
  return std::string(pref_keys::kControlLayoutPrefix) + control.name();
}

const UiLayout* layoutNow() {
  UiSystem* ui = UiSystem::current();
  return ui ? &ui->layout() : nullptr;
}

// Screen pixels per reference pixel: the canvas scales with the screen's height.
float pixelsPerReference() {
  const UiLayout* l = layoutNow();
  // A screen twice as high as the virtual one gives 2; without a UI system the factor is 1.
  return l ? l->screenSize().y / UiLayout::kVirtualScreen.y : 1.0f;
}

}  // namespace

// ---- ControlLayout ---------------------------------------------------------------------------

void ControlLayout::onCreate() {
  controls.clear();
  for (SceneObject* child : transform().children()) {
    UiRect* r = child->getComponent<UiRect>();
    // Controls that stretch with the screen (the look area) keep their place.
    if (!r || r->anchorMin != r->anchorMax) continue;
    controls.push_back(child->handle());
    defaultMin.push_back(r->offsetMin);
    defaultMax.push_back(r->offsetMax);
    Image* img = child->getComponent<Image>();
    defaultAlpha.push_back(img ? img->color.a : 1.0f);
    // The alpha of the first text child stands for all labels of the control; with no text child
    // it is 1.
    float label = 1;
    for (SceneObject* part : child->transform().children()) {
      if (Text* t = part->getComponent<Text>()) {
        label = t->color.a;
        break;
      }
    }
    defaultLabelAlpha.push_back(label);
  }
  shift.assign(controls.size(), Vec2{});
  scale.assign(controls.size(), 1.0f);
  opacity.assign(controls.size(), 1.0f);
  // Comes last, because apply reads the recorded defaults and indexes the three vectors sized just
  // above.
  applySaved();
}

void ControlLayout::applySaved() {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SceneObject* c = controls[i].get();
    if (!c) continue;
    // Starting from no change means that text which cannot be read leaves the control at its
    // content defaults.
    shift[i] = {};
    scale[i] = opacity[i] = 1;
    std::string saved = prefs().getString(keyOf(*c), "");
    if (!saved.empty()) {
      float x = 0, y = 0, s = 1, o = 1;
      // sscanf can read "nan", which would slip through std::clamp because its comparisons all
      // fail.
      if (std::sscanf(saved.c_str(), "%f %f %f %f", &x, &y, &s, &o) == 4 && std::isfinite(x) &&
          std::isfinite(y) && std::isfinite(s) && std::isfinite(o)) {
        shift[i] = {std::clamp(x, -2000.0f, 2000.0f), std::clamp(y, -2000.0f, 2000.0f)};
        scale[i] = std::clamp(s, kMinScale, kMaxScale);
        opacity[i] = std::clamp(o, kMinOpacity, 1.0f);
      } else {
        log::error("ControlLayout: the saved layout of \"" + c->name() + "\" (\"" + saved +
                   "\") is not four numbers; the control keeps its place");
      }
    }
    apply(static_cast<int>(i));
  }
}

void ControlLayout::apply(int index) {
  auto i = static_cast<std::size_t>(index);
  SceneObject* c = controls[i].get();
  if (!c) return;
  if (UiRect* r = c->getComponent<UiRect>()) {
    // Built from the defaults each time, so repeated edits do not add up errors, and scaled about
    // the centre. Offsets -50 to 50 with shift 20 and scale 1.5 give centre 20 and half 75, so -55
    // to 95.
    Vec2 centre = (defaultMin[i] + defaultMax[i]) * 0.5f + shift[i];
    Vec2 half = (defaultMax[i] - defaultMin[i]) * (0.5f * scale[i]);
    r->offsetMin = centre - half;
    r->offsetMax = centre + half;
  }
  if (Image* img = c->getComponent<Image>()) img->color.a = defaultAlpha[i] * opacity[i];
  for (SceneObject* child : c->transform().children()) {
    if (Text* t = child->getComponent<Text>()) t->color.a = defaultLabelAlpha[i] * opacity[i];
  }
}

void ControlLayout::save(int index) {
  auto i = static_cast<std::size_t>(index);
  SceneObject* c = controls[i].get();
  if (!c) return;
  if (shift[i] == Vec2{} && scale[i] == 1 && opacity[i] == 1) {
    prefs().setString(keyOf(*c), "");
    return;
  }
  char text[96];
  // The order must match the sscanf in applySaved. %g keeps six significant digits, so a reloaded
  // value can differ slightly from the live one.
  std::snprintf(text, sizeof text, "%g %g %g %g", shift[i].x, shift[i].y, scale[i], opacity[i]);
  prefs().setString(keyOf(*c), text);
}

int ControlLayout::controlAt(Vec2 screen) const {
  const UiLayout* l = layoutNow();
  if (!l) return -1;
  // The last drawn lies on top.
  for (std::size_t i = controls.size(); i-- > 0;) {
    SceneObject* c = controls[i].get();
    // Controls that are gone or inactive are passed over, so a finger reaches the one beneath.
    if (!c || !c->activeInHierarchy()) continue;
    if (auto r = l->rectOf(*c); r && r->contains(screen)) return static_cast<int>(i);
  }
  return -1;
}

void ControlLayout::move(int index, Vec2 referencePixels) {
  if (index < 0 || index >= static_cast<int>(controls.size())) return;
  auto i = static_cast<std::size_t>(index);
  // The same limits as in applySaved, so a saved shift comes back unchanged by the clamp.
  shift[i] = {std::clamp(shift[i].x + referencePixels.x, -2000.0f, 2000.0f),
              std::clamp(shift[i].y + referencePixels.y, -2000.0f, 2000.0f)};
  apply(index);
  save(index);
}

void ControlLayout::resize(int index, float factor) {
  if (index < 0 || index >= static_cast<int>(controls.size())) return;
  auto i = static_cast<std::size_t>(index);
  // At the limit a step up and a step down do not cancel: 1.9 times 1.1 is held at 2.0, and one
  // step down then gives about 1.82.
  scale[i] = std::clamp(scale[i] * factor, kMinScale, kMaxScale);
  apply(index);
  save(index);
}

void ControlLayout::fade(int index, float delta) {
  if (index < 0 || index >= static_cast<int>(controls.size())) return;
  auto i = static_cast<std::size_t>(index);
  opacity[i] = std::clamp(opacity[i] + delta, kMinOpacity, 1.0f);
  apply(index);
  save(index);
}

void ControlLayout::reset(int index) {
  if (index < 0 || index >= static_cast<int>(controls.size())) return;
  auto i = static_cast<std::size_t>(index);
  shift[i] = {};
  scale[i] = opacity[i] = 1;
  apply(index);
  save(index);
}

void ControlLayout::resetAll() {
  for (std::size_t i = 0; i < controls.size(); ++i)
    reset(static_cast<int>(i));
}

std::string ControlLayout::nameOf(int index) const {
  if (index < 0 || index >= static_cast<int>(controls.size())) return {};
  SceneObject* c = controls[static_cast<std::size_t>(index)].get();
  return c ? c->name() : std::string();
}

// ---- ControlLayoutEditor ---------------------------------------------------------------------

void ControlLayoutEditor::onEnable() {
  // The other screen's editor may have changed the saved layout.
  if (ControlLayout* l = layout.get()) l->applySaved();
  showSelected();
}

// A press carries no position, so picking waits for the first pointerDrag.
void ControlLayoutEditor::pointerDown() {
  pressed_ = true;
  dragging = false;
}

void ControlLayoutEditor::pointerUp(bool /*releasedOver*/) {
  pressed_ = dragging = false;
}

void ControlLayoutEditor::pointerDrag(Vec2 normalized) {
  if (!pressed_) return;
  const UiLayout* l = layoutNow();
  auto rect = l ? l->rectOf(object()) : std::nullopt;
  if (!rect) return;
  // Normalized runs bottom to top; the screen's y runs down.
  Vec2 point{rect->x + normalized.x * rect->w, rect->y + (1 - normalized.y) * rect->h};
  ControlLayout* controls = layout.get();
  if (!controls) return;
  // The first point of a press only picks a control and sets the starting point. A miss keeps the
  // earlier selection, so the drag then moves that one.
  if (!dragging) {
    dragging = true;
    lastPoint = point;
    int hit = controls->controlAt(point);
    if (hit >= 0) selected = hit;
    showSelected();
    return;
  }
  // At 2 screen pixels per reference pixel, 30 right and 10 down become a move of 15 and -5.
  Vec2 moved = point - lastPoint;
  lastPoint = point;
  // Reference pixels grow upward.
  float k = 1.0f / pixelsPerReference();
  if (selected >= 0) controls->move(selected, {moved.x * k, -moved.y * k});
}

void ControlLayoutEditor::showSelected() {
  if (Text* label = selectedLabel.get()) {
    ControlLayout* l = layout.get();
    // The name is empty when nothing is picked or the control is gone, which brings back the hint.
    std::string name = l ? l->nameOf(selected) : std::string();
    label->text = name.empty() ? "Tap a control to pick it, drag to move it" : "Picked: " + name;
  }
}

// With nothing picked, selected is -1, which resize, fade and reset ignore.
void ControlLayoutEditor::bigger() {
  if (ControlLayout* l = layout.get()) l->resize(selected, 1.1f);
}
void ControlLayoutEditor::smaller() {
  if (ControlLayout* l = layout.get()) l->resize(selected, 1 / 1.1f);
}
void ControlLayoutEditor::moreOpaque() {
  if (ControlLayout* l = layout.get()) l->fade(selected, 0.1f);
}
void ControlLayoutEditor::lessOpaque() {
  if (ControlLayout* l = layout.get()) l->fade(selected, -0.1f);
}
void ControlLayoutEditor::resetSelected() {
  if (ControlLayout* l = layout.get()) l->reset(selected);
}
void ControlLayoutEditor::resetAll() {
  if (ControlLayout* l = layout.get()) l->resetAll();
}

}  // namespace wf
