#include "shell/dontDestroyCanvas.h"

#include "ads/AdsManager.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/SavedState.h"
#include "shell/levelCompletionPanel.h"
#include "shell/unlockingScreenScript.h"

#include <algorithm>

using namespace cw;

Ref<dontDestroyCanvas> dontDestroyCanvas::instance;
std::string dontDestroyCanvas::rewardedString;
bool dontDestroyCanvas::isAnyPanelOpen = false;
bool dontDestroyCanvas::rewardedAdsAvailable = false;

namespace {
constexpr float kKnobOnX = 56;   // canvas units
constexpr float kKnobOffX = -56; // canvas units
constexpr float kToggleSeconds = 0.3f;
constexpr float kPanelOffSeconds = 0.9f; // a closed panel's object goes off after its close animation

Routine deactivateAfter(Ref<GameObject> object, float seconds) {
    co_await waitSeconds(seconds);
    if (object) object->setActive(false);
}
} // namespace

dontDestroyCanvas::dontDestroyCanvas() {
    isAnyPanelOpen = false;
    // Delayed calls by name and the buttons' operations.
    expose("playClickSound", &dontDestroyCanvas::playClickSound);
    expose("play_panel_show_sound", &dontDestroyCanvas::play_panel_show_sound);
    expose("show_crossBtn_Settings", &dontDestroyCanvas::show_crossBtn_Settings);
    expose("hide_MRec", &dontDestroyCanvas::hide_MRec);
    expose("updateMyBucks", &dontDestroyCanvas::updateMyBucks);
    expose("setActiveFalse_shopPanel", &dontDestroyCanvas::setActiveFalse_shopPanel);
    expose("exit_yes_no_btn_canvasGroupFun", &dontDestroyCanvas::exit_yes_no_btn_canvasGroupFun);
    expose("closeRateUsPanel", &dontDestroyCanvas::closeRateUsPanel);
    expose("closeDummyLoadingPanel", &dontDestroyCanvas::closeDummyLoadingPanel);
}

levelCompletionPanel* dontDestroyCanvas::completionPanel() const {
    return levelCompletionPanel_OBJ ? levelCompletionPanel_OBJ->getComponent<levelCompletionPanel>()
                                    : nullptr;
}

unlockingScreenScript* dontDestroyCanvas::unlockingScreen() const {
    return unlockingScreenScript_OBJ ? unlockingScreenScript_OBJ->getComponent<unlockingScreenScript>()
                                     : nullptr;
}

// --- creation and level loading ----------------------------------------------------------------

// The "MainMenu" scene that holds the canvas is loaded once per run, so there is no duplicate check.
void dontDestroyCanvas::onAwake() {
    instance = this;
    gameObject()->markDontDestroyOnLoad();
    load_the_level();
}

void dontDestroyCanvas::onDestroy() {
    if (instance.get() == this) instance.reset();
}

void dontDestroyCanvas::load_the_level() {
    Preferences& prefs = engine().prefs();
    AnalyticsManager::reportLevelEvent({"Start"});
    if (levelBox) levelBox->setActive(true);
    if (storeBtn) storeBtn->setActive(true);
    if (LevelBoxNumber) LevelBoxNumber->text = "关卡 " + std::to_string(SavedState::levelNumber(prefs));
    // A stored index outside the table counts as 0, so the player is never left on an empty menu.
    if (!IsDebugMode) current_level = SavedState::levelIndex(prefs);
    // The debug index of the scene, outside the table, loads nothing: the current scene stays.
    if (current_level < 0 || current_level >= int(SavedState::kLevelScenes.size())) {
        logWarning("level index " + std::to_string(current_level) + " has no scene");
        return;
    }
    const char* scene = SavedState::kLevelScenes[size_t(current_level)];
    if (!engine().scenes().hasScene(scene)) {
        logWarning(std::string("the level scene \"") + scene + "\" cannot be loaded; loading \"" +
                   SavedState::kLevelScenes[0] + "\" instead");
        scene = SavedState::kLevelScenes[0];
    }
    engine().scenes().loadScene(scene);
}

// The level advance, in one transaction: 6 wraps to 0, and one more level counts as completed.
void dontDestroyCanvas::updateLevelNumberFun() {
    current_level = SavedState::advanceLevel(engine().prefs());
}

// --- first frame and back key ------------------------------------------------------------------

// Runs once per run: the canvas is never destroyed.
void dontDestroyCanvas::onStart() {
    Services& services = engine().services();
    services.setMultiTouch(false);
    engine().setTimeScale(1);
    services.setScreenSleepAllowed(false);
    if (!AdsManager::Instance) engine().setTargetFrameRate(60); // the facade sets it itself
    if (AdsManager::Instance) AdsManager::Instance->ShowBanner();
    // isSettingsUpdated is still false: the toggles only show the stored state.
    soundToggleBtnFun();
    musicToggleBtnFun();
    hapticsToggleBtnFun();
    if (!SavedState::musicOn(engine().prefs()) && musicBG) {
        // Music off: the source keeps playing at volume 0, so switching it on later only raises the
        // volume. Disabling it first cuts the start-up sound at once.
        AudioSource* music = musicBG.get();
        music->setEnabled(false);
        tween::kill(music);
        Ref<AudioSource> ref(music);
        tween::volume(music, 0, 0.1f).onComplete([ref] {
            if (ref) ref->setEnabled(true);
        });
    }
    if (bucksText) bucksText->text = std::to_string(getMyCurrentBucks());
}

void dontDestroyCanvas::onUpdate() {
    watchSaving();
    if (exitPanel && !exitPanel->gameObject()->activeSelf() && engine().input().backKeyHeld())
        openExitPanel();
}

// While a save fails the notice stays up and the save is retried every few real seconds (the game
// clock may be slowed by an ad break); it goes as soon as everything is on disk again.
void dontDestroyCanvas::watchSaving() {
    constexpr float kRetrySeconds = 3;
    Preferences& prefs = engine().prefs();
    if (!prefs.allSaved()) {
        m_saveRetryIn -= engine().time().unscaledDeltaTime;
        if (m_saveRetryIn <= 0) {
            m_saveRetryIn = kRetrySeconds;
            prefs.retrySave();
        }
    } else {
        m_saveRetryIn = kRetrySeconds;
    }
    const bool failing = !prefs.allSaved();
    if (saveNotice && saveNotice->activeSelf() != failing) saveNotice->setActive(failing);
}

// --- settings toggles --------------------------------------------------------------------------

dontDestroyCanvas::ToggleParts dontDestroyCanvas::partsOf(Toggle t) const {
    switch (t) {
    case Toggle::Sound:
        return {keys::kSound,     sound_enable.get(), sound_disable.get(),
                sound_text.get(), sound_toggle.get(), sound_btn.get()};
    case Toggle::Music:
        return {keys::kMusic,     music_enable.get(), music_disable.get(),
                music_text.get(), music_toggle.get(), music_btn.get()};
    case Toggle::Haptics:
        break;
    }
    return {keys::kHaptics,     haptics_enable.get(), haptics_disable.get(),
            haptics_text.get(), haptics_toggle.get(), haptics_btn.get()};
}

void dontDestroyCanvas::soundToggleBtnFun() {
    runToggle(Toggle::Sound);
}
void dontDestroyCanvas::musicToggleBtnFun() {
    runToggle(Toggle::Music);
}
void dontDestroyCanvas::hapticsToggleBtnFun() {
    runToggle(Toggle::Haptics);
}

// One procedure for the three toggles. Before the settings panel has opened it only shows the stored
// state; afterwards a press flips the stored value. The button stays disabled until the knob has
// arrived, so a second press within 0.3 s does nothing.
void dontDestroyCanvas::runToggle(Toggle t) {
    const ToggleParts p = partsOf(t);
    Preferences& prefs = engine().prefs();
    if (p.button) p.button->interactable = false;
    if (p.label) tween::scale(p.label, 1.05f, 0.15f).loops(2, LoopType::Yoyo);
    const bool storedOn = prefs.getInt(p.key) == 0;

    if (!isSettingsUpdated) {
        if (storedOn)
            showToggleOn(p);
        else
            showToggleOff(p);
        return;
    }

    if (!storedOn) { // switch on
        switch (t) {
        case Toggle::Sound:
            hapticStep();
            prefs.setInt(p.key, 0);
            playClickSound(); // heard: sound is on now
            break;
        case Toggle::Music:
            hapticStep();
            prefs.setInt(p.key, 0);
            playClickSound();
            fadeMusicTo(musicBgVolume, 0.5f);
            break;
        case Toggle::Haptics:
            prefs.setInt(p.key, 0);
            playClickSound();
            break;
        }
        showToggleOn(p);
        if (t == Toggle::Haptics) GameFeedback::pulse(engine()); // haptics are on now
    } else {                                                              // switch off
        switch (t) {
        case Toggle::Sound:
            hapticStep();
            prefs.setInt(p.key, 1);
            playClickSound(); // silent: sound is off now
            break;
        case Toggle::Music:
            hapticStep();
            prefs.setInt(p.key, 1);
            fadeMusicTo(0, 0.5f);
            playClickSound();
            break;
        case Toggle::Haptics:
            prefs.setInt(p.key, 1);
            playClickSound();
            break;
        }
        showToggleOff(p);
    }
}

// Knob to the on side (its arrival re-enables the button); the on picture to the front, faded in,
// then the off picture faded out.
void dontDestroyCanvas::showToggleOn(const ToggleParts& p) {
    Ref<Button> button(p.button);
    Ref<Image> other(p.disable);
    if (p.knob)
        tween::anchorPosX(p.knob, kKnobOnX, kToggleSeconds).onComplete([button] {
            if (button) button->interactable = true;
        });
    if (p.enable) {
        p.enable->gameObject()->setSiblingIndex(1);
        tween::fade(p.enable, 1, kToggleSeconds).onComplete([other] {
            if (other) tween::fade(other.get(), 0, kToggleSeconds);
        });
    }
}

void dontDestroyCanvas::showToggleOff(const ToggleParts& p) {
    Ref<Button> button(p.button);
    Ref<Image> other(p.enable);
    if (p.knob)
        tween::anchorPosX(p.knob, kKnobOffX, kToggleSeconds).onComplete([button] {
            if (button) button->interactable = true;
        });
    if (p.disable) {
        p.disable->gameObject()->setSiblingIndex(1);
        tween::fade(p.disable, 1, kToggleSeconds).onComplete([other] {
            if (other) tween::fade(other.get(), 0, kToggleSeconds);
        });
    }
}

// The music is never stopped by the toggles: it keeps playing and only its volume changes.
void dontDestroyCanvas::fadeMusicTo(float volume, float seconds) {
    if (!musicBG) return;
    tween::kill(musicBG.get());
    tween::volume(musicBG.get(), volume, seconds);
}

// --- settings panel ----------------------------------------------------------------------------

void dontDestroyCanvas::settingsBtnFun() {
    if (AdsManager::Instance) AdsManager::Instance->ShowMREC("Top");
    invoke("show_crossBtn_Settings", 1.5f);
    hapticStep();
    playClickSound();
    isSettingsUpdated = true;
    setPanelOpen(settingsPanel.get(), true);
    if (settingsPanel) settingsPanel->gameObject()->setActive(true);
}

void dontDestroyCanvas::show_crossBtn_Settings() {
    if (crossBtn_Settings) crossBtn_Settings->setActive(true);
}

void dontDestroyCanvas::closeSettingsBtnFun() {
    if (crossBtn_Settings) crossBtn_Settings->setActive(false);
    hapticStep();
    playClickSound();
    if (settingsPanel) settingsPanel->play("PanelAnim_close");
    setPanelOpen(settingsPanel.get(), false);
    invoke("hide_MRec", 0.5f);
    deactivateLater(settingsPanel.get(), kPanelOffSeconds);
}

void dontDestroyCanvas::hide_MRec() {
    if (AdsManager::Instance) AdsManager::Instance->HideMREC();
}

// --- bucks -------------------------------------------------------------------------------------

int dontDestroyCanvas::getMyCurrentBucks() const {
    return engine().prefs().getInt(keys::kCurrentBucks);
}

// The balance saturates at the int limit instead of wrapping.
void dontDestroyCanvas::updateMyBucks_withParameter(int bucks_temp) {
    const int bucks = SavedState::addBucks(engine().prefs(), bucks_temp);
    if (bucksText) bucksText->text = std::to_string(bucks);
}

void dontDestroyCanvas::payLevelBucks(int bucks) {
    const int balance = SavedState::payLevelReward(engine().prefs(), bucks);
    if (bucksText) bucksText->text = std::to_string(balance);
}

// Pays the oldest grant pressed (its amount taken at the press); called on its own, the selected pack.
void dontDestroyCanvas::updateMyBucks() {
    int bucks = numberOfBucks;
    if (!m_pendingGrants.empty()) {
        bucks = m_pendingGrants.front();
        m_pendingGrants.erase(m_pendingGrants.begin());
    }
    updateMyBucks_withParameter(bucks);
}

// --- heads-up buttons and sounds ---------------------------------------------------------------

// The player started the level: the level box and the store go until the next load_the_level.
void dontDestroyCanvas::disableBtns() {
    if (levelBox) levelBox->setActive(false);
    if (storeBtn) storeBtn->setActive(false);
}

// A click that comes while the previous one still plays is dropped.
void dontDestroyCanvas::playClickSound() {
    GameFeedback::playEffectIfIdle(clickSound);
}

void dontDestroyCanvas::play_panel_show_sound() {
    GameFeedback::playEffect(panelShowSound);
}

// --- shared steps ------------------------------------------------------------------------------

void dontDestroyCanvas::hapticStep() {
    GameFeedback::pulse(engine());
}

void dontDestroyCanvas::setPanelOpen(const Animator* panel, bool open) {
    auto it = std::find(m_openPanels.begin(), m_openPanels.end(), panel);
    if (open && it == m_openPanels.end()) m_openPanels.push_back(panel);
    if (!open && it != m_openPanels.end()) m_openPanels.erase(it);
    isAnyPanelOpen = !m_openPanels.empty();
}

void dontDestroyCanvas::openPanel(Animator* panel) {
    setPanelOpen(panel, true);
    if (panel) panel->gameObject()->setActive(true);
}

void dontDestroyCanvas::closePanel(Animator* panel) {
    hapticStep();
    playClickSound();
    if (panel) panel->play("PanelAnim_close");
    setPanelOpen(panel, false);
    deactivateLater(panel, kPanelOffSeconds);
}

void dontDestroyCanvas::deactivateLater(Animator* panel, float seconds) {
    if (panel) startRoutine(deactivateAfter(Ref<GameObject>(panel->gameObject()), seconds));
}
