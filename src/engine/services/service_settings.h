// How the local outside world answers: reachability, the device location, ad fill and video
// outcomes, social results. Read from services.json in the data directory, then from
// --service KEY=VALUE flags; both use the same dotted keys, e.g. {"location.country": "DE"}.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wf {

struct ServiceSettings {
  // ---- reachability ----
  bool reachable = true;
  // ---- location service and the native country lookup ----
  bool locationEnabled = true;          // the player allowed location for the app
  std::string locationOutcome = "fix";  // "fix", "timeout" (never answers) or "fail"
  float locationSeconds = 2;            // real seconds until the fix or the failure
  std::string country = "US";           // what the native lookup answers for the fix
  double latitude = 38.8951;
  double longitude = -77.0364;
  // ---- ad networks ----
  bool primaryFill = true;
  bool videoFill = true;
  bool secondaryFill = true;
  bool homeScreenFill = true;
  float loadSeconds = 1;    // real seconds a load takes
  float closeDelay = 3;     // an interstitial's close button appears after this
  float videoSeconds = 8;   // length of a rewarded video
  bool videoFails = false;  // the video stops with an error part-way
  float videoFailAt = 2;    // seconds into the video
  // ---- social network ----
  bool loginSucceeds = true;
  std::string userId = "1000234567890";
  std::string shareResult = "posted";  // "posted", "cancelled" or "error"
  std::string inviteResult = "sent";   // "sent", "cancelled" or "error"
  // ---- links ----
  // Window runs hand links to the desktop's opener; false only journals them.
  bool openLinks = true;
};

// The settings file's name inside the data directory.
inline constexpr const char* kServiceSettingsFile = "services.json";

// Defaults, then the file (when it exists), then the flags in order. False with a message naming
// the file or flag and the key when a key is unknown or a value has the wrong kind.
bool loadServiceSettings(const std::filesystem::path& file, const std::vector<std::string>& flags,
                         ServiceSettings& out, std::string& error);

}  // namespace wf
