// GameController: the repair stages. The heat gun on a dent or a sticker, the scraper, the body filler,
// the sanding tool, the paint spray and the polisher, each slid in, armed, worked until the frame update
// sees its bar past the threshold, then retired by the operation the completion calls 1 s later; and the
// sticker's peel and fall.
//
//   1. zooms and arming
//   2. the heat gun's progress (dent, sticker, scraper)
//   3. Level 3: heat gun on the dent -> body filler -> sanding -> paint -> polisher
//   4. Levels 4 and 6: sticker heat gun, scraper, the sticker's fall
#include "director/GameController.h"
#include "director/WorldLayout.h"

#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"

#include <algorithm>

using namespace cw;

namespace {

// Where a finished repair tool slides out to, off the right edge.
constexpr float kRepairToolAwayX = 3.69f;

// The share of the bar one collider is worth, so that working all of them fills it: 25 colliders
// give 0.04 each. A tool with none gives 0 and avoids dividing by zero.
float stepFor(const DragMyTool2D& tool) {
    return tool.collidersOBJ.empty() ? 0.0f : 1.0f / float(tool.collidersOBJ.size());
}

// Returns the tween's handle so that each stage can attach its next step to the arrival. The
// duration is shared, so these slides all take the same time whatever the distance.
TweenHandle slideX(DragMyTool2D& tool, float x) {
    return tween::moveX(tool.gameObject(), x, world::kToolSlideSeconds).ease(Ease::Linear);
}

// The canvas is absent when a scene runs on its own; the stages then go on without the sound.
void panelSound() {
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->play_panel_show_sound();
}

void loadingBuffer() {
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->showLoadingBuffer();
}

// Moving a value towards a target by a step; the bar of a repair never runs backwards while the player
// works, so a target below the bar leaves it where it is.
float advance(float fill, float target, float step) {
    // With a bar at 0.6 and a step of 0.02, a target of 0.8 gives 0.62, while a target of 0.4
    // would give 0.58 and the maximum keeps 0.6.
    return std::max(fill, moveTowards(fill, target, step));
}

} // namespace

// --- 1. zooms and arming -------------------------------------------------------------------------

// The car's idle breathing pauses while the view is zoomed in and comes back once a zoom out arrives.
void GameController::carIdleFollowsZoom(float scale, TweenHandle scaleTween) {
    if (!carIdleAnim) return;
    // Compared exactly, which works because zooming out passes the literal 1. Any other scale
    // counts as zoomed in and stops the animation at once, before the view has moved.
    if (scale != 1) {
        carIdleAnim->setEnabled(false);
        return;
    }
    // The callback holds its own reference to the animator, so it needs no controller and does
    // nothing if the animator has been destroyed by then.
    Ref<Animator> idle = carIdleAnim;
    // A tween that is not running would never call back, so in that case the animation is resumed
    // here.
    if (scaleTween.active())
        scaleTween.onComplete([idle] {
            if (idle) idle->setEnabled(true);
        });
    else
        idle->setEnabled(true);
}

// `then` runs exactly when the view has arrived, or immediately if zoomPlayfield started no tween;
// otherwise a stage waiting for the zoom would never continue.
void GameController::zoomView(Vec3 scale, Vec3 position, std::function<void()> then) {
    playZoomSound();
    TweenHandle move = zoomPlayfield(scale, position);
    if (move.active())
        move.onComplete(std::move(then));
    else if (then)
        then();
}

void GameController::zoomOutView(std::function<void()> then) { zoomView({1, 1, 1}, {0, 0, 0}, std::move(then)); }

// The common last step of a tool's entrance, called once it has arrived: it resets the progress,
// unlocks dragging and shows the bar and the hint. `step` is the bar's share per collider, or -1
// for the tools whose bar is filled by an animation.
void GameController::armTool(DragMyTool2D& tool, bool frameUpdate, float step) {
    tool.objectToActiveTrue_Fun();
    currentFillingAmount = 0;
    // With `frameUpdate` false the flag is left as it was rather than set, so a caller that wants
    // the frame update off must have set it to true earlier.
    if (frameUpdate) isTaskComplete_forUpdate = false;
    restrict2DDragMovement = false;
    tool.isToolWorkingStart = true;
    tool.showProgressionbar();
    diffValue = step;
    if (draggingTutorial) draggingTutorial->setActive(true);
}

// True while the heat gun is in use on any level, and for bodyFillerTool only on Level 6, where
// that member holds the scraper. On Level 3 the same member is the real filler, and its bar
// advances by collider.
bool GameController::barDrivenByAnimation() const {
    return toolLive(HeatGunTool) || (Level_6 && toolLive(bodyFillerTool));
}

// --- 2. the heat gun's progress ------------------------------------------------------------------

void GameController::updatedProgressForHeatGun(const std::string& taskName, float moveTowardsValue,
                                               bool isFirstAttempt) {
    Image* bar = generalProgressFiller.get();
    if (!bar) return;
    const float dt = engine().time().deltaTime;
    // The two tools are tested separately, and `taskName` picks the rule within each. With the
    // heat gun, the sticker moves towards the given target, at 1 per second on the first attempt
    // and at dragging_speed afterwards; any other task heads for a full bar.
    if (toolLive(HeatGunTool)) {
        if (taskName == "stickerToRemove")
            bar->fillAmount =
                advance(bar->fillAmount, moveTowardsValue, isFirstAttempt ? dt : dragging_speed * dt);
        else
            bar->fillAmount = advance(bar->fillAmount, 1, dragging_speed * dt);
        // Past 0.98 the flag is cleared, which hands the bar to the frame update; that is what
        // sees the finished bar and ends the stage. Until then the animation alone drives it.
        if (bar->fillAmount > 0.98f) isTaskComplete_forUpdate = false;
    }
    if (toolLive(bodyFillerTool)) {
        if (taskName == "scrapper_tool") {
            bar->fillAmount = advance(bar->fillAmount, moveTowardsValue, dt);
        } else if (taskName == "ignoreAll") {
            // This case slides the bar to the target over 0.5 s instead of stepping it, and unlike
            // advance it may also move it down.
            tween::fillAmount(bar, moveTowardsValue, 0.5f);
        }
        if (bar->fillAmount > 0.98f) isTaskComplete_forUpdate = false;
    }
}

// --- 3. Level 3 ----------------------------------------------------------------------------------

void GameController::heatGunFuctionalityDone() {
    // Retires the heat gun and picks what follows by level: the body filler on 3, the zoom out on
    // 4, the scraper on 6. All of it hangs on the end of the slide, so the next tool does not
    // enter before this one has gone.
    if (!HeatGunTool) return;
    // Stopped before the slide, so the gun does not go on working while it moves across the car.
    HeatGunTool->isToolWorkingStart = false;
    Ref<GameController> self(this);
    slideX(*HeatGunTool, world::kToolAwayX).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.HeatGunTool) {
            DragMyTool2D& gun = *g.HeatGunTool;
            // The marks the gun left sit under their own parent, which is destroyed separately
            // from the gun's object.
            if (gun.clonesParentObj) g.engine().destroy(gun.clonesParentObj.get());
            gun.removeThisToolData();
            gun.gameObject()->setActive(false);
            g.engine().destroy(gun.gameObject());
            // Cleared at once so that later checks, such as barDrivenByAnimation, stop seeing a
            // heat gun.
            g.HeatGunTool.reset();
        }
        if (g.Level_3 && g.bodyFillerTool) {
            DragMyTool2D& filler = *g.bodyFillerTool;
            filler.gameObject()->setActive(true);
            slideX(filler, 0.42f).onComplete([self] {
                if (!self || !self->bodyFillerTool) return;
                // The filler loads its spatula from the bottle before it can be used.
                if (auto* a = self->bodyFillerTool->gameObject()->getComponent<Animator>())
                    a->setEnabled(true);
                // Leaves 2.65 s for the loading animation; the method called then switches the
                // animator off and arms the tool.
                self->invoke("startBodyFillerFunctionality", 2.65f);
            });
        } else if (g.Level_4) {
            // Level 4 has no scraping step. The call skips the scraper's removal there, closes the
            // panel and zooms out before the car leaves.
            g.disableTheScrapperTool();
        } else if (g.Level_6 && g.bodyFillerTool) {
            loadingBuffer();
            panelSound();
            if (g.cleaningOptions_3rd) g.cleaningOptions_3rd->gameObject()->setActive(true);
            DragMyTool2D& scraper = *g.bodyFillerTool;
            scraper.gameObject()->setActive(true);
            // The turn and the slide run together for 0.5 s each. Only the slide has a callback,
            // so both are done when the scraper is armed.
            tween::rotate(scraper.gameObject(), g.scrapperRoation, 0.5f);
            tween::moveX(scraper.gameObject(), g.scrapperPosition_x_Value, 0.5f).onComplete([self] {
                if (!self || !self->bodyFillerTool) return;
                GameController& g = *self;
                g.selectRow(5);
                // Armed without the frame update and with a step of -1, because on Level 6 the
                // scraper's bar is filled through updatedProgressForHeatGun.
                g.armTool(*g.bodyFillerTool, false, -1);
                g.bodyFillerTool->isFixedPathMovement = true;
            });
        }
    });
}

void GameController::startBodyFillerFunctionality() {
    if (!bodyFillerTool) return;
    DragMyTool2D& filler = *bodyFillerTool;
    selectRow(2);
    armTool(filler, true, stepFor(filler));
    // The animator has to be off before the player drags the filler, as it would otherwise keep
    // imposing its own pose. The bottle belongs to the loading animation and goes with it.
    if (auto* a = filler.gameObject()->getComponent<Animator>()) a->setEnabled(false);
    if (filler.bodyFillerBottle) filler.bodyFillerBottle->setActive(false);
}

void GameController::stopBodyFillerToolFunctionality_startRaigmarTool() {
    // Set before anything else so that the frame update does not report the same finished bar
    // again while the tool is leaving.
    isTaskComplete_forUpdate = true;
    if (!bodyFillerTool) return;
    DragMyTool2D& filler = *bodyFillerTool;
    filler.removeThisToolData();
    filler.SetActiveFalse_ObjsAfterTaskComplete();
    filler.enableMaskForWorkingObjects_Fade();
    Ref<GameController> self(this);
    // The filler is destroyed only once it is off screen. The first panel then closes, and sanding
    // starts 0.5 s later, which gives the closing animation time to play.
    tween::moveX(filler.gameObject(), kRepairToolAwayX, 0.5f).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.bodyFillerTool) {
            g.bodyFillerTool->gameObject()->setActive(false);
            g.engine().destroy(g.bodyFillerTool->gameObject());
            g.bodyFillerTool.reset();
        }
        if (g.cleaningOptions) {
            // Enabled first, because a disabled animator would not play the closing clip.
            g.cleaningOptions->setEnabled(true);
            g.cleaningOptions->play("closeCleaningOptionAnim");
        }
        g.invoke("startRaigmarFunctionality", 0.5f);
    });
}

// The second panel and its row appear before the sanding tool is checked; the tool then slides in
// and is armed on arrival with one share of the bar per collider.
void GameController::startRaigmarFunctionality() {
    panelSound();
    if (cleaningOptions_2nd) cleaningOptions_2nd->gameObject()->setActive(true);
    selectRow(3);
    loadingBuffer();
    if (!raigmarTool) return;
    raigmarTool->gameObject()->setActive(true);
    Ref<GameController> self(this);
    slideX(*raigmarTool, 0).onComplete([self] {
        if (!self || !self->raigmarTool) return;
        GameController& g = *self;
        g.armTool(*g.raigmarTool, true, stepFor(*g.raigmarTool));
        g.raigmarTool->stopInvokeVibration();
    });
}

void GameController::stopRaigmarToolFunctionality_startpainting() {
    isTaskComplete_forUpdate = true;
    if (!raigmarTool) return;
    DragMyTool2D& sander = *raigmarTool;
    sander.enableMaskForWorkingObjects();
    sander.enableMaskForWorkingObjects_Fade();
    sander.removeThisToolData();
    sander.SetActiveFalse_ObjsAfterTaskComplete();
    Ref<GameController> self(this);
    // Same pattern as the filler: off to the right, destroyed, reference cleared. The paint spray
    // enters from this callback, so the two tools are never on the move together.
    tween::moveX(sander.gameObject(), kRepairToolAwayX, 0.5f).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.raigmarTool) {
            g.raigmarTool->gameObject()->setActive(false);
            g.engine().destroy(g.raigmarTool->gameObject());
            g.raigmarTool.reset();
        }
        if (!g.paintingTool) return;
        g.paintingTool->gameObject()->setActive(true);
        slideX(*g.paintingTool, 0).onComplete([self] {
            if (!self || !self->paintingTool) return;
            // The paint row sits at a different index in Level 7's panel: 5 there, 4 elsewhere.
            self->selectRow(self->Level_7 ? 5 : 4);
            self->armTool(*self->paintingTool, true, stepFor(*self->paintingTool));
        });
    });
}

// Ends the painting. On Level 7 this is the last stage and leads to the completion panel; on other
// levels the view zooms out and the polisher comes in.
void GameController::stopCarPainting_startPolishingNow() {
    isTaskComplete_forUpdate = true;
    if (Level_7) {
        if (cleaningOptions_2nd) cleaningOptions_2nd->play("closeCleaningOptionAnim");
        if (multiColorsPanelSelection) multiColorsPanelSelection->setActive(false);
        if (colorsPanelSelection) colorsPanelSelection->setActive(false);
    }
    Ref<GameController> self(this);
    if (paintingTool) {
        // The callback keeps its own reference to this spray, and the member is cleared only if it
        // still names the same tool, so a spray assigned meanwhile would be left alone.
        Ref<DragMyTool2D> spray = paintingTool;
        tween::moveX(spray->gameObject(), kRepairToolAwayX, 0.5f).onComplete([self, spray] {
            if (!self || !spray) return;
            spray->gameObject()->setActive(false);
            self->engine().destroy(spray->gameObject());
            if (self->paintingTool == spray.get()) self->paintingTool.reset();
        });
    }
    if (Level_7) {
        if (multiColorsPanelSelection) multiColorsPanelSelection->setActive(false);
        if (colorsPanelSelection) colorsPanelSelection->setActive(false);
        // Called without waiting for the spray, which is still on its 0.5 s way out and is
        // destroyed by its own callback.
        showLevelCompletedPanel();
        return;
    }
    if (cleaningOptions_2nd) tween::anchorPosY(cleaningOptions_2nd->gameObject(), world::kTaskPanelY, 1);
    // Polishing covers the whole car, so it waits until the view is back at normal scale.
    zoomOutView([self] {
        if (self) self->letsPolishTheCarNow();
    });
}

void GameController::letsPolishTheCarNow() {
    if (!polishingTool) return;
    polishingTool->gameObject()->setActive(true);
    Ref<GameController> self(this);
    slideX(*polishingTool, 1.198f).onComplete([self] {
        if (!self || !self->polishingTool) return;
        GameController& g = *self;
        DragMyTool2D& polisher = *g.polishingTool;
        // On Level 7 polishing comes before the sponge and the paint, so its row is 3; elsewhere
        // it is the last task, in row 5.
        g.selectRow(g.Level_7 ? 3 : 5);
        polisher.enableMaskForWorkingObjects();
        g.armTool(polisher, true, stepFor(polisher));
        if (g.carOBJ_polygonCollider) g.carOBJ_polygonCollider->setEnabled(true);
    });
}

// Polishing is the last task on Level 3 but an intermediate one on Level 7, so only Level 3 closes
// the panel and starts the shine here, before the polisher has left.
void GameController::polishingToolCompleted_level3Completed() {
    if (Level_3) {
        if (cleaningOptions_2nd) {
            cleaningOptions_2nd->setEnabled(true);
            cleaningOptions_2nd->play("closeCleaningOptionAnim");
        }
        if (shiningParticles) shiningParticles->play();
    }
    if (!polishingTool) return;
    Ref<GameController> self(this);
    // A second reference to the polisher, so the callback works on the tool that was sent away and
    // clears the member only if it still points to it.
    Ref<DragMyTool2D> polisher = polishingTool;
    slideX(*polisher, 3.15f).onComplete([self, polisher] {
        if (!self || !polisher) return;
        GameController& g = *self;
        polisher->SetActiveFalse_ObjsAfterTaskComplete();
        polisher->gameObject()->setActive(false);
        polisher->removeThisToolData();
        // The polisher's object stays in the scene; only its tool goes.
        g.engine().destroy(polisher.get());
        if (g.polishingTool == polisher.get()) g.polishingTool.reset();
        if (g.Level_3) g.showLevelCompletedPanel();
        if (g.Level_7) g.bringTheSpongeAfterPolishing();
    });
}

// Level 7: the sponge wipes off the compound the polish left; its exit (stopSpunchToolWorking, with the
// washing stages) brings the paint spray and the colour panel.
void GameController::bringTheSpongeAfterPolishing() {
    if (!spunchTool) return;
    DragMyTool2D& sponge = *spunchTool;
    sponge.enableMaskForWorkingObjects();
    selectRow(4);
    sponge.gameObject()->setActive(true);
    Ref<GameController> self(this);
    // The sponge stops at x 1.43 here, not at the shared tool position used when it is a level's
    // first task, and is armed on arrival through armTool.
    slideX(sponge, 1.43f).onComplete([self] {
        if (!self || !self->spunchTool) return;
        GameController& g = *self;
        g.armTool(*g.spunchTool, true, stepFor(*g.spunchTool));
        if (g.carOBJ_polygonCollider) g.carOBJ_polygonCollider->setEnabled(true);
    });
}

// --- 4. Levels 4 and 6: sticker heat gun, scraper, the sticker's fall ----------------------------

void GameController::zoomTheCarForStickerRemvoveFunctionality() {
    // Keeps the frame update off during the zoom. The heat gun is later armed with `frameUpdate`
    // false, which leaves this value in place until the bar passes 0.98.
    isTaskComplete_forUpdate = true;
    Ref<GameController> self(this);
    zoomView(zoomScaleForStickerRemoval, zoomPositionForStickerRemoval, [self] {
        if (!self) return;
        GameController& g = *self;
        // Set to -1 at once, before the gun arrives, so no share left from an earlier tool applies
        // in the meantime; armTool sets it again.
        g.diffValue = -1;
        panelSound();
        if (g.cleaningOptions_2nd) g.cleaningOptions_2nd->gameObject()->setActive(true);
        g.selectRow(g.Level_4 ? 3 : 4);
        if (!g.HeatGunTool) return;
        g.HeatGunTool->gameObject()->setActive(true);
        // With the 0.25 s delay the gun is in place 0.75 s after the zoom ends, giving the panel a
        // moment to appear first.
        tween::moveX(g.HeatGunTool->gameObject(), 0, 0.5f).delay(0.25f).onComplete([self] {
            if (!self || !self->HeatGunTool) return;
            // The frame update stays off: the sticker's animation fills the bar.
            self->armTool(*self->HeatGunTool, false, -1);
        });
    });
}

void GameController::removeTheSticker() {
    GameObject* sticker = stickerToRemove.get();
    if (!sticker) return;
    // The callbacks hold the sticker and the canvas themselves rather than the controller, so the
    // fall needs nothing from it once started.
    ObjRef stickerRef = stickerToRemove;
    ObjRef canvasRef = canvasObj;
    // Loops without end between the current angle and 5 degrees, so the sticker flutters for as
    // long as it falls.
    tween::rotate(sticker, {0, 0, 5}, 1).ease(Ease::Linear).loops(-1, LoopType::Yoyo);
    tween::anchorPosY(sticker, stickerFall_y_value, 2).ease(Ease::Linear).onComplete([stickerRef, canvasRef] {
        if (!stickerRef) return;
        // The flutter never finishes by itself and would fight the final tilt over the same
        // rotation, so it is stopped first.
        tween::kill(stickerRef.get());
        tween::rotate(stickerRef.get(), {70, 0, 0}, 0.5f)
            .ease(Ease::Linear)
            .onComplete([stickerRef, canvasRef] {
                // Moved under the canvas once it lies flat, so it no longer follows its old
                // parent; `true` keeps its place on screen through the change.
                if (stickerRef && canvasRef) stickerRef->setParent(canvasRef.get(), true);
            });
    });
}

// Closes the sticker work on both levels. On Level 6 the scraper is hidden and destroyed first;
// Level 4 arrives straight from the heat gun and only closes its second panel. Both then zoom out
// and part ways in the callback.
void GameController::disableTheScrapperTool() {
    if (!Level_4 && bodyFillerTool) {
        bodyFillerTool->hideProgressionbar();
        bodyFillerTool->gameObject()->setActive(false);
        engine().destroy(bodyFillerTool->gameObject());
        bodyFillerTool.reset();
    }
    if (Level_4 && cleaningOptions_2nd) cleaningOptions_2nd->play("closeCleaningOptionAnim");
    Ref<GameController> self(this);
    zoomOutView([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.Level_4) {
            loadingBuffer();
            // The car leaves 1 s after the view is back, which starts the drive off and the return
            // for washing.
            g.invoke("moveCarOutOfSceneAfterRepairing", 1);
        } else if (g.Level_6) {
            AnalyticsManager::reportLevelEvent({"sticker_screen", "Start"});
            // The size is checked before entry 6 is read, so a scene with a shorter progression
            // list skips this marker and still opens the sticker panel.
            if (g.myLevelProgression.size() > 6 && g.myLevelProgression[6].progressionOBJ)
                g.myLevelProgression[6].progressionOBJ->setActive(true);
            if (g.stickerPanel) g.stickerPanel->setActive(true);
        }
    });
}
