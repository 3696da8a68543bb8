#include "shell/mainMenuScript_ZevOzad.h"

bool mainMenuScript_ZevOzad::isComeFromMainMenu = false;

// With an ad facade this would also push the interstitial timer forward; this build has none.
void mainMenuScript_ZevOzad::onStart() {
    engine().services().setScreenSleepAllowed(false);
    engine().setTimeScale(1);
    isComeFromMainMenu = false;
}
