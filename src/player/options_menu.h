// The in-game options menu: a two-column panel of text buttons drawn with the immediate-mode GUI
// over the running level. The player's menu key opens and closes it; it resumes, restarts the
// map, chooses the game mode, and offers the testing toggles and "Exit Game".
#pragma once

#include <vector>

#include "engine/audio/audio_components.h"
#include "engine/core/reflection.h"
#include "engine/ui/gui.h"

namespace wf {

class FPSPlayer;

// On the camera's parent, beside the player's hub; enabled only while the menu is shown.
class MainMenu : public Component {
 public:
  WF_COMPONENT(MainMenu);
  WF_FIELD(bool, useMainMenu) = true;
  WF_FIELD(bool, scaleWithScreenSize) = false;
  WF_FIELD(std::vector<ObjectHandle>, NpcGroups);
  WF_FIELD(Color, GuiTint){1, 1, 1, 1};
  WF_FIELD(Color, btnTextColor){0.85f, 0.85f, 0.85f, 1};
  WF_FIELD(Color, btnActiveTextColor){0.35f, 0.9f, 0.4f, 1};
  WF_FIELD(int, fontSize, range(1, 200)) = 14;
  WF_FIELD(int, titleFontSize, range(1, 200)) = 14;
  WF_FIELD(float, fontSizeScaled, range(0, 1)) = 0.025f;
  WF_FIELD(float, titleFontSizeScaled, range(0, 1)) = 0.025f;
  WF_FIELD(float, buttonWidth, atLeast(0)) = 300;
  WF_FIELD(float, buttonHeight, atLeast(0)) = 48;
  WF_FIELD(float, buttonWidthScaled, range(0, 1)) = 0.31f;
  WF_FIELD(float, buttonHeightScaled, range(0, 1)) = 0.075f;
  WF_FIELD(float, menuPosH, range(0, 1)) = 0.5f;
  WF_FIELD(float, menuPosV, range(0, 1)) = 0.3f;
  WF_FIELD(float, buttonSpacing, atLeast(0)) = 10;
  WF_FIELD(SoundRef, buttonClickFx);
  WF_FIELD(SoundRef, invulClickFx);
  WF_FIELD(SoundRef, giveAllClickFx);
  WF_FIELD(SoundRef, beepClickFx);
  WF_FIELD(float, buttonFxVol, range(0, 1)) = 1;
  WF_FIELD(float, invulFxVol, range(0, 1)) = 1;
  WF_FIELD(float, giveAllFxVol, range(0, 1)) = 1;
  WF_FIELD(float, beepFxVol, range(0, 1)) = 1;

  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_STATE(Handle<AudioSource>, aSource);
  WF_STATE(bool, initSyles) = false;
  WF_STATE(bool, npcGoupsNull) = false;
  WF_STATE(bool, hungerThirstActive) = false;
  WF_STATE(bool, resumePress) = false;
  WF_STATE(float, buttonWidthAmt) = 0;
  WF_STATE(float, buttonHeightAmt) = 0;
  WF_STATE(float, buttonH) = 0;
  WF_STATE(float, buttonV) = 0;
  // The clip the menu played last, so a run shows which sound a button gave.
  WF_STATE(std::string, lastFx);

  void onCreate() override;
  void onUpdate() override;
  void onGui() override;

  void PlayButtonFx(const SoundRef& clip, float vol);

 private:
  void buildStyles();
  // Closes the menu after a restart or a mode choice: the player's menu state goes with it.
  void closeForRestart();
  void chooseMode(int mode);

  gui::Style mainButtonSyle, mapButtonStyle, toggleButtonStyle1, toggleButtonStyle2,
      toggleButtonStyle3, titleStyle;
};

}  // namespace wf
