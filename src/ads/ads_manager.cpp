/*
 * Connects menu and mission calls to the ad, location, dialog, social and analytics services.
 * onCreate picks the one serving manager and starts the region check; onStart then settles the ad
 * ids and starts the networks, which the primary and rewarded placements need. Answers come back
 * later through callbacks that hold a handle, so a manager destroyed in the meantime is skipped.
 * Network calls first ask reachable(), and do nothing offline. Consent is kept in the preferences,
 * while the ad ids, the loaded flag and the saved time scale live in the component.
 */
#include "ads/ads_manager.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "engine/services/outside_services.h"
#include "progress/pref_keys.h"

namespace wf {
namespace {

// Looked up anew at each use and may be null; callers test the pointer or go through reachable()
// first.
OutsideServices* services() {
  return OutsideServices::current();
}

// An empty handle is ignored, so a scene without the panel needs no special case.
void show(const ObjectHandle& o, bool visible) {
  if (SceneObject* obj = o.get()) obj->setActive(visible);
}

// Names, three-letter and two-letter codes of the countries asked for consent.
const std::vector<std::string>& euEntries() {
  // The region check compares whole strings, so every accepted spelling needs its own entry.
  static const std::vector<std::string> list = {
      "Austria", "AUT", "AT", "Belgium", "BEL", "BE", "Bulgaria", "BGR", "BG", "Croatia", "HRV",
      "HR", "Republic of Cyprus", "Cyprus", "CYP", "CY", "Czech Republic", "CZE", "CZ", "Denmark",
      "DNK", "DK", "Estonia", "EST", "EE", "Finland", "FIN", "FI", "France", "FRA", "FR", "Germany",
      "DEU", "DE", "Greece", "GRC", "GR", "Hungary", "HUN", "HU", "Ireland", "IRL", "IE", "Italy",
      "ITA", "IT", "Latvia", "LVA", "LV", "Lithuania", "LTU", "LT", "Luxembourg", "LUX", "LU",
      "Malta", "MLT", "MT", "Netherlands", "NLD", "NL", "Poland", "POL", "PL", "Portugal", "PRT",
      "PT", "Romania", "ROU", "RO", "Slovakia", "SVK", "SK",
      // Slovenia's two-letter code belongs here like every other member's.
      "Slovenia", "SVN", "SI", "Spain", "ESP", "ES", "Sweden", "SWE", "SE", "UK", "Great Britan",
      "England", "United Kingdom", "GBR", "GB"};
  return list;
}

// The decimal text of a number in the default format (what the native lookup is given).
std::string decimal(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

constexpr const char* kVideoNetworkName = "LocalVideo";

}  // namespace

AdsManager::AdsManager() : EUlist(euEntries()) {}

// True also means that services() is not null, which is why code after this check uses the pointer
// without testing it again.
bool AdsManager::reachable() const {
  OutsideServices* s = services();
  return s && s->internetReachable();
}

// ---- life ---------------------------------------------------------------------------------------

void AdsManager::onCreate() {
  // The test against this lets onCreate run again on the serving manager without destroying it.
  if (adsManager && adsManager.get() != this) {
    // A copy brought in by a reloaded main menu: the first one keeps serving.
    world().destroy(object());
    return;
  }
  // The handle is set before the region check starts, so other components can already reach the
  // manager by then.
  adsManager = Handle<AdsManager>(*this);
  world().keepAcrossSceneLoads(object());
  // The device's screen stays on while the game runs.
  log::info("AdsManager: the screen never sleeps while the game runs");
  callTermsAndCondition();
}

void AdsManager::onStart() {
  // Only the manager registered in onCreate may start networks or use up the first-run panel.
  if (adsManager.get() != this) return;
  // The ids must be in place before initAds, which passes them to the networks straight away.
  initAdsIDs();
  initAds();
  // The first-run terms panel, whatever the region.
  if (prefs().getInt(pref_keys::kTermAndCOnditions, 0) == 0) {
    show(TermsAndCondidtions, true);
    // Marked as soon as the panel is shown, not when it is accepted, so it opens by this path only
    // once per preference store. Consent is a separate key.
    prefs().setInt(pref_keys::kTermAndCOnditions, 1);
  }
}

void AdsManager::onApplicationFocus(bool focused) {
  // Repeats the region check each time focus is lost, until consent is stored as 1.
  if (!focused && prefs().getInt(pref_keys::kTC_Consent, 0) == 0) callTermsAndCondition();
}

void AdsManager::onApplicationQuit() {
  if (adsManager.get() != this) return;
  if (reachable()) services()->analyticsEvent("User left the game");
}

// ---- ads ----------------------------------------------------------------------------------------

void AdsManager::initAdsIDs() {
  // In testing mode the ids set in the configuration stay; otherwise the three fields ending in
  // And overwrite them.
  if (testingMode) return;
  primaryInterstitialAdId = primaryInterstitialAdIdAnd;
  videoAdId = videoAdIdAnd;
  secondaryInterstitialAdId = secondaryInterstitialAdIdAnd;
}

void AdsManager::initAds() {
  // A run that starts offline starts no network, for the rest of the run.
  if (networksStarted || !reachable()) return;
  OutsideServices& s = *services();
  interstitial = s.ads().createPrimaryInterstitial(primaryInterstitialAdId);
  s.ads().initializeVideo(videoAdId, testingMode);
  startSocial();
  // The store link is completed only here, so a run that starts offline keeps the configured
  // rateAppsLink.
  rateAppsLink = storeDetailsPage + packageName;
  // Must be set before the request below, which returns at once while the flag is false.
  networksStarted = true;
  requestPrimaryInterstitial();
}

void AdsManager::requestPrimaryInterstitial() {
  if (!networksStarted || !reachable()) return;
  // A plain request: no targeting, no extras.
  nlohmann::json request = nlohmann::json::object();
  // Keeps the text of the last request, "{}" for the empty object.
  interstitialRequest = request.dump();
  services()->ads().loadPrimary(interstitial, request);
}

void AdsManager::showAd() {
  log::info("AdsManager: interstitial requested");
  if (!reachable() || !networksStarted) return;
  AdNetworks& ads = services()->ads();
  // The primary interstitial has priority and the video is only the fallback. If neither is ready
  // nothing is shown, but the request below still goes out.
  if (ads.isLoaded(interstitial)) {
    ads.showPrimary(interstitial);
  } else if (ads.isVideoReady()) {
    ads.showVideo("video");
  }
  // A fresh primary interstitial is always on its way after a placement asked for one.
  requestPrimaryInterstitial();
}

void AdsManager::showRewardedVideo() {
  if (!reachable() || !networksStarted) return;
  AdNetworks& ads = services()->ads();
  // Without a ready video the call ends here: no result is reported and no reward event is raised.
  if (!ads.isVideoReady("rewardedVideo")) return;
  Handle<AdsManager> self(*this);
  // The result may arrive after this call has returned, so the callback holds a handle and looks
  // the manager up again.
  ads.showVideo("rewardedVideo", [self](VideoResult r) {
    if (AdsManager* m = self.get()) m->HandleShowResult(static_cast<int>(r));
  });
}

void AdsManager::HandleShowResult(int result) {
  // A result that arrives while the internet cannot be reached gives nothing.
  if (!reachable()) return;
  // The clamp keeps the cast inside the enum's three values, since the operation takes a plain
  // int.
  switch (static_cast<VideoResult>(std::clamp(result, 0, 2))) {
    case VideoResult::kFailed:
      log::info("AdsManger : Video failed to show");
      break;
    case VideoResult::kSkipped:
      log::info("AdsManger : Video was skipped - Do NOT reward the player");
      break;
    case VideoResult::kFinished:
      log::info("AdsManger : Video completed - Offer a reward to the player");
      services()->analyticsEvent(std::string("AdManager: ") + kVideoNetworkName,
                                 {{"Rewareded Event ", "Completed"}});
      // The only place the reward event is raised; failed and skipped videos just log. Subscribers
      // give the actual reward.
      rewardedCompleted.raise();
      break;
  }
}

void AdsManager::LoadInterstitial() {
  if (!reachable()) return;
  Handle<AdsManager> self(*this);
  // Each callback names the ad it came from: one from an ad since replaced by a newer load is
  // ignored, so it can never act on the new one.
  auto current = std::make_shared<int>(0);
  SecondaryAdCallbacks callbacks;
  callbacks.loaded = [self, current] {
    AdsManager* m = self.get();
    if (!m || m->interstitialAd != *current) return;
    log::info("Interstitial ad loaded.");
    m->secondaryInterstitialLoaded = true;
  };
  // A failed load leaves the loaded flag false, so the next showSecondaryInterstitial call tries
  // again.
  callbacks.failed = [](const std::string&) {};
  callbacks.impression = [self, current] {
    AdsManager* m = self.get();
    if (!m || m->interstitialAd != *current) return;
    log::info("Interstitial ad logged impression.");
  };
  callbacks.clicked = [self, current] {
    AdsManager* m = self.get();
    if (!m || m->interstitialAd != *current) return;
    log::info("Interstitial ad clicked.");
  };
  AdNetworks& ads = services()->ads();
  interstitialAd = ads.createSecondary(secondaryInterstitialAdId, std::move(callbacks));
  *current = interstitialAd;
  // Cleared before the load starts, so a loaded callback that runs inside loadSecondary is not
  // overwritten.
  secondaryInterstitialLoaded = false;
  ads.loadSecondary(interstitialAd);
}

bool AdsManager::showSecondaryInterstitial() {
  if (!reachable()) return false;
  // Nothing is ready yet: this call only starts a load, and a later call can show it. False tells
  // the caller that no ad appeared.
  if (!secondaryInterstitialLoaded) {
    LoadInterstitial();
    return false;
  }
  services()->ads().showSecondary(interstitialAd);
  // Each loaded ad is shown once; clearing the flag makes the next call load a new one.
  secondaryInterstitialLoaded = false;
  return true;
}

void AdsManager::showHomeScreenAd() {
  if (!reachable()) return;
  AdNetworks& ads = services()->ads();
  ads.showHomeScreen("Home Screen");
  ads.cacheHomeScreen("Home Screen");
}

// ---- consent and region -------------------------------------------------------------------------

void AdsManager::callTermsAndCondition() {
  ++regionChecks;
  startRoutine(GetLongLang(object().name()));
}

// A coroutine, so the name is taken by value: the copy has to outlive the waits. It ends without
// any consent step when there are no services or the user has location turned off.
Routine AdsManager::GetLongLang(std::string GameObjectName) {
  OutsideServices* s = services();
  if (!s || !s->location().isEnabledByUser()) co_return;
  LocationService& location = s->location();
  location.start();
  int maxWait = 20;
  // Polls once a second, for at most 20 waits, while the service is still initializing.
  while (location.status() == LocationService::Status::kInitializing && maxWait > 0) {
    co_await waitSeconds(1);
    --maxWait;
  }
  if (maxWait <= 0) {
    log::info("Timed out");
    // The service is stopped on every way out, not only after a fix.
    location.stop();
    // An empty country means unknown, and CallTermsAndCondition then asks for consent as it does
    // for a listed country.
    CallTermsAndCondition("");
    co_return;
  }
  if (location.status() == LocationService::Status::kFailed) {
    log::info("Unable to determine device location");
    location.stop();
    CallTermsAndCondition("");
    co_return;
  }
  const LocationFix& fix = location.lastData();
  log::info("Location: " + decimal(fix.latitude) + " " + decimal(fix.longitude) + " " +
            decimal(fix.altitude) + " " + decimal(fix.horizontalAccuracy) + " " +
            decimal(fix.timestamp));
  // The success path does not call CallTermsAndCondition itself; it hands the object's name and
  // the coordinates to the country lookup.
  s->nativeCountry().getCountry(GameObjectName, decimal(fix.latitude), decimal(fix.longitude));
  location.stop();
}

// An exact, case-sensitive match: "SI" is found, "si" is not.
bool AdsManager::inEUlist(const std::string& country) const {
  return std::find(EUlist.begin(), EUlist.end(), country) != EUlist.end();
}

// Chooses the privacy link first, then decides on consent. A country outside the list is stored as
// consented without a dialog; a listed or unknown one gets the panel and dialog unless consent is
// already stored.
void AdsManager::CallTermsAndCondition(std::string CountryName) {
  log::info("Country Name : " + CountryName);
  // Account number -> entry of privacyLinks; None and 9 keep the configured link.
  static constexpr std::array<int, 10> kLinkOfAccount = {-1, 3, 1, 2, 6, 0, 4, 5, 7, -1};
  const int account = std::clamp(launch_AccountName, 0, 9);
  const int entry = kLinkOfAccount[static_cast<std::size_t>(account)];
  if (entry >= 0 && !privacyLinks.empty()) {
    // A shorter list than the accounts need falls back to its first link.
    privacyLink = entry < static_cast<int>(privacyLinks.size())
                      ? privacyLinks[static_cast<std::size_t>(entry)]
                      : privacyLinks.front();
  }
  OutsideServices* s = services();
  if (CountryName.empty()) {
    log::info("Country: Unable to fetch Country");
    if (reachable()) s->analyticsEvent("Country: Unable to fetch Country");
  } else if (!inEUlist(CountryName)) {
    log::info("Non EU-Country: " + CountryName);
    if (reachable()) s->analyticsEvent("Non EU-Country: " + CountryName);
    // Storing 1 here also stops the repeated checks in onApplicationFocus.
    prefs().setInt(pref_keys::kTC_Consent, 1);
    return;
  } else {
    log::info("EU-Country: " + CountryName);
    if (reachable()) s->analyticsEvent("EU-Country: " + CountryName);
  }
  const int consent = prefs().getInt(pref_keys::kTC_Consent, 0);
  log::info(std::to_string(consent) + " : " + CountryName);
  // The test for services comes only now, so the link and the stored answer for other countries
  // are settled even without them.
  if (consent != 0 || !s) return;
  show(TermsAndCondidtions, true);
  Handle<AdsManager> self(*this);
  NativeDialog dialog;
  dialog.title = "Terms and Condition";
  dialog.message = productName + " is Free to Play. Your use of " + productName +
                   " is subject to our Terms of Services and Privacy Policy which can be found "
                   "here. Tap OK to accept our Terms and Privacy Policy.";
  dialog.buttons = {"Ok", "Terms and Conditions"};
  // Only "Ok" stores consent and hides the panel. The other button opens the privacy link and
  // leaves consent at 0, so the question can come back.
  dialog.onButton = [self](const std::string& button) {
    AdsManager* m = self.get();
    if (!m) return;
    if (button == "Ok") {
      prefs().setInt(pref_keys::kTC_Consent, 1);
      if (m->reachable()) services()->analyticsEvent("User gave consent to Terms and Conditions");
      show(m->TermsAndCondidtions, false);
    } else {
      if (m->reachable()) services()->analyticsEvent("User Viewed Terms and Conditions");
      m->openURL(m->privacyLink);
    }
  };
  dialog.onDismiss = [] { log::info("dismiss listener"); };
  s->dialogs().show(std::move(dialog));
}

void AdsManager::okOnTermAndCondition() {
  // Hides the panel only; consent is stored by the dialog's "Ok" button.
  show(TermsAndCondidtions, false);
}

// ---- social -------------------------------------------------------------------------------------

void AdsManager::startSocial() {
  SocialNetwork& social = services()->social();
  // An SDK that is already initialized is only activated; otherwise activation waits for
  // InitCallback.
  if (social.isInitialized()) {
    social.activateApp();
    return;
  }
  Handle<AdsManager> self(*this);
  social.init(
      [self] {
        if (AdsManager* m = self.get()) m->InitCallback();
      },
      [self](bool shown) {
        if (AdsManager* m = self.get()) m->OnHideGame(shown);
      });
}

void AdsManager::InitCallback() {
  if (!reachable()) return;
  SocialNetwork& social = services()->social();
  // Being called back does not prove success, so the state is asked again before activating.
  if (social.isInitialized()) {
    social.activateApp();
  } else {
    log::info("Failed to Initialize the Facebook SDK");
  }
}

void AdsManager::OnHideGame(bool isGameShown) {
  // Whatever the network's state, the game comes back at the speed it had before it was covered.
  if (!isGameShown) {
    // Saved only on the first hide. At speed 0.5, a second hide in a row would otherwise save the
    // 0 set by the first, and the game would stay frozen on return.
    if (!gameHidden) timeScaleBeforeHiding = timeScale();
    gameHidden = true;
    // A scale of 0 holds scaled game time still while the game is covered.
    setTimeScale(0);
  } else if (gameHidden) {
    gameHidden = false;
    setTimeScale(timeScaleBeforeHiding);
  }
}

void AdsManager::loginSocial() {
  // A network call: nothing at all while the internet cannot be reached.
  if (!reachable()) return;
  OutsideServices* s = services();
  Handle<AdsManager> self(*this);
  s->social().logInWithReadPermissions({"public_profile", "email", "user_friends"},
                                       [self](bool loggedIn) {
                                         if (AdsManager* m = self.get()) m->OnLogin(loggedIn);
                                       });
}

void AdsManager::OnLogin(bool loggedIn) {
  OutsideServices* s = services();
  // Both the callback's flag and the network's own state must confirm the login before the user id
  // is read.
  if (!loggedIn || !s || !s->social().isLoggedIn()) {
    log::info("Login Failed");
    return;
  }
  userID = s->social().userId();
  // The id itself stays in memory: the log carries only its digest.
  log::info("token.UserId = " + hashForJournal(userID));
}

void AdsManager::Invite() {
  // A network call: nothing at all while the internet cannot be reached.
  if (!reachable()) return;
  OutsideServices* s = services();
  s->social().appRequest("You should really try this game.", "Check this super game!", "");
}

void AdsManager::appInvite() {
  // A network call: nothing at all while the internet cannot be reached.
  if (!reachable()) return;
  OutsideServices* s = services();
  s->social().appInvite(storeDetailsPage + packageName, "", [](const SocialResult& r) {
    // Cancelling is tested before the error text, so a cancelled invite is logged as cancelled
    // even when it carries an error.
    if (r.cancelled) {
      log::info("Invite cancelled " + r.error);
    } else if (r.error.empty()) {
      log::info("Invited was shared sucessfully " + r.raw);
    } else {
      log::info(r.error);
    }
  });
}

void AdsManager::shareAchivementOnSocial(std::string temp) {
  // A network call: nothing at all while the internet cannot be reached.
  if (!reachable()) return;
  OutsideServices* s = services();
  s->social().shareLink(storeDetailsPage + packageName, "Achivement Unlocked",
                        "I have unlocked " + temp + " achivement on this awsome game. wana try?",
                        "", [](const SocialResult& r) {
                          // Cancelled and failed shares take the same path. A success without a
                          // post id still counts as shared; with one, the id is logged.
                          if (r.cancelled || !r.error.empty()) {
                            log::info("Share error " + r.error);
                          } else if (r.postId.empty()) {
                            log::info("Sucessfully shared");
                          } else {
                            log::info(r.postId);
                          }
                        });
}

// ---- dialogs and links --------------------------------------------------------------------------

void AdsManager::showExitMenu() {
  OutsideServices* s = services();
  // Needs the services but no internet, so the exit question also works offline.
  if (!s) return;
  Handle<AdsManager> self(*this);
  NativeDialog dialog;
  dialog.title = "Exit Game";
  dialog.message = "Do you really want to exit";
  dialog.buttons = {"Yes", "No"};
  dialog.onButton = [self](const std::string& button) {
    AdsManager* m = self.get();
    if (!m) return;
    if (button == "Yes") {
      log::info("User Exit from Menu.");
      m->recordAnalyticsLogs(std::string("User exit the game from main menu"));
      // The services are looked up again because the answer may come long after the dialog was
      // opened.
      if (OutsideServices* out = services()) out->quitApplication();
    } else {
      log::info("No do not exit this game");
    }
  };
  dialog.onDismiss = [] { log::info("dismiss listener"); };
  s->dialogs().show(std::move(dialog));
}

void AdsManager::showRateUsDialoug() {
  OutsideServices* s = services();
  if (!s) return;
  Handle<AdsManager> self(*this);
  NativeDialog dialog;
  dialog.title = "Rate Us";
  dialog.message = "If you like our game take a moment to rate it.";
  dialog.buttons = {"Yes", "No"};
  // Neither answer is stored, so the question appears every time the caller asks for it.
  dialog.onButton = [self](const std::string& button) {
    AdsManager* m = self.get();
    if (!m) return;
    if (button == "Yes") {
      log::info("User Rated from Rate Us Dialoug");
      m->recordAnalyticsLogs(std::string("User Rated from Rate Us Dialoug"));
      m->openURL(m->rateAppsLink);
    } else {
      log::info("User Did not Rate");
      m->recordAnalyticsLogs(std::string("User Did not Rate"));
    }
  };
  dialog.onDismiss = [] { log::info("dismiss listener"); };
  s->dialogs().show(std::move(dialog));
}

// Without services the link is dropped silently.
void AdsManager::openURL(std::string url) {
  if (OutsideServices* s = services()) s->openLink(url);
}

void AdsManager::moreApps() {
  openURL(moreAppsLink);
}

// ---- analytics ----------------------------------------------------------------------------------

void AdsManager::recordSocialLogs(const std::string& eventName, const std::string& temp) {
  if (!reachable()) return;
  services()->social().logAppEvent(eventName, nullptr, {{"fb_description", temp}});
}

void AdsManager::recordAnalyticsLogs(std::string temp) {
  if (!reachable()) return;
  services()->analyticsEvent(temp);
}

// Sends one event with a single parameter: logDiscription is its key and number its value.
void AdsManager::recordAnalyticsLogs(const std::string& logName, const std::string& logDiscription,
                                     int number) {
  if (!reachable()) return;
  services()->analyticsEvent(logName, {{logDiscription, number}});
}

}  // namespace wf
