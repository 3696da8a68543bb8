/*
 * Runs the ad package's start-up consent, its connection watch and its toasts. GatherConsent
 * settles consent from the child-audience flag, a stored answer, a configured preset or the
 * dialog, in that order, and posts the completion callback through ThreadDispatcher. Whichever way
 * it is settled, the result ends in the static flags and, unless it came from there, in
 * Preferences. The dialog and the toast are built on overlay canvases that outlive scene loads, so
 * the code here destroys them itself.
 */
#include "ads/AdPackageServices.h"

#include "ads/AdsConfig.h"
#include "ads/AdsManager.h"
#include "ads/MonetizationLogger.h"
#include "ads/ThreadDispatcher.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Ui.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

namespace {
// Stored on the player's device between runs: renaming a key loses the answers already given and
// brings the dialog back.
constexpr const char* kPersonalizedKey = "UMP_isPersonalized";
constexpr const char* kEurAreaKey = "UMP_isEurArea";
constexpr const char* kInitializeAdsKey = "UMP_initializeAds";

// The root is sized in canvas reference units and scaled down to world units, so children can be
// placed in reference units. A higher order draws on top: the toast at 70 covers the consent
// dialog at 60.
GameObject* overlayCanvas(Engine& e, const char* name, int order) {
    GameObject* root = e.createRect(name);
    root->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
    root->setLocalScale(1.0f / Canvas::kUnitsPerWorldUnit);
    root->addComponent<Canvas>()->sortingOrder = order;
    root->markDontDestroyOnLoad();
    return root;
}

Image* imageIn(Engine& e, GameObject* parent, const char* name, const char* sprite, Vec2 pos, Vec2 size) {
    GameObject* o = e.createRect(name, parent);
    o->setSizeDelta(size);
    o->setAnchoredPosition(pos);
    auto* img = o->addComponent<Image>();
    img->sprite = sprite;
    return img;
}

Text* dialogText(Engine& e, GameObject* parent, const char* name, const char* text, Vec2 pos, Vec2 size,
                 float fontSize, bool bold, Color color) {
    GameObject* go = e.createRect(name, parent);
    go->setAnchoredPosition(pos);
    go->setSizeDelta(size);
    auto* t = go->addComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->bold = bold;
    t->color = color;
    return t;
}
} // namespace

bool internetAvailable() {
    Engine& e = Engine::current();
    if (!e.services().internetReachable()) return false;
    // Without an HTTP service only the platform's own report counts, so a missing service does not
    // read as offline.
    return !e.http() || e.http()->networkReachable();
}

// --- consent -----------------------------------------------------------------------------------

bool ConsentController::isPersonalized = true;
bool ConsentController::isEurArea = false;

void ConsentController::GatherConsent(bool debugConsent, bool targetUnderAge,
                                      std::function<void(std::optional<std::string>)> onComplete) {
    Preferences& prefs = Engine::current().prefs();
    m_onComplete = std::move(onComplete);
    // The callback is moved out before it is posted, so it can run only once, and it runs from the
    // dispatcher rather than inside GatherConsent.
    auto complete = [this] {
        auto done = std::move(m_onComplete);
        m_onComplete = nullptr;
        if (done) ThreadDispatcher::Enqueue([done] { done(std::nullopt); });
    };
    if (debugConsent) MonetizationLogger::Log("consent: debug mode");
    // Checked before the stored answer, so an earlier "personalised" choice cannot apply to a
    // child audience.
    if (targetUnderAge) {
        isPersonalized = false;
        m_status = "not_required";
        m_canInitialize = true;
        store();
        complete();
        return;
    }
    // A stored answer also wins over the configured preset, which therefore matters only until an
    // answer has been stored.
    if (prefs.getInt(kInitializeAdsKey, 0) == 1) {
        isPersonalized = prefs.getInt(kPersonalizedKey, 1) == 1;
        isEurArea = prefs.getInt(kEurAreaKey, 0) == 1;
        m_status = "obtained";
        m_canInitialize = true;
        complete();
        return;
    }
    const std::string& preset = AdsConfig::current().consent;
    // AdsConfig::parse turns "ask" into an empty string, so only "personalized" and
    // "non_personalized" get here, and the second yields false.
    if (!preset.empty()) {
        answer(preset == "personalized");
        return;
    }
    // m_canInitialize stays false and m_onComplete stays held until answer() runs.
    m_status = "required";
    showDialog();
}

// Shared by the dialog's buttons and the configured preset. With a preset no dialog exists, hence
// the check before destroying it. A repeated call stores the new choice but posts nothing, since
// the callback has already been taken.
void ConsentController::answer(bool personalized) {
    isPersonalized = personalized;
    m_status = "obtained";
    m_canInitialize = true;
    store();
    if (m_dialog) Engine::current().destroy(m_dialog.get());
    m_dialog.reset();
    m_accept.reset();
    if (auto done = std::move(m_onComplete)) {
        m_onComplete = nullptr;
        ThreadDispatcher::Enqueue([done] { done(std::nullopt); });
    }
}

void ConsentController::store() {
    Preferences& prefs = Engine::current().prefs();
    prefs.setInt(kPersonalizedKey, isPersonalized ? 1 : 0);
    prefs.setInt(kEurAreaKey, isEurArea ? 1 : 0);
    // Marks that an answer exists; GatherConsent reads the other two keys only when this is 1.
    prefs.setInt(kInitializeAdsKey, 1);
}

// The dialog: a card with the privacy icon, the question in words, a green tick (personalised ads) and
// a red cross (not).
void ConsentController::showDialog() {
    Engine& e = Engine::current();
    GameObject* root = overlayCanvas(e, "consentDialog", 60);
    GameObject* dim = e.createRect("dim", root);
    dim->stretchToParent();
    dim->addComponent<Image>()->color = Color(0.02f, 0.07f, 0.13f, 0.8f);
    Image* card = imageIn(e, root, "card", "ui_panel", {0, 0}, {860, 900});
    card->type = ImageType::Sliced;
    card->gameObject()->setLocalScale(0.6f);
    imageIn(e, card->gameObject(), "privacy", "btn_privacy", {0, 230}, {200, 200})->raycastTarget = false;
    // The words fade in once the card has popped: on a first run the dialog comes up with the splash's
    // first frame, which then need not wait for the text's shader and glyphs.
    GameObject* words = e.createRect("words", card->gameObject());
    words->stretchToParent();
    Text* title = dialogText(e, words, "title", "Personalised ads?", {0, 60}, {780, 80}, 56, true,
                             Color::rgb(0x12344d));
    Text* question = dialogText(e, words, "question", "Ads keep the game free.\nMay they be picked for you?",
                                {0, -60}, {780, 120}, 38, false, Color::rgb(0x3d5b73));
    // Hidden until the card's tween completes, which switches the words on again.
    words->setActive(false);
    // The player may answer before the 0.35 s pop ends, which destroys the dialog. Title and
    // question are children of words, so this one reference guards both raw pointers in the
    // callback.
    Ref<GameObject> wordsRef(words);
    tween::scale(card->gameObject(), 1, 0.35f)
        .ease(Ease::OutBack)
        .unscaled()
        .onComplete([wordsRef, title, question] {
            if (!wordsRef) return;
            wordsRef->setActive(true);
            for (Text* t : {title, question}) {
                // Starts from transparent so the fade to 1 is visible.
                t->color.a = 0;
                tween::fade(t, 1, 0.2f).unscaled();
            }
        });
    Image* yes = imageIn(e, card->gameObject(), "consentYes", "btn_yes", {170, -230}, {260, 140});
    Image* no = imageIn(e, card->gameObject(), "consentNo", "btn_no", {-170, -230}, {260, 140});
    auto* yesBtn = yes->gameObject()->addComponent<Button>();
    // Both listeners hold a raw this, so the controller must outlive its dialog.
    yesBtn->addListener([this] { answer(true); });
    no->gameObject()->addComponent<Button>()->addListener([this] { answer(false); });
    m_dialog = root;
    m_accept = yesBtn;
}

// --- internet panel ----------------------------------------------------------------------------

void InternetPanelManager::update(float realSeconds) {
    if (!m_initialized) return;
    m_sinceCheck += realSeconds;
    if (m_sinceCheck < 1) return;
    m_sinceCheck = 0;
    const bool online = internetAvailable();
    // Opens the panel only on the change from online to offline, not on each check of a long
    // outage. Because m_wasOnline starts true, a launch without a connection counts as such a
    // change at the first check.
    if (m_wasOnline && !online && AdsManager::RemoteSettings().ShowInternetPopup)
        if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->openInternetPanel();
    // Updated even when the popup is not allowed, so allowing it in mid-outage opens nothing until
    // the connection has returned and dropped again.
    m_wasOnline = online;
}

// --- cloud services ----------------------------------------------------------------------------

void CloudServicesManager::Initialize() {
    MonetizationLogger::Log("cloud services initialised");
}

void CloudServicesManager::UpdateConsentStatus() {
    MonetizationLogger::Log(std::string("cloud services consent: ") +
                            (ConsentController::isPersonalized ? "granted" : "denied"));
}

// --- toast -------------------------------------------------------------------------------------

namespace {
std::string g_lastToast;
Ref<GameObject> g_toast;
} // namespace

const std::string& MobileToast::lastText() {
    return g_lastToast;
}

void MobileToast::Show(const std::string& text, bool longDuration) {
    g_lastToast = text;
    logInfo("toast: " + text);
    Engine& e = Engine::current();
    // Only one toast is up at a time: a new one replaces the old at once, whatever time it had
    // left.
    if (g_toast) e.destroy(g_toast.get());
    GameObject* root = overlayCanvas(e, "toast", 70);
    Image* pill = imageIn(e, root, "pill", "pill_level", {0, -600}, {900, 130});
    pill->type = ImageType::Sliced;
    pill->raycastTarget = false;
    GameObject* label = e.createRect("text", pill->gameObject());
    label->setSizeDelta({860, 110});
    auto* t = label->addComponent<Text>();
    t->text = text;
    t->fontSize = 44;
    t->bold = true;
    t->color = Color::white();
    t->outline = Color::rgb(0x12344d);
    g_toast = root;
    // The callback keeps its own reference instead of using g_toast, which may already point to a
    // newer toast. If this one was replaced, the reference is empty and nothing happens.
    Ref<GameObject> ref(root);
    // The delay is the reading time and the fade comes on top, so a short toast is removed after
    // about 2.3 s and a long one after 3.8 s, in real time.
    tween::fade(pill, 0, 0.3f).delay(longDuration ? 3.5f : 2.0f).unscaled().onComplete([ref] {
        if (ref) Engine::current().destroy(ref.get());
    });
}
