#include "shell/dontDestroyCanvas.h"

#include "shell/SavedState.h"

cw::Ref<dontDestroyCanvas> dontDestroyCanvas::instance;
bool dontDestroyCanvas::isAnyPanelOpen = false;

dontDestroyCanvas::dontDestroyCanvas() {
    expose("playClickSound", &dontDestroyCanvas::playClickSound);
    expose("play_panel_show_sound", &dontDestroyCanvas::play_panel_show_sound);
}

void dontDestroyCanvas::onAwake() {
    if (instance) {
        engine().destroy(gameObject());
        return;
    }
    instance = this;
    gameObject()->markDontDestroyOnLoad();
}

void dontDestroyCanvas::onDestroy() {
    if (instance.get() == this) instance.reset();
}

void dontDestroyCanvas::playClickSound() {
    if (clickSound && SavedState::soundOn(engine().prefs())) clickSound->play();
}

void dontDestroyCanvas::play_panel_show_sound() {
    if (panelShowSound && SavedState::soundOn(engine().prefs())) panelShowSound->play();
}

void dontDestroyCanvas::disableBtns() {}

void dontDestroyCanvas::updateMyBucks_withParameter(int amount) {
    auto& prefs = engine().prefs();
    const int bucks = prefs.getInt(keys::kCurrentBucks) + amount;
    prefs.setInt(keys::kCurrentBucks, bucks);
    if (bucksText) bucksText->text = std::to_string(bucks);
}

// Ad breaks need the ad facade; without one no ad is shown and play goes on.
void dontDestroyCanvas::showLoadingBuffer() {}
void dontDestroyCanvas::showLoadingBuffer_InGame_ForTimerAds() {}
