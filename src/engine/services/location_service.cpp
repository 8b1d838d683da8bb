/*
 * Steps a simulated device location through its states, with the outcome and the wait taken from
 * the service settings: start() arms it, advance() counts time until a fix or a failure, stop()
 * disarms it. The country lookup only queues its answer here, for deliver() to hand over.
 */
#include "engine/services/location_service.h"

#include "engine/services/service_journal.h"

namespace wf {

void LocationService::start() {
  journal_.record("location", "start");
  if (status_ == Status::kInitializing || status_ == Status::kRunning) return;
  status_ = Status::kInitializing;
  waited_ = 0;
}

void LocationService::stop() {
  if (status_ == Status::kStopped) return;
  journal_.record("location", "stop");
  status_ = Status::kStopped;
}

void LocationService::advance(float realSeconds, double now) {
  if (status_ != Status::kInitializing) return;
  waited_ += realSeconds;
  // A timeout stays in kInitializing until stop(). With 2 seconds set and frames of 0.5, the
  // fourth call gets through, since 2 is not less than 2.
  if (settings_.locationOutcome == "timeout" || waited_ < settings_.locationSeconds) return;
  if (settings_.locationOutcome == "fail") {
    status_ = Status::kFailed;
    journal_.record("location", "failed");
    return;
  }
  status_ = Status::kRunning;
  fix_ = {settings_.latitude, settings_.longitude, 12.0, 25.0, now};
  journal_.record("location", "fix", {{"latitude", fix_.latitude}, {"longitude", fix_.longitude}});
}

void NativeCountryLookup::getCountry(const std::string& receiver, const std::string& latitude,
                                     const std::string& longitude) {
  journal_.record("native", "getCountry",
                  {{"receiver", receiver}, {"latitude", latitude}, {"longitude", longitude}});
  pending_.push_back({receiver, settings_.country});
}

}  // namespace wf
