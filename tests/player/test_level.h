// The player test level run in this process, for checks that reach into its components.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/input_script.h"
#include "registration/registration.h"

namespace wf::test {

// The test level as `wildfront --headless --content content/testbed.json --input script` runs it.
struct TestLevel {
  InputScript script;  // outlives the engine that reads it
  std::unique_ptr<Engine> engine;

  explicit TestLevel(const Json& events) {
    registerAll();
    std::string error;
    EXPECT_TRUE(script.parse({{"events", events}}, error)) << error;
    EngineOptions options;
    options.contentDir = std::string(WF_SOURCE_DIR) + "/content/testbed.json";
    options.memoryPrefs = true;
    engine = std::make_unique<Engine>(options);
    engine->ownSystem(std::make_unique<ScriptedInputSystem>(*engine, script));
    installEngineSystems(*engine);
    EXPECT_TRUE(engine->start(error)) << error;
  }
  World& world() { return engine->world(); }
  void run(double seconds) {
    for (int i = 0; i < std::lround(seconds * 60); ++i)
      engine->runFrame(1.0f / 60);
  }
  template <class T>
  T* find() {
    return world().findComponent<T>();
  }
};

inline Json tapUse(double at) {
  return {{"at", at}, {"hold", "Use"}, {"for", 0.05}};
}
inline Json placePlayer(double at, const char* spot) {
  return {{"at", at},
          {"invoke",
           {{"object", "Testbed"},
            {"component", "PlayerTestbed"},
            {"op", "placePlayerAt"},
            {"arg", spot}}}};
}

}  // namespace wf::test
