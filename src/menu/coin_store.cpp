/*
 * Sells three groups of tiers for coins and shows which ones are owned. A purchase goes through
 * buy, which finds the tier by its value, asks the wallet, saves the value under the group's key,
 * takes the coins and marks the buttons again. onEnable rebuilds the same marks from the saved
 * keys. The tier tables tie value, product and button together, and both paths read them.
 */
#include "menu/coin_store.h"

#include <cstring>

#include "engine/prefs/active_prefs.h"
#include "menu/main_menu_script_handler.h"
#include "progress/pref_keys.h"
#include "progress/store_script_handler.h"

namespace wf {
namespace {

constexpr Color kGreen{0.2f, 0.85f, 0.3f, 1};
constexpr Color kRed{0.9f, 0.25f, 0.2f, 1};

}  // namespace

void StoreItemButton::markOwned(const std::string& text, Color color) {
  if (Button* b = button.get()) b->interactable = false;
  if (SceneObject* buy = buyPart.get()) buy->setActive(false);
  status = text;
  if (Text* label = statusLabel.get()) {
    label->text = text;
    label->color = color;
    label->object().setActive(true);
  }
}

// Each tier with the wallet product that prices it.
const StoreManagerHandler::Tier StoreManagerHandler::kDamageTiers[2] = {
    {2, 3, &StoreManagerHandler::Damage2x}, {4, 4, &StoreManagerHandler::Damage4x}};
// Each table runs from the lowest value up, because showOwned treats the entries before the
// matching one as lower tiers.
const StoreManagerHandler::Tier StoreManagerHandler::kHealthTiers[2] = {
    {2, 5, &StoreManagerHandler::Health2x}, {4, 6, &StoreManagerHandler::Health4x}};
const StoreManagerHandler::Tier StoreManagerHandler::kArrowTiers[3] = {
    {10, 7, &StoreManagerHandler::Arrows10},
    {15, 8, &StoreManagerHandler::Arrows15},
    {20, 9, &StoreManagerHandler::Arrows20}};

// The default of 0 matches no tier and leaves the buttons alone. With arrows at 15, at becomes 1:
// Arrows10 reads "Inapplicable", Arrows15 "Equipped", and Arrows20 is not touched.
bool StoreManagerHandler::showOwned(const Tier* tiers, int count, int value) {
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (tiers[i].value == value) at = i;
  }
  if (at < 0) return false;
  for (int i = 0; i <= at; ++i) {
    if (StoreItemButton* item = (this->*tiers[i].item).get())
      item->markOwned(i == at ? "Equipped" : "Inapplicable", i == at ? kGreen : kRed);
  }
  return true;
}

bool StoreManagerHandler::buy(const Tier* tiers, int count, const char* key, int value) {
  const Tier* tier = nullptr;
  for (int i = 0; i < count; ++i) {
    if (tiers[i].value == value) tier = &tiers[i];
  }
  // An unknown value fails quietly; only a missing wallet or a refused product brings up the coins
  // panel.
  if (!tier) return false;
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  if (!wallet || !wallet->buyCurrentProduct(tier->product)) {
    if (SceneObject* panel = notEnoughCoins.get()) panel->setActive(true);
    return false;
  }
  prefs().setInt(key, value);
  // The text is compared, since == on two const char* would compare addresses.
  if (std::strcmp(key, pref_keys::kBuyDamage) == 0 && value == 2)
    prefs().setInt(pref_keys::kOpenStore, 0);
  wallet->setTotalEarnedCoins(wallet->getTotalEarnedCoins() -
                              wallet->returnCostOfProduct(tier->product));
  showOwned(tiers, count, value);
  return true;
}

void StoreManagerHandler::onEnable() {
  showOwned(kDamageTiers, 2, prefs().getInt(pref_keys::kBuyDamage, 0));
  showOwned(kHealthTiers, 2, prefs().getInt(pref_keys::kBuyHitpoints, 0));
  showOwned(kArrowTiers, 3, prefs().getInt(pref_keys::kArrows, 0));
  updateMenuCoins();
}

void StoreManagerHandler::buyDamage(int temp) {
  if (buy(kDamageTiers, 2, pref_keys::kBuyDamage, temp)) updateMenuCoins();
}

// The hit-point and arrow items refresh the coin labels whatever came of the purchase.
void StoreManagerHandler::buyHitpoints(int temp) {
  buy(kHealthTiers, 2, pref_keys::kBuyHitpoints, temp);
  updateMenuCoins();
}

void StoreManagerHandler::buyArrows(int temp) {
  buy(kArrowTiers, 3, pref_keys::kArrows, temp);
  updateMenuCoins();
}

void StoreManagerHandler::updateMenuCoins() {
  if (MainMenuScriptHandler* menu = MainMenuScriptHandler::mmsh.get()) menu->updateCoins();
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  if (Text* label = coinsLabel.get(); label && wallet)
    label->text = std::to_string(wallet->getTotalEarnedCoins());
}

}  // namespace wf
