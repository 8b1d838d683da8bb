// The running game: the world, its content, the saved preferences, input and the frame loop that
// calls every phase in the contract's order. Window and headless runs share all of it.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/content_library.h"
#include "engine/core/engine_system.h"
#include "engine/core/output_file.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/runtime/input_recorder.h"
#include "engine/ui/pointer_events.h"

namespace wf {

struct EngineOptions {
  bool headless = true;
  float fps = 60;
  std::filesystem::path contentDir;
  std::filesystem::path dataDir;
  std::optional<std::uint64_t> seed;
  std::filesystem::path profileFile;
  bool memoryPrefs = false;  // tests: nothing touches the disk
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  static Engine* current();

  // Content is checked before saved data is opened: broken content never touches it.
  bool start(std::string& error);
  void runFrame(float realDelta);

  World& world() { return world_; }
  Input& input() { return input_; }
  PointerEvents& pointers() { return pointers_; }
  ContentLibrary& content() { return *content_; }
  PrefStore& preferences() { return *prefs_; }
  const EngineOptions& options() const { return options_; }
  // The content folder assets are read from (also when --content names a scene list file).
  std::filesystem::path contentRoot() const { return contentRootOf(options_.contentDir); }
  void addSystem(EngineSystem& system) { systems_.push_back(&system); }
  // The engine keeps the system for the whole run; systems run in the order they were added.
  template <class T>
  T& ownSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    owned_.push_back(std::move(system));
    addSystem(ref);
    return ref;
  }

  // The application lost or regained focus (the window, or a script saying so): nothing stays
  // held while it is away.
  void changeFocus(bool focused);
  // The run's input recording (--record); closed when the run ends.
  InputRecorder& recorder() { return recorder_; }

  // The game asked to quit (the application's exit), or a scripted run failed.
  void requestQuit(int exitCode = 0);
  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }
  // Writes out the rest of the profile; false (reported once on stderr) when any of it was lost.
  bool finishProfile();

 private:
  void writeProfileRow(const std::array<double, 12>& phases);

  EngineOptions options_;
  World world_;
  Input input_;
  PointerEvents pointers_;
  InputRecorder recorder_;
  std::unique_ptr<ContentLibrary> content_;
  std::unique_ptr<PrefStore> prefs_;
  std::vector<EngineSystem*> systems_;
  std::vector<std::unique_ptr<EngineSystem>> owned_;
  OutputFile profile_;
  bool profileReported_ = false;
  std::vector<long long> profileExtra_;
  std::uint64_t seenSceneLoads_ = 0;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace wf
