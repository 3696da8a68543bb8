// The ad facade. Sections: 1. creation and start-up; 2. remote settings; 3. banner and MREC;
// 4. interstitials; 5. rewarded; 6. app-open; 7. other operations.
#include "ads/AdsManager.h"

#include "ads/AdPackageServices.h"
#include "ads/AdsConfig.h"
#include "ads/MonetizationLogger.h"
#include "ads/ThreadDispatcher.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"

#include <cmath>

using namespace cw;

Ref<AdsManager> AdsManager::Instance;
std::vector<std::function<void()>> AdsManager::callBack_remoteValueFetch;

// --- 1. creation and start-up ------------------------------------------------------------------

AdsManager::AdsManager() = default;
AdsManager::~AdsManager() = default;

// The first instance to wake takes Instance and stays across scene loads. A later one destroys its
// own object and keeps m_isInstance false, so its onStart, onUpdate and onDestroy return at once
// and leave the shared screen, camera and dispatcher state alone.
void AdsManager::onAwake() {
    if (Instance) {
        engine().destroy(gameObject());
        return;
    }
    Instance = this;
    m_isInstance = true;
    gameObject()->markDontDestroyOnLoad();
    const AdsConfig& config = AdsConfig::current();
    // Either source can switch these flags on and neither can switch them off: false on the
    // component and true in the configuration gives true.
    IsForFamily = IsForFamily || config.IsForFamily;
    TestAds = TestAds || config.TestAds;
    PrivacyPolicy = config.privacyPolicy;
    // Each network's SDK decides fill on its own fixed-seed generator: the game's random sequence is not
    // touched, and every run with the same profile sees the same fill.
    const uint64_t seed = 0x5eedad5;
    PrimaryNetwork = std::make_unique<AdNetworkPrimary>(config.primary, seed);
    // The mediation seed is derived from the primary one but differs from it, so the two networks
    // do not draw the same sequence of fills and failures.
    MediationNetwork = std::make_unique<AdNetworkMediation>(config.mediation, seed * 31 + 7);
    ConsentSettings = std::make_unique<ConsentController>();
    InternetPanel = std::make_unique<InternetPanelManager>();
    RemoteConfig = std::make_unique<FetchAdsRemoteSettings>();
    ThreadDispatcher::Initialize();
    if (engine().prefs().getInt(keys::kUseLogs) == 1) logInfo("Ads v" + std::string(Version) + " logs on");
}

void AdsManager::onStart() {
    if (!m_isInstance) return;
    engine().services().setScreenSleepAllowed(false);
    engine().setTargetFrameRate(60);
    ThreadDispatcher::Initialize();
}

void AdsManager::onUpdate() {
    if (!m_isInstance) return;
    // The networks run on real time, so their loads and callbacks go on while the game clock is
    // slowed. They are ticked before keepBannerBand, so a banner that appears or goes away in this
    // tick is laid out in the same frame.
    const double real = engine().time().realTime;
    if (PrimaryNetwork) PrimaryNetwork->tick(real);
    if (MediationNetwork) MediationNetwork->tick(real);
    if (InternetPanel) InternetPanel->update(engine().time().unscaledDeltaTime);
    keepBannerBand();
    const bool background = engine().time().inBackground;
    // Only the change from background to foreground counts: frames with the flag true, true, false
    // lead to one call, on the third frame.
    if (m_wasInBackground && !background) OnAppStateChanged(true);
    m_wasInBackground = background;
}

// While a banner shows, the camera keeps the bottom of the screen for it and the whole game (playfield
// and canvases) is laid out above; the strip fills that band.
void AdsManager::keepBannerBand() {
    Camera& camera = engine().camera();
    // This asks the networks what is on screen. BannerStatus would not do, because it records that
    // a banner was asked for and can be true while none has loaded.
    const bool shown = (PrimaryNetwork && PrimaryNetwork->bannerShown()) ||
                       (MediationNetwork && MediationNetwork->bannerShown());
    // Written on every frame, so the band falls back to 0 on the first frame without a banner and
    // no hide path has to reset it.
    camera.setBottomBand(shown ? HouseAdNetwork::kBannerBand : 0.0f);
    if (PrimaryNetwork) PrimaryNetwork->layoutBanner(camera);
    if (MediationNetwork) MediationNetwork->layoutBanner(camera);
}

void AdsManager::onDestroy() {
    if (!m_isInstance) return;
    // The camera outlives this object and onUpdate will not run again, so the reserved band has to
    // be given back here.
    engine().camera().setBottomBand(0);
    // The networks' SDK threads stop before anything they could post to goes away.
    PrimaryNetwork.reset();
    MediationNetwork.reset();
    ThreadDispatcher::Shutdown();
    if (Instance.get() == this) Instance.reset();
}

// Both ad timers compare against this scaled clock, so they slow down with the game: at a time
// scale of 0.01 a delay of 30 lasts 3000 real seconds.
double AdsManager::clock() const {
    return engine().time().time;
}

// Runs the start-up once per instance. The flag is set before the routine starts, so a second call
// is refused even while the first is still waiting for the internet or for consent.
void AdsManager::Initialize_AdNetworks() {
    if (Initialized) {
        MonetizationLogger::LogError("Ads v" + std::string(Version) + " already Initialized");
        return;
    }
    Initialized = true;
    InternetPanel->Initialize();
    startRoutine(startUp());
    MonetizationLogger::Log("Initializing Ads v" + std::string(Version));
}

// Waits are in real time: the game may run at 0.01 meanwhile.
Routine AdsManager::startUp() {
    // There is no limit on this wait. Offline, nothing below runs, the networks stay uninitialized
    // and initializedNetworks() stays false.
    while (!internetAvailable())
        co_await waitRealSeconds(1);
    RemoteConfig->Initialize();
    CloudServicesManager::Initialize();
    // The consent answer may arrive after this object is gone, so the callback holds a Ref and
    // tests it before use.
    Ref<AdsManager> self(this);
    ConsentSettings->GatherConsent(TestAds, IsForFamily, [self](std::optional<std::string> error) {
        if (!self) return;
        if (error)
            MonetizationLogger::LogError(*error);
        else
            MonetizationLogger::Log("Consent is gathered with status : " +
                                    self->ConsentSettings->consentStatus());
    });
    // Only CanInitializeAds ends this wait. An error handed to the callback above is logged and
    // does not decide whether start-up goes on.
    while (!ConsentSettings->CanInitializeAds())
        co_await waitRealSeconds(0.1f);
    // The consent flags must be passed on before either network initializes, so this stays between
    // the consent wait and the first Initialize.
    ApplyConsentSettings();
    co_await waitRealSeconds(1);
    PrimaryNetwork->Initialize();
    co_await waitRealSeconds(1);
    if (MediationShouldInitialize()) {
        MediationNetwork->Initialize();
        co_await waitRealSeconds(1);
    }
    ReportAnalytics();
    // The timer schemes count from the end of start-up: with a delay of 30, the first timed
    // interstitial can come only after 30 seconds of game time from here.
    ExtendInterstitialTime();
    m_networksUp = true;
}

// Decides by device memory and, when the answer is yes, also connects the banner callbacks. With
// ShowMediationOn2GB off, 2048 MB is refused and 2049 MB is accepted. After a refusal the
// callbacks stay unset and ShowBanner falls back on the primary network.
bool AdsManager::MediationShouldInitialize() {
    if (engine().services().deviceMemoryMb() <= 2048 && !RemoteSettings().ShowMediationOn2GB) return false;
    bindBannerCallbacks();
    return true;
}

// Keeps one network's banner on screen at a time. When mediation loads, the primary banner is
// hidden and mediation takes over; when mediation fails, the primary banner comes back.
void AdsManager::bindBannerCallbacks() {
    Ref<AdsManager> self(this);
    OnMediationBannerLoaded = [self] {
        if (!self) return;
        self->PrimaryNetwork->HideBanner();
        // BannerStatus is read when the callback runs, not when the load began, so a HideBanner
        // call made during the load still wins.
        if (self->BannerStatus)
            self->MediationNetwork->ShowBanner();
        else
            self->MediationNetwork->HideBanner();
    };
    OnMediationBannerFailed = [self] {
        if (!self) return;
        self->MediationNetwork->HideBanner();
        if (self->BannerStatus)
            self->PrimaryNetwork->ShowBanner();
        else
            self->PrimaryNetwork->HideBanner();
    };
}

void AdsManager::ApplyConsentSettings() {
    const bool eea = ConsentController::isEurArea, personalized = ConsentController::isPersonalized;
    // The attribution partner's Digital Markets Act signals.
    MonetizationLogger::Log(std::string("partner sharing: eea=") + (eea ? "1" : "0") +
                            " ad_personalization=" + (personalized ? "1" : "0") +
                            " ad_user_data=" + (personalized ? "1" : "0"));
    CloudServicesManager::UpdateConsentStatus();
    MonetizationLogger::Log("Applying Consent Settings.");
}

void AdsManager::ReportAnalytics() {
    const bool personalized = ConsentController::isPersonalized;
    MonetizationLogger::Log(std::string("isPersonalized = ") + (personalized ? "True" : "False") +
                            ", isEurArea = " + (ConsentController::isEurArea ? "True" : "False"));
    AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras,
                                        {"Monetization", "PersonalizedAds", personalized ? "True" : "False",
                                         ConsentSettings->consentStatus()});
    Preferences& prefs = engine().prefs();
    const std::string version = engine().services().version();
    // The stored app version is compared with the running one, so the event goes out after a
    // version change and then not again until the next. The value reported is the ad package's
    // Version, not the app's.
    if (prefs.getString(keys::kAppVersion, "") != version) {
        prefs.setString(keys::kAppVersion, version);
        AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras, {"Monetization", "Version", Version});
    }
}

int AdsManager::RemortValueFatched = 0;
std::optional<AdsRemoteSettings> AdsManager::m_Remote;

// --- 2. remote settings ---------------------------------------------------------------------------

const AdsRemoteSettings& AdsManager::RemoteSettings() {
    // Later reads return the same record. The reference points into m_Remote: setRemoteSettings
    // changes the values behind it and resetRemoteSettings ends its life, so read the fields and
    // do not keep it.
    if (m_Remote) return *m_Remote;
    Preferences& prefs = Engine::current().prefs();
    std::string text;
    if (prefs.hasKey(keys::kRemoteValues)) {
        text = prefs.getString(keys::kRemoteValues);
        std::string error;
        m_Remote = AdsRemoteSettings::fromJson(text, &error);
        if (!m_Remote) {
            // A damaged stored text: run on the defaults and store them, so the next run starts clean.
            logWarning("stored RemoteValues are unreadable (" + error + "); using the defaults");
            m_Remote = AdsRemoteSettings{};
            text = m_Remote->toJson();
            prefs.setString(keys::kRemoteValues, text);
        }
    } else {
        m_Remote = AdsRemoteSettings{};
        text = m_Remote->toJson();
        prefs.setString(keys::kRemoteValues, text);
    }
    MonetizationLogger::Log("Local RemoteValues : " + text);
    return *m_Remote;
}

// Memory and preferences change together, so the new values apply at once and also on the next
// launch. An interstitial timer already running keeps its old end; a new delay counts from the
// next ExtendInterstitialTime.
void AdsManager::setRemoteSettings(const AdsRemoteSettings& settings) {
    m_Remote = settings;
    const std::string text = settings.toJson();
    Engine::current().prefs().setString(keys::kRemoteValues, text);
    RemortValueFatched = 1;
    MonetizationLogger::Log("Cloud RemoteValues : " + text);
}

// The stored text in the preferences is left in place, so the next RemoteSettings() call loads it
// again.
void AdsManager::resetRemoteSettings() {
    m_Remote.reset();
    RemortValueFatched = 0;
    RemoteExperiments::reset();
}

// --- 3. banner and MREC ------------------------------------------------------------------------

void AdsManager::ShowBanner() {
    // Only the value 1 lets the call go on. With any other value the request is not even noted in
    // BannerStatus, so a later load callback will not show a banner either.
    if (RemoteSettings().AdsOff != 1) return;
    BannerStatus = true;
    // With 0, mediation is preferred and the primary network fills in. With any other value, only
    // the primary network is used here.
    if (RemoteSettings().BannerZeroMeanxMax == 0) {
        if (MediationNetwork->bannerCreated() && MediationNetwork->bannerLoaded()) {
            MediationNetwork->ShowBanner();
            return;
        }
        if (!MediationNetwork->bannerCreated() && MediationNetwork->initialized())
            MediationNetwork->InitializeBannerAds();
        // The primary banner stands in while mediation has nothing loaded; OnMediationBannerLoaded
        // swaps them later.
        PrimaryNetwork->ShowBanner();
        return;
    }
    if (PrimaryNetwork->bannerLoaded())
        PrimaryNetwork->ShowBanner();
    else
        PrimaryNetwork->InitializeBannerAds();
}

// Clears the request as well as hiding the strips. If BannerStatus stayed true, a mediation load
// finishing later would bring the banner back.
void AdsManager::HideBanner() {
    BannerStatus = false;
    MediationNetwork->HideBanner();
    PrimaryNetwork->HideBanner();
}

void AdsManager::DestroyBanner() {
    BannerStatus = false;
    MediationNetwork->DestroyBanner();
    PrimaryNetwork->DestroyBanner();
}

// The same place and width return early, so a repeated call does not throw away a loaded banner. A
// real change destroys the banners of both networks and leaves BannerStatus as it was.
void AdsManager::RepositionBanner(ScreenPosition pos, BannerWidth width) {
    if (pos == BannerPos && width == BannerSize) return;
    BannerPos = pos;
    BannerSize = width;
    MediationNetwork->DestroyBanner();
    PrimaryNetwork->DestroyBanner();
}

void AdsManager::HideAllBanners() {
    // The states are saved first because HideBanner and HideMREC clear them; in the other order
    // false would be saved.
    BannerWasActive = BannerStatus;
    MrecWasActive = MrecStatus;
    HideBanner();
    HideMREC();
}

void AdsManager::ResumeAllBanners() {
    // Going through ShowBanner checks AdsOff and picks the network afresh, since either may have
    // changed while the banner was hidden.
    if (BannerWasActive) ShowBanner();
}

const char* AdsManager::MediationBannerPos(ScreenPosition pos) {
    switch (pos) {
    case ScreenPosition::Top:
        return "TopCenter";
    case ScreenPosition::TopLeft:
        return "TopLeft";
    case ScreenPosition::TopRight:
        return "TopRight";
    case ScreenPosition::BottomLeft:
        return "BottomLeft";
    case ScreenPosition::BottomRight:
        return "BottomRight";
    case ScreenPosition::Center:
        return "Centered";
    // Bottom has no case of its own and ends here, as would a value outside the enum, so the
    // result is never null.
    default:
        break;
    }
    return "BottomCenter";
}

void AdsManager::ShowMREC(const std::string& pos) {
    if (RemoteSettings().AdsOff != 1) return;
    MrecStatus = true;
    PrimaryNetwork->ShowMREC(pos);
}

void AdsManager::HideMREC() {
    if (RemoteSettings().AdsOff != 1) return;
    MrecStatus = false;
    PrimaryNetwork->HideMREC();
}

void AdsManager::DestroyMREC() {
    MrecStatus = false;
    PrimaryNetwork->DestroyMREC();
}

void AdsManager::RepositionMREC(ScreenPosition newPos) {
    if (newPos == MrecPos) return;
    MrecPos = newPos;
    DestroyMREC();
}

// --- 4. interstitials --------------------------------------------------------------------------

void AdsManager::ShowInterstitial(std::function<void()> onReward, const std::string& placementName) {
    AnalyticsManager::PlacementName = placementName;
    OnRewardComplete = std::move(onReward);
    // Zero passes the check in showInterstitialStep as soon as the game clock is above 0.
    InterstitialTimer = 0; // the fixed scheme: never blocked by the timer
    showInterstitialStep();
}

// Unlike ShowInterstitial, this leaves the timer alone, so a request made within the delay shows
// nothing. The callback and the placement name have been replaced by then all the same.
void AdsManager::ShowInterstitial_TIMER(std::function<void()> onReward, const std::string& placementName) {
    AnalyticsManager::PlacementName = placementName;
    OnRewardComplete = std::move(onReward);
    showInterstitialStep();
}

void AdsManager::ShowInterstitials(std::function<void()> onReward, const std::string& placementName) {
    AnalyticsManager::PlacementName = placementName;
    // The callback goes into its own slot and the other is cleared, so InterstitialType reports
    // Interstitial instead of RewardedInt. InvokeReward runs whichever slot is filled.
    OnRewardCompleteOnInter = std::move(onReward);
    OnRewardComplete = nullptr;
    showInterstitialStep();
}

// Nothing shown leaves the stored callback pending.
void AdsManager::showInterstitialStep() {
    // The comparison is strict: with the timer at 130, a clock of 130 still returns and 130.1 goes
    // on.
    if (!(clock() > InterstitialTimer)) return;
    HouseAdNetwork* network = nullptr;
    if (MediationNetwork->HasInterstitial(true))
        network = MediationNetwork.get();
    else if (PrimaryNetwork->HasInterstitial(true))
        network = PrimaryNetwork.get();
    if (!network) return;
    // The timers move only once a network has an ad, so a try without one costs no waiting time.
    // The app-open timer moves too, which keeps an app-open ad from following this one at once: at
    // clock 100 and a delay of 1 it becomes 101.
    AppOpenTimer = clock() + NextAppOpenDelay;
    ExtendInterstitialTime();
    network->ShowInterstitial();
}

void AdsManager::ExtendInterstitialTime() {
    InterstitialTimer = clock() + RemoteSettings().NextInterstitialDelay;
}

void AdsManager::ResetInterstitialTime() {
    InterstitialTimer = 0;
}

bool AdsManager::ReadyForNextInterstitial() const {
    return clock() > InterstitialTimer;
}

bool AdsManager::HasInterstitial() const {
    return HasInterstitialFixed() && ReadyForNextInterstitial();
}

// Leaves the timer out, which suits the fixed scheme, where ShowInterstitial resets it.
// HasInterstitial adds the timer check for the timed scheme.
bool AdsManager::HasInterstitialFixed() const {
    return MediationNetwork->HasInterstitial(false) || PrimaryNetwork->HasInterstitial(false);
}

// The type follows from which callback slot is filled, so it has to be read before InvokeReward
// empties both.
AdFormat AdsManager::InterstitialType() const {
    return OnRewardComplete ? AdFormat::RewardedInt : AdFormat::Interstitial;
}

// --- 5. rewarded -------------------------------------------------------------------------------

void AdsManager::ShowRewarded(std::function<void()> UserReward, const std::string& placementName) {
    // Checked before anything is stored, so an offline tap leaves the earlier callback and
    // placement name untouched.
    if (!internetAvailable()) {
        MobileToast::Show("Sorry, No Internet Connection!", true);
        return;
    }
    OnRewardComplete = std::move(UserReward);
    AnalyticsManager::PlacementName = placementName;
    HouseAdNetwork* network = nullptr;
    if (MediationNetwork->HasRewarded(true))
        network = MediationNetwork.get();
    else if (PrimaryNetwork->HasRewarded(true))
        network = PrimaryNetwork.get();
    if (!network) return;
    AppOpenTimer = clock() + NextAppOpenDelay;
    ExtendInterstitialTime();
    network->ShowRewardedAd();
}

bool AdsManager::HasRewarded() const {
    return MediationNetwork->HasRewarded(false) || PrimaryNetwork->HasRewarded(false);
}

// Wider than HasRewarded: a mediation interstitial counts as well, while a primary one does not.
bool AdsManager::HasAnyRewarded() const {
    return MediationNetwork->HasRewarded(false) || MediationNetwork->HasInterstitial(false) ||
           PrimaryNetwork->HasRewarded(false);
}

void AdsManager::InvokeReward() {
    // Both slots are emptied before either callback runs. A callback may then start another ad and
    // store a new callback without losing it, and neither runs twice. The slots are set to null
    // explicitly because a moved-from std::function has no guaranteed state.
    auto reward = std::move(OnRewardComplete);
    auto inter = std::move(OnRewardCompleteOnInter);
    OnRewardComplete = nullptr;
    OnRewardCompleteOnInter = nullptr;
    if (reward) reward();
    if (inter) inter();
}

// --- 6. app-open -------------------------------------------------------------------------------

int AdsManager::addAppOpenComplete(std::function<void()> fn) {
    // Ids count up from 1 and are not reused by this object, so removing with an old id does
    // nothing.
    m_appOpenComplete.emplace_back(m_nextSubscription, std::move(fn));
    return m_nextSubscription++;
}

void AdsManager::removeAppOpenComplete(int id) {
    for (auto it = m_appOpenComplete.begin(); it != m_appOpenComplete.end(); ++it)
        if (it->first == id) {
            m_appOpenComplete.erase(it);
            return;
        }
}

// Runs over a copy of the list, so a subscriber removed during the round is still called in it,
// and one added during the round is first called in the next.
void AdsManager::raiseAppOpenComplete() {
    const auto subscribers = m_appOpenComplete; // a subscriber may remove itself
    for (const auto& [id, fn] : subscribers)
        if (fn) fn();
}

void AdsManager::SetAppOpenAutoShow(bool value) {
    Preferences& prefs = engine().prefs();
    // On the first launch with SkipFirstAppopen set, the value is ignored. The key is written at
    // once, so a second call already counts as a later launch, even within the same run.
    const bool firstLaunch = !prefs.hasKey(keys::kFirstLaunch);
    if (firstLaunch) prefs.setInt(keys::kFirstLaunch, 1);
    if (!firstLaunch || !SkipFirstAppopen) PrimaryNetwork->showAppOpenOnLoad = value;
}

void AdsManager::OnAppStateChanged(bool foreground) {
    if (!foreground) return;
    Ref<AdsManager> self(this);
    ThreadDispatcher::Enqueue([self] {
        if (self) self->ShowAppOpen();
    });
}

void AdsManager::ShowAppOpen() {
    if (IsForFamily) return;
    if (!(clock() > AppOpenTimer)) return;
    // The timer moves before the network is asked, so a try counts against the delay even if no ad
    // appears.
    AppOpenTimer = clock() + NextAppOpenDelay;
    PrimaryNetwork->ShowAppOpen();
}

void AdsManager::ExtendAppOpenTime() {
    AppOpenTimer = clock() + NextAppOpenDelay;
}

void AdsManager::ExtendAdsTime() {
    ExtendAppOpenTime();
    ExtendInterstitialTime();
}

// --- 7. other operations -----------------------------------------------------------------------

void AdsManager::VisitPrivacyPolicy() {
    if (PrivacyPolicy.empty()) {
        MobileToast::Show("PrivacyPolicy is missing!", false);
        return;
    }
    engine().services().openUrl(PrivacyPolicy);
}

float AdsManager::Ram() {
    // -1 marks a size not yet worked out, so the device is asked only once.
    if (RamSize != -1) return RamSize;
    // Dividing by 102.4 gives tenths of a gigabyte, which are rounded up: 3000 MB is about 29.3,
    // becomes 30 and returns 3.0.
    RamSize = std::ceil(float(engine().services().deviceMemoryMb()) / 102.4f) / 10.0f;
    return RamSize;
}

// No native device class here: there is no advertising identifier to give.
std::optional<std::string> AdsManager::GetAdvertisingID() {
    return std::nullopt;
}
