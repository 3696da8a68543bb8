#pragma once
// The ad package's splash start-up component: on its first frame it starts the ad facade and then hands
// over to the splash loader.
#include "platform/Engine.h"

class SplashCallback;

class SplashManager : public cw::Behaviour {
public:
    cw::Ref<SplashCallback> Callback; // the splash loader
    bool ShowAppOpenOnLoad = true;

protected:
    void onStart() override;
};
