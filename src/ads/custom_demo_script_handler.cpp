/*
 * Passes button presses and the Escape key on to the ad manager, and shows reward and log counts
 * on labels. Calls to the manager look up its handle each time and are skipped when there is none.
 * Rewards come the other way, through the event subscribed to between onEnable and onDisable.
 */
#include "ads/custom_demo_script_handler.h"

#include "ads/ads_manager.h"
#include "engine/input/input.h"

namespace wf {
namespace {
void placement() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showAd();
}
}  // namespace

void CustomDemoScriptHandler::onEnable() {
  // The event is static and can outlive this component, so the callback holds a handle instead of
  // this.
  Handle<CustomDemoScriptHandler> self(*this);
  subscription = AdsManager::rewardedCompleted.add([self] {
    if (CustomDemoScriptHandler* relay = self.get()) relay->AdsManager_rewardedCompleted();
  });
}

void CustomDemoScriptHandler::onDisable() {
  AdsManager::rewardedCompleted.remove(subscription);
  // Forgets the id once it is removed; the next onEnable stores a new one.
  subscription = 0;
}

void CustomDemoScriptHandler::onUpdate() {
  if (!Input::current().keyDown("Escape")) return;
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showExitMenu();
}

void CustomDemoScriptHandler::showBackToMMAd() {
  placement();
}
void CustomDemoScriptHandler::showSettingsAd() {
  placement();
}
void CustomDemoScriptHandler::showBackButtonAd() {
  placement();
}
void CustomDemoScriptHandler::showPauseMenuAd() {
  placement();
}
void CustomDemoScriptHandler::showLevelFailCompleteAd() {
  placement();
}

void CustomDemoScriptHandler::showRewardedAd() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showRewardedVideo();
}

void CustomDemoScriptHandler::rateUSMenu() {
  if (AdsManager* ads = AdsManager::adsManager.get()) ads->showRateUsDialoug();
}

void CustomDemoScriptHandler::recordLogs() {
  // Built before the counter moves: with LogNumber at 3 the event says 3 and the label then shows
  // 4.
  const std::string text = "Logs Recorded Number + " + std::to_string(LogNumber);
  if (AdsManager* ads = AdsManager::adsManager.get()) {
    ads->recordSocialLogs("fb_mobile_level_achieved", text);
    ads->recordAnalyticsLogs(text);
  }
  // Counts the press even when no manager took the event.
  ++LogNumber;
  if (Text* label = logsRecorded.get()) label->text = "Logs Recorded: " + std::to_string(LogNumber);
}

void CustomDemoScriptHandler::AdsManager_rewardedCompleted() {
  ++reward;
  // The count goes up even without a label to show it.
  if (Text* label = rewardAds.get()) label->text = "User Rewarded: " + std::to_string(reward);
}

}  // namespace wf
