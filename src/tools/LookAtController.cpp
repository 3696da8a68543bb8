// LookAtController: task start, the frame update (press, hold, release), aiming, the five contact points
// and their stamps, the drying step and the task-end operations the director calls.
#include "tools/LookAtController.h"

#include "director/GameController.h"
#include "platform/Camera.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/RollersController.h"

#include <algorithm>
#include <cmath>

using namespace cw;

namespace {
// The canvas is looked up after the wait, not before, so one that has gone in that second is
// simply skipped.
cw::Routine callCanvasTimerAdLater() {
    co_await cw::waitSeconds(1);
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}

} // namespace

LookAtController::LookAtController() {
    expose("vibrationFun", &LookAtController::vibrationFun);
}

void LookAtController::vibrationFun() {
    GameFeedback::pulse(engine());
}

// --- 1. task start -----------------------------------------------------------------------------

void LookAtController::onEnable() {
    // Enabling the component is what starts its task; showDryerHozes relies on this.
    showProgression();
}

void LookAtController::showProgression() {
    AnalyticsManager::reportLevelEvent({tool_name, "Start"});
    // Hands the director this hose's own bar, emptied, and the size of one step: 20 progress
    // colliders give 1 / 20 = 0.05 each.
    if (GameController* gc = gameControllerOBJ.get()) {
        gc->currentFillingAmount = 0;
        gc->generalProgressFiller = progress_filler;
        // A hose without progress colliders (the dryer fills on time) gets no step rather than 1/0.
        gc->diffValue = collidersOBJ.empty() ? 0.0f : 1.0f / float(collidersOBJ.size());
    }
    if (progressOBJ) progressOBJ->setActive(true);
    // hideProgression and the contacts switch these off, so a task that starts again needs them
    // all back on.
    for (auto& o : collidersOBJ)
        if (o) o->setActive(true);
    if (polygonCollider_OBJ) polygonCollider_OBJ->setEnabled(true);
    for (auto& o : setActiveTrue_before)
        if (o) o->setActive(true);
}

// --- 2. frame update ---------------------------------------------------------------------------

void LookAtController::onUpdate() {
    Input& in = engine().input();
    const float h = in.screenSize().y;
    // Pointer height as a fraction of the screen: 1900 of 2000 pixels gives 0.95, which is over
    // the 0.9 limit below. A screen height of zero yields 0 instead of a division by zero.
    screenHeight = h > 0 ? in.pointerPosition().y / h : 0;

    // Without the persistent canvas there is no height limit.
    if (dontDestroyCanvas::get() && (dontDestroyCanvas::isAnyPanelOpen || screenHeight > 0.9f)) return;
    GameController* gc = gameControllerOBJ.get();
    // Between tasks the hoses rest; a dryer dries on.
    if (gc && gc->isTaskComplete_forUpdate && !isDryer) return;
    // pointerDownSteps and lookAtTheObj use the handle without testing it, so this check has to
    // stay ahead of them.
    if (!LookAtTransform) return;

    // Comes before the hold block, which needs the offset and isDragging set here when both happen
    // in one frame.
    if (in.pointerDown()) pointerDownSteps();

    // The handle moves first, then the hose aims or dries, and the contacts come last so that they
    // use the new aim. An upper clamp below the lower one is raised to it, because std::clamp
    // requires ordered bounds.
    if (in.pointerHeld() && isDragging) {
        GameObject* handle = LookAtTransform.get();
        curScreenPoint =
            Vec3{engine().camera().screenToWorld(in.pointerPosition()), mouse_position.z} + offset;
        const Vec3 cur = handle->position();
        // Taken before this frame's move, so it is the distance covered since the last held frame,
        // in world units per frame and not per second.
        draggingSpeed = distance(cur, lastPosition);
        lastPosition = cur;
        // Only y is held inside the clamp; the handle may go as far to the side as the pointer does.
        handle->setPosition({curScreenPoint.x,
                             std::clamp(curScreenPoint.y, clamp_min, std::max(clamp_min, clamp_max)), cur.z});
        if (isDryer)
            progressForDry();
        else
            lookAtTheObj();
        // The dryer may have finished its task this frame.
        if (isDragging) contacts();
    }

    if (in.pointerUp()) releaseSteps();
}

void LookAtController::pointerDownSteps() {
    GameController* gc = gameControllerOBJ.get();
    if (gc && gc->draggingTutorial) gc->draggingTutorial->setActive(false);
    const Vec3 p = LookAtTransform->position();
    mouse_position = Vec3{engine().camera().worldToScreen(p.xy()), p.z};
    // Keeps the grip where the press landed: a handle at y 5 pressed at y 3 stays 2 above the
    // pointer until the clamp stops it.
    offset = p - Vec3{engine().camera().screenToWorld(engine().input().pointerPosition()), mouse_position.z};
    isDragging = true;
    // Starting from the handle's own position makes the first measured draggingSpeed 0 instead of
    // a jump from the last drag.
    lastPosition = p;
    if (isDryer && dryerAnim) dryerAnim->setEnabled(true);
    if (toolAnim) toolAnim->setEnabled(true);
    for (auto& ps : lookAtObjs_particles)
        if (ps) ps->play();
    // Cancelled first so that a repeat still running from an earlier press is not doubled.
    cancelInvoke("vibrationFun");
    invokeRepeating("vibrationFun", 0, 0.15f);
    GameFeedback::playEffect(toolSound);
    if (soapDropParticles && !soapDropParticles->isPlaying()) soapDropParticles->play();
    if (gc && gc->rollersTool && gc->rollersTool->isRollerDone) gc->stopSoapDripping_startWaterDripping();
}

// Ends what the press started, except soapDropParticles, which drips on after the release.
void LookAtController::releaseSteps() {
    isDragging = false;
    for (auto& ps : lookAtObjs_particles)
        if (ps) ps->stop();
    if (isDryer && dryerAnim) dryerAnim->setEnabled(false);
    if (toolAnim) toolAnim->setEnabled(false);
    cancelInvoke("vibrationFun");
    if (toolSound) toolSound->stop();
}

// --- 3. aim, contacts and stamps ---------------------------------------------------------------

void LookAtController::lookAtTheObj() {
    if (!lookAtObjs_main) return;
    const Vec3 handle = LookAtTransform->position();
    const Vec3 main = lookAtObjs_main->position();
    // diffValue here is this hose's own correction in degrees, not the director's progress step of
    // the same name. A handle straight above the main nozzle gives 90, so a diffValue of -90 would
    // leave it at 0.
    const float angle = std::atan2(handle.y - main.y, handle.x - main.x) * kRadToDeg + diffValue;
    lookAtObjs_main->setEulerAngles({0, 0, angle});
    // Every nozzle runs parallel to the main one.
    float z = std::fmod(lookAtObjs_main->eulerAngles().z, 360.0f);
    // fmod keeps the sign of its input, so -30 becomes 330 and the other nozzles get an angle from
    // 0 up to 360.
    if (z < 0) z += 360.0f;
    for (auto& o : other_lookAtObjs)
        if (o) o->setEulerAngles({0, 0, z});
}

void LookAtController::contacts() {
    // The arrays hold pointers to the separate fields, so one loop serves all five and the results
    // still land in hit_1 to hit_5.
    Ref<GameObject>* points[] = {&raycastPoint_1, &raycastPoint_2, &raycastPoint_3, &raycastPoint_4,
                                 &raycastPoint_5};
    Ref<Collider2D>* hits[] = {&hit_1, &hit_2, &hit_3, &hit_4, &hit_5};
    Physics2D& physics = engine().physics();
    // All five queries first, then their effects: a progress collider under two points counts twice.
    Vec2 at[5];
    for (int i = 0; i < 5; ++i) {
        // Cleared even for an unset point, which would otherwise act on a collider from an earlier
        // frame.
        hits[i]->reset();
        if (!*points[i]) continue;
        at[i] = (*points[i])->position().xy();
        *hits[i] = physics.overlapPoint(at[i]);
    }
    for (int i = 0; i < 5; ++i) {
        // The first loop fills at[i] only for points that are set, so the same ones must be
        // skipped here.
        if (!*points[i] || !*hits[i]) continue;
        GameObject* obj = (*hits[i])->gameObject();
        if (obj->compareTag("soapColliders")) {
            obj->setActive(false);
            if (gameControllerOBJ) gameControllerOBJ->UpdateMyProgressBar(1);
        } else if (obj->compareTag("carOBJ")) {
            makeStamp(at[i]);
        }
    }
}

void LookAtController::makeStamp(Vec2 at) {
    if (!prefabToInstantiate) return;
    GameObject* stamp = engine().instantiate(prefabToInstantiate, nullptr);
    if (!stamp) return;
    instantiatedPrefab = stamp;
    stamp->setPosition({at.x, at.y, 0});
    stamp->setActive(true);
    // Read before the scale is changed: the stamp starts at half its template scale, so 40 starts
    // at 20, and grows to prefabScale whatever the template was.
    tempScale = stamp->localScale();
    // The upper bound is excluded, giving whole degrees from 0 to 358.
    stamp->setEulerAngles({0, 0, float(engine().random().range(0, 359))});
    stamp->setLocalScale(tempScale * 0.5f);
    tween::scale(stamp, prefabScale, 0.3f).ease(Ease::Linear);
    if (clonesParentObj) stamp->setParent(clonesParentObj.get(), true);
}

// --- 4. drying, task end, the director's operations --------------------------------------------

void LookAtController::progressForDry() {
    const float dt = engine().time().deltaTime;
    if (layerToDry) {
        layerToDry->color = Color(1, 1, 1, moveTowards(layerToDry->color.a, 0, 0.1f * dt));
        layerToDry->gameObject()->markChanged();
    }
    GameController* gc = gameControllerOBJ.get();
    // The director's bar is this hose's own once the task has started.
    Image* bar = gc && gc->generalProgressFiller ? gc->generalProgressFiller.get() : progress_filler.get();
    if (bar && progress_filler) bar->fillAmount = moveTowards(progress_filler->fillAmount, 1, 0.11f * dt);
    dryWaterParticles();
    if (!progress_filler || progress_filler->fillAmount <= 0.98f) return;

    // With isDryer cleared onUpdate no longer comes here, so the end steps below run once.
    // Clearing isDragging also makes it skip the contacts in this same frame.
    isDryer = false;
    isDragging = false;
    if (waterDropParticles) waterDropParticles->stop();
    cancelInvoke("vibrationFun");
    if (toolSound) toolSound->stop();
    if (dryerAnim) dryerAnim->setEnabled(false);
    hideProgression();
    stopTheToolsWorking();
    Ref<GameController> director = gameControllerOBJ;
    // Queued on the director, not on this component, so the name must be one that the director
    // exposes.
    if (director) director->invoke("washingDone_ramp_down_startRims", 0.5f);
}

void LookAtController::dryWaterParticles() {
    if (!waterDropParticles) return;
    Color c = waterDropParticles->startColor;
    // Same rate as the layer above, 0.1 of alpha per second held; c is a copy and has to be
    // written back.
    c.a = moveTowards(c.a, 0, 0.1f * engine().time().deltaTime);
    waterDropParticles->startColor = c;
}

void LookAtController::hideProgression() {
    cancelInvoke("vibrationFun");
    if (toolAnim) toolAnim->setEnabled(false);
    if (toolSound) toolSound->stop();
    // A fixed local resting place, wherever the drag left the handle.
    if (LookAtTransform) LookAtTransform->setLocalPosition({-1.95f, 17.59f, 0});
    if (progressOBJ) progressOBJ->setActive(false);
    if (progress_tick) progress_tick->setActive(true);
    AnalyticsManager::reportLevelEvent({tool_name, "Complete"});
    // The routine looks for the canvas again a second later; without one now it is not started at
    // all.
    if (dontDestroyCanvas::get()) startRoutine(callCanvasTimerAdLater());
    if (polygonCollider_OBJ) polygonCollider_OBJ->setEnabled(false);
    for (auto& o : collidersOBJ)
        if (o) o->setActive(false);
    for (auto& o : setActiveTrue_After)
        if (o) o->setActive(true);
    for (auto& o : setActiveFalse_After)
        if (o) o->setActive(false);
    // The reference is reset after the destroy, so a second call finds nothing left to destroy.
    if (clonesOBJ) {
        engine().destroy(clonesOBJ.get());
        clonesOBJ.reset();
    }
}

void LookAtController::destroyInstantiatedClonesOBJ() {
    cancelInvoke("vibrationFun");
    if (toolSound) toolSound->stop();
    // This is the object makeStamp hangs its stamps on; once it is reset, later stamps are left
    // without a parent.
    if (clonesParentObj) {
        engine().destroy(clonesParentObj.get());
        clonesParentObj.reset();
    }
}

void LookAtController::stopTheToolsWorking() {
    cancelInvoke("vibrationFun");
    if (toolAnim) toolAnim->setEnabled(false);
    if (toolSound) toolSound->stop();
    // Particle systems and secondary nozzles are paired by index, and a particle list shorter than
    // the nozzle list is allowed.
    for (size_t i = 0; i < other_lookAtObjs.size(); ++i) {
        if (i < lookAtObjs_particles.size() && lookAtObjs_particles[i]) lookAtObjs_particles[i]->stop();
        if (other_lookAtObjs[i]) tween::localRotate(other_lookAtObjs[i].get(), {0, 0, 0}, 1);
    }
    if (lookAtObjs_main) tween::localRotate(lookAtObjs_main.get(), {0, 0, 0}, 1);
}

// Only the alpha goes to 0; the objects themselves stay active.
void LookAtController::spritesToFadeAfterWorkDone_FUN() {
    for (auto& s : spritesToFadeAfterWorkDone)
        if (s) tween::fade(s.get(), 0, 0.5f);
}

void LookAtController::spritesToFade_IN_AfterWorkDone_FUN() {
    for (auto& s : spritesToFade_IN_AfterWorkDone)
        if (s) tween::fade(s.get(), 1, 0.5f);
}

// Slides in whichever of the four hoses are set, the left pair to x -1.323 and the right pair to
// 2.779, and enables this component when they arrive, which starts the task through onEnable.
void LookAtController::showDryerHozes() {
    Ref<LookAtController> self(this);
    GameObject* hoses[] = {dryerHoze_left_top.get(), dryerHoze_left_bottom.get(), dryerHoze_right_top.get(),
                           dryerHoze_right_bottom.get()};
    const float xs[] = {-1.323f, -1.323f, 2.779f, 2.779f};
    // Index of the last hose that is set, because only one tween may carry the completion call.
    // With just the first and third set it is 2, and the loop below ends there.
    int last = -1;
    for (int i = 0; i < 4; ++i)
        if (hoses[i]) last = i;
    // With no hose to wait for there is no tween to report back, so the task starts at once.
    if (last < 0) {
        setEnabled(true);
        return;
    }
    for (int i = 0; i <= last; ++i) {
        if (!hoses[i]) continue;
        auto t = tween::localMoveX(hoses[i], xs[i], 1);
        if (i == last)
            t.onComplete([self] {
                // The component may have been destroyed during the one-second slide, hence the Ref
                // instead of a bare this.
                if (self) self->setEnabled(true);
            });
    }
}
