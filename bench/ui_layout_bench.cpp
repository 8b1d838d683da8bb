// The UI's share of a frame as the game runs it, in a scene of 2,000 objects: the input phase
// (layout reused when nothing changed), the drawing phase's layout and button colours, headless.
// Beside it, the same layout on a scene with no other objects, and typed component lookup by
// class id next to the raw dynamic_cast it replaced.
#include <benchmark/benchmark.h>

#include "engine/physics/physics_components.h"
#include "engine/runtime/engine.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace wf {
namespace {

constexpr int kSceneObjects = 2000;

// A canvas with a panel of 20 buttons, each with a label, and `others` objects outside the UI.
void buildScene(World& world, int others) {
  for (int i = 0; i < others; ++i) {
    SceneObject& o = world.createObject("Prop");
    o.addComponent<BoxCollider>();
  }
  SceneObject& canvas = world.createObject("Canvas");
  canvas.addComponent<Canvas>();
  for (int i = 0; i < 20; ++i) {
    SceneObject& b = world.createObject("Button", &canvas);
    b.addComponent<UiRect>();
    b.addComponent<Image>();
    b.addComponent<Button>();
    SceneObject& label = world.createObject("Label", &b);
    label.addComponent<UiRect>();
    label.addComponent<Text>();
  }
}

void uiFrame(benchmark::State& state, int others) {
  registerUiComponents();
  registerPhysicsComponents();
  World world;
  PointerEvents pointers;
  UiSystem ui(world, pointers, {});
  buildScene(world, others);
  for (auto _ : state) {
    ui.beforeFrame();
    ui.render();
    ui.afterFrame();
  }
  state.counters["nodes"] = static_cast<double>(ui.layout().nodes().size());
}

void BM_UiFrame2000Objects(benchmark::State& state) {
  uiFrame(state, kSceneObjects);
}
BENCHMARK(BM_UiFrame2000Objects)->Unit(benchmark::kMicrosecond);

void BM_UiFrameUiOnly(benchmark::State& state) {
  uiFrame(state, 0);
}
BENCHMARK(BM_UiFrameUiOnly)->Unit(benchmark::kMicrosecond);

// An object with six components; the one asked for is last, or a base class of the last.
struct LookupScene {
  World world;
  SceneObject* object;
  LookupScene() {
    registerUiComponents();
    registerPhysicsComponents();
    object = &world.createObject("Crate");
    object->addComponent<UiRect>();
    object->addComponent<Image>();
    object->addComponent<Text>();
    object->addComponent<Canvas>();
    object->addComponent<Rigidbody>();
    object->addComponent<BoxCollider>();
  }
};

void BM_GetComponentBaseClass(benchmark::State& state) {
  LookupScene s;
  for (auto _ : state)
    benchmark::DoNotOptimize(s.object->getComponent<Collider>());
}
BENCHMARK(BM_GetComponentBaseClass);

void BM_GetComponentBaseClass_raw(benchmark::State& state) {
  LookupScene s;
  for (auto _ : state) {
    Collider* found = nullptr;
    for (const auto& c : s.object->components()) {
      if ((found = dynamic_cast<Collider*>(c.get()))) break;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_GetComponentBaseClass_raw);

void BM_GetComponentMissing(benchmark::State& state) {
  LookupScene s;
  for (auto _ : state)
    benchmark::DoNotOptimize(s.object->getComponent<Slider>());
}
BENCHMARK(BM_GetComponentMissing);

void BM_GetComponentMissing_raw(benchmark::State& state) {
  LookupScene s;
  for (auto _ : state) {
    Slider* found = nullptr;
    for (const auto& c : s.object->components()) {
      if ((found = dynamic_cast<Slider*>(c.get()))) break;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_GetComponentMissing_raw);

}  // namespace
}  // namespace wf

BENCHMARK_MAIN();
