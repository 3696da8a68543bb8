#pragma once
// The small back-end pieces of the ad package: consent, the no-internet panel, the cloud-services hook
// and the native toast.
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

#include <functional>
#include <optional>
#include <string>

// First-run consent: a dialog asks once whether ads may be personalised; the answer is stored
// ("UMP_isPersonalized", "UMP_isEurArea", "UMP_initializeAds") and later runs read it without asking.
// An audience that includes children is never asked and never gets personalised ads.
class ConsentController {
public:
    static bool isPersonalized;
    static bool isEurArea;

    // `onComplete` runs on the main thread (posted) with an error text or none.
    void GatherConsent(bool debugConsent, bool targetUnderAge,
                       std::function<void(std::optional<std::string>)> onComplete);
    bool CanInitializeAds() const { return m_canInitialize; }
    // Whether the dialog still waits for an answer (the facade's start-up polls it every 0.1 s).
    bool WaitForConsentForm() const { return !m_canInitialize; }
    // "obtained", "not_required" or "required" (the dialog is up).
    std::string consentStatus() const { return m_status; }

    // The player's answer (the dialog's buttons; bots).
    void answer(bool personalized);
    cw::GameObject* dialog() const { return m_dialog.get(); }
    cw::Button* acceptButton() const { return m_accept.get(); }

private:
    void store();
    void showDialog();
    bool m_canInitialize = false;
    std::string m_status = "unknown";
    std::function<void(std::optional<std::string>)> m_onComplete;
    cw::Ref<cw::GameObject> m_dialog;
    cw::Ref<cw::Button> m_accept;
};

// Watches reachability once per second (real time) and opens the persistent canvas's no-internet panel
// when the network goes away, if the remote settings allow the popup.
class InternetPanelManager {
public:
    void Initialize() { m_initialized = true; }
    void update(float realSeconds);

private:
    bool m_initialized = false;
    float m_sinceCheck = 0;
    bool m_wasOnline = true;
};

class CloudServicesManager {
public:
    static void Initialize();
    static void UpdateConsentStatus();
};

// A short text over the game for 2 s (3.5 s when long), drawn by the engine on the top overlay.
class MobileToast {
public:
    static void Show(const std::string& text, bool longDuration);
    static const std::string& lastText();
};

// The platform reports reachability: the browser's online state, the desktop's last fetch outcome.
bool internetAvailable();
