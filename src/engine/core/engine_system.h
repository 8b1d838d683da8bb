// A facility that takes part in the frame (physics, animation, audio, rendering): the engine calls
// these in frame order. It lives in the core so that systems in any library can be one without
// reaching up to the runtime.
#pragma once

namespace wf {

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void afterSceneChange() {}
  virtual void beforeFrame() {}                // input is polled
  virtual void physicsStep(float /*step*/) {}  // simulate one step and report contacts
  virtual void animate(float /*dt*/) {}
  virtual void render() {}
  virtual void afterFrame() {}
};

}  // namespace wf
