// The game's outside world, local: reachability, analytics, link opening, the location service
// and the native country lookup, the ad networks, the social network and the native dialogs.
// One hub per run, reached through current(); absent in bare test worlds, where every caller
// skips its step. Every request and answer is journaled (services.jsonl in the data directory).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/ad_networks.h"
#include "engine/services/location_service.h"
#include "engine/services/native_dialogs.h"
#include "engine/services/service_journal.h"
#include "engine/services/service_settings.h"
#include "engine/services/social_network.h"

namespace wf {

class World;

class OutsideServices {
 public:
  // `window`: links go to the desktop's opener (headless runs only journal them).
  OutsideServices(ServiceSettings settings, const std::filesystem::path& journalFile, bool window);
  ~OutsideServices();
  OutsideServices(const OutsideServices&) = delete;
  OutsideServices& operator=(const OutsideServices&) = delete;
  static OutsideServices* current();

  const ServiceSettings& settings() const { return settings_; }
  ServiceJournal& journal() { return journal_; }

  // Every network-dependent call asks this first; each question is journaled.
  bool internetReachable();
  // The analytics service's custom event, with its parameters (an object, maybe empty).
  void analyticsEvent(const std::string& name,
                      const nlohmann::json& parameters = nlohmann::json::object());
  // Opens an http(s) link: the desktop's opener in a window run, only the journal headless.
  void openLink(const std::string& url);
  void quitApplication();
  // The device's screen stays on while the game runs.
  void setScreenNeverSleeps();

  LocationService& location() { return location_; }
  NativeCountryLookup& nativeCountry() { return country_; }
  AdNetworks& ads() { return ads_; }
  SocialNetwork& social() { return social_; }
  NativeDialogs& dialogs() { return dialogs_; }

  // Once a frame with the real time that passed: the devices and networks move on, and their
  // answers reach the game (the country lookup's by message to its receiver in `world`).
  void advance(float realSeconds, double now, World& world);

  // Quit requests go to whoever runs the application.
  void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

 private:
  ServiceSettings settings_;
  ServiceJournal journal_;
  bool window_;
  LocationService location_;
  NativeCountryLookup country_;
  AdNetworks ads_;
  SocialNetwork social_;
  NativeDialogs dialogs_;
  std::function<void()> quit_;
  std::vector<int> openers_;  // link openers not yet reaped
};

// An http or https link with nothing a shell or an option parser could take for more.
bool isOpenableLink(const std::string& url);

}  // namespace wf
