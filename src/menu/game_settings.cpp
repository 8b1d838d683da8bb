/*
 * Edits the saved settings through rows and applies them to the running engine. A row loads its
 * value in onEnable; its buttons and slider end in set, which saves the value, shows it, raises
 * onChanged and asks the live GameSettings to apply. applySaved reads the preferences and not the
 * row, so the save has to come first. It passes the values on to render quality, display, sound
 * and the look axes. onUpdate watches the player's zoom and renews the look gains when it changes.
 */
#include "menu/game_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/active_prefs.h"
#include "engine/render/display_settings.h"
#include "engine/render/render_quality.h"
#include "menu/sound_manager.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "progress/pref_keys.h"

namespace wf {
namespace {

// Each look device's axes and the sources that feed them. Mouse look is scaled on its own axes
// whatever feeds them; the touch look area and the controller's right stick share the stick
// axes, so those are scaled by source.
constexpr const char* kMouseAxes[] = {"Mouse X", "Mouse Y", "LookX", "LookY"};
constexpr const char* kStickAxes[] = {"Joystick Look X", "Joystick Look Y"};
// In the order of kStickAxes, since applyLook pairs the two by index.
constexpr const char* kPadSources[] = {"Pad Right X", "Pad Right Y"};
constexpr const char* kTouchSource = "touch";

float readSetting(const char* key, float absent) {
  return prefs().hasKey(key) ? prefs().getFloat(key, absent) : absent;
}

// The axis names above end in X or Y, so the last letter tells which ones inverted look flips.
bool isVertical(std::string_view axis) {
  return axis.ends_with('Y');
}

}  // namespace

// ---- SettingRow ------------------------------------------------------------------------------

float SettingRow::saved() const {
  if (key.empty()) return defaultValue;
  if (wholeNumber) return static_cast<float>(prefs().getInt(key, static_cast<int>(defaultValue)));
  return prefs().getFloat(key, defaultValue);
}

void SettingRow::onEnable() {
  value = saved();
  show();
}

void SettingRow::set(float v) {
  // NaN would pass through the clamp and be saved, so it is dropped before anything changes.
  if (!std::isfinite(v)) return;
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumber) v = std::round(v);
  value = v;
  if (!key.empty()) {
    if (wholeNumber) {
      prefs().setInt(key, static_cast<int>(v));
    } else {
      prefs().setFloat(key, v);
    }
  }
  show();
  onChanged.raise();
  if (GameSettings* settings = GameSettings::current.get()) settings->applySaved();
}

void SettingRow::increase() {
  if (!choices.empty()) {
    // The choices must be in ascending order. With 0, 30 and 60, a value of 30 goes to 60, 60
    // wraps to 0, and 45 goes to the next higher choice, 60.
    auto next = std::find_if(choices.begin(), choices.end(), [&](float c) { return c > value; });
    // Past the last choice the list starts again.
    set(next == choices.end() ? choices.front() : *next);
    return;
  }
  set(value + step);
}

void SettingRow::decrease() {
  if (!choices.empty()) {
    // Searching from the back finds the nearest lower choice; when there is none, the list wraps
    // to its last.
    auto prev = std::find_if(choices.rbegin(), choices.rend(), [&](float c) { return c < value; });
    set(prev == choices.rend() ? choices.back() : *prev);
    return;
  }
  set(value - step);
}

void SettingRow::toggle() {
  set(value != 0 ? 0.0f : 1.0f);
}

void SettingRow::sliderMoved() {
  Slider* s = slider.get();
  // Ignores changes that show itself makes, so set and show do not call each other in a loop when
  // the slider's event is bound here.
  if (!s || showing_) return;
  float v = s->value;
  // Steps count from minValue: with minimum 0 and step 0.1, 0.34 is 3.4 steps, which rounds to 3
  // and gives about 0.3. A step of 0 leaves the value free.
  if (step > 0) v = minValue + std::round((v - minValue) / step) * step;
  set(v);
}

void SettingRow::resetToDefault() {
  set(defaultValue);
}

void SettingRow::show() {
  if (Text* label = valueText.get()) {
    char text[32];
    switch (display) {
      case kPercent:
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(value * 100)));
        break;
      case kTimes:
        std::snprintf(text, sizeof text, "%.1fx", value);
        break;
      case kOnOff:
        std::snprintf(text, sizeof text, "%s", value != 0 ? "On" : "Off");
        break;
      case kQuality:
        std::snprintf(text, sizeof text, "%s", value >= 2 ? "High" : value >= 1 ? "Low" : "Off");
        break;
      default:
        if (value <= 0) {
          std::snprintf(text, sizeof text, "No cap");
        } else {
          std::snprintf(text, sizeof text, "%d fps", static_cast<int>(value));
        }
        break;
    }
    label->text = text;
  }
  if (Slider* s = slider.get()) {
    // The flag must be up during setValue, which raises the slider's event when the value changes.
    showing_ = true;
    s->setValue(value);
    showing_ = false;
  }
}

// ---- GameSettings ----------------------------------------------------------------------------

void GameSettings::onCreate() {
  current = Handle<GameSettings>(*this);
  applySaved();
}

void GameSettings::applySaved() {
  touchLook = readSetting(pref_keys::kLookSensitivityTouch, 1);
  mouseLook = readSetting(pref_keys::kLookSensitivityMouse, 1);
  stickLook = readSetting(pref_keys::kLookSensitivityStick, 1);
  aimLook = readSetting(pref_keys::kAimSensitivity, 1);
  invertLook = prefs().getInt(pref_keys::kInvertLook, 0) != 0;
  // The content's own quality stands until the player chooses one.
  RenderQuality& quality = RenderQuality::current();
  if (prefs().hasKey(pref_keys::kShadows))
    quality.shadows =
        static_cast<ShadowQuality>(std::clamp(prefs().getInt(pref_keys::kShadows, 2), 0, 2));
  // Read back from the renderer, so it is also right when no key is saved.
  shadows = static_cast<int>(quality.shadows);
  resolutionScale = std::clamp(readSetting(pref_keys::kResolutionScale, 1),
                               DisplaySettings::kMinResolutionScale, 1.0f);
  frameRateCap = std::max(0, prefs().getInt(pref_keys::kFrameRateCap, 0));
  DisplaySettings& display = DisplaySettings::active();
  display.resolutionScale = resolutionScale;
  display.frameRateCap = frameRateCap;
  // The overall and the effects volume, through the sound manager that lives for the run.
  if (SoundManager* sound = SoundManager::_SoundManager.get()) {
    sound->changeVolume();
    sound->sfxVolume();
  }
  applyLook();
}

void GameSettings::onUpdate() {
  // The player comes with the level's content, after this component starts; a search over the
  // cameras is made twice a second until it is found, not every frame.
  if (!player && world().clock().frameCount % 30 == 0) {
    for (CameraControl* cam : world().findComponents<CameraControl>()) {
      if (SceneObject* p = cam->playerObj.get()) {
        if (FPSPlayer* fp = p->getComponent<FPSPlayer>()) player = Handle<FPSPlayer>(*fp);
        break;
      }
    }
  }
  FPSPlayer* fp = player.get();
  bool zoomed = fp && fp->zoomed;
  if (zoomed != aiming) {
    aiming = zoomed;
    applyLook();
  }
}

void GameSettings::onDisable() {
  // Cleared only while it still points here, so an older instance going away does not unset a
  // newer one.
  if (current.get() == this) current = {};
}

void GameSettings::applyLook() {
  Input& input = Input::current();
  const float aim = aiming ? aimLook : 1.0f;
  auto gain = [&](std::string_view axis, float sensitivity) {
    // With sensitivity 1.5, aim 0.5 while zoomed and inverted look, "Mouse X" gets 0.75 and "Mouse
    // Y" -0.75.
    return sensitivity * aim * (invertLook && isVertical(axis) ? -1.0f : 1.0f);
  };
  for (const char* axis : kMouseAxes)
    input.setAxisGain(axis, "", gain(axis, mouseLook));
  for (int i = 0; i < 2; ++i) {
    input.setAxisGain(kStickAxes[i], kTouchSource, gain(kStickAxes[i], touchLook));
    input.setAxisGain(kStickAxes[i], kPadSources[i], gain(kStickAxes[i], stickLook));
  }
}

}  // namespace wf
