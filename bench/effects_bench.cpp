// A firefight's cost in effects and damage: 20 shots a second on the effects range with 200
// tagged boxes and 30 characters around the player, every shot landing with its damage, impact,
// mark, tracer and shell, as the rifle's shot does. The figure is a difference of whole frames:
// the same level, frames and rays once with everything a hit does and once with the rays alone,
// so the marks' fading, the shells' flight, the particles and the pooled sounds count too.
//
// This binary also counts allocations inside the shots once the level is warm (25 s of firing,
// past a mark's whole life), and the objects in the world before and after the measured frames.
#include <benchmark/benchmark.h>
#include <execinfo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "combat/damage.h"
#include "combat/effects.h"
#include "combat/enemies.h"
#include "combat/weapons.h"
#include "engine/physics/physics_components.h"
#include "engine/runtime/engine.h"
#include "engine/scene/scene_components.h"
#include "median_reporter.h"
#include "registration/registration.h"

// ---- counting allocations inside the shots ---------------------------------------------------

namespace {
thread_local bool t_counting = false;
long g_allocations = 0;
// WF_TRACE_ALLOCS=1 prints where the first counted allocations come from.
void trace() {
  static const bool on = std::getenv("WF_TRACE_ALLOCS") != nullptr;
  if (!on || g_allocations > 40) return;
  t_counting = false;
  void* frames[16];
  int n = backtrace(frames, 16);
  backtrace_symbols_fd(frames, n, 2);
  std::fputs("----\n", stderr);
  t_counting = true;
}
void* counted(std::size_t bytes) {
  if (t_counting) {
    ++g_allocations;
    trace();
  }
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t bytes) {
  return counted(bytes);
}
void* operator new[](std::size_t bytes) {
  return counted(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  if (t_counting) ++g_allocations;
  return std::malloc(bytes ? bytes : 1);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  if (t_counting) ++g_allocations;
  return std::malloc(bytes ? bytes : 1);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

using namespace wf;

constexpr float kFrame = 1.0f / 60;
constexpr int kFramesPerShot = 3;      // 20 shots a second
constexpr int kWarmFrames = 25 * 60;   // every mark placed, faded and taken again
constexpr int kMeasuredFrames = 3600;  // the 60 s firefight

std::filesystem::path sourceDir() {
  if (const char* dir = std::getenv("WF_SOURCE_DIR")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path();
}

const char* const kSurfaces[] = {"Dirt",  "Metal", "Wood",  "Stone",   "Glass",
                                 "Grass", "Sand",  "Water", "Untagged"};

struct Firefight {
  std::unique_ptr<Engine> engine;
  WeaponBehavior* rifle = nullptr;
  WeaponEffects* fx = nullptr;
  SceneObject* camera = nullptr;
  float angle = 0;
  int frame = 0;
  long shots = 0, hits = 0;

  explicit Firefight() {
    static bool registered = [] {
      registerAll();
      return true;
    }();
    (void)registered;
    EngineOptions options;
    options.contentDir = sourceDir() / "content" / "effects_range.json";
    options.memoryPrefs = true;
    options.seed = 1;
    engine = std::make_unique<Engine>(options);
    installEngineSystems(*engine);
    std::string error;
    if (!engine->start(error)) throw std::runtime_error(error);
    World& world = engine->world();
    // The range's own props stay out of it: barrels would end the firefight early.
    for (const char* name : {"Barrel A", "Barrel B", "Barrel Far", "Barrel Sturdy",
                             "Barrel Shielded", "Mine", "Crate A", "Crate B", "Soldier"})
      if (SceneObject* o = world.findObject(name)) world.destroy(*o);
    // 200 tagged boxes in two rings at eye height and 30 characters in front of them.
    for (int i = 0; i < 200; ++i) {
      float a = 6.2831853f * static_cast<float>(i) / 200;
      float r = i % 2 ? 5.0f : 5.6f;
      SceneObject& box = world.createObject("Firefight Box " + std::to_string(i));
      box.setTag(kSurfaces[i % 9]);
      box.transform().setPosition({r * std::sin(a), 1.6f, r * std::cos(a)});
      box.transform().setLocalScale({0.5f, 1.2f, 0.5f});
      box.addComponent<BoxCollider>();
      box.addComponent<MeshRenderer>().mesh = MeshPrimitive::Box;
    }
    for (int i = 0; i < 30; ++i) {
      float a = 6.2831853f * (static_cast<float>(i) + 0.5f) / 30;
      SceneObject& c = world.createObject("Firefight Character " + std::to_string(i));
      c.setLayer(13);
      c.setTag("Flesh");
      c.transform().setPosition({3.5f * std::sin(a), 1.0f, 3.5f * std::cos(a)});
      c.addComponent<AI>();
      // Tough enough to stand through the whole fight.
      c.addComponent<CharacterDamage>().hitPoints = 1e30f;
      c.addComponent<BoxCollider>().size = PositiveVec3{0.5f, 2.0f, 0.5f};
    }
    for (int i = 0; i < 150; ++i)
      engine->runFrame(kFrame);
    for (WeaponBehavior* w : world.findComponents<WeaponBehavior>(true))
      if (w->object().name() == "Rifle") rifle = w;
    fx = WeaponEffects::ofPlayer(world);
    if (Camera* cam = Camera::main()) camera = &cam->object();
    if (!rifle || !fx || !camera) throw std::runtime_error("the range made no rifle or effects");
  }

  // One frame; every third frame the rifle's shot lands, with or without what a hit does.
  void step(bool effects) {
    if (++frame % kFramesPerShot == 0) {
      angle += 0.37f;
      Vec3 from = camera->transform().position();
      Vec3 dir{std::sin(angle), 0.02f * std::sin(angle * 7), std::cos(angle)};
      ++shots;
      auto hit =
          Physics::raycast(from, dir, rifle->range, static_cast<uint32_t>(rifle->bulletMask));
      if (hit) ++hits;
      if (effects) {
        t_counting = true;
        if (hit) rifle->HitObject(*hit, dir, false);
        fx->BulletTracers(dir, from, 2.0f, 0.5f, true);
        fx->SpawnShell(fx->shellRBPoolIndex, from + camera->transform().right() * 0.12f,
                       camera->transform().rotation(),
                       (camera->transform().right() + Vec3{0, 0.8f, 0}) * 0.04f);
        t_counting = false;
      }
    }
    engine->runFrame(kFrame);
  }
};

void firefight(benchmark::State& state, bool effects) {
  Firefight f;
  for (int i = 0; i < kWarmFrames; ++i)
    f.step(effects);
  g_allocations = 0;
  long shotsBefore = f.shots;
  std::size_t objectsBefore = f.engine->world().objectCount();
  for (auto _ : state)
    f.step(effects);
  long measuredShots = f.shots - shotsBefore;
  state.counters["shots"] = static_cast<double>(measuredShots);
  state.counters["hit_share"] = f.shots ? static_cast<double>(f.hits) / f.shots : 0;
  state.counters["allocs/shot"] =
      measuredShots ? static_cast<double>(g_allocations) / measuredShots : 0;
  state.counters["objects_made"] =
      static_cast<double>(f.engine->world().objectCount()) - static_cast<double>(objectsBefore);
  state.counters["marks"] = f.fx->marksPlaced;
}

void BM_Firefight_frame(benchmark::State& s) {
  firefight(s, true);
}
void BM_Firefight_frame_rays_only(benchmark::State& s) {
  firefight(s, false);
}
BENCHMARK(BM_Firefight_frame)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);
BENCHMARK(BM_Firefight_frame_rays_only)->Unit(benchmark::kMicrosecond)->Iterations(kMeasuredFrames);

class FirefightReporter : public wf::bench::MedianReporter {
 public:
  FirefightReporter() : MedianReporter(Clock::Cpu) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto with = times().find("BM_Firefight_frame");
    auto without = times().find("BM_Firefight_frame_rays_only");
    if (with == times().end() || without == times().end()) return;
    double share = with->second - without->second;
    std::printf("effects and damage per frame = %6.1f us (goal 50 us) %s\n", share,
                share <= 50 ? "within" : "OVER");
  }
};

}  // namespace

int main(int argc, char** argv) {
  FirefightReporter reporter;
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=3";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (argc == 1) args.insert(args.end(), {reps.data(), interleave.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
