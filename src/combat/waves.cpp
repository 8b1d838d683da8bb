/*
 * Runs a repeating series of NPC waves and the HUD texts that report it. StartWave picks the next
 * wave, hands each spawner its row of the table, counts down while the spawners are paused, then
 * opens them and passes the warm-up text to FadeWarmupText. onStart starts it first, and later
 * NPCSpawner::UnregisterSpawnedNPC does so once killedNpcs, which the spawners raise, reaches
 * NpcsToSpawn. WaveManager writes plain values into WaveText and WarmupText, which rebuild their
 * strings when a value differs from the one last drawn.
 */
#include "combat/waves.h"

#include <string>

#include "combat/spawn_points.h"
#include "engine/audio/audio_components.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "player/camera_control.h"
#include "player/fps_player.h"

namespace wf {

// ---- the wave table ------------------------------------------------------------------------

bool FieldCodec<MultiDimensionalInt>::read(const Json& j, MultiDimensionalInt& out,
                                           ReadContext& ctx, const FieldInfo& f) {
  if (!j.is_object()) {
    ctx.error(
        "expected a wave: {\"NpcCounts\": [...], \"NpcLoads\": [...], \"NpcDelay\": [...], "
        "\"NpcTypes\": [...]}");
    return false;
  }
  // The results are gathered with &=, which does not short-circuit, so one read goes through each
  // entry and reports the errors of them all. An absent list is accepted here; StartWave checks
  // the lengths against the spawners.
  bool ok = true;
  // The limits in f were declared for the field that holds the waves. The inner lists get a copy
  // with a minimum of 0 and free length, so those limits do not reach them.
  FieldInfo whole = f;
  whole.min = 0;
  whole.minCount = 0;
  whole.maxCount = std::numeric_limits<std::size_t>::max();
  for (const auto& [key, value] : j.items()) {
    if (key == "NpcCounts")
      ok &= FieldCodec<std::vector<int>>::read(value, out.NpcCounts, ctx, whole);
    else if (key == "NpcLoads")
      ok &= FieldCodec<std::vector<int>>::read(value, out.NpcLoads, ctx, whole);
    else if (key == "NpcDelay")
      ok &= FieldCodec<std::vector<float>>::read(value, out.NpcDelay, ctx, whole);
    else if (key == "NpcTypes")
      ok &= FieldCodec<std::vector<TemplateRef>>::read(value, out.NpcTypes, ctx, whole);
    else {
      ctx.error("a wave has no entry \"" + key + "\"");
      ok = false;
    }
  }
  return ok;
}

Json FieldCodec<MultiDimensionalInt>::write(const MultiDimensionalInt& v) {
  return {{"NpcCounts", FieldCodec<std::vector<int>>::write(v.NpcCounts)},
          {"NpcLoads", FieldCodec<std::vector<int>>::write(v.NpcLoads)},
          {"NpcDelay", FieldCodec<std::vector<float>>::write(v.NpcDelay)},
          {"NpcTypes", FieldCodec<std::vector<TemplateRef>>::write(v.NpcTypes)}};
}

// ---- WaveManager -----------------------------------------------------------------------------

namespace {

// Shows the object and returns its read-out component, adding one when it is missing. A Text
// already set on the component is kept. A null object gives an empty handle, which the users of
// these handles test through get().
template <class T>
Handle<T> textOn(SceneObject* o) {
  if (!o) return {};
  // The wave read-outs are hidden in levels without waves.
  o->setActive(true);
  T* t = o->getComponent<T>();
  // The player's HUD objects carry plain texts; the read-out goes on them for the wave mode.
  if (!t) t = &o->addComponent<T>();
  if (!t->uiTextComponent) t->uiTextComponent = Handle<Text>(o->getComponent<Text>());
  return Handle<T>(*t);
}

Vec2 anchoredPosition(const Text* text) {
  UiRect* r = text ? text->getComponent<UiRect>() : nullptr;
  return r ? (r->offsetMin + r->offsetMax) * 0.5f : Vec2{};
}

// Moves both offsets by the same shift, so the rectangle keeps its size. Offsets of 10 and 30 have
// their middle at 20; a new position of 25 makes them 15 and 35.
void setAnchoredPosition(Text* text, Vec2 pos) {
  UiRect* r = text ? text->getComponent<UiRect>() : nullptr;
  if (!r) return;
  const Vec2 shift = pos - (r->offsetMin + r->offsetMax) * 0.5f;
  r->offsetMin = r->offsetMin + shift;
  r->offsetMax = r->offsetMax + shift;
}

}  // namespace

void WaveManager::onStart() {
  FPSPlayer* player = playerThroughCamera(world());
  if (player) {
    FPSPlayerComponent = Handle<FPSPlayer>(*player);
    WaveText = textOn<::wf::WaveText>(player->waveUiObj.get());
    WaveTextShadow = textOn<::wf::WaveText>(player->waveUiObjShadow.get());
    WarmupText = textOn<::wf::WarmupText>(player->warmupUiObj.get());
    WarmupTextShadow = textOn<::wf::WarmupText>(player->warmupUiObjShadow.get());
  }
  AudioSource& s = object().addComponent<AudioSource>();
  s.playOnAwake = false;
  s.setSpatialBlend(0);
  asource = Handle<AudioSource>(s);
  showWave();
  if (::wf::WarmupText* w = WarmupText.get()) {
    tempColor = w->textColor;
    WarmupUIText1 = w->uiTextComponent;
  }
  if (::wf::WarmupText* w = WarmupTextShadow.get()) {
    tempColor2 = w->textColor;
    WarmupUIText2 = w->uiTextComponent;
  }
  showCountDown();
  // The home positions are read before StartWave runs, because it puts the texts back there each
  // frame and FadeWarmupText moves them away from there.
  warmupTextPos1Orig = anchoredPosition(WarmupUIText1.get());
  warmupTextPos2Orig = anchoredPosition(WarmupUIText2.get());
  startRoutine("StartWave", StartWave());
}

void WaveManager::showWave() {
  for (::wf::WaveText* t : {WaveText.get(), WaveTextShadow.get()}) {
    if (!t) continue;
    t->waveGui = waveNumber;
    t->waveGui2 = NpcsToSpawn - killedNpcs;
  }
}

void WaveManager::showCountDown() {
  for (::wf::WarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
    if (t) t->warmupGui = countDown;
}

void WaveManager::setWarmupFlags(bool begins, bool complete) {
  for (::wf::WarmupText* t : {WarmupText.get(), WarmupTextShadow.get()}) {
    if (!t) continue;
    t->waveBegins = begins;
    t->waveComplete = complete;
  }
}

void WaveManager::placeWarmupTexts(Vec2 pos1, Vec2 pos2) {
  setAnchoredPosition(WarmupUIText1.get(), pos1);
  setAnchoredPosition(WarmupUIText2.get(), pos2);
}

void WaveManager::colourWarmupTexts() {
  if (Text* t = WarmupUIText1.get()) t->color = tempColor;
  if (Text* t = WarmupUIText2.get()) t->color = tempColor2;
}

// The spawners change killedNpcs directly, so the read-out is compared here instead of being told.
// With 12 to spawn and 5 killed it has to show 7.
void WaveManager::onPhysicsStep() {
  const int remaining = NpcsToSpawn - killedNpcs;
  if (::wf::WaveText* t = WaveText.get(); t && t->waveGui2 != remaining) showWave();
}

// Disabling the component keeps UnregisterSpawnedNPC from starting another wave, and stopped makes
// StartWave return at once if something else starts it.
void WaveManager::endMode(const std::string& why) {
  log::error("WaveManager " + object().path() + ": " + why + "; the wave mode ends");
  stopped = true;
  for (const Handle<NPCSpawner>& h : NpcSpawners)
    if (NPCSpawner* s = h.get()) s->pauseSpawning = true;
  setEnabled(false);
}

// Runs from the choice of the wave to 2.75 s past the end of the countdown. The totals start again
// at 0 and NpcsToSpawn is summed up from the spawners' counts.
Routine WaveManager::StartWave() {
  if (stopped) co_return;
  countDown = warmupTime;
  showCountDown();
  NpcsToSpawn = 0;
  killedNpcs = 0;
  const int n = static_cast<int>(waves.size());
  if (n == 0) {
    endMode("it has no waves");
    co_return;
  }
  // With three waves the number goes 0, 1, 2, 3 and then back to 1. lastWave marks that return, so
  // that this wave 1 still announces the wave before it as complete.
  if (waveNumber > n) {
    waveNumber = 1;
  } else if (waveNumber < n) {
    ++waveNumber;
  } else {
    waveNumber = 1;
    lastWave = true;
  }
  ++wavesStarted;
  showWave();
  tempColor.a = 1;
  tempColor2.a = 1;
  setWarmupFlags(false, false);
  // The very first wave has none before it and skips this block. startTime then keeps its -512, so
  // the wait of 3 s below is already over and the countdown runs at once.
  if (waveNumber > 1 || lastWave) {
    startTime = world().clock().time;
    setWarmupFlags(false, true);
    // Both the sound and the slow motion need waveEndFx to be set. fxPlayed2 limits them to one
    // showing until the spawners have opened again.
    if (!waveEndFx.empty() && !fxPlayed2) {
      if (AudioSource* s = asource.get()) s->playOneShot(waveEndFx, 1);
      if (FPSPlayer* p = FPSPlayerComponent.get())
        p->startRoutine("ActivateBulletTime", p->ActivateBulletTime(1));
      fxPlayed2 = true;
    }
    lastWave = false;
  }
  // Every spawner needs its entry in this wave's lists; a short table ends the mode instead of
  // reading past it.
  const MultiDimensionalInt& wave = waves[static_cast<std::size_t>(waveNumber - 1)];
  const std::size_t spawners = NpcSpawners.size();
  if (wave.NpcCounts.size() < spawners || wave.NpcLoads.size() < spawners ||
      wave.NpcDelay.size() < spawners || wave.NpcTypes.size() < spawners) {
    endMode("wave " + std::to_string(waveNumber) + " has fewer entries than its " +
            std::to_string(spawners) + " spawners");
    co_return;
  }
  for (std::size_t i = 0; i < spawners; ++i) {
    NPCSpawner* s = NpcSpawners[i].get();
    // The count of a missing spawner stays out of NpcsToSpawn; otherwise the wave would wait for
    // kills that cannot come.
    if (!s) continue;
    s->NPCPrefab = wave.NpcTypes[i];
    s->NpcsToSpawn = wave.NpcCounts[i];
    s->maxActiveNpcs = wave.NpcLoads[i];
    s->spawnDelay = wave.NpcDelay[i];
    NpcsToSpawn += wave.NpcCounts[i];
    s->pauseSpawning = true;
    s->spawnedNpcAmt = 0;
    s->huntPlayer = true;
    s->unlimitedSpawning = false;
  }
  showWave();
  while (true) {
    placeWarmupTexts(warmupTextPos1Orig, warmupTextPos2Orig);
    warmupTextPos1 = warmupTextPos1Orig;
    warmupTextPos2 = warmupTextPos2Orig;
    // After a completed wave the countdown stands still for 3 s while the completion message
    // shows.
    if (world().clock().time > startTime + 3) {
      for (::wf::WarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
        if (t) t->waveComplete = false;
      countDown -= deltaTime();
      showCountDown();
    }
    for (Text* t : {WarmupUIText1.get(), WarmupUIText2.get()})
      if (t) t->setEnabled(true);
    colourWarmupTexts();
    // The spawners open when the countdown ends, with or without a start sound.
    if (countDown <= 0 && !fxPlayed) {
      for (const Handle<NPCSpawner>& h : NpcSpawners)
        if (NPCSpawner* s = h.get()) s->pauseSpawning = false;
      for (::wf::WarmupText* t : {WarmupText.get(), WarmupTextShadow.get()})
        if (t) t->waveBegins = true;
      // The loop goes on below zero, and this flag keeps the spawners and the start sound from
      // being triggered again in those frames.
      fxPlayed = true;
      fxPlayed2 = false;
      if (AudioSource* s = asource.get(); s && !waveStartFx.empty()) s->playOneShot(waveStartFx, 1);
    }
    // With a warmupTime of 30 the countdown runs about 32.75 s, of which the last 2.75 show the
    // incoming-wave message. Clearing fxPlayed lets the next wave open its spawners.
    if (countDown <= -2.75f) {
      startRoutine("FadeWarmupText", FadeWarmupText());
      fxPlayed = false;
      co_return;
    }
    co_await nextFrame();
  }
}

// Alpha falls by 1 a second from the 1 that StartWave set, and the texts sink 9 units a second, so
// they drop about 9 units before they are switched off.
Routine WaveManager::FadeWarmupText() {
  while (true) {
    const float dt = deltaTime();
    tempColor.a -= dt;
    tempColor2.a -= dt;
    colourWarmupTexts();
    warmupTextPos1.y -= 9 * dt;
    warmupTextPos2.y -= 9 * dt;
    placeWarmupTexts(warmupTextPos1, warmupTextPos2);
    if (tempColor.a <= 0 && tempColor2.a <= 0) break;
    co_await nextFrame();
  }
  for (Text* t : {WarmupUIText1.get(), WarmupUIText2.get()})
    if (t) t->setEnabled(false);
}

// ---- HUD texts -------------------------------------------------------------------------------

void WaveText::onEnable() {
  // Values the manager does not write make the next update redraw the text.
  oldWave = -512;
  oldWave2 = -512;
}

void WaveText::onUpdate() {
  if (waveGui == oldWave && waveGui2 == oldWave2) return;
  oldWave = waveGui;
  oldWave2 = waveGui2;
  Text* t = uiTextComponent.get();
  if (!t) return;
  t->text = "Wave " + std::to_string(waveGui) + " - Remaining : " + std::to_string(waveGui2);
  // The colour comes from textColor, but the text keeps its own alpha.
  t->color = Color{textColor.r, textColor.g, textColor.b, t->color.a};
}

void WarmupText::onEnable() {
  oldWarmup = -512;
}

void WarmupText::onUpdate() {
  if (warmupGui == oldWarmup && waveBegins == oldBegins && waveComplete == oldComplete) return;
  oldWarmup = warmupGui;
  oldBegins = waveBegins;
  oldComplete = waveComplete;
  Text* t = uiTextComponent.get();
  if (!t) return;
  // The completion message wins over the other two, and the incoming-wave message hides a
  // countdown that has gone below zero.
  if (waveComplete)
    t->text = "WAVE COMPLETE";
  else if (waveBegins)
    t->text = "INCOMING WAVE";
  else
    t->text = "Warmup Time : " + std::to_string(roundHalfEven(warmupGui));
}

}  // namespace wf
