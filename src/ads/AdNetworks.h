#pragma once
// The ad network adapters behind the facade: the abstract base the facade expects, and the two house-ad
// networks (primary: every format; mediation: banner, interstitial, rewarded, app-open). Both serve our
// own creatives through a HouseAdSdk and speak to the facade as real SDK adapters do: SDK events arrive
// on the SDK thread and are posted to the main thread (ThreadDispatcher) before they touch anything.
//
// The creatives are drawn by the engine on the adapters' own overlay canvas, which survives scene loads
// and draws above the game: a full-screen interstitial whose close control appears after a few seconds,
// a rewarded ad with a countdown that pays only when it reaches zero, a banner strip, an MREC square and
// an app-open card. Their timers run on the real clock (the game runs at 0.01 during an ad break).
#include "ads/HouseAdSdk.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

#include <memory>
#include <string>

class AdNetworkBase {
public:
    virtual ~AdNetworkBase() = default;
    virtual void Initialize() = 0;
    // With `doRequest` an adapter that has no ad ready starts loading one.
    virtual bool HasInterstitial(bool doRequest) = 0;
    virtual bool HasRewarded(bool doRequest) = 0;
};

class HouseAdView;

class HouseAdNetwork : public AdNetworkBase {
public:
    // Seconds (real time) before an interstitial's close control shows, and a rewarded ad's countdown.
    static constexpr float kInterstitialCloseDelay = 3;
    static constexpr float kRewardedSeconds = 5;
    static constexpr float kAppOpenCloseDelay = 1.5f;

    HouseAdNetwork(std::string name, AdNetworkProfile profile, uint64_t seed);
    ~HouseAdNetwork() override;

    void Initialize() override;
    bool HasInterstitial(bool doRequest) override;
    bool HasRewarded(bool doRequest) override;
    bool initialized() const { return m_initialized; }
    const std::string& name() const { return m_name; }

    void ShowInterstitial();
    void ShowRewardedAd();
    void ShowAppOpen();
    bool HasAppOpen() const { return m_appOpenReady; }

    // Banner (created on the first show or by InitializeBannerAds; loaded when its creative came).
    void InitializeBannerAds();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    bool bannerCreated() const { return m_bannerCreated; }
    bool bannerLoaded() const { return m_bannerLoaded; }
    bool bannerShown() const;
    // The banner's strip in the creative's size on the 1080 x 1920 canvas, and the share of the screen
    // height the camera keeps clear for it while it shows.
    static constexpr cw::Vec2 kBannerSize{1080, 170};
    static constexpr float kBannerBand = 170.0f / 1920.0f;
    // Main thread, every frame while the banner shows: the strip fills the camera's bottom band.
    void layoutBanner(const cw::Camera& camera);

    // MREC (primary only): shown at a position name ("Top", "Bottom", ...).
    void ShowMREC(const std::string& pos);
    void HideMREC();
    void DestroyMREC();
    bool mrecShown() const;

    // Main thread, once per frame: lets the SDK raise what is due.
    void tick(double realSeconds) { m_sdk->tick(realSeconds); }

    // The full-screen creative up now (interstitial, rewarded or app-open), or none.
    static HouseAdView* fullScreenAd();

protected:
    virtual bool servesMrec() const { return false; }
    virtual bool servesAppOpen() const { return true; }
    // Raised by the creatives (main thread) through the SDK thread and back.
    void onFullScreenOpened(AdFormat format);
    void onFullScreenClosed(AdFormat format);
    void onRewardEarned();

private:
    friend class HouseAdView;
    void request(AdFormat format);
    void onLoaded(AdFormat format, bool filled, const std::string& error);
    bool& readyFlag(AdFormat format);
    bool& loadingFlag(AdFormat format);
    cw::GameObject* overlay();
    void showFullScreen(AdFormat format);
    // Posts an SDK-thread event to the main thread, guarded against the adapter being gone.
    void toMain(std::function<void(HouseAdNetwork&)> fn);

    std::string m_name;
    std::unique_ptr<HouseAdSdk> m_sdk;
    std::shared_ptr<HouseAdNetwork*> m_alive; // cleared on destruction: late events find no adapter
    bool m_initialized = false;
    bool m_interstitialReady = false, m_rewardedReady = false, m_appOpenReady = false;
    bool m_interstitialLoading = false, m_rewardedLoading = false, m_appOpenLoading = false;
    bool m_bannerCreated = false, m_bannerLoaded = false, m_bannerLoading = false, m_bannerWanted = false;
    bool m_mrecLoaded = false, m_mrecLoading = false, m_mrecWanted = false;
    std::string m_mrecPos = "Top";
    cw::Ref<cw::GameObject> m_overlay, m_banner, m_mrec;
};

class AdNetworkPrimary : public HouseAdNetwork {
public:
    AdNetworkPrimary(AdNetworkProfile profile, uint64_t seed) : HouseAdNetwork("primary", profile, seed) {}
    // Shows the app-open ad as soon as one has loaded (set by the facade's SetAppOpenAutoShow).
    bool showAppOpenOnLoad = false;

protected:
    bool servesMrec() const override { return true; }
};

class AdNetworkMediation : public HouseAdNetwork {
public:
    AdNetworkMediation(AdNetworkProfile profile, uint64_t seed)
        : HouseAdNetwork("mediation", profile, seed) {}
};

// One creative on screen. Closing goes through the SDK like a real one: the press ends the view at once,
// the "closed" event reaches the facade on the main thread a frame or so later.
class HouseAdView : public cw::Behaviour {
public:
    AdFormat format = AdFormat::Interstitial;
    float shownFor = 0;              // real seconds on screen
    bool rewardEarned = false;       // rewarded: the countdown reached zero
    cw::Ref<cw::Button> closeButton; // shown when the ad may be closed
    cw::Ref<cw::Text> countdown;
    cw::Ref<cw::Image> countdownRing;

    // The player's close; a rewarded ad closed before its countdown ends pays nothing.
    void close();
    bool closable() const { return closeButton && closeButton->gameObject()->activeInHierarchy(); }

protected:
    void onUpdate() override;
    void onDestroy() override;

private:
    friend class HouseAdNetwork;
    std::shared_ptr<HouseAdNetwork*> m_network;
    bool m_closed = false;
};
