/*
 * Settles which interstitial scheme, 1 or 2, is stored in the preferences. The remote setting is
 * asked first, then the stored value, and the experiment only if neither decides. The static
 * method never touches the instance handle, which the two lifecycle callbacks keep.
 */
#include "ads/ABTest_Script.h"

#include "ads/AdsManager.h"
#include "ads/MonetizationLogger.h"
#include "platform/Log.h"
#include "shell/SavedState.h"

#include <exception>

using namespace cw;

Ref<ABTest_Script> ABTest_Script::instance;

void ABTest_Script::onAwake() {
    if (!instance) instance = this;
}

void ABTest_Script::onDestroy() {
    // A later script that never became the instance must not clear the handle of the first.
    if (instance.get() == this) instance.reset();
}

// Settings values 0 and 2 overwrite an earlier decision; otherwise the experiment decides once.
void ABTest_Script::GetRemoteConfig_IsFixOrTimerAds() {
    Preferences& prefs = Engine::current().prefs();
    // Setting 0 stores scheme 1 and setting 2 stores scheme 2. With setting 1 a stored 2 stays 2.
    const int remote = AdsManager::RemoteSettings().IsFixOrTimerAds;
    if (remote == 0) {
        MonetizationLogger::Log("value setted");
        prefs.setInt(keys::kIsFixOrTimerAds, 1);
        return;
    }
    if (remote == 2) {
        prefs.setInt(keys::kIsFixOrTimerAds, 2);
        return;
    }
    const int stored = prefs.getInt(keys::kIsFixOrTimerAds);
    if (stored == 1 || stored == 2) return;
    try {
        if (!RemoteExperiments::ready()) {
            // This default counts as a decision: the next call finds 1 stored and no longer asks
            // the experiment.
            prefs.setInt(keys::kIsFixOrTimerAds, 1);
            logInfo("RemoteConfig not ready");
            return;
        }
        const std::string value = RemoteExperiments::value("IsFixOrTimerAds", "phase_01");
        if (value.empty()) {
            prefs.setInt(keys::kIsFixOrTimerAds, 1);
        } else if (value == "phase_01") {
            MonetizationLogger::Log("Go to Direct GamePlay");
            prefs.setInt(keys::kIsFixOrTimerAds, 1);
        } else if (value == "phase_02") {
            MonetizationLogger::Log("Old GamePlay Scenerio");
            prefs.setInt(keys::kIsFixOrTimerAds, 2);
        }
        // Any other value: nothing stored, the switch asks again at the next press.
    } catch (const std::exception& e) {
        logWarning(std::string("Remoteconfig exception=>") + e.what());
    }
}
