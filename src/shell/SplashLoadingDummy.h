#pragma once
// The splash loader: fills the loading bar while the ad facade starts up and gives an app-open ad the
// chance to show, then loads "MainMenu" once, when the bar is full or when an app-open ad closes,
// whichever comes first.
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

// What the ad package's splash start-up component calls once it has started the ad facade.
class SplashCallback : public cw::Behaviour {
public:
    virtual void OnPolicyAccepted() = 0;
};

class SplashLoadingDummy : public SplashCallback {
public:
    cw::Ref<cw::Image> LoadingBar;
    cw::Ref<cw::Image> CarFiller; // always filled to 1 minus the bar
    float LoadingDuration = 7;
    int SceneToLoadIndex = 0;

    void OnPolicyAccepted() override;
    bool switching() const { return OnlyCalledOnce; }

protected:
    void onStart() override;
    void onDestroy() override;

private:
    cw::Routine LoadNextLevel();
    void HandleAppOpenComplete();
    void SceneLoad();
    void unsubscribe();

    bool OnlyCalledOnce = false;
    int m_appOpenSubscription = 0;
};
