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
inline constexpr const char* kVol = "Vol";
inline constexpr const char* kSFXVol = "SFXVol";
// 2 when the level is played in waves of enemies.
inline constexpr const char* kGameType = "Game Type";
}  // namespace pref_keys

}  // namespace wf
