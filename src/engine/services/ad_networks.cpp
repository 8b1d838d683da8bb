/*
 * Simulates several ad networks over one shared list of ads and notes their activity in the
 * service journal. A load puts an ad into the loading state, and advance counts its time down and
 * settles it as loaded or failed. Only a loaded ad can be shown, and showing uses it up until it
 * is loaded again. Showing goes through present, which hands the ad to the presenter or, without
 * one, ends it on the spot, so result callbacks may run before the show call returns.
 */
#include "engine/services/ad_networks.h"

#include <algorithm>

#include "engine/services/service_journal.h"

namespace wf {

const char* videoResultName(VideoResult r) {
  switch (r) {
    case VideoResult::kFailed:
      return "failed";
    case VideoResult::kSkipped:
      return "skipped";
    case VideoResult::kFinished:
      return "finished";
  }
  return "failed";
}

AdNetworks::Ad* AdNetworks::find(int id) {
  for (Ad& a : ads_) {
    if (a.id == id) return &a;
  }
  return nullptr;
}
const AdNetworks::Ad* AdNetworks::find(int id) const {
  for (const Ad& a : ads_) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// Ids come from a running counter and stay good as the list grows, while the returned reference
// should be used before another ad is added.
AdNetworks::Ad& AdNetworks::add(std::string network, std::string unit, bool fills) {
  Ad ad;
  ad.id = nextId_++;
  ad.network = std::move(network);
  ad.unit = std::move(unit);
  // The fill outcome is fixed here, so a later change to a fill setting reaches only ads added
  // after it. The load time, in contrast, is read at each load.
  ad.fills = fills;
  ads_.push_back(std::move(ad));
  return ads_.back();
}

// Works from whatever state the ad is in: one that was loaded or shown goes back to loading and
// its countdown starts over.
void AdNetworks::startLoad(Ad& ad) {
  ad.state = State::kLoading;
  ad.remaining = settings_.loadSeconds;
  journal_.record("ads", "load", {{"network", ad.network}, {"ad", ad.id}});
}

void AdNetworks::present(AdShow::Kind kind, const std::string& network,
                         const std::string& placement, bool skippable,
                         std::function<void(VideoResult)> done) {
  journal_.record("ads", "show", {{"network", network}, {"placement", placement}});
  // Network and placement are captured as copies, because the presenter may call this after
  // present has returned. The closing is journaled before done runs, so whatever done starts is
  // recorded after it.
  auto finish = [this, network, placement, done = std::move(done)](VideoResult r) {
    journal_.record(
        "ads", "closed",
        {{"network", network}, {"placement", placement}, {"result", videoResultName(r)}});
    if (done) done(r);
  };
  if (!presenter_) {
    // No screen to show it on (a test world): the ad is over at once, watched to the end.
    finish(VideoResult::kFinished);
    return;
  }
  presenter_->present({kind, network, placement, skippable, std::move(finish)});
}

// ---- primary ------------------------------------------------------------------------------------

int AdNetworks::createPrimaryInterstitial(const std::string& adUnitId) {
  Ad& ad = add(kPrimary, adUnitId, settings_.primaryFill);
  journal_.record("ads", "create", {{"network", kPrimary}, {"ad", ad.id}, {"unit", adUnitId}});
  return ad.id;
}

void AdNetworks::loadPrimary(int id, const nlohmann::json& request) {
  Ad* ad = find(id);
  if (!ad) return;
  journal_.record("ads", "request", {{"network", kPrimary}, {"ad", id}, {"request", request}});
  startLoad(*ad);
}

bool AdNetworks::isLoaded(int id) const {
  const Ad* ad = find(id);
  return ad && ad->state == State::kLoaded;
}

void AdNetworks::showPrimary(int id) {
  Ad* ad = find(id);
  if (!ad || ad->state != State::kLoaded) return;
  // One load allows one show: isLoaded answers false from here until the ad has been loaded again.
  ad->state = State::kShown;
  present(AdShow::Kind::kInterstitial, kPrimary, "interstitial", true, {});
}

// ---- video --------------------------------------------------------------------------------------

void AdNetworks::initializeVideo(const std::string& gameId, bool testMode) {
  journal_.record("ads", "initialize",
                  {{"network", kVideo}, {"gameId", gameId}, {"testMode", testMode}});
  // A repeated call is journaled but changes nothing else, so the game id of the first call stays
  // the ad's unit.
  if (videoStarted_) return;
  videoStarted_ = true;
  Ad& ad = add(kVideo, gameId, settings_.videoFill);
  videoAd_ = ad.id;
  startLoad(ad);
}

bool AdNetworks::isVideoReady(const std::string& placement) {
  // A single ad serves every video placement, so the answer does not depend on the placement asked
  // for.
  bool ready = videoStarted_ && isLoaded(videoAd_);
  journal_.record("ads", "isReady",
                  {{"network", kVideo}, {"placement", placement}, {"ready", ready}});
  return ready;
}

void AdNetworks::showVideo(const std::string& placement,
                           std::function<void(VideoResult)> onResult) {
  Ad* ad = find(videoAd_);
  if (!ad || ad->state != State::kLoaded) {
    journal_.record("ads", "show",
                    {{"network", kVideo}, {"placement", placement}, {"ready", false}});
    // The caller gets a result even when nothing can be shown, so a game waiting for the answer is
    // not left hanging.
    if (onResult) onResult(VideoResult::kFailed);
    return;
  }
  // Must be set before present: without a presenter the closing callback runs inside that call and
  // puts the ad back to loading. Set afterwards, this would overwrite that state and advance would
  // skip the reload.
  ad->state = State::kShown;
  const bool rewarded = placement == "rewardedVideo";
  present(rewarded ? AdShow::Kind::kVideo : AdShow::Kind::kInterstitial, kVideo, placement, true,
          [this, onResult = std::move(onResult)](VideoResult r) {
            // The next video loads as soon as one has been shown.
            if (Ad* next = find(videoAd_)) startLoad(*next);
            // The reload is already under way, so isVideoReady asked from inside onResult answers
            // false.
            if (onResult) onResult(r);
          });
}

// ---- secondary ----------------------------------------------------------------------------------

int AdNetworks::createSecondary(const std::string& placementId, SecondaryAdCallbacks callbacks) {
  Ad& ad = add(kSecondary, placementId, settings_.secondaryFill);
  ad.callbacks = std::move(callbacks);
  journal_.record("ads", "create", {{"network", kSecondary}, {"ad", ad.id}, {"unit", placementId}});
  return ad.id;
}

void AdNetworks::loadSecondary(int id) {
  if (Ad* ad = find(id)) startLoad(*ad);
}

void AdNetworks::showSecondary(int id) {
  Ad* ad = find(id);
  if (!ad || ad->state != State::kLoaded) return;
  ad->state = State::kShown;
  // Copied out first, because ad points into the list and should not be relied on once present has
  // run outside code.
  auto impression = ad->callbacks.impression;
  present(AdShow::Kind::kInterstitial, kSecondary, "interstitial", true, {});
  if (impression) impression();
}

// ---- home screen --------------------------------------------------------------------------------

void AdNetworks::cacheHomeScreen(const std::string& location) {
  // All locations share one ad, created by the first call; later locations appear only in the
  // journal.
  Ad* ad = find(homeScreenAd_);
  if (!ad) {
    ad = &add(kHomeScreen, location, settings_.homeScreenFill);
    homeScreenAd_ = ad->id;
  }
  journal_.record("ads", "cache", {{"network", kHomeScreen}, {"location", location}});
  // A load in progress or a waiting ad is left alone, so repeated calls do not restart the
  // countdown. A failed or shown ad loads again.
  if (ad->state != State::kLoading && ad->state != State::kLoaded) startLoad(*ad);
}

void AdNetworks::showHomeScreen(const std::string& location) {
  Ad* ad = find(homeScreenAd_);
  if (!ad || ad->state != State::kLoaded) {
    journal_.record("ads", "show",
                    {{"network", kHomeScreen}, {"location", location}, {"ready", false}});
    return;
  }
  ad->state = State::kShown;
  present(AdShow::Kind::kInterstitial, kHomeScreen, location, true, {});
}

// ---- time ---------------------------------------------------------------------------------------

void AdNetworks::advance(float realSeconds) {
  // Callbacks may create and load ads: collect the finished loads first, then answer.
  std::vector<int> done;
  for (Ad& a : ads_) {
    if (a.state != State::kLoading) continue;
    // With a load time of 2 seconds and steps of 0.5, the remainder reaches 0 on the fourth call
    // and the load finishes there. Even a load time of 0 waits for the next call.
    a.remaining -= realSeconds;
    if (a.remaining <= 0) done.push_back(a.id);
  }
  for (int id : done) {
    // Looked up again by id, since a callback earlier in this loop may have added ads and moved
    // the list's elements.
    Ad* ad = find(id);
    if (!ad) continue;
    ad->state = ad->fills ? State::kLoaded : State::kFailed;
    journal_.record("ads", ad->fills ? "loaded" : "loadFailed",
                    {{"network", ad->network}, {"ad", id}});
    SecondaryAdCallbacks callbacks = ad->callbacks;  // the ad list may grow in the callback
    if (ad->fills && callbacks.loaded) callbacks.loaded();
    if (!ad->fills && callbacks.failed) callbacks.failed("no fill");
  }
}

}  // namespace wf
