/*
 * Turns a cue name into one call on the registered sound manager. The bound operations and the
 * enable hook all go through play, which matches the name, counts it and then makes the call.
 */
#include "menu/sound_cue.h"

#include "engine/core/log.h"
#include "menu/sound_manager.h"

namespace wf {

void SoundCue::onEnable() {
  // An empty name means no cue and stays quiet; only an unknown name is logged.
  if (!cueOnEnable.empty() && !play(cueOnEnable))
    log::error("SoundCue on \"" + object().name() + "\": no cue \"" + cueOnEnable + "\"");
}

bool SoundCue::play(const std::string& cue) {
  SoundManager* sound = SoundManager::_SoundManager.get();
  // The pointer's type picks the overloads without a volume argument, so a cue leaves the music
  // volume as it was.
  void (SoundManager::*op)() = nullptr;
  if (cue == "mainMenuMusic") op = &SoundManager::playMainMenuSounds;
  if (cue == "gameplayMusic") op = &SoundManager::playGameplaySounds;
  if (cue == "levelFailed") op = &SoundManager::playLevelFailedSound;
  if (cue == "levelComplete") op = &SoundManager::playLevelCompleteSound;
  if (!op) return false;
  // Counted before the manager is checked, so a silent cue still shows in the state and still
  // returns true.
  ++cues;
  // Without a sound manager (a test bed without the menu) the cue is silent.
  if (sound) (sound->*op)();
  return true;
}

void SoundCue::playMainMenuMusic() {
  play("mainMenuMusic");
}
void SoundCue::playGameplayMusic() {
  play("gameplayMusic");
}
void SoundCue::playLevelFailed() {
  play("levelFailed");
}
void SoundCue::playLevelComplete() {
  play("levelComplete");
}

}  // namespace wf
