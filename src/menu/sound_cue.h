// A scene's way to the sound manager, which lives for the whole run and so sits in no scene's
// file but the first menu's: content binds these operations, or names a cue played whenever
// the object is shown (the failed and complete screens' jingles).
#pragma once

#include <string>

#include "engine/core/reflection.h"

namespace wf {

// Plays the music and jingles of the registered sound manager.
class SoundCue : public Component {
 public:
  WF_COMPONENT(SoundCue);
  // "", "mainMenuMusic", "gameplayMusic", "levelFailed" or "levelComplete".
  WF_FIELD(std::string, cueOnEnable);
  WF_STATE(int, cues) = 0;

  void onEnable() override;

  WF_OP(playMainMenuMusic);
  void playMainMenuMusic();
  WF_OP(playGameplayMusic);
  void playGameplayMusic();
  WF_OP(playLevelFailed);
  void playLevelFailed();
  WF_OP(playLevelComplete);
  void playLevelComplete();
  // One of the cue names above; false for any other.
  bool play(const std::string& cue);
};

}  // namespace wf
