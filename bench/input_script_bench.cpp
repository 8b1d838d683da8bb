// Cost per frame of a scripted run's input phase with many events still to come: it must not
// grow with the length of the script (10 events or a million cost the same).
#include <benchmark/benchmark.h>

#include "engine/runtime/engine.h"
#include "engine/runtime/input_script.h"
#include "registration/registration.h"

namespace {

void InputScriptFrameWithFarEvents(benchmark::State& state) {
  wf::registerAll();
  wf::EngineOptions options;
  options.memoryPrefs = true;
  options.contentDir = WF_BENCH_CONTENT;
  wf::Engine engine(options);
  std::string error;
  if (!engine.start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  wf::Json events = wf::Json::array();
  const auto count = state.range(0);
  for (std::int64_t i = 0; i < count; ++i) {
    events.push_back({{"frame", 1000000000 + i}, {"key", "Escape"}});
  }
  wf::InputScript script;
  if (!script.parse(wf::Json{{"events", events}}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    engine.world().beginFrame(1.0f / 60);
    benchmark::DoNotOptimize(script.apply(engine));
  }
}
BENCHMARK(InputScriptFrameWithFarEvents)->Arg(10)->Arg(1000000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
