/*
 * While the pointer is held, moves a water gun by the offset taken at the press and then tests the
 * point under its nozzle tip, so the contact is looked up after the gun has moved. A hit either
 * raises the level controller's target or leaves a stamp. The controller's completion flag is read
 * first in the update and ends all this: the phase end hides the gun and chains two delayed calls,
 * one clearing the soap and the next opening the completion panel.
 */
#include "tools/DraggingTool2D.h"

#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/tween/Tweens.h"
#include "shell/GameFeedback.h"
#include "tools/DragAndRotate3DTool.h"
#include "tools/Stamp2D.h"
#include "tools/UI_ZevOzad2D.h"

#include <cmath>

using namespace cw;

namespace {
constexpr Vec3 kDripsAway{0, 1, 0}; // where the drips are parked while nothing is pressed (world units)
} // namespace

DraggingTool2D::DraggingTool2D() {
    // The delayed and repeating calls below find their methods by these strings, so a renamed one
    // must change in both places.
    expose("vibrationFun", &DraggingTool2D::vibrationFun);
    expose("washingDoneFun", &DraggingTool2D::washingDoneFun);
    expose("showLevelCompletedPanel", &DraggingTool2D::showLevelCompletedPanel);
}

void DraggingTool2D::onUpdate() {
    UI_ZevOzad2D* level = UI_ZevOzad2D_OBJ.get();
    if (level && level->isTaskCompleted) {
        // washingPhaseEnd sets this flag, which keeps the phase end from playing again while the
        // level stays complete.
        if (isTaskComplete) return;
        stopFeedback();
        if (toolParticles) toolParticles->stop();
        if (level->isWashingProcessInProgress) washingPhaseEnd();
        return;
    }
    Input& in = engine().input();
    Camera& cam = engine().camera();
    GameObject* self = gameObject();
    if (in.pointerDown()) {
        // The isPlaying test keeps later presses from restarting the drips; the first one also
        // swaps soap drips for water.
        if (waterDripping && !waterDripping->isPlaying()) {
            waterDripping->play();
            if (soapDripping) soapDripping->stop();
        }
        startFeedback();
        for_start_pos = Vec3{cam.screenToWorld(in.pointerPosition()), 0};
        const Vec3 p = self->position();
        mousePosition = Vec3{cam.worldToScreen(p.xy()), p.z};
        // Keeps the gun from jumping to the pointer: with the gun at x 1 and the press at x 3 the
        // offset is -2, so a pointer moved to x 4 puts the gun at x 2.
        offset = p - Vec3{cam.screenToWorld(in.pointerPosition()), mousePosition.z};
        isDragging = true;
        if (toolParticles) toolParticles->play();
    }
    if (in.pointerHeld() && isDragging) {
        if (waterDripping && raycastPoint) waterDripping->gameObject()->setPosition(raycastPoint->position());
        curScreenPoint = Vec3{cam.screenToWorld(in.pointerPosition()), mousePosition.z};
        curPosition = curScreenPoint + offset;
        curPosition.z = 0;
        self->setPosition(curPosition);
        contact();
    }
    if (in.pointerUp()) {
        if (waterDripping) waterDripping->gameObject()->setPosition(kDripsAway);
        stopFeedback();
        isDragging = false;
        if (toolParticles) toolParticles->stop();
    }
    // Runs after the move and also in frames without a press, so the spray already points at the
    // tip when it starts.
    aimSpray();
}

void DraggingTool2D::contact() {
    if (!raycastPoint) return;
    const Vec2 tip = raycastPoint->position().xy();
    Collider2D* hit = engine().physics().overlapPoint(tip);
    // Stored before the null test, so a miss clears the previous frame's hit.
    hit_1 = hit;
    if (!hit) return;
    GameObject* o = hit->gameObject();
    if (o->compareTag("soapColliders")) {
        // Switching the piece off keeps a tip that rests on it from adding diffValue again in the
        // next frame.
        o->setActive(false);
        if (UI_ZevOzad2D_OBJ) UI_ZevOzad2D_OBJ->tempValueDiff += UI_ZevOzad2D_OBJ->diffValue;
    } else if (o->compareTag("carOBJ")) {
        if (GameObject* stamp = tools2d::growStamp(engine(), splashImage, soapClonesObj.get(), tip,
                                                   prefabSpawnScale, tempScale))
            instantiatedSoap = stamp;
    }
}

// The spray leaves the nozzle towards the tip: the emitter's up (its emission direction) turns to face
// `raycastPoint` about the view axis.
void DraggingTool2D::aimSpray() {
    if (!toolParticles || !raycastPoint) return;
    GameObject* emitter = toolParticles->gameObject();
    const Vec2 d = raycastPoint->position().xy() - emitter->position().xy();
    // With the tip practically on the emitter there is no direction to take, so the last angle
    // stays.
    if (d.length() < 1e-5f) return;
    // The 90 degrees come off because atan2 measures from the x axis while the spray leaves along
    // up: a tip straight to the right gives 0 - 90 = -90, which turns up to the right.
    emitter->setEulerAngles({0, 0, std::atan2(d.y, d.x) * kRadToDeg - 90});
}

void DraggingTool2D::startFeedback() {
    GameFeedback::playEffect(toolSound);
    invokeRepeating("vibrationFun", 0, 0.15f);
}

void DraggingTool2D::stopFeedback() {
    if (toolSound) toolSound->stop();
    cancelInvoke("vibrationFun");
}

void DraggingTool2D::vibrationFun() {
    GameFeedback::pulse(engine());
}

void DraggingTool2D::washingPhaseEnd() {
    isTaskComplete = true;
    isDragging = false;
    if (toolParticles) toolParticles->stop();
    if (tool) tool->setActive(false);
    if (toolParticles) toolParticles->gameObject()->setActive(false);
    UI_ZevOzad2D* level = UI_ZevOzad2D_OBJ.get();
    if (level) {
        if (level->taskCompletionParticles) level->taskCompletionParticles->play();
        GameFeedback::playEffect(level->taskCompletionSOund);
    }
    if (waterDripping) waterDripping->gameObject()->setPosition(kDripsAway);
    if (level && level->cleaningOptionObj)
        if (auto* a = level->cleaningOptionObj->getComponent<Animator>()) a->play("closeCleaningOptionAnim");
    // washingDoneFun waits another second before the panel, so it opens about 1.5 s after the
    // phase end.
    invoke("washingDoneFun", 0.5f);
}

void DraggingTool2D::washingDoneFun() {
    if (DragAndRotate3DTool* t = DragAndRotate3DTool_OBJ.get()) {
        // Bounded by both lists, though only objects from soapPngs are switched off.
        for (size_t i = 0; i < t->soapPngs_actual.size() && i < t->soapPngs.size(); ++i)
            if (t->soapPngs[i]) t->soapPngs[i]->gameObject()->setActive(false);
        if (t->waterClonesObj) engine().destroy(t->waterClonesObj.get());
    }
    soapClonesObj = {};
    invoke("showLevelCompletedPanel", 1);
}

void DraggingTool2D::showLevelCompletedPanel() {
    if (UI_ZevOzad2D_OBJ) UI_ZevOzad2D_OBJ->showLevelCompletedPanel();
}
