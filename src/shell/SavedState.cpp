#include "shell/SavedState.h"

namespace SavedState {

const char* sceneForLevelIndex(int index) {
    if (index < 0 || index >= int(kLevelScenes.size())) return kLevelScenes[0];
    return kLevelScenes[size_t(index)];
}

int nextLevelIndex(int index) { return index == 6 ? 0 : index + 1; }

const char* advanceLevel(cw::Preferences& prefs) {
    const int next = nextLevelIndex(prefs.getInt(keys::kCurrentLevel));
    prefs.setInt(keys::kCurrentLevel, next);
    prefs.setInt(keys::kTopLevelNumber, prefs.getInt(keys::kTopLevelNumber) + 1);
    return sceneForLevelIndex(next);
}

bool soundOn(const cw::Preferences& prefs) { return prefs.getInt(keys::kSound) == 0; }
bool musicOn(const cw::Preferences& prefs) { return prefs.getInt(keys::kMusic) == 0; }
bool hapticsOn(const cw::Preferences& prefs) { return prefs.getInt(keys::kHaptics) == 0; }
int levelNumber(const cw::Preferences& prefs) { return prefs.getInt(keys::kTopLevelNumber) + 1; }
std::string levelTag(const cw::Preferences& prefs) { return "LEVEL_" + std::to_string(levelNumber(prefs)); }

} // namespace SavedState
