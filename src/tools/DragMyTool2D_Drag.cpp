// DragMyTool2D, drag mode: pointer follow inside the clamp box, drag speed, the contact query at the tip
// and its contact and no-contact steps (progress colliders, sticker and dent animations).
#include "tools/DragMyTool2D.h"

#include "director/GameController.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "shell/GameFeedback.h"
#include "tools/SmallEffects.h"

#include <algorithm>

using namespace cw;

namespace {

// Clamp that tolerates a box the scene set up inverted (min above max): the min edge wins.
float clampTo(float v, float lo, float hi) {
    return std::max(lo, std::min(v, hi));
}

} // namespace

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
        // The press ends once, when the restriction begins. Ending it again every restricted frame would
        // restart the loop's 0.5 s fade-out each frame (a new tween first moves on the next frame), so the
        // jet would keep playing at full volume over the completion chime.
        if (!m_restricted) {
            m_restricted = true;
            isDragging = false;
            stopInvokeVibration();
        }
        return;
    }
    m_restricted = false;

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
        // The move over the director's reference divisor, per 1/60 s of real time: the same hand speed
        // gives the same speed (and bar fill per second) at any frame rate, and at 60 fps the speed is
        // exactly the move of one frame over the divisor. A zero divisor or frame time would write
        // inf/NaN into the bar speed, so it reads as no speed.
        constexpr float kReferenceFrame = 1.0f / 60.0f; // seconds
        const float divisor = gc ? gc->deltaTime : 0.0f;
        const float frame = engine().time().unscaledDeltaTime;
        draggingSpeed =
            divisor != 0 && frame > 0 ? distance(cur, lastPosition) / divisor * (kReferenceFrame / frame) : 0.0f;
        if (gc)
            gc->dragging_speed =
                dividedFactorForDraggingSpeed != 0 ? draggingSpeed / dividedFactorForDraggingSpeed : 0.0f;
        lastPosition = cur;

        if (isSoundOnDrag) {
            if (draggingSpeed > 0.2f) {
                if (!isRandonSound) {
                    GameFeedback::playEffectIfIdle(toolSound);
                } else if (!randomSounds.empty()) {
                    if (randSound >= 0 && randSound < int(randomSounds.size()))
                        GameFeedback::playEffectIfIdle(randomSounds[size_t(randSound)]);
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
        if (toolSound_whenCollide && GameFeedback::soundOn(engine())) {
            GameFeedback::playEffectIfIdle(toolSound_whenCollide);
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
        if (gc) GameFeedback::playEffectIfIdle(gc->dentSound);
        directorUpdatedProgressForHeatGun("stickerToRemove", t, true);
    } else if (t > 0.3f && draggingSpeed > 0) {
        GameFeedback::playEffectIfIdle(loop);
        anim.setEnabled(true);
        anim.setFloat("speedMultiplier", 1);
        directorUpdatedProgressForHeatGun("stickerToRemove", sampleFraction(anim), false);
    } else if (t > 0.3f) {
        if (loop) loop->stop();
        anim.setFloat("speedMultiplier", 0);
        directorUpdatedProgressForHeatGun("stickerToRemove", sampleFraction(anim), true);
    }
}
