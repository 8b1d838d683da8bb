// What the game asks of the ad network: an interstitial between screens. Until the ad manager
// lands a request is only written to the log, the asker counting its own requests.
#pragma once

#include <string_view>

namespace wf {

void requestInterstitial(std::string_view asker);

}  // namespace wf
