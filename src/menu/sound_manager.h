// The music and interface-sound player: one for the whole run, reached through `_SoundManager`.
#pragma once

#include "engine/audio/audio_components.h"
#include "engine/core/reflection.h"

namespace wf {

// Music, click and jingles on three independent sources. Each source's clip, volume, loop flag
// and start count are also kept here, so a run (and its dump) shows what plays.
class SoundManager : public Component {
 public:
  WF_COMPONENT(SoundManager);
  static inline Handle<SoundManager> _SoundManager;

  WF_FIELD(SoundRef, mainMenuSound);
  WF_FIELD(SoundRef, gamePlaySound);
  WF_FIELD(SoundRef, buttonClick);
  WF_FIELD(SoundRef, levelFailed);
  WF_FIELD(SoundRef, levelComplete);
  WF_FIELD(Handle<AudioSource>, musicSource);
  WF_FIELD(Handle<AudioSource>, sfxSource);
  WF_FIELD(Handle<AudioSource>, levelFail_CompleteSource);

  // What each source is playing.
  WF_STATE(std::string, musicClip);
  WF_STATE(float, musicVolume) = 1;
  WF_STATE(bool, musicLoop) = false;
  WF_STATE(int, musicStarts) = 0;
  WF_STATE(std::string, sfxClip);
  WF_STATE_AS("sfxVolume", float, sfxVolumeLevel) = 1;
  WF_STATE(bool, sfxLoop) = false;
  WF_STATE(int, sfxStarts) = 0;
  WF_STATE(std::string, jingleClip);
  WF_STATE(bool, jingleLoop) = false;
  WF_STATE(int, jingleStarts) = 0;
  WF_STATE(float, listenerVolume) = 1;

  void onCreate() override;

  void playMainMenuSounds();
  WF_OP_SIG(playMainMenuSounds, void(float));
  void playMainMenuSounds(float temp);
  void playGameplaySounds();
  WF_OP_SIG(playGameplaySounds, void(float));
  void playGameplaySounds(float temp);
  WF_OP(playButtonClickSound);
  void playButtonClickSound();
  WF_OP(playLevelFailedSound);
  void playLevelFailedSound();
  WF_OP(playLevelCompleteSound);
  void playLevelCompleteSound();
  WF_OP(changeVolume);
  void changeVolume();
  WF_OP(sfxVolume);
  void sfxVolume();
  WF_OP(verifyAudioSources);
  void verifyAudioSources();
  // The overall volume of everything the player hears; not saved.
  void setListenerVolume(float volume);
};

}  // namespace wf
