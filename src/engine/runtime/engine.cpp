/*
 * Starts the game, drives each frame through its phases and hands those phases to the registered
 * systems. A start checks content, opens preferences, declares controls, opens the profile and
 * then loads the first scene; a frame goes from input through physics, scripts and drawing to
 * deferred work. Systems should be added before the start, because the profile's header and the
 * first scene notice go to those registered by then. Errors in starting come back as text, while
 * profile failures go to stderr once.
 */
#include "engine/runtime/engine.h"

#include <array>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/active_prefs.h"
#include "engine/prefs/sqlite_pref_store.h"

namespace wf {
namespace {
// Holds the engine constructed last; the destructor clears it only if it still points to the
// engine being destroyed.
Engine* g_engine = nullptr;
using Clock = std::chrono::steady_clock;
// Moves the mark to now as it measures, so successive calls cut a frame into adjoining slices with
// no gap between them.
double microsSince(Clock::time_point& mark) {
  auto now = Clock::now();
  double us = std::chrono::duration<double, std::micro>(now - mark).count();
  mark = now;
  return us;
}
}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  g_engine = this;
}

Engine::~Engine() {
  // Components go before the systems whose servers they hold ids into.
  world_.clearQuietly();
  // The active preferences and the scene provider are plain pointers to objects this engine owns.
  // Members are destroyed in reverse order of declaration, so content_ goes before world_, and the
  // world would otherwise be left with a dangling provider.
  setActivePrefs(nullptr);
  world_.setSceneProvider(nullptr);
  if (g_engine == this) g_engine = nullptr;
}

Engine* Engine::current() {
  return g_engine;
}

bool Engine::start(std::string& error) {
  if (options_.seed) random::seed(*options_.seed);
  content_ = std::make_unique<ContentLibrary>(options_.contentDir);
  if (!content_->validate(world_)) {
    error = "the content in " + options_.contentDir.string() + " has errors:";
    for (const auto& e : content_->errors())
      error += "\n  " + e.text();
    return false;
  }
  if (options_.memoryPrefs) {
    prefs_ = std::make_unique<MemoryPrefStore>();
  } else {
    auto store =
        SqlitePrefStore::open(options_.dataDir, [](const std::string& line) { log::error(line); });
    if (!store) {
      error = "the saved progress in " + options_.dataDir.string() +
              " cannot be opened (see the lines above for what was done)";
      return false;
    }
    prefs_ = std::move(store);
  }
  setActivePrefs(prefs_.get());

  Time& clock = world_.clock();
  // Sets the base step and the current step together, so both begin at the content's value.
  clock.fixedDeltaTime = clock.baseFixedDeltaTime = content_->physicsStep();
  const Json& settings = content_->settings();
  // The settings are const, and operator[] on a const Json must not be asked for a missing key,
  // hence the contains() test. A missing list counts as empty, and entries that aren't strings are
  // skipped.
  if (settings.contains("controls")) {
    for (const auto& b : settings["controls"].value("buttons", Json::array())) {
      if (b.is_string()) input_.declareButton(b.get<std::string>());
    }
    for (const auto& a : settings["controls"].value("axes", Json::array())) {
      if (a.is_string()) input_.declareAxis(a.get<std::string>());
    }
  }
  if (!options_.profileFile.empty()) {
    if (!profile_.open(options_.profileFile, false)) {
      error = "cannot write the profile: " + profile_.error();
      return false;
    }
    std::string header =
        "frame,input_us,physics_us,start_us,update_us,routines_us,animation_us,late_us,"
        "render_us,ui_draw_us,swap_us,destroy_us,total_us";
    std::vector<std::string> extra;
    // Header names and row values are matched by position alone: a system must give as many values
    // in profileValues() as names here, in the same order, or the columns of later systems shift.
    for (EngineSystem* s : systems_)
      s->profileColumns(extra);
    for (const std::string& name : extra)
      header += ',' + name;
    profile_.write(header + '\n');
  }
  world_.setSceneProvider(content_.get());
  if (!world_.loadSceneNow(0)) {
    error = "the first scene could not be loaded";
    return false;
  }
  // The load just done is marked as seen and announced here, so the first frame doesn't announce
  // it again.
  seenSceneLoads_ = world_.sceneLoadCount();
  for (EngineSystem* s : systems_)
    s->afterSceneChange();
  return true;
}

void Engine::runFrame(float realDelta) {
  // Slots 0 to 10 hold the slices in the order of the header's columns and slot 11 the whole
  // frame; a new phase needs a change in both places.
  std::array<double, 12> phase{};
  auto mark = Clock::now();
  auto begin = mark;

  world_.beginFrame(realDelta);
  // 1. input, then the UI's pointer events
  input_.beginFrame();
  for (EngineSystem* s : systems_)
    s->beforeFrame();
  input_.resolve();
  // Must stay between resolve() and dispatch(): before it the controls have no values for this
  // frame, and after it the pointer queue has been handed on.
  recorder_.capture(world_.clock().frameCount, input_, pointers_);
  pointers_.dispatch();
  phase[0] = microsSince(mark);
  // 2. physics steps
  world_.runPhysics([this](float step) {
    for (EngineSystem* s : systems_)
      s->physicsStep(step);
  });
  phase[1] = microsSince(mark);
  // 3-7
  world_.runStarts();
  phase[2] = microsSince(mark);
  world_.runUpdates();
  phase[3] = microsSince(mark);
  world_.runRoutines();
  phase[4] = microsSince(mark);
  for (EngineSystem* s : systems_)
    s->animate(world_.clock().deltaTime);
  phase[5] = microsSince(mark);
  world_.runLateUpdates();
  phase[6] = microsSince(mark);
  // 8. rendering and the immediate-mode GUI pass
  for (EngineSystem* s : systems_)
    s->render();
  world_.runGui();
  phase[7] = microsSince(mark);
  // The UI drawn over the scene and the buffer swap have columns of their own.
  for (EngineSystem* s : systems_)
    s->drawUi();
  phase[8] = microsSince(mark);
  for (EngineSystem* s : systems_)
    s->present();
  phase[9] = microsSince(mark);
  // 9. deferred destroys, then a requested scene load
  world_.endFrame();
  for (EngineSystem* s : systems_)
    s->afterFrame();
  // However many loads the counter has moved by, the systems are told once, after all of them have
  // had afterFrame().
  if (world_.sceneLoadCount() != seenSceneLoads_) {
    seenSceneLoads_ = world_.sceneLoadCount();
    for (EngineSystem* s : systems_)
      s->afterSceneChange();
  }
  phase[10] = microsSince(mark);
  // Taken before the row is written, so the cost of profiling isn't part of the total.
  phase[11] = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
  if (profile_.isOpen()) writeProfileRow(phase);
}

void Engine::writeProfileRow(const std::array<double, 12>& phases) {
  std::string row = std::to_string(world_.clock().frameCount);
  for (double p : phases) {
    row += ',';
    // Adding a half before the cut rounds to the nearest microsecond: 12.4 gives 12 and 12.6 gives
    // 13. Times from a steady clock aren't negative, so this holds for all of them.
    row += std::to_string(static_cast<long long>(p + 0.5));
  }
  profileExtra_.clear();
  for (EngineSystem* s : systems_)
    s->profileValues(profileExtra_);
  for (long long v : profileExtra_) {
    row += ',';
    row += std::to_string(v);
  }
  row += '\n';
  // The flag is shared with finishProfile(), so a failure reported here isn't reported again at
  // the end.
  if (!profile_.write(row) && !profileReported_) {
    profileReported_ = true;
    std::fprintf(stderr, "wildfront: %s; the profile stops here\n", profile_.error().c_str());
  }
}

bool Engine::finishProfile() {
  if (!profile_.isOpen()) return !profile_.failed();
  if (!profile_.close() && !profileReported_) {
    profileReported_ = true;
    std::fprintf(stderr, "wildfront: %s; the profile is incomplete\n", profile_.error().c_str());
  }
  return !profile_.failed();
}

void Engine::changeFocus(bool focused) {
  recorder_.noteFocus(world_.clock().frameCount, focused);
  // Held input is let go before the world hears of the loss, so components reacting to it already
  // find nothing held.
  if (!focused) input_.releaseAll();
  world_.broadcastFocus(focused);
}

void Engine::requestQuit(int exitCode) {
  // A later plain quit can't hide a failure: 3 then 0 stays 3, while 0 then 2 becomes 2. Among
  // failures the last one counts.
  if (!quit_ || exitCode != 0) exitCode_ = exitCode;
  quit_ = true;
}

}  // namespace wf
