#include "tools/DragMyTool2D.h"

#include "director/GameController.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/SmallEffects.h"

#include <algorithm>
#include <cmath>

using namespace cw;

Ref<DragMyTool2D> DragMyTool2D::instance;

namespace {

dontDestroyCanvas* canvas() {
    return dontDestroyCanvas::instance.get();
}

// Clamp that tolerates a box the scene set up inverted (min above max): the min edge wins.
float clampTo(float v, float lo, float hi) {
    return std::max(lo, std::min(v, hi));
}

Routine timerAdOfferLater() {
    co_await waitSeconds(1);
    if (dontDestroyCanvas* c = canvas()) c->showLoadingBuffer_InGame_ForTimerAds();
}

// The hammer's knock sounds follow the tap by 0.05 s and do not consult the sound setting.
Routine playLater(Ref<AudioSource> sound, float seconds) {
    co_await waitSeconds(seconds);
    if (sound) sound->play();
}

// Jet rows of the water-gun variations: emitter index, stamp scale, rewarded key.
struct VariationRow {
    float prefabScale;
    const char* rewardedKey;
};
constexpr VariationRow kVariations[3] = {
    {30, "water_variation_1"},
    {60, "water_variation_2"},
    {80, "water_variation_3"},
};

enum NotBuiltBits : unsigned {
    kRemoveTheSticker = 1u << 0,
    kDisableTheScrapperTool = 1u << 1,
    kUpdatedProgressForHeatGun = 1u << 2,
    kVariationLock = 1u << 3,
    kVariationUnlock = 1u << 4,
};

} // namespace

// --- 1. creation and the frame update ----------------------------------------------------------

DragMyTool2D::DragMyTool2D() {
    // Delayed calls and the scene's buttons and animation events reach these by name.
    expose("vibrationFun", &DragMyTool2D::vibrationFun);
    expose("breakTheSelectedPiece", &DragMyTool2D::breakTheSelectedPiece);
    expose("playHammerParticles", &DragMyTool2D::playHammerParticles);
    expose("enableTapNow", &DragMyTool2D::enableTapNow);
    expose("showProgressionbar", &DragMyTool2D::showProgressionbar);
    expose("hideProgressionbar", &DragMyTool2D::hideProgressionbar);
    expose("objectToActiveTrue_Fun", &DragMyTool2D::objectToActiveTrue_Fun);
    expose("SetActiveFalse_ObjsAfterTaskComplete", &DragMyTool2D::SetActiveFalse_ObjsAfterTaskComplete);
    expose("Stop_ParticlesAfterTaskComplete", &DragMyTool2D::Stop_ParticlesAfterTaskComplete);
    expose("enableMaskForWorkingObjects", &DragMyTool2D::enableMaskForWorkingObjects);
    expose("enableMaskForWorkingObjects_Fade", &DragMyTool2D::enableMaskForWorkingObjects_Fade);
    expose("enableMaskForWorkingObjects_FadeOut", &DragMyTool2D::enableMaskForWorkingObjects_FadeOut);
    expose("spritesToShowOnCompletion_Fun", &DragMyTool2D::spritesToShowOnCompletion_Fun);
    expose("spritesToHideOnCompletion_Fun", &DragMyTool2D::spritesToHideOnCompletion_Fun);
    expose("removeThisToolData", &DragMyTool2D::removeThisToolData);
    expose("stopInvokeVibration", &DragMyTool2D::stopInvokeVibration);
    expose("show_waterVariationsPanel", &DragMyTool2D::show_waterVariationsPanel);
    expose("hide_waterVariationsPanel", &DragMyTool2D::hide_waterVariationsPanel);
    expose("heatGunProcessDone", &DragMyTool2D::heatGunProcessDone);
    expose("CallBackFun_waterVariations", &DragMyTool2D::CallBackFun_waterVariations);
}

void DragMyTool2D::onAwake() {
    instance = this;
}

void DragMyTool2D::onUpdate() {
    Input& in = engine().input();
    const float h = in.screenSize().y;
    screenHeight = h > 0 ? in.pointerPosition().y / h : 0;

    // Input gate: the working band is [minRestrictArea, 0.9] of the screen height, both ends inclusive.
    const bool panelOpen = canvas() && dontDestroyCanvas::isAnyPanelOpen;
    if (panelOpen || screenHeight > 0.9f || screenHeight < minRestrictArea) {
        OnMouse_Up();
        return;
    }

    if (isFixedPathMovement)
        fixedPathModeUpdate();
    else if (is_hammer_tool)
        tapModeUpdate();
    else
        dragModeUpdate();
}

void DragMyTool2D::OnMouse_Up() {
    if (!isMouse_up_called) return;
    logDebug("On_Mouse_Up");
    isMouse_up_called = false;
    if (isFixedPathMovement) {
        isDragging = false;
        if (scrapperAnim) scrapperAnim->setEnabled(false);
    } else if (!is_hammer_tool) {
        isDragging = false;
        stopInvokeVibration();
        show_waterVariationsPanel();
    }
    if (dentAnim) {
        dentAnim->setFloat("speedMultiplier", 0);
        if (gameController_OBJ && gameController_OBJ->dentSound_loop)
            gameController_OBJ->dentSound_loop->stop();
    }
    if (toolSound) toolSound->stop();
}

// --- 2. drag mode ------------------------------------------------------------------------------

void DragMyTool2D::spinRotatingObj() {
    if (!rotatingobjsForTool) return;
    carTyresRotate& spinner = *rotatingobjsForTool;
    const float dt = engine().time().deltaTime;
    if (isToolPress)
        spinner.carTyreSpeed = moveTowards(spinner.carTyreSpeed, 60, rotatingobj_press_speed * dt);
    else
        spinner.carTyreSpeed = moveTowards(spinner.carTyreSpeed, 1, rotatingobj_release_speed * dt);
}

void DragMyTool2D::dragModeUpdate() {
    // The spinner settles even while the tool takes no input.
    spinRotatingObj();
    if (!isToolWorkingStart) return;
    GameController* gc = gameController_OBJ.get();
    if (gc && gc->restrict2DDragMovement) {
        isDragging = false;
        stopInvokeVibration();
        return;
    }

    Input& in = engine().input();
    GameObject* self = gameObject();

    // Down, held and released are tested in this order, so a press and a release in one frame both count.
    if (in.pointerDown()) {
        isMouse_up_called = true;
        if (gc && gc->washTool && gc->washTool->gameObject()->activeInHierarchy())
            gc->washTool->Stop_ParticlesAfterTaskComplete();
        startInvokeVibration();
        const Vec3 p = self->position();
        mouse_position = Vec3{engine().camera().worldToScreen(p.xy()), p.z};
        offset = p - pointerWorld(in.pointerPosition(), mouse_position.z);
        isDragging = true;
        lastPosition = p;
        hide_waterVariationsPanel();
    }

    // Contact needs a live press too: after a forced release the tool stays put and does no work until
    // the next press inside the band, even if the pointer is still held.
    if (in.pointerHeld() && isDragging) {
        const Vec3 cur = self->position();
        // Speed per the director's reference divisor (not the frame time). A zero divisor would write
        // inf/NaN into the bar speed, so it reads as no speed.
        const float divisor = gc ? gc->deltaTime : 0.0f;
        draggingSpeed = divisor != 0 ? distance(cur, lastPosition) / divisor : 0.0f;
        if (gc)
            gc->dragging_speed =
                dividedFactorForDraggingSpeed != 0 ? draggingSpeed / dividedFactorForDraggingSpeed : 0.0f;
        lastPosition = cur;

        if (isSoundOnDrag) {
            if (draggingSpeed > 0.2f) {
                if (!isRandonSound) {
                    if (toolSound && soundOn() && !toolSound->isPlaying()) toolSound->play();
                } else if (!randomSounds.empty()) {
                    if (randSound >= 0 && randSound < int(randomSounds.size())) {
                        const Ref<AudioSource>& s = randomSounds[size_t(randSound)];
                        if (s && soundOn() && !s->isPlaying()) s->play();
                    }
                    randSound = engine().random().range(0, int(randomSounds.size()));
                }
            } else {
                if (toolSound) toolSound->setLoop(false);
                if (toolSound_whenCollide) toolSound_whenCollide->stop();
            }
        }

        curScreenPoint = pointerWorld(in.pointerPosition(), mouse_position.z) + offset;
        Vec3 next;
        if (isRestrict_y_value) {
            next = {curScreenPoint.x, cur.y, cur.z};
        } else {
            next = {clampTo(curScreenPoint.x, min_clamp_x_value, max_clamp_x_value),
                    clampTo(curScreenPoint.y, min_clamp_y_value, max_clamp_y_value), 0};
        }
        curScreenPoint = next;
        self->setPosition(next);

        contactQuery();
    }

    if (in.pointerUp()) {
        isDragging = false;
        if (dentAnim) {
            if (gc && gc->dentSound_loop) gc->dentSound_loop->stop();
            dentAnim->setFloat("speedMultiplier", 0);
        }
        if (stickerAnimator) stickerAnimator->setEnabled(false);
        stopInvokeVibration();
        show_waterVariationsPanel();
    }
}

void DragMyTool2D::contactQuery() {
    if (!raycastPoint) return;
    // A zero-length ray from the tip: the topmost collider containing it (rayCastLength has no effect).
    Collider2D* hit = engine().physics().overlapPoint(raycastPoint->position().xy());
    hit_1 = hit;
    if (hit)
        contactSteps(*hit);
    else
        noContactSteps();
}

void DragMyTool2D::contactSteps(Collider2D& hit) {
    GameObject* obj = hit.gameObject();
    GameController* gc = gameController_OBJ.get();

    if (!waterHitParticle.empty() && waterHitParticle.front() &&
        !waterHitParticle.front()->emissionEnabled()) {
        logDebug("EN_ABLED");
        for (auto& p : waterHitParticle)
            if (p) p->setEmission(true);
    }
    if (isBuffTool && obj->compareTag("paintingSpray")) obj->setActive(false);
    if (obj->compareTag("leaves")) {
        if (auto* leaf = obj->getComponent<leafScript>()) {
            leaf->setEnabled(true);
            leaf->OnEnable_Fun();
        }
    }
    stickerContact(obj->compareTag("stickerCollider"));
    dentContact(obj->compareTag("hole_bone_center"));

    // A progress collider counts once: switched off, it is never hit again.
    if (obj->compareTag("soapColliders")) {
        obj->setActive(false);
        if (gc) gc->UpdateMyProgressBar(1);
    }

    if (obj->compareTag("carOBJ")) {
        // With the sound setting off, contact starts neither the contact sound nor the particles.
        if (soundOn() && toolSound_whenCollide) {
            if (!toolSound_whenCollide->isPlaying()) toolSound_whenCollide->play();
            if (toolParticles && !toolParticles->isEmitting()) toolParticles->play();
        }
        makeStamp(raycastPoint->position().xy());
    }
}

void DragMyTool2D::noContactSteps() {
    if (!waterHitParticle.empty() && waterHitParticle.front() &&
        waterHitParticle.front()->emissionEnabled()) {
        logDebug("DIS_ABLED");
        for (auto& p : waterHitParticle)
            if (p) p->setEmission(false);
    }
    if (toolSound_whenCollide) {
        if (toolSound_whenCollide->isPlaying()) toolSound_whenCollide->stop();
        if (toolParticles) toolParticles->stop();
    }
    if (stickerAnimator) stickerAnimator->setEnabled(false);
    if (dentAnim) {
        if (gameController_OBJ && gameController_OBJ->dentSound_loop)
            gameController_OBJ->dentSound_loop->stop();
        dentAnim->setFloat("speedMultiplier", 0);
    }
}

// The sticker animation advances only while the tool moves over the sticker.
void DragMyTool2D::stickerContact(bool onSticker) {
    if (!onSticker) {
        if (stickerAnimator) stickerAnimator->setEnabled(false);
        return;
    }
    logDebug("I'm sticker collider");
    if (!stickerAnimator) return;
    if (draggingSpeed > 0) {
        stickerAnimator->setEnabled(true);
        currentTime_animator = sampleFraction(*stickerAnimator);
        directorUpdatedProgressForHeatGun("stickerToRemove", currentTime_animator, false);
    } else {
        stickerAnimator->setEnabled(false);
    }
}

// The first 30 % of the dent animation runs fast on its own once touched; the rest only while the tool
// moves over the dent.
void DragMyTool2D::dentContact(bool onDent) {
    GameController* gc = gameController_OBJ.get();
    AudioSource* loop = gc ? gc->dentSound_loop.get() : nullptr;
    if (!onDent) {
        if (dentAnim) {
            if (loop) loop->stop();
            dentAnim->setFloat("speedMultiplier", 0);
        }
        return;
    }
    if (!dentAnim) return;
    Animator& anim = *dentAnim;
    const float t = sampleFraction(anim);
    currentTime_animator = t;
    if (t < 0.3f) {
        anim.setEnabled(true);
        anim.setFloat("speedMultiplier", 10);
        AudioSource* dent = gc ? gc->dentSound.get() : nullptr;
        if (dent && soundOn() && !dent->isPlaying()) dent->play();
        directorUpdatedProgressForHeatGun("stickerToRemove", t, true);
    } else if (t > 0.3f && draggingSpeed > 0) {
        if (loop && soundOn() && !loop->isPlaying()) loop->play();
        anim.setEnabled(true);
        anim.setFloat("speedMultiplier", 1);
        directorUpdatedProgressForHeatGun("stickerToRemove", sampleFraction(anim), false);
    } else if (t > 0.3f) {
        if (loop) loop->stop();
        anim.setFloat("speedMultiplier", 0);
        directorUpdatedProgressForHeatGun("stickerToRemove", sampleFraction(anim), true);
    }
}

// One stamp per contact frame: at the tip (z 0), random whole-degree turn 0..358, growing from half the
// template scale (zero for a spray gun) to `prefabScale` in 0.3 s, then kept under `clonesParentObj`.
void DragMyTool2D::makeStamp(Vec2 at) {
    if (!prefabToInstantiate) return;
    GameObject* stamp = engine().instantiate(prefabToInstantiate, nullptr);
    if (!stamp) return;
    instantiatedPrefab = stamp;
    tempScale = stamp->localScale();
    stamp->setPosition({at.x, at.y, 0});
    stamp->setActive(true);
    const int r = engine().random().range(0, 359);
    stamp->setEulerAngles({0, 0, float(r)});
    stamp->setLocalScale(tempScale * 0.5f);
    tween::scale(stamp, prefabScale, 0.3f).ease(Ease::Linear);
    // Re-parent before zeroing a spray gun's scale: a zero-scale matrix has no rotation to keep.
    if (clonesParentObj) stamp->setParent(clonesParentObj.get(), true);
    if (isSprayGun) stamp->setLocalScale(Vec3{0, 0, 0});
    Vec3 local = stamp->localPosition();
    local.z = 0;
    stamp->setLocalPosition(local);
}

// --- 3. feedback of a press --------------------------------------------------------------------

void DragMyTool2D::startInvokeVibration() {
    const bool sound = soundOn();
    if (toolSound_switch && sound) toolSound_switch->play();
    if (!isSoundOnDrag && !isSoundWithFadeEffect && toolSound && sound) toolSound->play();
    if (isSoundWithFadeEffect && toolSound) {
        if (sound) toolSound->play();
        tween::kill(toolSound.get());
        tween::volume(toolSound.get(), fadeEffect_limit, 0.5f).ease(Ease::Linear);
    }
    if (!playParticlesOnCollider && toolParticles) toolParticles->play();
    if (particlesToMoveWithRaycastPoint) particlesToMoveWithRaycastPoint->play();
    if (rotatingobjsForTool) isToolPress = true;
    if (toolAnim) {
        toolAnim->setEnabled(true);
        if (isPressReleaseAnim) toolAnim->play("press_anim");
    }
    if (gameController_OBJ && gameController_OBJ->draggingTutorial)
        gameController_OBJ->draggingTutorial->setActive(false);
    // First pulse now, then every 0.15 s of game time while pressed.
    cancelInvoke("vibrationFun");
    invokeRepeating("vibrationFun", 0, 0.15f);
}

void DragMyTool2D::stopInvokeVibration() {
    if (toolSound_whenCollide) toolSound_whenCollide->stop();
    if (stickerAnimator) stickerAnimator->setEnabled(false);
    if (isSoundWithFadeEffect) {
        // The sound keeps playing silently; the next press fades it in again.
        if (soundOn() && toolSound) {
            tween::kill(toolSound.get());
            tween::volume(toolSound.get(), 0, 0.5f).ease(Ease::Linear);
        }
    } else if (toolSound) {
        toolSound->stop();
    }
    if (toolParticles) toolParticles->stop();
    if (rotatingobjsForTool) isToolPress = false;
    if (isPressReleaseAnim) {
        // This runs every frame while the director restricts dragging; restarting the release state each
        // time would pin it to its first frame.
        if (toolAnim && !toolAnim->isInState("release_anim")) toolAnim->play("release_anim");
    } else if (toolAnim) {
        toolAnim->setEnabled(false);
    }
    cancelInvoke("vibrationFun");
}

void DragMyTool2D::vibrationFun() {
    hapticPulse();
}

// --- 4. operations the director calls around a task -------------------------------------------

void DragMyTool2D::showProgressionbar() {
    if (progressionObject) progressionObject->setActive(true);
    AnalyticsManager::reportLevelEvent({tool_name, "Start"});
}

void DragMyTool2D::hideProgressionbar() {
    AnalyticsManager::reportLevelEvent({tool_name, "Complete"});
    // The timer-ad offer dies with this tool if it is deactivated or destroyed within the second.
    if (canvas()) startRoutine(timerAdOfferLater());
    if (progressionObject) progressionObject->setActive(false);
    if (taskCompletionTick) taskCompletionTick->setActive(true);
}

void DragMyTool2D::objectToActiveTrue_Fun() {
    for (auto& o : objectToActiveTrue)
        if (o) o->setActive(true);
}

void DragMyTool2D::SetActiveFalse_ObjsAfterTaskComplete() {
    for (auto& o : Objects_to_SetActiveFalse)
        if (o) o->setActive(false);
}

void DragMyTool2D::Stop_ParticlesAfterTaskComplete() {
    for (auto& p : Particles_to_Stop)
        if (p) p->stop();
}

void DragMyTool2D::enableMaskForWorkingObjects() {
    for (auto& s : workingObjects)
        if (s) s->maskInteraction = MaskInteraction::VisibleOutside;
}

void DragMyTool2D::enableMaskForWorkingObjects_Fade() {
    for (auto& s : workingObjects) {
        if (!s) continue;
        s->maskInteraction = MaskInteraction::VisibleOutside;
        tween::fade(s.get(), 1, 1);
    }
}

void DragMyTool2D::enableMaskForWorkingObjects_FadeOut() {
    for (auto& s : workingObjects)
        if (s) tween::fade(s.get(), 0, 1);
}

void DragMyTool2D::spritesToShowOnCompletion_Fun() {
    for (auto& s : spritesToShowOnCompletion)
        if (s) tween::fade(s.get(), 1, 1);
}

void DragMyTool2D::spritesToHideOnCompletion_Fun() {
    for (auto& s : spritesToHideOnCompletion)
        if (s) tween::fade(s.get(), 0, 1);
}

void DragMyTool2D::removeThisToolData() {
    if (clonesParentObj) {
        engine().destroy(clonesParentObj.get());
        clonesParentObj.reset();
    }
    for (auto& o : thisToolData)
        if (o) engine().destroy(o.get());
    thisToolData.clear();
}

// --- 5. tool-switch slide and the water-gun variations -----------------------------------------

// Out to the left, back from the right with the new look; no drag is taken for the whole second.
void DragMyTool2D::switchingToolFun() {
    if (gameController_OBJ) gameController_OBJ->restrict2DDragMovement = true;
    Ref<DragMyTool2D> self(this);
    tween::localMoveX(gameObject(), -3.2f, 0.5f).onComplete([self] {
        if (!self) return;
        GameObject* o = self->gameObject();
        o->setLocalPosition({3.2f, -1.766f, 0});
        tween::localMoveX(o, 0, 0.5f).onComplete([self] {
            if (self && self->gameController_OBJ) self->gameController_OBJ->restrict2DDragMovement = false;
        });
    });
}

// While the panel is up the bottom fifth of the screen belongs to it.
void DragMyTool2D::show_waterVariationsPanel() {
    if (!IsToolWithVariations || !VariationsPanel_WaterGun) return;
    minRestrictArea = 0.2f;
    tween::kill(VariationsPanel_WaterGun.get());
    tween::anchorPosY(VariationsPanel_WaterGun.get(), -441, 1);
}

void DragMyTool2D::hide_waterVariationsPanel() {
    if (!IsToolWithVariations || !VariationsPanel_WaterGun) return;
    minRestrictArea = 0;
    tween::kill(VariationsPanel_WaterGun.get());
    tween::anchorPosY(VariationsPanel_WaterGun.get(), -900, 1);
}

void DragMyTool2D::WaterGunVariation_1(ObjRef highlight) {
    pickVariation(0, highlight);
}
void DragMyTool2D::WaterGunVariation_2(ObjRef highlight) {
    pickVariation(1, highlight);
}
void DragMyTool2D::WaterGunVariation_3(ObjRef highlight) {
    pickVariation(2, highlight);
}

void DragMyTool2D::pickVariation(int row, ObjRef highlight) {
    if (!highlight || highlight->activeSelf()) return; // this jet is already chosen
    if (dontDestroyCanvas* c = canvas()) c->playClickSound();
    waterVariation = highlight->parent();
    waterVariation_highliter = highlight;
    if (canvas() && waitForAdIfVariationLocked(row)) return;

    disableAllParticleVariations();
    const VariationRow& v = kVariations[row];
    if (GameController* gc = gameController_OBJ.get()) {
        for (auto& tool : gc->waterTools) {
            if (!tool) continue;
            if (size_t(row) < tool->waterGunVariations.size() && tool->waterGunVariations[size_t(row)]) {
                tool->toolParticles = tool->waterGunVariations[size_t(row)];
                tool->toolParticles->gameObject()->setActive(true);
            }
            tool->prefabScale = v.prefabScale;
        }
    }
    switchingToolFun();
    highlight->setActive(true);
}

void DragMyTool2D::disableAllParticleVariations() {
    if (gameController_OBJ) gameController_OBJ->restrict2DDragMovement = true;
    for (auto& jet : waterGunVariations)
        if (jet) jet->gameObject()->setActive(false);
    for (auto& h : variationhighliters)
        if (h) h->setActive(false);
}

void DragMyTool2D::CallBackFun_waterVariations() {
    unlockWaitingVariation();
    dontDestroyCanvas* c = canvas();
    if (!c) return;
    for (int row = 0; row < 3; ++row)
        if (c->rewardedString == kVariations[row].rewardedKey) pickVariation(row, waterVariation_highliter);
}

// --- 6. tap mode (hammer) ----------------------------------------------------------------------

void DragMyTool2D::tapModeUpdate() {
    Input& in = engine().input();
    if (!isTapEnabled || !in.pointerDown()) return;

    curScreenPoint = Vec3{engine().camera().screenToWorld(in.pointerPosition()), 0};
    Collider2D* hit = engine().physics().overlapPoint(curScreenPoint.xy());
    hit_1 = hit;
    if (!hit) {
        peiceToBreak.reset();
    } else {
        GameObject* obj = hit->gameObject();
        if (obj->compareTag("glassPiece")) {
            logDebug("glass Piece detected");
            if (indicator_textAnim) indicator_textAnim->play("closeIndiAnim");
            peiceToBreak = obj;
        } else {
            if (obj->compareTag("carOBJ"))
                startRoutine(playLater(soundHitOnIron, 0.05f));
            else if (obj->compareTag("wallOBJ"))
                startRoutine(playLater(soundHitOnWall, 0.05f));
            peiceToBreak.reset();
        }
    }

    // The first blow is struck where the hammer stands; later ones fly to the tap point first.
    GameController* gc = gameController_OBJ.get();
    if (gc && gc->isFirstHammerHitDone) {
        Ref<DragMyTool2D> self(this);
        tween::move(gameObject(), curScreenPoint, 0.1f).ease(Ease::Linear).onComplete([self] {
            if (self) self->tapToolController(self->peiceToBreak);
        });
    } else {
        tapToolController(peiceToBreak);
    }
}

// One hammer blow; the hammer takes at most one tap per 0.25 s.
void DragMyTool2D::tapToolController(ObjRef piece) {
    GameController* gc = gameController_OBJ.get();
    const bool firstHitDone = gc && gc->isFirstHammerHitDone;
    if (!firstHitDone || piece) invoke("breakTheSelectedPiece", 0.05f);
    invoke("playHammerParticles", 0.05f);
    if (toolIndicator) toolIndicator->setActive(false);
    if (tapToolAnim) {
        tapToolAnim->setEnabled(true);
        tapToolAnim->rebind();
    }
    isTapEnabled = false;
    invoke("enableTapNow", 0.25f);
}

// An intact piece cracks with probability 4/5 and breaks with 1/5; a cracked one always breaks.
void DragMyTool2D::breakTheSelectedPiece() {
    logDebug("glass Piece detected_function");
    GameController* gc = gameController_OBJ.get();
    if (!gc) return;
    if (!gc->isFirstHammerHitDone) {
        if (gc->hammerFirstBreakPiece) gc->hammerFirstBreakPiece->setActive(false);
        breakEffects();
        if (gc->hammerFirstBreakPiece) engine().destroy(gc->hammerFirstBreakPiece.get());
        return;
    }
    if (!peiceToBreak) return;
    const int r = engine().random().range(0, 5);
    if (r != 0 && peiceToBreak->childCount() == 0) {
        logDebug("glass Piece detected_function_1");
        if (crackPrefab) {
            if (GameObject* crack = engine().instantiate(crackPrefab, peiceToBreak.get())) {
                crack->setLocalPosition({0, 0, 0});
                crack->setLocalScale(36);
            }
        }
        hapticPulse();
        if (toolSound && soundOn()) toolSound->play();
        return;
    }
    logDebug(r != 0 ? "glass Piece detected_function_2" : "glass Piece detected_function_3");
    peiceToBreak->setActive(false);
    breakEffects();
    engine().destroy(peiceToBreak.get());
}

void DragMyTool2D::breakEffects() {
    if (soundOn() && !randomSounds.empty()) {
        const Ref<AudioSource>& s =
            randomSounds[size_t(engine().random().range(0, int(randomSounds.size())))];
        if (s) s->play();
    }
    hapticPulse();
    GameController* gc = gameController_OBJ.get();
    // The hammer stage sets diffValue to -1, so each break adds one seventeenth of the bar.
    if (gc) gc->UpdateMyProgressBar(0.0588235f);
    if (prefab_hammerBreakParticles) {
        GameObject* parent = gc ? gc->canvasObj.get() : nullptr;
        if (GameObject* burst = engine().instantiate(prefab_hammerBreakParticles, parent)) {
            burst->setPosition(gameObject()->position());
            burst->setLocalScale(1);
        }
    }
}

void DragMyTool2D::playHammerParticles() {
    if (toolParticles) toolParticles->play();
}

void DragMyTool2D::enableTapNow() {
    isTapEnabled = true;
    if (gameController_OBJ) gameController_OBJ->isFirstHammerHitDone = true;
}

// --- 7. fixed-path mode (scraper), sticker shake, heat-gun finish ------------------------------

void DragMyTool2D::fixedPathModeUpdate() {
    Input& in = engine().input();
    GameController* gc = gameController_OBJ.get();
    GameObject* self = gameObject();

    if (in.pointerDown()) {
        isDragging = true;
        isMouse_up_called = true;
        if (scrapperAnim) {
            scrapperAnim->setEnabled(true);
            shakeStickerToRemove();
        }
        if (gc && gc->draggingTutorial) gc->draggingTutorial->setActive(false);
    }

    if (in.pointerHeld() && isDragging && gc) {
        if (!gc->Level_6) {
            // Glides towards its end point while held, slowing as it nears it.
            const Vec3 p = self->position();
            const float f = clamp01(engine().time().deltaTime * 0.5f);
            self->setPosition(lerp(p, Vec3{upto_X_value, p.y, 0}, f));
        }
        if (gc->Level_4 && self->position().x < -0.3f) {
            directorRemoveTheSticker();
            isFixedPathMovement = false;
            isDragging = false;
            Ref<DragMyTool2D> ref(this);
            tween::localMoveX(self, upto_X_value, 1).ease(Ease::Linear).onComplete([ref] {
                if (ref) ref->directorDisableTheScrapperTool(0);
            });
        }
        if (gc->Level_6 && scrapperAnim) {
            const float t = sampleFraction(*scrapperAnim);
            currentTime_animator = t;
            if (t > 0.8f) {
                if (gc->stickerToRemove) tween::kill(gc->stickerToRemove.get());
                directorRemoveTheSticker();
                isFixedPathMovement = false;
                isDragging = false;
                directorUpdatedProgressForHeatGun("ignoreAll", 1, true);
                directorDisableTheScrapperTool(1);
                scrapperAnim->setFloat("speedMultiplier", 3);
            } else {
                directorUpdatedProgressForHeatGun("scrapper_tool", t, true);
            }
        }
    }

    if (in.pointerUp()) {
        isDragging = false;
        if (scrapperAnim) scrapperAnim->setEnabled(false); // the animation pauses
    }
}

// Runs until the sticker's tweens are killed.
void DragMyTool2D::shakeStickerToRemove() {
    if (!gameController_OBJ || !gameController_OBJ->stickerToRemove) return;
    ObjRef sticker = gameController_OBJ->stickerToRemove;
    tween::localRotate(sticker.get(), {0, 0, 2}, 0.15f).onComplete([sticker] {
        if (sticker) tween::localRotate(sticker.get(), {0, 0, -2}, 0.15f).loops(-1, LoopType::Yoyo);
    });
}

// Closes the dent. The two tweens on bone 3 run together and the later one decides its angle.
void DragMyTool2D::heatGunProcessDone() {
    if (!hole_bone_1) return;
    TweenHandle last = tween::localRotate(hole_bone_1.get(), {0, 0, -37}, 0.5f);
    if (hole_bone_2) last = tween::localRotate(hole_bone_2.get(), {0, 0, -40}, 0.5f);
    if (hole_bone_3) {
        tween::localRotate(hole_bone_3.get(), {0, 0, 139}, 0.5f);
        last = tween::localRotate(hole_bone_3.get(), {0, 0, 141}, 0.5f);
    }
    Ref<DragMyTool2D> self(this);
    last.onComplete([self] {
        if (!self) return;
        for (auto* bone : {&self->hole_bone_1, &self->hole_bone_2, &self->hole_bone_3, &self->hole_bone_4})
            if (*bone) (*bone)->setActive(false);
    });
}

// --- hand-offs not built yet -------------------------------------------------------------------

void DragMyTool2D::notBuiltYet(unsigned bit, const char* what) {
    if (m_notBuiltLogged & bit) return;
    m_notBuiltLogged |= bit;
    logWarning(std::string("DragMyTool2D: ") + what + " not built yet");
}

void DragMyTool2D::directorRemoveTheSticker() {
    notBuiltYet(kRemoveTheSticker, "GameController::removeTheSticker");
}

void DragMyTool2D::directorDisableTheScrapperTool(float) {
    notBuiltYet(kDisableTheScrapperTool, "GameController::disableTheScrapperTool");
}

void DragMyTool2D::directorUpdatedProgressForHeatGun(const std::string&, float, bool) {
    notBuiltYet(kUpdatedProgressForHeatGun, "GameController::updatedProgressForHeatGun");
}

bool DragMyTool2D::waitForAdIfVariationLocked(int) {
    notBuiltYet(kVariationLock, "rewarded lock of the water-gun variations");
    return false;
}

void DragMyTool2D::unlockWaitingVariation() {
    notBuiltYet(kVariationUnlock, "unlock of a rewarded water-gun variation");
}

// --- helpers -----------------------------------------------------------------------------------

bool DragMyTool2D::soundOn() const {
    return SavedState::soundOn(engine().prefs());
}
bool DragMyTool2D::hapticsOn() const {
    return SavedState::hapticsOn(engine().prefs());
}

void DragMyTool2D::hapticPulse() {
    if (hapticsOn()) engine().services().vibrate(50);
}

// The camera is orthographic: `depth` is carried through as the world z, the mapping ignores it.
Vec3 DragMyTool2D::pointerWorld(Vec2 screen, float depth) const {
    return Vec3{engine().camera().screenToWorld(screen), depth};
}

float DragMyTool2D::sampleFraction(Animator& anim) {
    animState = {anim.currentState(), anim.normalizedTime()};
    return animState.normalizedTime - std::floor(animState.normalizedTime);
}
