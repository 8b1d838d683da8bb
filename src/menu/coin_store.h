// The coin store of the main menu: three groups of items sold in tiers (damage, hit points,
// arrows). A bought tier shows "Equipped", the lower tiers of its group "Inapplicable".
#pragma once

#include "engine/core/reflection.h"
#include "engine/ui/widgets.h"

namespace wf {

// One item button of the coin store: the button, its price and call to action, and the label
// that tells a bought tier.
class StoreItemButton : public Component {
 public:
  WF_COMPONENT(StoreItemButton);
  WF_FIELD(Handle<Button>, button);
  WF_FIELD(ObjectHandle, buyPart);
  WF_FIELD(Handle<Text>, statusLabel);
  WF_STATE(std::string, status);

  // The tier is owned: no more buying, the label says `text` in `color`.
  void markOwned(const std::string& text, Color color);
};

// Sells the tiers through the wallet and keeps the item buttons in step with the saved keys.
class StoreManagerHandler : public Component {
 public:
  WF_COMPONENT(StoreManagerHandler);
  WF_FIELD(ObjectHandle, notEnoughCoins);
  WF_FIELD(Handle<StoreItemButton>, Damage2x);
  WF_FIELD(Handle<StoreItemButton>, Damage4x);
  WF_FIELD(Handle<StoreItemButton>, Health2x);
  WF_FIELD(Handle<StoreItemButton>, Health4x);
  WF_FIELD(Handle<StoreItemButton>, Arrows10);
  WF_FIELD(Handle<StoreItemButton>, Arrows15);
  WF_FIELD(Handle<StoreItemButton>, Arrows20);
  // The balance, shown while the store is up.
  WF_FIELD(Handle<Text>, coinsLabel);

  // Shown: every group shows the tier its key holds.
  void onEnable() override;

  WF_OP(buyDamage);
  void buyDamage(int temp);
  WF_OP(buyHitpoints);
  void buyHitpoints(int temp);
  WF_OP(buyArrows);
  void buyArrows(int temp);

 private:
  struct Tier {
    int value;
    int product;
    Handle<StoreItemButton> StoreManagerHandler::*item;
  };
  static const Tier kDamageTiers[2];
  static const Tier kHealthTiers[2];
  static const Tier kArrowTiers[3];
  // Marks tier `value` "Equipped" and the lower ones "Inapplicable"; false for no such tier.
  bool showOwned(const Tier* tiers, int count, int value);
  bool buy(const Tier* tiers, int count, const char* key, int value);
  void updateMenuCoins();
};

}  // namespace wf
