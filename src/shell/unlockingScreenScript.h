#pragma once
// The unlock screen on the persistent canvas: presents the item that the level just completed unlocked
// (one presentation per level index) during the first pass through the seven levels.
//
// On even level indices it offers a tap-to-continue control; on odd ones a claim button (a rewarded ad)
// and, 3 s later, a decline button, but only while rewarded ads can be shown
// (`dontDestroyCanvas::rewardedAdsAvailable`): otherwise the tap-to-continue control there too. Each exit closes the screen, runs the completion panel's timeline and
// switches the screen's object off 1 s later.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"

#include <vector>

class dontDestroyCanvas;

class unlockingScreenScript : public cw::Behaviour {
public:
    using ObjRef = cw::Ref<cw::GameObject>;

    unlockingScreenScript();

    cw::Ref<dontDestroyCanvas> dontDestroyCanvas_OBJ;
    cw::Ref<cw::Animator> unlockingScreen; // state "close_unlockingScreenAnim" closes it
    std::vector<ObjRef> unlockingScreens;  // presentation per level index 0..6
    ObjRef tapToContineOBJ;
    ObjRef claimBtnOBJ;
    ObjRef noThanksBtn; // starts inactive; shown 3 s after a claim-variant screen opens
    cw::Ref<cw::AudioSource> unlockingScreenSound;

    void TapToContinueBtnFun();
    void claimBtn_unlockingScreen();
    void noThanks_unlockingScreen();
    // The reward of the claim ad (the canvas's reward dispatch, key "rewardedVideoForClaimBtn").
    void CallBack_ClaimBtnFun();

protected:
    void onEnable() override;

private:
    void showNoThanksBtn();
    void disableunlockingScreen();
    void commonExit();
};
