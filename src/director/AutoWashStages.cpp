// GameController: Level 5's automatic wash after the air pump. The bottom water hoses rinse, the soap
// hoses foam, the rollers scrub, the water hoses rinse a second time on task row 4, the dryer dries, and
// the ramp goes down.
//
//   1. water hoses done, first pass: the soap hoses come down
//   2. soap hoses done: the rollers come in
//   3. rollers done: the water hoses come back on row 4
//   4. water hoses done, second pass: the dryer
#include "director/GameController.h"

#include "platform/tween/Tweens.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/LookAtController.h"
#include "tools/RollersController.h"

using namespace cw;

// The hoses hang above the car at these local Y values when working, and rest above it otherwise.
namespace {
constexpr float kWaterHosesWorkY = -214.3f;
constexpr float kWaterHosesRestY = -238.08f;
constexpr float kSoapHosesWorkY = -197.7f;
constexpr float kSoapHosesRestY = -234.1f;
} // namespace

// 1.
void GameController::bottomWaterHozeDone_NowStartSoap() {
    if (!bottomWaterHozes) return;
    bottomWaterHozes->destroyInstantiatedClonesOBJ();
    tween::localMoveY(bottomWaterHozes->gameObject(), kWaterHosesRestY, 1).ease(Ease::Linear);
    if (!BottomSoapHozes) return;
    Ref<GameController> self(this);
    tween::localMoveY(BottomSoapHozes->gameObject(), kSoapHosesWorkY, 1)
        .ease(Ease::Linear)
        .onComplete([self] {
            if (!self || !self->BottomSoapHozes) return;
            self->BottomSoapHozes->setEnabled(true);
            self->isTaskComplete_forUpdate = false;
            if (self->draggingTutorial) self->draggingTutorial->setActive(true);
        });
}

// 2.
void GameController::soapHozesWorkDone_NowStartWashing() {
    isTaskComplete_forUpdate = true;
    if (!BottomSoapHozes) return;
    BottomSoapHozes->destroyInstantiatedClonesOBJ();
    BottomSoapHozes->hideProgression();
    if (cleaningOptions) cleaningOptions->play("closeCleaningOptionAnim");
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->play_panel_show_sound();
    if (cleaningOptions_2nd) cleaningOptions_2nd->gameObject()->setActive(true);
    Ref<GameController> self(this);
    tween::localMoveY(BottomSoapHozes->gameObject(), kSoapHosesRestY, 1)
        .ease(Ease::Linear)
        .onComplete([self] {
            if (!self || !self->rollersTool) return;
            self->rollersTool->setEnabled(true);
            if (self->draggingTutorial) self->draggingTutorial->setActive(true);
        });
    // The rollers' entrance counts from this step.
    invoke("showTheRollers", 0.5f);
}

void GameController::showTheRollers() {
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer();
    if (rollersTool) rollersTool->moveTheRollersInsideScreen();
}

// 3.
void GameController::nowTheAutoWashing() {
    if (!bottomWaterHozes) return;
    LookAtController& hoses = *bottomWaterHozes;
    if (myLevelProgression.size() > 4) {
        const progessionItems& row = myLevelProgression[4];
        hoses.progressOBJ = row.progressionOBJ;
        hoses.progress_filler = row.progressionFiller;
        hoses.progress_tick = row.progressionTick;
    }
    hoses.clonesParentObj = waterClones_OBJ_afterRollers;
    hoses.prefabToInstantiate = waterPrefab_OBJ_afterRollers;
    disbaleTheModParticles();
    hoses.isDragging = false;
    Ref<GameController> self(this);
    Ref<LookAtController> hosesRef(&hoses);
    tween::localMoveY(hoses.gameObject(), kWaterHosesWorkY, 1)
        .ease(Ease::Linear)
        .delay(1.5f)
        .onComplete([self, hosesRef] {
            if (!self || !hosesRef) return;
            hosesRef->setEnabled(true);
            self->currentFillingAmount = 0;
            self->isTaskComplete_forUpdate = false;
            if (self->draggingTutorial) self->draggingTutorial->setActive(true);
        });
}

void GameController::stopSoapDripping_startWaterDripping() {
    if (!waterDropParticles || waterDropParticles->isPlaying()) return;
    if (soapDropParticles) soapDropParticles->stop();
    waterDropParticles->play();
}

// 4.
void GameController::bottomWaterHozeDone_NowStart_Dryer() {
    if (!bottomWaterHozes) return;
    bottomWaterHozes->destroyInstantiatedClonesOBJ();
    Ref<GameController> self(this);
    tween::localMoveY(bottomWaterHozes->gameObject(), kWaterHosesRestY, 1)
        .ease(Ease::Linear)
        .onComplete([self] {
            if (!self) return;
            self->isTaskComplete_forUpdate = true;
            if (self->DryerAirHozes) self->DryerAirHozes->showDryerHozes();
            if (self->draggingTutorial) self->draggingTutorial->setActive(true);
        });
}
