#include "shell/mainMenuScript_ZevOzad.h"

#include "ads/AdsManager.h"

bool mainMenuScript_ZevOzad::isComeFromMainMenu = false;

void mainMenuScript_ZevOzad::onStart() {
    engine().services().setScreenSleepAllowed(false);
    engine().setTimeScale(1);
    isComeFromMainMenu = false;
    // No interstitial for the first delay after the menu.
    if (AdsManager* ads = AdsManager::Instance.get()) ads->ExtendInterstitialTime();
}
