// The ad manager: the game's one door to the outside world. It lives for the whole run, from the
// first main menu on, and is reached as `adsManager`. It starts the ad networks, keeps an
// interstitial loaded and shows one at each placement (falling back to the video network), runs
// rewarded videos and announces a finished one through `rewardedCompleted`; it checks the
// player's region for consent and shows the first-run terms panel; and it carries the social,
// dialog, link and analytics calls of the menu and the missions.
#pragma once

#include <string>
#include <vector>

#include "ads/rewarded_event.h"
#include "engine/core/reflection.h"

namespace wf {

class OutsideServices;

// Publisher accounts a build may belong to; they choose the privacy-policy link.
// `None` = 0, then nine named accounts 1 to 9 (their names are the publisher's).
enum class launchingAccountName { None = 0 };

class AdsManager : public Component {
 public:
  WF_COMPONENT(AdsManager);
  static inline Handle<AdsManager> adsManager;
  static inline RewardedEvent rewardedCompleted;

  // ---- configuration ----
  WF_FIELD(std::string, packageName);
  WF_FIELD(std::string, productName);
  WF_FIELD(bool, testingMode) = false;
  // Ad identifiers are configuration of the networks, not secrets; they are passed on as they are.
  WF_FIELD(std::string, primaryInterstitialAdIdAnd);
  WF_FIELD(std::string, videoAdIdAnd);
  WF_FIELD(std::string, secondaryInterstitialAdIdAnd);
  WF_FIELD(std::string, primaryInterstitialAdId);
  WF_FIELD(std::string, videoAdId);
  WF_FIELD(std::string, secondaryInterstitialAdId);
  WF_FIELD(ObjectHandle, TermsAndCondidtions);
  WF_FIELD(int, launch_AccountName, range(0, 9)) = static_cast<int>(launchingAccountName::None);
  WF_FIELD(std::vector<std::string>, privacyLinks);
  WF_FIELD(std::string, privacyLink);
  WF_FIELD(std::string, rateAppsLink);
  // The store's details page that the package name completes into the game's store page.
  WF_FIELD(std::string, storeDetailsPage);
  // The maker's developer page, opened by the main menu's more-apps button.
  WF_FIELD(std::string, moreAppsLink);

  // ---- run-time state ----
  WF_STATE(std::vector<std::string>, EUlist);
  WF_STATE(int, interstitial) = 0;  // the primary network's interstitial
  WF_STATE(std::string, interstitialRequest);
  WF_STATE(int, interstitialAd) = 0;  // the secondary network's latest interstitial
  WF_STATE(bool, secondaryInterstitialLoaded) = false;
  WF_STATE(bool, networksStarted) = false;
  WF_STATE(std::string, userID);
  WF_STATE(bool, gameHidden) = false;
  WF_STATE(float, timeScaleBeforeHiding) = 1;
  WF_STATE(int, regionChecks) = 0;  // region checks started by this manager

  AdsManager();
  void onCreate() override;
  void onStart() override;
  void onApplicationFocus(bool focused) override;
  void onApplicationQuit() override;

  // ---- ads ----
  WF_OP(showAd);
  void showAd();
  WF_OP(showRewardedVideo);
  void showRewardedVideo();
  WF_OP(initAdsIDs);
  void initAdsIDs();
  WF_OP(initAds);
  void initAds();
  WF_OP(requestPrimaryInterstitial);
  void requestPrimaryInterstitial();
  WF_OP(LoadInterstitial);
  void LoadInterstitial();
  WF_OP(showSecondaryInterstitial);
  bool showSecondaryInterstitial();
  // 0 failed, 1 skipped, 2 finished: the video network's answer.
  WF_OP(HandleShowResult);
  void HandleShowResult(int result);
  // The main menu's home-screen interstitial, then a cache request for the next one.
  WF_OP(showHomeScreenAd);
  void showHomeScreenAd();

  // ---- consent and region ----
  WF_OP(callTermsAndCondition);
  void callTermsAndCondition();
  Routine GetLongLang(std::string GameObjectName);
  WF_OP(CallTermsAndCondition);
  void CallTermsAndCondition(std::string CountryName);
  WF_OP(okOnTermAndCondition);
  void okOnTermAndCondition();
  WF_OP(returnPrivacyLink);
  std::string returnPrivacyLink() { return privacyLink; }
  bool inEUlist(const std::string& country) const;

  // ---- social, dialogs, links, analytics ----
  WF_OP(InitCallback);
  void InitCallback();
  WF_OP(OnHideGame);
  void OnHideGame(bool isGameShown);
  WF_OP(loginSocial);
  void loginSocial();
  WF_OP(OnLogin);
  void OnLogin(bool loggedIn);
  WF_OP(Invite);
  void Invite();
  WF_OP(appInvite);
  void appInvite();
  WF_OP(shareAchivementOnSocial);
  void shareAchivementOnSocial(std::string temp);
  WF_OP(showExitMenu);
  void showExitMenu();
  WF_OP(showRateUsDialoug);
  void showRateUsDialoug();
  WF_OP(rateLink);
  std::string rateLink() { return rateAppsLink; }
  // Links that leave the game: the desktop's opener in a window run, the journal headless.
  WF_OP(openURL);
  void openURL(std::string url);
  WF_OP(moreApps);
  void moreApps();
  void recordSocialLogs(const std::string& eventName, const std::string& temp);
  WF_OP_SIG(recordAnalyticsLogs, void(std::string));
  void recordAnalyticsLogs(std::string temp);
  void recordAnalyticsLogs(const std::string& logName, const std::string& logDiscription,
                           int number);

 private:
  bool reachable() const;
  void startSocial();
};

}  // namespace wf
