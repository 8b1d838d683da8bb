// The player's read-outs and overlays: health, hunger, thirst, ammunition and help texts, the red
// damage flash, the level fade, and the lean collider that passes hits on to the player.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class Text;
class Image;
class FPSPlayer;

// Rewrites its text only when the shown value changes.
class HealthText : public Component {
 public:
  static constexpr std::string_view kClassName = "HealthText";
  float healthGui = 0;
  float oldHealthGui = -512;
  Color textColor{1, 1, 1, 1};
  bool showNegativeHP = true;
  Handle<Text> guiTextComponent;

  static void describe(Describe<HealthText>& d);
  void onCreate() override;
  void onUpdate() override;
};

class HungerText : public Component {
 public:
  static constexpr std::string_view kClassName = "HungerText";
  float hungerGui = 0;
  float oldHungerGui = -512;
  Color textColor{1, 1, 1, 1};
  Handle<Text> uiTextComponent;

  static void describe(Describe<HungerText>& d);
  void onCreate() override;
  void onUpdate() override;
};

class ThirstText : public Component {
 public:
  static constexpr std::string_view kClassName = "ThirstText";
  float thirstGui = 0;
  float oldThirstGui = -512;
  Color textColor{1, 1, 1, 1};
  Handle<Text> uiTextComponent;

  static void describe(Describe<ThirstText>& d);
  void onCreate() override;
  void onUpdate() override;
};

// Its values are written each frame by the selected weapon.
class AmmoText : public Component {
 public:
  static constexpr std::string_view kClassName = "AmmoText";
  int ammoGui = 0;
  int ammoGui2 = 0;
  bool showMags = true;
  int oldAmmo = -512, oldAmmo2 = -512;
  Handle<Text> uiTextComponent;

  static void describe(Describe<AmmoText>& d);
  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;
};

// The "Press F1" hint that fades once the player has moved, then the controls list on demand.
class HelpText : public Component {
 public:
  static constexpr std::string_view kClassName = "HelpText";
  Color textColor{1, 1, 1, 1};
  float fadeTime = 5;
  float startTime = 0, moveTime = 0;
  bool helpTextState = true;
  bool helpTextEnabled = false;
  bool initialHide = true;
  bool moveState = true;
  bool F1pressed = false;
  bool fadeState = false;
  ObjectHandle playerObj;
  Handle<Text> uiTextComponent;
  // The list's backing panel, shown with it, and the list's own size (0: the text's size).
  ObjectHandle listPanel;
  float listFontSize = 0;

  static void describe(Describe<HelpText>& d);
  void onCreate() override;
  void onUpdate() override;

 private:
  // The list draws over the on-screen controls on a canvas of its own; under a panel that takes
  // the pointer (dialogs, pause and end screens) that canvas is not drawn.
  void keepBelowPanels();
};

// The "Paused" line while the pause or menu key holds the game with no panel of its own on
// screen, so a stopped world never looks like a hang.
class PauseBanner : public Component {
 public:
  static constexpr std::string_view kClassName = "PauseBanner";
  Handle<FPSPlayer> player;
  ObjectHandle banner;
  Handle<Text> hintText;
  bool shown = false;

  static void describe(Describe<PauseBanner>& d);
  void onLateUpdate() override;
};

// The red flash over the screen when the player is hurt.
class PainFade : public Component {
 public:
  static constexpr std::string_view kClassName = "PainFade";
  Handle<Image> painImageComponent;

  static void describe(Describe<PainFade>& d);
  Routine FadeIn(Color color, float fadeLength);
};

// The black fade at the start of a level and before a restart.
class LevelLoadFade : public Component {
 public:
  static constexpr std::string_view kClassName = "LevelLoadFade";
  ObjectHandle LevelLoadFadeobj;
  Handle<Image> fadeImage;

  static void describe(Describe<LevelLoadFade>& d);
  void FadeAndLoadLevel(Color color, float fadeLength, bool fadeIn);
  Routine DoFadeIn(float fadeLength);
  Routine DoFadeOut(float fadeLength);
};

// On the lean collider (layer 20): hits there are unblockable hits on the player.
class LeanColliderDamage : public Component {
 public:
  static constexpr std::string_view kClassName = "LeanColliderDamage";
  Handle<FPSPlayer> FPSPlayerComponent;

  static void describe(Describe<LeanColliderDamage>& d);
  void onStart() override;
  void ApplyDamage(float damage);
};

// The read-out colour of a health value: red to 25, yellow to 40.
Color healthColor(float hitPoints, Color normal);
// The read-out colour of a hunger or thirst value: normal to 65, yellow to 85, red above.
Color meterColor(float points, Color normal);
inline constexpr Color kReadoutRed{1, 0, 0, 1};
inline constexpr Color kReadoutYellow{1, 0.92f, 0.016f, 1};

}  // namespace wf
