// House-ad network adapters. Sections: 1. SDK events to the main thread; 2. loading; 3. full-screen ads;
// 4. banner and MREC; 5. the creative on screen.
#include "ads/AdNetworks.h"

#include "ads/AdsManager.h"
#include "ads/MonetizationLogger.h"
#include "ads/ThreadDispatcher.h"
#include "platform/Camera.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"

#include <cmath>

using namespace cw;

namespace {
constexpr int kOverlayOrder = 50; // above the persistent canvas (10) and the coin fly (20)
// One slot for all networks: while it is filled, no network opens another full-screen ad.
Ref<HouseAdView> g_fullScreen;    // a handle: reads as none once the view is gone

GameObject* rectIn(Engine& e, GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
    GameObject* o = e.createRect(name, parent);
    o->setSizeDelta(size);
    o->setAnchoredPosition(pos);
    return o;
}

Image* imageIn(Engine& e, GameObject* parent, const char* name, const char* sprite, Vec2 pos, Vec2 size) {
    auto* img = rectIn(e, parent, name, pos, size)->addComponent<Image>();
    if (sprite) img->sprite = sprite; // none: a plain coloured rect
    return img;
}

// Screen positions of the primary network, by name, for a rect of `size` on the 1080 x 1920 canvas.
const char* formatName(AdFormat f) {
    switch (f) {
    case AdFormat::Rewarded:
        return "Rewarded";
    case AdFormat::AppOpen:
        return "AppOpen";
    case AdFormat::Banner:
        return "Banner";
    case AdFormat::MREC:
        return "MREC";
    default:
        return "Interstitial";
    }
}

// The networks' own impression reports, on the game clock like every event.
void reportAd(const char* what, AdFormat f, const std::string& network) {
    AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras, {"Monetization", what, formatName(f), network,
                                                                AnalyticsManager::PlacementName});
}

// A full-screen creative covers the whole screen, the band below the reference area included.
void coverScreen(GameObject* ad, const Camera& camera) {
    // The camera measures in world units and the rect in canvas units, hence the factor on both
    // size and centre.
    const float k = Canvas::kUnitsPerWorldUnit;
    const Vec2 centre = camera.center(), half = camera.halfExtents();
    ad->setSizeDelta(Vec2{half.x * 2 * k, half.y * 2 * k});
    ad->setAnchoredPosition(Vec2{centre.x * k, centre.y * k});
}

// Returns the rect's centre, measured from the middle of the canvas, with a margin of 40 units
// above and below and 20 at the sides. A 600 x 500 rect at "TopRight" lands on x = 540 - 300 - 20
// = 220 and y = 960 - 250 - 40 = 670. An unknown name falls to the bottom centre.
Vec2 placeAt(const std::string& pos, Vec2 size) {
    const float top = 960 - size.y / 2 - 40, bottom = -960 + size.y / 2 + 40;
    const float left = -540 + size.x / 2 + 20, right = 540 - size.x / 2 - 20;
    if (pos == "Top") return {0, top};
    if (pos == "TopLeft") return {left, top};
    if (pos == "TopRight") return {right, top};
    if (pos == "BottomLeft") return {left, bottom};
    if (pos == "BottomRight") return {right, bottom};
    if (pos == "Center") return {0, 0};
    return {0, bottom};
}
} // namespace

HouseAdView* HouseAdNetwork::fullScreenAd() {
    return g_fullScreen.get();
}

// m_alive is a shared cell that holds this network's address. Queued functions and open views keep
// the cell, not the network, and can so find out that the network is gone.
HouseAdNetwork::HouseAdNetwork(std::string name, AdNetworkProfile profile, uint64_t seed)
    : m_name(std::move(name)), m_sdk(std::make_unique<HouseAdSdk>(profile, seed)),
      m_alive(std::make_shared<HouseAdNetwork*>(this)) {}

// The cell is emptied first, which turns functions still waiting in the dispatcher into no-ops.
// The SDK goes next, while the other members still exist, because its callbacks hold a plain
// pointer to this network.
HouseAdNetwork::~HouseAdNetwork() {
    *m_alive = nullptr;
    m_sdk.reset(); // joins the SDK thread: no event runs after this
    if (Engine::hasCurrent() && m_overlay) Engine::current().destroy(m_overlay.get());
}

// --- 1. SDK events to the main thread ----------------------------------------------------------

void HouseAdNetwork::toMain(std::function<void(HouseAdNetwork&)> fn) {
    // The cell is copied into the queued function and read only when that function runs, so a
    // network destroyed in between is skipped.
    std::shared_ptr<HouseAdNetwork*> alive = m_alive;
    ThreadDispatcher::Enqueue([alive, fn = std::move(fn)] {
        if (HouseAdNetwork* self = *alive) fn(*self);
    });
}

// --- 2. loading --------------------------------------------------------------------------------

void HouseAdNetwork::Initialize() {
    if (m_initialized) return;
    // Set before the requests below, since request() turns everything down until then. Banner and
    // MREC are not loaded here; they wait for their first show.
    m_initialized = true;
    MonetizationLogger::Log("house ads: " + m_name + " network initialised");
    request(AdFormat::Interstitial);
    request(AdFormat::Rewarded);
    if (servesAppOpen()) request(AdFormat::AppOpen);
}

// Returns a reference because request() reads the flag and onLoaded() writes it through the same
// lookup. Interstitial is the default case.
bool& HouseAdNetwork::readyFlag(AdFormat f) {
    switch (f) {
    case AdFormat::Rewarded:
        return m_rewardedReady;
    case AdFormat::AppOpen:
        return m_appOpenReady;
    case AdFormat::Banner:
        return m_bannerLoaded;
    case AdFormat::MREC:
        return m_mrecLoaded;
    default:
        return m_interstitialReady;
    }
}

// True from request() until onLoaded() has the answer, whether the load was filled or not.
bool& HouseAdNetwork::loadingFlag(AdFormat f) {
    switch (f) {
    case AdFormat::Rewarded:
        return m_rewardedLoading;
    case AdFormat::AppOpen:
        return m_appOpenLoading;
    case AdFormat::Banner:
        return m_bannerLoading;
    case AdFormat::MREC:
        return m_mrecLoading;
    default:
        return m_interstitialLoading;
    }
}

void HouseAdNetwork::request(AdFormat format) {
    // Allows one load per format at a time and none while an ad of that format is waiting, so
    // callers may ask as often as they like.
    if (!m_initialized || readyFlag(format) || loadingFlag(format)) return;
    loadingFlag(format) = true;
    std::shared_ptr<HouseAdNetwork*> alive = m_alive;
    // Runs on the SDK thread, where the plain pointer holds because the destructor joins that
    // thread before the network goes.
    m_sdk->load(format, [this, alive, format](bool filled, const std::string& error) {
        // SDK thread: only post.
        toMain([format, filled, error](HouseAdNetwork& n) { n.onLoaded(format, filled, error); });
    });
}

void HouseAdNetwork::onLoaded(AdFormat format, bool filled, const std::string& error) {
    // Both flags are settled before anything is shown, as ShowBanner() and ShowMREC() test them.
    // After a failure both are false, which lets the next request() through; no retry starts from
    // here.
    loadingFlag(format) = false;
    readyFlag(format) = filled;
    if (!filled) MonetizationLogger::Log("house ads: " + m_name + " load failed: " + error);
    AdsManager* ads = AdsManager::Instance.get();
    switch (format) {
    case AdFormat::Banner:
        // Completes a ShowBanner() that came before the creative was there. If HideBanner() was
        // called meanwhile, the banner stays loaded but out of sight.
        if (filled && m_bannerWanted) ShowBanner();
        // Only a network other than the primary one reports its banner result to the manager, and
        // only to callbacks that are set.
        if (this != (ads ? ads->primaryNetwork() : nullptr) && ads) {
            if (filled && ads->OnMediationBannerLoaded) ads->OnMediationBannerLoaded();
            if (!filled && ads->OnMediationBannerFailed) ads->OnMediationBannerFailed();
        }
        break;
    case AdFormat::MREC:
        // Uses the position of the latest ShowMREC(), which may have changed while the load was
        // running.
        if (filled && m_mrecWanted) ShowMREC(m_mrecPos);
        break;
    case AdFormat::AppOpen:
        // The cast gives null for the other networks, so the show-on-load applies to the primary
        // one alone.
        if (auto* primary = dynamic_cast<AdNetworkPrimary*>(this);
            filled && primary && primary->showAppOpenOnLoad) {
            primary->showAppOpenOnLoad = false; // the show-on-load is for the launch only
            if (ads) ads->ShowAppOpen();
        }
        break;
    default:
        break;
    }
}

bool HouseAdNetwork::HasInterstitial(bool doRequest) {
    // The request is answered later through the dispatcher, so a call that starts a load still
    // returns false.
    if (!m_interstitialReady && doRequest) request(AdFormat::Interstitial);
    return m_interstitialReady;
}

bool HouseAdNetwork::HasRewarded(bool doRequest) {
    if (!m_rewardedReady && doRequest) request(AdFormat::Rewarded);
    return m_rewardedReady;
}

// --- 3. full-screen ads ------------------------------------------------------------------------

void HouseAdNetwork::ShowInterstitial() {
    // Checked before the flag is cleared: an ad refused because another is on screen stays ready.
    // Once shown it is used up, and onFullScreenClosed() asks for the next.
    if (!m_interstitialReady || g_fullScreen) return;
    m_interstitialReady = false;
    showFullScreen(AdFormat::Interstitial);
}

void HouseAdNetwork::ShowRewardedAd() {
    if (!m_rewardedReady || g_fullScreen) return;
    m_rewardedReady = false;
    showFullScreen(AdFormat::Rewarded);
}

void HouseAdNetwork::ShowAppOpen() {
    if (!m_appOpenReady || g_fullScreen) return;
    // Goes on only if the AdsOff setting is exactly 1; with any other value the ad stays loaded
    // and unshown.
    if (AdsManager::RemoteSettings().AdsOff != 1) return;
    m_appOpenReady = false;
    showFullScreen(AdFormat::AppOpen);
}

// Built on first use and kept across scene loads, one per network. The scale undoes the
// canvas-to-world factor, so children are placed in canvas units. Because m_overlay is a handle, a
// destroyed overlay is simply built again.
GameObject* HouseAdNetwork::overlay() {
    if (m_overlay) return m_overlay.get();
    Engine& e = Engine::current();
    GameObject* root = e.createRect("houseAds_" + m_name);
    root->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
    root->setLocalScale(1.0f / Canvas::kUnitsPerWorldUnit);
    root->addComponent<Canvas>()->sortingOrder = kOverlayOrder;
    root->markDontDestroyOnLoad();
    m_overlay = root;
    return root;
}

// Builds the view under the overlay, takes the full-screen slot and then raises the opened event.
// The caller has already checked that the ad is ready and the slot free.
void HouseAdNetwork::showFullScreen(AdFormat format) {
    Engine& e = Engine::current();
    GameObject* ad = e.createRect(format == AdFormat::Rewarded  ? "houseAd_rewarded"
                                  : format == AdFormat::AppOpen ? "houseAd_appOpen"
                                                                : "houseAd_interstitial",
                                  overlay());
    coverScreen(ad, e.camera());
    // The dimmer takes every press: nothing under a full-screen ad reacts.
    auto* dim = ad->addComponent<Image>();
    dim->color = Color(0.02f, 0.07f, 0.13f, 0.92f);
    auto* view = ad->addComponent<HouseAdView>();
    view->format = format;
    // The view gets the shared cell, so it can outlive the network and then finds null in it.
    view->m_network = m_alive;

    GameObject* card = imageIn(e, ad, "card", "ad_house_card", {0, 0}, {900, 1400})->gameObject();
    card->setLocalScale(0.6f);
    // Grows the card from 0.6 to full size on unscaled time, so it also plays while the game's
    // time is stopped.
    tween::scale(card, 1, 0.35f).ease(Ease::OutBack).unscaled();
    GameObject* close = imageIn(e, card, "closeBtn", "btn_close", {400, 650}, {110, 110})->gameObject();
    auto* btn = close->addComponent<Button>();
    // The listener holds a handle, so a press that arrives after the view is gone does nothing.
    Ref<HouseAdView> self(view);
    btn->addListener([self] {
        if (self) self->close();
    });
    view->closeButton = btn;
    if (format == AdFormat::Rewarded) {
        Image* ring = imageIn(e, card, "countdownRing", "ad_timer_ring", {-370, 620}, {150, 150});
        ring->raycastTarget = false;
        ring->type = ImageType::Filled;
        ring->fillMethod = FillMethod::Radial360;
        ring->fillOrigin = 2;
        view->countdownRing = ring;
        auto* t = rectIn(e, ring->gameObject(), "countdown", {0, 0}, {150, 150})->addComponent<Text>();
        t->fontSize = 64;
        t->bold = true;
        t->color = Color::white();
        t->outline = Color::rgb(0x12344d);
        t->text = std::to_string(int(kRewardedSeconds));
        view->countdown = t;
        // A rewarded ad can be left at any time; only watching to the end pays.
    } else {
        // HouseAdView::onUpdate() turns it on once the delay for the format has passed.
        close->setActive(false); // appears after a few seconds
    }
    // Taken here and not in the opened event, which comes later through the dispatcher; a second
    // show call before that event is already refused.
    g_fullScreen = view;
    const AdFormat f = format;
    std::shared_ptr<HouseAdNetwork*> alive = m_alive;
    // Events take the same road as load results: raised on the SDK, posted by toMain(), handled on
    // the main thread.
    m_sdk->raise([this, f] { toMain([f](HouseAdNetwork& n) { n.onFullScreenOpened(f); }); });
}

void HouseAdNetwork::onFullScreenOpened(AdFormat format) {
    reportAd("AdShown", format, m_name);
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) return;
    // An app-open ad clears both banner and MREC away, an interstitial only the MREC, a rewarded
    // ad neither.
    if (format == AdFormat::AppOpen) {
        ads->HideBanner();
        ads->HideMREC();
    } else if (format == AdFormat::Interstitial) {
        ads->HideMREC();
    }
}

// Comes from the countdown and not from closing, so a rewarded ad left early never gets here.
void HouseAdNetwork::onRewardEarned() {
    reportAd("RewardEarned", AdFormat::Rewarded, m_name);
    if (AdsManager* ads = AdsManager::Instance.get()) ads->InvokeReward();
}

void HouseAdNetwork::onFullScreenClosed(AdFormat format) {
    AdsManager* ads = AdsManager::Instance.get();
    if (format == AdFormat::AppOpen) {
        if (ads) {
            // Brings back the banner that opening the ad had hidden. The MREC is not shown again
            // from here.
            ads->ShowBanner();
            ads->raiseAppOpenComplete();
        }
        request(AdFormat::AppOpen);
        return;
    }
    // Closing an interstitial runs the manager's reward call as well. A rewarded ad had its own in
    // onRewardEarned(), so it is left out here.
    if (format == AdFormat::Interstitial && ads) ads->InvokeReward();
    // Can load again because the ready flag was cleared when the ad was shown.
    request(format);
}

// --- 4. banner and MREC ------------------------------------------------------------------------

void HouseAdNetwork::InitializeBannerAds() {
    m_bannerCreated = true;
    request(AdFormat::Banner);
}

void HouseAdNetwork::ShowBanner() {
    // The wish is noted before any early return, so that onLoaded() can finish the job once the
    // creative arrives.
    m_bannerWanted = true;
    if (!m_bannerCreated) InitializeBannerAds();
    if (!m_bannerLoaded) return;
    // Built once and then only switched on and off, until DestroyBanner() drops it.
    if (!m_banner) {
        // The strip fills the camera's bottom band edge to edge in the creative's own backdrop colour;
        // the creative keeps its shape in the middle of it (layoutBanner).
        Engine& e = Engine::current();
        Image* strip =
            imageIn(e, overlay(), "houseAd_banner", nullptr, placeAt("Bottom", kBannerSize), kBannerSize);
        strip->color = Color::rgb(0x0f5a73);
        Image* creative = imageIn(e, strip->gameObject(), "creative", "ad_house_banner", {0, 0}, kBannerSize);
        creative->preserveAspect = true;
        creative->raycastTarget = false;
        m_banner = strip->gameObject();
    }
    // Has to come before the layout, which skips an inactive strip.
    m_banner->setActive(true);
    layoutBanner(Engine::current().camera());
}

// Fits the strip to the camera's bottom band, and does nothing while the banner is hidden or not
// built. Takes the camera as a parameter, so it can be called again when the view changes.
void HouseAdNetwork::layoutBanner(const Camera& camera) {
    if (!m_banner || !m_banner->activeSelf() || !m_overlay) return;
    Vec2 lo, hi;
    camera.bottomBandWorld(lo, hi);
    if (hi.y <= lo.y) { // no band (yet): the reference area's bottom edge
        lo = {-Camera::kHalfWidth, -Camera::kHalfHeight};
        hi = {Camera::kHalfWidth, -Camera::kHalfHeight + kBannerSize.y / Canvas::kUnitsPerWorldUnit};
    }
    const float k = Canvas::kUnitsPerWorldUnit; // the overlay canvas sits at the origin, unscaled otherwise
    const Vec2 size{(hi.x - lo.x) * k, (hi.y - lo.y) * k};
    m_banner->setSizeDelta(size);
    m_banner->setAnchoredPosition(Vec2{(lo.x + hi.x) * 0.5f * k, (lo.y + hi.y) * 0.5f * k});
    if (GameObject* creative = m_banner->childCount() > 0 ? m_banner->child(0) : nullptr) {
        // The creative takes the strip's height and the width its shape asks for, up to the
        // strip's own. If kBannerSize were six times as wide as high, a strip of 1080 x 150 would
        // give 900 x 150, centred, with the strip's colour on both sides.
        const float h = size.y, w = std::min(size.x, h * kBannerSize.x / kBannerSize.y);
        creative->setSizeDelta({w, h});
    }
}

void HouseAdNetwork::HideBanner() {
    // Only the wish and the visibility change; the creative stays loaded, so the next ShowBanner()
    // shows it at once.
    m_bannerWanted = false;
    if (m_banner) m_banner->setActive(false);
}

void HouseAdNetwork::DestroyBanner() {
    // Clearing the created and loaded flags makes the next ShowBanner() ask for a new creative. A
    // load already under way is not cancelled, and its answer can mark the banner loaded again.
    m_bannerWanted = false;
    m_bannerCreated = false;
    m_bannerLoaded = false;
    if (m_banner) Engine::current().destroy(m_banner.get());
    m_banner.reset();
}

bool HouseAdNetwork::bannerShown() const {
    return m_banner && m_banner->activeSelf();
}

void HouseAdNetwork::ShowMREC(const std::string& pos) {
    if (!servesMrec()) return;
    m_mrecWanted = true;
    // Kept for onLoaded(), which repeats this call when the creative arrives.
    m_mrecPos = pos;
    if (!m_mrecLoaded) {
        request(AdFormat::MREC);
        return;
    }
    if (!m_mrec) {
        Image* square =
            imageIn(Engine::current(), overlay(), "houseAd_mrec", "ad_house_mrec", {0, 0}, {600, 500});
        square->raycastTarget = false;
        m_mrec = square->gameObject();
    }
    // Done on every call, so showing a visible MREC under another position name moves it.
    m_mrec->setAnchoredPosition(placeAt(pos, {600, 500}));
    m_mrec->setActive(true);
}

void HouseAdNetwork::HideMREC() {
    m_mrecWanted = false;
    if (m_mrec) m_mrec->setActive(false);
}

void HouseAdNetwork::DestroyMREC() {
    // Without the wish, a load that ends after this leaves the MREC loaded but does not show it.
    m_mrecWanted = false;
    m_mrecLoaded = false;
    if (m_mrec) Engine::current().destroy(m_mrec.get());
    m_mrec.reset();
}

bool HouseAdNetwork::mrecShown() const {
    return m_mrec && m_mrec->activeSelf();
}

// --- 5. the creative on screen -----------------------------------------------------------------

void HouseAdView::onUpdate() {
    // Unscaled time keeps the countdown and the close delay running while the game's time is
    // stopped.
    shownFor += engine().time().unscaledDeltaTime;
    // Repeated every frame so the ad still covers the screen when the camera's area changes.
    coverScreen(gameObject(), engine().camera());
    if (format == AdFormat::Rewarded) {
        const float left = std::max(0.0f, HouseAdNetwork::kRewardedSeconds - shownFor);
        // Rounded up, so 4.2 seconds left reads 5 and 0 appears only when the time is over.
        if (countdown) countdown->text = std::to_string(int(std::ceil(left)));
        if (countdownRing) countdownRing->fillAmount = left / HouseAdNetwork::kRewardedSeconds;
        // The flag limits the reward to one event per view, as this branch would otherwise run in
        // every later frame.
        if (!rewardEarned && left <= 0) {
            rewardEarned = true;
            if (countdownRing) countdownRing->gameObject()->setActive(false);
            // With the network gone the cell holds null and no reward event is raised.
            if (HouseAdNetwork* n = m_network ? *m_network : nullptr)
                n->m_sdk->raise([n] { n->toMain([](HouseAdNetwork& net) { net.onRewardEarned(); }); });
        }
        return;
    }
    const float delay = format == AdFormat::AppOpen ? HouseAdNetwork::kAppOpenCloseDelay
                                                    : HouseAdNetwork::kInterstitialCloseDelay;
    // Once the button is active this test fails, so the pop-in starts a single time.
    if (closeButton && !closeButton->gameObject()->activeSelf() && shownFor >= delay) {
        closeButton->gameObject()->setActive(true);
        closeButton->gameObject()->setLocalScale(0.2f);
        tween::scale(closeButton->gameObject(), 1, 0.25f).ease(Ease::OutBack).unscaled();
    }
}

void HouseAdView::close() {
    // A second press before the object is removed must not raise the closed event twice.
    if (m_closed) return;
    m_closed = true;
    // Frees the slot before the closed event is raised, so its handler finds room for another
    // full-screen ad.
    if (g_fullScreen.get() == this) g_fullScreen.reset();
    // Copied because the event is handled after this view may already be gone.
    const AdFormat f = format;
    if (HouseAdNetwork* n = m_network ? *m_network : nullptr)
        n->m_sdk->raise([n, f] { n->toMain([f](HouseAdNetwork& net) { net.onFullScreenClosed(f); }); });
    engine().destroy(gameObject());
}

void HouseAdView::onDestroy() {
    // Covers a view destroyed without close(), which would otherwise leave the slot to the handle
    // alone. The comparison keeps it from clearing a slot that another ad has taken since.
    if (g_fullScreen.get() == this) g_fullScreen.reset();
}
