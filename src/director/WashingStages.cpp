// GameController: washing stages (first water gun, soap, final water gun), the ramp down at the end of
// a wash and the drive-off.
#include "director/GameController.h"
#include "director/WorldLayout.h"

#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"
#include "tools/SmallEffects.h"

using namespace cw;

namespace {
// The share of progress one collider stands for: 40 colliders give 0.025, so 40 steps add up to 1.
// A tool without colliders gives 0, which avoids a division by zero.
float stepFor(const DragMyTool2D& tool) {
    return tool.collidersOBJ.empty() ? 0.0f : 1.0f / float(tool.collidersOBJ.size());
}
// Tools slide in and out by their world Y.
TweenHandle slideY(DragMyTool2D& tool, float y) { return tween::moveY(tool.gameObject(), y, world::kToolSlideSeconds).ease(Ease::Linear); }
} // namespace

// Called by soapTaskStart, so these objects appear when the soap has finished its slide, not while
// it is still on its way.
void GameController::enableWashingItems() {
    for (auto& o : washingItems)
        if (o) o->setActive(true);
}

// Called when the final water gun reaches its working height; until then the completion colliders
// are not switched on from here.
void GameController::enableCollidersForWashing() {
    for (auto& o : collidersForCompletion)
        if (o) o->setActive(true);
}

void GameController::disbaleTheModParticles() {
    for (auto& o : water_mud_particles)
        if (o) o->setActive(false);
}

// 2. First water gun, or the soap when the level has none.
void GameController::startSoapFunctionality() {
    // The slide callbacks below run half a second later. They hold a Ref and test it first,
    // because the director may have been destroyed in the meantime.
    Ref<GameController> self(this);
    if (washTool_initial) {
        if (water_gun_variations_panel) water_gun_variations_panel->setActive(true);
        DragMyTool2D& gun = *washTool_initial;
        gun.gameObject()->setActive(true);
        // The flags are tested from left to right and the first true one picks the row: Level_4
        // with Level_6 off gives 8, and with all three off the row is 0.
        selectRow(Level_6 ? 1 : Level_4 ? 8 : Level_2 ? 5 : 0);
        if (gun.VariationsPanel_WaterGun) gun.show_waterVariationsPanel();
        slideY(gun, world::kToolWorkY).onComplete([self] {
            // The gun is looked up again through the director instead of being captured, since the
            // field may have been emptied during the slide.
            if (!self || !self->washTool_initial) return;
            GameController& g = *self;
            DragMyTool2D& gun = *g.washTool_initial;
            // Progress, the working flag and the step size are set on arrival, not before the
            // slide. The next tool's stage resets the same shared fields, so just one tool's
            // progress can be tracked at a time.
            g.currentFillingAmount = 0;
            g.isTaskComplete_forUpdate = false;
            g.restrict2DDragMovement = false;
            gun.showProgressionbar();
            gun.isToolWorkingStart = true;
            g.diffValue = stepFor(gun);
            gun.objectToActiveTrue_Fun();
            if (g.carOBJ_polygonCollider) g.carOBJ_polygonCollider->setEnabled(true);
        });
        return;
    }
    if (!soapTool) return;
    // Reached when the level has no first gun. Level_4 and Level_2 share row 5 here, whereas with
    // a gun Level_4 starts at row 8.
    selectRow(Level_6 ? 1 : (Level_4 || Level_2) ? 5 : 0);
    soapTool->gameObject()->setActive(true);
    slideY(*soapTool, world::kToolWorkY).onComplete([self] {
        if (self) self->soapTaskStart();
    });
}

// 5. Soap task start.
void GameController::soapTaskStart() {
    // Runs as the completion of the soap's slide, from either entry: straight at the start of the
    // wash or after the first gun. The soap is tested again because it may have gone during the
    // slide.
    if (!soapTool) return;
    DragMyTool2D& soap = *soapTool;
    restrict2DDragMovement = false;
    currentFillingAmount = 0;
    enableWashingItems();
    isTaskComplete_forUpdate = false;
    soap.showProgressionbar();
    soap.isToolWorkingStart = true;
    if (draggingTutorial) draggingTutorial->setActive(true);
    diffValue = stepFor(soap);
    soap.objectToActiveTrue_Fun();
    if (carOBJ_polygonCollider) carOBJ_polygonCollider->setEnabled(true);
}

// 3. After the first water gun: the gun leaves, the soap comes in.
void GameController::startSoapFunctionality_afterInitialWashing() {
    // Stays true while the tools change over; soapTaskStart sets it back to false once the soap is
    // in place.
    isTaskComplete_forUpdate = true;
    Ref<GameController> self(this);
    if (washTool_initial) {
        DragMyTool2D& gun = *washTool_initial;
        gun.removeThisToolData();
        gun.SetActiveFalse_ObjsAfterTaskComplete();
        // The leaving gun gets its own Ref, so the callback can still hide that very gun if
        // washTool_initial has changed by then.
        Ref<DragMyTool2D> gunRef(&gun);
        tween::moveY(gun.gameObject(), world::kToolAwayY, world::kToolSlideSeconds).ease(Ease::Linear).onComplete([self, gunRef] {
            if (!self) return;
            if (self->water_gun_variations_panel) self->water_gun_variations_panel->setActive(false);
            if (gunRef) gunRef->gameObject()->setActive(false);
            // The level branches below run at once, while the gun is still sliding. The field is
            // therefore emptied only if it still holds this gun; a tool put there in the meantime
            // is kept.
            if (self->washTool_initial == gunRef.get()) self->washTool_initial.reset();
        });
    }
    // Only the last branch goes on to the soap. The first true flag wins, and none of the branches
    // waits for the gun to be off screen.
    if (Level_2) {
        isWashingOnStart = false;
        startMyLevel();
    } else if (Level_4) {
        driveOff([self] {
            if (self) self->invoke("transitionTheScreenFromWashingToHammerFunctionality", 0);
        });
    } else if (Level_7) {
        invoke("zoomInCameraForLeftTyreCleaning", 1);
    } else {
        // The row moves on even when there is no soap tool, because the check comes after it.
        // Level_2, Level_4 and Level_7 have already branched off above.
        selectRow(Level_6 ? 2 : 1);
        if (!soapTool) return;
        soapTool->gameObject()->setActive(true);
        slideY(*soapTool, world::kToolWorkY).onComplete([self] {
            if (self) self->soapTaskStart();
        });
    }
}

// 6. Soap done: the final water gun.
void GameController::stopSoapToolFunctionality_startWashing() {
    isTaskComplete_forUpdate = true;
    disbaleTheModParticles();
    if (!soapTool) return;
    soapTool->removeThisToolData();
    soapTool->SetActiveFalse_ObjsAfterTaskComplete();
    // Level_6 and Level_2 both land on row 3, Level_4 on row 6, and the other levels on row 2. As
    // above, the first true flag decides.
    selectRow(Level_6 ? 3 : Level_4 ? 6 : Level_2 ? 3 : 2);
    Ref<GameController> self(this);
    slideY(*soapTool, world::kToolAwayY).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.Level_6) {
            // Only the canvas's calls need the canvas; the second task panel shows either way.
            if (dontDestroyCanvas* c = dontDestroyCanvas::get()) {
                c->showLoadingBuffer();
                c->play_panel_show_sound();
            }
            if (g.cleaningOptions_2nd) g.cleaningOptions_2nd->gameObject()->setActive(true);
        }
        // The soap is destroyed, while the water guns are merely switched off. The reference is
        // emptied last because both calls before it still reach the object through it.
        if (g.soapTool) {
            g.soapTool->gameObject()->setActive(false);
            g.engine().destroy(g.soapTool->gameObject());
            g.soapTool.reset();
        }
        // Without a final gun the stage stops here; the soap has already been removed and, on
        // Level_6, the second task panel is already open.
        if (!g.washTool) return;
        DragMyTool2D& gun = *g.washTool;
        if (gun.VariationsPanel_WaterGun) gun.show_waterVariationsPanel();
        if (g.water_gun_variations_panel) g.water_gun_variations_panel->setActive(true);
        gun.gameObject()->setActive(true);
        slideY(gun, world::kToolWorkY).onComplete([self] {
            if (!self || !self->washTool) return;
            GameController& g = *self;
            DragMyTool2D& gun = *g.washTool;
            // The colliders are switched on after the slide, together with the reset of the
            // progress, so the count begins with the gun at its working height.
            g.enableCollidersForWashing();
            g.currentFillingAmount = 0;
            g.isTaskComplete_forUpdate = false;
            g.restrict2DDragMovement = false;
            gun.isToolWorkingStart = true;
            gun.showProgressionbar();
            g.diffValue = stepFor(gun);
            gun.objectToActiveTrue_Fun();
            if (g.carOBJ_polygonCollider) g.carOBJ_polygonCollider->setEnabled(true);
        });
    });
}

// 8. Final water gun done.
void GameController::stopWashingToolFunctionality_startRimsFunctionality() {
    // Comes before the check for the gun, so the task panel closes even if no final gun exists.
    // During a rim change it is not closed here.
    if (!isRimsChanging) closeTaskPanel(cleaningOptions);
    isTaskComplete_forUpdate = true;
    if (!washTool) return;
    washTool->removeThisToolData();
    washTool->SetActiveFalse_ObjsAfterTaskComplete();
    selectRow(4);
    Ref<GameController> self(this);
    Ref<DragMyTool2D> gunRef = washTool;
    slideY(*washTool, world::kToolAwayY).onComplete([self, gunRef] {
        if (!self) return;
        if (self->water_gun_variations_panel) self->water_gun_variations_panel->setActive(false);
        if (gunRef) gunRef->gameObject()->setActive(false);
        // The ramp sequence starts once the gun is out of view. It does not use washTool, so the
        // field can be emptied right after the call.
        self->washingDone_ramp_down_startRims();
        self->washTool.reset();
    });
}

// 7.1 Ramp down.
void GameController::rampDown(std::function<void()> whenDown) {
    if (hydrolicRamp_downSound) hydrolicRamp_downSound->setVolume(1);
    GameFeedback::playEffect(hydrolicRamp_downSound);
    if (waterDropParticles) waterDropParticles->stop();
    // With no ramp, whenDown runs before this method returns, otherwise about 2.5 seconds later.
    // Callers must not rely on their own following lines having run first, or on the callback
    // having finished.
    if (!CarRamp) {
        if (whenDown) whenDown();
        return;
    }
    auto t = tween::anchorPosY(CarRamp.get(), -100, 2.5f);
    if (hydrolicEase_down) t.ease(hydrolicEase_down);
    else t.ease(Ease::Linear);
    // whenDown is moved into the tween here, so it must not be used after this line.
    t.onComplete(std::move(whenDown));
}

// 7.2 - 7.4 The car starts, shakes, and drives off with its wheels spinning up.
void GameController::driveOff(std::function<void()> whenOut) {
    Ref<GameController> self(this);
    auto afterRamp = [self, whenOut] {
        if (!self) return;
        GameController& g = *self;
        // The fade and the engine start together: startEngineAndLeave does not wait for the 0.3
        // seconds, unlike the end of a wash, where the next step follows the fade.
        if (g.hydrolicRamp_downSound) tween::volume(g.hydrolicRamp_downSound.get(), 0, 0.3f).ease(Ease::Linear);
        g.startEngineAndLeave(whenOut);
    };
    rampDown(afterRamp);
}

void GameController::startEngineAndLeave(std::function<void()> whenOut) {
    GameFeedback::playEffect(engineSound);
    GameFeedback::playEffect(carGoSound);
    Ref<GameController> self(this);
    // Kept as a separate step so that it can follow the body's shake or, when there is no body to
    // shake, run at once.
    auto leave = [self, whenOut] {
        if (!self) return;
        GameController& g = *self;
        if (g.car_smokeParticles) g.car_smokeParticles->play();
        g.invoke("rotateTheTyres", 0.5f);
        // Smoke and wheels do not need carObj, but the drive does: without it the sequence ends
        // here and whenOut is not called.
        if (!g.carObj) return;
        // InQuart starts very slowly: halfway through, at 1.4 seconds, the car has covered only a
        // sixteenth of the distance (0.5 to the fourth power). The wheels, due after 0.5 seconds,
        // are thus turning before the car visibly gathers speed.
        tween::anchorPosX(g.carObj.get(), 1200, 2.8f).ease(Ease::InQuart).onComplete([self, whenOut] {
            if (!self) return;
            self->isCarMoveNow = false;
            if (self->engineSound) self->engineSound->stop();
            if (whenOut) whenOut();
        });
    };
    if (carBody_for_starting)
        tween::anchorPosY(carBody_for_starting.get(), 5, 0.1f).ease(Ease::Linear).loops(10, LoopType::Yoyo).onComplete(leave);
    else
        leave();
}

// 9. Ramp down at the end of a wash.
void GameController::washingDone_ramp_down_startRims() {
    Ref<GameController> self(this);
    // Three steps in a row: the ramp comes down, its sound fades, then next picks what follows.
    // With ramp and sound present, next runs about 2.8 seconds after the start (2.5 + 0.3). Levels
    // outside its three branches do nothing there, as their completion panel is scheduled at the
    // bottom.
    auto whenDown = [self] {
        if (!self) return;
        GameController& g = *self;
        Ref<GameController> again(self);
        auto next = [again] {
            if (!again) return;
            GameController& g = *again;
            if (g.isRimsChanging) {
                g.startEngineAndLeave([again] {
                    if (again) again->invoke("transitionTheScreenFromWashingToRimsChange", 0);
                });
            } else if (g.Level_4) {
                if (g.waterDropParticles) g.waterDropParticles->stop();
                // Index 7 is the eighth entry, so the list must hold at least eight before it is
                // read.
                if (g.myLevelProgression.size() > 7 && g.myLevelProgression[7].progressionOBJ)
                    g.myLevelProgression[7].progressionOBJ->setActive(true);
                for (auto& s : g.sirens)
                    if (s)
                        if (auto* a = s->getComponent<Animator>()) a->setEnabled(true);
                GameFeedback::playEffectIfIdle(g.sirenSound);
                AnalyticsManager::reportLevelEvent({"sticker_screen", "Start"});
                if (g.stickerPanel) g.stickerPanel->setActive(true);
            } else if (g.Level_6) {
                g.invoke("zoomTheCarForStickerRemvoveFunctionality", 0.3f);
            }
        };
        if (g.hydrolicRamp_downSound)
            tween::volume(g.hydrolicRamp_downSound.get(), 0, 0.3f).ease(Ease::Linear).onComplete(next);
        else
            next();
    };
    rampDown(whenDown);
    if (!isRimsChanging) {
        if (waterDropParticles) waterDropParticles->stop();
        // These levels do not wait for the ramp: the panel is due 1.2 seconds from now, while a
        // ramp would still be moving for another 1.3 seconds. Level_4 and Level_6 continue with
        // sticker work instead.
        if (!Level_4 && !Level_6) {
            if (shiningParticles) shiningParticles->play();
            invoke("showLevelCompletedPanel", 1.2f);
        }
    }
}

// 16. Blower done (Level 6): it slides down and away, and the car leaves for its wash.
void GameController::bloreFunctionalityEnd_WashingStartNow() {
    isTaskComplete_forUpdate = true;
    if (!blore_Tool) return;
    DragMyTool2D& blower = *blore_Tool;
    blower.enableMaskForWorkingObjects();
    blower.removeThisToolData();
    blower.SetActiveFalse_ObjsAfterTaskComplete();
    Ref<GameController> self(this);
    slideY(blower, world::kToolAwayY).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        // The blower may have gone during the slide, so it is tested again. The car's departure
        // below is scheduled either way.
        if (g.blore_Tool) {
            g.blore_Tool->gameObject()->setActive(false);
            g.engine().destroy(g.blore_Tool->gameObject());
            g.blore_Tool.reset();
        }
        g.invoke("moveCarOutOfSceneAfterRepairing", 1);
    });
}
