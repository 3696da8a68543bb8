/*
 * Starts the ads when a manager exists, then notifies the callback, if set, in either case.
 */
#include "ads/SplashManager.h"

#include "ads/AdsManager.h"
#include "shell/SplashLoadingDummy.h"

void SplashManager::onStart() {
    if (AdsManager* ads = AdsManager::Instance.get()) {
        ads->SetAppOpenAutoShow(ShowAppOpenOnLoad);
        ads->Initialize_AdNetworks();
    }
    if (SplashCallback* cb = Callback.get()) cb->OnPolicyAccepted();
}
