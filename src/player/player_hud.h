// The player's read-outs and overlays: health, hunger, thirst, ammunition and help texts, the red
// damage flash and the level fade.
#pragma once

#include "engine/core/reflection.h"

namespace wf {

class Text;
class Image;
class FPSPlayer;

// Rewrites its text only when the shown value changes.
class HealthText : public Component {
 public:
  WF_COMPONENT(HealthText);
  WF_STATE(float, healthGui) = 0;
  WF_STATE(float, oldHealthGui) = -512;
  WF_FIELD(Color, textColor){1, 1, 1, 1};
  WF_FIELD(bool, showNegativeHP) = true;
  WF_FIELD(Handle<Text>, guiTextComponent);

  void onCreate() override;
  void onUpdate() override;
};

class HungerText : public Component {
 public:
  WF_COMPONENT(HungerText);
  WF_STATE(float, hungerGui) = 0;
  WF_STATE(float, oldHungerGui) = -512;
  WF_FIELD(Color, textColor){1, 1, 1, 1};
  WF_FIELD(Handle<Text>, uiTextComponent);

  void onCreate() override;
  void onUpdate() override;
};

class ThirstText : public Component {
 public:
  WF_COMPONENT(ThirstText);
  WF_STATE(float, thirstGui) = 0;
  WF_STATE(float, oldThirstGui) = -512;
  WF_FIELD(Color, textColor){1, 1, 1, 1};
  WF_FIELD(Handle<Text>, uiTextComponent);

  void onCreate() override;
  void onUpdate() override;
};

// Its values are written each frame by the selected weapon.
class AmmoText : public Component {
 public:
  WF_COMPONENT(AmmoText);
  WF_STATE(int, ammoGui) = 0;
  WF_STATE(int, ammoGui2) = 0;
  WF_FIELD(bool, showMags) = true;
  WF_STATE(int, oldAmmo) = -512;
  WF_STATE(int, oldAmmo2) = -512;
  WF_FIELD(Handle<Text>, uiTextComponent);

  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;
};

// The "Press F1" hint that fades once the player has moved, then the controls list on demand.
class HelpText : public Component {
 public:
  WF_COMPONENT(HelpText);
  WF_FIELD(Color, textColor){1, 1, 1, 1};
  WF_FIELD(float, fadeTime, atLeast(0)) = 5;
  WF_STATE(float, startTime) = 0;
  WF_STATE(float, moveTime) = 0;
  WF_STATE(bool, helpTextState) = true;
  WF_STATE(bool, helpTextEnabled) = false;
  WF_STATE(bool, initialHide) = true;
  WF_STATE(bool, moveState) = true;
  WF_STATE(bool, F1pressed) = false;
  WF_STATE(bool, fadeState) = false;
  WF_STATE(ObjectHandle, playerObj);
  WF_FIELD(Handle<Text>, uiTextComponent);
  // The list's backing panel, shown with it, and the list's own size (0: the text's size).
  WF_FIELD(ObjectHandle, listPanel);
  WF_FIELD(float, listFontSize, atLeast(0)) = 0;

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
  WF_COMPONENT(PauseBanner);
  WF_FIELD(Handle<FPSPlayer>, player);
  WF_FIELD(ObjectHandle, banner);
  WF_FIELD(Handle<Text>, hintText);
  WF_STATE(bool, shown) = false;

  void onLateUpdate() override;
};

// The red flash over the screen when the player is hurt.
class PainFade : public Component {
 public:
  WF_COMPONENT(PainFade);
  WF_FIELD(Handle<Image>, painImageComponent);

  Routine FadeIn(Color color, float fadeLength);
};

// The black fade at the start of a level and before a restart.
class LevelLoadFade : public Component {
 public:
  WF_COMPONENT(LevelLoadFade);
  WF_FIELD(ObjectHandle, LevelLoadFadeobj);
  WF_FIELD(Handle<Image>, fadeImage);

  void FadeAndLoadLevel(Color color, float fadeLength, bool fadeIn);
  WF_OP(DoFadeIn);
  Routine DoFadeIn(float fadeLength);
  WF_OP(DoFadeOut);
  Routine DoFadeOut(float fadeLength);
};

// The read-out colour of a health value: red to 25, yellow to 40.
Color healthColor(float hitPoints, Color normal);
// The read-out colour of a hunger or thirst value: normal to 65, yellow to 85, red above.
Color meterColor(float points, Color normal);
inline constexpr Color kReadoutRed{1, 0, 0, 1};
inline constexpr Color kReadoutYellow{1, 0.92f, 0.016f, 1};

}  // namespace wf
