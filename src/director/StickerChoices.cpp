// GameController, the sticker choice of Levels 4 and 6: the sticker panel's options (some behind a
// rewarded ad), the chosen sticker popping onto the car, the done buttons that end the level and the
// reward callback of a locked sticker. Level 4 keeps its sticker row in `myLevelProgression`[7], Level 6
// in [6].
//
//   1. button and sticker groups
//   2. a press on a sticker option
//   3. the done buttons
//   4. the reward of a locked sticker
#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/Coroutine.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

namespace {

Routine timerAdBreakAfterTheStickers() {
    co_await waitSeconds(1);
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}

Routine completionPanelAfter(Ref<GameController> g, float seconds) {
    co_await waitSeconds(seconds);
    if (g) g->showLevelCompletedPanel();
}

} // namespace

// --- 1. button and sticker groups ------------------------------------------------------------------

void GameController::disableAllStickersBtns() {
    for (auto& b : stickerBtns)
        if (b) b->interactable = false;
}

void GameController::enableAllStickersBtns() {
    for (auto& b : stickerBtns)
        if (b) b->interactable = true;
}

// The stickers on the car shrink to nothing (their objects stay active) and the highlights go.
void GameController::disableAllStickers() {
    for (size_t i = 0; i < stickers.size(); ++i) {
        if (stickers[i]) stickers[i]->setLocalScale(Vec3{0, 0, 0});
        if (i < stickers_highliters.size() && stickers_highliters[i])
            stickers_highliters[i]->setActive(false);
    }
}

size_t GameController::stickerRow() const {
    return Level_6 ? 6 : 7;
}

// --- 2. a press on a sticker option ----------------------------------------------------------------

void GameController::stickerBtnFun(int stickerIndex) {
    if (stickerIndex < 0 || size_t(stickerIndex) >= stickerBtns.size() || !stickerBtns[size_t(stickerIndex)])
        return;
    const size_t i = size_t(stickerIndex);
    stickerParent = stickerBtns[i]->gameObject();
    stickerParent_index = stickerIndex;
    if (choiceWaitsForReward(stickerParent.get(), "rewardedVideoForStickersChanging", "sticker_screen"))
        return;

    disableAllStickersBtns();
    const size_t row = stickerRow();
    if (row < myLevelProgression.size() && myLevelProgression[row].progressionFiller)
        tween::fillAmount(myLevelProgression[row].progressionFiller.get(), 1, 1);
    disableAllStickers();

    GameFeedback::playEffect(stickerSound);
    if (i < stickers_highliters.size() && stickers_highliters[i]) stickers_highliters[i]->setActive(true);
    if (stickerChangeParticles) stickerChangeParticles->play();
    GameObject* sticker = i < stickers.size() ? stickers[i].get() : nullptr;
    Ref<GameController> self(this);
    if (sticker) {
        sticker->setActive(true);
        sticker->setLocalScale(Vec3{0, 0, 0});
        tween::scale(sticker, 1, 0.5f).ease(Ease::OutBack).onComplete([self] {
            if (self) self->enableAllStickersBtns();
        });
    } else {
        enableAllStickersBtns();
    }
    if (doneBtn_stickerPanel) doneBtn_stickerPanel->setActive(true);
}

// --- 3. the done buttons ---------------------------------------------------------------------------

void GameController::closeStickerChoice() {
    AnalyticsManager::reportLevelEvent({"sticker_screen", "Complete"});
    if (dontDestroyCanvas::get()) startRoutine(timerAdBreakAfterTheStickers());
    if (shiningParticles) shiningParticles->play();
    const size_t row = stickerRow();
    if (row < myLevelProgression.size()) {
        if (myLevelProgression[row].progressionOBJ) myLevelProgression[row].progressionOBJ->setActive(false);
        if (myLevelProgression[row].progressionTick) myLevelProgression[row].progressionTick->setActive(true);
    }
    if (doneBtn_stickerPanel) tween::anchorPosX(doneBtn_stickerPanel.get(), 210, 1);
    if (stickerPanel) {
        if (auto* a = stickerPanel->getComponent<Animator>()) a->setEnabled(false);
        tween::anchorPosY(stickerPanel.get(), -1009, 1);
    }
    closeTaskPanel(cleaningOptions_3rd);
}

void GameController::doneBtn_sticker_Fun() {
    closeStickerChoice();
    showLevelCompletedPanel();
}

void GameController::DoneBtn_Stickers_Lvl6() {
    closeStickerChoice();
    startRoutine(completionPanelAfter(Ref<GameController>(this), 0.5f));
}

// --- 4. the reward of a locked sticker -------------------------------------------------------------

void GameController::CallBackStickerBtn() {
    unlockChoice(stickerParent.get());
    stickerBtnFun(stickerParent_index);
}
