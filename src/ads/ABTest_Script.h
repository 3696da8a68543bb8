#pragma once
// The A/B switch of the interstitial scheme: fixes once per installation, from the remote settings or the
// analytics experiment "IsFixOrTimerAds", whether the player gets fixed (1) or timer (2) interstitials.
// Stored under "IsFixOrTimerAds"; read by the persistent canvas at every ad break.
#include "platform/Engine.h"

class ABTest_Script : public cw::Behaviour {
public:
    // The first such script created; later ones leave it unchanged.
    static cw::Ref<ABTest_Script> instance;

    // Run by the level director's accept button, before the level starts.
    static void GetRemoteConfig_IsFixOrTimerAds();

protected:
    void onAwake() override;
    void onDestroy() override;
};
