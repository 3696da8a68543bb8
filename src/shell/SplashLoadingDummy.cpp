/*
 * Runs two ways out of the splash side by side: a routine that fills the bar frame by frame and a
 * callback for the app-open ad. Both are set up in OnPolicyAccepted and end in SceneLoad, where a
 * flag lets just the first of them load the menu.
 */
#include "shell/SplashLoadingDummy.h"

#include "ads/AdsManager.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "shell/SavedState.h"

#include <chrono>

using namespace cw;

void SplashLoadingDummy::onStart() {
    // The time from launch to the splash on screen (tools/splash-first-frame.sh reads this line).
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    logInfo("splash: first frame at " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + " ms");
}

void SplashLoadingDummy::OnPolicyAccepted() {
    startRoutine(LoadNextLevel());
    // An id of 0 means not subscribed, so a repeated call adds no second callback. With no ads
    // manager the bar alone ends the splash.
    if (AdsManager* ads = AdsManager::Instance.get(); ads && m_appOpenSubscription == 0) {
        Ref<SplashLoadingDummy> self(this);
        m_appOpenSubscription = ads->addAppOpenComplete([self] {
            if (self) self->HandleAppOpenComplete();
        });
    }
}

Routine SplashLoadingDummy::LoadNextLevel() {
    float timer = 0;
    for (;;) {
        // Tested before the step is added, so the full bar is set and a frame passes before the
        // scene loads.
        if (timer >= 1) {
            SceneLoad();
            co_return;
        }
        timer += engine().time().deltaTime / LoadingDuration;
        if (LoadingBar) LoadingBar->fillAmount = timer;
        if (CarFiller) CarFiller->fillAmount = 1 - (LoadingBar ? LoadingBar->fillAmount : timer);
        co_await nextFrame();
    }
}

void SplashLoadingDummy::HandleAppOpenComplete() {
    SceneLoad();
    unsubscribe();
}

void SplashLoadingDummy::SceneLoad() {
    if (OnlyCalledOnce) return;
    // The ad path can arrive with the bar half full; this ends the filling.
    stopAllRoutines();
    OnlyCalledOnce = true;
    engine().scenes().loadScene(SavedState::kMainMenuScene);
}

void SplashLoadingDummy::unsubscribe() {
    if (m_appOpenSubscription == 0) return;
    if (AdsManager* ads = AdsManager::Instance.get()) ads->removeAppOpenComplete(m_appOpenSubscription);
    // Cleared even if the manager is already gone, so the second call, from onDestroy, returns
    // early.
    m_appOpenSubscription = 0;
}

// Gone with the splash scene: a later app-open close never reaches the loader.
void SplashLoadingDummy::onDestroy() {
    unsubscribe();
}
