#pragma once
// The persistent canvas: created in "MainMenu", survives every scene load and draws above the level
// canvases. At its creation it loads the level of the stored index; it owns the heads-up display (level
// box, bucks counter, store and settings buttons), the settings panel with its three toggles, the music,
// the click sound, the bucks balance, the level advance, the back key and the side panels.
//
// Other scripts reach it through `get()` and skip every call when it is absent, so a level scene
// plays on its own.
//
// Sections:
//   dontDestroyCanvas.cpp  creation and level loading, first frame and back key, the toggles, the settings
//                          panel, music, bucks, sounds, heads-up buttons
//   SidePanels.cpp         shop, bucks, low funds, no internet, exit, rate and privacy panels; ad requests
//
//   AdHandOffs.cpp         the loading buffer, the interstitial and rewarded requests, the reward dispatch
//
// Every call into the ad facade is skipped when `AdsManager::Instance` is absent: the game then shows no ad.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

#include <functional>
#include <string>
#include <vector>

class levelCompletionPanel;
class unlockingScreenScript;
class dummyInterstitial;

class dontDestroyCanvas : public cw::Behaviour {
public:
    using ObjRef = cw::Ref<cw::GameObject>;

    dontDestroyCanvas();

    // The live canvas; set when the canvas is created.
    static cw::Ref<dontDestroyCanvas> instance;
    // The live canvas, or null when there is none (a level scene played on its own, or the canvas is
    // gone). Every script reaches the canvas through this.
    static dontDestroyCanvas* get() { return instance.get(); }
    // Key of the pending rewarded-ad request; the reward dispatch clears it after a match.
    static std::string rewardedString;
    // True while a side panel or the settings panel is open: the tools ignore the pointer. The canvas
    // keeps track of which panels are open, so the flag clears only when the last one closes (closing
    // the rate panel over the settings panel leaves the flag set). Cleared when a canvas is made (one
    // canvas per run).
    static bool isAnyPanelOpen;
    // True once the ad facade can show rewarded ads. Until then nothing would answer a claim button, so
    // the unlock screen offers its tap-to-continue control on every level.
    static bool rewardedAdsAvailable;

    // --- scene content and run-time state, in declared order ---
    bool IsDebugMode = false;         // load_the_level takes `current_level` as set in the scene
    int current_level = -1;           // level index being played (0..6); read by the unlock screen
    ObjRef unlockingScreenScript_OBJ; // object carrying the unlock screen (`unlockingScreenScript`)
    ObjRef levelCompletionPanel_OBJ;  // object carrying the completion panel (`levelCompletionPanel`)
    cw::Ref<dummyInterstitial> dummyInterstitial_OBJ; // placeholder ad panel (comes with the ad facade)
    std::string rateUsLink;
    ObjRef storeBtn;
    cw::Ref<cw::Image> transitionScreen; // full-screen fade; every level director takes it over
    cw::Ref<cw::Text> bucksText;
    cw::Ref<cw::AudioSource> clickSound;
    cw::Ref<cw::Animator> shopPanel;
    cw::Ref<cw::AudioSource> musicBG;
    float musicBgVolume = 1;        // volume the music fades back to when it is switched on
    bool isSettingsUpdated = false; // false until the settings panel opened once: toggles only show state
    std::vector<ObjRef> un_select_shop_btns, select_shop_btns, shopScrollers;
    cw::Ref<cw::Animator> settingsPanel;
    // Each toggle: the on and off pictures (siblings; the one at sibling index 1 is in front), the
    // label pulsed on every toggle, the knob (anchored x 56 on, -56 off) and the button.
    cw::Ref<cw::Image> sound_enable, sound_disable;
    ObjRef sound_text;
    ObjRef sound_toggle;
    cw::Ref<cw::Button> sound_btn;
    cw::Ref<cw::Image> music_enable, music_disable;
    ObjRef music_text;
    ObjRef music_toggle;
    cw::Ref<cw::Button> music_btn;
    cw::Ref<cw::Image> haptics_enable, haptics_disable;
    ObjRef haptics_text;
    ObjRef haptics_toggle;
    cw::Ref<cw::Button> haptics_btn;
    ObjRef crossBtn_Settings; // shown 1.5 s after the settings panel opens
    cw::Ref<cw::Animator> buyBucksPanel;
    cw::Ref<cw::Button> startingPackBtn;
    int numberOfBucks = -1; // amount `updateMyBucks` adds: the pack last selected in the bucks panel
    std::string selectPack, unselectPack; // pack button sprites
    std::vector<cw::Ref<cw::Image>> buksPack;
    cw::Ref<cw::Animator> noInternetPanel, lowFundsPanel, exitPanel;
    cw::Ref<cw::CanvasGroup> exit_yes_no_btn_canvasGroup; // blocks (takes) the pointer 1 s after opening
    cw::Ref<cw::Animator> rateUsPanel;
    std::vector<ObjRef> rateUsStars;
    ObjRef inGameLoadingOBJ; // loading buffer (comes with the ad facade)
    ObjRef levelBox;
    cw::Ref<cw::Text> LevelBoxNumber;
    bool isClaimRewardedVideoWatch = false; // set by the unlock screen's claim reward, consumed by next
    std::string privacyPolicyLink;
    cw::Ref<cw::AudioSource> panelShowSound; // may be unassigned
    // The shop's cards, one per tool look (ToolLooks), with the parts that show its state: the price,
    // the owned badge, and the badge and frame of the look in use.
    struct ShopCard {
        int look = -1; // index into ToolLooks::catalogue()
        ObjRef price, owned, equipped, frame;
    };
    std::vector<ShopCard> shopCards;
    cw::Ref<cw::AudioSource> purchaseSound; // the coin chime of a purchase; may be unassigned
    // Shown while progress cannot be saved (a full disk); the canvas retries the save every few seconds
    // of real time meanwhile. May be unassigned.
    ObjRef saveNotice;

    // The scripts on the two completion objects (nullptr when absent).
    levelCompletionPanel* completionPanel() const;
    unlockingScreenScript* unlockingScreen() const;

    // --- level loading ---
    void load_the_level();
    void updateLevelNumberFun();

    // --- bucks ---
    int getMyCurrentBucks() const;
    void updateMyBucks();
    void updateMyBucks_withParameter(int bucks_temp);
    // The reward for completing the level being played: paid once per level number, together with the
    // record of that level (a level replayed after the game died before its next button pays nothing).
    void payLevelBucks(int bucks);

    // --- settings ---
    void soundToggleBtnFun();
    void musicToggleBtnFun();
    void hapticsToggleBtnFun();
    void settingsBtnFun();
    void closeSettingsBtnFun();

    // --- heads-up display and sounds ---
    void disableBtns();
    void playClickSound();
    void play_panel_show_sound();

    // --- side panels ---
    void shopBtnFun();
    void close_shopBtnFun();
    void shopMenuBtn(int shopIndex);
    void setActiveFalse_shopPanel();
    // A card pressed: an owned look goes in use; one the balance covers is bought (price and ownership
    // in one transaction) and goes in use; otherwise the low-funds panel opens.
    void shopCardBtn(int look);
    // Shows every card as it stands: price, owned, or in use.
    void showShopCards();
    void openBucksPanel();
    void closeBucksPanelBtnFun();
    void selectBtnAnim(cw::GameObject* btn);
    void bucksPackBtn(int totalBucks);
    void buyBucksBtn();
    void moreBucksBtnFun(int moreBucks);
    void openLowFundsPanel();
    void closeLowFundsPanelBtnFun();
    void buyBucksBtnFun_lowFunds();
    void openInternetPanel();
    void closeInternetPanelBtnFun();
    void tryAgain_noInternet();
    void openExitPanel();
    void closeExitPanel();
    void QuitTheApp();
    void openRateUspanelFun();
    void showRateUsStarsFun(int starsCount);
    void closeRateusPanel();
    void rateMyApp();
    void privacyPolicyBtn();

    // --- ad hand-offs (AdHandOffs.cpp) ---
    void showLoadingBuffer();
    void showLoadingBuffer_InGame_ForTimerAds();
    void showDummyAd_inter();
    void showDummyAd_rew();
    // The reward of a rewarded ad (the ad facade runs it on the main thread when the player has earned
    // it): matches `rewardedString` against the keys of the game's locked choices in a fixed order, runs
    // the waiting callback when its target still exists, then clears the key. A key that matches nothing
    // is left in place.
    void callBack_rewardedVideo();

    // The reward dispatch's table of keys, in match order.
    static const std::vector<std::string>& rewardKeys();
    // A script that waits for a rewarded ad registers its callback for a key of the table; the
    // callback runs only while `owner` is alive. A later registration for the same key replaces it.
    static void registerRewardCallback(const std::string& key, cw::Ref<cw::Behaviour> owner,
                                       std::function<void()> callback);
    static void clearRewardCallbacks();

protected:
    void onAwake() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    enum class Toggle { Sound, Music, Haptics };
    struct ToggleParts {
        const char* key;
        cw::Image* enable;
        cw::Image* disable;
        cw::GameObject* label;
        cw::GameObject* knob;
        cw::Button* button;
    };
    ToggleParts partsOf(Toggle t) const;
    void runToggle(Toggle t);
    void showToggleOn(const ToggleParts& p);
    void showToggleOff(const ToggleParts& p);
    void fadeMusicTo(float volume, float seconds);

    void show_crossBtn_Settings();
    void hide_MRec();
    void unselectAllShopBtns();
    void deselectAllPacks();
    void exit_yes_no_btn_canvasGroupFun();
    void closeRateUsPanel();
    void closeDummyLoadingPanel();
    // The scheme stored by the A/B switch: 1 fixed, 2 timer, anything else undecided.
    int adScheme() const;
    void showBufferNow();

    // Opening a panel: the flag, then its object. The standard close: haptic step, click, close state,
    // flag cleared, object off after 0.9 s.
    void openPanel(cw::Animator* panel);
    void closePanel(cw::Animator* panel);
    void deactivateLater(cw::Animator* panel, float seconds);
    void hapticStep();
    void watchSaving();
    // Marks a panel open or closed and sets isAnyPanelOpen to whether any is open.
    void setPanelOpen(const cw::Animator* panel, bool open);
    // Queues a bucks grant of `bucks`, paid by the delayed call "updateMyBucks" 1 s later.
    void grantBucks(int bucks);

    std::vector<const cw::Animator*> m_openPanels;
    std::vector<int> m_pendingGrants; // amounts of the grants pressed and not yet paid, oldest first

    float m_saveRetryIn = 0; // real seconds until the next retry of a failed save
};
