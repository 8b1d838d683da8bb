// The audio part of the frame: owns the audio server, turns content sound paths into clips (each
// file loaded once, on first use) and, once per frame, hands the server where the listener and
// every source stand before advancing its clock.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_server.h"
#include "engine/core/engine_system.h"
#include "engine/core/reflection.h"

namespace wf {

class Engine;

struct AudioSystemOptions {
  bool wantDevice = false;  // false: the silent backend, whatever the machine has
  // Turns a content path ("sounds/jump.wav") into a file on disk.
  std::function<std::filesystem::path(std::string_view)> resolvePath;
  AudioReport report;  // backend notices; the engine log when empty
};

class AudioSystem final : public EngineSystem {
 public:
  // Headless runs get the silent backend, window runs try the device; clips come from the
  // engine's content folder.
  explicit AudioSystem(Engine& engine);
  AudioSystem(World& world, AudioSystemOptions options);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The system of the run; null when none is installed.
  static AudioSystem* current();

  AudioServer& server() { return *server_; }

  // The clip of a content path; null (and one logged error per path) when it cannot be loaded.
  ClipId clip(std::string_view path);
  ClipId clip(const SoundRef& ref) { return ref.empty() ? ClipId{} : clip(ref.path); }
  std::size_t cachedClipCount() const { return clips_.size(); }

  // A 3D one-shot at a point on a source of its own that goes when the sound ends.
  SourceId playClipAt(const SoundRef& clipRef, Vec3 position, float volume = 1);

  // After late updates, with the poses the frame is drawn with; see audio_system.cpp.
  void render() override;
  // What render() does, with an explicit real frame duration (tests and tools).
  void sync(double realDt);

 private:
  World& world_;
  AudioSystemOptions options_;
  std::unique_ptr<AudioServer> server_;
  std::map<std::string, ClipId, std::less<>> clips_;  // null ids remember failures
};

}  // namespace wf
