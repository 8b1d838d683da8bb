// Every component class of the ads, consent and social subsystem.
#pragma once

namespace wf {

void registerAdsComponents();

}  // namespace wf
