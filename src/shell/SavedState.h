#pragma once
// Everything the game keeps between runs: preference keys, the level scene table, and the settings gates.
#include "platform/Preferences.h"

#include <array>
#include <string>
#include <string_view>

namespace keys {
inline constexpr const char* kTopLevelNumber = "zev_ozad_top_level_number"; // levels completed since install
inline constexpr const char* kCurrentLevel = "zev_ozad_current_level";      // index 0..6 into the scene table
inline constexpr const char* kCurrentBucks = "zev_ozad_current_bucks";
// The level number whose completion bucks are in the balance: written with the balance in one
// transaction, so a level replayed after the game died between its payout and its next button is not
// paid twice.
inline constexpr const char* kPaidLevelNumber = "zev_ozad_paid_level_number";
inline constexpr const char* kSound = "zev_ozad_sound";     // 0 on, 1 off
inline constexpr const char* kMusic = "zev_ozad_music";     // 0 on, 1 off
inline constexpr const char* kHaptics = "zev_ozad_haptics"; // 0 on, 1 off
inline constexpr const char* kUnlockedSuffix = "_unlocked"; // "<button name>_unlocked" = 1 once unlocked
inline constexpr const char* kIsFixOrTimerAds = "IsFixOrTimerAds";
inline constexpr const char* kRemoteValues = "RemoteValues";
inline constexpr const char* kFirstLaunch = "FirstLaunch";
inline constexpr const char* kAppVersion = "AppVersion";
inline constexpr const char* kPrivacyPolicy = "PrivacyPolicy";
inline constexpr const char* kUseLogs = "UseLogs";
} // namespace keys

namespace SavedState {

// Level index -> scene. Index 4 is the scene named Level6 and index 5 the one named Level5.
inline constexpr std::array<const char*, 7> kLevelScenes = {
    "ZevOzad_Level1 (New)", "ZevOzad_Level2", "ZevOzad_Level3", "ZevOzad_Level4",
    "ZevOzad_Level6",       "ZevOzad_Level5", "ZevOzad_Level7",
};
inline constexpr const char* kSplashScene = "Splash"; // the first scene of a run
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kTwoDimensionalWashScene = "ZevOzad_Level1";

// The scene of a level index (out-of-range indices fall back to the first level).
const char* sceneForLevelIndex(int index);
// The stored level index; one outside the table (a damaged or hand-edited store) counts as 0.
int levelIndex(const cw::Preferences& prefs);
// 6 wraps to 0, and so does anything outside the table.
int nextLevelIndex(int index);
// The level advance, in one transaction: the next index, and one more level completed (the counter
// saturates and never goes down). Returns the new index.
int advanceLevel(cw::Preferences& prefs);

// a + b without overflow: clamped to the int range.
int saturatingAdd(int a, int b);
// Adds to the stored balance (saturating) and returns the new balance.
int addBucks(cw::Preferences& prefs, int bucks);
// The reward of the level being completed: added once per level number, in one transaction with the
// record of the level it paid for. Returns the balance.
int payLevelReward(cw::Preferences& prefs, int bucks);

// What the three settings read (on while the key reads 0). Effect sounds and haptic pulses do not ask
// these themselves: they go through GameFeedback, the one gate for both.
bool soundOn(const cw::Preferences& prefs);
bool musicOn(const cw::Preferences& prefs);
bool hapticsOn(const cw::Preferences& prefs);
// The level number shown and reported: completed levels + 1 (64-bit: the counter may be INT_MAX).
long long levelNumber(const cw::Preferences& prefs);
// "LEVEL_<n>", the first element of every game analytics event.
std::string levelTag(const cw::Preferences& prefs);

} // namespace SavedState
