#include "tools/LookAtController.h"

#include "director/GameController.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"

namespace {
cw::Routine callCanvasTimerAdLater() {
    co_await cw::waitSeconds(1);
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}
} // namespace

LookAtController::LookAtController() { expose("vibrationFun", &LookAtController::vibrationFun); }

void LookAtController::vibrationFun() {
    if (gameControllerOBJ) GameFeedback::pulse(engine());
}

void LookAtController::hideProgression() {
    cancelInvoke("vibrationFun");
    if (toolAnim) toolAnim->setEnabled(false);
    if (toolSound) toolSound->stop();
    if (LookAtTransform) LookAtTransform->setLocalPosition({-1.95f, 17.59f, 0});
    if (progressOBJ) progressOBJ->setActive(false);
    if (progress_tick) progress_tick->setActive(true);
    AnalyticsManager::reportLevelEvent({tool_name, "Complete"});
    if (dontDestroyCanvas::get()) startRoutine(callCanvasTimerAdLater());
    if (polygonCollider_OBJ) polygonCollider_OBJ->setEnabled(false);
    for (auto& o : collidersOBJ)
        if (o) o->setActive(false);
    for (auto& o : setActiveTrue_After)
        if (o) o->setActive(true);
    for (auto& o : setActiveFalse_After)
        if (o) o->setActive(false);
    destroyInstantiatedClonesOBJ();
}

void LookAtController::destroyInstantiatedClonesOBJ() {
    if (clonesOBJ) {
        engine().destroy(clonesOBJ.get());
        clonesOBJ.reset();
    }
}

void LookAtController::stopTheToolsWorking() {
    cancelInvoke("vibrationFun");
    if (toolAnim) toolAnim->setEnabled(false);
    if (toolSound) toolSound->stop();
    for (size_t i = 0; i < other_lookAtObjs.size(); ++i) {
        if (i < lookAtObjs_particles.size() && lookAtObjs_particles[i]) lookAtObjs_particles[i]->stop();
        if (other_lookAtObjs[i]) cw::tween::localRotate(other_lookAtObjs[i].get(), {0, 0, 0}, 1);
    }
    if (lookAtObjs_main) cw::tween::localRotate(lookAtObjs_main.get(), {0, 0, 0}, 1);
}

void LookAtController::spritesToFadeAfterWorkDone_FUN() {
    for (auto& s : spritesToFadeAfterWorkDone)
        if (s) cw::tween::fade(s.get(), 0, 0.5f);
}

void LookAtController::spritesToFade_IN_AfterWorkDone_FUN() {
    for (auto& s : spritesToFade_IN_AfterWorkDone)
        if (s) cw::tween::fade(s.get(), 1, 0.5f);
}
