// The device's location service and the app's native country lookup, local. The location comes
// from the service settings: a fix after a few seconds, a fix that never comes, or a failure.
// The lookup turns the fix into the configured country and answers by message to the named
// scene object, the way the app's native side calls back into the game.
#pragma once

#include <string>

#include "engine/services/service_settings.h"

namespace wf {

class ServiceJournal;

struct LocationFix {
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;
  double horizontalAccuracy = 0;
  double timestamp = 0;
};

class LocationService {
 public:
  enum class Status { kStopped, kInitializing, kRunning, kFailed };

  LocationService(const ServiceSettings& settings, ServiceJournal& journal)
      : settings_(settings), journal_(journal) {}

  bool isEnabledByUser() const { return settings_.locationEnabled; }
  void start();
  void stop();
  Status status() const { return status_; }
  const LocationFix& lastData() const { return fix_; }
  // Real time passes for the device: a fix or a failure arrives after its seconds.
  void advance(float realSeconds, double now);

 private:
  const ServiceSettings& settings_;
  ServiceJournal& journal_;
  Status status_ = Status::kStopped;
  float waited_ = 0;
  LocationFix fix_;
};

class NativeCountryLookup {
 public:
  NativeCountryLookup(const ServiceSettings& settings, ServiceJournal& journal)
      : settings_(settings), journal_(journal) {}

  // The native "getCountry": the answer goes to CallTermsAndCondition on the object named
  // `receiver` at the next delivery (never inside this call).
  void getCountry(const std::string& receiver, const std::string& latitude,
                  const std::string& longitude);
  // Hands over the waiting answers; `deliver(receiver, country)`.
  template <class F>
  void deliver(F&& send) {
    while (!pending_.empty()) {
      Answer a = std::move(pending_.front());
      pending_.erase(pending_.begin());
      send(a.receiver, a.country);
    }
  }

 private:
  struct Answer {
    std::string receiver;
    std::string country;
  };
  const ServiceSettings& settings_;
  ServiceJournal& journal_;
  std::vector<Answer> pending_;
};

}  // namespace wf
