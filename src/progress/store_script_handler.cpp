/*
 * Keeps the coin balance in the preferences, with totalEarnedCoins as a copy that a read refreshes
 * and a write updates together with the key. Rewards and prices come from the two designer lists,
 * and an index outside a list is logged and answered with 0 or false.
 */
#include "progress/store_script_handler.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "progress/pref_keys.h"

namespace wf {

void StoreScriptHandler::onCreate() {
  claimInstance(storeScript, *this, true);
}

int StoreScriptHandler::getTotalEarnedCoins() {
  totalEarnedCoins = prefs().getInt(pref_keys::kTotalCoinsEarned, 0);
  return totalEarnedCoins;
}

void StoreScriptHandler::setTotalEarnedCoins(int temp) {
  totalEarnedCoins = temp;
  prefs().setInt(pref_keys::kTotalCoinsEarned, temp);
}

// The flag makes the grant happen once per save. The grant replaces the balance rather than adding
// to it.
void StoreScriptHandler::firstTimeComing(int temp) {
  if (prefs().getInt(pref_keys::kFirstTimeComing, 0) != 0) return;
  prefs().setInt(pref_keys::kFirstTimeComing, 1);
  setTotalEarnedCoins(temp);
}

int StoreScriptHandler::getRewardOfLevel(int temp) {
  // A level the list does not price pays nothing rather than reading past the list.
  if (temp < 0 || temp >= static_cast<int>(rewardPerLevels.size())) {
    log::error("StoreScriptHandler: no reward for level " + std::to_string(temp) + " (" +
               std::to_string(rewardPerLevels.size()) + " entries in rewardPerLevels); paying 0");
    return 0;
  }
  return rewardPerLevels[static_cast<std::size_t>(temp)];
}

int StoreScriptHandler::returnCostOfProduct(int temp) {
  if (temp < 0 || temp >= static_cast<int>(costOfProduct.size())) {
    log::error("StoreScriptHandler: no product " + std::to_string(temp) + " in costOfProduct");
    return 0;
  }
  return costOfProduct[static_cast<std::size_t>(temp)];
}

bool StoreScriptHandler::buyCurrentProduct(int temp) {
  // Called for its side effect: the comparison at the end reads the field, so the field must first
  // match the saved balance.
  getTotalEarnedCoins();
  if (temp < 0 || temp >= static_cast<int>(costOfProduct.size())) {
    log::error("StoreScriptHandler: no product " + std::to_string(temp) + " to buy");
    return false;
  }
  // Only answers whether the balance covers the price, an equal amount included; no coins are
  // taken here.
  return costOfProduct[static_cast<std::size_t>(temp)] <= totalEarnedCoins;
}

}  // namespace wf
