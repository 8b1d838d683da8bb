/*
 * Runs a timed scene hand-over: the director counts the visit, spawns a crate and requests the
 * next scene, while the survivor tallies scene changes.
 */
#include "demo/demo_components.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"

namespace wf {

void DemoSpinner::onUpdate() {
  // At 90 degrees per second, a 0.02 s frame turns 1.8 degrees.
  float step = degreesPerSecond * deltaTime();
  turnedDegrees += step;
  transform().rotate({0, step, 0});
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
  // Waits only the remainder: by default 2 - 0.5 = 1.5 s, so the load is requested about 2 s in.
  co_await waitSeconds(stayForSeconds - spawnAfterSeconds);
  loadNext();
}

void DemoDirector::loadNext() {
  if (nextScene.empty()) return;
  log::info("demo: loading " + nextScene);
  world().requestSceneLoad(nextScene);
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

}  // namespace wf
