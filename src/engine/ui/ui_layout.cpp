#include "engine/ui/ui_layout.h"

#include <algorithm>

#include "engine/ui/widgets.h"

namespace wf {

float UiLayout::canvasScale(const Canvas& canvas) const {
  float ref = canvas.referenceResolution.y;
  return ref > 0 ? screen_.y / ref : 1.0f;
}

ScreenRect UiLayout::place(const UiRect& r, const ScreenRect& parent, float scale) {
  // Anchors and offsets count y upwards; the screen counts it downwards from the top.
  float left = parent.x + r.anchorMin.x * parent.w + r.offsetMin.x * scale;
  float right = parent.x + r.anchorMax.x * parent.w + r.offsetMax.x * scale;
  float bottom = parent.bottom() - r.anchorMin.y * parent.h - r.offsetMin.y * scale;
  float top = parent.bottom() - r.anchorMax.y * parent.h - r.offsetMax.y * scale;
  return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

void UiLayout::clear() {
  // Called after destroys, so the nodes' objects may be gone: clear by slot, not through them.
  std::fill(nodeBySlot_.begin(), nodeBySlot_.end(), 0u);
  nodes_.clear();
}

bool UiLayout::underLiveCanvas(const SceneObject& o) {
  for (const SceneObject* p = o.transform().parent(); p; p = p->transform().parent()) {
    if (const Canvas* c = p->getComponent<Canvas>(); c && c->isActiveAndEnabled()) return true;
  }
  return false;
}

void UiLayout::collectCanvases(World& world) {
  // The registry lists live canvases; a canvas inside another is laid out as part of the outer
  // one, and the scene order (parents first, siblings in order) breaks sorting-order ties.
  treeKeys_.clear();
  for (Component* c : world.liveComponents<Canvas>()) {
    SceneObject& o = c->object();
    if (underLiveCanvas(o) || o.getComponent<Canvas>() != c) continue;
    roots_.push_back({&o, static_cast<const Canvas*>(c), 0, 0});
  }
  // Finding an object's sibling index walks its siblings: only worth it when there is an order
  // to settle.
  if (roots_.size() < 2) return;
  for (Root& r : roots_) {
    r.keyBegin = treeKeys_.size();
    for (const SceneObject* at = r.object; at; at = at->transform().parent()) {
      treeKeys_.push_back(static_cast<std::uint32_t>(at->transform().siblingIndex()));
    }
    r.keyEnd = treeKeys_.size();
    std::reverse(treeKeys_.begin() + static_cast<std::ptrdiff_t>(r.keyBegin), treeKeys_.end());
  }
}

void UiLayout::addTree(SceneObject& o, const ScreenRect& parent, float scale, bool isRoot) {
  if (!o.activeInHierarchy()) return;
  ScreenRect rect = parent;
  if (!isRoot) {
    if (const UiRect* r = o.getComponent<UiRect>()) {
      rect = place(*r, parent, scale);
      freesCursor_ = freesCursor_ || r->freesCursor;
    }
  }
  std::uint32_t slot = o.id().index;
  if (slot >= nodeBySlot_.size()) nodeBySlot_.resize(slot + 1, 0u);
  nodes_.push_back({&o, rect, scale});
  nodeBySlot_[slot] = static_cast<std::uint32_t>(nodes_.size());
  for (SceneObject* child : o.transform().children())
    addTree(*child, rect, scale, false);
}

void UiLayout::update(World& world) {
  clear();
  roots_.clear();
  freesCursor_ = false;
  world_ = &world;
  collectCanvases(world);
  const std::uint32_t* keys = treeKeys_.data();
  std::sort(roots_.begin(), roots_.end(), [keys](const Root& a, const Root& b) {
    if (a.canvas->sortingOrder != b.canvas->sortingOrder)
      return a.canvas->sortingOrder < b.canvas->sortingOrder;
    return std::lexicographical_compare(keys + a.keyBegin, keys + a.keyEnd, keys + b.keyBegin,
                                        keys + b.keyEnd);
  });
  const ScreenRect screen{0, 0, screen_.x, screen_.y};
  for (const Root& r : roots_)
    addTree(*r.object, screen, canvasScale(*r.canvas), true);
}

const UiLayout::Node* UiLayout::find(const SceneObject& object) const {
  std::uint32_t slot = object.id().index;
  if (slot >= nodeBySlot_.size() || nodeBySlot_[slot] == 0) return nullptr;
  const Node& n = nodes_[nodeBySlot_[slot] - 1];
  return n.object == &object ? &n : nullptr;
}

std::optional<ScreenRect> UiLayout::rectOf(const SceneObject& object) const {
  if (!object.activeInHierarchy()) return std::nullopt;
  // The chain from the object up to its outermost canvas.
  const SceneObject* canvasObject = nullptr;
  const Canvas* canvas = nullptr;
  for (const SceneObject* o = &object; o; o = o->transform().parent()) {
    if (const Canvas* c = o->getComponent<Canvas>(); c && c->isActiveAndEnabled()) {
      canvasObject = o;
      canvas = c;
    }
  }
  if (!canvas) return std::nullopt;
  float scale = canvasScale(*canvas);
  // Walk back down: recursion keeps it allocation-free.
  struct Down {
    static ScreenRect at(const SceneObject& o, const SceneObject& top, const ScreenRect& screen,
                         float s) {
      if (&o == &top) return screen;
      ScreenRect parent = at(*o.transform().parent(), top, screen, s);
      const UiRect* r = o.getComponent<UiRect>();
      return r ? place(*r, parent, s) : parent;
    }
  };
  return Down::at(object, *canvasObject, {0, 0, screen_.x, screen_.y}, scale);
}

}  // namespace wf
