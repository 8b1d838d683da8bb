/*
 * Ties layout, pointer routing, the GUI and the optional drawer into the frame. A layout is kept
 * with the structure version it was made from, and input reuses it while that version and the
 * screen size stay the same. Drawing always lays out again.
 */
#include "engine/ui/ui_system.h"

#include "engine/ui/widgets.h"

namespace wf {
namespace {
UiSystem* g_current = nullptr;
}

UiSystem::UiSystem(World& world, PointerEvents& pointers, UiSystemOptions options)
    : world_(world), pointers_(pointers) {
  if (options.draw) drawer_ = std::make_unique<UiDrawer>(options.contentDir);
  gui_.setDrawer(drawer_.get());
  gui_.setScreenSize(layout_.screenSize());
  pointers_.setRouter(this);
  GuiContext::install(&gui_);
  g_current = this;
}

// Each global hook is released only if it still points here, so a system installed later keeps its
// own.
UiSystem::~UiSystem() {
  if (pointers_.router() == this) pointers_.setRouter(nullptr);
  if (&GuiContext::current() == &gui_) GuiContext::install(nullptr);
  if (g_current == this) g_current = nullptr;
}

UiSystem* UiSystem::current() {
  return g_current;
}

void UiSystem::setScreenSize(Vec2 size) {
  // A resize leaves the structure version alone, so the layout has to be marked stale by hand.
  if (size.x != layout_.screenSize().x || size.y != layout_.screenSize().y) laidOut_ = false;
  layout_.setScreenSize(size);
  gui_.setScreenSize(size);
  if (drawer_) drawer_->setScreenSize(size);
}

void UiSystem::setTextures(SpriteTextures* textures) {
  if (drawer_) drawer_->setTextures(textures);
}

UiDrawData UiSystem::drawData() {
  if (!drawer_) return {{}, {}, {}, screenSize()};
  return drawer_->drawData();
}

void UiSystem::beforeFrame() {
  // Systems that switch UI objects in the input phase (scripted invokes) run before this one.
  if (laidOut_ && world_.structureVersion() == laidOutVersion_) return;
  layout_.update(world_);
  laidOut_ = true;
  laidOutVersion_ = world_.structureVersion();
}

void UiSystem::beginRouting() {
  gui_.beginInput();
}

void UiSystem::render() {
  layout_.update(world_);
  laidOut_ = true;
  laidOutVersion_ = world_.structureVersion();
  // Colours are applied before the canvases are built, so this frame's vertices can show them.
  for (Component* c : world_.liveComponents<Button>()) {
    if (layout_.find(c->object())) static_cast<Button*>(c)->applyColors();
  }
  if (drawer_) drawer_->buildCanvases(layout_);
  gui_.beginPass();
}

// Once cleared, the layout finds no nodes, and the next beforeFrame() rebuilds it.
void UiSystem::afterFrame() {
  // After destroys the layout's object pointers may be stale: every destroy changes the version.
  if (world_.structureVersion() == laidOutVersion_) return;
  layout_.clear();
  laidOut_ = false;
}

// Works from the object's parents rather than the stored nodes, so it also answers while the
// layout is cleared.
std::optional<Vec2> UiSystem::tapPoint(const SceneObject& object) {
  std::optional<ScreenRect> r = layout_.rectOf(object);
  if (!r) return std::nullopt;
  return r->centre();
}

}  // namespace wf
