#include "demo/demo_registration.h"

#include "demo/demo_components.h"
#include "demo/visual_counter.h"
#include "engine/core/reflection.h"

namespace wf {

void registerDemoComponents() {
  auto& r = ClassRegistry::global();
  r.add<DemoSpinner>();
  r.add<DemoDirector>();
  r.add<DemoSurvivor>();
  r.add<VisualCounter>();
}

}  // namespace wf
