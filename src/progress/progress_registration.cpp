#include "progress/progress_registration.h"

#include "engine/core/reflection.h"
#include "progress/store_script_handler.h"

namespace wf {

void registerProgressComponents() {
  auto& r = ClassRegistry::global();
  r.add<StoreScriptHandler>();
}

}  // namespace wf
