// The demo content's components: they prove the loop end to end (two scenes that load each
// other, a template created at run time, a routine that writes a saved value, a survivor).
#pragma once

#include "engine/core/reflection.h"

namespace wf {

// Turns its object at a steady rate.
class DemoSpinner : public Component {
 public:
  WF_COMPONENT(DemoSpinner);
  WF_FIELD(float, degreesPerSecond, range(-3600, 3600)) = 90;
  WF_STATE(float, turnedDegrees) = 0;

  void onUpdate() override;
};

// Waits, writes a visit counter, creates a crate, then moves on to the next scene.
class DemoDirector : public Component {
 public:
  WF_COMPONENT(DemoDirector);
  WF_FIELD(std::string, nextScene);
  WF_FIELD(float, stayForSeconds, range(0, 3600)) = 2;
  WF_FIELD(float, spawnAfterSeconds, range(0, 3600)) = 0.5f;
  WF_FIELD(TemplateRef, crateTemplate);
  WF_FIELD(Vec3, spawnPosition){0, 1, 0};
  WF_FIELD(std::string, visitKey) = "DemoVisits";
  WF_STATE(int, visits) = 0;
  WF_STATE(bool, crateSpawned) = false;
  WF_STATE(ObjectHandle, spawnedCrate);

  void onStart() override;
  WF_OP(runScene);
  Routine runScene();
  WF_OP(loadNext);
  void loadNext();
};

// Lives across scene loads; the copy that comes with a later load removes itself.
class DemoSurvivor : public Component {
 public:
  WF_COMPONENT(DemoSurvivor);
  static inline Handle<DemoSurvivor> instance;
  WF_STATE(int, scenesSeen) = 0;
  WF_STATE(std::string, lastScene);

  void onCreate() override;
  void onUpdate() override;
};

}  // namespace wf
