// RollersController: slide in and out, spin and stop, and the frame update that moves the two rollers as
// mirror images and fills the bar while they move.
#include "tools/RollersController.h"

#include "director/GameController.h"
#include "platform/Camera.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/LookAtController.h"

#include <algorithm>

using namespace cw;

namespace {
// hideProgression starts this routine, and the canvas is looked up only after the second has
// passed, so one that has gone by then is skipped.
cw::Routine callCanvasTimerAdLater() {
    co_await cw::waitSeconds(1);
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}
constexpr const char* kShake = "rollersShakingEffect";
} // namespace

RollersController::RollersController() {
    expose("vibrationFun", &RollersController::vibrationFun);
}

void RollersController::vibrationFun() {
    GameFeedback::pulse(engine());
}

// Gives null for an index past the list or an unassigned entry, so callers test the result instead
// of indexing rollersAnim themselves.
GameObject* RollersController::roller(size_t i) const {
    return i < rollersAnim.size() && rollersAnim[i] ? rollersAnim[i]->gameObject() : nullptr;
}

void RollersController::onEnable() {
    showProgression();
}

void RollersController::showProgression() {
    if (progressOBJ) progressOBJ->setActive(true);
    AnalyticsManager::reportLevelEvent({tool_name, "Start"});
    if (gameControllerOBJ) gameControllerOBJ->generalProgressFiller = progress_filler;
}

// The slide targets are local x, relative to each roller's parent, while the drag limits in
// onUpdate are world x. The two sets of numbers cannot be compared directly.
void RollersController::moveTheRollersInsideScreen() {
    if (GameObject* r = roller(0)) tween::localMoveX(r, 4.699f, 1);
    if (GameObject* r = roller(1)) tween::localMoveX(r, -4.05f, 1);
}

void RollersController::moveTheRollersOutsideScreen() {
    if (GameObject* r = roller(0)) tween::localMoveX(r, 8.79f, 1);
    Ref<RollersController> self(this);
    // Both slides last 1 s, so hanging StopRollers on the right one keeps the brushes spinning
    // until they have left. The Ref guards against this component being destroyed during the
    // slide.
    if (GameObject* r = roller(1))
        tween::localMoveX(r, -9.15f, 1).onComplete([self] {
            if (self) self->StopRollers();
        });
}

void RollersController::StartRollers() {
    for (size_t i = 0; i < rollersAnim.size(); ++i) {
        if (rollersAnim[i]) rollersAnim[i]->setEnabled(true);
        // Particles pair with rollers by index, and a shorter particle list is allowed.
        if (i < rollersAnimParticles.size() && rollersAnimParticles[i]) rollersAnimParticles[i]->play();
        if (gameControllerOBJ && gameControllerOBJ->draggingTutorial)
            gameControllerOBJ->draggingTutorial->setActive(false);
    }
}

void RollersController::StopRollers() {
    for (size_t i = 0; i < rollersAnim.size(); ++i) {
        if (!rollersAnim[i]) continue;
        rollersAnim[i]->setEnabled(false);
        if (i < rollersAnimParticles.size() && rollersAnimParticles[i]) rollersAnimParticles[i]->stop();
        // Switching the animator off does not choose a picture, so the still sprite is put back by
        // hand.
        if (auto* s = rollersAnim[i]->gameObject()->getComponent<SpriteRenderer>()) {
            s->sprite = defaultRollerSprite;
            s->gameObject()->markChanged();
        }
    }
}

void RollersController::hideProgression() {
    if (progressOBJ) progressOBJ->setActive(false);
    if (progress_tick) progress_tick->setActive(true);
    AnalyticsManager::reportLevelEvent({tool_name, "Complete"});
    if (dontDestroyCanvas::get()) startRoutine(callCanvasTimerAdLater());
    cancelInvoke("vibrationFun");
    if (toolSound) toolSound->stop();
}

void RollersController::onUpdate() {
    Input& in = engine().input();
    const float h = in.screenSize().y;
    // Pointer y as a fraction of the screen height, or 0 when the screen reports no height, which
    // avoids dividing by zero.
    screenHeight = h > 0 ? in.pointerPosition().y / h : 0;
    if (dontDestroyCanvas::get() && (dontDestroyCanvas::isAnyPanelOpen || screenHeight > 0.9f)) return;
    if (isRollerDone) return;
    GameObject* left = roller(0);
    GameObject* right = roller(1);
    if (!left || !right) return;

    if (in.pointerDown()) {
        const Vec3 p = left->position();
        mouse_position = Vec3{engine().camera().worldToScreen(p.xy()), p.z};
        // Keeps the gap between roller and pointer at the press, so the roller does not jump to
        // the finger. With the left roller at x 1.0 and a press at -0.5 the gap is 1.5; moving the
        // pointer to -0.2 puts the roller at 1.3.
        offset = p - Vec3{engine().camera().screenToWorld(in.pointerPosition()), mouse_position.z};
        StartRollers();
        isDragging = true;
        lastPosition = p;
        engine().tweens().play(kShake);
        // An earlier repeat is dropped first, so that presses do not stack several pulse timers.
        cancelInvoke("vibrationFun");
        invokeRepeating("vibrationFun", 0, 0.15f);
        GameFeedback::playEffect(toolSound);
    }

    if (in.pointerHeld() && isDragging) {
        curScreenPoint =
            Vec3{engine().camera().screenToWorld(in.pointerPosition()), mouse_position.z} + offset;
        const float p = curScreenPoint.x;
        // With p = 1.6 the left roller goes to 1.6 and the right stops at -1.5; with p = -2 they
        // stop at -1.7 and 1.5.
        left->setPosition({std::clamp(p, -kLeftLimit, kLeftLimit), left->position().y, 0});
        // The right roller mirrors the left about x = 0, within a narrower range.
        right->setPosition({-std::clamp(p, -kRightLimit, kRightLimit), right->position().y, 0});
        // Measured after the clamp and with y unchanged, so pushing against a limit or dragging
        // straight up and down earns no progress.
        const Vec3 now = left->position();
        draggingSpeed = distance(now, lastPosition);
        lastPosition = now;
        if (draggingSpeed > 0) {
            const float dt = engine().time().deltaTime;
            if (soapPNG_toFade) {
                // Only the time spent moving counts, not the speed. From full alpha the soap needs
                // 4 s of movement to thin to 0.6.
                soapPNG_toFade->color = Color(1, 1, 1, moveTowards(soapPNG_toFade->color.a, 0.6f, 0.1f * dt));
                soapPNG_toFade->gameObject()->markChanged();
            }
            if (progress_filler) {
                // An empty bar passes 0.98 after about 5.2 s of movement (0.98 / 0.19).
                progress_filler->fillAmount = moveTowards(progress_filler->fillAmount, 1, 0.19f * dt);
                if (progress_filler->fillAmount > 0.98f) {
                    engine().tweens().pause(kShake);
                    hideProgression();
                    // From the next frame onUpdate returns early, so a release no longer stops the
                    // brushes; the end of the slide out does that.
                    isRollerDone = true;
                    isDragging = false;
                    moveTheRollersOutsideScreen();
                    if (GameController* gc = gameControllerOBJ.get()) {
                        // The name is set before the automatic washing begins, so it is already in
                        // place when that step starts.
                        if (gc->bottomWaterHozes) gc->bottomWaterHozes->tool_name = "water_tool";
                        gc->nowTheAutoWashing();
                    }
                    cancelInvoke("vibrationFun");
                    if (toolSound) toolSound->stop();
                    return;
                }
            }
        }
    }

    if (in.pointerUp()) {
        isDragging = false;
        engine().tweens().pause(kShake);
        StopRollers();
        cancelInvoke("vibrationFun");
        if (toolSound) toolSound->stop();
    }
}
