// The components that give the game sound: AudioSource (a sound that plays from an object) and
// AudioListener (the ears, usually on the camera). Both talk to the audio server the AudioSystem
// runs; without one (content checks, tools) they keep their fields and stay quiet.
#pragma once

#include <string_view>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/core/reflection.h"

namespace wf {

// The server of the running AudioSystem, or null when none is installed.
AudioServer* audioServer();
// Seconds of audio output so far (the time base of playScheduled); 0 without a server.
double audioClock();

class AudioSource : public Component {
 public:
  WF_COMPONENT(AudioSource);

  // Designer fields. Code may write the numbers directly (they reach the server every frame) but
  // must change the clip through setClip.
  WF_FIELD(SoundRef, clip);
  WF_FIELD(bool, playOnAwake) = true;
  WF_FIELD(bool, loop) = false;
  WF_FIELD(float, volume, range(0, 1)) = 1;
  WF_FIELD(float, pitch, range(0, 3)) = 1;
  WF_FIELD(float, spatialBlend, range(0, 1)) = 0;  // 0 = 2D, 1 = fully 3D
  WF_FIELD(float, minDistance, atLeast(0)) = 1;
  WF_FIELD(float, maxDistance, atLeast(0)) = 500;
  WF_FIELD(int, rolloff, range(0, 1)) = 0;  // 0 logarithmic, 1 linear

  ~AudioSource() override;

  // Plays the clip from the start (also when it is playing or paused).
  WF_OP(play);
  void play();
  // Plays after `delaySeconds` of audio time / at an audio clock time, sample-exact.
  void playDelayed(double delaySeconds);
  void playScheduled(double audioClockTime);
  WF_OP(stop);
  void stop();
  WF_OP(pause);
  void pause();
  WF_OP(unPause);
  void unPause();
  // Plays `oneShot` once beside the clip, at volumeScale x volume; stop() ends it too.
  void playOneShot(const SoundRef& oneShot, float volumeScale = 1);
  // Fire and forget: a fully 3D one-shot at a point, on a server source of its own.
  static void playClipAtPoint(const SoundRef& sound, Vec3 position, float volumeScale = 1);

  // True while the clip or a one-shot is audible (not paused, not waiting for a scheduled start).
  bool isPlaying() const;
  bool isPaused() const;
  double time() const;  // seconds into the clip

  void setClip(const SoundRef& newClip);
  void setLoop(bool value);
  void setVolume(float value);
  void setPitch(float value);
  void setSpatialBlend(float value);

  SourceId serverSource() const { return source_; }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  // The server source, created the first time a server is there to ask.
  bool ensureSource();
  SourceSettings currentSettings(ClipId clipId) const;
  void release();
  // Called by the system each frame: pose and numbers out, play state back.
  void pushToServer(AudioServer& server);
  void pullFromServer(AudioServer& server);

  SourceId source_;
  WF_STATE_AS("isPlaying", bool, playing_) = false;
  WF_STATE_AS("time", double, time_) = 0;
};

class AudioListener : public Component {
 public:
  WF_COMPONENT(AudioListener);

  ~AudioListener() override;

  // The master volume of everything heard (the sound settings' slider), kept across scenes and
  // applied to any server that starts later.
  static float volume();
  static void setVolume(float value);

  // The listener in use: the first live one, in creation order; null when none.
  static AudioListener* active();

  void onCreate() override;
};

// Every AudioSource and AudioListener that has been created and not yet freed, creation order.
const std::vector<Handle<AudioSource>>& liveAudioSources();

// Registers the classes and the "sound" asset checker (a WAV must decode).
void registerAudioComponents();

}  // namespace wf
