#include "demo/demo_components.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"

namespace wf {

void DemoSpinner::describe(Describe<DemoSpinner>& d) {
  d.field("degreesPerSecond", &DemoSpinner::degreesPerSecond).range(-3600, 3600);
  d.state("turnedDegrees", &DemoSpinner::turnedDegrees);
}

void DemoSpinner::onUpdate() {
  float step = degreesPerSecond * deltaTime();
  turnedDegrees += step;
  transform().rotate({0, step, 0});
}

void DemoDirector::describe(Describe<DemoDirector>& d) {
  d.field("nextScene", &DemoDirector::nextScene);
  d.field("stayForSeconds", &DemoDirector::stayForSeconds).range(0, 3600);
  d.field("spawnAfterSeconds", &DemoDirector::spawnAfterSeconds).range(0, 3600);
  d.field("crateTemplate", &DemoDirector::crateTemplate);
  d.field("spawnPosition", &DemoDirector::spawnPosition);
  d.field("visitKey", &DemoDirector::visitKey);
  d.state("visits", &DemoDirector::visits);
  d.state("crateSpawned", &DemoDirector::crateSpawned);
  d.state("spawnedCrate", &DemoDirector::spawnedCrate);
  d.op("loadNext", &DemoDirector::loadNext);
  d.op("runScene", &DemoDirector::runScene);
}

void DemoDirector::onStart() {
  startRoutine("runScene", runScene());
}

Routine DemoDirector::runScene() {
  co_await waitSeconds(spawnAfterSeconds);
  visits = prefs().getInt(visitKey, 0) + 1;
  prefs().setInt(visitKey, visits);
  if (!crateTemplate.empty()) {
    spawnedCrate = world().instantiate(crateTemplate, spawnPosition, Quat::identity());
    crateSpawned = static_cast<bool>(spawnedCrate);
  }
  co_await waitSeconds(stayForSeconds - spawnAfterSeconds);
  loadNext();
}

void DemoDirector::loadNext() {
  if (nextScene.empty()) return;
  log::info("demo: loading " + nextScene);
  world().requestSceneLoad(nextScene);
}

void DemoSurvivor::describe(Describe<DemoSurvivor>& d) {
  d.state("scenesSeen", &DemoSurvivor::scenesSeen);
  d.state("lastScene", &DemoSurvivor::lastScene);
}

void DemoSurvivor::onCreate() {
  claimInstance(instance, *this, true);
}

void DemoSurvivor::onUpdate() {
  if (lastScene != world().activeSceneName()) {
    lastScene = world().activeSceneName();
    ++scenesSeen;
  }
}

void registerDemoComponents() {
  auto& r = ClassRegistry::global();
  r.add<DemoSpinner>();
  r.add<DemoDirector>();
  r.add<DemoSurvivor>();
}

}  // namespace wf
