// Per-frame cost of the animation, particle and terrain servers at game-sized loads.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/animation/animator_state.h"
#include "engine/particles/particle_system.h"
#include "engine/terrain/terrain.h"

namespace {

using namespace wf;

// The JSON is parsed once and the controller is shared as const, so setting up 64 animators needs
// no further parsing. Only Idle plays a keyed clip; Walk, Run and Shoot give just a length. No
// transition joins Walk and Run, so the value 2 leads to Run only from Idle.
std::shared_ptr<const AnimatorController> enemyController() {
  return std::make_shared<const AnimatorController>(
      parseAnimatorController(nlohmann::json::parse(R"({
    "parameters": [{"name": "AnimState", "type": "int"}, {"name": "Attack", "type": "trigger"},
                   {"name": "MoveX", "type": "float"}],
    "clips": {"Bob": {"position": [[0, 0, 0, 0], [0.5, 0, 0.1, 0], [1, 0, 0, 0]],
                      "rotation": [[0, 0, 0, 0], [0.5, 2, 0, 1], [1, 0, 0, 0]]}},
    "layers": [{"name": "Base", "states": [
        {"name": "Idle", "clip": "Bob", "loop": true}, {"name": "Walk", "length": 1, "loop": true},
        {"name": "Run", "length": 0.6, "loop": true}, {"name": "Shoot", "length": 0.8}],
      "transitions": [
        {"from": "*", "to": "Shoot", "conditions": [{"parameter": "Attack", "mode": "if"}]},
        {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 1}]},
        {"from": "Idle", "to": "Run", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 2}]},
        {"from": "Walk", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 0}]},
        {"from": "Run", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 0}]},
        {"from": "Shoot", "to": "Idle", "exitTime": 1, "duration": 0.1}]}]
  })"),
                              "bench.json"));
}

// 64 animators (a busy level) stepped one frame, with parameter writes as the enemies make them.
void BM_AnimatorFrame(benchmark::State& state) {
  auto controller = enemyController();
  std::vector<AnimatorState> animators(64, AnimatorState(controller));
  int frame = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < animators.size(); ++i) {
      // The value moves on every 30 frames and differs between neighbours: at frame 60, animator 2
      // gets (2 + 2) % 3 = 1, which takes Idle to Walk.
      animators[i].setInt("AnimState", static_cast<int>((frame / 30 + i) % 3));
      animators[i].setFloat("MoveX", 1.0f, 0.3f, 1.0f / 60.0f);
      // At most one animator is triggered in a frame, because 64 is below 120: animator 0 on frame
      // 0, animator 63 on frame 57, each again 120 frames later.
      if ((frame + i) % 120 == 0) animators[i].setTrigger("Attack");
      animators[i].update(1.0f / 60.0f);
      benchmark::DoNotOptimize(animators[i].samplePose());
    }
    ++frame;
  }
}
BENCHMARK(BM_AnimatorFrame);

// One system holding `range` live particles, stepped one frame.
void BM_ParticleUpdate(benchmark::State& state) {
  ParticleSettings s;
  s.maxParticles = static_cast<int>(state.range(0));
  // Nothing is emitted by rate, and a lifetime of a million seconds is 60 million steps, so the
  // count set by emit below holds and the iterations do equal work.
  s.emissionRate = 0;
  s.startLifetime = 1e6f;
  s.gravityModifier = 1;
  s.space = SimulationSpace::World;
  ParticleSystem system(s, 3);
  system.emit(s.maxParticles);
  for (auto _ : state) {
    system.update(1.0f / 60.0f, {1, 2, 3}, Quat::identity());
    benchmark::DoNotOptimize(system.particles().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParticleUpdate)->Arg(256)->Arg(4096);

// Height and dominant texture lookups on a 513 x 513 terrain.
void BM_TerrainLookup(benchmark::State& state) {
  TerrainData data;
  data.size = {1000, 100, 1000};
  data.heightmapResolution = 513;
  data.heights.assign(513 * 513, 0.5f);
  data.alphamapResolution = 512;
  data.layers = {"dirt", "grass", "stone", "sand"};
  // One weight per layer at each alpha sample, so the factor 4 must follow the number of layers;
  // equal weights leave no layer ahead.
  data.alphas.assign(512 * 512 * 4, 0.25f);
  Terrain terrain(std::move(data));
  float x = 0;
  for (auto _ : state) {
    // x runs 0, 3.7 and so on up to about 991.6, then wraps to 0, so x and 1000 - x both stay
    // within the 1000 wide terrain.
    x = x > 990 ? 0 : x + 3.7f;
    benchmark::DoNotOptimize(terrain.heightAt(x, 1000 - x));
    benchmark::DoNotOptimize(terrain.dominantLayerAt(x, x * 0.5f));
  }
}
BENCHMARK(BM_TerrainLookup);

}  // namespace

BENCHMARK_MAIN();
