/*
 * Adds the demo component classes to the global class registry in a single call.
 */
#include "demo/demo_registration.h"

#include "demo/demo_components.h"
#include "demo/visual_counter.h"
#include "engine/core/reflection.h"

namespace wf {

void registerDemoComponents() {
  ClassRegistry::global().addAll<DemoSpinner, DemoDirector, DemoSurvivor, VisualCounter>();
}

}  // namespace wf
