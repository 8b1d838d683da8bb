// Writes a run's input as an input script that plays it again: what each control button, key and
// axis resolved to frame by frame, the pointer input the UI received, and the operations and
// focus changes a script made. Replayed headless with the same seed, the run repeats exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/reflection.h"
#include "engine/core/output_file.h"

namespace wf {

class Input;
class PointerEvents;

class InputRecorder {
 public:
  // Creates the file; false with the reason. `comment` goes into the script's "comment".
  bool open(const std::filesystem::path& file, std::string_view comment, std::string& error);
  bool isOpen() const { return out_.isOpen(); }

  // Called as they happen in the input phase, before capture() of the same frame.
  void noteFocus(std::uint64_t frame, bool focused);
  void noteInvoke(std::uint64_t frame, const Json& invoke);
  // Once a frame, after the sources were resolved and before the pointer queue is dispatched.
  void capture(std::uint64_t frame, const Input& input, const PointerEvents& pointers);

  // Ends the runs still held and closes the script; false (with error()) when a write failed.
  bool close(std::uint64_t lastFrame);
  const std::string& error() const { return out_.error(); }

 private:
  // A stretch of frames over which a name kept one state; written when it ends, since the
  // script gives its length.
  struct Run {
    std::uint64_t from;
    float value;
  };
  enum class Channel { Button, Key, Axis };
  void write(const Json& event);
  void update(Channel channel, std::map<std::string, Run, std::less<>>& runs, std::string_view name,
              float value, std::uint64_t frame);
  void endRun(Channel channel, const std::string& name, const Run& run, std::uint64_t frame);

  OutputFile out_;
  bool first_ = true;
  std::map<std::string, Run, std::less<>> buttons_, keys_, axes_;
};

}  // namespace wf
