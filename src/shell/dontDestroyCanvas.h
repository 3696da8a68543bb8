#pragma once
// The persistent canvas: lives above the level scenes for the whole run (created in "MainMenu").
// The level scenes reach it through `instance` and skip every call when it does not exist, so a level
// plays on its own. This unit holds what the levels call; the boot, settings and panels grow around it.
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

#include <string>

class dontDestroyCanvas : public cw::Behaviour {
public:
    dontDestroyCanvas();
    static cw::Ref<dontDestroyCanvas> instance;

    // Scene content.
    cw::Ref<cw::Image> transitionScreen;
    cw::Ref<cw::GameObject> levelCompletionPanel_OBJ;
    cw::Ref<cw::GameObject> unlockingScreenScript_OBJ;
    cw::Ref<cw::Text> bucksText;
    cw::Ref<cw::AudioSource> clickSound;
    cw::Ref<cw::AudioSource> panelShowSound;

    // Run-time state shared with the tools: a side panel is open, so tools ignore the pointer.
    static bool isAnyPanelOpen;
    std::string rewardedString;

    void playClickSound();
    void play_panel_show_sound();
    void disableBtns();
    void updateMyBucks_withParameter(int amount);
    void showLoadingBuffer();
    void showLoadingBuffer_InGame_ForTimerAds();

protected:
    void onAwake() override;
    void onDestroy() override;
};
