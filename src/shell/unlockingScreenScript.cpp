/*
 * Shows the picture for the level just finished, then offers either a single continue control or a
 * claim button backed by a rewarded ad. Each way out ends in commonExit, which starts the
 * completion panel's timeline and switches this screen off a second later. The claim route waits
 * for the ad's reward before it gets there.
 */
#include "shell/unlockingScreenScript.h"

#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/levelCompletionPanel.h"

using namespace cw;

// The delayed calls below find their methods by these names, so each string must match the one
// given to invoke.
unlockingScreenScript::unlockingScreenScript() {
    expose("showNoThanksBtn", &unlockingScreenScript::showNoThanksBtn);
    expose("disableunlockingScreen", &unlockingScreenScript::disableunlockingScreen);
    expose("TapToContinueBtnFun", &unlockingScreenScript::TapToContinueBtnFun);
    expose("claimBtn_unlockingScreen", &unlockingScreenScript::claimBtn_unlockingScreen);
    expose("noThanks_unlockingScreen", &unlockingScreenScript::noThanks_unlockingScreen);
}

void unlockingScreenScript::onEnable() {
    const int c = SavedState::levelIndex(engine().prefs());
    const int count = int(unlockingScreens.size());
    // Only the previous level's picture is hidden: stored index 3 hides entry 2 and shows entry 3.
    // An index outside the list shows nothing.
    if (c != 0 && c - 1 >= 0 && c - 1 < count && unlockingScreens[size_t(c - 1)])
        unlockingScreens[size_t(c - 1)]->setActive(false);
    if (c >= 0 && c < count && unlockingScreens[size_t(c)]) unlockingScreens[size_t(c)]->setActive(true);

    // The variant follows the canvas's level index; the claim needs a rewarded ad that can be shown.
    const bool odd = dontDestroyCanvas_OBJ && dontDestroyCanvas_OBJ->current_level % 2 != 0;
    // With ads available, levels 1, 3 and 5 offer the claim and 0, 2, 4 and 6 the tap control.
    // Without a canvas the tap control is shown, so the player can still leave.
    if (odd && dontDestroyCanvas::rewardedAdsAvailable) {
        if (tapToContineOBJ) tapToContineOBJ->setActive(false);
        if (claimBtnOBJ) claimBtnOBJ->setActive(true);
        invoke("showNoThanksBtn", 3);
    } else {
        if (tapToContineOBJ) tapToContineOBJ->setActive(true);
        if (claimBtnOBJ) claimBtnOBJ->setActive(false);
    }
    GameFeedback::playEffect(unlockingScreenSound);
    // Every showing, not only the first of the run (the screen is persistent: its first frame comes
    // once).
    AnalyticsManager::reportLevelEvent({"unlocking_sceen", "Show"});
}

void unlockingScreenScript::showNoThanksBtn() {
    if (noThanksBtn) noThanksBtn->setActive(true);
}

void unlockingScreenScript::TapToContinueBtnFun() {
    AnalyticsManager::reportLevelEvent({"unlocking_sceen", "TapToContinueClicked"});
    commonExit();
}

void unlockingScreenScript::noThanks_unlockingScreen() {
    AnalyticsManager::reportLevelEvent({"unlocking_sceen", "no_thanks_clicked"});
    commonExit();
}

// Asks for the claim ad; the screen stays until its reward arrives (CallBack_ClaimBtnFun).
void unlockingScreenScript::claimBtn_unlockingScreen() {
    AnalyticsManager::reportLevelEvent({"unlocking_sceen", "claim_btn_clicked"});
    dontDestroyCanvas* canvas = dontDestroyCanvas_OBJ.get();
    if (canvas) canvas->playClickSound();
    // The key must be set before the ad is requested, because the reward dispatch matches it to
    // find the waiting callback.
    dontDestroyCanvas::rewardedString = "rewardedVideoForClaimBtn";
    if (canvas) canvas->showDummyAd_rew();
}

void unlockingScreenScript::CallBack_ClaimBtnFun() {
    AnalyticsManager::reportLevelEvent({"unlocking_sceen", "call_back_claim_btn"});
    // Makes the next button skip its interstitial once.
    if (dontDestroyCanvas_OBJ) dontDestroyCanvas_OBJ->isClaimRewardedVideoWatch = true;
    commonExit();
}

void unlockingScreenScript::commonExit() {
    dontDestroyCanvas* canvas = dontDestroyCanvas_OBJ.get();
    if (canvas) canvas->playClickSound();
    if (unlockingScreen) unlockingScreen->play("close_unlockingScreenAnim");
    // The timeline's first step runs 1.2 s from here, after this screen has gone at 1 s. Past
    // level number 7 this call does nothing.
    if (canvas)
        if (levelCompletionPanel* panel = canvas->completionPanel()) panel->showTimelineProgress();
    invoke("disableunlockingScreen", 1);
}

void unlockingScreenScript::disableunlockingScreen() {
    if (dontDestroyCanvas_OBJ && dontDestroyCanvas_OBJ->unlockingScreenScript_OBJ)
        dontDestroyCanvas_OBJ->unlockingScreenScript_OBJ->setActive(false);
}
