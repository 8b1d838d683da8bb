// Where the on-screen controls sit, how big and how opaque they are, as the player arranged them
// in the layout editor. Saved per control under "ControlLayout." + its name, so the menu's
// preview and the mission's controls share one layout.
#pragma once

#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/ui/button.h"
#include "engine/ui/widgets.h"

namespace wf {

// On the root of a set of controls: remembers each control's place from the content and puts the
// saved layout over it.
class ControlLayout : public Component {
 public:
  WF_COMPONENT(ControlLayout);
  static constexpr float kMinScale = 0.5f, kMaxScale = 2.0f, kMinOpacity = 0.15f;

  // The controls laid out (children with a fixed-size rectangle) and their content defaults.
  WF_STATE(std::vector<ObjectHandle>, controls);
  WF_STATE(std::vector<Vec2>, defaultMin);
  WF_STATE(std::vector<Vec2>, defaultMax);
  WF_STATE(std::vector<float>, defaultAlpha);
  WF_STATE(std::vector<float>, defaultLabelAlpha);  // of the control's labels
  // The player's changes, per control: offset in reference pixels, size factor, opacity.
  WF_STATE(std::vector<Vec2>, shift);
  WF_STATE(std::vector<float>, scale);
  WF_STATE(std::vector<float>, opacity);

  void onCreate() override;

  WF_OP(applySaved);
  void applySaved();
  WF_OP(resetAll);
  void resetAll();

  // The control under a screen point, or -1.
  int controlAt(Vec2 screen) const;
  void move(int index, Vec2 referencePixels);
  void resize(int index, float factor);
  void fade(int index, float delta);
  void reset(int index);
  std::string nameOf(int index) const;

 private:
  void apply(int index);
  void save(int index);
};

// A see-through sheet over the controls while the layout is edited: a finger picks the control
// under it and drags it; the toolbar's buttons resize, fade or reset the picked one.
class ControlLayoutEditor : public PointerTarget {
 public:
  WF_COMPONENT(ControlLayoutEditor);
  WF_FIELD(Handle<ControlLayout>, layout);
  WF_FIELD(Handle<Text>, selectedLabel);
  WF_STATE(int, selected) = -1;
  WF_STATE(bool, dragging) = false;
  WF_STATE(Vec2, lastPoint);

  void onEnable() override;
  void pointerDown() override;
  void pointerUp(bool releasedOver) override;
  void pointerDrag(Vec2 normalized) override;

  WF_OP(bigger);
  void bigger();
  WF_OP(smaller);
  void smaller();
  WF_OP(moreOpaque);
  void moreOpaque();
  WF_OP(lessOpaque);
  void lessOpaque();
  WF_OP(resetSelected);
  void resetSelected();
  WF_OP(resetAll);
  void resetAll();

 private:
  void showSelected();
  bool pressed_ = false;
};

}  // namespace wf
