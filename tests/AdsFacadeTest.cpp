// The ad facade over the two house-ad networks: start-up, the fixed and timer interstitial schemes, the
// rewarded round trip (paid only when watched to the end), the canvas's ad breaks by scheme and master
// switch, the reward dispatch over its table of keys, and SDK callbacks reaching the game only on the
// main thread.
#include "ads/AdPackageServices.h"
#include "ads/AdsConfig.h"
#include "ads/AdsManager.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "platform/ui/Ui.h"
#include "scenes/MainMenu.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"

#include <gtest/gtest.h>

#include <thread>

using namespace cw;

namespace {

// Drives the ad facade inside a headless engine and checks when house ads appear, when callbacks
// run and how the canvas behaves around them. The fixture builds a fresh harness for each test;
// start() pushes remote settings, brings the networks up and waits until both ad kinds are loaded,
// after which tests show an ad, let time pass with watch() and close it with closeAd(). A derived
// fixture puts the main menu scene and its canvas on top of that. Remote settings, ad config and
// reward callbacks are static, so SetUp and TearDown both reset them. The empty behaviour here
// only serves as the owner of a reward callback.
class Waiter : public Behaviour {};

class AdsFacade : public ::testing::Test {
protected:
    // Owns the engine. `ads`, and `canvas` in the derived fixture, are raw pointers to objects
    // living in it, so they dangle once the harness is reset.
    std::unique_ptr<Harness> h;
    AdsManager* ads = nullptr;

    void SetUp() override {
        AdsManager::resetRemoteSettings();
        AdsConfig::current() = AdsConfig{};
        // An answer given in advance keeps the consent dialog out of start-up; the consent test
        // clears it again to get the dialog.
        AdsConfig::current().consent = "personalized";
        dontDestroyCanvas::rewardedString.clear();
        dontDestroyCanvas::clearRewardCallbacks();
        h = std::make_unique<Harness>();
    }
    void TearDown() override {
        h.reset();
        AdsManager::resetRemoteSettings();
        AdsConfig::current() = AdsConfig{};
        dontDestroyCanvas::clearRewardCallbacks();
    }
    // The facade started and its networks up, ads on (AdsOff 1).
    void start(int adsOff = 1, int delay = 25) {
        AdsRemoteSettings s;
        s.AdsOff = adsOff;
        s.NextInterstitialDelay = delay;
        // Pushed before the component is created, so the values are in place from its first frame.
        AdsManager::setRemoteSettings(s);
        ads = h->engine().createObject("AdsManager")->addComponent<AdsManager>();
        h->step();
        ads->Initialize_AdNetworks();
        // A failed ASSERT in a helper returns from that helper only; the calling test goes on,
        // with `ads` already set but its networks possibly not up.
        ASSERT_TRUE(h->runUntil([&] { return ads->initializedNetworks(); }, 30));
        // Ads load after their latency.
        ASSERT_TRUE(h->runUntil([&] { return ads->HasInterstitialFixed() && ads->HasRewarded(); }, 10));
    }
    // Null when no full-screen ad is up. It does not tell an interstitial from a rewarded ad.
    HouseAdView* shown() { return HouseAdNetwork::fullScreenAd(); }
    // Needs an ad on screen. Check callbacks after this returns, not right after close(), because
    // the result arrives some frames later.
    void closeAd() {
        ASSERT_TRUE(shown());
        shown()->close();
        h->step(3); // the close travels through the SDK thread and back
    }
    // Keeps a full-screen ad on screen for `seconds` of real time.
    void watch(float seconds) { h->advance(seconds); }
};

TEST_F(AdsFacade, StartUpPushesTheFirstInterstitialAndReportsConsent) {
    start();
    // The timer holds the time from which the next timer interstitial is allowed; start-up already
    // moves it ahead of now, so none is due at once.
    EXPECT_GT(ads->interstitialTimer(), h->engine().time().time);
    EXPECT_FALSE(ads->ReadyForNextInterstitial());
}

// A first run with no answer given in advance asks the player, in words, and keeps the answer.
TEST_F(AdsFacade, ConsentDialogAsksInWordsAndKeepsTheAnswer) {
    // Both sources of an answer are removed, the config's and the saved one; either could keep the
    // dialog from appearing.
    AdsConfig::current().consent.clear();
    h->engine().prefs().deleteKey("UMP_initializeAds");
    AdsRemoteSettings s;
    s.AdsOff = 1;
    AdsManager::setRemoteSettings(s);
    ads = h->engine().createObject("AdsManager")->addComponent<AdsManager>();
    h->step();
    ads->Initialize_AdNetworks();
    ASSERT_TRUE(h->runUntil([&] { return h->engine().findObject("consentDialog") != nullptr; }, 30));
    ASSERT_TRUE(h->runUntil([&] { return h->engine().findObject("words") != nullptr; }, 2)); // after the pop
    GameObject* dialog = h->engine().findObject("consentDialog");
    std::vector<Text*> words;
    dialog->getComponentsInChildren(words);
    std::string said;
    for (const Text* t : words)
        said += t->text + "\n";
    EXPECT_NE(said.find("Personalised ads?"), std::string::npos) << said;

    GameObject* no = h->engine().findObject("consentNo");
    ASSERT_NE(no, nullptr);
    no->getComponent<Button>()->click();
    h->step(3);
    EXPECT_EQ(h->engine().findObject("consentDialog"), nullptr);
    EXPECT_FALSE(ConsentController::isPersonalized);
    // The defaults here and on the next line are the opposite of the expected values (1 against 0,
    // 0 against 1), so a key that was never saved fails the test.
    EXPECT_EQ(h->engine().prefs().getInt("UMP_isPersonalized", 1), 0);
    EXPECT_EQ(h->engine().prefs().getInt("UMP_initializeAds", 0), 1);
}

TEST_F(AdsFacade, FixedSchemeShowsEveryTimeTimerSchemeWaitsForTheDelay) {
    start(1, 25);
    int closes = 0;
    ads->ShowInterstitial([&] { ++closes; }, "interstitial");
    ASSERT_TRUE(shown()); // the fixed scheme resets the timer first
    // Waits just past the close delay; the extra 0.1 s keeps the close off the boundary itself.
    watch(HouseAdNetwork::kInterstitialCloseDelay + 0.1f);
    closeAd();
    EXPECT_EQ(closes, 1);
    // A shown ad is used up, so the next one has to load before it can be asked for.
    ASSERT_TRUE(h->runUntil([&] { return ads->HasInterstitialFixed(); }, 5));
    ads->ShowInterstitial([&] { ++closes; }, "interstitial");
    ASSERT_TRUE(shown());
    watch(HouseAdNetwork::kInterstitialCloseDelay + 0.1f);
    closeAd();
    EXPECT_EQ(closes, 2);

    // Timer scheme within the delay: nothing shown, the callback stays pending.
    ASSERT_TRUE(h->runUntil([&] { return ads->HasInterstitialFixed(); }, 5));
    bool timerClosed = false;
    ads->ShowInterstitial_TIMER([&] { timerClosed = true; }, "interstitial");
    EXPECT_FALSE(shown());
    EXPECT_TRUE(bool(ads->OnRewardComplete));
    // 26 s is one more than the delay of 25 given to start(), so the timer set by the last fixed
    // show has run out.
    h->advance(26);
    ads->ShowInterstitial_TIMER([&] { timerClosed = true; }, "interstitial");
    ASSERT_TRUE(shown());
    watch(HouseAdNetwork::kInterstitialCloseDelay + 0.1f);
    closeAd();
    EXPECT_TRUE(timerClosed);
}

TEST_F(AdsFacade, ANewDelayAppliesFromTheNextShow) {
    start(1, 25);
    AdsRemoteSettings s = AdsManager::RemoteSettings();
    s.NextInterstitialDelay = 60;
    AdsManager::setRemoteSettings(s);
    ads->ShowInterstitial([] {}, "interstitial");
    ASSERT_TRUE(shown());
    // Measured while the ad is still up: the timer moves on showing, not on closing, and by the
    // new 60 s instead of the 25 s from start().
    EXPECT_NEAR(ads->interstitialTimer() - h->engine().time().time, 60, 0.1);
}

TEST_F(AdsFacade, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
    start();
    int paid = 0;
    ads->ShowRewarded([&] { ++paid; }, "rewarded_video");
    ASSERT_TRUE(shown());
    watch(HouseAdNetwork::kRewardedSeconds / 2);
    closeAd(); // early
    // Leaves a late reward a second to arrive before the count is checked.
    h->advance(1);
    EXPECT_EQ(paid, 0);
    // Blocks timer interstitials for the delay, like an interstitial.
    EXPECT_FALSE(ads->ReadyForNextInterstitial());

    ASSERT_TRUE(h->runUntil([&] { return ads->HasRewarded(); }, 5));
    ads->ShowRewarded([&] { ++paid; }, "rewarded_video");
    ASSERT_TRUE(shown());
    watch(HouseAdNetwork::kRewardedSeconds + 0.2f);
    // Payment comes while the ad is still on screen; the check after closeAd() makes sure that
    // closing does not pay a second time.
    EXPECT_EQ(paid, 1);
    closeAd();
    EXPECT_EQ(paid, 1);
}

TEST_F(AdsFacade, RewardedWithoutInternetShowsTheToastAndKeepsTheCallback) {
    start();
    // start() has already loaded a rewarded ad, so the lost connection alone keeps it from
    // showing.
    h->services().setInternetReachable(false);
    ads->ShowRewarded([] {}, "rewarded_video");
    EXPECT_FALSE(shown());
    // A refused rewarded request leaves nothing pending, unlike a timer interstitial asked for too
    // early.
    EXPECT_FALSE(bool(ads->OnRewardComplete));
    EXPECT_TRUE(h->logContains("Sorry, No Internet Connection!"));
}

TEST_F(AdsFacade, SdkCallbacksRunOnTheMainThreadOnly) {
    start();
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread::id> seen;
    ads->ShowRewarded([&] { seen.push_back(std::this_thread::get_id()); }, "rewarded_video");
    watch(HouseAdNetwork::kRewardedSeconds + 0.2f);
    closeAd();
    ads->ShowInterstitial([&] { seen.push_back(std::this_thread::get_id()); }, "interstitial");
    // The interstitial may not be loaded when first asked for. The wait ends when it is up or
    // loaded, and in the second case the next line asks again.
    ASSERT_TRUE(h->runUntil([&] { return shown() != nullptr || ads->HasInterstitialFixed(); }, 5));
    if (!shown()) ads->ShowInterstitial([&] { seen.push_back(std::this_thread::get_id()); }, "interstitial");
    watch(HouseAdNetwork::kInterstitialCloseDelay + 0.1f);
    closeAd();
    // One entry for each ad: a repeated interstitial request must not run two callbacks.
    ASSERT_EQ(seen.size(), 2u);
    for (auto id : seen)
        EXPECT_EQ(id, main);
}

// --- the canvas's hand-offs --------------------------------------------------------------------

class AdHandOffs : public AdsFacade {
protected:
    dontDestroyCanvas* canvas = nullptr;
    // Starts the facade before loading the menu, so the canvas comes up with ads ready. Scheme 0
    // writes no preference and so leaves the choice undecided; level scenes are stubs, so a load
    // creates one empty object instead of a level.
    void boot(int adsOff, int scheme) {
        start(adsOff);
        if (scheme) h->prefs().setInt(keys::kIsFixOrTimerAds, scheme);
        for (const char* scene : SavedState::kLevelScenes)
            h->engine().scenes().registerScene(scene, [](Engine& e) { e.createObject("stub level"); });
        registerMainMenuScene(h->engine());
        ASSERT_TRUE(h->engine().scenes().loadSceneNow(SavedState::kMainMenuScene));
        h->step();
        canvas = dontDestroyCanvas::get();
        ASSERT_TRUE(canvas);
    }
    bool bufferUp() { return canvas->inGameLoadingOBJ->activeSelf(); }
};

TEST_F(AdHandOffs, AdBreaksByMasterSwitchSchemeAndTimer) {
    // `betweenStages` is the buffer expected from showLoadingBuffer(), `afterTask` the one from
    // showLoadingBuffer_InGame_ForTimerAds().
    struct Case {
        const char* name;
        int adsOff, scheme;
        bool timerDue;
        bool betweenStages, afterTask;
    };
    // Only adsOff 1 allows breaks. Scheme 1 then breaks between stages whatever the timer says but
    // not after a task; scheme 2 breaks at both points once the timer is due. For "timer, not due"
    // the timer is pushed ahead, so both calls leave the buffer down and the time scale at 1.
    const Case cases[] = {
        {"ads off", 0, 1, true, false, false},
        {"ads off, timer scheme", 2, 2, true, false, false},
        {"fixed, timer not due", 1, 1, false, true, false},
        {"timer, due", 1, 2, true, true, true},
        {"timer, not due", 1, 2, false, false, false},
        {"undecided", 1, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // googletest runs these once per test, not per row. Without a new harness, a saved scheme
        // would leak into the "undecided" row, which writes none.
        TearDown();
        SetUp();
        boot(c.adsOff, c.scheme);
        if (c.timerDue)
            ads->ResetInterstitialTime();
        else
            ads->ExtendInterstitialTime();
        canvas->showLoadingBuffer();
        EXPECT_EQ(bufferUp(), c.betweenStages);
        EXPECT_FLOAT_EQ(h->engine().time().timeScale, c.betweenStages ? 0.01f : 1.0f);
        // No ad is closed here to take the buffer down, so it is lowered and the time scale
        // restored by hand; otherwise the second check would see the first call's buffer.
        canvas->inGameLoadingOBJ->setActive(false);
        h->engine().setTimeScale(1);
        canvas->showLoadingBuffer_InGame_ForTimerAds();
        EXPECT_EQ(bufferUp(), c.afterTask);
    }
}

TEST_F(AdHandOffs, TheBufferFreezesTheLevelUntilTheInterstitialCloses) {
    boot(1, 1);
    canvas->showLoadingBuffer();
    EXPECT_FLOAT_EQ(h->engine().time().timeScale, 0.01f);
    // The buffer's own animation runs on the real clock and asks for the ad.
    ASSERT_TRUE(h->runUntil([&] { return shown() != nullptr; }, 0.2f));
    EXPECT_TRUE(bufferUp());
    watch(HouseAdNetwork::kInterstitialCloseDelay * 0.01f + 0.1f); // game seconds at 0.01
    // The result is not asserted; closeAd() fails by itself if no ad is up.
    h->runUntil([&] { return shown() && shown()->closable(); }, 0.2f);
    closeAd();
    EXPECT_FALSE(bufferUp());
    EXPECT_FLOAT_EQ(h->engine().time().timeScale, 1.0f);
}

TEST_F(AdHandOffs, TheRewardDispatchRunsTheMatchingCallbackThenClearsTheKey) {
    boot(1, 1);
    std::string seenKey;
    GameObject* target = h->engine().createObject("target");
    auto* b = target->addComponent<Waiter>();
    // The callback copies the key at the moment it runs, which proves that clearing comes after
    // the call, not before.
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForRimsChanging", Ref<Behaviour>(b),
                                              [&] { seenKey = dontDestroyCanvas::rewardedString; });
    dontDestroyCanvas::rewardedString = "rewardedVideoForRimsChanging";
    canvas->showDummyAd_rew();
    ASSERT_TRUE(shown());
    watch(HouseAdNetwork::kRewardedSeconds + 0.2f);
    closeAd();
    EXPECT_EQ(seenKey, "rewardedVideoForRimsChanging"); // the callback still read the key
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "");

    // An unknown key stays pending.
    ASSERT_TRUE(h->runUntil([&] { return ads->HasRewarded(); }, 5));
    dontDestroyCanvas::rewardedString = "someOtherKey";
    canvas->showDummyAd_rew();
    // Watched to the end, so the key stays because no callback is registered for it, not because
    // the reward was missed.
    watch(HouseAdNetwork::kRewardedSeconds + 0.2f);
    closeAd();
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "someOtherKey");
}

// start() waits for both ad kinds even with the switch at 0, so an ad is loaded and the switch
// alone holds it back. No reward arrives, so the key is not used up.
TEST_F(AdHandOffs, WithAdsOffALockedChoiceStaysLocked) {
    boot(0, 1);
    dontDestroyCanvas::rewardedString = "rewardedVideoForClaimBtn";
    canvas->showDummyAd_rew();
    EXPECT_FALSE(shown());
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "rewardedVideoForClaimBtn");
}

} // namespace
