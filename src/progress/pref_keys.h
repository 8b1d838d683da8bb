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
}  // namespace pref_keys

}  // namespace wf
