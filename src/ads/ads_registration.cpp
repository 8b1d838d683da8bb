/*
 * Adds the subsystem's component classes to the global class registry.
 */
#include "ads/ads_registration.h"

#include "ads/ads_manager.h"
#include "ads/custom_demo_script_handler.h"

namespace wf {

void registerAdsComponents() {
  ClassRegistry::global().add<AdsManager>();
  ClassRegistry::global().add<CustomDemoScriptHandler>();
}

}  // namespace wf
