// GameController, the stages around the sponge and the tyre brush: the sponge's exit, the left- and
// right-tyre close-ups and the zoom out, Level 2's soap after its ad break, the drive-off's second screen
// with the rims backdrop, the rims screen's done control, and the water-jet buttons of every water gun.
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

// The share of the progress bar one collider is worth: with 8 colliders each adds 0.125, so
// touching the whole set fills the bar to 1. An empty list gives 0 instead of dividing by zero.
float stepFor(const DragMyTool2D& tool) {
    return tool.collidersOBJ.empty() ? 0.0f : 1.0f / float(tool.collidersOBJ.size());
}

// The brush stands this far right of the screen centre while it works on a tyre (world units).
constexpr float kBrushWorkX = 1.44f;

// The canvas is looked up only after the wait, so nothing is held across the delay and a canvas
// that has gone by then simply means no offer.
Routine timerAdOfferAfter(float seconds) {
    co_await waitSeconds(seconds);
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer_InGame_ForTimerAds();
}

} // namespace

// The playfield is the camera of the zooms: its scale and anchored position, over 1 s.
TweenHandle GameController::zoomPlayfield(Vec3 scale, Vec3 anchored) {
    // Without a playfield the handle is empty. Callers test active() on it and run their next step
    // at once, so a stage goes on even when there is nothing to zoom.
    if (!bg_main_object) return {};
    // Scale and position are two separate tweens of equal length. The scale tween goes to
    // carIdleFollowsZoom, and the position tween is the one returned, so a caller's onComplete
    // hangs on the move. Change both durations together, or the next step may start while the
    // scale is still changing. Only scale.x is passed on, which suits the uniform scales used for
    // the right tyre and the zoom out.
    carIdleFollowsZoom(scale.x, tween::scale(bg_main_object.get(), scale, 1));
    return tween::anchorPos(bg_main_object.get(), anchored, 1);
}

// 12. Sponge done: the sponge leaves to the right, then the left-tyre close-up (Level 7: the paint).
void GameController::stopSpunchToolWorking() {
    if (!spunchTool) return;
    DragMyTool2D& sponge = *spunchTool;
    // The sponge is taken out of work before it slides, so the stage is already closed while the
    // tool is still on screen.
    sponge.removeThisToolData();
    sponge.isToolWorkingStart = false;
    Ref<GameController> self(this);
    // The callback keeps its own reference to this sponge, because the spunchTool field may point
    // elsewhere by the time the slide ends. self is tested there for the same reason: the
    // controller may be gone.
    Ref<DragMyTool2D> spongeRef(&sponge);
    tween::localMoveX(sponge.gameObject(), world::kToolAwayX, world::kToolSlideSeconds)
        .ease(Ease::Linear)
        .onComplete([self, spongeRef] {
            if (!self) return;
            GameController& g = *self;
            if (spongeRef) {
                spongeRef->SetActiveFalse_ObjsAfterTaskComplete();
                spongeRef->gameObject()->setActive(false);
                g.engine().destroy(spongeRef->gameObject());
            }
            // The field is cleared only if it still names the sponge that left; a different tool
            // assigned during the slide is kept.
            if (g.spunchTool == spongeRef.get()) g.spunchTool.reset();
            if (!g.Level_7) {
                g.zoomInCameraForLeftTyreCleaning();
                return;
            }
            // The colour panel and the paint tool move in at the same time, each over 0.5 s.
            // Nothing waits for the panel; play begins when the tool arrives.
            if (g.colorsPanelSelection) {
                g.colorsPanelSelection->setActive(true);
                tween::anchorPosY(g.colorsPanelSelection.get(), -441, 0.5f);
            }
            if (!g.paintingTool) return;
            g.paintingTool->gameObject()->setActive(true);
            // The inner callback looks paintingTool up again through self, since the tool could
            // have gone during the half second of the slide.
            tween::moveX(g.paintingTool->gameObject(), 0, 0.5f).ease(Ease::Linear).onComplete([self] {
                if (!self || !self->paintingTool) return;
                GameController& g = *self;
                DragMyTool2D& paint = *g.paintingTool;
                g.selectRow(5);
                paint.objectToActiveTrue_Fun();
                // The bar restarts from zero and dragging is released only now that the tool is in
                // place, so the player cannot pull against the tween that brings it in. With 20
                // colliders the step set below is 0.05.
                g.currentFillingAmount = 0;
                g.isTaskComplete_forUpdate = false;
                g.restrict2DDragMovement = false;
                paint.isToolWorkingStart = true;
                paint.showProgressionbar();
                g.diffValue = stepFor(paint);
                if (g.draggingTutorial) g.draggingTutorial->setActive(true);
                if (g.carOBJ_polygonCollider) g.carOBJ_polygonCollider->setEnabled(true);
            });
        });
}

// 13. Left-tyre close-up: the brush (or, in Level 3, the heat gun on the dent) after the zoom.
void GameController::zoomInCameraForLeftTyreCleaning() {
    // The presence of a heat gun, not a level flag, decides this. Each panel component is disabled
    // before its object is tweened, so that an animation it plays cannot compete with the tween
    // for the position.
    if (HeatGunTool) {
        for (auto* panel : {cleaningOptions.get(), cleaningOptions_2nd.get()}) {
            if (!panel) continue;
            panel->setEnabled(false);
            tween::anchorPosY(panel->gameObject(), world::kTaskPanelRaisedY, 1);
        }
    }
    playZoomSound();
    Ref<GameController> self(this);
    // This runs when the zoom ends, or directly if no zoom started. Each tool is brought in if its
    // reference is set, without asking for the level.
    auto afterZoom = [self] {
        if (!self) return;
        GameController& g = *self;
        if (g.brushTool) {
            DragMyTool2D& brush = *g.brushTool;
            brush.gameObject()->setActive(true);
            brush.isToolWorkingStart = false;
            tween::moveX(brush.gameObject(), kBrushWorkX, world::kToolSlideSeconds)
                .ease(Ease::Linear)
                .onComplete([self] {
                    if (!self || !self->brushTool) return;
                    GameController& g = *self;
                    DragMyTool2D& brush = *g.brushTool;
                    brush.objectToActiveTrue_Fun();
                    brush.showProgressionbar();
                    brush.isLeftTyre = true;
                    brush.isRightTyre = false;
                    // With no colliders the step keeps its earlier value, whereas stepFor would
                    // have set it to 0. The value set here also serves the right tyre, which does
                    // not compute one of its own.
                    if (!brush.collidersOBJ.empty()) g.diffValue = stepFor(brush);
                    g.selectRow(1);
                    brush.enableMaskForWorkingObjects();
                    brush.isToolWorkingStart = true;
                    if (g.draggingTutorial) g.draggingTutorial->setActive(true);
                    g.isTaskComplete_forUpdate = false;
                    g.restrict2DDragMovement = false;
                    g.currentFillingAmount = 0;
                    if (g.leftTyre_polygonCollider) g.leftTyre_polygonCollider->setEnabled(true);
                    if (brush.CollidersParentForLeftTyre) brush.CollidersParentForLeftTyre->setActive(true);
                });
        }
        if (g.HeatGunTool) {
            DragMyTool2D& gun = *g.HeatGunTool;
            gun.gameObject()->setActive(true);
            gun.isToolWorkingStart = false;
            tween::moveX(gun.gameObject(), 0, world::kToolSlideSeconds).ease(Ease::Linear).onComplete([self] {
                if (!self || !self->HeatGunTool) return;
                GameController& g = *self;
                DragMyTool2D& gun = *g.HeatGunTool;
                gun.showProgressionbar();
                // A gun without colliders gets -1, which stays distinct from the 0 that stepFor
                // would return. With 10 colliders the step is 0.1.
                g.diffValue = gun.collidersOBJ.empty() ? -1.0f : stepFor(gun);
                g.selectRow(1);
                gun.enableMaskForWorkingObjects();
                gun.objectToActiveTrue_Fun();
                gun.isToolWorkingStart = true;
                if (g.draggingTutorial) g.draggingTutorial->setActive(true);
                g.isTaskComplete_forUpdate = false;
                g.restrict2DDragMovement = false;
                g.currentFillingAmount = 0;
            });
        }
    };
    if (auto t = zoomPlayfield(zoomInPosition_1_Scale, zoomInPosition_1); t.active())
        t.onComplete(afterZoom);
    else
        afterZoom();
}

// 14. Left tyre clean: over to the right tyre, on the same bar.
void GameController::stopBrushToolWorking() {
    zoomInCameraForRightTyreCleaning();
}

// The right-tyre close-up always zooms to scale 3, whatever the left one used.
void GameController::zoomInCameraForRightTyreCleaning() {
    // The brush stops counting as working before the view moves, and is switched on again only
    // when it has reached the right tyre.
    if (brushTool) brushTool->isToolWorkingStart = false;
    playZoomSound();
    Ref<GameController> self(this);
    auto afterZoom = [self] {
        if (!self || !self->brushTool) return;
        DragMyTool2D& brush = *self->brushTool;
        brush.gameObject()->setActive(true);
        brush.isToolWorkingStart = false;
        // Only x is tweened, so the brush keeps the height at which the player left it on the
        // first tyre.
        tween::moveX(brush.gameObject(), kBrushWorkX, world::kToolSlideSeconds)
            .ease(Ease::Linear)
            .onComplete([self] {
                if (!self || !self->brushTool) return;
                GameController& g = *self;
                DragMyTool2D& brush = *g.brushTool;
                // Unlike the left-tyre start, this one selects no row and resets neither
                // currentFillingAmount nor diffValue. The bar carries on from where the left tyre
                // left it: at 0.5 with a step of 0.025, the next step leads to 0.525. Adding a
                // reset here would lose the first tyre's share.
                brush.isToolWorkingStart = true;
                if (g.draggingTutorial) g.draggingTutorial->setActive(true);
                g.isTaskComplete_forUpdate = false;
                g.restrict2DDragMovement = false;
                if (g.rightTyre_polygonCollider) g.rightTyre_polygonCollider->setEnabled(true);
                brush.isRightTyre = true;
                // The cells are swapped so that the brush meets only the right wheel's; the left
                // ones would otherwise stay active during this close-up.
                if (brush.CollidersParentForLeftTyre) brush.CollidersParentForLeftTyre->setActive(false);
                if (brush.CollidersParentForRightTyre) brush.CollidersParentForRightTyre->setActive(true);
            });
    };
    if (auto t = zoomPlayfield(Vec3{3, 3, 3}, zoomInPosition_2); t.active())
        t.onComplete(afterZoom);
    else
        afterZoom();
}

// 15. Both tyres clean: the brush leaves; Level 2 zooms out to its soap, Level 7 brings the air pump.
void GameController::zoomOutTheCamera_afterBrushTool() {
    if (!brushTool) return;
    DragMyTool2D& brush = *brushTool;
    brush.isToolWorkingStart = false;
    brush.hideProgressionbar();
    brush.removeThisToolData();
    Ref<GameController> self(this);
    Ref<DragMyTool2D> brushRef(&brush);
    tween::localMoveX(brush.gameObject(), world::kToolAwayX, world::kToolSlideSeconds)
        .ease(Ease::Linear)
        .onComplete([self, brushRef] {
            if (!self) return;
            GameController& g = *self;
            if (brushRef) {
                brushRef->gameObject()->setActive(false);
                g.engine().destroy(brushRef->gameObject());
            }
            // As with the sponge, the field is emptied only if it still refers to the brush that
            // was sent away.
            if (g.brushTool == brushRef.get()) g.brushTool.reset();
            if (g.Level_2) {
                if (g.cleaningOptions) g.cleaningOptions->play("closeCleaningOptionAnim");
                // The method is named as text, so renaming it means changing this string too. The
                // half second lets the panel's closing animation get under way before the view
                // zooms out.
                g.invoke("shwoTheAd_andStartSoapFunctionForLvl2", 0.5f);
            } else if (g.Level_7) {
                // The drag stages clear this flag when their tool starts; here it is set, because
                // the brush's task is over and the pump comes next. The fill is zeroed so that the
                // pump does not inherit the tyres' full bar.
                g.isTaskComplete_forUpdate = true;
                g.currentFillingAmount = 0;
                AnalyticsManager::reportLevelEvent({"air_pump_tool", "Start"});
                g.bringInTheAirPump(323.5f);
            }
        });
}

// 4. Level 2's soap: the view zooms back out, an ad break may pause play, the second task panel shows.
void GameController::shwoTheAd_andStartSoapFunctionForLvl2() {
    playZoomSound();
    Ref<GameController> self(this);
    auto afterZoom = [self] {
        if (!self) return;
        GameController& g = *self;
        if (dontDestroyCanvas* c = dontDestroyCanvas::get()) {
            c->showLoadingBuffer();
            c->play_panel_show_sound();
        }
        if (g.cleaningOptions_2nd) g.cleaningOptions_2nd->gameObject()->setActive(true);
        g.START_SOAP_FUCTIONALITY_FOR_LEVEL_2();
    };
    // Scale 1 at the origin undoes the tyre close-ups, so the soap is used on the whole car.
    if (auto t = zoomPlayfield(Vec3{1, 1, 1}, Vec3{0, 0, 0}); t.active())
        t.onComplete(afterZoom);
    else
        afterZoom();
}

void GameController::START_SOAP_FUCTIONALITY_FOR_LEVEL_2() {
    // The row is selected before the soap is checked, so the task list moves on even if the tool
    // is not there. The soap task itself starts only once the tool has slid to its working height.
    selectRow(2);
    if (!soapTool) return;
    soapTool->gameObject()->setActive(true);
    Ref<GameController> self(this);
    tween::moveY(soapTool->gameObject(), world::kToolWorkY, world::kToolSlideSeconds)
        .ease(Ease::Linear)
        .onComplete([self] {
            if (self) self->soapTaskStart();
        });
}

// 10. The second screen: through black to the rims backdrop, the car parked on it without its ramp.
void GameController::transitionTheScreenFromWashingToRimsChange() {
    Ref<GameController> self(this);
    // The whole rearrangement sits in the callback of the fade, so the car and backdrop jump into
    // place behind black; fadeIn comes after the last of those changes.
    fadeOutToBlack([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.carRimsBG) g.carRimsBG->gameObject()->setActive(true);
        // The parent has to change before the positions below are set, because local positions are
        // relative to it. Levels other than 2 and 7 get no new position here.
        if (g.carObj_parent && g.bg_main_object) g.carObj_parent->setParent(g.bg_main_object.get(), true);
        if (g.Level_2) {
            if (g.carObj_parent) g.carObj_parent->setLocalPosition({0, 61.09f, 0});
            if (g.carObj) g.carObj->setLocalPosition({0, 58.95f, 0});
        } else if (g.Level_7) {
            if (g.carObj_parent) g.carObj_parent->setLocalPosition({0, -98.2f, 0});
            if (g.carObj) g.carObj->setLocalPosition({0, 15, 0});
        }
        if (g.tyre_1) g.tyre_1->setEnabled(false);
        if (g.tyre_2) g.tyre_2->setEnabled(false);
        if (g.rampOBJ) g.rampOBJ->setActive(false);
        g.disbaleObjectsBeforeRimsChange_FUN();
        if (g.rimsProgressionOBJ) g.rimsProgressionOBJ->setActive(true);
        if (g.car_smokeParticles) g.car_smokeParticles->stop();
        g.fadeIn();
        if (g.Level_2) {
            g.invoke("showRimsPanel", 0.5f);
        } else if (g.Level_7) {
            g.isRimsChanging = false;
            if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->play_panel_show_sound();
            // Level 7 shows its second task panel here; Level 2 already did so when its soap stage
            // began.
            if (g.cleaningOptions_2nd) g.cleaningOptions_2nd->gameObject()->setActive(true);
            g.invoke("letsPolishTheCarNow", 0);
        }
    });
}

// 11. The rims screen's done control.
void GameController::lvl2_rims_screen_done() {
    AnalyticsManager::reportLevelEvent({"rims_screen", "Complete"});
    // The canvas is checked now to avoid starting a pointless routine, and again inside it, as it
    // may disappear during the second of waiting.
    if (dontDestroyCanvas::get()) startRoutine(timerAdOfferAfter(1));
}

// 18. The jet buttons reach only the water guns that are out at that moment.
void GameController::water_variation_1(ObjRef highlight) {
    // activeInHierarchy also leaves out a gun whose parent is switched off, and empty entries are
    // skipped. Every gun reached receives the same highlight object.
    for (auto& gun : waterTools)
        if (gun && gun->gameObject()->activeInHierarchy()) gun->WaterGunVariation_1(highlight);
}

// The same selection as in water_variation_1; a change to which guns respond belongs in all three
// methods.
void GameController::water_variation_2(ObjRef highlight) {
    for (auto& gun : waterTools)
        if (gun && gun->gameObject()->activeInHierarchy()) gun->WaterGunVariation_2(highlight);
}

void GameController::water_variation_3(ObjRef highlight) {
    for (auto& gun : waterTools)
        if (gun && gun->gameObject()->activeInHierarchy()) gun->WaterGunVariation_3(highlight);
}
