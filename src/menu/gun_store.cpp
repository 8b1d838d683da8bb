/*
 * Runs the gun shop: browsing three guns, buying one, buying upgrade parts for it, and turning a
 * model on its stand. In SelectionStoreHandler, currentSelected is the gun and Temp the part;
 * together they choose the row of kUpgrades and the entry of GunPrizes. clickUpgrade sets Temp and
 * previews the bars, then BuyButton charges for that same pair and saves its level and display
 * value. leftRightState changes the gun but keeps the part, so it renews the price as well.
 * GunSelection is a smaller browser with the same arrows and no prices.
 */
#include "menu/gun_store.h"

#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/active_prefs.h"
#include "menu/main_menu_script_handler.h"
#include "progress/pref_keys.h"
#include "progress/store_script_handler.h"

namespace wf {
namespace {

// The fixed stat bars 0..3 of each gun.
constexpr float kGunStats[3][4] = {
    {3.8f, 3.0f, 3.7f, 4.4f}, {3.2f, 3.3f, 4.1f, 4.4f}, {4.0f, 3.6f, 3.1f, 3.6f}};

// One upgrade part of one gun: the level key the weapon reads, the level it gets, the display
// key of the "now" bar with its default and the level the upgrade bar shows.
struct Upgrade {
  const char* levelKey;
  // Chooses between the float and the int preference calls, so a key is read back with the type it
  // was written with.
  bool isFloat;
  float level;  // int parts hold whole numbers
  const char* displayKey;
  float displayDefault;
  float upgradedDisplay;
};

// Indexed by part, then gun, with the parts in the order barrel, ammo, muzzle, sight. kUpgradeBar,
// kCurrentBar and kBeforeLine keep the same part order, so a new part needs an entry in each.
constexpr Upgrade kUpgrades[4][3] = {
    {{pref_keys::kBuyBarrelGun[0], false, 150, pref_keys::kBarrelPowerFieldGun[0], 3.1f, 4.6f},
     {pref_keys::kBuyBarrelGun[1], false, 150, pref_keys::kBarrelPowerFieldGun[1], 2.8f, 4.2f},
     {pref_keys::kBuyBarrelGun[2], false, 150, pref_keys::kBarrelPowerFieldGun[2], 3.1f, 4.8f}},
    {{pref_keys::kBuyAmmoGun[0], false, 300, pref_keys::kAmmoPowerFieldGun[0], 2.8f, 4.2f},
     {pref_keys::kBuyAmmoGun[1], false, 300, pref_keys::kAmmoPowerFieldGun[1], 3.0f, 4.5f},
     {pref_keys::kBuyAmmoGun[2], false, 300, pref_keys::kAmmoPowerFieldGun[2], 2.7f, 4.7f}},
    {{pref_keys::kBuyMuzzleGun[0], false, 35, pref_keys::kMuzzlePowerFieldGun[0], 3.0f, 4.3f},
     {pref_keys::kBuyMuzzleGun[1], false, 35, pref_keys::kMuzzlePowerFieldGun[1], 3.0f, 4.7f},
     {pref_keys::kBuyMuzzleGun[2], false, 35, pref_keys::kMuzzlePowerFieldGun[2], 2.9f, 4.4f}},
    {{pref_keys::kBuySightGun[0], true, -0.05f, pref_keys::kSightPowerFieldGun[0], 3.2f, 4.5f},
     {pref_keys::kBuySightGun[1], true, -0.046f, pref_keys::kSightPowerFieldGun[1], 2.6f, 4.8f},
     {pref_keys::kBuySightGun[2], true, -0.02f, pref_keys::kSightPowerFieldGun[2], 2.3f, 4.6f}},
};

// The upgrade bar and the "now" bar of each part.
constexpr int kUpgradeBar[4] = {4, 6, 8, 10};
// Bars 4 to 11 go in pairs: part 2 previews its upgrade on bar 8 and shows the present value on
// bar 9.
constexpr int kCurrentBar[4] = {5, 7, 9, 11};

// The debug lines of a bought upgrade: before the payment, and (Ammo only) after it.
constexpr const char* kBeforeLine[4][3] = {
    {"Gun1 Barrel temp 0", "Gun2 Barrel temp 0", "Gun3 Barrel temp 0"},
    {nullptr, "Gun2 ammo temp 1", "Gun3 ammo temp 1"},
    {"Gun1 Muzzle temp 2", "Gun2 Muzzle temp 2", "Gun3 Muzzle temp 2"},
    {"Gun1 Sight temp 3", "Gun2 Sight temp 3", "Gun3 Sight temp 3"}};
constexpr const char* kAfterLine[3] = {"Gun 1 Ammo update", "Gun 2 Ammo update",
                                       "Gun 3 Ammo update"};

// An unset handle is ignored, so callers need not check the parts of the screen they switch.
void show(const ObjectHandle& o, bool visible) {
  if (SceneObject* obj = o.get()) obj->setActive(visible);
}

int balance() {
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  return wallet ? wallet->getTotalEarnedCoins() : 0;
}

void refreshMenuCoins() {
  if (MainMenuScriptHandler* menu = MainMenuScriptHandler::mmsh.get()) menu->updateCoins();
}

}  // namespace

// ---- SelectionStoreHandler -------------------------------------------------------------------

void SelectionStoreHandler::onCreate() {
  // The first gun comes free. It is unlocked before refreshArrowsAndBuyState reads the keys, so it
  // shows as owned from the start.
  if (prefs().getInt(pref_keys::kUnlockedPlayer[0], 0) == 0)
    prefs().setInt(pref_keys::kUnlockedPlayer[0], 1);
  refreshArrowsAndBuyState();
  gunPower(0);
  if (Text* price = BuyCoins.get(); price && !GunPrizes.empty()) price->text = GunPrizes[0];
  for (int g = 0; g < kGuns; ++g) {
    show(GunNames[static_cast<std::size_t>(g)], g == 0);
    showModel(g, g == 0);
  }
}

// The models are switched together with this component, and the gun last browsed comes back when
// it is enabled again.
void SelectionStoreHandler::onEnable() {
  for (int g = 0; g < kGuns; ++g)
    showModel(g, g == currentSelected);
}

void SelectionStoreHandler::onDisable() {
  for (int g = 0; g < kGuns; ++g)
    showModel(g, false);
}

void SelectionStoreHandler::onUpdate() {
  int coins = balance();
  if (coins > 0) {
    if (Text* label = TotalCoins.get()) label->text = std::to_string(coins);
  }
}

void SelectionStoreHandler::showModel(int gun, bool visible) {
  if (gun >= 0 && gun < static_cast<int>(objectSelected.size()))
    show(objectSelected[static_cast<std::size_t>(gun)], visible);
}

// Bars out of range and unset sliders are skipped; Slider::setValue clamps the value to the
// slider's own range.
void SelectionStoreHandler::setBar(int bar, float value) {
  if (bar < 0 || bar >= static_cast<int>(PowerFields.size())) return;
  if (Slider* s = PowerFields[static_cast<std::size_t>(bar)].get()) s->setValue(value);
}

void SelectionStoreHandler::refreshArrowsAndBuyState() {
  // Gun 1 turns both arrows on, then the ends each hide one. Gun 2 skips this step and keeps the
  // left arrow that gun 1 showed, which works because the selection moves one gun at a time.
  if (currentSelected < kGuns - 1) {
    show(leftButton, true);
    show(rightButton, true);
  }
  if (currentSelected == 0) show(leftButton, false);
  if (currentSelected == kGuns - 1) show(rightButton, false);
  if (prefs().getInt(pref_keys::kUnlockedPlayer[currentSelected], 0) == 1) {
    show(costOfPlayer, false);
    show(buyPlayer, false);
    show(selectPlayer, true);
  } else {
    show(costOfPlayer, true);
    show(buyPlayer, true);
    show(selectPlayer, false);
    if (Text* price = costOfPlayerText.get()) {
      StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
      // A gun's index is also its product number in the wallet; buyProduct relies on the same
      // match.
      price->text = std::to_string(wallet ? wallet->returnCostOfProduct(currentSelected) : 0);
    }
  }
}

void SelectionStoreHandler::leftRightState(bool temp) {
  int next = currentSelected + (temp ? 1 : -1);
  // The arrows hide at the ends; a binding that still steps past them is ignored.
  if (next < 0 || next >= kGuns) return;
  // The old model is hidden while currentSelected still names it; after the change its index would
  // be lost.
  showModel(currentSelected, false);
  currentSelected = next;
  refreshArrowsAndBuyState();
  showModel(currentSelected, true);
  // Bar 3 is also one of the fixed stats, so this reset has to come before gunPower, which then
  // gives it the gun's own number.
  for (int bar = 3; bar <= 11; ++bar)
    setBar(bar, 3.0f);
  gunPower(currentSelected);
  // The price shown is the price charged: the chosen part's price for the gun now shown.
  showPrice();
}

void SelectionStoreHandler::gunPower(int gun) {
  if (gun < 0 || gun >= kGuns) return;
  for (int bar = 0; bar < 4; ++bar)
    setBar(bar, kGunStats[gun][bar]);
  for (int g = 0; g < kGuns && g < static_cast<int>(GunNames.size()); ++g)
    show(GunNames[static_cast<std::size_t>(g)], g == gun);
}

// Sets bars 3 to 11 back to 3 except i and j, so that of these only the clicked part's pair keeps
// its values. For part 1 those are bars 6 and 7.
void SelectionStoreHandler::Constant(int i, int j) {
  for (int bar = 3; bar <= 11; ++bar) {
    if (bar != i && bar != j) setBar(bar, 3.0f);
  }
}

void SelectionStoreHandler::buyProduct() {
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  if (!wallet || !wallet->buyCurrentProduct(currentSelected)) {
    show(notEnoughCoins, true);
    return;
  }
  // Coins are taken only after the wallet has agreed. The three switches below then match what
  // refreshArrowsAndBuyState shows for an owned gun, and the saved key keeps it so on later
  // visits.
  wallet->setTotalEarnedCoins(wallet->getTotalEarnedCoins() -
                              wallet->returnCostOfProduct(currentSelected));
  show(costOfPlayer, false);
  show(buyPlayer, false);
  show(selectPlayer, true);
  prefs().setInt(pref_keys::kUnlockedPlayer[currentSelected], 1);
  refreshMenuCoins();
}

void SelectionStoreHandler::selectedPlayer() {
  prefs().setInt(pref_keys::kCurrentSelectedPlayer, currentSelected);
  if (MainMenuScriptHandler* menu = MainMenuScriptHandler::mmsh.get()) menu->showLevelSelection();
}

void SelectionStoreHandler::showPrice() {
  if (Text* price = BuyCoins.get()) {
    // Three prices per part, one for each gun: part 2 with gun 1 is entry 7. A negative sum turns
    // into a huge size_t and fails the bounds check, leaving the text as it was.
    std::size_t entry = static_cast<std::size_t>(Temp * 3 + currentSelected);
    if (entry < GunPrizes.size()) price->text = GunPrizes[entry];
  }
}

// The part has to be 0 to 3, as it indexes the tables directly. Temp is set before showPrice,
// which reads it, and Constant spares the two bars just set.
void SelectionStoreHandler::clickUpgrade(int part) {
  if (currentSelected < 0 || currentSelected >= kGuns) return;
  const Upgrade& u = kUpgrades[part][currentSelected];
  Temp = part;
  setBar(kUpgradeBar[part], u.upgradedDisplay);
  setBar(kCurrentBar[part], prefs().getFloat(u.displayKey, u.displayDefault));
  showPrice();
  Constant(kUpgradeBar[part], kCurrentBar[part]);
  for (std::size_t i = 0; i < partMarks.size(); ++i) {
    if (Image* mark = partMarks[i].get()) mark->setEnabled(static_cast<int>(i) == part);
  }
}

// Gives the price as a number, or nothing when the pair has no entry or its text is not a plain
// whole number. An empty result is kept apart from a price of 0, which is valid.
std::optional<int> SelectionStoreHandler::upgradePrice(int part, int gun) const {
  std::size_t entry = static_cast<std::size_t>(part * 3 + gun);
  if (part < 0 || part >= kParts || gun < 0 || gun >= kGuns || entry >= GunPrizes.size())
    return std::nullopt;
  const std::string& text = GunPrizes[entry];
  int price = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), price);
  // The whole text must be used up: "250" gives 250, while "250 coins" stops at the space and is
  // refused. A number too large for int sets ec, and "-5" fails the last test.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || price < 0)
    return std::nullopt;
  return price;
}

// Sight levels are negative, so bought means at or below the level: for gun 0 the default 0 is
// above -0.05 and reads as not bought. The other parts count upward, such as 0 against 150 for a
// barrel.
bool SelectionStoreHandler::isUpgraded(int part, int gun) {
  const Upgrade& u = kUpgrades[part][gun];
  // The sight level is a float: compared as stored, so a bought -0.05f reads as bought.
  if (u.isFloat) return prefs().getFloat(u.levelKey, 0.0f) <= u.level;
  return prefs().getInt(u.levelKey, 0) >= static_cast<int>(u.level);
}

void SelectionStoreHandler::BuyButton() {
  StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get();
  if (!wallet) return;
  int coins = wallet->getTotalEarnedCoins();
  if (coins <= 0) return;
  int g = currentSelected, p = Temp;
  if (g < 0 || g >= kGuns || p < 0 || p >= kParts) return;
  // The price is parsed from the same entry that showPrice puts on the screen, so the amount shown
  // and the amount charged agree.
  std::optional<int> price = upgradePrice(p, g);
  if (!price) {
    std::size_t entry = static_cast<std::size_t>(p * 3 + g);
    log::error("SelectionStoreHandler: GunPrizes entry " + std::to_string(entry) + " \"" +
               (entry < GunPrizes.size() ? GunPrizes[entry] : std::string()) +
               "\" is not a whole number of coins; the upgrade is not sold");
    return;
  }
  if (coins < *price) {
    NotEnoughCoins();
    return;
  }
  // Checked before any coins are taken, so a part cannot be paid for twice.
  if (isUpgraded(p, g)) {
    AlreadyUpgradeGun();
    return;
  }
  const Upgrade& u = kUpgrades[p][g];
  if (const char* line = kBeforeLine[p][g]) log::info(line);
  wallet->setTotalEarnedCoins(coins - *price);
  setBar(kCurrentBar[p], u.upgradedDisplay);
  if (u.isFloat) {
    prefs().setFloat(u.levelKey, u.level);
  } else {
    prefs().setInt(u.levelKey, static_cast<int>(u.level));
  }
  // Saved apart from the level, which is for the weapon. clickUpgrade reads this one later, so the
  // "now" bar then stands as high as the upgrade bar.
  prefs().setFloat(u.displayKey, u.upgradedDisplay);
  if (p == 1) log::info(kAfterLine[g]);
}

void SelectionStoreHandler::NotEnoughCoins() {
  show(NotCoins, true);
}

void SelectionStoreHandler::AlreadyUpgradeGun() {
  show(AlreadyUpgradeitem, true);
}

// ---- GunSelection ----------------------------------------------------------------------------

void GunSelection::onCreate() {
  if (prefs().getInt(pref_keys::kUnlockedPlayer[0], 0) == 0)
    prefs().setInt(pref_keys::kUnlockedPlayer[0], 1);
  refreshArrows();
}

// With a single object, last is 0 and both arrows end up hidden.
void GunSelection::refreshArrows() {
  int last = static_cast<int>(objectSelected.size()) - 1;
  if (currentSelected < last) {
    show(leftButton, true);
    show(rightButton, true);
  }
  if (currentSelected == 0) show(leftButton, false);
  if (currentSelected == last) show(rightButton, false);
}

void GunSelection::leftRightState(bool temp) {
  int next = currentSelected + (temp ? 1 : -1);
  if (next < 0 || next >= static_cast<int>(objectSelected.size())) return;
  show(objectSelected[static_cast<std::size_t>(currentSelected)], false);
  currentSelected = next;
  refreshArrows();
  show(objectSelected[static_cast<std::size_t>(currentSelected)], true);
}

// ---- GunStand --------------------------------------------------------------------------------

void GunStand::onUpdate() {
  // Unscaled time keeps the stand turning while game time is slowed or stopped. The wrap keeps the
  // angle small, so float precision does not fade over a long stay: at 90 degrees per second, half
  // a second from 340 gives 385, which becomes 25.
  angle = std::fmod(angle + degreesPerSecond * world().clock().unscaledDeltaTime, 360.0f);
  transform().setLocalRotation(Quat::euler({0, angle, 0}));
}

}  // namespace wf
