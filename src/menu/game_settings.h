// The settings players of the genre expect: volumes, look sensitivity per device, inverted look,
// aim sensitivity and graphics quality. Each is saved under its own preference key
// (docs/settings.md) and applied at once; a row of the settings screen edits one of them.
#pragma once

#include <string>
#include <vector>

#include "engine/core/event_list.h"
#include "engine/core/reflection.h"
#include "engine/ui/widgets.h"

namespace wf {

class FPSPlayer;

// One setting on the settings screen: its key, range and step, the label that shows it and the
// slider that drags it. The row's buttons step it, toggle it or reset it.
class SettingRow : public Component {
 public:
  WF_COMPONENT(SettingRow);
  enum Display { kPercent = 0, kTimes = 1, kOnOff = 2, kFrameRate = 3, kQuality = 4 };
  WF_FIELD(std::string, key);
  WF_FIELD(bool, wholeNumber) = false;  // saved as an int (toggles, the frame-rate cap)
  WF_FIELD(float, minValue) = 0;
  WF_FIELD(float, maxValue) = 1;
  WF_FIELD(float, step, atLeast(0)) = 0.1f;
  WF_FIELD(float, defaultValue) = 1;
  // When set, the values the row steps through in order (the frame-rate caps).
  WF_FIELD(std::vector<float>, choices);
  WF_FIELD(int, display, range(0, 4)) = kPercent;
  WF_FIELD(Handle<Text>, valueText);
  WF_FIELD(Handle<Slider>, slider);
  // Raised after every change, once it is saved (the volumes bind the sound manager here).
  WF_FIELD(EventList, onChanged);
  WF_STATE(float, value) = 0;

  void onEnable() override;

  WF_OP(increase);
  void increase();
  WF_OP(decrease);
  void decrease();
  WF_OP(toggle);
  void toggle();
  // The slider moved: its value, snapped to the step, becomes the setting.
  WF_OP(sliderMoved);
  void sliderMoved();
  WF_OP(resetToDefault);
  void resetToDefault();

  // The saved value, or the default when none is saved.
  float saved() const;
  void set(float v);

 private:
  void show();
  bool showing_ = false;  // the slider is being set from the row, not by a finger
};

// Applies the saved settings to the running game: at start, after every change, and each frame
// for what follows play (aiming changes the look speed).
class GameSettings : public Component {
 public:
  WF_COMPONENT(GameSettings);
  WF_ORDER(-60);  // before the look reads its axes
  WF_STATE(float, touchLook) = 1;
  WF_STATE(float, mouseLook) = 1;
  WF_STATE(float, stickLook) = 1;
  WF_STATE(float, aimLook) = 1;
  WF_STATE(bool, invertLook) = false;
  // The sun's shadows: 0 off, 1 low, 2 high (the renderer's quality).
  WF_STATE(int, shadows) = 2;
  WF_STATE(float, resolutionScale) = 1;
  WF_STATE(int, frameRateCap) = 0;
  WF_STATE(bool, aiming) = false;
  // The player whose aiming slows the look; looked for again while there is none.
  WF_STATE(Handle<FPSPlayer>, player);

  void onCreate() override;
  void onUpdate() override;
  void onDisable() override;

  // Reads every settings key again and applies it.
  WF_OP(applySaved);
  void applySaved();

  // The live instance, if any scene has one.
  static inline Handle<GameSettings> current;

 private:
  void applyLook();
};

}  // namespace wf
