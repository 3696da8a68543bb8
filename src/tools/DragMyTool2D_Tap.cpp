// DragMyTool2D, tap mode: the hammer's taps, blows, cracks and breaks.
#include "tools/DragMyTool2D.h"

#include "director/GameController.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/tween/Tweens.h"
#include "shell/GameFeedback.h"

using namespace cw;

namespace {

// The hammer's knock sounds follow the tap by 0.05 s and do not consult the sound setting.
Routine playLater(Ref<AudioSource> sound, float seconds) {
    co_await waitSeconds(seconds);
    if (sound) sound->play();
}

} // namespace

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
        GameFeedback::pulse(engine());
        GameFeedback::playEffect(toolSound);
        return;
    }
    logDebug(r != 0 ? "glass Piece detected_function_2" : "glass Piece detected_function_3");
    peiceToBreak->setActive(false);
    breakEffects();
    engine().destroy(peiceToBreak.get());
}

void DragMyTool2D::breakEffects() {
    // The break sound is drawn only while effect sounds are on (with them off the generator is not used).
    if (!randomSounds.empty() && GameFeedback::soundOn(engine()))
        GameFeedback::playEffect(randomSounds[size_t(engine().random().range(0, int(randomSounds.size())))]);
    GameFeedback::pulse(engine());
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
