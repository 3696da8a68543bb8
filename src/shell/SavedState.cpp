/*
 * Reads and writes saved progress, balance and settings through free functions that hold no state
 * of their own: it all lives in the preferences passed in. Bad level indices are corrected as they
 * are read, not written back. Where two keys must agree, both writes sit inside one transaction.
 */
#include "shell/SavedState.h"

#include <climits>

namespace SavedState {

namespace {
constexpr int kLevelCount = int(kLevelScenes.size());
} // namespace

const char* sceneForLevelIndex(int index) {
    if (index < 0 || index >= kLevelCount) return kLevelScenes[0];
    return kLevelScenes[size_t(index)];
}

int levelIndex(const cw::Preferences& prefs) {
    const int index = prefs.getInt(keys::kCurrentLevel);
    return index >= 0 && index < kLevelCount ? index : 0;
}

int nextLevelIndex(int index) {
    return index >= 0 && index < kLevelCount - 1 ? index + 1 : 0;
}

int saturatingAdd(int a, int b) {
    // Widened before the addition: adding two ints first could overflow, which is undefined
    // behaviour.
    const long long sum = (long long)a + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : int(sum);
}

int advanceLevel(cw::Preferences& prefs) {
    cw::PreferencesTransaction transaction(prefs);
    const int next = nextLevelIndex(levelIndex(prefs));
    prefs.setInt(keys::kCurrentLevel, next);
    const int completed = prefs.getInt(keys::kTopLevelNumber);
    prefs.setInt(keys::kTopLevelNumber, completed < 0 ? completed + 1 : saturatingAdd(completed, 1));
    return next;
}

int addBucks(cw::Preferences& prefs, int bucks) {
    const int balance = saturatingAdd(prefs.getInt(keys::kCurrentBucks), bucks);
    prefs.setInt(keys::kCurrentBucks, balance);
    return balance;
}

int payLevelReward(cw::Preferences& prefs, int bucks) {
    const long long level = levelNumber(prefs);
    const int paidFor = level > INT_MAX ? INT_MAX : int(level);
    // The hasKey test keeps an absent record from passing for a paid level. With 4 levels
    // completed the level is 5: the first call records 5 and adds the bucks, and a second call
    // before advanceLevel finds 5 and returns the balance unchanged.
    if (prefs.hasKey(keys::kPaidLevelNumber) && prefs.getInt(keys::kPaidLevelNumber) == paidFor)
        return prefs.getInt(keys::kCurrentBucks);
    cw::PreferencesTransaction transaction(prefs);
    prefs.setInt(keys::kPaidLevelNumber, paidFor);
    return addBucks(prefs, bucks);
}

bool soundOn(const cw::Preferences& prefs) {
    return prefs.getInt(keys::kSound) == 0;
}
bool musicOn(const cw::Preferences& prefs) {
    return prefs.getInt(keys::kMusic) == 0;
}
bool hapticsOn(const cw::Preferences& prefs) {
    return prefs.getInt(keys::kHaptics) == 0;
}
long long levelNumber(const cw::Preferences& prefs) {
    return (long long)prefs.getInt(keys::kTopLevelNumber) + 1;
}
std::string levelTag(const cw::Preferences& prefs) {
    return "LEVEL_" + std::to_string(levelNumber(prefs));
}

} // namespace SavedState
