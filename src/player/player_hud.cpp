/*
 * Shows the player's values as text and runs the overlays that cover the screen. The read-outs are
 * fed from outside: other code writes their value fields, and onUpdate compares each with the last
 * value shown before touching the text. HelpText is a small state machine that goes from hint,
 * through fade, to a list toggled by key. The pain flash and the level fade are coroutines that
 * change an image's alpha once a frame and look the image up again after each wait.
 */
#include "player/player_hud.h"

#include <cmath>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "player/camera_control.h"
#include "player/fps_player.h"
#include "player/fps_walker.h"
#include "player/input_control.h"

namespace wf {
namespace {

// Whole values print without a decimal point and others with up to six significant digits: 75
// gives "75", 62.5 gives "62.5" and 33.33333 gives "33.3333".
std::string numberText(float v) {
  if (std::nearbyint(v) == v) return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

float now() {
  return static_cast<float>(time().time);
}

// The key names are fixed text, so a changed key binding has to be changed here too.
const char* const kControlsList =
    "Mouse 1 : fire weapon\nMouse 2 : raise sights or block\nMouse 3 or C : toggle camera mode, "
    "hold in third person to zoom and rotate when moving\nW : forward\nS : backward\nA : strafe "
    "left\nD : strafe right\nLeft Shift : sprint\nLeft Ctrl : crouch\nX : prone\nQ : lean "
    "left\nE : lean right\nSpace : jump\nF : use item, move item, move NPC\nR : reload\nB : fire "
    "mode\nH : holster weapon\nBackspace : drop weapon\nG : throw grenade\nBackslash : select "
    "grenade\nV : melee attack\nL : toggle flashlight (if weapon has one)\nT : enter bullet "
    "time\nZ : toggle deadzone aiming\nF2 : options menu, Esc : pause screen\nTab : Pause\n";

}  // namespace

Color healthColor(float hitPoints, Color normal) {
  // The red test must come first, because values up to 25 would also pass the yellow one.
  if (hitPoints <= 25) return kReadoutRed;
  if (hitPoints <= 40) return kReadoutYellow;
  return normal;
}

Color meterColor(float points, Color normal) {
  if (points <= 65) return normal;
  if (points <= 85) return kReadoutYellow;
  return kReadoutRed;
}

// ---- HealthText, HungerText, ThirstText ------------------------------------------------------

void HealthText::onCreate() {
  // A text assigned in the scene wins; the one on this object is only the fallback.
  if (!guiTextComponent) {
    if (Text* t = getComponent<Text>()) guiTextComponent = Handle<Text>(*t);
  }
  if (Text* t = guiTextComponent.get()) t->color = textColor;
}

void HealthText::onUpdate() {
  // The old value starts at -512, so a starting health of 0 already counts as a change and gets
  // written.
  if (healthGui == oldHealthGui) return;
  if (Text* t = guiTextComponent.get()) {
    t->text = healthGui < 0 && !showNegativeHP ? "0" : numberText(healthGui);
  }
  oldHealthGui = healthGui;
}

void HungerText::onCreate() {
  if (!uiTextComponent) {
    if (Text* t = getComponent<Text>()) uiTextComponent = Handle<Text>(*t);
  }
  if (Text* t = uiTextComponent.get()) t->color = textColor;
}

void HungerText::onUpdate() {
  if (hungerGui == oldHungerGui) return;
  if (Text* t = uiTextComponent.get()) t->text = "Hunger : " + numberText(hungerGui);
  oldHungerGui = hungerGui;
}

void ThirstText::onCreate() {
  if (!uiTextComponent) {
    if (Text* t = getComponent<Text>()) uiTextComponent = Handle<Text>(*t);
  }
  if (Text* t = uiTextComponent.get()) t->color = textColor;
}

void ThirstText::onUpdate() {
  if (thirstGui == oldThirstGui) return;
  if (Text* t = uiTextComponent.get()) t->text = "Thirst : " + numberText(thirstGui);
  oldThirstGui = thirstGui;
}

// ---- AmmoText --------------------------------------------------------------------------------

void AmmoText::onCreate() {
  if (!uiTextComponent) {
    if (Text* t = getComponent<Text>()) uiTextComponent = Handle<Text>(*t);
  }
}

void AmmoText::onEnable() {
  // Forgets the last counts so that the next update rewrites the text even if the ammunition is
  // the same as before it was disabled.
  oldAmmo = oldAmmo2 = -512;
}

void AmmoText::onUpdate() {
  if (ammoGui == oldAmmo && ammoGui2 == oldAmmo2) return;
  if (Text* t = uiTextComponent.get()) {
    // With 12 and 90 this reads "Ammo : 12 / 90", or "Ammo : 90" when showMags is off.
    t->text = showMags ? "Ammo : " + std::to_string(ammoGui) + " / " + std::to_string(ammoGui2)
                       : "Ammo : " + std::to_string(ammoGui2);
  }
  oldAmmo = ammoGui;
  oldAmmo2 = ammoGui2;
}

// ---- HelpText --------------------------------------------------------------------------------

void HelpText::onCreate() {
  if (!uiTextComponent) {
    if (Text* t = getComponent<Text>()) uiTextComponent = Handle<Text>(*t);
  }
  if (FPSPlayer* p = playerThroughCamera(world())) playerObj = p->object().handle();
  if (Text* t = uiTextComponent.get()) {
    t->setEnabled(true);
    t->text = "Press F1 for controls";
    t->color = textColor;
  }
  startTime = now();
}

// Walks up from this object to the nearest canvas and stops there, so canvases further up are left
// alone.
void HelpText::keepBelowPanels() {
  bool drawn = !uiPanelTakesPointer();
  for (SceneObject* o = &object(); o; o = o->transform().parent()) {
    if (Canvas* c = o->getComponent<Canvas>()) {
      if (c->enabled() != drawn) c->setEnabled(drawn);
      return;
    }
  }
}

void HelpText::onUpdate() {
  SceneObject* p = playerObj.get();
  // Covers a player that could not be found yet in onCreate.
  if (!p) {
    if (FPSPlayer* found = playerThroughCamera(world())) playerObj = found->object().handle();
    p = playerObj.get();
  }
  auto* walker = p ? p->getComponent<FPSRigidBodyWalker>() : nullptr;
  auto* input = p ? p->getComponent<InputControl>() : nullptr;
  Text* text = uiTextComponent.get();
  keepBelowPanels();
  if (!walker || !input || !text) return;
  float t = now();
  bool helpPress = input->helpPress;
  if (moveState && (std::fabs(walker->inputX) > 0.75f || std::fabs(walker->inputY) > 0.75f)) {
    moveState = false;
    // Keeps the hint up for at least fadeTime. With a start at 0 and a fadeTime of 5, moving at 2
    // starts the fade at 5, while moving at 8 starts it at 8.
    moveTime = std::max(t, startTime + fadeTime);
  }
  // A press before the fade begins skips it and falls through to the list in the same frame.
  // During the one-second fade a press has no effect, as the block below returns first.
  if (helpPress && (moveState || t < moveTime)) {
    moveState = false;
    F1pressed = true;
    moveTime = t;
  }
  if (!fadeState && !F1pressed) {
    if (!moveState && t > startTime + fadeTime) {
      if (t < moveTime + 1) {
        text->color.a = std::max(0.0f, text->color.a - deltaTime());
      } else {
        fadeState = true;
      }
    }
    return;
  }
  // Runs once, when the hint is finished. The list reuses the hint's text component, so the alpha
  // that the fade took away must be set back to 1.
  if (initialHide) {
    text->text = kControlsList;
    text->setEnabled(false);
    text->color.a = 1;
    if (listFontSize > 0) text->fontSize = listFontSize;
    initialHide = false;
  }
  // Works as a latch: the list flips once per press, and helpPress must be seen false before it
  // can flip again.
  if (!helpPress) {
    helpTextState = true;
  } else if (helpTextState) {
    helpTextEnabled = !helpTextEnabled;
    text->setEnabled(helpTextEnabled);
    helpTextState = false;
  }
  if (SceneObject* panel = listPanel.get(); panel && panel->activeSelf() != helpTextEnabled)
    panel->setActive(helpTextEnabled);
}

// ---- PauseBanner -----------------------------------------------------------------------------

void PauseBanner::onLateUpdate() {
  FPSPlayer* p = player.get();
  bool held = p && (p->paused || p->menuDisplayed) && timeScale() == 0;
  // The pause screen or a dialog already says so, and takes the pointer.
  shown = held && !uiPanelTakesPointer();
  if (SceneObject* b = banner.get(); b && b->activeSelf() != shown) b->setActive(shown);
  if (Text* hint = hintText.get(); hint && shown)
    hint->text = p->paused ? "Press Tab to go on" : "Press F2 to go on";
}

// ---- PainFade --------------------------------------------------------------------------------

Routine PainFade::FadeIn(Color color, float fadeLength) {
  // Alpha drops from the colour's own alpha to 0: with 0.5 it is 0.25 when t is half of
  // fadeLength. Because t runs 1.15 times as fast as the clock, a length of 1 is clear after about
  // 0.87 seconds, and the rest of the loop just holds it at 0. A length of 0 skips the loop and
  // leaves the image clear.
  Image* image = painImageComponent.get();
  if (!image) co_return;
  image->color = {color.r, color.g, color.b, 0};
  float peak = clamp01(color.a);
  float t = 0;
  while (t < 3 * fadeLength) {
    t += deltaTime() * 1.15f;
    if (Image* img = painImageComponent.get()) {
      img->color.a = peak * clamp01(1 - t / fadeLength);
    }
    co_await nextFrame();
  }
}

// ---- LevelLoadFade ---------------------------------------------------------------------------

void LevelLoadFade::FadeAndLoadLevel(Color color, float fadeLength, bool fadeIn) {
  SceneObject* overlay = LevelLoadFadeobj.get();
  if (!overlay) overlay = &object();
  overlay->setLayer(14);
  if (Image* img = fadeImage.get()) img->color = color;
  // The overlay is made active before the routine starts, since both routines only change the
  // image's alpha.
  overlay->setActive(true);
  if (fadeIn) {
    startRoutine("DoFadeIn", DoFadeIn(fadeLength));
  } else {
    startRoutine("DoFadeOut", DoFadeOut(fadeLength));
  }
}

Routine LevelLoadFade::DoFadeIn(float fadeLength) {
  float t = 0;
  while (t < fadeLength) {
    // the screen stays black while the level settles
    if (time().timeSinceLevelLoad() > 0.8) {
      // Time counts only once the level has settled, so a fadeLength of 2 ends about 2.8 seconds
      // after loading.
      t += deltaTime();
      if (Image* img = fadeImage.get()) img->color.a = clamp01(1 - t / fadeLength);
    }
    co_await nextFrame();
  }
  if (SceneObject* overlay = LevelLoadFadeobj.get()) overlay->setActive(false);
}

Routine LevelLoadFade::DoFadeOut(float fadeLength) {
  // FadeAndLoadLevel has just given the image the full colour, so it must be cleared here or the
  // screen would flash before fading.
  if (Image* img = fadeImage.get()) img->color.a = 0;
  float t = 0;
  while (t < fadeLength) {
    t += deltaTime();
    if (Image* img = fadeImage.get()) img->color.a = clamp01(t / fadeLength);
    co_await nextFrame();
  }
  requestLevelFail();
  // The overlay stays up for 2.5 seconds after the request, so the level is not uncovered straight
  // away.
  co_await waitSeconds(2.5);
  if (SceneObject* overlay = LevelLoadFadeobj.get()) overlay->setActive(false);
}

}  // namespace wf
