/*
 * Draws the menu and acts on its buttons in one immediate-mode pass, so layout, drawing and click
 * handling all happen in onGui. Creation finds the player, switches on the NPC group of the stored
 * game mode and leaves the menu disabled. Restarting and choosing a mode act at once, while
 * resuming only raises a flag that the next onUpdate carries out. The toggle colours are built
 * once from the player's state and from then on are changed by the click handlers.
 */
#include "player/options_menu.h"

#include <cmath>

#include "combat/weapons.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/active_prefs.h"
#include "engine/runtime/engine.h"
#include "mission/gameplay_script_handler.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/weapon_motion.h"
#include "progress/pref_keys.h"

namespace wf {
namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Pressed text takes the normal colour, so only hovering can change how a label looks.
void colour(gui::Style& s, Color normal, Color hover) {
  s.normalText = s.pressedText = normal;
  s.hoverText = hover;
}

}  // namespace

// Takes the first camera whose player object carries an FPSPlayer. If none is found the handle
// stays empty, which is why the later methods test it before use.
void MainMenu::onCreate() {
  for (CameraControl* cam : world().findComponents<CameraControl>(true)) {
    if (SceneObject* player = cam->playerObj.get()) {
      if (FPSPlayer* fp = player->getComponent<FPSPlayer>()) {
        FPSPlayerComponent = Handle<FPSPlayer>(*fp);
        break;
      }
    }
  }
  AudioSource& source = object().addComponent<AudioSource>();
  source.spatialBlend = 0;
  source.setVolume(1);
  source.playOnAwake = false;
  aSource = Handle<AudioSource>(source);
  if (FPSPlayer* fp = FPSPlayerComponent.get()) hungerThirstActive = fp->usePlayerThirst;
  // The three mode buttons need three groups, so one missing entry among the first three turns
  // mode choice off altogether.
  bool groups = NpcGroups.size() >= 3 && NpcGroups[0] && NpcGroups[1] && NpcGroups[2];
  if (groups) {
    for (const ObjectHandle& g : NpcGroups) {
      if (SceneObject* o = g.get()) o->setActive(false);
    }
    int mode = prefs().getInt(pref_keys::kGameType, 0);
    // The stored mode is checked against the list before it is used as an index. With three groups
    // a stored 1 activates the second, while a stored 5 leaves them all inactive.
    if (mode >= 0 && mode < static_cast<int>(NpcGroups.size())) {
      if (SceneObject* o = NpcGroups[static_cast<std::size_t>(mode)].get()) o->setActive(true);
    }
  } else {
    npcGoupsNull = true;
  }
  setEnabled(false);
}

// One audio source serves every button, so each call replaces the clip and volume of the one
// before. The path is noted even when there is no source to play it.
void MainMenu::PlayButtonFx(const SoundRef& clip, float vol) {
  lastFx = clip.path;
  if (AudioSource* s = aSource.get()) {
    s->setVolume(vol);
    s->setClip(clip);
    s->play();
  }
}

void MainMenu::onUpdate() {
  FPSPlayer* fp = FPSPlayerComponent.get();
  // Resuming puts back the time scale kept in menuTime and clears both player flags. It returns
  // before the Escape test, so one frame can't both resume and open the pause dialog.
  if (resumePress) {
    if (fp) {
      setTimeScale(fp->menuTime);
      fp->paused = false;
      fp->menuDisplayed = false;
    }
    resumePress = false;
    setEnabled(false);
    return;
  }
  if (Input::current().keyDown("Escape")) {
    if (GameplayScript_Handler* gameplay = GameplayScript_Handler::gsh.get())
      gameplay->pauseGameDialoug();
  }
}

// Runs on the first onGui, when the player's toggles can be read. Since initSyles then stays true,
// each toggle's click handler must recolour its own style.
void MainMenu::buildStyles() {
  FPSPlayer* fp = FPSPlayerComponent.get();
  gui::Style button = gui::buttonStyle();
  mainButtonSyle = mapButtonStyle = toggleButtonStyle1 = toggleButtonStyle2 = toggleButtonStyle3 =
      button;
  titleStyle = gui::boxStyle();
  if (npcGoupsNull) {
    colour(mapButtonStyle, kGrey, kGrey);
  } else {
    colour(mapButtonStyle, btnTextColor, kWhite);
  }
  auto toggle = [&](gui::Style& s, bool on) {
    colour(s, on ? btnActiveTextColor : kGrey, on ? btnActiveTextColor : kGrey);
  };
  WeaponPivot* pivot = fp ? fp->WeaponPivotComponent.get() : nullptr;
  toggle(toggleButtonStyle1, fp && fp->invulnerable);
  toggle(toggleButtonStyle3, pivot && pivot->deadzoneZooming);
  toggle(toggleButtonStyle2, hungerThirstActive);
  initSyles = true;
}

void MainMenu::closeForRestart() {
  // The menu closes for good: the player's menu and pause state must not stay behind, or the
  // next menu key would read as "close" and the restarted level would stay paused.
  if (FPSPlayer* fp = FPSPlayerComponent.get()) {
    fp->menuDisplayed = false;
    fp->paused = false;
  }
  setEnabled(false);
}

void MainMenu::chooseMode(int mode) {
  if (npcGoupsNull) {
    PlayButtonFx(beepClickFx, beepFxVol);
    return;
  }
  // The mode is stored before the restart because onCreate reads it to pick the NPC group.
  prefs().setInt(pref_keys::kGameType, mode);
  if (FPSPlayer* fp = FPSPlayerComponent.get()) fp->RestartMap();
  PlayButtonFx(buttonClickFx, buttonFxVol);
  closeForRestart();
}

void MainMenu::onGui() {
  FPSPlayer* fp = FPSPlayerComponent.get();
  gui::setTint(GuiTint);
  if (!initSyles) buildStyles();
  colour(mainButtonSyle, btnTextColor, kWhite);

  const float sw = gui::screenWidth(), sh = gui::screenHeight();
  int buttonFont = fontSize, titleFont = titleFontSize;
  if (scaleWithScreenSize) {
    buttonHeightAmt = buttonHeightScaled * sh;
    buttonWidthAmt = buttonWidthScaled * sw;
    // Both fonts scale with the screen width, not its height: 0.025 of a 1920 wide screen gives
    // size 48.
    buttonFont = static_cast<int>(std::nearbyint(fontSizeScaled * sw));
    titleFont = static_cast<int>(std::nearbyint(titleFontSizeScaled * sw));
  } else {
    buttonHeightAmt = buttonHeight;
    buttonWidthAmt = buttonWidth;
  }
  for (gui::Style* s : {&mainButtonSyle, &mapButtonStyle, &toggleButtonStyle1, &toggleButtonStyle2,
                        &toggleButtonStyle3})
    s->fontSize = buttonFont;
  titleStyle.fontSize = titleFont;
  titleStyle.normalText = titleStyle.hoverText = titleStyle.pressedText = kWhite;
  titleStyle.alignment = 4;

  // Centres the gap between the two columns on menuPosH. With the defaults on a 1920 wide screen,
  // left is 960 - 300 - 5 = 655 and right is 965, so the gap runs from 955 to 965.
  buttonH = menuPosH * sw - buttonWidthAmt - 0.5f * buttonSpacing;
  buttonV = menuPosV * sh;
  const float step = buttonHeightAmt + buttonSpacing;
  const float left = buttonH, right = buttonH + buttonWidthAmt + buttonSpacing;
  auto row = [&](float x, int k) {
    return gui::Rect{x, buttonV + static_cast<float>(k) * step, buttonWidthAmt, buttonHeightAmt};
  };
  const float boxX = buttonH - buttonSpacing, boxY = buttonV - buttonHeightAmt - buttonSpacing;
  const float boxW = 2 * buttonWidthAmt + 3 * buttonSpacing;
  // Six steps cover the title row above buttonV and the five button rows. With the default step of
  // 58 the box ends at buttonV + 290, one spacing of 10 below the last button.
  gui::box({boxX, boxY, boxW, 6 * step});
  gui::box({boxX, boxY, boxW, buttonHeightAmt}, "Brackenfell - Main Menu", titleStyle);

  if (gui::button(row(left, 0), "Resume Game", mainButtonSyle)) {
    resumePress = true;
    PlayButtonFx(buttonClickFx, buttonFxVol);
  }
  if (gui::button(row(left, 1), "Restart Map", mainButtonSyle)) {
    if (fp) fp->RestartMap();
    PlayButtonFx(buttonClickFx, buttonFxVol);
    closeForRestart();
  }
  if (gui::button(row(left, 2), "Story Mode", mapButtonStyle)) chooseMode(0);
  if (gui::button(row(left, 3), "Faction War", mapButtonStyle)) chooseMode(1);
  if (gui::button(row(left, 4), "Wave Survival", mapButtonStyle)) chooseMode(2);

  if (gui::button(row(right, 0), "Give All Weapons", mainButtonSyle)) {
    if (PlayerWeapons* weapons = fp ? fp->PlayerWeaponsComponent.get() : nullptr)
      weapons->GiveAllWeaponsAndAmmo();
    PlayButtonFx(giveAllClickFx, giveAllFxVol);
  }
  // The button call stands before the player test so that the button is still drawn when there is
  // no player.
  if (gui::button(row(right, 1), "Invulnerable", toggleButtonStyle1) && fp) {
    if (!fp->invulnerable) {
      fp->invulnerable = true;
      PlayButtonFx(invulClickFx, invulFxVol);
      colour(toggleButtonStyle1, btnActiveTextColor, btnActiveTextColor);
    } else {
      fp->invulnerable = false;
      PlayButtonFx(beepClickFx, beepFxVol);
      colour(toggleButtonStyle1, kGrey, kGrey);
    }
  }
  if (gui::button(row(right, 2), "Hunger and Thirst", toggleButtonStyle2) && fp) {
    if (!hungerThirstActive) {
      PlayButtonFx(buttonClickFx, buttonFxVol);
      fp->usePlayerHunger = fp->usePlayerThirst = true;
      // Hunger and thirst count upwards, with high values shown in red, so the change passed here
      // is the negated maximum.
      fp->UpdateHunger(-fp->maxHungerPoints);
      fp->UpdateThirst(-fp->maxThirstPoints);
      hungerThirstActive = true;
      colour(toggleButtonStyle2, btnActiveTextColor, btnActiveTextColor);
    } else {
      fp->usePlayerHunger = fp->usePlayerThirst = false;
      hungerThirstActive = false;
      PlayButtonFx(beepClickFx, beepFxVol);
      colour(toggleButtonStyle2, kGrey, kGrey);
    }
  }
  if (gui::button(row(right, 3), "Free Aim Zooming", toggleButtonStyle3)) {
    WeaponPivot* pivot = fp ? fp->WeaponPivotComponent.get() : nullptr;
    if (pivot) pivot->ToggleDeadzoneZooming();
    // Tested after the toggle, so sound and colour follow the new state. A missing pivot is
    // treated as off.
    if (!pivot || !pivot->deadzoneZooming) {
      PlayButtonFx(beepClickFx, beepFxVol);
      colour(toggleButtonStyle3, kGrey, kGrey);
    } else {
      PlayButtonFx(buttonClickFx, buttonFxVol);
      colour(toggleButtonStyle3, btnActiveTextColor, btnActiveTextColor);
    }
  }
  if (gui::button(row(right, 4), "Exit Game", mainButtonSyle)) {
    // Puts the stored mode back to 0, so the next start begins in Story Mode rather than in the
    // mode last played.
    prefs().setInt(pref_keys::kGameType, 0);
    PlayButtonFx(buttonClickFx, buttonFxVol);
    if (Engine* engine = Engine::current()) engine->requestQuit(0);
  }
}

}  // namespace wf
