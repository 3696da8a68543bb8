#pragma once
// The ad facade: the one entry point through which the game shows ads (banner, MREC, interstitials on the
// fixed or the timer scheme, rewarded and app-open ads). It decides whether and through which network an
// ad is shown, keeps the interstitial and app-open timers on the scaled game clock, runs the start-up
// sequence (internet, remote settings, consent, networks), and hands an ad's completion back to its
// caller. The game reaches it only through `Instance` and skips every call when there is none.
//
// Sections (AdsManager.cpp): creation and start-up; remote settings; banner and MREC; interstitials;
// rewarded; app-open; other operations.
#include "ads/AdNetworks.h"
#include "ads/AdsRemoteSettings.h"
#include "platform/Engine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class BannerWidth { Full = 0, Half = 1 };
enum class ScreenPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

class ConsentController;
class InternetPanelManager;
class FetchAdsRemoteSettings;

class AdsManager : public cw::Behaviour {
public:
    static constexpr const char* Version = "3.0.0";
    static constexpr const char* Release_Date = "June 07, 2024";

    AdsManager();
    ~AdsManager() override;

    static cw::Ref<AdsManager> Instance;

    bool SkipFirstAppopen = true;
    bool IsForFamily = false;
    bool TestAds = false;
    std::string AppID, BannerID, MrecID, InterstitialID, RewardedID, AppOpenID;
    std::string MediationSDKKey, MediationBanner, MediationInterstitial, MediationRewarded, MediationAppopen;
    cw::Color BannerBgColor = cw::Color(0, 0, 0, 1);
    BannerWidth BannerSize = BannerWidth::Full;
    ScreenPosition BannerPos = ScreenPosition::Bottom;
    ScreenPosition MrecPos = ScreenPosition::BottomLeft;
    bool BannerStatus = false;
    bool MrecStatus = false;
    bool AppOpenFirstTime = false;
    static std::vector<std::function<void()>> callBack_remoteValueFetch;

    // Raised by the adapters when an app-open ad closes; subscribers add and remove themselves by id.
    int addAppOpenComplete(std::function<void()> fn);
    void removeAppOpenComplete(int id);
    void raiseAppOpenComplete();

    std::function<void()> OnMediationBannerLoaded, OnMediationBannerFailed;
    std::function<void()> OnRewardComplete;
    std::function<void()> OnRewardCompleteOnInter;

    // --- remote settings ---
    // 0 nothing fetched in this run, 1 settings from the server applied, 2 the fetch failed.
    static int RemortValueFatched;
    // The settings in use (never none): loaded from "RemoteValues" on the first read of the run, or
    // created from the defaults and stored at once.
    static const AdsRemoteSettings& RemoteSettings();
    // Replaces and persists the settings (the fetcher).
    static void setRemoteSettings(const AdsRemoteSettings& settings);
    // Forgets the run's settings and fetch state (a new run; tests).
    static void resetRemoteSettings();

    // --- start-up ---
    void Initialize_AdNetworks();
    void SetAppOpenAutoShow(bool value);
    static void ApplyConsentSettings();
    bool initializedNetworks() const { return m_networksUp; }

    // --- banner and MREC ---
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void RepositionBanner(ScreenPosition pos, BannerWidth width);
    void HideAllBanners();
    void ResumeAllBanners();
    void ShowMREC(const std::string& pos);
    void HideMREC();
    void DestroyMREC();
    void RepositionMREC(ScreenPosition newPos);
    static const char* MediationBannerPos(ScreenPosition pos);

    // --- interstitials ---
    void ShowInterstitial(std::function<void()> onReward, const std::string& placementName);
    void ShowInterstitial_TIMER(std::function<void()> onReward, const std::string& placementName);
    void ShowInterstitials(std::function<void()> onReward, const std::string& placementName);
    void ExtendInterstitialTime();
    void ResetInterstitialTime();
    bool ReadyForNextInterstitial() const;
    bool HasInterstitial() const;
    bool HasInterstitialFixed() const;
    AdFormat InterstitialType() const;

    // --- rewarded ---
    void ShowRewarded(std::function<void()> UserReward, const std::string& placementName);
    bool HasRewarded() const;
    bool HasAnyRewarded() const;
    void InvokeReward();

    // --- app-open ---
    void ExtendAppOpenTime();
    // The application went to the background (false) or came back (true).
    void OnAppStateChanged(bool foreground);
    void ShowAppOpen();

    // --- other ---
    void VisitPrivacyPolicy();
    float Ram();
    static std::optional<std::string> GetAdvertisingID();

    // Adapters and timers (tests, bots).
    HouseAdNetwork* primaryNetwork() const { return PrimaryNetwork.get(); }
    HouseAdNetwork* mediationNetwork() const { return MediationNetwork.get(); }
    double interstitialTimer() const { return InterstitialTimer; }
    double appOpenTimer() const { return AppOpenTimer; }
    ConsentController* consent() const { return ConsentSettings.get(); }

protected:
    void onAwake() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    cw::Routine startUp();
    bool MediationShouldInitialize();
    void ReportAnalytics();
    void showInterstitialStep();
    double clock() const;
    void bindBannerCallbacks();
    void ExtendAdsTime();
    void keepBannerBand();

    bool Initialized = false;
    bool m_networksUp = false;
    bool m_isInstance = false;
    std::unique_ptr<AdNetworkPrimary> PrimaryNetwork;
    std::unique_ptr<AdNetworkMediation> MediationNetwork;
    std::unique_ptr<ConsentController> ConsentSettings;
    std::unique_ptr<InternetPanelManager> InternetPanel;
    std::unique_ptr<FetchAdsRemoteSettings> RemoteConfig;
    std::string PrivacyPolicy;
    bool BannerWasActive = false, MrecWasActive = false;
    static std::optional<AdsRemoteSettings> m_Remote;
    double InterstitialTimer = 0;
    double AppOpenTimer = 0;
    int NextAppOpenDelay = 1;
    float RamSize = -1;
    bool m_wasInBackground = false;
    std::vector<std::pair<int, std::function<void()>>> m_appOpenComplete;
    int m_nextSubscription = 1;
};
