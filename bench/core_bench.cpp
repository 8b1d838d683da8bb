// The core's own cost: one per-frame hook call, one resumed routine among 10,000, and the
// routines left waiting.
#include <benchmark/benchmark.h>

#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace wf {
namespace {

class Ticker : public Component {
 public:
  WF_COMPONENT_AS(Ticker, "BenchTicker");
  int ticks = 0;
  void onUpdate() override { ++ticks; }
  Routine everyFrame() {
    for (;;) {
      ++ticks;
      co_await nextFrame();
    }
  }
  Routine everyHour() {
    for (;;) {
      ++ticks;
      co_await waitSeconds(3600.0);
    }
  }
  Routine everySecond() {
    for (;;) {
      ++ticks;
      co_await waitSeconds(1.0);
    }
  }
};

constexpr int kObjects = 10000;

void BM_UpdateHookPerCall(benchmark::State& state) {
  World world;
  for (int i = 0; i < kObjects; ++i)
    world.createObject("t").addComponent<Ticker>();
  world.runFrame(1 / 60.f);  // starts them
  for (auto _ : state)
    world.runUpdates();
  state.SetItemsProcessed(state.iterations() * kObjects);
  state.counters["ns_per_hook"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kObjects),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateHookPerCall)->Unit(benchmark::kMicrosecond);

void BM_RoutineResumePerRoutine(benchmark::State& state) {
  World world;
  for (int i = 0; i < kObjects; ++i) {
    auto& t = world.createObject("t").addComponent<Ticker>();
    t.startRoutine(t.everyFrame());
  }
  for (auto _ : state) {
    world.beginFrame(1 / 60.f);
    world.runRoutines();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
  state.counters["ns_per_resume"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kObjects),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResumePerRoutine)->Unit(benchmark::kMicrosecond);

// 10,000 routines waiting on game time, a sixtieth of them due each frame.
void BM_RoutineScanWithTimedWaits(benchmark::State& state) {
  World world;
  for (int i = 0; i < kObjects; ++i) {
    auto& t = world.createObject("t").addComponent<Ticker>();
    t.startRoutine(t.everySecond());
    if (i % 60 == 0) world.beginFrame(1 / 60.f);  // spread the due times
  }
  for (auto _ : state) {
    world.beginFrame(1 / 60.f);
    world.runRoutines();
  }
  state.counters["ns_per_waiting"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kObjects),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineScanWithTimedWaits)->Unit(benchmark::kMicrosecond);

// 10,000 routines on a long wait and none due: a frame should cost nothing for them.
void BM_RoutineFrameWithNoneDue(benchmark::State& state) {
  World world;
  for (int i = 0; i < kObjects; ++i) {
    auto& t = world.createObject("t").addComponent<Ticker>();
    t.startRoutine(t.everyHour());
  }
  for (auto _ : state) {
    world.beginFrame(1 / 60.f);
    world.runRoutines();
  }
  state.counters["ns_per_waiting"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kObjects),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineFrameWithNoneDue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wf

BENCHMARK_MAIN();
