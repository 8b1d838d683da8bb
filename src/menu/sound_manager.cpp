/*
 * Plays music, clicks and jingles through separate source handles, so that a jingle need not
 * replace the music. Creation claims the shared instance and then sets up the sources. Each play
 * method first records the clip and raises its start count, then hands the clip to the source; the
 * volume methods likewise keep a copy of what they apply.
 */
#include "menu/sound_manager.h"

#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "progress/pref_keys.h"
#include "progress/store_script_handler.h"

namespace wf {

void SoundManager::onCreate() {
  // When the claim fails, this component leaves its sources untouched.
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
  // The flags are set first because they are the values passed on: music repeats, clicks and
  // jingles play once.
  musicLoop = true;
  sfxLoop = false;
  jingleLoop = false;
  setUp(musicSource, musicLoop);
  setUp(sfxSource, sfxLoop);
  setUp(levelFail_CompleteSource, jingleLoop);
}

void SoundManager::playMainMenuSounds() {
  musicClip = mainMenuSound.path;
  // Recorded even when the source handle is empty, so the count tells of requests, not of sound
  // heard.
  ++musicStarts;
  playOn(musicSource, mainMenuSound);
}

void SoundManager::playMainMenuSounds(float temp) {
  // The overload without an argument starts the clip; this one then changes the volume, which
  // later plain calls keep.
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
  // Goes through setListenerVolume so the stored copy and the listener agree; with no saved value
  // the volume is 1.
  setListenerVolume(prefs().getFloat(pref_keys::kVol, 1.0f));
}

// Applies the saved level to the click source only; jingles are not affected.
void SoundManager::sfxVolume() {
  sfxVolumeLevel = prefs().getFloat(pref_keys::kSFXVol, 1.0f);
  if (AudioSource* s = sfxSource.get()) s->setVolume(sfxVolumeLevel);
}

void SoundManager::setListenerVolume(float volume) {
  listenerVolume = volume;
  AudioListener::setVolume(volume);
}

}  // namespace wf
