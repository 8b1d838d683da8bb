// The UI in the frame: in the input phase it lays the canvases out for the screen and routes
// the queued pointer input (mouse, touch, scripted taps) to buttons, sliders and the GUI; in the
// drawing phase it lays out again (objects switched on during the frame show at once), colours
// the buttons and builds the canvases' draw lists, then opens the GUI pass. Headless it does all
// of that except drawing.
//
// For the window: setScreenSize() on start and on every resize; pointer input through
// Engine::pointers() (pointerDown/Move/Up/Leave at screen pixels, PointerEvents::kMouse or
// kFirstTouch + finger); setTextures() once the GL context exists; drawData() after the GUI
// pass (in afterFrame()).
#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/engine_system.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_pointer.h"

namespace wf {

class Engine;

struct UiSystemOptions {
  bool draw = false;  // build draw lists (the window); headless leaves it off
  std::filesystem::path contentDir;
};

class UiSystem final : public EngineSystem, public PointerRouter {
 public:
  UiSystem(World& world, PointerEvents& pointers, UiSystemOptions options);
  // Draws when the engine runs with a window.
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  static UiSystem* current();

  void setScreenSize(Vec2 size);
  Vec2 screenSize() const { return layout_.screenSize(); }
  // Null when not drawing.
  UiDrawer* drawer() { return drawer_.get(); }
  void setTextures(SpriteTextures* textures);
  // The canvases and the GUI of this frame; empty when not drawing.
  UiDrawData drawData();

  UiLayout& layout() { return layout_; }
  UiPointer& pointer() { return pointer_; }
  GuiContext& gui() { return gui_; }

  // ---- EngineSystem ----
  void beforeFrame() override;
  void render() override;
  void afterFrame() override;

  // ---- PointerRouter ----
  void beginRouting() override;
  void route(const PointerInput& input) override { pointer_.route(input); }
  void endRouting() override { pointer_.updateHover(); }
  std::optional<Vec2> tapPoint(const SceneObject& object) override;
  std::optional<Vec2> guiButtonPoint(std::string_view text) override {
    return gui_.buttonCentre(text);
  }

 private:
  World& world_;
  PointerEvents& pointers_;
  UiLayout layout_;
  GuiContext gui_;
  UiPointer pointer_{layout_, gui_};
  std::unique_ptr<UiDrawer> drawer_;
  // The drawing phase's layout also serves the next frame's pointer input unless the tree
  // changed in between (destroys, a scene load, objects switched by the GUI pass or a script).
  bool laidOut_ = false;
  std::uint64_t laidOutVersion_ = 0;
};

}  // namespace wf
