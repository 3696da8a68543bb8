// The autoplay bot and the ads: consent, full-screen ads, the loading buffer, and the one locked choice
// per level that it unlocks by watching a rewarded ad to the end.
#include "app/Autoplay.h"

#include "ads/AdNetworks.h"
#include "ads/AdPackageServices.h"
#include "ads/AdsManager.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

bool AutoplayBot::playAds() {
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) return false;
    // The first-run consent dialog: accept.
    if (ConsentController* consent = ads->consent();
        consent && consent->dialog() && consent->dialog()->activeInHierarchy()) {
        releasePointer();
        if (consent->acceptButton()) pressButton(consent->acceptButton()->gameObject());
        return true;
    }
    // A full-screen ad: look at it until it may be closed (a rewarded one until it has paid), then close.
    if (HouseAdView* ad = HouseAdNetwork::fullScreenAd()) {
        releasePointer();
        const bool paid = ad->format != AdFormat::Rewarded || ad->rewardEarned;
        // A moment's look at the close control once it is there, as a person would.
        if (ad->closable() && paid && ++m_adWaitFrames > 20) {
            if (pressButton(ad->closeButton->gameObject())) m_adWaitFrames = 0;
        }
        return true;
    }
    m_adWaitFrames = 0;
    // The loading buffer before an interstitial: hands off until it has gone.
    if (dontDestroyCanvas* c = dontDestroyCanvas::get();
        c && c->inGameLoadingOBJ && c->inGameLoadingOBJ->activeInHierarchy()) {
        releasePointer();
        return true;
    }
    return false;
}

bool AutoplayBot::wantsLockedChoice() const {
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads || AdsManager::RemoteSettings().AdsOff != 1 || !ads->HasRewarded()) return false;
    return m_lockedChoiceLevel != m_engine.prefs().getInt(keys::kTopLevelNumber);
}

bool AutoplayBot::takeLockedChoice(GameObject* lockedButton) {
    if (!pressButton(lockedButton)) return false;
    m_lockedChoiceLevel = m_engine.prefs().getInt(keys::kTopLevelNumber);
    return true;
}
