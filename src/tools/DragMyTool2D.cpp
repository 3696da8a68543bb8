// DragMyTool2D: creation, the frame update and its mode choice, the forced release, the operations the
// director calls around a task, the hand-offs not built yet and the small helpers the other units share.
// The index of all units is in DragMyTool2D.h.
#include "tools/DragMyTool2D.h"

#include "director/GameController.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/dontDestroyCanvas.h"

#include <cmath>
#include <string>

using namespace cw;

Ref<DragMyTool2D> DragMyTool2D::instance;
Ref<DragMyTool2D> DragMyTool2D::s_waitingForReward;

namespace {

Routine timerAdOfferLater() {
    co_await waitSeconds(1);
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}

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
    const bool panelOpen = dontDestroyCanvas::get() && dontDestroyCanvas::isAnyPanelOpen;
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
// --- 4. operations the director calls around a task -------------------------------------------

void DragMyTool2D::showProgressionbar() {
    if (progressionObject) progressionObject->setActive(true);
    AnalyticsManager::reportLevelEvent({tool_name, "Start"});
}

void DragMyTool2D::hideProgressionbar() {
    AnalyticsManager::reportLevelEvent({tool_name, "Complete"});
    // The timer-ad offer dies with this tool if it is deactivated or destroyed within the second.
    if (dontDestroyCanvas::get()) startRoutine(timerAdOfferLater());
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
        if (s) {
            s->maskInteraction = MaskInteraction::VisibleOutside;
            s->gameObject()->markChanged(); // the renderer may keep these among settled stamps
        }
}

void DragMyTool2D::enableMaskForWorkingObjects_Fade() {
    for (auto& s : workingObjects) {
        if (!s) continue;
        s->maskInteraction = MaskInteraction::VisibleOutside;
        s->gameObject()->markChanged();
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
// --- hand-offs not built yet -------------------------------------------------------------------

void DragMyTool2D::notBuiltYet(unsigned bit, const char* what) {
    if (m_notBuiltLogged & bit) return;
    m_notBuiltLogged |= bit;
    logWarning(std::string("DragMyTool2D: ") + what + " not built yet");
}

void DragMyTool2D::directorRemoveTheSticker() {
    if (gameController_OBJ) gameController_OBJ->removeTheSticker();
}

void DragMyTool2D::directorDisableTheScrapperTool(float afterSeconds) {
    if (gameController_OBJ) gameController_OBJ->invoke("disableTheScrapperTool", afterSeconds);
}

void DragMyTool2D::directorUpdatedProgressForHeatGun(const std::string& taskName, float moveTowardsValue,
                                                     bool isFirstAttempt) {
    if (gameController_OBJ) gameController_OBJ->updatedProgressForHeatGun(taskName, moveTowardsValue, isFirstAttempt);
}

// --- helpers -----------------------------------------------------------------------------------

// The camera is orthographic: `depth` is carried through as the world z, the mapping ignores it.
Vec3 DragMyTool2D::pointerWorld(Vec2 screen, float depth) const {
    return Vec3{engine().camera().screenToWorld(screen), depth};
}

float DragMyTool2D::sampleFraction(Animator& anim) {
    animState = {anim.currentState(), anim.normalizedTime()};
    // The position within the cycle: a one-shot clip (the dent, the sticker) reads 1 at its end
    // instead of wrapping back to 0, so its completion is never missed.
    return anim.cycleTime();
}
