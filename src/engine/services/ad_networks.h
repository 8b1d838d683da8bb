// The local ad networks: a primary interstitial network, a video network (a fallback
// interstitial and the rewarded video), a secondary interstitial network with load callbacks and
// a home-screen interstitial network. Loads take real seconds and fill as the service settings
// say; what a network shows, a presenter puts on screen (house ads of the game's own missions),
// and the network answers when the player is done with it. Every call and answer is journaled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/services/service_settings.h"

namespace wf {

class ServiceJournal;

enum class VideoResult { kFailed, kSkipped, kFinished };
const char* videoResultName(VideoResult r);

// One full-screen ad to show: an interstitial (closed by the player after its delay) or a video
// (finished, skipped or failed). `done` runs once, when the ad has gone from the screen.
struct AdShow {
  enum class Kind { kInterstitial, kVideo };
  Kind kind = Kind::kInterstitial;
  std::string network;
  std::string placement;
  bool skippable = true;  // videos: a rewarded video can be skipped, losing the reward
  std::function<void(VideoResult)> done;
};

class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  virtual void present(AdShow show) = 0;
};

// The secondary network's ad object reports its load and its impression through these.
struct SecondaryAdCallbacks {
  std::function<void()> loaded;
  std::function<void(const std::string& error)> failed;
  std::function<void()> impression;
  std::function<void()> clicked;
};

class AdNetworks {
 public:
  static constexpr const char* kPrimary = "LocalInterstitials";
  static constexpr const char* kVideo = "LocalVideo";
  static constexpr const char* kSecondary = "LocalPlacements";
  static constexpr const char* kHomeScreen = "LocalHomeScreen";

  AdNetworks(const ServiceSettings& settings, ServiceJournal& journal)
      : settings_(settings), journal_(journal) {}
  void setPresenter(AdPresenter* presenter) { presenter_ = presenter; }

  // ---- primary interstitial network ----
  int createPrimaryInterstitial(const std::string& adUnitId);
  void loadPrimary(int ad, const nlohmann::json& request);
  bool isLoaded(int ad) const;
  void showPrimary(int ad);

  // ---- video network ----
  void initializeVideo(const std::string& gameId, bool testMode);
  bool videoInitialized() const { return videoStarted_; }
  bool isVideoReady(const std::string& placement = "video");
  void showVideo(const std::string& placement, std::function<void(VideoResult)> onResult = {});

  // ---- secondary interstitial network ----
  int createSecondary(const std::string& placementId, SecondaryAdCallbacks callbacks);
  void loadSecondary(int ad);
  void showSecondary(int ad);

  // ---- home-screen interstitial network ----
  void showHomeScreen(const std::string& location);
  void cacheHomeScreen(const std::string& location);

  // Real time passes: loads finish and their callbacks run, on the game's thread.
  void advance(float realSeconds);

 private:
  enum class State { kIdle, kLoading, kLoaded, kFailed, kShown };
  struct Ad {
    int id = 0;
    std::string network;
    std::string unit;
    State state = State::kIdle;
    float remaining = 0;
    bool fills = true;
    SecondaryAdCallbacks callbacks;
  };
  Ad* find(int id);
  const Ad* find(int id) const;
  Ad& add(std::string network, std::string unit, bool fills);
  void startLoad(Ad& ad);
  void present(AdShow::Kind kind, const std::string& network, const std::string& placement,
               bool skippable, std::function<void(VideoResult)> done);

  const ServiceSettings& settings_;
  ServiceJournal& journal_;
  AdPresenter* presenter_ = nullptr;
  std::vector<Ad> ads_;
  int nextId_ = 1;
  bool videoStarted_ = false;
  int videoAd_ = 0;
  int homeScreenAd_ = 0;
};

}  // namespace wf
