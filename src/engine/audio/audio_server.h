// The audio server: clips, sources and the listener behind ids, with an OpenAL Soft backend and a
// silent one. Both backends run the same playback model (clock, play heads, pauses, schedules,
// gains), so a headless run keeps exactly the state and timing a run with sound would have.
// Callers see only our own types; the device sits in the implementation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/wav.h"
#include "engine/core/id.h"
#include "engine/core/math.h"

namespace wf {

// Ids of the server's slot maps; the zero id is null. A stale id (its clip or source was released)
// or one of another server is detected and ignored, never dereferenced.
using ClipId = Id<struct ClipTag>;
using SourceId = Id<struct SourceTag>;

// How a 3D source fades with distance d beyond its minimum distance (d is clamped to
// [minDistance, maxDistance]). Linear: 1 at the minimum, 0 at the maximum. Logarithmic:
// minDistance / d, constant past the maximum.
enum class RollOff { Logarithmic, Linear };

// Everything a source is configured with; a component's designer fields map onto this.
struct SourceSettings {
  ClipId clip;
  bool loop = false;
  float volume = 1.0f;        // [0, 1]
  float pitch = 1.0f;         // >= 0; 0 holds the source as if paused
  float spatialBlend = 0.0f;  // 0 = 2D (no distance or direction), 1 = fully 3D
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  RollOff rollOff = RollOff::Logarithmic;
  Vec3 position;
};

using AudioReport = std::function<void(const std::string& line)>;

class AudioServer {
 public:
  virtual ~AudioServer() = default;

  // ---- backend ----
  virtual bool hasDevice() const = 0;
  virtual const char* backendName() const = 0;  // "openal" or "silent"

  // ---- clips ----
  // Null id and an error naming the file when the WAV is missing, unreadable or unsupported.
  virtual ClipId loadClip(const std::string& path, std::string& error) = 0;
  virtual ClipId addClip(ClipData data) = 0;
  // Stops every sound still playing it and clears it from the sources that hold it.
  virtual void releaseClip(ClipId clip) = 0;
  virtual bool isValid(ClipId clip) const = 0;
  virtual double clipLength(ClipId clip) const = 0;  // seconds at pitch 1; 0 for a stale id

  // ---- sources ----
  virtual SourceId createSource(const SourceSettings& settings = {}) = 0;
  virtual void destroySource(SourceId source) = 0;
  virtual bool isValid(SourceId source) const = 0;
  virtual SourceSettings settings(SourceId source) const = 0;
  virtual void applySettings(SourceId source, const SourceSettings& settings) = 0;

  virtual void setClip(SourceId source, ClipId clip) = 0;  // stops the source's own clip
  virtual void setLoop(SourceId source, bool loop) = 0;
  virtual void setVolume(SourceId source, float volume) = 0;
  virtual void setPitch(SourceId source, float pitch) = 0;
  virtual void setSpatialBlend(SourceId source, float blend) = 0;
  virtual void setMinDistance(SourceId source, float distance) = 0;
  virtual void setMaxDistance(SourceId source, float distance) = 0;
  virtual void setRollOff(SourceId source, RollOff rollOff) = 0;
  virtual void setPosition(SourceId source, Vec3 position) = 0;

  // Plays the source's clip from the beginning (also when it is playing or paused); unpauses.
  virtual void play(SourceId source) = 0;
  // Plays `clip` once at `volumeScale` x the source's volume, beside whatever the source plays;
  // the source's own clip is untouched. Pause, pitch, stop and position apply to it too.
  virtual void playOneShot(SourceId source, ClipId clip, float volumeScale = 1.0f) = 0;
  // Plays the source's clip from the beginning once audioClock() reaches `atClockTime` (at once
  // when that time has passed); the start falls exactly on that time, not on a frame boundary.
  virtual void playScheduled(SourceId source, double atClockTime) = 0;
  virtual void stop(SourceId source) = 0;  // own clip, one-shots and any schedule
  virtual void pause(SourceId source) = 0;
  virtual void resume(SourceId source) = 0;

  // True while something is audible from the source: not paused, not held by pitch 0, not waiting
  // for its scheduled start.
  virtual bool isPlaying(SourceId source) const = 0;
  virtual bool isPaused(SourceId source) const = 0;        // by pause(), not by pitch 0
  virtual bool isScheduled(SourceId source) const = 0;     // waiting for its start time
  virtual int voiceCount(SourceId source) const = 0;       // own clip + one-shots in progress
  virtual double playbackTime(SourceId source) const = 0;  // seconds into the own clip
  // The gain the source's own clip reaches the output with: listener volume x source volume x
  // distance fade (blended by the spatial blend). One-shots get this times their scale.
  virtual float effectiveGain(SourceId source) const = 0;

  // Fire and forget: a 3D one-shot at a point, on a source that destroys itself when done.
  virtual SourceId playClipAt(ClipId clip, Vec3 position, float volume,
                              const SourceSettings& settings = {}) = 0;

  // ---- listener ----
  virtual void setListenerPose(Vec3 position, Quat rotation) = 0;
  virtual Vec3 listenerPosition() const = 0;
  virtual Quat listenerRotation() const = 0;
  virtual void setListenerVolume(float volume) = 0;  // [0, 1], scales every source
  virtual float listenerVolume() const = 0;

  // ---- time ----
  // Seconds of audio output since the server started; only moves in update().
  virtual double audioClock() const = 0;
  // Once per frame with the real (unscaled) frame duration: advances the clock, starts scheduled
  // sounds, ends finished ones and passes gains, pitches and positions to the device.
  virtual void update(double realDt) = 0;
};

// The silent backend: deterministic, needs no device.
std::unique_ptr<AudioServer> createSilentAudioServer();

// OpenAL when `wantDevice` and a device opens; otherwise the silent backend, with one line to
// `report` saying so. A missing device is not an error.
std::unique_ptr<AudioServer> createAudioServer(bool wantDevice, const AudioReport& report);

// The gain factor of distance alone for a fully 3D source (exposed for tests and tools).
float distanceFade(float distance, float minDistance, float maxDistance, RollOff rollOff);

}  // namespace wf
