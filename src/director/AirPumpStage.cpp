// GameController: the air pump stage of Levels 5 and 7. Two buttons drive it: one attaches the pump's
// hose to the flat tyre, the other is the handle, pressed once per stroke. Each stroke adds 0.2 of
// progress, bounces the handle, levels the car a little, turns the hose and moves the two bones; the fifth
// stroke completes the stage and the pump leaves.
//
//   1. arrival (Level 5's zoom; Level 7 brings the pump in from its brush stage)
//   2. the hose attaches
//   3. one stroke, and the check at its end
//   4. the pump leaves
#include "director/GameController.h"

#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/LookAtController.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace cw;

namespace {
cw::Routine canvasTimerAdLater() {
    co_await cw::waitSeconds(1);
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}

float euler360(float z) {
    z = std::fmod(z, 360.0f);
    return z < 0 ? z + 360.0f : z;
}

void setButtonLive(Button* b, bool live) {
    if (!b) return;
    b->interactable = live;
    if (auto* img = b->gameObject()->getComponent<Image>()) img->raycastTarget = live;
}

// What one stroke does in each level (amounts per stroke: car tilt and hose turn in degrees, the bones in
// their own local units).
struct StrokeAmounts {
    float carTilt, pipeTurn;
    GameObject* movedBone;
    Vec2 boneMove;
    GameObject* stretchedBone;
    float stretch;
};
} // namespace

int GameController::airPumpRow() const {
    return Level_7 ? 2 : 0;
}

// --- 1. arrival ----------------------------------------------------------------------------------

void GameController::zoomTheCarToFillAirIntoCar() {
    playZoomSound();
    if (!bg_main_object) return;
    tween::scale(bg_main_object.get(), 3.2f, 1);
    Ref<GameController> self(this);
    tween::anchorPos(bg_main_object.get(), Vec3{-740.8f, -190.6f, 0}, 1).onComplete([self] {
        if (!self) return;
        AnalyticsManager::reportLevelEvent({"air_pump_tool", "Start"});
        self->bringInTheAirPump(308.7f);
    });
}

void GameController::bringInTheAirPump(float x) {
    if (!AirPumpTool) return;
    AirPumpTool->setActive(true);
    Ref<GameController> self(this);
    tween::anchorPosX(AirPumpTool.get(), x, 1).onComplete([self] {
        if (!self) return;
        if (self->airPump_pimpIndi) self->airPump_pimpIndi->setEnabled(true);
        if (self->pipeAttachBtn) self->pipeAttachBtn->setActive(true);
    });
}

// --- 2. the hose attaches ----------------------------------------------------------------------

void GameController::btn_rotateTheAirPumpPipeTowardsTire() {
    if (pipeAttachBtn) pipeAttachBtn->setActive(false);
    if (!airPumpPipe) return;
    Ref<GameController> self(this);
    tween::localRotate(airPumpPipe.get(), {0, 180, -55}, 1).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        AnalyticsManager::reportLevelEvent({"air_pump_tool", "PipeBtnClicked"});
        const size_t row = size_t(g.airPumpRow());
        if (g.Level_7) {
            g.isTaskComplete_forUpdate = true;
            g.currentFillingAmount = 0;
        }
        if (row < g.myLevelProgression.size()) {
            if (g.myLevelProgression[row].progressionOBJ)
                g.myLevelProgression[row].progressionOBJ->setActive(true);
            g.generalProgressFiller = g.myLevelProgression[row].progressionFiller;
        }
        if (g.airPump_handleIndi) g.airPump_handleIndi->setEnabled(true);
        if (g.pipeHandleBtn) g.pipeHandleBtn->setActive(true);
        g.isTaskComplete_forUpdate = false;
    });
}

// --- 3. one stroke -----------------------------------------------------------------------------

void GameController::pipeHandleBtnFun(Button* pumpHandleBtn) {
    pumpHandleBtn_temp = pumpHandleBtn;
    setButtonLive(pumpHandleBtn, false);
    currentFillingAmount += 0.2f;
    // Each stroke's note a step higher than the last.
    if (airPumpSound) {
        const int stroke = std::clamp(int(std::lround(currentFillingAmount / 0.2f)), 1, 5);
        airPumpSound->clip = stroke == 1 ? "air_pump_stroke" : "air_pump_stroke_" + std::to_string(stroke);
    }
    GameFeedback::playEffect(airPumpSound);
    if (pump_handle) tween::anchorPosY(pump_handle.get(), 144, 0.2f).loops(2, LoopType::Yoyo);

    // The stroke that completes the stage shows the bar full by the time the stroke ends: at 0.2 per
    // second the bar would stand near 0.7 when completion hides it.
    if (Level_5 && currentFillingAmount > 0.98f && generalProgressFiller)
        tween::fillAmount(generalProgressFiller.get(), 1, 0.7f).ease(Ease::OutQuad);
    // In Level 7 the frame update would move the bar at the drag speed the brush left behind (none at
    // all if the brush was still when it finished): each stroke fills the bar its own 0.2 instead, so the
    // fifth shows it full.
    if (Level_7 && generalProgressFiller)
        tween::fillAmount(generalProgressFiller.get(), std::min(currentFillingAmount, 1.0f), 0.7f)
            .ease(Ease::OutQuad);

    const StrokeAmounts a =
        Level_7 ? StrokeAmounts{0.4f, 1.2f, pump_bone_1.get(), {0, 0.03724f}, pump_bone_2.get(), 0.174f}
                : StrokeAmounts{0.8f, 2, pump_bone_2.get(), {-0.00308f, 0.06472f}, pump_bone_1.get(), 0.154f};
    constexpr float kDelay = 0.2f, kSeconds = 0.5f;
    if (carObj_forSuspension) {
        const float z = euler360(carObj_forSuspension->localEulerAngles().z);
        tween::localRotate(carObj_forSuspension.get(), {0, 0, z + a.carTilt}, kSeconds)
            .ease(Ease::Linear)
            .delay(kDelay);
    }
    if (a.movedBone) {
        const Vec3 p = a.movedBone->localPosition();
        tween::localMove(a.movedBone, {p.x + a.boneMove.x, p.y + a.boneMove.y, 0}, kSeconds)
            .ease(Ease::Linear)
            .delay(kDelay);
    }
    if (airPumpPipe) {
        const float z = airPumpPipe->localEulerAngles().z;
        tween::localRotate(airPumpPipe.get(), {0, 180, z + a.pipeTurn}, kSeconds)
            .ease(Ease::Linear)
            .delay(kDelay);
    }
    Ref<GameController> self(this);
    auto done = [self] {
        if (self) self->checkAirPumpCompletion();
    };
    if (a.stretchedBone) {
        tween::scaleX(a.stretchedBone, a.stretchedBone->localScale().x + a.stretch, kSeconds)
            .ease(Ease::Linear)
            .delay(kDelay)
            .onComplete(done);
    } else {
        // No bone to stretch: the stroke still ends when its tweens would have.
        tween::value(
            this, [] { return 0.0f; }, [](float) {}, 1, kDelay + kSeconds)
            .onComplete(done);
    }
}

void GameController::checkAirPumpCompletion() {
    if (currentFillingAmount <= 0.98f) {
        setButtonLive(pumpHandleBtn_temp.get(), true);
        return;
    }
    generalProgressFiller.reset();
    currentFillingAmount = 0;
    isTaskComplete_forUpdate = true;
    diffValue = 0;
    setButtonLive(pumpHandleBtn_temp.get(), false);
    if (taskCompletionParticles) taskCompletionParticles->play();
    GameFeedback::playEffect(taskCompletionSOund);
    AnalyticsManager::reportLevelEvent({"air_pump_tool", "Complete"});
    if (dontDestroyCanvas::get()) startRoutine(canvasTimerAdLater());
    const size_t row = size_t(airPumpRow());
    if (row < myLevelProgression.size()) {
        if (myLevelProgression[row].progressionOBJ) myLevelProgression[row].progressionOBJ->setActive(false);
        if (myLevelProgression[row].progressionTick) myLevelProgression[row].progressionTick->setActive(true);
    }
    invoke("removeTheAirPumpTool", 1);
}

// --- 4. the pump leaves ------------------------------------------------------------------------

void GameController::removeTheAirPumpTool() {
    currentFillingAmount = 0;
    if (!airPumpPipe) return;
    Ref<GameController> self(this);
    tween::localRotate(airPumpPipe.get(), {0, 180, 17.72f}, 1).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.AirPumpTool)
            tween::anchorPosX(g.AirPumpTool.get(), 622, 1).onComplete([self] {
                if (self && self->pipeAttachBtn) self->pipeAttachBtn->setActive(false);
            });
        g.playZoomSound();
        if (!g.bg_main_object) return;
        tween::scale(g.bg_main_object.get(), 1, 1);
        tween::anchorPos(g.bg_main_object.get(), Vec3{0, 0, 0}, 1).onComplete([self] {
            if (!self) return;
            GameController& g = *self;
            if (g.Level_5) {
                if (!g.bottomWaterHozes) return;
                Ref<LookAtController> hoses = g.bottomWaterHozes;
                tween::localMoveY(hoses->gameObject(), -214.3f, 1)
                    .ease(Ease::Linear)
                    .onComplete([self, hoses] {
                        if (!self || !hoses) return;
                        hoses->setEnabled(true);
                        self->isTaskComplete_forUpdate = false;
                        if (self->draggingTutorial) self->draggingTutorial->setActive(true);
                    });
            } else if (g.Level_7) {
                if (g.cleaningOptions) g.cleaningOptions->play("closeCleaningOptionAnim");
                g.invoke("washingDone_ramp_down_startRims", 0.5f);
            }
        });
    });
}
