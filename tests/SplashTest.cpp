// The boot through the splash: the loading bar decides after its duration, an app-open ad's close
// decides at once, "MainMenu" is loaded once whichever comes first, and the car picture is always the
// bar's complement. Then the whole splash scene of the game, started fresh and offline.
#include "ads/AdsConfig.h"
#include "ads/AdsManager.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "platform/ui/Ui.h"
#include "scenes/Scenes.h"
#include "shell/SavedState.h"
#include "shell/SplashLoadingDummy.h"

#include <gtest/gtest.h>

using namespace cw;

namespace {

class Splash : public ::testing::Test {
protected:
    std::unique_ptr<Harness> h;
    int menuLoads = 0;
    double menuLoadedAt = -1;
    SplashLoadingDummy* loader = nullptr;
    Image* bar = nullptr;
    Image* car = nullptr;
    AdsManager* ads = nullptr;

    void SetUp() override {
        AdsManager::resetRemoteSettings();
        AdsConfig::current() = AdsConfig{};
        h = std::make_unique<Harness>();
        h->engine().scenes().registerScene(SavedState::kMainMenuScene, [this](Engine& e) {
            ++menuLoads;
            menuLoadedAt = e.time().time;
        });
    }
    void TearDown() override {
        h.reset();
        AdsManager::resetRemoteSettings();
    }
    // A splash of the loader and its two pictures, with an ad facade when asked.
    void build(bool withAds) {
        h->engine().scenes().registerScene("SplashFixture", [this, withAds](Engine& e) {
            if (withAds) ads = e.createObject("AdsManager")->addComponent<AdsManager>();
            bar = e.createRect("bar")->addComponent<Image>();
            car = e.createRect("car")->addComponent<Image>();
            loader = e.createObject("loader")->addComponent<SplashLoadingDummy>();
            loader->LoadingBar = bar;
            loader->CarFiller = car;
        });
        ASSERT_TRUE(h->engine().scenes().loadSceneNow("SplashFixture"));
        h->step();
        loader->OnPolicyAccepted();
    }
};

TEST_F(Splash, TheBarAloneSwitchesAfterItsDurationOnceWithTheCarTheComplement) {
    build(false);
    float lastFill = -1;
    bool complement = true;
    while (menuLoads == 0 && h->engine().time().time < 10) {
        h->step();
        if (menuLoads) break;
        complement = complement && bar->fillAmount + car->fillAmount == 1.0f;
        EXPECT_GE(bar->fillAmount, lastFill);
        lastFill = bar->fillAmount;
    }
    EXPECT_TRUE(complement);
    EXPECT_EQ(menuLoads, 1);
    EXPECT_NEAR(menuLoadedAt, 7.0, 2.0 / 60);
    EXPECT_GE(lastFill, 1.0f); // the full bar was on screen before the switch
    h->advance(3);
    EXPECT_EQ(menuLoads, 1);
}

TEST_F(Splash, AnAppOpenCloseSwitchesAtOnceAndALaterOneChangesNothing) {
    build(true);
    h->advance(2);
    const float fillAtClose = bar->fillAmount;
    ads->raiseAppOpenComplete();
    h->step();
    EXPECT_EQ(menuLoads, 1);
    EXPECT_NEAR(menuLoadedAt, 2.0, 0.05); // in the frame of the close, not after the bar
    EXPECT_LT(fillAtClose, 0.35f);
    // The facade survived the load; its next app-open close no longer reaches a loader.
    ASSERT_TRUE(AdsManager::Instance);
    AdsManager::Instance->raiseAppOpenComplete();
    h->advance(8);
    EXPECT_EQ(menuLoads, 1);
}

TEST_F(Splash, BothTriggersInOneFrameLoadTheMenuOnce) {
    build(true);
    // The bar is full: its routine switches in the coming frame, and an app-open ad closes in it too.
    ASSERT_TRUE(h->runUntil([&] { return bar->fillAmount >= 1.0f; }, 10));
    EXPECT_EQ(menuLoads, 0);
    ads->raiseAppOpenComplete();
    h->step();
    EXPECT_EQ(menuLoads, 1);
    h->advance(2);
    EXPECT_EQ(menuLoads, 1);
}

// The game's own splash on a fresh install without a configuration: the default settings are stored
// exactly, no ad shows, and the menu follows after the bar.
TEST(SplashScene, FreshInstallOfflineBootsToTheMenuWithTheDefaultSettingsAndNoAd) {
    AdsManager::resetRemoteSettings();
    AdsConfig::current() = AdsConfig{};
    AdsConfig::current().consent = "personalized";
    {
        Harness h;
        h.services().setInternetReachable(false);
        int menuLoads = 0;
        h.engine().scenes().registerScene(SavedState::kSplashScene, scenes::buildSplash);
        h.engine().scenes().registerScene(SavedState::kMainMenuScene, [&](Engine&) { ++menuLoads; });
        ASSERT_TRUE(h.engine().scenes().loadSceneNow(SavedState::kSplashScene));
        ASSERT_TRUE(h.runUntil([&] { return menuLoads > 0; }, 10));
        EXPECT_EQ(h.prefs().getString(keys::kRemoteValues),
                  "{\"ShowInternetPopup\":true,\"ShowMediationOn2GB\":false,\"NextInterstitialDelay\":25,"
                  "\"BannerZeroMeanxMax\":0,\"IsFixOrTimerAds\":0,\"AdsOff\":0}");
        ASSERT_TRUE(AdsManager::Instance);
        h.advance(5);
        EXPECT_FALSE(AdsManager::Instance->primaryNetwork()->initialized()); // offline: the start-up waits
        EXPECT_EQ(menuLoads, 1);
    }
    AdsManager::resetRemoteSettings();
}

} // namespace
