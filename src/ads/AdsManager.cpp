// The ad facade. Sections: remote settings statics.
#include "ads/AdsManager.h"

#include "ads/MonetizationLogger.h"
#include "platform/Log.h"
#include "shell/SavedState.h"

using namespace cw;

int AdsManager::RemortValueFatched = 0;
std::optional<AdsRemoteSettings> AdsManager::m_Remote;

// --- remote settings ---------------------------------------------------------------------------

const AdsRemoteSettings& AdsManager::RemoteSettings() {
    if (m_Remote) return *m_Remote;
    Preferences& prefs = Engine::current().prefs();
    std::string text;
    if (prefs.hasKey(keys::kRemoteValues)) {
        text = prefs.getString(keys::kRemoteValues);
        std::string error;
        m_Remote = AdsRemoteSettings::fromJson(text, &error);
        if (!m_Remote) {
            // A damaged stored text: run on the defaults and store them, so the next run starts clean.
            logWarning("stored RemoteValues are unreadable (" + error + "); using the defaults");
            m_Remote = AdsRemoteSettings{};
            text = m_Remote->toJson();
            prefs.setString(keys::kRemoteValues, text);
        }
    } else {
        m_Remote = AdsRemoteSettings{};
        text = m_Remote->toJson();
        prefs.setString(keys::kRemoteValues, text);
    }
    MonetizationLogger::Log("Local RemoteValues : " + text);
    return *m_Remote;
}

void AdsManager::setRemoteSettings(const AdsRemoteSettings& settings) {
    m_Remote = settings;
    const std::string text = settings.toJson();
    Engine::current().prefs().setString(keys::kRemoteValues, text);
    RemortValueFatched = 1;
    MonetizationLogger::Log("Cloud RemoteValues : " + text);
}

void AdsManager::resetRemoteSettings() {
    m_Remote.reset();
    RemortValueFatched = 0;
    RemoteExperiments::reset();
}
