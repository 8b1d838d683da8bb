// The wave mode: numbered waves of hunting NPCs from a set of spawners, a warm-up countdown
// before each, and the two HUD read-outs that show it.
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class AudioSource;
class FPSPlayer;
class NPCSpawner;
class Text;
class UiRect;
class WarmupText;
class WaveText;

// One wave: entry i of each list belongs to spawner i of the manager.
struct MultiDimensionalInt {
  std::vector<int> NpcCounts;   // NPCs to spawn
  std::vector<int> NpcLoads;    // how many may live at once
  std::vector<float> NpcDelay;  // seconds between spawns
  std::vector<TemplateRef> NpcTypes;
  bool operator==(const MultiDimensionalInt&) const = default;
};
template <>
struct FieldCodec<MultiDimensionalInt> {
  static bool read(const Json& j, MultiDimensionalInt& out, ReadContext& ctx, const FieldInfo& f);
  static Json write(const MultiDimensionalInt& v);
};

// Drives its spawners through the waves: a warm-up countdown, the wave, and when all its NPCs are
// dead "WAVE COMPLETE" with a moment of slow motion, then the next; after the last, wave 1 again.
class WaveManager : public Component {
 public:
  WF_COMPONENT(WaveManager);
  WF_STATE(Handle<FPSPlayer>, FPSPlayerComponent);
  WF_FIELD(std::vector<Handle<NPCSpawner>>, NpcSpawners);
  WF_FIELD(std::vector<MultiDimensionalInt>, waves);
  WF_FIELD(float, warmupTime, atLeast(0)) = 30;
  WF_STATE(double, startTime) = -512;
  WF_STATE(float, countDown) = 0;
  WF_STATE(int, NpcsToSpawn) = 0;
  WF_STATE(int, killedNpcs) = 0;
  WF_STATE(int, waveNumber) = 0;
  WF_FIELD(SoundRef, waveStartFx);
  WF_FIELD(SoundRef, waveEndFx);
  WF_STATE(Handle<AudioSource>, asource);
  WF_STATE(bool, fxPlayed) = false;
  WF_STATE(bool, fxPlayed2) = false;
  WF_STATE(bool, lastWave) = false;
  WF_STATE(Handle<::wf::WaveText>, WaveText);
  WF_STATE(Handle<::wf::WaveText>, WaveTextShadow);
  WF_STATE(Handle<::wf::WarmupText>, WarmupText);
  WF_STATE(Handle<::wf::WarmupText>, WarmupTextShadow);
  WF_STATE(Color, tempColor);
  WF_STATE(Color, tempColor2);
  WF_STATE(Handle<Text>, WarmupUIText1);
  WF_STATE(Handle<Text>, WarmupUIText2);
  WF_STATE(Vec2, warmupTextPos1Orig);
  WF_STATE(Vec2, warmupTextPos2Orig);
  WF_STATE(Vec2, warmupTextPos1);
  WF_STATE(Vec2, warmupTextPos2);
  // Waves begun so far (the wave numbers repeat, this does not), and why the mode ended early.
  WF_STATE(int, wavesStarted) = 0;
  WF_STATE(bool, stopped) = false;

  void onStart() override;
  void onPhysicsStep() override;

  // Prepares the next wave and runs its warm-up.
  WF_OP(StartWave);
  Routine StartWave();
  Routine FadeWarmupText();

 private:
  void showWave();
  void showCountDown();
  void setWarmupFlags(bool begins, bool complete);
  void placeWarmupTexts(Vec2 pos1, Vec2 pos2);
  void colourWarmupTexts();
  // A wave the table cannot feed ends the mode: spawners stop, the countdown stops.
  void endMode(const std::string& why);
};

// "Wave 3 - Remaining : 7", redrawn when a value changes.
class WaveText : public Component {
 public:
  WF_COMPONENT(WaveText);
  WF_STATE(int, waveGui) = 0;
  WF_STATE(int, waveGui2) = 0;
  WF_STATE(int, oldWave) = -512;
  WF_STATE(int, oldWave2) = -512;
  WF_FIELD(Color, textColor){1, 1, 1, 1};
  WF_FIELD(Handle<Text>, uiTextComponent);

  void onEnable() override;
  void onUpdate() override;
};

// "Warmup Time : 30", then "INCOMING WAVE", or "WAVE COMPLETE" between waves.
class WarmupText : public Component {
 public:
  WF_COMPONENT(WarmupText);
  WF_STATE(float, warmupGui) = 0;
  WF_STATE(float, oldWarmup) = -512;
  WF_FIELD(Color, textColor){1, 1, 1, 1};
  WF_STATE(bool, waveBegins) = false;
  WF_STATE(bool, waveComplete) = false;
  WF_STATE(bool, oldBegins) = false;
  WF_STATE(bool, oldComplete) = false;
  WF_FIELD(Handle<Text>, uiTextComponent);

  void onEnable() override;
  void onUpdate() override;
};

}  // namespace wf
