// A facility that takes part in the frame (physics, animation, audio, rendering): the engine calls
// these in frame order. It lives in the core so that systems in any library can be one without
// reaching up to the runtime.
#pragma once

#include <string>
#include <vector>

namespace wf {

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void afterSceneChange() {}
  virtual void beforeFrame() {}                // input is polled
  virtual void physicsStep(float /*step*/) {}  // simulate one step and report contacts
  virtual void animate(float /*dt*/) {}
  virtual void render() {}
  // After the GUI pass: the window draws the UI over the scene, then shows the frame.
  virtual void drawUi() {}
  virtual void present() {}
  virtual void afterFrame() {}
  // True while a full-screen outside activity (an ad) covers the game: as on a phone, the game's
  // loop stands still under it (no physics, hooks, routines or game time); input, the UI and
  // drawing go on.
  virtual bool holdsGame() const { return false; }
  // Extra columns of the --profile rows (the renderer's counts), named once, valued each frame.
  virtual void profileColumns(std::vector<std::string>& /*names*/) const {}
  virtual void profileValues(std::vector<long long>& /*values*/) const {}
};

}  // namespace wf
