// The coin wallet: the one owner of the coin balance key, the starting-coin grant and the two
// designer price lists (coins per completed level, price of each store product).
#pragma once

#include <vector>

#include "engine/core/reflection.h"

namespace wf {

// Keys of the saved progress, letter for letter as every part of the game writes them.
namespace pref_keys {
inline constexpr const char* kSelectedLevel = "SelectedLevel";
inline constexpr const char* kTotalLevelsUnlocked = "TotalLevelsUnlocked";
inline constexpr const char* kAchieve = "Achieve";
inline constexpr const char* kComingFromGP = "ComingFromGP";
inline constexpr const char* kTotalCoinsEarned = "TotalCoinsEarned";
inline constexpr const char* kFirstTimeComing = "FirstTimeComing_1";
inline constexpr const char* kVol = "Vol";
inline constexpr const char* kSFXVol = "SFXVol";
}  // namespace pref_keys

// Wallet: lives for the whole run; the copy in every later main-menu load removes itself.
class StoreScriptHandler : public Component {
 public:
  static constexpr std::string_view kClassName = "StoreScriptHandler";
  static inline Handle<StoreScriptHandler> storeScript;

  int totalEarnedCoins = 0;
  std::vector<int> rewardPerLevels;
  std::vector<int> costOfProduct;

  static void describe(Describe<StoreScriptHandler>& d);
  void onCreate() override;

  int getTotalEarnedCoins();
  void setTotalEarnedCoins(int temp);
  void firstTimeComing(int temp);
  int getRewardOfLevel(int temp);
  int returnCostOfProduct(int temp);
  bool buyCurrentProduct(int temp);
};

void registerProgressComponents();

}  // namespace wf
