/*
 * Logs each interstitial request under the name of its asker.
 */
#include "ads/ad_requests.h"

#include <string>

#include "engine/core/log.h"

namespace wf {

void requestInterstitial(std::string_view asker) {
  log::info(std::string(asker) + ": interstitial requested");
}

}  // namespace wf
