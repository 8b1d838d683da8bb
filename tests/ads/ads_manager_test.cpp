// The ad manager in a world inside the test process, on the real main menu, with the local
// services answering at once (no screen: an ad is over as soon as it is shown, watched to the
// end). The faults mended here each have their case.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "ads/custom_demo_script_handler.h"
#include "engine/content/content_library.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "engine/prefs/pref_store.h"
#include "engine/services/outside_services.h"
#include "registration/registration.h"

namespace wf::test {
namespace {

// Drives a world and the outside services by hand, without an Engine. Each test calls start
// itself, because the service settings differ between tests, and must do so before ads(), which
// dereferences the manager's handle.
class AdsManagerWorld : public ::testing::Test {
 protected:
  void start(ServiceSettings settings = {}) {
    registerAll();
    setActivePrefs(&prefs_);
    // The tests that need a region's answer hand the country to the manager themselves, so the
    // location service stays out of the way.
    settings.locationEnabled = false;
    services_ = std::make_unique<OutsideServices>(settings, "", false);
    world_ = std::make_unique<World>();
    content_ = std::make_unique<ContentLibrary>(std::filesystem::path(WF_SOURCE_DIR) / "content");
    ASSERT_TRUE(content_->errors().empty());
    world_->setSceneProvider(content_.get());
    log::clear();
    ASSERT_TRUE(world_->loadSceneNow(0));
    // Gives the scene's components their first frames before the manager's handle is checked.
    frames(2);
    ASSERT_TRUE(AdsManager::adsManager);
  }
  // The world goes first, while the services and preferences its components use still exist. The
  // null check lets this run twice, as happens when a test calls it by hand.
  void TearDown() override {
    if (world_) world_->clearQuietly();
    world_.reset();
    services_.reset();
    setActivePrefs(nullptr);
  }
  void frames(int n, float realSeconds = 1.0f / 60) {
    for (int i = 0; i < n; ++i) {
      world_->runFrame(realSeconds);
      // Advances on real seconds and the unscaled clock, so loads and ads go on while the game's
      // time scale is 0.
      services_->advance(realSeconds, world_->clock().unscaledTime, *world_);
    }
  }
  AdsManager& ads() { return *AdsManager::adsManager.get(); }
  bool logged(const std::string& text) const {
    for (const auto& l : log::lines()) {
      if (l.text == text) return true;
    }
    return false;
  }

  MemoryPrefStore prefs_;
  std::unique_ptr<OutsideServices> services_;
  std::unique_ptr<World> world_;
  std::unique_ptr<ContentLibrary> content_;
};

// Matching is exact and case-sensitive: "DE" and "Germany" are in, "de" and "germany" are out, and
// so is the empty string.
TEST_F(AdsManagerWorld, TheEuListHoldsEveryMemberByExactNameAndCode) {
  start();
  for (const char* in : {"DE", "Germany", "DEU", "SI", "Slovenia", "SVN", "GB", "England",
                         "Great Britan", "Republic of Cyprus", "UK"})
    EXPECT_TRUE(ads().inEUlist(in)) << in;
  for (const char* out : {"de", "US", "Switzerland", "NO", "", "germany"})
    EXPECT_FALSE(ads().inEUlist(out)) << out;
}

// Accounts 1 to 8 choose from the list: 3 takes index 2 and 8 takes index 7, while 5 takes the
// first link. Accounts 0 and 9 leave the configured link, as does an empty list.
TEST_F(AdsManagerWorld, ThePrivacyLinkFollowsTheAccountAndAShortListFallsBackToItsFirstLink) {
  start();
  struct Case {
    int account;
    std::vector<std::string> links;
    std::string expected;
  } cases[] = {
      {3, {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}, "l2"},
      {5, {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}, "l0"},
      {8, {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}, "l7"},
      {0, {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}, "configured"},
      {9, {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"}, "configured"},
      {8, {"only"}, "only"},
      {4, {}, "configured"},
  };
  for (const Case& c : cases) {
    ads().launch_AccountName = c.account;
    ads().privacyLinks = c.links;
    // Set again for each case, or a case that expects the configured link would see the one chosen
    // before it.
    ads().privacyLink = "configured";
    ads().CallTermsAndCondition("US");
    EXPECT_EQ(ads().returnPrivacyLink(), c.expected) << c.account;
  }
}

TEST_F(AdsManagerWorld, AReplacedSecondaryInterstitialsCallbacksAreIgnored) {
  ServiceSettings slow;
  // At 60 frames a second a load takes 30 frames. After 10 + 24 frames the first load is over (34)
  // but the second is not (24); 12 more bring the second to 36.
  slow.loadSeconds = 0.5f;
  start(slow);
  EXPECT_FALSE(ads().showSecondaryInterstitial()) << "nothing loaded: a load starts";
  const int first = ads().interstitialAd;
  frames(10);  // part-way through the first load, a second replaces it
  ads().LoadInterstitial();
  ASSERT_NE(ads().interstitialAd, first);
  frames(24);  // the first ad reports loaded: it is no longer ours
  EXPECT_FALSE(ads().secondaryInterstitialLoaded);
  EXPECT_FALSE(logged("Interstitial ad loaded."));
  frames(12);
  EXPECT_TRUE(ads().secondaryInterstitialLoaded);
  EXPECT_TRUE(ads().showSecondaryInterstitial());
  EXPECT_TRUE(logged("Interstitial ad logged impression."));
  // The show used the ad up, and the load this call starts needs another half second.
  EXPECT_FALSE(ads().showSecondaryInterstitial()) << "shown once, then a new load";
}

TEST_F(AdsManagerWorld, TheGameComesBackAtItsSpeedAfterTheSocialSheetOnlineOrNot) {
  for (bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    ServiceSettings s;
    s.reachable = online;
    start(s);
    // A speed other than 1 tells putting back the old speed apart from simply setting normal
    // speed.
    setTimeScale(0.3f);
    ads().OnHideGame(false);
    EXPECT_EQ(timeScale(), 0.0f);
    ads().OnHideGame(false);  // covered twice: still the speed from before the first
    ads().OnHideGame(true);
    EXPECT_FLOAT_EQ(timeScale(), 0.3f);
    // Called by hand so that the second pass builds a new world; the fixture's own call afterwards
    // finds nothing left to clear.
    TearDown();
  }
}

TEST_F(AdsManagerWorld, AFinishedVideoRunsEverySubscriberOnceAndASkippedOneNone) {
  start();
  SceneObject* relayObject = world_->findPath("AdsManager/AdsDemo");
  ASSERT_NE(relayObject, nullptr);
  // The relay subscribes to the reward event while it is active, so it must be switched on before
  // any video.
  relayObject->setActive(true);
  auto& relay = *relayObject->getComponent<CustomDemoScriptHandler>();
  int other = 0;
  auto token = AdsManager::rewardedCompleted.add([&] { ++other; });
  ads().HandleShowResult(static_cast<int>(VideoResult::kSkipped));
  ads().HandleShowResult(static_cast<int>(VideoResult::kFailed));
  EXPECT_EQ(relay.reward, 0);
  frames(70);  // the video network's first video is in
  ads().showRewardedVideo();
  // Without a screen the video finishes inside the show call, so the reward can be checked at
  // once.
  EXPECT_EQ(relay.reward, 1);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(relay.rewardAds->text, "User Rewarded: 1");
  // About 1.2 s, for the next video to load; the one just shown is used up.
  frames(70);
  ads().showRewardedVideo();
  EXPECT_EQ(relay.rewardAds->text, "User Rewarded: 2");
  // Takes the test's own subscriber off, so that the final size of 0 proves the relay removed its
  // own.
  AdsManager::rewardedCompleted.remove(token);
  relayObject->setActive(false);
  frames(70);
  ads().showRewardedVideo();
  EXPECT_EQ(relay.reward, 2) << "unsubscribed when switched off";
  EXPECT_EQ(AdsManager::rewardedCompleted.size(), 0u);
}

TEST_F(AdsManagerWorld, ARunThatStartsOfflineStartsNoNetworkForGood) {
  ServiceSettings offline;
  offline.reachable = false;
  start(offline);
  EXPECT_FALSE(ads().networksStarted);
  EXPECT_EQ(ads().rateLink(), "https://wildfront.example/rate") << "the configured link stays";
}

}  // namespace
}  // namespace wf::test
