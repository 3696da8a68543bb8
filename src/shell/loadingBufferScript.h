#pragma once
// The loading buffer's own animation, on the real clock (the level runs at time scale 0.01 meanwhile):
// a spinner turns, `showTheAd` asks for the interstitial after kShowAdAfter seconds, and
// `removeTheLoadingBuffer` ends the buffer after kRemoveAfter seconds if no interstitial closed it first.
// The script sits on a child of the buffer object: removing the buffer switches off its parent.
#include "platform/Engine.h"

class dontDestroyCanvas;

class loadingBufferScript : public cw::Behaviour {
public:
    static constexpr float kShowAdAfter = 0.8f; // real seconds
    static constexpr float kRemoveAfter = 2.5f; // real seconds

    cw::Ref<dontDestroyCanvas> dontDestroyCanvas_OBJ;
    cw::Ref<cw::GameObject> spinner; // optional: turned while the buffer is up

    void showTheAd();
    void removeTheLoadingBuffer();

protected:
    void onEnable() override;
    void onUpdate() override;

private:
    float m_shownFor = 0;
    bool m_adAsked = false;
};

// The placeholder ad panel: pictures of a rewarded and of an interstitial ad. No caller in the game.
class dummyInterstitial : public cw::Behaviour {
public:
    cw::Ref<cw::GameObject> forRew, forInter;
    void showDummyAd(bool isRew);
    void closeDummyInterstitial() {}
};
