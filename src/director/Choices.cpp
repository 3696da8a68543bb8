// GameController, the customisation choices: the rims of Level 2 (panel, expand, the two-wheel flourish,
// the done control's entry) and the reward callback of a locked rim. A locked option asks the canvas for
// a rewarded ad through its `rewardedVideoItem`; the canvas's reward dispatch calls the callback here.
#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

namespace {

// The rim picture on a tyre transform: a UI image or a world sprite, whichever it carries.
Graphic* rimGraphic(GameObject* o) {
    if (!o) return nullptr;
    if (auto* img = o->getComponent<Image>()) return img;
    return o->getComponent<SpriteRenderer>();
}

void setRimSprite(Graphic* g, const std::string& sprite) {
    if (auto* img = dynamic_cast<Image*>(g)) img->sprite = sprite;
    else if (auto* s = dynamic_cast<SpriteRenderer*>(g)) s->sprite = sprite;
}

} // namespace

// --- button groups ------------------------------------------------------------------------------

void GameController::disbaleObjectsBeforeRimsChange_FUN() {
    for (auto& o : disbaleObjectsBeforeRimsChange)
        if (o) o->setActive(false);
}

void GameController::enableRimsBtns() {
    for (auto& b : rimsBtns)
        if (b) b->interactable = true;
}

void GameController::disbleRimsBtns() {
    for (auto& b : rimsBtns)
        if (b) b->interactable = false;
}

void GameController::disableAllRimsSelection() {
    for (auto& o : rimsBtnsSelection)
        if (o) o->setActive(false);
}

// --- rims ---------------------------------------------------------------------------------------

void GameController::showRimsPanel() {
    AnalyticsManager::reportLevelEvent({"rims_screen", "Start"});
    if (rimsPanel) rimsPanel->setActive(true);
}

void GameController::AllItemsFun() {
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->playClickSound();
    if (allItemsBtn) tween::fade(allItemsBtn.get(), 0, 0.5f);
    if (rimsPanel) tween::anchorPosY(rimsPanel.get(), -244.5f, 1).delay(0.05f);
    if (!rimsPanelContent) return;
    Ref<GameController> self(this);
    tween::anchorPosY(rimsPanelContent.get(), 292, 1).delay(0.05f).onComplete([self] {
        if (!self || !self->rimsPanelContent) return;
        tween::anchorPosY(self->rimsPanelContent.get(), 0, 1).delay(0.15f).ease(Ease::OutBack).onComplete([self] {
            if (self && self->rimsScrollRect) self->rimsScrollRect->setEnabled(true);
        });
    });
}

// The flourish on one tyre: the new rim appears twice its size, transparent, and settles into place
// while it fades in; `then` runs when the scale has settled.
void GameController::rimFlourish(GameObject* tyreImage, const std::string& sprite, std::function<void()> then) {
    Graphic* g = rimGraphic(tyreImage);
    if (!tyreImage || !g) {
        if (then) then();
        return;
    }
    tempScale = tyreImage->localScale();
    setRimSprite(g, sprite);
    g->color = Color{1, 1, 1, 0};
    tyreImage->setLocalScale(Vec3{2, 2, 2});
    tween::fade(g, 1, 0.75f);
    tween::scale(tyreImage, tempScale, 0.5f).onComplete(std::move(then));
}

void GameController::rimsChangingFun(Ref<Image> rimeImg) {
    if (!rimeImg) return;
    rimsParent = rimeImg->gameObject()->parent();
    rimsParent_image = rimeImg;
    if (rewardedVideoItem::lockedOn(rimsParent.get())) {
        rewardedVideoItem::askForReward("rewardedVideoForRimsChanging",
                                        {"rims_screen", rimsParent->name() + "_rewardedVideo"});
        return;
    }
    if (rimsChangingAnim) {
        rimsChangingAnim->setEnabled(true);
        rimsChangingAnim->rebind();
    }
    disableAllRimsSelection();
    if (rimsParent && rimsParent->childCount() > 1) rimsParent->child(1)->setActive(true);
    GameFeedback::playEffect(tyreChaningSound);
    disbleRimsBtns();

    tempImage = rimeImg;
    Ref<GameController> self(this);
    rimFlourish(leftTyreImage.get(), rimeImg->sprite, [self] {
        if (!self) return;
        GameFeedback::pulse(self->engine());
        if (self->leftTyreparticle) self->leftTyreparticle->play();
    });
    invoke("changeRightTyre", 0.7f);
}

void GameController::changeRightTyre() {
    GameFeedback::playEffect(tyreChaningSound);
    const std::string sprite = tempImage ? tempImage->sprite : std::string();
    Ref<GameController> self(this);
    rimFlourish(rightTyreImage.get(), sprite, [self] {
        if (!self) return;
        GameFeedback::pulse(self->engine());
        if (self->rightTyreparticle) self->rightTyreparticle->play();
        if (self->rimsFiller) tween::fillAmount(self->rimsFiller.get(), 1, 0.5f);
        self->enableRimsBtns();
        if (self->rimsDoneBtn) self->rimsDoneBtn->setActive(true);
    });
}

// The canvas's reward dispatch runs these on the scene's director while it lives.
void GameController::registerRewardCallbacks() {
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForRimsChanging", Ref<Behaviour>(this), [] {
        if (GameController::instance) GameController::instance->CallBackForRimsChanging();
    });
}

// The reward of a locked rim: unlock it for good, then apply it as an unlocked press.
void GameController::CallBackForRimsChanging() {
    if (rimsParent)
        if (auto* lock = rimsParent->getComponent<rewardedVideoItem>()) lock->unlockedMyItemFun();
    rimsChangingFun(rimsParent_image);
}
