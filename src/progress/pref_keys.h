// The keys of everything the game saves, in one table.
#pragma once

namespace wf {

// Keys of the saved progress, letter for letter as every part of the game writes them.
namespace pref_keys {
inline constexpr const char* kSelectedLevel = "SelectedLevel";
inline constexpr const char* kTotalLevelsUnlocked = "TotalLevelsUnlocked";
inline constexpr const char* kAchieve = "Achieve";
inline constexpr const char* kComingFromGP = "ComingFromGP";
inline constexpr const char* kTotalCoinsEarned = "TotalCoinsEarned";
inline constexpr const char* kFirstTimeComing = "FirstTimeComing_1";
// Consent: the first-run terms panel was shown; the player consented (or is outside the EU list).
inline constexpr const char* kTermAndCOnditions = "TermAndCOnditions";
inline constexpr const char* kTC_Consent = "TC_Consent";
inline constexpr const char* kVol = "Vol";
inline constexpr const char* kSFXVol = "SFXVol";
// 2 when the level is played in waves of enemies.
inline constexpr const char* kGameType = "Game Type";
// The gun store's upgrades of the three upgradeable guns, read when a level starts: the reserve,
// the range, the damage per hit (integers) and the depth of the sights (float), per gun 1..3.
inline constexpr const char* kBuyAmmoGun[3] = {"BuyAmmoGun1", "BuyAmmoGun2", "BuyAmmoGun3"};
inline constexpr const char* kBuyBarrelGun[3] = {"BuyBarrelGun1", "BuyBarrelGun2", "BuyBarrelGun3"};
inline constexpr const char* kBuyMuzzleGun[3] = {"BuyMuzzleGun1", "BuyMuzzleGun2", "BuyMuzzleGun3"};
inline constexpr const char* kBuySightGun[3] = {"BuySightGun1", "BuySightGun2", "BuySightGun3"};
// The levels the gun store's bars show for each part, per gun 1..3 (floats).
inline constexpr const char* kBarrelPowerFieldGun[3] = {
    "BarrelPowerFieldGun1", "BarrelPowerFieldGun2", "BarrelPowerFieldGun3"};
inline constexpr const char* kAmmoPowerFieldGun[3] = {"AmmoPowerFieldGun1", "AmmoPowerFieldGun2",
                                                      "AmmoPowerFieldGun3"};
inline constexpr const char* kMuzzlePowerFieldGun[3] = {
    "MuzzlePowerFieldGun1", "MuzzlePowerFieldGun2", "MuzzlePowerFieldGun3"};
inline constexpr const char* kSightPowerFieldGun[3] = {"SightPowerFieldGun1", "SightPowerFieldGun2",
                                                       "SightPowerFieldGun3"};
// 1 when carousel gun 0..2 is owned.
inline constexpr const char* kUnlockedPlayer[3] = {"UnlockedPlayer0", "UnlockedPlayer1",
                                                   "UnlockedPlayer2"};
inline constexpr const char* kCurrentSelectedPlayer = "currentSelectedPlayer";
// The coin store's three groups: the tier bought last in each.
inline constexpr const char* kBuyDamage = "buyDamage";
inline constexpr const char* kBuyHitpoints = "buyHitpoints";
inline constexpr const char* kArrows = "arrows";
inline constexpr const char* kOpenStore = "openStore";

// The settings screen's own keys (docs/settings.md).
inline constexpr const char* kLookSensitivityTouch = "LookSensitivityTouch";
inline constexpr const char* kLookSensitivityMouse = "LookSensitivityMouse";
inline constexpr const char* kLookSensitivityStick = "LookSensitivityStick";
inline constexpr const char* kInvertLook = "InvertLook";
inline constexpr const char* kAimSensitivity = "AimSensitivity";
inline constexpr const char* kShadows = "Shadows";
inline constexpr const char* kResolutionScale = "ResolutionScale";
inline constexpr const char* kFrameRateCap = "FrameRateCap";
// One string per on-screen control, "ControlLayout." + the control's object name.
inline constexpr const char* kControlLayoutPrefix = "ControlLayout.";
}  // namespace pref_keys

}  // namespace wf
