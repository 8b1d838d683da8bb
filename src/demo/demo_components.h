// The demo content's components: they prove the loop end to end (two scenes that load each
// other, a template created at run time, a routine that writes a saved value, a survivor).
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Turns its object at a steady rate.
class DemoSpinner : public Component {
 public:
  static constexpr std::string_view kClassName = "DemoSpinner";
  float degreesPerSecond = 90;
  float turnedDegrees = 0;

  static void describe(Describe<DemoSpinner>& d);
  void onUpdate() override;
};

// Waits, writes a visit counter, creates a crate, then moves on to the next scene.
class DemoDirector : public Component {
 public:
  static constexpr std::string_view kClassName = "DemoDirector";
  std::string nextScene;
  float stayForSeconds = 2;
  float spawnAfterSeconds = 0.5f;
  TemplateRef crateTemplate;
  Vec3 spawnPosition{0, 1, 0};
  std::string visitKey = "DemoVisits";
  int visits = 0;
  bool crateSpawned = false;
  ObjectHandle spawnedCrate;

  static void describe(Describe<DemoDirector>& d);
  void onStart() override;
  Routine runScene();
  void loadNext();
};

// Lives across scene loads; the copy that comes with a later load removes itself.
class DemoSurvivor : public Component {
 public:
  static constexpr std::string_view kClassName = "DemoSurvivor";
  static inline Handle<DemoSurvivor> instance;
  int scenesSeen = 0;
  std::string lastScene;

  static void describe(Describe<DemoSurvivor>& d);
  void onCreate() override;
  void onUpdate() override;
};

void registerDemoComponents();

}  // namespace wf
