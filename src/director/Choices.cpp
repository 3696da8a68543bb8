// GameController, the customisation choices: the rims of Level 2 (panel, expand, the two-wheel flourish,
// the done control's entry), Level 4's windscreen and siren, and the reward callbacks of locked options. A locked option asks the canvas for
// a rewarded ad through its `rewardedVideoItem`; the canvas's reward dispatch calls the callback here.
#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/Coroutine.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

namespace {

// The rim picture on a tyre transform: a UI image or a world sprite, whichever it carries.
Graphic* rimGraphic(GameObject* o) {
    // Callers pass tyre references that may be empty, so null in gives null out, and rimFlourish
    // treats that as nothing to animate.
    if (!o) return nullptr;
    // The UI image is tried first, so an object carrying both kinds of picture yields its Image.
    if (auto* img = o->getComponent<Image>()) return img;
    return o->getComponent<SpriteRenderer>();
}

void setRimSprite(Graphic* g, const std::string& sprite) {
    // The pointer must not be null, because the last line uses it whichever cast matched;
    // rimFlourish checks it before calling.
    if (auto* img = dynamic_cast<Image*>(g)) img->sprite = sprite;
    else if (auto* s = dynamic_cast<SpriteRenderer*>(g)) s->sprite = sprite;
    g->gameObject()->markChanged();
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
    // Clears every highlight, so a caller that wants one option marked has to switch it on after
    // this call, as rimsChangingFun does.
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
    // The tweens finish long after this method returns, so each callback holds a Ref and tests it
    // again before touching a member.
    Ref<GameController> self(this);
    // The content first travels to 292 and then drops back to 0 with an overshoot. The delays and
    // durations add up to 0.05 + 1 + 0.15 + 1 = 2.2 seconds, and the scroll rect is enabled here
    // only then, so a drag cannot compete with the tween for the content's position.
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
    // With no tyre or no picture the continuation still runs, at once. The right tyre's
    // continuation re-enables the rim buttons, so dropping it here would leave them disabled.
    if (!tyreImage || !g) {
        if (then) then();
        return;
    }
    // The current size is saved before it is overwritten with 2, since it is the size the tween
    // returns to. It is the resting size only if no earlier flourish on this tyre is still
    // scaling; starting one midway would make the halfway size permanent.
    tempScale = tyreImage->localScale();
    g->color = Color{1, 1, 1, 0};
    setRimSprite(g, sprite); // tells the renderer of both writes
    tyreImage->setLocalScale(Vec3{2, 2, 2});
    // The fade takes 0.75 seconds and the scale 0.5, so the continuation runs while the rim is
    // still about a quarter of a second short of full opacity.
    tween::fade(g, 1, 0.75f);
    tween::scale(tyreImage, tempScale, 0.5f).onComplete(std::move(then));
}

void GameController::rimsChangingFun(Ref<Image> rimeImg) {
    if (!rimeImg) return;
    // The choice is stored before the lock is tested, because the reward callback takes no
    // arguments and repeats the press from these two members.
    rimsParent = rimeImg->gameObject()->parent();
    rimsParent_image = rimeImg;
    if (rewardedVideoItem::lockedOn(rimsParent.get())) {
        // The event name is built from the option's object name: an option called "rim_3" reports
        // "rim_3_rewardedVideo". Nothing visible changes until the reward callback calls this
        // method again.
        rewardedVideoItem::askForReward("rewardedVideoForRimsChanging",
                                        {"rims_screen", rimsParent->name() + "_rewardedVideo"});
        return;
    }
    if (rimsChangingAnim) {
        rimsChangingAnim->setEnabled(true);
        rimsChangingAnim->rebind();
    }
    disableAllRimsSelection();
    // The highlight is the option's second child, so at least two children are needed. It comes
    // after the clearing above, which could otherwise switch it off again.
    if (rimsParent && rimsParent->childCount() > 1) rimsParent->child(1)->setActive(true);
    GameFeedback::playEffect(tyreChaningSound);
    // The buttons stay off until the right tyre has settled, about 0.7 + 0.5 = 1.2 seconds after
    // the press. A second press in between would replace tempImage and could give the two tyres
    // different rims.
    disbleRimsBtns();

    // The delayed call below goes by name and carries no argument, so the chosen image reaches
    // changeRightTyre through this member.
    tempImage = rimeImg;
    Ref<GameController> self(this);
    rimFlourish(leftTyreImage.get(), rimeImg->sprite, [self] {
        if (!self) return;
        GameFeedback::pulse(self->engine());
        if (self->leftTyreparticle) self->leftTyreparticle->play();
    });
    // The left tyre settles after 0.5 seconds, so the right one starts about 0.2 seconds later.
    // The string has to match the name exposed in the constructor.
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
        // This ends the lock begun in rimsChangingFun; it belongs to the second tyre because the
        // change is complete only then.
        self->enableRimsBtns();
        if (self->rimsDoneBtn) self->rimsDoneBtn->setActive(true);
    });
}

// The canvas's reward dispatch runs these on the scene's director while it lives.
void GameController::registerRewardCallbacks() {
    // The callbacks capture nothing and go through the static instance, which onDestroy clears, so
    // a reward that arrives after the director has gone finds null and does nothing.
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForRimsChanging", Ref<Behaviour>(this), [] {
        if (GameController::instance) GameController::instance->CallBackForRimsChanging();
    });
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForWindScreenChanging", Ref<Behaviour>(this), [] {
        if (GameController::instance) GameController::instance->CallBackWindScreenChanging();
    });
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForSirenChanging", Ref<Behaviour>(this), [] {
        if (GameController::instance) GameController::instance->CallBackForSirenChanging();
    });
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForStickersChanging", Ref<Behaviour>(this), [] {
        if (GameController::instance) GameController::instance->CallBackStickerBtn();
    });
}

// The reward of a locked rim: unlock it for good, then apply it as an unlocked press.
void GameController::CallBackForRimsChanging() {
    // Unlocking has to come first: the repeated press tests the lock again, and an option still
    // locked would ask for another reward instead of applying the rim.
    if (rimsParent)
        if (auto* lock = rimsParent->getComponent<rewardedVideoItem>()) lock->unlockedMyItemFun();
    rimsChangingFun(rimsParent_image);
}


namespace {

// The timer-based ad break a second after a done button, owned by the director.
Routine timerAdBreakLater() {
    co_await waitSeconds(1);
    // The canvas is looked up after the wait instead of being held across it, so one that has
    // disappeared in that second is skipped.
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}

void setButtons(const std::vector<Ref<Button>>& buttons, bool on) {
    for (auto& b : buttons)
        if (b) b->interactable = on;
}

} // namespace

// --- locks ------------------------------------------------------------------------------------

bool GameController::choiceWaitsForReward(GameObject* option, const std::string& key, const std::string& screen) {
    // A missing option counts as unlocked. On true the caller must stop, and it must already have
    // stored the choice, since the reward callback replays it from members.
    if (!option || !rewardedVideoItem::lockedOn(option)) return false;
    rewardedVideoItem::askForReward(key, {screen, option->name() + "_rewardedVideo"});
    return true;
}

void GameController::unlockChoice(GameObject* option) {
    if (option)
        if (auto* lock = option->getComponent<rewardedVideoItem>()) lock->unlockedMyItemFun();
}

void GameController::closeTaskPanel(const Ref<Animator>& panel) {
    // A panel already in its closing state is left alone, so a second request does not restart the
    // animation.
    if (!panel || panel->isInState("closeCleaningOptionAnim")) return;
    panel->play("closeCleaningOptionAnim");
}

// --- button groups ------------------------------------------------------------------------------

void GameController::enableWindScreenBtns() { setButtons(windScreenBtns, true); }

void GameController::disableWindScreenBtns() {
    // Buttons and highlights are paired by index, and the highlight list may be the shorter one.
    // Highlights are cleared too, so the chosen one has to be lit after this call.
    for (size_t i = 0; i < windScreenBtns.size(); ++i) {
        if (windScreenBtns[i]) windScreenBtns[i]->interactable = false;
        if (i < windScreenBtns_highliters.size() && windScreenBtns_highliters[i])
            windScreenBtns_highliters[i]->setActive(false);
    }
}

void GameController::disableAllSirens() {
    for (size_t i = 0; i < sirens.size(); ++i) {
        if (sirens[i]) {
            sirens[i]->setActive(false);
            // Hidden sirens are also shrunk to nothing, so one that is activated later does not
            // appear at full size before its growth tween.
            sirens[i]->setLocalScale(Vec3{0, 0, 0});
        }
        if (i < sirens_highliters.size() && sirens_highliters[i]) sirens_highliters[i]->setActive(false);
    }
}

// --- windscreen ---------------------------------------------------------------------------------

void GameController::windScreenChangingParticles(int screenIndex) {
    // The sign is tested before the conversion to size_t, where -1 would become a huge index. With
    // three buttons, 0 to 2 pass, while -1 and 3 are ignored.
    if (screenIndex < 0 || screenIndex >= int(windScreenBtns.size()) || !windScreenBtns[size_t(screenIndex)]) return;
    // Both members are set before the lock test so that CallBackWindScreenChanging can repeat this
    // same choice.
    windScreenParent = windScreenBtns[size_t(screenIndex)]->gameObject();
    windScreenParent_index = screenIndex;
    if (choiceWaitsForReward(windScreenParent.get(), "rewardedVideoForWindScreenChanging", "window_screen")) return;

    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->playClickSound();
    disbleRimsBtns();
    if (rimsFiller && rimsFiller->fillAmount != 1.0f) tween::fillAmount(rimsFiller.get(), 1, 0.5f).ease(Ease::Linear);

    // A sweep of sparkles up over the glass.
    if (ParticleSystem* sweep = windChangeParticles.get()) {
        sweep->stop();
        GameObject* o = sweep->gameObject();
        // Each sweep restarts from -218, since the previous one left the object at 223. The climb
        // lasts 0.5 seconds and ends before the glass wipe, which takes 0.741.
        o->setLocalPosition({o->localPosition().x, -218, 0});
        sweep->play();
        tween::localMoveY(o, 223, 0.5f).ease(Ease::Linear);
    }
    if (changedWindScreen) {
        // An index without a sprite keeps the previous picture, and the wipe still runs.
        if (size_t(screenIndex) < windScreenSprites.size()) changedWindScreen->sprite = windScreenSprites[size_t(screenIndex)];
        // The fill is emptied before the object is shown, otherwise the complete glass could flash
        // up ahead of the wipe.
        changedWindScreen->fillAmount = 0;
        changedWindScreen->gameObject()->setActive(true);
    }
    // While the frame update is running it also moves this bar, towards currentFillingAmount.
    // Raising that target to 1 makes it pull the same way as the tween below; a lower target would
    // drag the bar back. The -1 selects the fixed filling speed outside Level 5.
    diffValue = -1;
    currentFillingAmount = 1;
    if (generalProgressFiller) tween::fillAmount(generalProgressFiller.get(), 1, 0.741f).ease(Ease::Linear);
    disableWindScreenBtns();
    if (size_t(screenIndex) < windScreenBtns_highliters.size() && windScreenBtns_highliters[size_t(screenIndex)])
        windScreenBtns_highliters[size_t(screenIndex)]->setActive(true);
    if (windScreenChangeSound) GameFeedback::playEffect(windScreenChangeSound);

    Ref<GameController> self(this);
    auto wiped = [self] {
        if (!self) return;
        self->enableRimsBtns();
        self->enableWindScreenBtns();
        if (self->doneBtn_windowScreen) self->doneBtn_windowScreen->setActive(true);
    };
    // Without a glass image there is no tween to wait for, so the end step runs at once; the
    // buttons disabled above would otherwise stay off.
    if (changedWindScreen) tween::fillAmount(changedWindScreen.get(), 1, 0.741f).ease(Ease::Linear).onComplete(wiped);
    else wiped();
}

void GameController::doneBtn_windowScreen_Fun() {
    AnalyticsManager::reportLevelEvent({"window_screen", "Complete"});
    if (dontDestroyCanvas::get()) startRoutine(timerAdBreakLater());
    if (myLevelProgression.size() > 1) {
        if (myLevelProgression[1].progressionOBJ) myLevelProgression[1].progressionOBJ->setActive(false);
        if (myLevelProgression[1].progressionTick) myLevelProgression[1].progressionTick->setActive(true);
    }
    if (doneBtn_windowScreen) tween::anchorPosX(doneBtn_windowScreen.get(), 210, 1);
    // The panel's Animator is switched off before the slide to -1009, so that the two do not both
    // drive the panel.
    if (rimsPanel)
        if (auto* a = rimsPanel->getComponent<Animator>()) a->setEnabled(false);
    closeTaskPanel(cleaningOptions);

    Ref<GameController> self(this);
    auto closed = [self] {
        if (!self) return;
        GameController& g = *self;
        // The bar, its target and the second task panel change over only when the rims panel has
        // slid out, one second after the press. The siren panel and its progress row, below,
        // appear immediately.
        g.selectRow(2);
        g.diffValue = -1;
        g.currentFillingAmount = 0;
        if (g.rimsPanel) g.rimsPanel->setActive(false);
        if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->play_panel_show_sound();
        if (g.cleaningOptions_2nd) g.cleaningOptions_2nd->gameObject()->setActive(true);
    };
    if (rimsPanel) tween::anchorPosY(rimsPanel.get(), -1009, 1).onComplete(closed);
    else closed();

    if (myLevelProgression.size() > 2 && myLevelProgression[2].progressionOBJ)
        myLevelProgression[2].progressionOBJ->setActive(true);
    AnalyticsManager::reportLevelEvent({"siren_screen", "Start"});
    if (sirenPanel) sirenPanel->setActive(true);
}

void GameController::CallBackWindScreenChanging() {
    // The unlock precedes the repeat, as for the rims, so that the lock test now lets the stored
    // index through.
    unlockChoice(windScreenParent.get());
    windScreenChangingParticles(windScreenParent_index);
}

// --- siren --------------------------------------------------------------------------------------

void GameController::sirenChangingFun(int index) {
    if (index < 0 || index >= int(sirensBtns.size()) || !sirensBtns[size_t(index)]) return;
    sirenParent = sirensBtns[size_t(index)]->gameObject();
    sirenParent_index = index;
    if (choiceWaitsForReward(sirenParent.get(), "rewardedVideoForSirenChanging", "siren_screen")) return;

    // This clears the old siren and every highlight, so it must run before the new ones are
    // switched on.
    disableAllSirens();
    // As with the windscreen, the target goes to 1 so that the frame update does not work against
    // the bar tween.
    diffValue = -1;
    currentFillingAmount = 1;
    if (generalProgressFiller) tween::fillAmount(generalProgressFiller.get(), 1, 1);
    // There may be fewer sirens than buttons. The pointer is then null, and the highlight,
    // particles and done button still follow.
    GameObject* siren = size_t(index) < sirens.size() ? sirens[size_t(index)].get() : nullptr;
    if (siren) siren->setActive(true);
    if (size_t(index) < sirens_highliters.size() && sirens_highliters[size_t(index)])
        sirens_highliters[size_t(index)]->setActive(true);
    GameFeedback::playEffectIfIdle(sirenSound);
    if (siren) {
        siren->setLocalScale(Vec3{0, 0, 0});
        tween::scale(siren, 1, 0.5f).ease(Ease::OutBack);
    }
    if (sirenChangingParticles) sirenChangingParticles->play();
    if (doneBtn_siren) doneBtn_siren->setActive(true);
}

void GameController::doneBtn_Siren_Fun() {
    AnalyticsManager::reportLevelEvent({"siren_screen", "Complete"});
    if (dontDestroyCanvas::get()) startRoutine(timerAdBreakLater());
    if (doneBtn_siren) tween::anchorPosX(doneBtn_siren.get(), 210, 1);
    if (myLevelProgression.size() > 2) {
        if (myLevelProgression[2].progressionOBJ) myLevelProgression[2].progressionOBJ->setActive(false);
        if (myLevelProgression[2].progressionTick) myLevelProgression[2].progressionTick->setActive(true);
    }
    if (sirenPanel)
        if (auto* a = sirenPanel->getComponent<Animator>()) a->setEnabled(false);
    Ref<GameController> self(this);
    auto closed = [self] {
        if (!self) return;
        if (self->sirenPanel) self->sirenPanel->setActive(false);
        // The next stage is started by its exposed name with no added delay, after the panel has
        // been hidden.
        self->invoke("zoomTheCarForStickerRemvoveFunctionality", 0);
    };
    if (sirenPanel) tween::anchorPosY(sirenPanel.get(), -1009, 1).onComplete(closed);
    else closed();
}

void GameController::CallBackForSirenChanging() {
    unlockChoice(sirenParent.get());
    sirenChangingFun(sirenParent_index);
}
