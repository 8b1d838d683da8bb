// The coin wallet: the one owner of the coin balance key, the starting-coin grant and the two
// designer price lists (coins per completed level, price of each store product).
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

// Wallet: lives for the whole run; the copy in every later main-menu load removes itself.
class StoreScriptHandler : public Component {
 public:
  WF_COMPONENT(StoreScriptHandler);
  static inline Handle<StoreScriptHandler> storeScript;

  WF_STATE(int, totalEarnedCoins) = 0;
  WF_FIELD(std::vector<int>, rewardPerLevels, atLeast(0));
  WF_FIELD(std::vector<int>, costOfProduct, count(10).atLeast(0));

  void onCreate() override;

  WF_OP(getTotalEarnedCoins);
  int getTotalEarnedCoins();
  WF_OP(setTotalEarnedCoins);
  void setTotalEarnedCoins(int temp);
  WF_OP(firstTimeComing);
  void firstTimeComing(int temp);
  WF_OP(getRewardOfLevel);
  int getRewardOfLevel(int temp);
  WF_OP(returnCostOfProduct);
  int returnCostOfProduct(int temp);
  WF_OP(buyCurrentProduct);
  bool buyCurrentProduct(int temp);
};

}  // namespace wf
