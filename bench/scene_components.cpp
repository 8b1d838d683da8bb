// Cost of the frame's animation step through the components: many animators looping a clip on
// their transforms, and many playing particle emitters, as a busy level would have them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/animation/animator_component.h"
#include "engine/core/world.h"
#include "engine/particles/particle_emitter.h"
#include "engine/scene/scene_components.h"
#include "engine/scene/scene_systems.h"
#include "registration/registration.h"

namespace {

std::filesystem::path writeController() {
  // The name is fixed, so each call overwrites the same file. The temporary stream closes at the
  // end of its statement, which puts the whole text on disk before the path is returned.
  auto path = std::filesystem::temp_directory_path() / "wf_bench_bob.json";
  std::ofstream(path) << R"({"parameters": [{"name": "Hop", "type": "trigger"}],
    "clips": {"Bob": {"position": [[0, 0, 0, 0], [0.5, 0, 0.1, 0], [1, 0, 0, 0]],
                      "rotation": [[0, 0, 0, 0], [1, 0, 10, 0]]}},
    "layers": [{"name": "Base", "states": [{"name": "Bob", "clip": "Bob", "loop": true},
                                           {"name": "Hop", "length": 0.3}],
      "transitions": [{"from": "*", "to": "Hop", "canTransitionToSelf": false,
                       "conditions": [{"parameter": "Hop", "mode": "if"}]},
                      {"from": "Hop", "to": "Bob", "exitTime": 1, "duration": 0.1}]}]})";
  return path;
}

void AnimatorsAnimate(benchmark::State& state) {
  // Registration comes before the world gets its components, and is repeated on every call of the
  // benchmark.
  wf::registerAll();
  wf::World world;
  auto file = writeController();
  auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    auto& a = world.createObject("A").addComponent<wf::Animator>();
    // All the animators name the same controller file. Nothing here fires its Hop trigger, so the
    // timed frames do not include that transition.
    a.setController(wf::AnimatorRef{file.string()});
  }
  wf::AnimationSystem system;
  for (auto _ : state)
    system.animate(1.0f / 60.0f);
  // Counts animators rather than frames: 600 iterations over 1000 animators are 600,000 items,
  // which makes the rates for both sizes comparable.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AnimatorsAnimate)->Arg(100)->Arg(1000);

void EmittersStep(benchmark::State& state) {
  wf::registerAll();
  wf::World world;
  auto count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    auto& e = world.createObject("E").addComponent<wf::ParticleEmitter>();
    e.setEmissionRate(50);
    e.object().transform().setPosition({static_cast<float>(i), 0, 0});
  }
  wf::ParticleUpdateSystem system;
  // 120 frames of 1/60 s are 2 s of simulated time. Without them the first timed frames would step
  // nearly empty emitters and pull the average down.
  for (int i = 0; i < 120; ++i)
    system.animate(1.0f / 60.0f);  // fill up to the steady state
  for (auto _ : state)
    system.animate(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(EmittersStep)->Arg(20)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
