/*
 * Turns pointer events into calls on the UI targets under them, using the rectangles of the last
 * layout. Each event goes to the GUI first, then updates a per-pointer record of position, button
 * state and pressed target. That target keeps receiving drags until release, wherever the pointer
 * goes. Hover is worked out separately from the same records, so it belongs after the events are
 * routed.
 */
#include "engine/ui/ui_pointer.h"

#include "engine/ui/gui.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

namespace wf {

UiPointer::Pointer* UiPointer::find(int pointer) {
  for (Pointer& p : pointers_) {
    if (p.id == pointer) return &p;
  }
  return nullptr;
}

// Walks the nodes backwards because the last drawn is on top. The first one that catches the point
// settles the result, even when that result is null.
PointerTarget* UiPointer::hitTest(Vec2 at) const {
  const auto& nodes = layout_.nodes();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!it->rect.contains(at)) continue;
    const SceneObject& o = *it->object;
    const PointerTarget* own = o.getComponent<PointerTarget>();
    const Image* image = o.getComponent<Image>();
    bool catches = (own && own->acceptsPointer()) ||
                   (image && image->raycastTarget && image->isActiveAndEnabled());
    if (!catches) continue;
    for (const SceneObject* up = &o; up; up = up->transform().parent()) {
      // Objects above the canvas have no node, so the climb ends there.
      if (!layout_.find(*up)) break;  // above the canvas
      if (PointerTarget* t = up->getComponent<PointerTarget>(); t && t->acceptsPointer()) return t;
    }
    return nullptr;  // blocked
  }
  return nullptr;
}

// Passes the position as a fraction of the target's rectangle, with y counted from the bottom: at
// x = 150 in a rectangle from 100 and 200 wide, n.x is 0.25. It is not clamped, so a drag outside
// gives values below 0 or above 1.
void UiPointer::drag(PointerTarget& target, Vec2 at) const {
  const UiLayout::Node* node = layout_.find(target.object());
  if (!node) return;
  const ScreenRect& r = node->rect;
  Vec2 n{r.w > 0 ? (at.x - r.x) / r.w : 0, r.h > 0 ? (r.bottom() - at.y) / r.h : 0};
  target.pointerDrag(n);
}

void UiPointer::route(const PointerInput& input) {
  switch (input.kind) {
    case PointerInput::kDown:
      down(input.pointer, input.position);
      break;
    case PointerInput::kMove:
      move(input.pointer, input.position);
      break;
    case PointerInput::kUp:
      up(input.pointer, input.position);
      break;
    case PointerInput::kLeave:
      leave(input.pointer);
      break;
  }
}

void UiPointer::down(int pointer, Vec2 at) {
  gui_.pointerDown(pointer, at);
  Pointer* p = find(pointer);
  if (!p) {
    pointers_.push_back({pointer, at, false, {}});
    p = &pointers_.back();
  }
  if (p->down) up(pointer, p->at);  // a lost release: finish the old press first
  p->at = at;
  p->down = true;
  p->pressed.reset();
  // What the GUI drew last is over every canvas.
  if (gui_.covers(at)) return;
  if (PointerTarget* t = hitTest(at)) {
    p->pressed = Handle<PointerTarget>(*t);
    t->pointerDown();
    // pointerDown() may destroy the target, so the handle is read again before the first drag.
    if (PointerTarget* still = p->pressed.get()) drag(*still, at);
  }
}

void UiPointer::move(int pointer, Vec2 at) {
  gui_.pointerMove(pointer, at);
  Pointer* p = find(pointer);
  if (!p) {
    pointers_.push_back({pointer, at, false, {}});
    return;
  }
  p->at = at;
  if (p->down) {
    if (PointerTarget* t = p->pressed.get()) drag(*t, at);
  }
}

void UiPointer::up(int pointer, Vec2 at) {
  gui_.pointerUp(pointer, at);
  Pointer* p = find(pointer);
  if (!p || !p->down) return;
  p->at = at;
  p->down = false;
  // Copied out first, because erasing the record below invalidates p.
  Handle<PointerTarget> pressed = p->pressed;
  p->pressed.reset();
  // A lifted touch has no position left to hover with; the mouse keeps its record.
  if (pointer != PointerEvents::kMouse) {
    std::erase_if(pointers_, [&](const Pointer& q) { return q.id == pointer; });
  }
  if (PointerTarget* t = pressed.get()) {
    const UiLayout::Node* node = layout_.find(t->object());
    t->pointerUp(node && node->rect.contains(at));
  }
}

void UiPointer::leave(int pointer) {
  gui_.pointerLeave(pointer);
  Pointer* p = find(pointer);
  if (!p) return;
  if (p->down) {
    // A point far outside any rectangle makes the release count as not over the target.
    up(pointer, {-1e9f, -1e9f});
    // up() has already erased a touch's record, so look it up again.
    p = find(pointer);
  }
  if (p) std::erase_if(pointers_, [&](const Pointer& q) { return q.id == pointer; });
}

// Clears the laid-out buttons first, then marks those under a pointer, so one pointer cannot undo
// another's hover.
void UiPointer::updateHover() {
  if (World* world = layout_.world()) {
    for (Component* c : world->liveComponents<Button>()) {
      if (layout_.find(c->object())) static_cast<Button*>(c)->hovered = false;
    }
  }
  for (const Pointer& p : pointers_) {
    if (gui_.covers(p.at)) continue;
    if (auto* b = componentCast<Button>(hitTest(p.at))) {
      // A held pointer hovers only what it pressed.
      if (!p.down || p.pressed.get() == b) b->hovered = true;
    }
  }
}

}  // namespace wf
