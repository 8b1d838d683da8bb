// Scripted input for headless runs and tests: {"events": [...]}, each event with "at" (seconds
// of run time at the start of a frame) or "frame" (frames count from 1), and one action:
// "tap", "hold" + "for", "axis" + "value" + "for", "key", "invoke", "focus". A tap names an
// object, or the text of a GUI button when no object has that name. Recordings add "frames" (a
// hold, axis or key lasting that many frames), "raw" (an axis value kept unclamped), "pointer"
// (down, move, up or leave of pointer "id" at "x", "y") and "press" / "release" of an object.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/reflection.h"

namespace wf {

class Engine;

class InputScript {
 public:
  // False with a message naming the event (and the key) when the file is malformed; the file is
  // read within the size and nesting limits of content files.
  bool load(const std::filesystem::path& file, std::string& error);
  bool parse(const Json& doc, std::string& error);
  std::size_t eventCount() const { return events_.size(); }

  // Feeds the input sources and pointer queue for this frame; false (and logged) when an event
  // names something that does not exist, which ends a scripted run.
  bool apply(Engine& engine);
  bool finished() const;

 private:
  enum class Kind { Tap, Hold, Axis, Key, Invoke, Focus, Pointer, Press, Release };
  struct Event {
    std::size_t index;
    Kind kind;
    bool byFrame;
    double at;
    std::uint64_t frame;
    std::string name;
    double duration = 0;
    std::uint64_t frames = 0;  // a recorded length; 0 when "for" gives it
    float value = 0;
    bool flag = false;  // focus; a release over its target; an unclamped axis
    int pointer = 0;
    int pointerKind = 0;
    Vec2 point{};
    std::string object, component, op;
    Json arg;
  };
  struct Active {
    std::string control;
    bool isAxis;
    double until;                // run time at which the hold ends
    std::uint64_t releaseFrame;  // for taps and keys: the frame that releases
    ObjectHandle pointerTarget;
    int pointer = -1;  // a tap at a screen position: the pointer to release there
    Vec2 point{};
  };
  bool fire(Engine& engine, Event& e, double now);

  std::vector<Event> events_;
  // Event indexes by due frame and by due time (script order among equals): each frame looks
  // only at the fronts, so a long script costs no more per frame than a short one.
  std::vector<std::size_t> byFrame_, byTime_;
  std::size_t nextByFrame_ = 0, nextByTime_ = 0;
  std::vector<std::size_t> due_;  // this frame's events, reused
  std::vector<Active> active_;
};

}  // namespace wf

#include "engine/runtime/engine.h"

namespace wf {

// Feeds a script into the frame's input phase; a bad event ends the run with exit status 3.
class ScriptedInputSystem final : public EngineSystem {
 public:
  ScriptedInputSystem(Engine& engine, InputScript& script) : engine_(engine), script_(script) {}
  void beforeFrame() override {
    if (!script_.apply(engine_)) engine_.requestQuit(3);
  }

 private:
  Engine& engine_;
  InputScript& script_;
};

}  // namespace wf
