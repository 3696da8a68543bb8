// The two-dimensional wash level's controller. Sections:
//   1. first frame, wash button, level start and the car's arrival
//   2. frame update: the bar and the completion rules
//   3. hand-overs: soap to water, the tyre variant's tools and tyres
//   4. completion and next buttons
#include "tools/UI_ZevOzad2D.h"

#include "platform/SceneManager.h"
#include "platform/tween/Tweens.h"
#include "shell/GameFeedback.h"
#include "tools/DragAndRotate3DTool.h"
#include "tools/LevelDataScript.h"
#include "tools/SmallEffects.h"

using namespace cw;

namespace {
constexpr const char* kLevelScene = "ZevOzad_Level1";
constexpr float kToolAwayX = 3.5f; // world X of a 3D tool off screen, to the right
} // namespace

// Delayed calls find methods by these names: the invoke calls for "startBrushProcess" and
// "showLevelCompletedPanel" below depend on the spelling here.
UI_ZevOzad2D::UI_ZevOzad2D() {
    expose("startTheLevel", &UI_ZevOzad2D::startTheLevel);
    expose("washBtnFun", &UI_ZevOzad2D::washBtnFun);
    expose("showLevelCompletedPanel", &UI_ZevOzad2D::showLevelCompletedPanel);
    expose("changeGunMaterialsForWaterGun", &UI_ZevOzad2D::changeGunMaterialsForWaterGun);
    expose("updateSoapFiller", &UI_ZevOzad2D::updateSoapFiller);
    expose("moveScreenToNextTyre", &UI_ZevOzad2D::moveScreenToNextTyre);
    expose("startBrushProcess", &UI_ZevOzad2D::startBrushProcess);
    expose("nextBtnFun_level1", &UI_ZevOzad2D::nextBtnFun_level1);
    expose("nextBtnFun_level2", &UI_ZevOzad2D::nextBtnFun_level2);
}

// A scene without level data counts as an ordinary level and takes the soap route.
bool UI_ZevOzad2D::isTyresLevel() const {
    return LevelDataScript_OBJ && LevelDataScript_OBJ->isTyresLevel;
}

// --- 1. first frame, wash button, level start and the car's arrival ---------------------------

void UI_ZevOzad2D::onStart() {
    if (cleaningOptionObj) cleaningOptionObj->setActive(false);
    if (startingVoiceOver) startingVoiceOver->play(); // the welcome voice ignores the sound setting
    if (isDirectStartGame) startTheLevel();
}

// The menu is hidden only once the layer is fully opaque, so the swap is not seen. The level
// starts after the layer has faded out again, 1 s after the press; without a layer both happen at
// once.
void UI_ZevOzad2D::washBtnFun() {
    Image* layer = transitionLayer.get();
    if (!layer) {
        if (mainMenuOBJ) mainMenuOBJ->setActive(false);
        startTheLevel();
        return;
    }
    Ref<UI_ZevOzad2D> self(this);
    Ref<Image> layerRef(layer);
    layer->gameObject()->setActive(true);
    tween::fade(layer, 1, 0.5f).ease(Ease::Linear).onComplete([self, layerRef] {
        if (!self || !layerRef) return;
        if (self->mainMenuOBJ) self->mainMenuOBJ->setActive(false);
        tween::fade(layerRef.get(), 0, 0.5f).ease(Ease::Linear).onComplete([self, layerRef] {
            if (!self || !layerRef) return;
            layerRef->gameObject()->setActive(false);
            self->startTheLevel();
        });
    });
}

void UI_ZevOzad2D::startTheLevel() {
    carIn();
    isSoapProcessInProgress = true;
    generalFiller = soapFiller;
    // Each collider is worth an equal share of the bar: 8 colliders give 0.125 each. An empty list
    // gives 0 instead of a division by zero.
    diffValue = soapColliders.empty() ? 0.0f : 1.0f / float(soapColliders.size());
}

// First link of the arrival chain: carIn, carStopped, rampUp, then startTyres or startSoapPhase.
// The tyre spinners are enabled only while the car slides in.
void UI_ZevOzad2D::carIn() {
    for (auto* spinner : {tyre_1.get(), tyre_2.get()})
        if (spinner) spinner->setEnabled(true);
    GameFeedback::playEffect(engineSound);
    if (!carObj) return;
    Ref<UI_ZevOzad2D> self(this);
    tween::anchorPosX(carObj.get(), 0, 1.5f).ease(Ease::Linear).onComplete([self] {
        if (self) self->carStopped();
    });
}

void UI_ZevOzad2D::carStopped() {
    if (engineSound) engineSound->stop();
    for (auto* spinner : {tyre_1.get(), tyre_2.get()})
        if (spinner) spinner->setEnabled(false);
    GameFeedback::playEffect(breakSound);
    if (GameObject* body = carObj_forSuspension.get()) {
        // The body dips on its springs, then rocks gently for the rest of the level.
        Ref<GameObject> bodyRef(body);
        // Two yoyo loops are one tilt to -1 degree and one back, 0.5 s in all, so the endless
        // rocking begins from the rest angle.
        TweenHandle dip = tween::rotate(body, {0, 0, -1}, 0.25f).loops(2, LoopType::Yoyo);
        if (suspensionEase) dip.ease(suspensionEase);
        dip.onComplete([bodyRef] {
            if (bodyRef)
                tween::rotate(bodyRef.get(), {0, 0, -0.5f}, 0.5f)
                    .ease(Ease::Linear)
                    .loops(-1, LoopType::Yoyo);
        });
    }
    // The ramp does not wait for the dip; both run at the same time.
    rampUp();
}

void UI_ZevOzad2D::rampUp() {
    GameFeedback::playEffect(hydrolicRampSound);
    if (!CarRamp) return;
    Ref<UI_ZevOzad2D> self(this);
    tween::anchorPosY(CarRamp.get(), 0, 1).ease(Ease::Linear).onComplete([self] {
        if (!self) return;
        if (self->hydrolicRampSound) tween::volume(self->hydrolicRampSound.get(), 0, 0.3f).ease(Ease::Linear);
        // The route splits here, after the ramp is up, so neither variant's tools appear before
        // the car is in position.
        if (self->isTyresLevel())
            self->startTyres();
        else
            self->startSoapPhase();
    });
}

void UI_ZevOzad2D::startSoapPhase() {
    if (cleaningOptionObj) cleaningOptionObj->setActive(true);
    Ref<UI_ZevOzad2D> self(this);
    // Shared ending for both cases: it runs when the gun has slid in, or at once when there is no
    // gun. isGameStarted therefore turns true only with the gun in place.
    auto ready = [self] {
        if (!self) return;
        self->isGameStarted = true;
        if (self->handTutorial) self->handTutorial->setActive(true);
    };
    if (!soapGun) return ready();
    tween::moveX(soapGun.get(), 1.44f, 0.5f).ease(Ease::Linear).onComplete(ready);
}

void UI_ZevOzad2D::startTyres() {
    // The tyres are not a soap phase: the sponge's half bars must not run the soap gun's hand-over.
    isSoapProcessInProgress = false;
    m_tyre = 0;
    m_barBase = 0;
    Ref<UI_ZevOzad2D> self(this);
    // Runs after the zoom: shows the options, selects the sponge and slides it in. toolInPlace
    // comes last on every path, so a missing tool does not hold up the start.
    auto zoomed = [self] {
        if (!self) return;
        if (self->cleaningOptionObj) self->cleaningOptionObj->setActive(true);
        if (self->LevelDataScript_OBJ) self->LevelDataScript_OBJ->isSpongeProcess = true;
        if (!self->sponge_3D_model) return self->toolInPlace();
        tween::moveX(self->sponge_3D_model->gameObject(), 1.87f, 0.5f).ease(Ease::Linear).onComplete([self] {
            if (self) self->toolInPlace();
        });
    };
    if (!bg_main_object) return zoomed();
    // Zoom and pan run together for 1 s, and only the pan carries the continuation, so it fires
    // once.
    tween::scale(bg_main_object.get(), 3, 1).ease(Ease::Linear);
    tween::anchorPos(bg_main_object.get(), Vec3{620, -210, 0}, 1).ease(Ease::Linear).onComplete(zoomed);
}

// --- 2. frame update: the bar and the completion rules ----------------------------------------

void UI_ZevOzad2D::onUpdate() {
    Image* bar = generalFiller.get();
    // The bar chases its target at fillerSpeed per second rather than jumping. m_barBase is where
    // the current tyre's half begins, and tempValueDiff is the progress since then. A completed
    // task stops the chase, because a tween then finishes the bar.
    if (bar && !isTaskCompleted)
        bar->fillAmount =
            moveTowards(bar->fillAmount, m_barBase + tempValueDiff, fillerSpeed * engine().time().deltaTime);
    if (isCheckCompleteCompletion) {
        // The margin below 1 absorbs rounding in the summed shares. With 8 colliders all are
        // needed, as 7 give 0.875; with 25, the 24th already reaches 0.96.
        if (tempValueDiff > 0.95f) {
            tempValueDiff = 0;
            isTaskCompleted = true;
            if (bar) tween::fillAmount(bar, 1, 0.3f).ease(Ease::Linear);
        }
    } else if (tempValueDiff > 0.48f) {
        // Half-bar rule for the tyres: with 8 colliders the fourth contact gives 0.5 and passes
        // 0.48. isTaskCompleted must be set along with the reset, or the next frame would pull the
        // bar back towards m_barBase. Zeroing the progress also keeps this branch from running
        // again.
        isTaskCompleted = true;
        tempValueDiff = 0;
        Ref<UI_ZevOzad2D> self(this);
        if (!bar) return tyreHalfDone();
        // Ends exactly on the half, 0.5 for the first tyre and 1 for the second, whatever the
        // contacts added up to.
        tween::fillAmount(bar, m_barBase + 0.5f, 0.3f).ease(Ease::Linear).onComplete([self] {
            if (self) self->tyreHalfDone();
        });
    }
}

// --- 3. hand-overs ----------------------------------------------------------------------------

void UI_ZevOzad2D::changeGunMaterialsForWaterGun() {
    // The water pass cleans the same colliders again, so they are switched back on and diffValue
    // still fits. Progress is zeroed and isTaskCompleted cleared so that the washing bar starts
    // its own count.
    isSoapProcessInProgress = false;
    isWashingProcessInProgress = true;
    reactivateColliders();
    generalFiller = washingFiller;
    tempValueDiff = 0;
    isTaskCompleted = false;
    if (GameObject* gun = waterGun2D.get()) {
        gun->setActive(true);
        tween::moveY(gun, -2.23f, 0.5f).ease(Ease::Linear);
    }
    if (soapTool) soapTool->gameObject()->setActive(false);
}

void UI_ZevOzad2D::updateSoapFiller() {
    // Adds one collider's share; onUpdate moves the bar and judges completion.
    tempValueDiff += diffValue;
}

void UI_ZevOzad2D::reactivateColliders() {
    for (auto& c : soapColliders)
        if (c) c->setActive(true);
}

// Runs after every half bar. The order is sponge then brush on tyre 0, then sponge and brush on
// tyre 1. isBrushProcess tells which tool has just finished, and m_tyre whether another tyre
// follows.
void UI_ZevOzad2D::tyreHalfDone() {
    LevelDataScript* data = LevelDataScript_OBJ.get();
    const bool brushDone = data && data->isBrushProcess;
    if (!brushDone) {
        invoke("startBrushProcess", 2);
        return;
    }
    if (m_tyre == 0)
        moveScreenToNextTyre();
    else
        finishTyres();
}

// The tool is in place: the next half bar starts.
void UI_ZevOzad2D::toolInPlace() {
    // Releases the bar, which stays frozen from the end of one half until the next tool has
    // arrived.
    isTaskCompleted = false;
    isGameStarted = true;
}

void UI_ZevOzad2D::startBrushProcess() {
    // Cleared during the change of tool and set again by toolInPlace.
    isGameStarted = false;
    if (LevelDataScript* data = LevelDataScript_OBJ.get()) {
        data->isSpongeProcess = false;
        data->isBrushProcess = true;
    }
    if (spongeModel) spongeModel->setActive(false);
    if (brushModel) brushModel->setActive(true);
    // The brush fills its own bar, over the same half as the sponge did, since m_barBase is
    // unchanged.
    generalFiller = brushFiller;
    reactivateColliders();
    DragAndRotate3DTool* t = sponge_3D_model.get();
    if (!t) return toolInPlace();
    // Sponge and brush are two models on one 3D tool, so its animator has to be changed along with
    // the visible model.
    if (LevelDataScript_OBJ) t->toolAnim = LevelDataScript_OBJ->brushToolAnim;
    GameObject* o = t->gameObject();
    // Placed off to the right first, so that the brush slides in from x 3.671 to 1.44 instead of
    // appearing on the tyre.
    o->setPosition({3.671f, 1.7f, -1.45f});
    o->setEulerAngles({11.9f, -33.92f, 7.6f});
    Ref<UI_ZevOzad2D> self(this);
    tween::moveX(o, 1.44f, 0.5f).ease(Ease::Linear).onComplete([self] {
        if (self) self->toolInPlace();
    });
}

void UI_ZevOzad2D::moveScreenToNextTyre() {
    isGameStarted = false;
    m_tyre = 1;
    // The second tyre fills the upper half: progress of 0.25 now aims the bar at 0.75. The bar
    // does not move yet, because isTaskCompleted stays true until toolInPlace.
    m_barBase = 0.5f;
    Ref<UI_ZevOzad2D> self(this);
    // The swap back to the sponge waits for the end of the pan. It undoes what startBrushProcess
    // set: models, process flags, animator and bar.
    auto panned = [self] {
        if (!self) return;
        if (self->spongeModel) self->spongeModel->setActive(true);
        if (self->brushModel) self->brushModel->setActive(false);
        if (LevelDataScript* data = self->LevelDataScript_OBJ.get()) {
            data->isSpongeProcess = true;
            data->isBrushProcess = false;
            if (self->sponge_3D_model) self->sponge_3D_model->toolAnim = data->spongeToolAnim;
        }
        // The soap bar still stands at the half reached on the first tyre and continues from
        // there.
        self->generalFiller = self->soapFiller;
        self->reactivateColliders();
        if (!self->sponge_3D_model) return self->toolInPlace();
        tween::moveX(self->sponge_3D_model->gameObject(), 1.87f, 0.5f).ease(Ease::Linear).onComplete([self] {
            if (self) self->toolInPlace();
        });
    };
    if (!bg_main_object) return panned();
    tween::anchorPos(bg_main_object.get(), Vec3{-620, -210, 0}, 1).ease(Ease::Linear).onComplete(panned);
}

// Both tyres are clean: the tool leaves, the view widens, the completion image follows.
void UI_ZevOzad2D::finishTyres() {
    isGameStarted = false;
    if (sponge_3D_model) tween::moveX(sponge_3D_model->gameObject(), kToolAwayX, 0.5f).ease(Ease::Linear);
    if (cleaningOptionObj)
        if (auto* a = cleaningOptionObj->getComponent<Animator>()) a->play("closeCleaningOptionAnim");
    if (taskCompletionParticles) taskCompletionParticles->play();
    GameFeedback::playEffect(taskCompletionSOund);
    if (bg_main_object) {
        tween::scale(bg_main_object.get(), 1, 1).ease(Ease::InOutSine);
        tween::anchorPos(bg_main_object.get(), Vec3{0, 0, 0}, 1).ease(Ease::InOutSine);
    }
    // Slightly longer than the 1 s zoom out, so the panel appears once the whole car is in view.
    invoke("showLevelCompletedPanel", 1.2f);
}

// --- 4. completion and next buttons -----------------------------------------------------------

void UI_ZevOzad2D::showLevelCompletedPanel() {
    if (levelCompletionParticles) levelCompletionParticles->play();
    GameObject* image = levelCompletedImage.get();
    if (!image) {
        // Without an image there is no growth to wait for, so the button is shown at once.
        if (nextBtn) nextBtn->setActive(true);
        return;
    }
    image->setActive(true);
    // Its own rotation: the image starts at scale 0, where a world rotation cannot be read back.
    tween::localRotate(image, {0, 0, 0}, 0.3f).ease(Ease::Linear);
    Ref<UI_ZevOzad2D> self(this);
    // The next button appears only when the image has reached full size.
    tween::scale(image, 1, 0.3f).ease(Ease::Linear).onComplete([self] {
        if (self && self->nextBtn) self->nextBtn->setActive(true);
    });
}

void UI_ZevOzad2D::nextBtnFun_level1() {
    engine().scenes().loadScene(kLevelScene);
}
void UI_ZevOzad2D::nextBtnFun_level2() {
    engine().scenes().loadScene(kLevelScene);
}
