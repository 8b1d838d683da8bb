/*
 * Writes input as script events, folding steady states into runs. Once a frame, capture() writes
 * the queued pointer events at once and compares each control with its open run; a run reaches the
 * file when its value changes or when close() ends it. Events are therefore not in frame order: a
 * button held from frame 10 to 50 comes after a click at frame 30, and the script sorts them when
 * loaded. Without an open file, the notes and capture() do nothing.
 */
#include "engine/runtime/input_recorder.h"

#include <cstring>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/ui/pointer_events.h"

namespace wf {
namespace {

const char* pointerKindName(PointerInput::Kind kind) {
  switch (kind) {
    case PointerInput::kDown:
      return "down";
    case PointerInput::kMove:
      return "move";
    case PointerInput::kUp:
      return "up";
    case PointerInput::kLeave:
      return "leave";
  }
  return "move";
}

// Same bits, not merely equal: a replayed axis must give back exactly what was read.
bool sameValue(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

bool InputRecorder::open(const std::filesystem::path& file, std::string_view comment,
                         std::string& error) {
  if (!out_.open(file, false)) {
    error = out_.error();
    return false;
  }
  // Dumping the head gives a complete object; dropping its last character leaves it open for the
  // "events" array, which close() ends.
  Json head = {{"comment", std::string(comment)}};
  std::string text = head.dump();
  text.pop_back();  // the closing brace: the events follow
  out_.write(text + ", \"events\": [");
  first_ = true;
  return !out_.failed();
}

void InputRecorder::write(const Json& event) {
  // The separator goes before an event, so the last one has no trailing comma, whichever it turns
  // out to be.
  out_.write(first_ ? "\n  " : ",\n  ");
  out_.write(event.dump());
  first_ = false;
}

void InputRecorder::noteFocus(std::uint64_t frame, bool focused) {
  if (!isOpen()) return;
  write({{"frame", frame}, {"focus", focused}});
}

void InputRecorder::noteInvoke(std::uint64_t frame, const Json& invoke) {
  if (!isOpen()) return;
  write({{"frame", frame}, {"invoke", invoke}});
}

void InputRecorder::endRun(Channel channel, const std::string& name, const Run& run,
                           std::uint64_t frame) {
  // The given frame is the first one outside the run: held from 10 and changed at 14 gives 4
  // frames, 10 to 13, and the replay releases at 10 + 4 = 14.
  const std::uint64_t frames = frame - run.from;
  switch (channel) {
    case Channel::Button:
      write({{"frame", run.from}, {"hold", name}, {"frames", frames}});
      break;
    case Channel::Key:
      write({{"frame", run.from}, {"key", name}, {"frames", frames}});
      break;
    case Channel::Axis:
      // Raw: a recorded mouse turn may lie outside the stick range and must not be clamped.
      write({{"frame", run.from},
             {"axis", name},
             {"value", run.value},
             {"frames", frames},
             {"raw", true}});
      break;
  }
}

void InputRecorder::update(Channel channel, std::map<std::string, Run, std::less<>>& runs,
                           std::string_view name, float value, std::uint64_t frame) {
  // A name without an entry is at zero. An axis at 0.5 from frame 10 that reads 0.7 at frame 12
  // writes 0.5 for 2 frames and opens a new run at 12; a return to zero opens none.
  auto it = runs.find(name);
  if (it != runs.end() && sameValue(it->second.value, value)) return;
  if (it != runs.end()) {
    // The run is written before the erase, because the name and the run passed along live in the
    // map entry.
    endRun(channel, it->first, it->second, frame);
    runs.erase(it);
  }
  if (value != 0.0f) runs.emplace(std::string(name), Run{frame, value});
}

void InputRecorder::capture(std::uint64_t frame, const Input& input,
                            const PointerEvents& pointers) {
  if (!isOpen()) return;
  for (const PointerEvents::Event& e : pointers.queued()) {
    if (e.kind == PointerEvents::Event::kPointer) {
      Json ev = {
          {"frame", frame}, {"pointer", pointerKindName(e.input.kind)}, {"id", e.input.pointer}};
      // A leave has no position, and the script's parser doesn't ask for one.
      if (e.input.kind != PointerInput::kLeave) {
        ev["x"] = e.input.position.x;
        ev["y"] = e.input.position.y;
      }
      write(ev);
      continue;
    }
    // A press or release aimed at an object: a dead target is skipped by the dispatch too.
    const SceneObject* target = e.target.get();
    if (!target) continue;
    if (e.kind == PointerEvents::Event::kPress) {
      write({{"frame", frame}, {"press", target->path()}});
    } else {
      write({{"frame", frame}, {"release", target->path()}, {"over", e.over}});
    }
  }
  // Buttons and keys go through the same run logic as axes, with 1 for held and 0 for released.
  input.forEachButton([&](const std::string& name, bool held) {
    update(Channel::Button, buttons_, name, held ? 1.0f : 0.0f, frame);
  });
  input.forEachKey([&](const std::string& name, bool held) {
    update(Channel::Key, keys_, name, held ? 1.0f : 0.0f, frame);
  });
  input.forEachAxis([&](const std::string& name, float value) {
    update(Channel::Axis, axes_, name, value, frame);
  });
}

bool InputRecorder::close(std::uint64_t lastFrame) {
  if (!isOpen()) return !out_.failed();
  for (auto* runs : {&buttons_, &keys_, &axes_}) {
    const Channel channel = runs == &buttons_ ? Channel::Button
                            : runs == &keys_  ? Channel::Key
                                              : Channel::Axis;
    // The last frame still counts as held, hence the + 1: a run from 10 with last frame 12 is 3
    // frames long.
    for (const auto& [name, run] : *runs)
      endRun(channel, name, run, lastFrame + 1);
    runs->clear();
  }
  out_.write("\n]}\n");
  return out_.close();
}

}  // namespace wf
