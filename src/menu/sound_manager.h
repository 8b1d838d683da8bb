// The music and interface-sound player: one for the whole run, reached through `_SoundManager`.
#pragma once

#include "engine/audio/audio_components.h"
#include "engine/core/reflection.h"

namespace wf {

// Music, click and jingles on three independent sources. Each source's clip, volume, loop flag
// and start count are also kept here, so a run (and its dump) shows what plays.
class SoundManager : public Component {
 public:
  static constexpr std::string_view kClassName = "SoundManager";
  static inline Handle<SoundManager> _SoundManager;

  SoundRef mainMenuSound;
  SoundRef gamePlaySound;
  SoundRef buttonClick;
  SoundRef levelFailed;
  SoundRef levelComplete;
  Handle<AudioSource> musicSource;
  Handle<AudioSource> sfxSource;
  Handle<AudioSource> levelFail_CompleteSource;

  // What each source is playing.
  std::string musicClip;
  float musicVolume = 1;
  bool musicLoop = false;
  int musicStarts = 0;
  std::string sfxClip;
  float sfxVolumeLevel = 1;
  bool sfxLoop = false;
  int sfxStarts = 0;
  std::string jingleClip;
  bool jingleLoop = false;
  int jingleStarts = 0;
  float listenerVolume = 1;

  static void describe(Describe<SoundManager>& d);
  void onCreate() override;

  void playMainMenuSounds();
  void playMainMenuSounds(float temp);
  void playGameplaySounds();
  void playGameplaySounds(float temp);
  void playButtonClickSound();
  void playLevelFailedSound();
  void playLevelCompleteSound();
  void changeVolume();
  void sfxVolume();
  void verifyAudioSources();
  // The overall volume of everything the player hears; not saved.
  void setListenerVolume(float volume);
};

void registerSoundComponents();

}  // namespace wf
