// DragMyTool2D, fixed-path mode (the scraper) and the finishing effects the director triggers on the
// tool: the sticker shake and the heat-gun dent closing.
#include "tools/DragMyTool2D.h"

#include "director/GameController.h"
#include "platform/tween/Tweens.h"

using namespace cw;

// --- 7. fixed-path mode (scraper), sticker shake, heat-gun dent closing ------------------------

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
