/*
 * Holds the player's health, hunger, thirst and death, and drives what surrounds them: zoom,
 * crosshair, use button, pause and slow motion. Creation gathers handles to the other player
 * components and the read-outs, and later code tolerates those that are absent. Each frame
 * refreshes the current weapon first, then runs its steps in a fixed order, since the marker step
 * sets state that the crosshair step reads and zoom is settled before the crosshair. Damage from
 * outside enters through ApplyDamage, while starvation and thirst take points through HealPlayer;
 * both end in Die, which acts once. After the other updates the late step places the crosshair.
 */
#include "player/fps_player.h"

#include <algorithm>
#include <cmath>

#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/npc_registry.h"
#include "combat/weapons.h"
#include "engine/audio/audio_components.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_queries.h"
#include "engine/prefs/active_prefs.h"
#include "engine/scene/scene_components.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "mission/gameplay_script_handler.h"
#include "mission/pickups.h"
#include "player/aiming.h"
#include "player/camera_control.h"
#include "player/fps_walker.h"
#include "player/input_control.h"
#include "player/options_menu.h"
#include "player/player_hud.h"
#include "player/weapon_motion.h"
#include "progress/pref_keys.h"

namespace wf {

void requestLevelFail() {
  if (GameplayScript_Handler* gameplay = GameplayScript_Handler::gsh.get()) {
    gameplay->levelFail_CompleteStatusEvent(false);
    return;
  }
  log::info("FPSPlayer: level failed (no gameplay controller in this scene)");
}

float FPSPlayer::now() const {
  return static_cast<float>(time().time);
}

WeaponBehavior* FPSPlayer::currentWeapon() const {
  return WeaponBehaviorComponent.get();
}

// An empty clip is not recorded, but a real one is noted and counted even when no source exists to
// play it.
void FPSPlayer::playOnOtherfx(const SoundRef& clip) {
  if (clip.empty()) return;
  if (AudioSource* src = otherfx.get()) src->playOneShot(clip, 1);
  lastSound = clip.path;
  ++soundCount;
}

// A null object or an absent component gives an empty handle, which lets onCreate chain lookups
// without checking each one.
template <class T>
static Handle<T> handleOf(SceneObject* o) {
  if (!o) return {};
  T* c = o->getComponent<T>();
  return c ? Handle<T>(*c) : Handle<T>();
}

void FPSPlayer::onCreate() {
  World& w = world();
  // 1. the template's root only carries the rig; dissolve it
  if (removePrefabRoot) {
    if (SceneObject* parent = object().transform().parent()) {
      // The child list is copied because re-parenting changes the original while it is walked. The
      // parent is destroyed last, once its children have been moved out.
      std::vector<SceneObject*> kids = parent->transform().children();
      for (SceneObject* k : kids)
        k->transform().setParent(nullptr, true);
      w.destroy(*parent);
    }
  }
  // 2. the hub
  SceneObject* cam = w.findWithTag("MainCamera");
  if (!cam) {
    // Without a tagged camera, the object holding a CameraControl serves instead.
    if (auto* cc = w.findComponent<CameraControl>()) cam = &cc->object();
  }
  mainCamTransform = cam ? cam->handle() : ObjectHandle();
  myTransform = object().handle();
  IronsightsComponent = handleOf<Ironsights>(&object());
  InputComponent = handleOf<InputControl>(&object());
  FPSWalkerComponent = handleOf<FPSRigidBodyWalker>(&object());
  WorldRecenterComponent = handleOf<WorldRecenter>(&object());
  SceneObject* camParent = cam ? cam->transform().parent() : nullptr;
  MouseLookComponent = handleOf<SmoothMouseLook>(camParent);
  CameraControlComponent = handleOf<CameraControl>(cam);
  if (CameraControl* cc = CameraControlComponent.get()) {
    // weaponObj comes from the camera control, so this has to run before the weapon components are
    // looked up on it below.
    weaponObj = cc->weaponObj;
    // A player already assigned to the camera is left alone.
    if (!cc->playerObj) cc->playerObj = object().handle();
  }
  WeaponEffectsComponent = handleOf<WeaponEffects>(weaponObj.get());
  PlayerWeaponsComponent = handleOf<PlayerWeapons>(weaponObj.get());
  if (PlayerWeapons* pw = PlayerWeaponsComponent.get()) {
    WeaponBehaviorComponent = pw->CurrentWeaponBehaviorComponent;
  }
  // 3. the damage flash
  if (SceneObject* pf = painFadeObj.get()) {
    pf->setActive(true);
    painFadeComponent = handleOf<PainFade>(pf);
    painFadeImage = handleOf<Image>(pf);
    if (PainFade* f = painFadeComponent.get()) f->painImageComponent = painFadeImage;
    // The image's own colour becomes the base for later flashes; ApplyDamage varies its alpha from
    // there.
    if (Image* img = painFadeImage.get()) PainColor = img->color;
    pf->setActive(false);
  }
  // 4. options menu and HUD
  MainMenuComponent = handleOf<MainMenu>(camParent);
  menuDisplayed = false;
  if (SceneObject* c = canvasObj.get()) c->setActive(true);
  // 5. NPC registry
  if (SceneObject* npc = w.findObject("NPC Manager")) {
    NPCMgrObj = npc->handle();
    NPCRegistryComponent = handleOf<NPCRegistry>(npc);
  }
  // 6. the player's sound sources, both heard without position
  aSources.clear();
  for (AudioSource* s : object().getComponents<AudioSource>()) {
    aSources.push_back(Handle<AudioSource>(*s));
    s->setSpatialBlend(0);
  }
  // The order of the sources on the object matters: the first plays general effects, the second
  // hit marks.
  if (!aSources.empty()) otherfx = aSources[0];
  if (aSources.size() > 1) hitmarkfx = aSources[1];
  // 7. time: the base step, never one a slowed previous level left behind
  setTimeScale(1);
  initialFixedTime = baseFixedDeltaTime();
  setFixedDeltaTime(initialFixedTime);
  usePressTime = 0;
  // With the press at 0 and the release at -8, the difference of 8 fails the 0.4 s tap test in
  // stepUse, so nothing counts as a tap before the first real press.
  useReleaseTime = -8;
  // 8. layer pairs that never collide
  static const int kPairs[][2] = {{11, 12}, {12, 12}, {8, 2}, {8, 13}, {8, 12}, {8, 11}, {8, 10}};
  for (const auto& pr : kPairs)
    Physics::ignoreLayerCollision(pr[0], pr[1], true);
  // 9. the level fade-in
  if (SceneObject* lf = levelLoadFadeObj.get()) {
    levelLoadFadeRef = handleOf<LevelLoadFade>(lf);
    if (LevelLoadFade* f = levelLoadFadeRef.get()) {
      f->LevelLoadFadeobj = lf->handle();
      f->fadeImage = handleOf<Image>(lf);
      f->FadeAndLoadLevel({0, 0, 0, 1}, 1.5f, true);
    }
  }
  // 10. help read-out
  if (SceneObject* h = helpGuiObj.get()) h->setActive(showHelpText);
  if (SceneObject* h = helpGuiObjShadow.get()) h->setActive(showHelpText);
  // 11. crosshair
  crosshairUiImage = handleOf<Image>(crosshairUiObj.get());
  crosshairUiRect = handleOf<UiRect>(crosshairUiObj.get());
  hitmarkerUiImage = handleOf<Image>(hitmarkerUiObj.get());
  hitmarkerUiRect = handleOf<UiRect>(hitmarkerUiObj.get());
  if (Image* img = crosshairUiImage.get()) img->sprite = aimingReticle;
  if (Image* img = hitmarkerUiImage.get()) {
    img->sprite = hitmarkerReticle;
    img->setEnabled(false);
  }
  pickupReticleColor.a = 0.95f;
  if (Image* img = crosshairUiImage.get()) initialReticleColor = img->color;
  if (crosshairEnabled) {
    // The alpha carries the on or off choice: stepCrosshair rewrites it later, and with the
    // crosshair off both marks take the colour with zero alpha.
    reticleColor.a = initialReticleColor.a;
    if (Image* img = hitmarkerUiImage.get()) img->color = hitmarkerColor;
  } else {
    reticleColor.a = 0;
    if (Image* img = crosshairUiImage.get()) img->color = reticleColor;
    if (Image* img = hitmarkerUiImage.get()) img->color = reticleColor;
  }
  // 12. read-outs
  HealthText1 = handleOf<HealthText>(healthUiObj.get());
  HealthText2 = handleOf<HealthText>(healthUiObjShadow.get());
  healthUiText = handleOf<Text>(healthUiObj.get());
  HungerText1 = handleOf<HungerText>(hungerUiObj.get());
  HungerText2 = handleOf<HungerText>(hungerUiObjShadow.get());
  HungerUIText = handleOf<Text>(hungerUiObj.get());
  ThirstText1 = handleOf<ThirstText>(thirstUiObj.get());
  ThirstText2 = handleOf<ThirstText>(thirstUiObjShadow.get());
  ThirstUIText = handleOf<Text>(thirstUiObj.get());
  // Read-outs come in pairs, the text and its shadow, and must be given the same number. Rounding
  // sends halves to the even side, so 2.5 shows as 2 and 3.5 as 4.
  for (HealthText* t : {HealthText1.get(), HealthText2.get()})
    if (t) t->healthGui = static_cast<float>(roundHalfEven(hitPoints));
  if (Text* t = healthUiText.get()) t->color = {1, 1, 1, 1};
  if (!showHealth) {
    if (SceneObject* o = healthUiObj.get()) o->setActive(false);
  }
  for (HungerText* t : {HungerText1.get(), HungerText2.get()})
    if (t) t->hungerGui = static_cast<float>(roundHalfEven(hungerPoints));
  for (ThirstText* t : {ThirstText1.get(), ThirstText2.get()})
    if (t) t->thirstGui = static_cast<float>(roundHalfEven(thirstPoints));
  for (SceneObject* o : {hungerUiObj.get(), hungerUiObjShadow.get()})
    if (o) o->setActive(usePlayerHunger);
  for (SceneObject* o : {thirstUiObj.get(), thirstUiObjShadow.get()})
    if (o) o->setActive(usePlayerThirst);
  // 13. wave read-outs only in the wave game type
  bool waves = prefs().getInt(pref_keys::kGameType, 0) == 2;
  for (SceneObject* o :
       {waveUiObj.get(), waveUiObjShadow.get(), warmupUiObj.get(), warmupUiObjShadow.get()})
    if (o) o->setActive(waves);
  // The health bar shows the share of the maximum.
  if (Image* bar = FillHealth.get()) bar->fillAmount = clamp01(hitPoints / maximumHitPoints);
}

// ---- per frame -------------------------------------------------------------------------------

void FPSPlayer::onUpdate() {
  if (PlayerWeapons* pw = PlayerWeaponsComponent.get()) {
    // An empty handle, as may occur between weapons, leaves the previous weapon in place for the
    // steps below.
    if (pw->CurrentWeaponBehaviorComponent)
      WeaponBehaviorComponent = pw->CurrentWeaponBehaviorComponent;
  }
  stepTargetMarker();
  stepMenuAndPause();
  stepBulletTime();
  if (Ironsights* iron = IronsightsComponent.get()) {
    // zoomDelay is how long a press must last for its release to end the zoom. At 0 a release ends
    // it, at 999 it practically does not, and at 0.4 a short tap stays zoomed while a longer press
    // acts as a hold.
    zoomDelay = iron->zoomMode == Ironsights::kHold
                    ? 0.0f
                    : (iron->zoomMode == Ironsights::kToggle ? 999.0f : 0.4f);
  }
  // Regeneration waits until healthRegenDelay has passed since the last damage, and scaling by the
  // frame time makes healthRegenRate points per second.
  if (regenerateHealth && hitPoints < maxRegenHealth &&
      now() > timeLastDamaged + healthRegenDelay) {
    HealPlayer(healthRegenRate * deltaTime(), false);
  }
  stepMeters();
  stepZoom();
  stepCrosshair();
  stepUse();
}

void FPSPlayer::stepTargetMarker() {
  SceneObject* cam = mainCamTransform.get();
  if (!cam) return;
  // Layer 2 is taken out of rayMask for this ray only; the use ray keeps the full mask.
  auto h = Physics::raycast(cam->transform().position(), cam->transform().forward(), kUnbounded,
                            ~layerBit(2) & static_cast<uint32_t>(rayMask));
  // With nothing in the ray's path both marks keep their last state.
  if (!h) return;
  Image* cross = crosshairUiImage.get();
  Image* marker = hitmarkerUiImage.get();
  if (h->tag() == "Flesh") {
    // Diagnostics: once as the view comes onto flesh rather than every frame it stays there, so
    // the in-memory log does not grow while the player aims at an enemy.
    if (!fleshTouch_) log::info("Flesh touch");
    fleshTouch_ = true;
    // The marks are switched once per contact. UpdateHitTime clears this flag, which makes the
    // switch happen again on the next frame.
    if (!hitMarkerState) {
      log::info("Flesh1 touch");
      if (marker) marker->setEnabled(true);
      if (cross) cross->setEnabled(false);
      hitMarkerState = true;
      crosshairVisibleState = false;
    }
  } else {
    fleshTouch_ = false;
    if (marker) marker->setEnabled(false);
    // This runs before stepCrosshair in the frame, which may hide the crosshair again for a zoom
    // or a reload.
    if (cross) cross->setEnabled(true);
    crosshairVisibleState = true;
    hitMarkerState = false;
  }
}

void FPSPlayer::stepMenuAndPause() {
  InputControl* in = InputComponent.get();
  if (!in) return;
  MainMenu* menu = MainMenuComponent.get();
  if (in->menuPress && menu && menu->useMainMenu) {
    if (!menuDisplayed) {
      menu->setEnabled(true);
    } else {
      menu->setEnabled(false);
      // Closing the menu also ends a pause, so the scale below returns to menuTime rather than
      // staying at zero.
      paused = false;
    }
    menuDisplayed = !menuDisplayed;
    if (timeScale() > 0) {
      // The running scale is remembered so that slow motion survives the menu: opened at 0.3, it
      // closes back to 0.3. Opened on top of a pause, the scale is already zero and stays there.
      if (!paused) menuTime = timeScale();
      setTimeScale(0);
    } else {
      setTimeScale(paused ? 0 : menuTime);
    }
  }
  if (in->pausePress && pauseHidesCursor) {
    if (timeScale() > 0) {
      paused = true;
      // The pause keeps its own saved scale, apart from the menu's.
      pauseTime = timeScale();
      setTimeScale(0);
    } else {
      paused = false;
      setTimeScale(pauseTime);
    }
  }
}

// The key and ActivateBulletTime only flip bulletTimeActive; this step then moves the time scale
// towards its target a little each frame and plays the enter and exit sounds once per change.
void FPSPlayer::stepBulletTime() {
  InputControl* in = InputComponent.get();
  FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  if (allowBulletTime && in && in->bulletTimePress) {
    if (!bulletTimeActive) {
      // The multiplier is at least 1, so bullet time cannot slow the walker beyond the time scale
      // itself.
      if (walker) walker->moveSpeedMult = std::max(1.0f, sloMoMoveSpeed);
      bulletTimeActive = true;
    } else {
      if (walker) walker->moveSpeedMult = 1;
      bulletTimeActive = false;
    }
  }
  float scale = timeScale();
  // Pitch follows the time scale, so effects deepen in slow motion.
  for (AudioSource* s : {otherfx.get(), hitmarkfx.get()})
    if (s) s->setPitch(scale);
  // At scale zero the game is paused or in a menu, and gliding on would unfreeze it. While
  // restarting, the scale set by RestartMap must stand.
  if (scale <= 0 || restarting) return;
  // Physics keeps its rate in game time at every time scale: a dialog's slow motion is smooth,
  // not a 13 Hz slide show.
  setFixedDeltaTime(initialFixedTime * scale);
  // With 60 frames a second at half speed, deltaTime is about 0.0083 and a step is 0.025.
  float maxStep = 3 * time().deltaTime;  // game time: the glide slows as time does
  if (bulletTimeActive) {
    if (!bullettimefxstate) {
      playOnOtherfx(enterBulletTimeFx);
      bullettimefxstate = true;
    }
    bulletTimeReturning = true;
    float target = bulletTimeSpeed;
    // Within one step of the target the scale snaps to it, which stops it from swinging back and
    // forth around the value.
    setTimeScale(std::fabs(target - scale) <= maxStep
                     ? target
                     : scale + (target > scale ? maxStep : -maxStep));
  } else {
    if (bullettimefxstate) {
      playOnOtherfx(exitBulletTimeFx);
      if (walker) walker->moveSpeedMult = 1;
      bullettimefxstate = false;
    }
    // Only the way back from bullet time glides to normal speed; a scale others set (a dialog's,
    // the complete screen's) stays as they set it.
    if (!bulletTimeReturning) return;
    // Within 0.05 of normal the glide finishes at exactly 1 and clears bulletTimeReturning,
    // handing the scale back to whoever else sets it.
    if (1 - std::fabs(scale) > 0.05f) {
      setTimeScale(std::min(1.0f, scale + maxStep));
    } else {
      setTimeScale(1);
      bulletTimeReturning = false;
    }
    // Repeated because the scale has just changed; the step set above was for the old one.
    setFixedDeltaTime(initialFixedTime * timeScale());
  }
}

void FPSPlayer::stepMeters() {
  float t = now();
  if (!usePlayerHunger) {
    for (SceneObject* o : {hungerUiObj.get(), hungerUiObjShadow.get()})
      if (o) o->setActive(false);
  } else {
    for (SceneObject* o : {hungerUiObj.get(), hungerUiObjShadow.get()})
      if (o) o->setActive(true);
    // UpdateHunger resets lastHungerTime, so this adds one point per interval.
    if (t > lastHungerTime + hungerInterval) UpdateHunger(1);
    // Only the living starve, and a death here happens once.
    if (hungerPoints == maxHungerPoints && t > lastStarveTime + starveInterval && alive()) {
      // The flag makes a negative amount come straight off the hit points without going through
      // ApplyDamage. That is why the flash and the death check are done here.
      HealPlayer(starveDmgAmt, true);
      if (PainFade* f = painFadeComponent.get()) {
        // The overlay is switched off at creation, so it is activated before its fade starts.
        if (SceneObject* pf = painFadeObj.get()) pf->setActive(true);
        f->startRoutine(f->FadeIn(PainColor, 0.75f));
      }
      if (!alive()) Die();
      // Setting timeLastDamaged also holds back health regeneration.
      timeLastDamaged = lastStarveTime = t;
    }
  }
  if (!usePlayerThirst) {
    for (SceneObject* o : {thirstUiObj.get(), thirstUiObjShadow.get()})
      if (o) o->setActive(false);
  } else {
    for (SceneObject* o : {thirstUiObj.get(), thirstUiObjShadow.get()})
      if (o) o->setActive(true);
    if (t > lastThirstTime + thirstInterval) UpdateThirst(1);
    // Thirst works as hunger does, with its own timer. The alive test matters when starvation has
    // just killed the player in this same frame.
    if (thirstPoints == maxThirstPoints && t > lastThirstDmgTime + thirstDmgInterval && alive()) {
      HealPlayer(thirstDmgAmt, true);
      if (PainFade* f = painFadeComponent.get()) {
        if (SceneObject* pf = painFadeObj.get()) pf->setActive(true);
        f->startRoutine(f->FadeIn(PainColor, 0.75f));
      }
      if (!alive()) Die();
      timeLastDamaged = lastThirstDmgTime = t;
    }
  }
}

// ---- damage, healing, meters, death ----------------------------------------------------------

void FPSPlayer::showHealthReadout() {
  float shown = static_cast<float>(roundHalfEven(hitPoints));
  for (HealthText* t : {HealthText1.get(), HealthText2.get()})
    if (t) t->healthGui = shown;
  if (Text* text = healthUiText.get()) {
    HealthText* ht = HealthText1.get();
    // Without a HealthText, white serves as the normal colour.
    text->color = healthColor(hitPoints, ht ? ht->textColor : Color{1, 1, 1, 1});
  }
}

void FPSPlayer::ApplyDamageEmerald(const std::array<Value, 3>& DamageArray) {
  std::optional<ObjectHandle> attacker = valueAsObject(DamageArray[1]);
  // The array holds the amount, the attacker and the melee flag in that order. A value of the
  // wrong kind becomes 0, no attacker or false.
  ApplyDamage(valueAsFloat(DamageArray[0]).value_or(0), attacker ? attacker->get() : nullptr,
              valueAsBool(DamageArray[2]).value_or(false));
}

// Works in a fixed order: a block may reduce the damage, the points come off, then the flash,
// sound and view kick follow, and death is reported last, once the read-outs show the final value.
void FPSPlayer::ApplyDamage(float damage, SceneObject* attacker, bool isMeleeAttack) {
  // The dead take no further damage; only the stored points may be brought up to zero.
  if (!alive()) {
    if (!showHpUnderZero) hitPoints = 0;
    return;
  }
  WeaponBehavior* w = currentWeapon();
  SceneObject* cam = mainCamTransform.get();
  CameraControl* cc = CameraControlComponent.get();
  bool thirdPerson = cc && cc->thirdPersonActive;
  bool blocked = false;
  float t = now();
  // Blocking needs a known attacker and a raised blocking weapon, melee where the weapon demands
  // it. The last test denies a block until fireRate has passed since the weapon's last attack.
  if (attacker && w && w->zoomIsBlock && w->blockDefenseAmt > 0 && zoomed &&
      (!w->onlyBlockMelee || isMeleeAttack) && t - w->shootStartTime > w->fireRate) {
    Vec3 toAttacker = (attacker->transform().position() - transform().position()).normalized();
    // Despite the name this is a cosine: 1 is straight ahead, 0 to the side, -1 behind. A
    // blockCoverage of 0.5 blocks within 60 degrees of the player's forward.
    blockAngle = toAttacker.dot(transform().forward());
    if (blockAngle > w->blockCoverage) {
      if (AudioSource* src = otherfx.get()) {
        if (!w->blockSound.empty()) src->playOneShot(w->blockSound, 1);
      }
      if (SceneObject* sparks = blockParticles.get()) {
        Vec3 fwd = cam ? cam->transform().forward() : transform().forward();
        // In third person the sparks appear in front of the body and slightly raised; in first
        // person, in front of the camera.
        Vec3 at = thirdPerson || !cam
                      ? transform().position() + fwd * blockParticlesPos + transform().up() * 0.5f
                      : cam->transform().position() + fwd * blockParticlesPos;
        sparks->transform().setPosition(at);
        for (ParticleEmitter* e : sparks->getComponentsInChildren<ParticleEmitter>())
          e->emitBurst();
      }
      // With a blockDefenseAmt of 0.75, 40 damage becomes 10.
      damage *= 1 - w->blockDefenseAmt;
      blockState = true;
      blocked = true;
    }
  }
  timeLastDamaged = t;
  // Where the hurt came from, for the damage-direction indicator; damage with no attacker (a
  // fall, a fire) shows no direction.
  lastDamageFrom = attacker ? attacker->transform().position() : Vec3{};
  lastDamageHasSource = attacker != nullptr;
  ++damageEvents;
  // Invulnerability spares only the points and the bar; the flash, sound and kick still follow.
  if (!invulnerable) {
    hitPoints -= damage;
    // The bar only falls with damage; healing leaves it (see HealPlayer).
    if (Image* bar = FillHealth.get()) bar->fillAmount -= damage / maximumHitPoints;
  }
  showHealthReadout();
  if (!blocked) {
    painFadeColor = PainColor;
    // A random addition of up to 0.1 in alpha keeps repeated flashes from looking identical.
    painFadeColor.a = PainColor.a + random::range(0.0f, 1.0f) * 0.1f;
    if (SceneObject* pf = painFadeObj.get()) pf->setActive(true);
    if (PainFade* f = painFadeComponent.get()) f->startRoutine(f->FadeIn(painFadeColor, 0.75f));
  }
  // At most one pain sound per 0.5 to 0.75 s, so rapid hits do not stack voices. The timer
  // restarts even when no clip was played.
  if (t > gotHitTimer) {
    FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (walker && walker->holdingBreath) {
      playOnOtherfx(painDrown);
    } else if (!blocked && !painBig.empty() && !painLittle.empty()) {
      // The points have already been reduced here, so a small hit that leaves fewer than 40 still
      // gets the big cry.
      playOnOtherfx(damage > 30 || hitPoints < 40 ? painBig : painLittle);
    }
    gotHitTimer = t + random::range(0.5f, 0.75f);
  }
  if (!thirdPerson && cam) {
    auto kick = [] {
      int v = random::range(-100, 101);  // -100 to 100: the upper bound is exclusive
      // Small values are pushed out to 50 either way so that a kick is noticeable: 20 becomes 50,
      // -20 becomes -50 and 80 stays. Zero stays zero.
      if (v >= 1 && v <= 49) return 50;
      if (v >= -50 && v <= -1) return -50;
      return v;
    };
    float a = static_cast<float>(kick()), b = static_cast<float>(kick());
    // The amount is the share of the kick applied. With painScreenKickAmt at 10, 12 damage gives
    // 0.12, or 0.04 when zoomed with a weapon that does not block.
    float amt = damage / (painScreenKickAmt * 10);
    if (zoomed && w && !w->zoomIsBlock) amt /= 3;
    if (blockState) amt = 0.025f;
    // The cap of 0.15 turns a 100 degree kick on one axis into about 15 degrees, however large the
    // damage.
    amt = std::clamp(amt, 0.0f, 0.15f);
    lastKickAmt = amt;
    Quat current = cam->transform().localRotation();
    Vec3 e = current.eulerAngles();
    cam->transform().setLocalRotation(slerp(current, Quat::euler({e.x - a, e.y - b, e.z}), amt));
  }
  if (w && w->zoomIsBlock) {
    // Cancelling lowers the guard and, after a blocked hit, leaves blockState set; stepZoom then
    // refuses to zoom until the button is released. Otherwise the state is cleared and the guard
    // stays up.
    if (w->hitCancelsBlock) {
      zoomed = false;
    } else {
      blockState = false;
    }
  }
  if (!alive()) object().sendMessage("Die");
}

// Adds points up to the maximum: 95 plus 20 with a maximum of 100 gives 100. A negative amount is
// handed to ApplyDamage unless it comes from hunger or thirst, and in that case the caller has to
// check for death.
void FPSPlayer::HealPlayer(float healAmt, bool isHungryThirsty) {
  if (!alive()) return;
  if (hitPoints + healAmt > maximumHitPoints) {
    hitPoints = maximumHitPoints;
  } else if (healAmt >= 0 || isHungryThirsty) {
    hitPoints += healAmt;
  } else {
    ApplyDamage(-healAmt, nullptr, false);
    // ApplyDamage has already refreshed the read-out.
    return;
  }
  showHealthReadout();
}

void FPSPlayer::UpdateHunger(float hungerAmt) {
  if (!alive()) return;
  // Hunger counts upwards, so food passes a negative amount; the result stays between 0 and
  // maxHungerPoints.
  hungerPoints = std::max(0.0f, std::min(hungerPoints + hungerAmt, maxHungerPoints));
  float shown = static_cast<float>(roundHalfEven(hungerPoints));
  Color normal{1, 1, 1, 1};
  for (HungerText* t : {HungerText1.get(), HungerText2.get()}) {
    if (t) t->hungerGui = shown;
  }
  if (HungerText* t = HungerText1.get()) normal = t->textColor;
  if (Text* text = HungerUIText.get()) text->color = meterColor(hungerPoints, normal);
  // Eating restarts the interval too, so the next hunger point comes a full interval after a meal.
  lastHungerTime = now();
}

void FPSPlayer::UpdateThirst(float thirstAmt) {
  if (!alive()) return;
  // The same clamp as for hunger, which the exact comparison with maxThirstPoints in stepMeters
  // relies on.
  thirstPoints = std::max(0.0f, std::min(thirstPoints + thirstAmt, maxThirstPoints));
  float shown = static_cast<float>(roundHalfEven(thirstPoints));
  Color normal{1, 1, 1, 1};
  for (ThirstText* t : {ThirstText1.get(), ThirstText2.get()}) {
    if (t) t->thirstGui = shown;
  }
  if (ThirstText* t = ThirstText1.get()) normal = t->textColor;
  if (Text* text = ThirstUIText.get()) text->color = meterColor(thirstPoints, normal);
  lastThirstTime = now();
}

void FPSPlayer::Die() {
  // Once per life: later calls (another hit, a penalty the same frame) change nothing.
  if (deathCount > 0) return;
  ++deathCount;
  // Clearing the flag lets stepBulletTime glide back to normal speed.
  bulletTimeActive = false;
  FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  playOnOtherfx(walker && walker->drowning ? dieDrown : die);
  if (walker) {
    walker->inputX = walker->inputY = 0;
    walker->cancelSprint = true;
  }
  // A fade still running is stopped before the level failure is announced.
  if (LevelLoadFade* f = levelLoadFadeRef.get()) f->stopAllRoutines();
  requestLevelFail();
}

void FPSPlayer::RestartMap() {
  setTimeScale(1);
  if (LevelLoadFade* f = levelLoadFadeRef.get()) {
    f->stopAllRoutines();
    f->FadeAndLoadLevel({0, 0, 0, 1}, 0.1f, false);
  }
  // From here stepBulletTime returns before it touches the time scale or the physics step, so the
  // scale of 1 set above holds.
  restarting = true;
  if (FPSRigidBodyWalker* walker = FPSWalkerComponent.get()) {
    walker->inputX = walker->inputY = 0;
    walker->cancelSprint = true;
  }
  if (WeaponBehavior* w = currentWeapon()) w->shooting = false;
}

// Raises the flag for a time and leaves the glide to stepBulletTime. It checks every 0.1 s, so the
// end may come slightly late, and unlike the key it does not raise moveSpeedMult.
Routine FPSPlayer::ActivateBulletTime(float duration) {
  if (bulletTimeActive) co_return;
  bulletTimeActive = true;
  double start = time().time;
  while (time().time - start <= duration)
    co_await waitSeconds(0.1);
  bulletTimeActive = false;
}

// ---- zoom, crosshair and use -----------------------------------------------------------------

void FPSPlayer::UpdateReticle(bool reticleType) {
  Image* img = crosshairUiImage.get();
  // False shows the pickup mark and true the aiming mark. While crosshairTextureState is set,
  // stepCrosshair leaves the colour alone.
  if (!reticleType) {
    if (img) {
      img->sprite = pickupTex;
      img->color = pickupReticleColor;
    }
    crosshairTextureState = true;
  } else {
    if (img) {
      img->sprite = aimingReticle;
      img->color = reticleColor;
    }
    crosshairTextureState = false;
  }
}

void FPSPlayer::UpdateHitTime() {
  hitTime = now();
  hitMarkerState = false;
}

void FPSPlayer::stepZoom() {
  InputControl* in = InputComponent.get();
  if (!in) return;
  WeaponBehavior* w = currentWeapon();
  Ironsights* iron = IronsightsComponent.get();
  FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  float t = now();
  float scale = timeScale();
  // Each of these states counts as a released button, so a reload or hidden weapon that begins
  // while zooming goes through the release branch below.
  bool pressing = in->zoomHold && (!w || w->canZoom) && !blockState && !(iron && iron->reloading) &&
                  !(walker && (walker->proneMove || walker->prone || walker->hideWeapon));
  if (pressing) {
    if (!zoomStartState) {
      zoomStart = t;
      zoomStartState = true;
      zoomEndState = false;
      // A fresh press flips the zoom, which is what lets a second tap end it.
      if (zoomEnd - t < zoomDelay * scale) zoomed = !zoomed;
    }
  } else {
    if (!in->zoomHold) blockState = false;
    if (!zoomEndState) {
      zoomEnd = t;
      zoomEndState = true;
      zoomStartState = false;
      // The times are in game time, so the delay is scaled with it: 0.4 s at quarter speed is 0.1
      // s of game time. At normal speed a 0.2 s tap keeps the zoom and a 1 s press drops it.
      if (t - zoomStart > zoomDelay * scale) zoomed = false;
    }
  }
  if (walker && (walker->proneMove || walker->prone)) {
    // Going prone drops the zoom whatever the mode, and marks the press as ended so that a later
    // one starts cleanly.
    zoomStartState = false;
    zoomed = false;
    zoomEndState = true;
  }
  if (zoomed) {
    zoomBtnState = false;
  } else if (!zoomBtnState) {
    // Stamped once, on the first frame out of zoom; stepCrosshair waits 0.2 s from here before
    // showing the crosshair.
    zoomStopTime = t;
    zoomBtnState = true;
  }
}

void FPSPlayer::stepCrosshair() {
  WeaponBehavior* w = currentWeapon();
  Ironsights* iron = IronsightsComponent.get();
  CameraControl* cc = CameraControlComponent.get();
  Image* img = crosshairUiImage.get();
  float t = now();
  bool reloading = iron && iron->reloading;
  bool mayShow = !reloading &&
                 (!zoomed || (w && w->showZoomedCrosshair) || (dzAiming && w && !w->zoomIsBlock));
  if (!mayShow) mayShow = cc && cc->thirdPersonActive;
  if (img) {
    if (mayShow) {
      // A weapon that loads its full clip at once counts as done immediately; one that loads in
      // parts waits out the last part's time.
      bool reloadDone = !w || w->bulletsPerClip == w->bulletsToReload ||
                        w->reloadLastStartTime + w->reloadLastTime < t;
      if (!img->enabled() && t - zoomStopTime > 0.2f && reloadDone && !hitMarkerState) {
        img->setEnabled(true);
      }
    } else if (img->enabled() && w && !w->unarmed && (w->meleeSwingDelay == 0 || w->zoomIsBlock)) {
      // Reached for an armed weapon that either is not melee or is blocking; unarmed hands and a
      // plain melee weapon keep the crosshair.
      img->setEnabled(false);
    }
  }
  // transparency
  float alpha = initialReticleColor.a;
  WeaponPivot* pivot = nullptr;
  if (iron) {
    // The pivot named by the ironsights comes first, with the player's own as the fallback.
    if (SceneObject* p = iron->WeaponPivotComponent.get()) pivot = p->getComponent<WeaponPivot>();
  }
  if (!pivot) pivot = WeaponPivotComponent.get();
  bool firstPerson = !(cc && cc->thirdPersonActive);
  if (!crosshairEnabled || (w && !w->showAimingCrosshair)) {
    alpha = 0;
  } else if (pivot && pivot->deadzoneZooming) {
    // With dead-zone zooming the crosshair is solid while zoomed. Out of zoom it vanishes unless
    // sway leads the view. Third person keeps the initial alpha.
    if (zoomed && firstPerson) {
      alpha = 1;
    } else if (!zoomed && firstPerson && !pivot->swayLeadingMode) {
      alpha = 0;
    }
  } else if (pivot && pivot->deadzoneLooking) {
    alpha = 1;
  }
  reticleColor.a = alpha;
  if (img && !crosshairTextureState) img->color = reticleColor;
}

void FPSPlayer::stepUse() {
  InputControl* in = InputComponent.get();
  if (!in) return;
  float t = now();
  WeaponBehavior* w = currentWeapon();
  Ironsights* iron = IronsightsComponent.get();
  FPSRigidBodyWalker* walker = FPSWalkerComponent.get();
  PlayerWeapons* pw = PlayerWeaponsComponent.get();
  CameraControl* cc = CameraControlComponent.get();
  SceneObject* cam = mainCamTransform.get();

  // use button
  if (in->useHold) {
    if (!useState) {
      usePressTime = t;
      // The hit is still last frame's, because the ray is cast further down. Remembering its
      // collider ties the later pickup to what was in view at the press.
      objToPickup = hit ? hit->collider : Handle<Collider>();
      useState = true;
    }
  } else {
    if (useState) {
      useReleaseTime = t;
      useState = false;
    }
    pressButtonUpState = false;
  }

  // The use ray is withheld during reloads, weapon switches, carrying and running, and for 0.4 s
  // after a sprint.
  bool rayAllowed = cam && !(iron && iron->reloading) && !(w && w->lastReload) &&
                    !(pw && pw->switching) && !(walker && walker->holdingObject) &&
                    !(walker && walker->canRun && walker->inputY != 0) &&
                    !(walker && t - walker->sprintStopTime <= 0.4f);
  if (!rayAllowed) {
    canBackstab = false;
    if (crosshairTextureState) UpdateReticle(true);
    // The button state has to be kept up on this path too, or a button held through a reload would
    // look like a new press afterwards.
    pickUpBtnState = !in->useHold;
    return;
  }
  uint32_t mask = static_cast<uint32_t>(rayMask);
  bool thirdPerson = cc && cc->thirdPersonActive;
  Vec3 camPos = cam->transform().position();
  Vec3 camFwd = cam->transform().forward();
  // The weapon's look direction is a placeholder nothing keeps current yet (a fixed world
  // forward), so first person casts along the camera's forward too, which the weapon follows.
  float length = reachDistance + (walker ? walker->playerHeightMod : 0);
  // In third person the start is moved forward past the camera's distance plus 0.5, so the ray
  // does not spend its length behind the player.
  Vec3 origin =
      thirdPerson ? camPos + camFwd * (cc->zoomDistance + cc->currentDistance + 0.5f) : camPos;
  hit = Physics::raycast(origin, camFwd, length, mask);

  if (!hit) {
    canBackstab = false;
    if (crosshairTextureState) UpdateReticle(true);
    // With nothing in reach, a use press sends followers to the point in view, up to 500 away and
    // at most once per 0.5 s.
    if (t > moveCommandedTime + 0.5f) {
      hit2 = Physics::raycast(camPos, camFwd, 500, mask);
      if (hit2 && hit2->layer() == 0 && pickUpBtnState && in->useHold) {
        if (NPCRegistry* reg = NPCRegistryComponent.get()) reg->MoveFolowingNpcs(hit2->point);
        moveCommandedTime = t;
        pickUpBtnState = false;
      }
    }
  } else {
    SceneObject* target = hit->object.get();
    AI* ai = target ? target->getComponentInParent<AI>() : nullptr;  // a body part names its NPC
    canBackstab = false;
    // A backstab needs a melee weapon and a living NPC with the player behind it. The flag is
    // cleared each frame, so it lasts only while this holds.
    if (w && w->meleeSwingDelay > 0 && target && target->layer() == 13 && ai &&
        ai->playerIsBehind && ai->hitPoints > 0) {
      canBackstab = true;
      AIComponent = Handle<AI>(*ai);
    }
    if (target && target->compareTag("Usable")) {
      // After a release the first difference is negative and passes, so the limit is 0.4 s from
      // the press. Pressed at 10.0 and released at 10.2, the pickup fires on the next frame if
      // that is before 10.4.
      bool tapped = usePressTime - useReleaseTime < 0.4f && t < usePressTime + 0.4f;
      if (pickUpBtnState && tapped && !in->useHold && objToPickup == hit->collider) {
        Collider* col = hit->collider.get();
        // The messages start at the object that owns the collider and travel upwards, so the
        // receiving component may sit on a parent.
        SceneObject& from = col ? col->object() : *target;
        from.sendMessageUpwards("PickUpItem", Value(object().handle()));
        from.sendMessageUpwards("ActivateObject");
        ++pickUps;
        pickUpBtnState = false;
        if (walker) walker->cancelSprint = true;
        // A press time of -8 fails the tap test from now on, so one tap cannot pick up twice.
        usePressTime = -8;
        objToPickup = {};
      }
      if (pickUpBtnState) {
        pickupTex = pickupReticleFor(*target,
                                     {pickupReticle, swapReticle, noPickupReticle, useSwapReticle});
        UpdateReticle(false);
      }
    } else {
      // Looking at something that is not usable forgets the pressed object, so looking back does
      // not complete the tap.
      objToPickup = {};
      if (target && target->layer() == 13) {
        if (ai && ai->factionNum == 1 && ai->followOnUse && ai->enabled()) {
          pickupTex = pickupReticle;
          UpdateReticle(false);
          // An order to a follower goes out on the press itself, unlike a pickup, which waits for
          // the release.
          if (pickUpBtnState && in->useHold) {
            ai->CommandNPC();
            pickUpBtnState = false;
            if (walker) walker->cancelSprint = true;
          }
        } else {
          UpdateReticle(true);
        }
      } else if (crosshairTextureState) {
        UpdateReticle(true);
      }
    }
  }
  // True means the button was up at the end of this frame. With useHold on the next frame, that
  // marks a fresh press.
  pickUpBtnState = !in->useHold;
}

void FPSPlayer::onLateUpdate() {
  WeaponBehavior* w = currentWeapon();
  SmoothMouseLook* look = MouseLookComponent.get();
  bool dz = look && look->dzAiming;
  if ((!dz && !raycastCrosshair) || (w && w->unarmed) || !w) {
    // Anchors are fractions of the screen, so 0.5 and 0.5 are its centre. This applies without a
    // weapon, when unarmed, or when neither aiming option is on.
    camCrosshairPos = {0.5f, 0.5f};
  } else {
    placeCrosshairOnAim(*w);
  }
  for (UiRect* r : {crosshairUiRect.get(), hitmarkerUiRect.get()}) {
    if (r) r->anchorMin = r->anchorMax = camCrosshairPos;
  }
  // The marker shows a little see-through; with the crosshair off it keeps the hidden colour
  // it was given at creation.
  hitmarkerColor.a = 0.7f;
  if (Image* marker = hitmarkerUiImage.get())
    marker->color = crosshairEnabled ? hitmarkerColor : reticleColor;
  // Under a panel that takes the pointer (loading, dialogs, pause and end screens) nobody aims:
  // neither mark is drawn over it. Their own on and off states are left to the steps above.
  bool aimed = !uiPanelTakesPointer();
  for (const ObjectHandle& mark : {crosshairUiObj, hitmarkerUiObj}) {
    if (SceneObject* o = mark.get(); o && o->activeSelf() != aimed) o->setActive(aimed);
  }
}

void FPSPlayer::placeCrosshairOnAim(WeaponBehavior& w) {
  SceneObject* camObj = mainCamTransform.get();
  Camera* cam = camObj ? camObj->getComponent<Camera>() : nullptr;
  if (!cam) return;
  // Where the weapon's ray meets the world, or a point far along it, seen through the camera.
  const Transform& t = camObj->transform();
  Vec3 eye = t.position();
  // Where the weapon points now: turned inside its window with dead-zone aiming.
  WeaponPivot* pivot = WeaponPivotComponent.get();
  Vec3 dir = pivot ? pivot->aimDirection(t.rotation()) : w.weaponLookDirection.normalized();
  auto found = Physics::raycast(eye, dir, 100, static_cast<uint32_t>(rayMask));
  // With nothing within 100, a point 200 along the ray stands in for the target.
  Vec3 target = found ? found->point : eye + dir * 200;
  // The target is turned into camera space, where z is the depth in front of the view. At or
  // behind the eye the projection has no meaning, so the old position stays.
  Vec3 local = t.rotation().inverse() * (target - eye);
  if (local.z <= 0.01f) return;
  UiSystem* ui = UiSystem::current();
  Vec2 screen = ui ? ui->screenSize() : Vec2{16, 9};
  float aspect = screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f;
  float tanHalf = std::tan(cam->fieldOfView * 0.5f * kDegToRad);
  // A perspective projection with a vertical field of view. At 90 degrees and 16:9, a point 4
  // right, 2.5 up and 10 ahead lands at about 0.61 and 0.625. Clamping keeps the mark on screen.
  camCrosshairPos = {std::clamp(0.5f + 0.5f * local.x / (local.z * tanHalf * aspect), 0.0f, 1.0f),
                     std::clamp(0.5f + 0.5f * local.y / (local.z * tanHalf), 0.0f, 1.0f)};
}

bool uiPanelTakesPointer() {
  UiSystem* ui = UiSystem::current();
  // Without a UI system no panel can take the pointer, so the answer is false and the marks stay
  // visible.
  return ui && ui->layout().freesCursor();
}

}  // namespace wf
