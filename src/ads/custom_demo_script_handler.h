// The placement relay: buttons that forward to the ad manager's placements, the rating dialog
// and the analytics test events, with a counter of rewarded videos watched to the end.
#pragma once

#include "ads/rewarded_event.h"
#include "engine/core/reflection.h"
#include "engine/ui/widgets.h"

namespace wf {

class CustomDemoScriptHandler : public Component {
 public:
  WF_COMPONENT(CustomDemoScriptHandler);
  WF_FIELD(Handle<Text>, rewardAds);
  WF_FIELD(Handle<Text>, logsRecorded);
  WF_STATE(int, reward) = 0;
  WF_STATE(int, LogNumber) = 0;
  WF_STATE(int, subscription) = 0;

  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

  WF_OP(showBackToMMAd);
  void showBackToMMAd();
  WF_OP(showSettingsAd);
  void showSettingsAd();
  WF_OP(showBackButtonAd);
  void showBackButtonAd();
  WF_OP(showPauseMenuAd);
  void showPauseMenuAd();
  WF_OP(showLevelFailCompleteAd);
  void showLevelFailCompleteAd();
  WF_OP(showRewardedAd);
  void showRewardedAd();
  WF_OP(rateUSMenu);
  void rateUSMenu();
  WF_OP(recordLogs);
  void recordLogs();
  WF_OP(AdsManager_rewardedCompleted);
  void AdsManager_rewardedCompleted();
};

}  // namespace wf
