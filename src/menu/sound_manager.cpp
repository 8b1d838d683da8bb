#include "menu/sound_manager.h"

#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "progress/store_script_handler.h"

namespace wf {

void SoundManager::describe(Describe<SoundManager>& d) {
  d.field("mainMenuSound", &SoundManager::mainMenuSound);
  d.field("gamePlaySound", &SoundManager::gamePlaySound);
  d.field("buttonClick", &SoundManager::buttonClick);
  d.field("levelFailed", &SoundManager::levelFailed);
  d.field("levelComplete", &SoundManager::levelComplete);
  d.field("musicSource", &SoundManager::musicSource);
  d.field("sfxSource", &SoundManager::sfxSource);
  d.field("levelFail_CompleteSource", &SoundManager::levelFail_CompleteSource);
  d.state("musicClip", &SoundManager::musicClip);
  d.state("musicVolume", &SoundManager::musicVolume);
  d.state("musicLoop", &SoundManager::musicLoop);
  d.state("musicStarts", &SoundManager::musicStarts);
  d.state("sfxClip", &SoundManager::sfxClip);
  d.state("sfxVolume", &SoundManager::sfxVolumeLevel);
  d.state("sfxLoop", &SoundManager::sfxLoop);
  d.state("sfxStarts", &SoundManager::sfxStarts);
  d.state("jingleClip", &SoundManager::jingleClip);
  d.state("jingleLoop", &SoundManager::jingleLoop);
  d.state("jingleStarts", &SoundManager::jingleStarts);
  d.state("listenerVolume", &SoundManager::listenerVolume);
  // Content calls the volume forms; the plain forms stay for code.
  d.op("playMainMenuSounds",
       static_cast<void (SoundManager::*)(float)>(&SoundManager::playMainMenuSounds));
  d.op("playGameplaySounds",
       static_cast<void (SoundManager::*)(float)>(&SoundManager::playGameplaySounds));
  d.op("playButtonClickSound", &SoundManager::playButtonClickSound);
  d.op("playLevelFailedSound", &SoundManager::playLevelFailedSound);
  d.op("playLevelCompleteSound", &SoundManager::playLevelCompleteSound);
  d.op("changeVolume", &SoundManager::changeVolume);
  d.op("sfxVolume", &SoundManager::sfxVolume);
  d.op("verifyAudioSources", &SoundManager::verifyAudioSources);
}

void SoundManager::onCreate() {
  if (!claimInstance(_SoundManager, *this, true)) return;
  verifyAudioSources();
}

namespace {
// Playing a clip on a source replaces whatever that source was playing.
void playOn(const Handle<AudioSource>& source, const SoundRef& clip) {
  if (AudioSource* s = source.get()) {
    s->setClip(clip);
    s->play();
  }
}
void setUp(const Handle<AudioSource>& source, bool loop) {
  if (AudioSource* s = source.get()) {
    s->playOnAwake = false;
    s->setLoop(loop);
  }
}
}  // namespace

void SoundManager::verifyAudioSources() {
  musicLoop = true;
  sfxLoop = false;
  jingleLoop = false;
  setUp(musicSource, musicLoop);
  setUp(sfxSource, sfxLoop);
  setUp(levelFail_CompleteSource, jingleLoop);
}

void SoundManager::playMainMenuSounds() {
  musicClip = mainMenuSound.path;
  ++musicStarts;
  playOn(musicSource, mainMenuSound);
}

void SoundManager::playMainMenuSounds(float temp) {
  playMainMenuSounds();
  musicVolume = temp;
  if (AudioSource* s = musicSource.get()) s->setVolume(temp);
}

void SoundManager::playGameplaySounds() {
  musicClip = gamePlaySound.path;
  ++musicStarts;
  playOn(musicSource, gamePlaySound);
}

void SoundManager::playGameplaySounds(float temp) {
  playGameplaySounds();
  musicVolume = temp;
  if (AudioSource* s = musicSource.get()) s->setVolume(temp);
}

void SoundManager::playButtonClickSound() {
  sfxClip = buttonClick.path;
  ++sfxStarts;
  playOn(sfxSource, buttonClick);
}

void SoundManager::playLevelFailedSound() {
  jingleClip = levelFailed.path;
  ++jingleStarts;
  playOn(levelFail_CompleteSource, levelFailed);
}

void SoundManager::playLevelCompleteSound() {
  jingleClip = levelComplete.path;
  ++jingleStarts;
  playOn(levelFail_CompleteSource, levelComplete);
}

void SoundManager::changeVolume() {
  setListenerVolume(prefs().getFloat(pref_keys::kVol, 1.0f));
}

void SoundManager::sfxVolume() {
  sfxVolumeLevel = prefs().getFloat(pref_keys::kSFXVol, 1.0f);
  if (AudioSource* s = sfxSource.get()) s->setVolume(sfxVolumeLevel);
}

void SoundManager::setListenerVolume(float volume) {
  listenerVolume = volume;
  AudioListener::setVolume(volume);
}

void registerSoundComponents() {
  ClassRegistry::global().add<SoundManager>();
}

}  // namespace wf
