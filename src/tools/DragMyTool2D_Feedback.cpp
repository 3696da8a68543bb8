// DragMyTool2D, feedback of a press: sounds, particles, press and release look, haptic pulses (sounds and
// pulses through the game's feedback gate), and the stamps left on the car body.
#include "tools/DragMyTool2D.h"

#include "director/GameController.h"
#include "platform/tween/Tweens.h"
#include "shell/GameFeedback.h"
#include "tools/SmallEffects.h"

using namespace cw;

// --- 3. feedback of a press --------------------------------------------------------------------

void DragMyTool2D::startInvokeVibration() {
    GameFeedback::playEffect(toolSound_switch);
    if (!isSoundOnDrag && !isSoundWithFadeEffect) GameFeedback::playEffect(toolSound);
    if (isSoundWithFadeEffect && toolSound) {
        GameFeedback::playEffect(toolSound);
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
        if (toolSound && GameFeedback::soundOn(engine())) {
            tween::kill(toolSound.get());
            tween::volume(toolSound.get(), 0, 0.5f).ease(Ease::Linear);
        }
    } else if (toolSound) {
        toolSound->stop();
    }
    if (toolParticles) toolParticles->stop();
    // The contact splash ends with the press too: otherwise, after a task completes under the tip, it
    // would keep emitting (only the no-contact steps stop it, and restricted frames skip them).
    for (auto& p : waterHitParticle)
        if (p) p->setEmission(false);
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
    GameFeedback::pulse(engine());
}
// --- stamps ------------------------------------------------------------------------------------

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
