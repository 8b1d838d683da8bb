/*
 * Keeps the playback state of clips and sources on the CPU and mirrors it to a VoiceRenderer,
 * which either drives a device or does nothing. Calls on a source change its settings and voices
 * at once, while play heads, scheduled starts and natural endings move only in update(). Each
 * voice carries its own head, so it runs to its end even when the renderer gave it no voice, and
 * can be started later at the right place. The factory functions at the end choose the renderer;
 * the mixing logic is the same for both.
 */
#include "engine/audio/audio_server.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/audio/voice_renderer.h"
#include "engine/core/slot_map.h"

namespace wf {

namespace {

// Play heads are sums of frame durations; this keeps a clip that ends exactly on a frame boundary
// from lasting one frame more through rounding.
constexpr double kEndSlack = 1e-9;

// Replaces infinities as well as NaN, and runs before the clamps: clamping alone would turn an
// infinite volume into full volume instead of the fallback.
float finiteOr(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

// startVoice() returning -1 leaves every voice without a renderer voice, so the server skips the
// set, pause and end calls. With no clock and no voice ever reported finished, time comes from the
// frame durations and endings from the play heads alone.
class SilentRenderer final : public VoiceRenderer {
 public:
  bool hasDevice() const override { return false; }
  const char* name() const override { return "silent"; }
  void addClip(std::uint32_t, const ClipData&) override {}
  void removeClip(std::uint32_t) override {}
  int startVoice(std::uint32_t, double, const VoiceParams&) override { return -1; }
  void setVoice(int, const VoiceParams&) override {}
  void pauseVoice(int) override {}
  void resumeVoice(int) override {}
  void endVoice(int, bool) override {}
  bool voiceFinished(int) override { return false; }
  std::optional<double> clockSeconds() override { return std::nullopt; }
  void beginFrame() override {}
};

struct Voice {
  ClipId clip;
  float scale = 1.0f;  // one-shot volume; 1 for the source's own clip
  double head = 0.0;   // seconds into the clip
  int render = -1;     // renderer voice, -1 while not heard
};

// `scheduled` and `mainActive` are never both true: scheduling ends the own clip first, and
// starting it clears the schedule. `main` means something only while `mainActive` is set, and
// `startAt` only while `scheduled` is.
struct Source {
  SourceSettings settings;
  bool paused = false;
  bool scheduled = false;
  double startAt = 0.0;
  bool mainActive = false;
  Voice main;
  std::vector<Voice> shots;
  bool destroyWhenDone = false;
};

struct ClipSlot {
  double length = 0.0;
};

class MixServer final : public AudioServer {
 public:
  explicit MixServer(std::unique_ptr<VoiceRenderer> renderer) : renderer_(std::move(renderer)) {
    // The device's own clock is the truth when there is one; ours counts from now.
    deviceOrigin_ = renderer_->clockSeconds();
  }

  ~MixServer() override {
    // Voices are ended before their clips are removed, the same order releaseClip() keeps.
    for (Source& s : sources_)
      endAll(s, true);
    for (auto c = clips_.begin(); c != clips_.end(); ++c)
      renderer_->removeClip(c.index());
  }

  bool hasDevice() const override { return renderer_->hasDevice(); }
  const char* backendName() const override { return renderer_->name(); }

  // ---- clips ----

  ClipId loadClip(const std::string& path, std::string& error) override {
    std::optional<ClipData> data = loadWav(path, error);
    if (!data) return {};
    return addClip(std::move(*data));
  }

  ClipId addClip(ClipData data) override {
    ClipId id = clips_.emplace();
    // The length is stored on the server's side, so a clip the renderer fails to upload still runs
    // for its full duration, only unheard.
    clips_[id.index].length = data.lengthSeconds();
    renderer_->addClip(id.index, data);
    return id;
  }

  // Voices are ended before the slot is given up because the renderer knows clips by index alone.
  // A voice left behind could later be started on whatever clip takes that index next. Pending
  // schedules are dropped too, as they would have no clip to start.
  void releaseClip(ClipId clip) override {
    if (!isValid(clip)) return;
    for (Source& s : sources_) {
      if (s.mainActive && s.main.clip == clip) endMain(s, true);
      if (s.settings.clip == clip) {
        s.settings.clip = {};
        s.scheduled = false;
      }
      // Runs backwards because endShot() erases element i, which shifts only the elements already
      // visited.
      for (std::size_t i = s.shots.size(); i-- > 0;) {
        if (s.shots[i].clip == clip) endShot(s, i, true);
      }
    }
    clips_.erase(clip);
    renderer_->removeClip(clip.index);
  }

  bool isValid(ClipId clip) const override { return clips_.contains(clip); }

  double clipLength(ClipId clip) const override {
    const ClipSlot* slot = clips_.get(clip);
    return slot ? slot->length : 0.0;
  }

  // ---- sources ----

  SourceId createSource(const SourceSettings& settings) override {
    SourceId id = sources_.emplace();
    sources_[id.index].settings = sanitized(settings);
    return id;
  }

  void destroySource(SourceId id) override {
    Source* s = find(id);
    if (!s) return;
    endAll(*s, true);
    sources_.erase(id);
  }

  bool isValid(SourceId id) const override { return find(id) != nullptr; }

  SourceSettings settings(SourceId id) const override {
    const Source* s = find(id);
    return s ? s->settings : SourceSettings{};
  }

  // Clip and pitch go through their setters first, since changing them has side effects: a new
  // clip ends the playing one, and a pitch crossing 0 pauses or resumes voices. The remaining
  // fields need only the one parameter push at the end.
  void applySettings(SourceId id, const SourceSettings& settings) override {
    Source* s = find(id);
    if (!s) return;
    SourceSettings next = sanitized(settings);
    setClip(id, next.clip);
    setPitch(id, next.pitch);
    ClipId clip = s->settings.clip;
    float pitch = s->settings.pitch;
    s->settings = next;
    s->settings.clip = clip;
    s->settings.pitch = pitch;
    pushParams(*s);
  }

  void setClip(SourceId id, ClipId clip) override {
    Source* s = find(id);
    if (!s || s->settings.clip == clip) return;
    endMain(*s, true);
    s->scheduled = false;
    s->settings.clip = clip;
  }

  void setLoop(SourceId id, bool loop) override {
    if (Source* s = find(id)) {
      s->settings.loop = loop;
      pushParams(*s);
    }
  }
  void setVolume(SourceId id, float volume) override {
    if (Source* s = find(id)) {
      s->settings.volume = clamp01(finiteOr(volume, 0.0f));
      pushParams(*s);
    }
  }
  void setPitch(SourceId id, float pitch) override {
    Source* s = find(id);
    if (!s) return;
    // Taken before the change so that holdChanged() can tell a real transition. Going from pitch 1
    // to 0 pauses the voices, from 1 to 2 only updates them. An infinite or NaN pitch counts as 0
    // and so holds the source.
    bool wasHeld = held(*s);
    s->settings.pitch = std::max(0.0f, finiteOr(pitch, 0.0f));
    holdChanged(*s, wasHeld);
    pushParams(*s);
  }
  void setSpatialBlend(SourceId id, float blend) override {
    if (Source* s = find(id)) {
      s->settings.spatialBlend = clamp01(finiteOr(blend, 0.0f));
      pushParams(*s);
    }
  }
  void setMinDistance(SourceId id, float distance) override {
    if (Source* s = find(id)) {
      s->settings.minDistance = std::max(0.0f, finiteOr(distance, 0.0f));
      pushParams(*s);
    }
  }
  void setMaxDistance(SourceId id, float distance) override {
    if (Source* s = find(id)) {
      s->settings.maxDistance = std::max(0.0f, finiteOr(distance, 0.0f));
      pushParams(*s);
    }
  }
  void setRollOff(SourceId id, RollOff rollOff) override {
    if (Source* s = find(id)) {
      s->settings.rollOff = rollOff;
      pushParams(*s);
    }
  }
  void setPosition(SourceId id, Vec3 position) override {
    // A non-finite position is ignored and the last good one stays in force.
    if (Source* s = find(id); s && position.isFinite()) {
      s->settings.position = position;
      pushParams(*s);
    }
  }

  void play(SourceId id) override {
    Source* s = find(id);
    if (!s) return;
    bool wasHeld = held(*s);
    s->scheduled = false;
    s->paused = false;
    // The old voice is ended before holdChanged(), which would otherwise resume it for an instant.
    // What holdChanged() does resume here are one-shots that were paused along with the source.
    endMain(*s, true);
    holdChanged(*s, wasHeld);
    if (!isValid(s->settings.clip)) return;
    s->mainActive = true;
    s->main = Voice{s->settings.clip, 1.0f, 0.0, -1};
    // At pitch 0 this starts nothing. The voice waits at head 0 until setPitch() releases the
    // source.
    startRender(*s, s->main, 0.0);
  }

  void playOneShot(SourceId id, ClipId clip, float volumeScale) override {
    Source* s = find(id);
    if (!s || !isValid(clip)) return;
    // The scale has no upper limit, so a one-shot can be louder than the source's own clip. On a
    // held source the shot is queued and begins when the source is released.
    s->shots.push_back(Voice{clip, std::max(0.0f, finiteOr(volumeScale, 0.0f)), 0.0, -1});
    startRender(*s, s->shots.back(), 0.0);
  }

  void playScheduled(SourceId id, double atClockTime) override {
    Source* s = find(id);
    if (!s) return;
    // Written as a negated comparison so that NaN, for which every comparison is false, also takes
    // this branch.
    if (!(atClockTime > clock_)) {  // due already (or not a number): play now
      play(id);
      return;
    }
    bool wasHeld = held(*s);
    endMain(*s, true);
    s->paused = false;
    holdChanged(*s, wasHeld);
    if (!isValid(s->settings.clip)) return;
    s->scheduled = true;
    s->startAt = atClockTime;
  }

  void stop(SourceId id) override {
    Source* s = find(id);
    if (!s) return;
    // With every voice gone, the pause flag can be cleared below without holdChanged(); there is
    // nothing left to resume.
    endAll(*s, true);
    s->scheduled = false;
    s->paused = false;
  }

  void pause(SourceId id) override {
    Source* s = find(id);
    if (!s || s->paused) return;
    bool wasHeld = held(*s);
    s->paused = true;
    holdChanged(*s, wasHeld);
  }

  // A source that is also at pitch 0 stays held after this; its voices continue only once the
  // pitch rises above 0.
  void resume(SourceId id) override {
    Source* s = find(id);
    if (!s || !s->paused) return;
    bool wasHeld = held(*s);
    s->paused = false;
    holdChanged(*s, wasHeld);
  }

  bool isPlaying(SourceId id) const override {
    const Source* s = find(id);
    return s && !held(*s) && (s->mainActive || !s->shots.empty());
  }
  bool isPaused(SourceId id) const override {
    const Source* s = find(id);
    return s && s->paused;
  }
  bool isScheduled(SourceId id) const override {
    const Source* s = find(id);
    return s && s->scheduled;
  }
  int voiceCount(SourceId id) const override {
    const Source* s = find(id);
    return s ? static_cast<int>(s->shots.size()) + (s->mainActive ? 1 : 0) : 0;
  }
  double playbackTime(SourceId id) const override {
    const Source* s = find(id);
    return s && s->mainActive ? s->main.head : 0.0;
  }
  float effectiveGain(SourceId id) const override {
    const Source* s = find(id);
    return s ? sourceGain(*s) : 0.0f;
  }

  // The clip, position, volume, loop and blend of `settings` are overridden; pitch, distances and
  // roll-off are taken from it. Looping must be off, or the source would never finish and destroy
  // itself.
  SourceId playClipAt(ClipId clip, Vec3 position, float volume,
                      const SourceSettings& settings) override {
    if (!isValid(clip)) return {};
    SourceSettings at = settings;
    at.clip = clip;
    at.position = position;
    at.volume = volume;
    at.loop = false;
    at.spatialBlend = 1.0f;
    SourceId id = createSource(at);
    play(id);
    // update() destroys the source once it has no voices and no schedule, so a call to stop() also
    // leads to its removal at the next update. While paused it keeps its voice and stays alive.
    sources_[id.index].destroyWhenDone = true;
    return id;
  }

  // ---- listener ----

  void setListenerPose(Vec3 position, Quat rotation) override {
    if (position.isFinite()) listenerPosition_ = position;
    if (rotation.isFinite()) listenerRotation_ = rotation.normalized();
  }
  Vec3 listenerPosition() const override { return listenerPosition_; }
  Quat listenerRotation() const override { return listenerRotation_; }
  // Nothing is pushed here or in setListenerPose(); the next update() recomputes the parameters of
  // every source, held ones included.
  void setListenerVolume(float volume) override {
    listenerVolume_ = clamp01(finiteOr(volume, 0.0f));
  }
  float listenerVolume() const override { return listenerVolume_; }

  // ---- time ----

  double audioClock() const override { return clock_; }

  void update(double realDt) override {
    // Comes first so that renderer voices which have played out their tail are free again before
    // advance() looks for some.
    renderer_->beginFrame();
    double from = clock_;
    double to = from + (std::isfinite(realDt) && realDt > 0.0 ? realDt : 0.0);
    // With a device clock the frame duration is ignored. If the device read 12.5 s at construction
    // and reads 12.6 s now, the clock becomes 0.1 s. The max keeps it from running backwards, in
    // which case the step is 0.
    if (std::optional<double> device = renderer_->clockSeconds(); device && deviceOrigin_) {
      to = std::max(from, *device - *deviceOrigin_);
    }
    clock_ = to;
    double step = to - from;

    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
      Source& s = *it;
      if (!held(s)) advance(s, from, to, step);
      pushParams(s);
      if (s.destroyWhenDone && !s.mainActive && s.shots.empty() && !s.scheduled) {
        // `s` refers to the erased entry from here on, so nothing may use it after this call.
        destroySource(it.key());
      }
    }
  }

 private:
  Source* find(SourceId id) { return const_cast<Source*>(std::as_const(*this).find(id)); }
  const Source* find(SourceId id) const { return sources_.get(id); }

  static SourceSettings sanitized(SourceSettings s) {
    s.volume = clamp01(finiteOr(s.volume, 0.0f));
    s.pitch = std::max(0.0f, finiteOr(s.pitch, 0.0f));
    s.spatialBlend = clamp01(finiteOr(s.spatialBlend, 0.0f));
    s.minDistance = std::max(0.0f, finiteOr(s.minDistance, 0.0f));
    s.maxDistance = std::max(0.0f, finiteOr(s.maxDistance, 0.0f));
    if (!s.position.isFinite()) s.position = {};
    return s;
  }

  // A paused source, or one at pitch 0, keeps every voice where it is.
  static bool held(const Source& s) { return s.paused || s.settings.pitch <= 0.0f; }

  // Example: listener volume 1, source volume 0.8, logarithmic fade with minimum 1 at distance 4
  // gives 0.25. A blend of 0.5 moves that halfway back to 1, to 0.625, and the gain is 0.5.
  float sourceGain(const Source& s) const {
    float fade = 1.0f;
    if (s.settings.spatialBlend > 0.0f) {
      float d = distance(listenerPosition_, s.settings.position);
      fade = lerp(
          1.0f, distanceFade(d, s.settings.minDistance, s.settings.maxDistance, s.settings.rollOff),
          s.settings.spatialBlend);
    }
    return listenerVolume_ * s.settings.volume * fade;
  }

  VoiceParams params(const Source& s, const Voice& v, bool loop) const {
    VoiceParams p;
    p.gain = sourceGain(s) * v.scale;
    p.pitch = s.settings.pitch;
    p.loop = loop;
    float blend = s.settings.spatialBlend;
    Vec3 local = listenerRotation_.inverse() * (s.settings.position - listenerPosition_);
    // Closer than 0.0001 units the offset has no usable direction to normalize, so the default
    // direction stays, as it does for a 2D source.
    if (blend > 0.0f && local.lengthSquared() > 1e-8f) {
      // A partly 3D source pans part of the way from straight ahead toward its direction.
      p.direction = lerp(Vec3::forward(), local.normalized(), blend);
    }
    return p;
  }

  // Does nothing for a voice that already has a renderer voice or for a held source, so callers
  // may repeat it freely. `v` must be the element inside `s`, not a copy: its address decides
  // whether the source's loop flag applies.
  void startRender(Source& s, Voice& v, double offset) {
    if (v.render >= 0 || held(s)) return;
    v.render =
        renderer_->startVoice(v.clip.index, offset, params(s, v, &v == &s.main && s.settings.loop));
  }

  void pushParams(Source& s) {
    if (s.mainActive && s.main.render >= 0) {
      renderer_->setVoice(s.main.render, params(s, s.main, s.settings.loop));
    }
    for (Voice& v : s.shots) {
      if (v.render >= 0) renderer_->setVoice(v.render, params(s, v, false));
    }
  }

  // Call after changing `paused` or the pitch, with the held() value from before. The two causes
  // overlap, so resuming a source at pitch 0 is no transition. Voices created while held have no
  // renderer voice yet and are started at their head on release.
  void holdChanged(Source& s, bool wasHeld) {
    bool now = held(s);
    if (now == wasHeld) return;
    auto each = [&](Voice& v) {
      if (v.render < 0) {
        if (!now) startRender(s, v, v.head);
      } else if (now) {
        renderer_->pauseVoice(v.render);
      } else {
        renderer_->resumeVoice(v.render);
      }
    };
    if (s.mainActive) each(s.main);
    for (Voice& v : s.shots)
      each(v);
  }

  // `cut` silences the renderer voice at once. Without it the renderer lets the last samples play
  // out, which is what a natural ending needs because the device may lag behind the play head.
  // Either way the server forgets the voice.
  void endMain(Source& s, bool cut) {
    if (!s.mainActive) return;
    if (s.main.render >= 0) renderer_->endVoice(s.main.render, cut);
    s.mainActive = false;
    s.main = {};
  }

  void endShot(Source& s, std::size_t i, bool cut) {
    if (s.shots[i].render >= 0) renderer_->endVoice(s.shots[i].render, cut);
    s.shots.erase(s.shots.begin() + static_cast<std::ptrdiff_t>(i));
  }

  void endAll(Source& s, bool cut) {
    endMain(s, cut);
    while (!s.shots.empty())
      endShot(s, s.shots.size() - 1, cut);
  }

  // True when the voice has ended (past its end, or stopped by the device).
  bool run(Voice& v, double dt, float pitch, bool loop) {
    // A stale clip has length 0, which ends the voice on its next run, looping or not.
    double length = clipLength(v.clip);
    v.head += dt * pitch;
    if (loop && length > 0.0) {
      // The overshoot is kept: a head of 2.5 s in a 2 s loop continues at 0.5 s, even when one
      // step spans several rounds.
      if (v.head >= length) v.head = std::fmod(v.head, length);
    } else if (v.head >= length - kEndSlack) {
      return true;
    }
    return v.render >= 0 && renderer_->voiceFinished(v.render);
  }

  // Called only for sources that are not held. The own clip runs before the schedule is checked,
  // so a clip started in this step is moved by its share of the step and not by the whole of it.
  void advance(Source& s, double from, double to, double step) {
    float pitch = s.settings.pitch;
    if (s.mainActive && run(s.main, step, pitch, s.settings.loop)) endMain(s, false);
    if (s.scheduled && s.startAt <= to) {
      // The clip started at its time inside this step (or when the source was let go, if the
      // time passed while it was held); the device starts it from its first sample now.
      s.scheduled = false;
      s.mainActive = true;
      s.main = Voice{s.settings.clip, 1.0f, 0.0, -1};
      startRender(s, s.main, 0.0);
      // With a step from 1.00 to 1.02 and a start at 1.005, the head becomes 0.015 at pitch 1. If
      // the start time passed during a hold, `from` is used and the head covers the full step. A
      // clip shorter than that share ends right here, its sound left to play out.
      if (run(s.main, to - std::max(s.startAt, from), pitch, s.settings.loop)) endMain(s, false);
    }
    for (std::size_t i = s.shots.size(); i-- > 0;) {
      if (run(s.shots[i], step, pitch, false)) endShot(s, i, false);
    }
    // Voices the device could not take yet (all busy) get another try at their place.
    if (s.mainActive) startRender(s, s.main, s.main.head);
    for (Voice& v : s.shots)
      startRender(s, v, v.head);
  }

  std::unique_ptr<VoiceRenderer> renderer_;
  SlotMap<ClipSlot, ClipTag> clips_;
  SlotMap<Source, SourceTag> sources_;
  Vec3 listenerPosition_;
  Quat listenerRotation_;
  float listenerVolume_ = 1.0f;
  double clock_ = 0.0;
  // Device time at construction, the zero point of `clock_`. Empty when the renderer has no clock,
  // and update() then adds up frame durations.
  std::optional<double> deviceOrigin_;
};

}  // namespace

float distanceFade(float distance, float minDistance, float maxDistance, RollOff rollOff) {
  float lo = std::max(0.0f, minDistance);
  float hi = std::max(lo, maxDistance);
  if (rollOff == RollOff::Linear) {
    // An empty range would divide by zero below, so it becomes a hard edge: full gain up to the
    // minimum, none beyond.
    if (hi <= lo) return distance <= lo ? 1.0f : 0.0f;
    float d = std::clamp(distance, lo, hi);
    return 1.0f - (d - lo) / (hi - lo);
  }
  float d = std::clamp(distance, lo, hi);
  // d can be 0 only when the minimum is 0; full gain then stands in for 0 / 0.
  return d > 0.0f ? lo / d : 1.0f;
}

std::unique_ptr<VoiceRenderer> makeSilentRenderer() {
  return std::make_unique<SilentRenderer>();
}

std::unique_ptr<AudioServer> createSilentAudioServer() {
  return std::make_unique<MixServer>(makeSilentRenderer());
}

// Always returns a server: failing to open a device costs only the sound. `report` may be empty,
// in which case the notices are dropped.
std::unique_ptr<AudioServer> createAudioServer(bool wantDevice, const AudioReport& report) {
  auto say = [&](const std::string& line) {
    if (report) report(line);
  };
  if (!wantDevice) {
    say("no device requested, using the silent backend");
    return createSilentAudioServer();
  }
  std::string whyNot;
  if (std::unique_ptr<VoiceRenderer> device = openOpenAlRenderer(whyNot)) {
    return std::make_unique<MixServer>(std::move(device));
  }
  say("no audio device: sound is off (" + whyNot + ")");
  return createSilentAudioServer();
}

}  // namespace wf
