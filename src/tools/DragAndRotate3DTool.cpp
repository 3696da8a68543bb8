// The 3D hand tool. Sections:
//   1. frame update: phase end, pointer, turn, contact
//   2. feedback of a press
//   3. phase ends: soap, washing
//   4. DragAndRotateWithInputMouse
#include "tools/DragAndRotate3DTool.h"

#include "platform/Camera.h"
#include "platform/tween/Tweens.h"
#include "shell/GameFeedback.h"
#include "tools/DraggingTool2D.h"
#include "tools/Stamp2D.h"
#include "tools/UI_ZevOzad2D.h"

#include <algorithm>
#include <cmath>

using namespace cw;

namespace {
// Where the drips are parked while nothing is pressed (world units).
constexpr Vec3 kDripsAway{0, 1, 0};
} // namespace

// The strings registered here are the ones passed to invoke, invokeRepeating and cancelInvoke
// below, so both sides must change together. Case matters too: washingDoneFun is the delayed
// second half of WashingDoneFun.
DragAndRotate3DTool::DragAndRotate3DTool() {
    expose("vibrationFun", &DragAndRotate3DTool::vibrationFun);
    expose("comp_sub_fun", &DragAndRotate3DTool::comp_sub_fun);
    expose("washingDoneFun", &DragAndRotate3DTool::washingDoneFun);
    expose("showLevelCompletedPanel", &DragAndRotate3DTool::showLevelCompletedPanel);
}

float DragAndRotate3DTool::targetYaw(float w, float speed, float* deflection) {
    // Left half: the nearer the left edge, the further the model turns left (+); right half: the nearer
    // the middle, the further it turns right (-). Crossing the middle swings it from one side to the other.
    const bool left = w <= 0.5f;
    // With speed 100, w = 0.1 gives d = 0.4 and a yaw of +40, w = 0.5 gives 0, w = 0.51 gives -49,
    // and w = 1 gives 0 again. The clamp limits the turn when the pointer lies beyond the screen
    // edge.
    const float d = std::clamp(left ? 0.5f - w : 1 - w, 0.0f, 1.0f);
    // The caller gets the unsigned amount, so the side of the screen can't be read back from it.
    if (deflection) *deflection = d;
    return left ? d * speed : -d * speed;
}

// Predicts where the tip would sit, relative to this object, with the model at the given yaw and
// no pitch or roll. The tip goes into the model's local space and back out through a rebuilt
// matrix, so nothing in the scene moves. A missing model or tip gives a zero offset.
Vec3 DragAndRotate3DTool::tipOffsetForYaw(float yaw) const {
    GameObject* model = tool.get();
    GameObject* tip = raycastPoint.get();
    if (!model || !tip) return {};
    const Vec3 local = model->inverseTransformPoint(tip->position());
    const Mat4 turned = Mat4::trs(model->position(), {0, yaw, 0}, model->lossyScale());
    return turned.transformPoint(local) - gameObject()->position();
}

// --- 1. frame update --------------------------------------------------------------------------

void DragAndRotate3DTool::onUpdate() {
    UI_ZevOzad2D* level = UI_ZevOzad2D_OBJ.get();
    if (!level || !level->isGameStarted) return;
    if (level->isTaskCompleted) {
        // The level's flag stays up over many frames; this latch, set by both phase ends, makes
        // the ending run only once.
        if (isTaskComplete) return;
        endFeedback();
        if (toolParticles) toolParticles->stop();
        isDragging = false;
        if (level->isSoapProcessInProgress) soapDoneFun();
        if (level->isWashingProcessInProgress) WashingDoneFun();
        return;
    }
    // The pointer moves the tool first and rotate turns the model next, so contact tests the tip
    // where this frame leaves it.
    handlePointer();
    if (!isDragging) return;
    rotate();
    contact();
}

void DragAndRotate3DTool::handlePointer() {
    Input& in = engine().input();
    Camera& cam = engine().camera();
    GameObject* self = gameObject();
    if (in.pointerDown()) {
        if (soapDrippingParticles && !soapDrippingParticles->isPlaying()) soapDrippingParticles->play();
        startFeedback();
        if (UI_ZevOzad2D_OBJ && UI_ZevOzad2D_OBJ->handTutorial)
            UI_ZevOzad2D_OBJ->handTutorial->setActive(false);
        if (toolParticles) toolParticles->play();
        const Vec3 p = self->position();
        screenPoint = Vec3{cam.worldToScreen(p.xy()), p.z};
        // Keeps the gap between the tool and the grabbed point, so a press doesn't make the tool
        // jump. With the tool at x = 2 and the pointer at 1.5, the offset is 0.5. Its z part is
        // zero, which holds the depth stored in screenPoint.
        offset = p - Vec3{cam.screenToWorld(in.pointerPosition()), screenPoint.z};
        isDragging = true;
    }
    // A release in the same frame as its press ends that press at once: otherwise a quick tap would
    // leave the tool "held", its sound and pulses running until the next press.
    if (in.pointerUp()) {
        endFeedback();
        if (soapDrippingParticles) soapDrippingParticles->gameObject()->setPosition(kDripsAway);
        if (toolParticles) toolParticles->stop();
        if (toolAnim) toolAnim->setEnabled(false);
        isDragging = false;
    }
    // Skipped after a release, so the drips parked above aren't pulled back to the tip.
    if (isDragging) {
        if (soapDrippingParticles && raycastPoint)
            soapDrippingParticles->gameObject()->setPosition(raycastPoint->position());
        self->setPosition(Vec3{cam.screenToWorld(in.pointerPosition()), screenPoint.z} + offset);
    }
}

void DragAndRotate3DTool::rotate() {
    const Vec2 pointer = engine().input().pointerPosition();
    const Vec2 screen = engine().camera().screenSize();
    // Despite their names, screenWidth and screenHeight hold the pointer's position as a fraction
    // of the screen. An empty screen falls back to the middle, which means no turn.
    screenWidth = screen.x > 0 ? pointer.x / screen.x : 0.5f;
    screenHeight = screen.y > 0 ? pointer.y / screen.y : 0.5f;
    const float yaw = targetYaw(screenWidth, rotationSpeed, &rotationX);
    targetRotation = Quat::fromEuler({0, yaw, 0});
    GameObject* model = tool.get();
    if (!model) return;
    // Eases from the current world rotation by a share of the remaining angle: a smoothness of 5
    // and a 0.02 s frame cover a tenth of it.
    const Quat now = Quat::fromMatrix(model->worldMatrix());
    model->setEulerAngles(
        slerp(now, targetRotation, engine().time().deltaTime * rotationSmoothness).eulerAngles());
}

void DragAndRotate3DTool::contact() {
    if (!raycastPoint) return;
    const Vec2 tip = raycastPoint->position().xy();
    Collider2D* hit = engine().physics().overlapPoint(tip);
    // Stored even when null, so hit_1 doesn't keep a collider the tip has left.
    hit_1 = hit;
    if (!hit) return;
    GameObject* o = hit->gameObject();
    if (o->compareTag("soapColliders")) {
        // Switching the patch off keeps the tip from hitting it again next frame, so one touch
        // advances the filler once.
        o->setActive(false);
        if (UI_ZevOzad2D_OBJ) UI_ZevOzad2D_OBJ->updateSoapFiller();
    } else if (o->compareTag("carOBJ")) {
        makeStamp(tip);
    }
}

// A foam stamp at the tip, kept under this phase's clones parent.
void DragAndRotate3DTool::makeStamp(Vec2 at) {
    // When growStamp returns null, instantiatedSoap keeps pointing at the previous stamp.
    if (GameObject* stamp =
            tools2d::growStamp(engine(), splashImage, soapClonesObj.get(), at, prefabSpawnScale, tempScale))
        instantiatedSoap = stamp;
}

// --- 2. feedback of a press -------------------------------------------------------------------

void DragAndRotate3DTool::startFeedback() {
    GameFeedback::playEffect(toolSound);
    if (toolAnim) toolAnim->setEnabled(true);
    // Pulses start at once and repeat every 0.15 s until endFeedback cancels them by the same
    // name.
    invokeRepeating("vibrationFun", 0, 0.15f);
}

// Runs on release and at a phase end. At the end of soaping it must come before comp_sub_fun
// replaces toolSound, or the soap sound would lose the reference used to stop it.
void DragAndRotate3DTool::endFeedback() {
    if (toolSound) toolSound->stop();
    if (toolAnim) toolAnim->setEnabled(false);
    cancelInvoke("vibrationFun");
}

void DragAndRotate3DTool::vibrationFun() {
    GameFeedback::pulse(engine());
}

// --- 3. phase ends ----------------------------------------------------------------------------

void DragAndRotate3DTool::soapDoneFun() {
    isTaskComplete = true;
    if (toolParticles) toolParticles->stop();
    if (soapDrippingParticles) soapDrippingParticles->gameObject()->setPosition(kDripsAway);
    GameObject* self = gameObject();
    // The callbacks fire later, when this component may be gone, so they hold a Ref and test it
    // instead of using this.
    Ref<DragAndRotate3DTool> me(this);
    // The gun turns away, then slides off to the right; the water gun takes over.
    tween::rotate(self, {-50, -90, 0}, 0.5f).delay(0.5f).onComplete([me] {
        if (!me) return;
        tween::moveX(me->gameObject(), 3.5f, 0.5f).delay(0.5f).onComplete([me] {
            if (!me) return;
            UI_ZevOzad2D* level = me->UI_ZevOzad2D_OBJ.get();
            if (level) level->changeGunMaterialsForWaterGun();
            // The old particles must be hidden before the next step points toolParticles at the
            // level's water particles.
            if (me->toolParticles) me->toolParticles->gameObject()->setActive(false);
            if (level) {
                me->toolParticles = level->waterParticles;
                if (level->taskCompletionParticles) level->taskCompletionParticles->play();
                GameFeedback::playEffect(level->taskCompletionSOund);
            }
        });
    });
    const bool whole = UI_ZevOzad2D_OBJ && UI_ZevOzad2D_OBJ->isCheckCompleteCompletion;
    // This fade lasts as long as the delay before comp_sub_fun, which then hides the images at
    // once or fades them out from 0.196.
    for (auto& s : soapPngs_actual)
        if (s) tween::fade(s.get(), whole ? 1.0f : 0.196f, 0.5f);
    invoke("comp_sub_fun", 0.5f);
}

void DragAndRotate3DTool::comp_sub_fun() {
    for (auto& d : dirtParts)
        if (d) d->setActive(false);
    const bool whole = UI_ZevOzad2D_OBJ && UI_ZevOzad2D_OBJ->isCheckCompleteCompletion;
    for (auto& s : soapPngs_actual) {
        if (!s) continue;
        if (whole) {
            s->gameObject()->setActive(false);
            continue;
        }
        Ref<GameObject> obj(s->gameObject());
        tween::fade(s.get(), 0, 0.5f).onComplete([obj] {
            if (obj) obj->setActive(false);
        });
    }
    for (auto& s : soapPngs)
        if (s) {
            s->maskInteraction = MaskInteraction::VisibleOutside;
            s->gameObject()->markChanged(); // the renderer may keep these among settled stamps
        }
    // Destroy first, then reassign: the other way round would destroy the water parent. From here
    // makeStamp places its stamps under waterClonesObj.
    if (soapClonesObj) engine().destroy(soapClonesObj.get());
    soapClonesObj = waterClonesObj;
    if (UI_ZevOzad2D_OBJ) toolSound = UI_ZevOzad2D_OBJ->washingSound;
}

void DragAndRotate3DTool::WashingDoneFun() {
    isTaskComplete = true;
    if (DraggingTool2D* gun = draggingTool2D_OBJ.get()) {
        if (gun->toolParticles) gun->toolParticles->stop();
        gun->gameObject()->setActive(false);
    }
    if (UI_ZevOzad2D* level = UI_ZevOzad2D_OBJ.get()) {
        if (level->taskCompletionParticles) level->taskCompletionParticles->play();
        GameFeedback::playEffect(level->taskCompletionSOund);
    }
    // The cleanup follows after 0.5 s and the panel 2 s after that, about 2.5 s in total.
    invoke("washingDoneFun", 0.5f);
}

void DragAndRotate3DTool::washingDoneFun() {
    for (size_t i = 0; i < soapPngs_actual.size() && i < soapPngs.size(); ++i)
        if (soapPngs[i]) soapPngs[i]->gameObject()->setActive(false);
    if (waterClonesObj) engine().destroy(waterClonesObj.get());
    // After comp_sub_fun this refers to the same parent as waterClonesObj, destroyed just above,
    // so it is cleared as well.
    soapClonesObj = {};
    invoke("showLevelCompletedPanel", 2);
}

void DragAndRotate3DTool::showLevelCompletedPanel() {
    if (UI_ZevOzad2D_OBJ) UI_ZevOzad2D_OBJ->showLevelCompletedPanel();
}

// --- 4. DragAndRotateWithInputMouse -----------------------------------------------------------

void DragAndRotateWithInputMouse::onStart() {
    const Vec3 p = targetObject ? targetObject->position() : gameObject()->position();
    // Points on the plane satisfy normal · point + distance = 0, so a height of 2 gives a distance
    // of -2. It is set once, and later height changes don't move it.
    dragPlane = {{0, 1, 0}, -p.y};
}

// Finds where the pointer's ray meets the drag plane. From y = 10 straight down to a plane at y =
// 2, denom is -1 and t is 8. On false, point is left unwritten, so callers must check the result
// first.
bool DragAndRotateWithInputMouse::hitPlane(Vec2 screen, Vec3& point) const {
    const Camera::Ray ray =
        rayThroughPointer ? rayThroughPointer(screen) : engine().camera().screenRay(screen);
    const Vec3 n = dragPlane.normal;
    const float denom = n.x * ray.direction.x + n.y * ray.direction.y + n.z * ray.direction.z;
    if (std::fabs(denom) < 1e-6f) return false; // parallel: no meeting point
    const float t =
        -(n.x * ray.origin.x + n.y * ray.origin.y + n.z * ray.origin.z + dragPlane.distance) / denom;
    if (t < 0) return false; // behind the camera
    point = ray.origin + ray.direction * t;
    return true;
}

void DragAndRotateWithInputMouse::onUpdate() {
    Input& in = engine().input();
    GameObject* self = gameObject();
    Vec3 p;
    // A press whose ray misses the plane starts no drag.
    if (in.pointerDown() && hitPlane(in.pointerPosition(), p)) {
        offset = self->position() - p;
        isDragging = true;
    }
    if (in.pointerUp()) isDragging = false;
    if (isDragging && hitPlane(in.pointerPosition(), p)) {
        const Vec3 target = targetObject ? targetObject->position() : self->position();
        // The target's x and z cancel out, so the object follows pointer plus offset while its
        // height comes from the target. With target x = 3 and p.x + offset.x = 5, the result is 5.
        self->setPosition(target + Vec3{p.x + offset.x - target.x, 0, p.z + offset.z - target.z});
    }
}
