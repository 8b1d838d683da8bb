/*
 * Puts the coin wallet's class into the global class registry on behalf of the progress folder.
 */
#include "progress/progress_registration.h"

#include "engine/core/reflection.h"
#include "progress/store_script_handler.h"

namespace wf {

void registerProgressComponents() {
  ClassRegistry::global().addAll<StoreScriptHandler>();
}

}  // namespace wf
