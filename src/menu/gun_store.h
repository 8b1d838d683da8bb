// The gun carousel of the main menu: stepping between the three guns, their stat bars, buying a
// locked gun, choosing one for the next mission, and the four one-step upgrades per gun paid
// from the coin wallet. The weapons read the upgrade keys when a mission creates them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/ui/widgets.h"

namespace wf {

// The carousel with its store: one gun shown at a time, stat bars, gun purchase and upgrades.
class SelectionStoreHandler : public Component {
 public:
  WF_COMPONENT(SelectionStoreHandler);
  static constexpr int kGuns = 3;
  static constexpr int kParts = 4;  // Barrel, Ammo, Muzzle, Sight

  WF_FIELD(std::vector<ObjectHandle>, objectSelected, count(kGuns));
  WF_STATE(int, currentSelected) = 0;
  WF_FIELD(ObjectHandle, leftButton);
  WF_FIELD(ObjectHandle, rightButton);
  WF_FIELD(ObjectHandle, selectPlayer);
  WF_FIELD(ObjectHandle, buyPlayer);
  WF_FIELD(ObjectHandle, costOfPlayer);
  WF_FIELD(Handle<Text>, costOfPlayerText);
  WF_FIELD(ObjectHandle, notEnoughCoins);
  WF_FIELD(std::vector<Handle<Slider>>, PowerFields, count(12));
  WF_FIELD(std::vector<ObjectHandle>, GunNames, count(kGuns));
  WF_FIELD(Handle<Text>, TotalCoins);
  WF_FIELD(Handle<Text>, BuyCoins);
  WF_STATE(int, Temp) = 0;
  WF_FIELD(std::vector<std::string>, GunPrizes, count(12));
  WF_FIELD(ObjectHandle, NotCoins);
  WF_FIELD(ObjectHandle, AlreadyUpgradeitem);
  // Which part the player is looking at: the chosen part's button is marked.
  WF_FIELD(std::vector<Handle<Image>>, partMarks);

  void onCreate() override;
  // The panel shows its own gun model while it is up; another carousel may share the models.
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

  WF_OP(leftRightState);
  void leftRightState(bool temp);
  WF_OP(buyProduct);
  void buyProduct();
  WF_OP(selectedPlayer);
  void selectedPlayer();
  WF_OP(ClickBarrelUpgrade);
  void ClickBarrelUpgrade() { clickUpgrade(0); }
  WF_OP(ClickAmmoUpgrade);
  void ClickAmmoUpgrade() { clickUpgrade(1); }
  WF_OP(ClickMuzzleUpgrade);
  void ClickMuzzleUpgrade() { clickUpgrade(2); }
  WF_OP(ClickSightUpgrade);
  void ClickSightUpgrade() { clickUpgrade(3); }
  WF_OP(BuyButton);
  void BuyButton();
  WF_OP(NotEnoughCoins);
  void NotEnoughCoins();
  WF_OP(AlreadyUpgradeGun);
  void AlreadyUpgradeGun();
  WF_OP(Gun1Power);
  void Gun1Power() { gunPower(0); }
  WF_OP(Gun2Power);
  void Gun2Power() { gunPower(1); }
  WF_OP(Gun3Power);
  void Gun3Power() { gunPower(2); }
  // Every bar from 3 to 11 except bars i and j goes to 3.0. Two arguments: code only.
  void Constant(int i, int j);

  // The price of upgrade part p of gun g, or none when the entry is not a whole number.
  std::optional<int> upgradePrice(int part, int gun) const;
  // Whether part p of gun g is bought, by the saved level key.
  static bool isUpgraded(int part, int gun);

 private:
  void clickUpgrade(int part);
  void gunPower(int gun);
  void refreshArrowsAndBuyState();
  void setBar(int bar, float value);
  void showModel(int gun, bool visible);
  void showPrice();
};

// A carousel without a store: the same stepping and models.
class GunSelection : public Component {
 public:
  WF_COMPONENT(GunSelection);
  WF_FIELD(std::vector<ObjectHandle>, objectSelected, minCount(1));
  WF_STATE(int, currentSelected) = 0;
  WF_FIELD(ObjectHandle, leftButton);
  WF_FIELD(ObjectHandle, rightButton);

  void onCreate() override;

  WF_OP(leftRightState);
  void leftRightState(bool temp);

 private:
  void refreshArrows();
};

// Turns a gun model on its stand, in real time so it turns whatever the game's time scale.
class GunStand : public Component {
 public:
  WF_COMPONENT(GunStand);
  WF_FIELD(float, degreesPerSecond, range(-720, 720)) = 30;
  WF_STATE(float, angle) = 0;

  void onUpdate() override;
};

}  // namespace wf
