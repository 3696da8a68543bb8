#include "shell/levelCompletionPanel.h"

#include "director/GameController.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

namespace {
constexpr int kFirstPassLevels = 7;
} // namespace

levelCompletionPanel::levelCompletionPanel() {
    expose("unlocTheItem", &levelCompletionPanel::unlocTheItem);
    expose("unlockTheItem", &levelCompletionPanel::unlockTheItem);
    expose("showNextBtn", &levelCompletionPanel::showNextBtn);
    expose("nextBtnFun", &levelCompletionPanel::nextBtnFun);
}

int levelCompletionPanel::levelIndex() const {
    return SavedState::levelIndex(engine().prefs());
}

// Slots out of the table (a stored index outside 0..6) are skipped rather than read past the end.
levelCompletionPanel::timeline_data* levelCompletionPanel::slot(int index) {
    if (index < 0 || index >= int(MyTimeline.size())) return nullptr;
    return &MyTimeline[size_t(index)];
}

// Each activation: the level count picture, the timeline and the next button hidden, and the slots of
// the levels before this one shown unlocked.
void levelCompletionPanel::onEnable() {
    Preferences& prefs = engine().prefs();
    const int c = levelIndex();
    if (levelCountImage) {
        if (prefs.getInt(keys::kTopLevelNumber) <= 6) {
            if (c >= 0 && c < int(levelCountSprites.size()))
                levelCountImage->sprite = levelCountSprites[size_t(c)];
        } else {
            levelCountImage->gameObject()->setActive(false);
        }
        if (levelCountImage->gameObject()->isRect())
            levelCountImage->gameObject()->setSizeDelta(levelCountNativeSize);
    }
    if (timeline_OBJ) timeline_OBJ->setActive(false);
    if (nextBtn) nextBtn->setActive(false);
    // Only the slot about to be unlocked gets the outline; the last level's goes.
    for (auto& s : MyTimeline)
        if (s.item_outline) s.item_outline->setActive(false);
    unlockAlreadyUnlockedItems();
    // Every completion, not only the first of the run (the panel is persistent: its first frame
    // comes once).
    AnalyticsManager::reportLevelEvent({"Complete"});
}

void levelCompletionPanel::unlockAlreadyUnlockedItems() {
    const int c = levelIndex();
    for (int i = 0; i < c; ++i) {
        timeline_data* s = slot(i);
        if (!s) break;
        if (s->green_line_anim) s->green_line_anim->setEnabled(false);
        if (s->green_line) s->green_line->fillAmount = 1;
        if (s->item) s->item->color = Color::white();
    }
}

// Called by the unlock screen's exits.
void levelCompletionPanel::showTimelineProgress() {
    if (SavedState::levelNumber(engine().prefs()) > kFirstPassLevels) return;
    if (timeline_OBJ) timeline_OBJ->setActive(true);
    invoke("unlocTheItem", 1.2f);
}

// The line to the new slot draws and its marker moves there.
void levelCompletionPanel::unlocTheItem() {
    const int c = levelIndex();
    if (timeline_data* s = slot(c)) {
        if (s->green_line_anim) s->green_line_anim->setEnabled(true);
        if (s->dot) s->dot->setActive(true);
    }
    for (int i = 0; i < c; ++i)
        if (timeline_data* s = slot(i); s && s->dot) s->dot->setActive(false);
    invoke("unlockTheItem", 1);
}

void levelCompletionPanel::unlockTheItem() {
    if (timeline_data* s = slot(levelIndex())) {
        if (s->item) s->item->color = Color::white();
        if (s->item_outline) s->item_outline->setActive(true);
        if (s->openParticles) s->openParticles->play();
    }
    GameFeedback::pulse(engine());
    if (GameController::instance) GameFeedback::playEffect(GameController::instance->taskCompletionSOund);
    invoke("showNextBtn", 0.75f);
}

void levelCompletionPanel::showNextBtn() {
    if (nextBtn) nextBtn->setActive(true);
}

// Advances the level: both completion objects go, the counters move on and the next scene loads.
void levelCompletionPanel::nextBtnFun() {
    AnalyticsManager::reportLevelEvent({"Next_Btn_Clicked"});
    dontDestroyCanvas* canvas = dontDestroyCanvas::get();
    if (!canvas) return;
    canvas->playClickSound();
    if (canvas->isClaimRewardedVideoWatch)
        canvas->isClaimRewardedVideoWatch = false; // no ad after a claim ad
    else
        canvas->showDummyAd_inter();
    if (canvas->unlockingScreenScript_OBJ) canvas->unlockingScreenScript_OBJ->setActive(false);
    if (canvas->levelCompletionPanel_OBJ) canvas->levelCompletionPanel_OBJ->setActive(false);
    canvas->updateLevelNumberFun();
    canvas->load_the_level();
}
