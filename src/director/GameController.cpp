// GameController: data, creation, first frame, the frame update and the task progress model.
//
//   1. creation and first frame
//   2. task progress: UpdateMyProgressBar, row selection, the shared completion step
//   3. frame update: bar smoothing, then the completion rows in the order they are checked
#include "director/GameController.h"

#include "platform/Log.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"
#include "tools/LookAtController.h"
#include "tools/SmallEffects.h"

#include <algorithm>
#include <cmath>

// Holds the first controller to awake, and is empty again once that one is destroyed.
Ref<GameController> GameController::instance;

// The keys are plain strings that the compiler does not compare with those given to invoke.
// Renaming a method therefore means keeping its key and each matching invoke call in step, unusual
// spellings included.
GameController::GameController() {
    // Everything the scene, the delayed calls and animation events may call by name.
    expose("mainMenu_moveCarIntoScene", &GameController::mainMenu_moveCarIntoScene);
    expose("tapToStartBtn", &GameController::tapToStartBtn);
    expose("showAcceptBtn", &GameController::showAcceptBtn);
    expose("ACCEPT_BTN_FUN", &GameController::ACCEPT_BTN_FUN);
    expose("START_MY_LEVEL", &GameController::START_MY_LEVEL);
    expose("moveTheCarIntoScene", &GameController::moveTheCarIntoScene);
    expose("start_my_level_invoke", &GameController::start_my_level_invoke);
    expose("startMyLevel", &GameController::startMyLevel);
    expose("showWashItBtn", &GameController::showWashItBtn);
    expose("bg_shake_effect_fun", &GameController::bg_shake_effect_fun);
    expose("rotateTheTyres", &GameController::rotateTheTyres);
    expose("moveCarOutOfSceneAfterRepairing", &GameController::moveCarOutOfSceneAfterRepairing);
    expose("switchTheCarForWashing", &GameController::switchTheCarForWashing);
    expose("moveTheCarIntoScene_whenWashingAfter", &GameController::moveTheCarIntoScene_whenWashingAfter);
    expose("showLevelCompletedPanel", &GameController::showLevelCompletedPanel);
    expose("moveBucks", &GameController::moveBucks);
    expose("updatedMyBucks", &GameController::updatedMyBucks);
    expose("showNextBtn", &GameController::showNextBtn);
    expose("nextBtnFun_level1", &GameController::nextBtnFun_level1);
    expose("nextBtnFun_level2", &GameController::nextBtnFun_level2);
    expose("nextBtnFun_level3", &GameController::nextBtnFun_level3);
    expose("nextBtnFun_level4", &GameController::nextBtnFun_level4);
    expose("nextBtnFun_level6", &GameController::nextBtnFun_level6);
    expose("nextBtnFun_level7", &GameController::nextBtnFun_level7);
    expose("startSoapFunctionality", &GameController::startSoapFunctionality);
    expose("startSoapFunctionality_afterInitialWashing", &GameController::startSoapFunctionality_afterInitialWashing);
    expose("stopSoapToolFunctionality_startWashing", &GameController::stopSoapToolFunctionality_startWashing);
    expose("stopWashingToolFunctionality_startRimsFunctionality",
           &GameController::stopWashingToolFunctionality_startRimsFunctionality);
    expose("washingDone_ramp_down_startRims", &GameController::washingDone_ramp_down_startRims);
    // The air pump and Level 5's automatic wash.
    expose("zoomTheCarToFillAirIntoCar", &GameController::zoomTheCarToFillAirIntoCar);
    expose("btn_rotateTheAirPumpPipeTowardsTire", &GameController::btn_rotateTheAirPumpPipeTowardsTire);
    expose("checkAirPumpCompletion", &GameController::checkAirPumpCompletion);
    expose("removeTheAirPumpTool", &GameController::removeTheAirPumpTool);
    expose("bottomWaterHozeDone_NowStartSoap", &GameController::bottomWaterHozeDone_NowStartSoap);
    expose("soapHozesWorkDone_NowStartWashing", &GameController::soapHozesWorkDone_NowStartWashing);
    expose("showTheRollers", &GameController::showTheRollers);
    expose("nowTheAutoWashing", &GameController::nowTheAutoWashing);
    expose("stopSoapDripping_startWaterDripping", &GameController::stopSoapDripping_startWaterDripping);
    expose("bottomWaterHozeDone_NowStart_Dryer", &GameController::bottomWaterHozeDone_NowStart_Dryer);
    expose("nextBtnFun_level5", &GameController::nextBtnFun_level5);
    expose("showRimsPanel", &GameController::showRimsPanel);
    expose("stopSpunchToolWorking", &GameController::stopSpunchToolWorking);
    expose("zoomInCameraForLeftTyreCleaning", &GameController::zoomInCameraForLeftTyreCleaning);
    expose("stopBrushToolWorking", &GameController::stopBrushToolWorking);
    expose("zoomInCameraForRightTyreCleaning", &GameController::zoomInCameraForRightTyreCleaning);
    expose("zoomOutTheCamera_afterBrushTool", &GameController::zoomOutTheCamera_afterBrushTool);
    expose("shwoTheAd_andStartSoapFunctionForLvl2", &GameController::shwoTheAd_andStartSoapFunctionForLvl2);
    expose("START_SOAP_FUCTIONALITY_FOR_LEVEL_2", &GameController::START_SOAP_FUCTIONALITY_FOR_LEVEL_2);
    expose("transitionTheScreenFromWashingToRimsChange", &GameController::transitionTheScreenFromWashingToRimsChange);
    expose("lvl2_rims_screen_done", &GameController::lvl2_rims_screen_done);
    expose("changeRightTyre", &GameController::changeRightTyre);
    expose("transitionTheScreenFromWashingToHammerFunctionality",
           &GameController::transitionTheScreenFromWashingToHammerFunctionality);
    expose("zoomTheCarForHammerFunctionality", &GameController::zoomTheCarForHammerFunctionality);
    expose("HammerFunctionalityDone", &GameController::HammerFunctionalityDone);
    expose("doneBtn_windowScreen_Fun", &GameController::doneBtn_windowScreen_Fun);
    expose("doneBtn_Siren_Fun", &GameController::doneBtn_Siren_Fun);
    expose("CallBackWindScreenChanging", &GameController::CallBackWindScreenChanging);
    expose("CallBackForSirenChanging", &GameController::CallBackForSirenChanging);
    expose("sub_fun", &GameController::sub_fun);
    expose("bloreFunctionalityEnd_WashingStartNow", &GameController::bloreFunctionalityEnd_WashingStartNow);
    expose("zoomTheCarForStickerRemvoveFunctionality", &GameController::zoomTheCarForStickerRemvoveFunctionality);
    expose("heatGunFuctionalityDone", &GameController::heatGunFuctionalityDone);
    expose("startBodyFillerFunctionality", &GameController::startBodyFillerFunctionality);
    expose("stopBodyFillerToolFunctionality_startRaigmarTool", &GameController::stopBodyFillerToolFunctionality_startRaigmarTool);
    expose("startRaigmarFunctionality", &GameController::startRaigmarFunctionality);
    expose("stopRaigmarToolFunctionality_startpainting", &GameController::stopRaigmarToolFunctionality_startpainting);
    expose("stopCarPainting_startPolishingNow", &GameController::stopCarPainting_startPolishingNow);
    expose("letsPolishTheCarNow", &GameController::letsPolishTheCarNow);
    expose("polishingToolCompleted_level3Completed", &GameController::polishingToolCompleted_level3Completed);
    expose("removeTheSticker", &GameController::removeTheSticker);
    expose("disableTheScrapperTool", &GameController::disableTheScrapperTool);
}

GameController::~GameController() = default;

// --- 1. creation and first frame ---------------------------------------------------------------

void GameController::onAwake() {
    // The first controller keeps the slot; a second one waking up while it lives does not replace
    // it.
    if (!instance) instance = this;
    registerRewardCallbacks();
    registerPaintRewardCallbacks();
}

void GameController::onDestroy() {
    // Only the controller that holds the slot may empty it, so destroying a second one leaves the
    // live instance reachable.
    if (instance.get() == this) instance.reset();
}

namespace {
// The Ref is taken by value because a coroutine copies such parameters into its own frame, where
// it outlasts the caller. A reference could dangle once the wait suspends the routine.
cw::Routine disableAnimatorLater(Ref<cw::Animator> anim) {
    co_await cw::waitSeconds(0.01f);
    // The animator may have been destroyed during the wait, hence the test after it.
    if (anim) anim->setEnabled(false);
}
} // namespace

void GameController::onStart() {
    // No ad facade in this build: the game asks for 60 frames per second itself.
    engine().setTargetFrameRate(60);
    // The frame update stays idle until a stage clears this flag, so no completion row can fire
    // while the car is still arriving.
    isTaskComplete_forUpdate = true;
    if (lvlMainMenuOBJ_withChar) lvlMainMenuOBJ_withChar->setActive(true);
    // Without a canvas, or without its transition screen, screenFadeImage keeps whatever it held
    // before.
    if (dontDestroyCanvas* c = dontDestroyCanvas::get(); c && c->transitionScreen)
        screenFadeImage = c->transitionScreen;
    if (dentCarAnim) startRoutine(disableAnimatorLater(dentCarAnim));
    mainMenu_moveCarIntoScene();
}

// --- 2. task progress --------------------------------------------------------------------------

void GameController::UpdateMyProgressBar(float controllerSpeed) {
    // This moves the target and not the bar; onUpdate lets the bar follow. A diffValue of exactly
    // -1 means the caller's speed is used: from 0.3, a speed of 0.02 gives 0.32. With a diffValue
    // of 0.05 the speed is ignored and the result is 0.35. Nothing is clamped here, so the target
    // can pass 1.
    if (diffValue == -1.0f) currentFillingAmount += controllerSpeed;
    else currentFillingAmount += diffValue;
}

void GameController::playZoomSound() {
    GameFeedback::playEffect(zoomSound);
}

bool GameController::toolLive(const Ref<DragMyTool2D>& tool) const {
    // A tool has to exist and be active along with its parents, so hiding a parent object also
    // takes the tool out of the completion rows.
    return tool && tool->gameObject()->activeInHierarchy();
}

void GameController::selectRow(int row) {
    // A row out of range is logged and the previous filler stays selected, so progress would go on
    // showing in the old bar.
    if (row >= 0 && row < int(tasksFillers.size())) generalProgressFiller = tasksFillers[size_t(row)];
    else cw::logError("task row " + std::to_string(row) + " is missing from tasksFillers");
}

void GameController::commonCompletion(float barTo) {
    // Raising the flag stops onUpdate from the next frame on. That makes a completion fire once,
    // and it leaves the bar to the tween below, which the smoothing would otherwise pull back
    // towards its own target. The next stage has to clear the flag again.
    isTaskComplete_forUpdate = true;
    if (generalProgressFiller) cw::tween::fillAmount(generalProgressFiller.get(), barTo, 0.5f);
    if (taskCompletionParticles) taskCompletionParticles->play();
    GameFeedback::playEffect(taskCompletionSOund);
    // Dragging stays restricted after this method returns; the hose rows, which must not change
    // it, save the value and put it back.
    restrict2DDragMovement = true;
}

// --- 3. frame update ---------------------------------------------------------------------------

void GameController::onUpdate() {
    // Both the smoothing and the completion rows stop here between stages.
    if (isTaskComplete_forUpdate) return;

    cw::Image* bar = generalProgressFiller.get();
    if (bar) {
        const float dt = engine().time().deltaTime;
        // This is the largest change of the bar in this frame. Level 5 uses a steady 0.2 per
        // second whatever diffValue is, so a rise of 0.2 takes a second. Elsewhere the bar follows
        // the drag speed and stands still when that is 0, unless diffValue is -1, which selects a
        // fixed speed.
        float s;
        if (Level_5) s = 0.2f * dt;
        else if (diffValue != -1.0f) s = dragging_speed * fillerSpeed * dt;
        else s = fillerSpeedWhenDiffNegative * dt;
        // The step stops at the target without overshooting: from 0.50 towards 0.52 with a step of
        // 0.05, the result is 0.52. It works downwards as well, so lowering the target drains the
        // bar.
        const float moved = cw::moveTowards(bar->fillAmount, currentFillingAmount, s);
        // The heat gun and the scraper also fill the bar from their animations (updatedProgressForHeatGun);
        // the pull towards the collider target must not drain what they filled.
        bar->fillAmount = barDrivenByAnimation() ? std::max(bar->fillAmount, moved) : moved;
    }
    // The value is read after the smoothing, so completion depends on what the bar shows. With a
    // target of 1 and a bar at 0.6 no row fires yet.
    const float fill = bar ? bar->fillAmount : 0.0f;
    // Without a bar no threshold counts as passed, so a stage that forgets to select its filler
    // cannot finish through these rows.
    auto above = [&](float threshold) { return bar && fill > threshold; };

    if (toolLive(spunchTool) && above(0.9f)) {
        // The rows form one else-if chain, so at most one completes in a frame, and when two tools
        // are live at once the earlier row wins. Each row does its immediate work here and leaves
        // the change of stage to a delayed call.
        commonCompletion(1);
        spunchTool->spritesToShowOnCompletion_Fun();
        spunchTool->spritesToHideOnCompletion_Fun();
        if (carOBJ_polygonCollider) carOBJ_polygonCollider->setEnabled(false);
        spunchTool->hideProgressionbar();
        spunchTool->enableMaskForWorkingObjects_FadeOut();
        // The second of delay leaves room for the half-second bar tween before the next step
        // begins.
        invoke("stopSpunchToolWorking", 1);
    } else if (toolLive(brushTool) && brushTool->isLeftTyre && above(0.47f)) {
        // The two tyres share one bar. The left one owns the lower half, so it completes just
        // above 0.47 and the tween rounds the bar up to 0.5.
        commonCompletion(0.5f);
        // The bar rests at 0.5, which is already above this row's threshold. If the flag stayed
        // set, the row would fire again as soon as the frame update resumed.
        brushTool->isLeftTyre = false;
        if (leftTyre_polygonCollider) leftTyre_polygonCollider->setEnabled(false);
        AnalyticsManager::reportLevelEvent({"brush_tool", "left_tyre_cleaned"});
        invoke("stopBrushToolWorking", 1);
    } else if (toolLive(brushTool) && brushTool->isRightTyre && above(0.92f)) {
        // The right tyre carries on from the half and completes above 0.92, after which the bar is
        // filled to 1.
        commonCompletion(1);
        brushTool->isRightTyre = false;
        AnalyticsManager::reportLevelEvent({"brush_tool", "right_tyre_cleaned"});
        if (rightTyre_polygonCollider) rightTyre_polygonCollider->setEnabled(false);
        // The fade-out of the masks belongs to the second tyre alone, because the brush still has
        // work to do after the first.
        brushTool->enableMaskForWorkingObjects_FadeOut();
        invoke("zoomOutTheCamera_afterBrushTool", 1);
    } else if (toolLive(HeatGunTool) && above(0.98f)) {
        // The sound loops, so it would carry on past the end of the task unless it is stopped
        // explicitly.
        if (dentSound_loop) dentSound_loop->stop();
        commonCompletion(1);
        HeatGunTool->SetActiveFalse_ObjsAfterTaskComplete();
        HeatGunTool->hideProgressionbar();
        HeatGunTool->heatGunProcessDone();
        // The same tool serves more than one level: Level 4 peels its sticker off at this point,
        // while Level 6 closes its second task panel.
        if (Level_4) removeTheSticker();
        if (Level_6) closeTaskPanel(cleaningOptions_2nd);
        invoke("heatGunFuctionalityDone", 1);
    } else if (Level_3 && toolLive(bodyFillerTool) && above(0.9f)) {
        // Only Level 3 has a body filler; Level 6 keeps its scraper in the same field, and the scraper
        // finishes by its own path, never by this row.
        commonCompletion(1);
        // Sprites are swapped now and the tool itself is dealt with by the delayed call, so the
        // finished surface is visible during the second in between.
        bodyFillerTool->spritesToShowOnCompletion_Fun();
        bodyFillerTool->spritesToHideOnCompletion_Fun();
        bodyFillerTool->hideProgressionbar();
        invoke("stopBodyFillerToolFunctionality_startRaigmarTool", 1);
    } else if (toolLive(soapTool) && above(0.9f)) {
        commonCompletion(1);
        soapTool->enableMaskForWorkingObjects();
        soapTool->enableMaskForWorkingObjects_Fade();
        soapTool->spritesToShowOnCompletion_Fun();
        if (carOBJ_polygonCollider) carOBJ_polygonCollider->setEnabled(false);
        soapTool->hideProgressionbar();
        // These particles go on into the washing stage; the two washing rows below stop them when
        // they complete.
        if (soapDoneParticles) soapDoneParticles->play();
        if (Level_6) closeTaskPanel(cleaningOptions);
        invoke("stopSoapToolFunctionality_startWashing", 1);
    } else if (toolLive(raigmarTool) && above(0.9f)) {
        commonCompletion(1);
        raigmarTool->spritesToShowOnCompletion_Fun();
        raigmarTool->spritesToHideOnCompletion_Fun();
        raigmarTool->enableMaskForWorkingObjects();
        raigmarTool->SetActiveFalse_ObjsAfterTaskComplete();
        // The tool's working data is dropped after the sprites and masks have been switched to
        // their finished state.
        raigmarTool->removeThisToolData();
        raigmarTool->hideProgressionbar();
        invoke("stopRaigmarToolFunctionality_startpainting", 1);
    } else if (toolLive(paintingTool) && above(0.9f)) {
        commonCompletion(1);
        paintingTool->spritesToShowOnCompletion_Fun();
        paintingTool->spritesToHideOnCompletion_Fun();
        paintingTool->enableMaskForWorkingObjects();
        paintingTool->removeThisToolData();
        paintingTool->hideProgressionbar();
        paintingTool->SetActiveFalse_ObjsAfterTaskComplete();
        if (Level_7 && color_layer) {
            // With no mask interaction the layer is drawn whole, independent of how much the
            // painting masks uncovered. The field is written directly, so markChanged has to
            // follow to tell the renderer.
            color_layer->maskInteraction = cw::MaskInteraction::None;
            color_layer->gameObject()->markChanged();
        }
        invoke("stopCarPainting_startPolishingNow", 1);
    } else if (toolLive(washTool_initial) && above(0.9f)) {
        commonCompletion(1);
        washTool_initial->enableMaskForWorkingObjects_FadeOut();
        if (carOBJ_polygonCollider) carOBJ_polygonCollider->setEnabled(false);
        // The foam effect started by the soap row ends once washing is done, whichever of the two
        // washing tools did it.
        if (soapDoneParticles) soapDoneParticles->stop();
        washTool_initial->hideProgressionbar();
        invoke("startSoapFunctionality_afterInitialWashing", 1);
    } else if (toolLive(washTool) && above(0.9f)) {
        commonCompletion(1);
        washTool->enableMaskForWorkingObjects_FadeOut();
        if (carOBJ_polygonCollider) carOBJ_polygonCollider->setEnabled(false);
        if (soapDoneParticles) soapDoneParticles->stop();
        washTool->hideProgressionbar();
        invoke("stopWashingToolFunctionality_startRimsFunctionality", 1);
    } else if (toolLive(polishingTool) && above(0.9f)) {
        commonCompletion(1);
        polishingTool->spritesToShowOnCompletion_Fun();
        polishingTool->spritesToHideOnCompletion_Fun();
        polishingTool->enableMaskForWorkingObjects();
        polishingTool->enableMaskForWorkingObjects_Fade();
        if (carOBJ_polygonCollider) carOBJ_polygonCollider->setEnabled(false);
        polishingTool->hideProgressionbar();
        invoke("polishingToolCompleted_level3Completed", 1);
    } else if (toolLive(Hammer_Tool) && above(0.98f)) {
        // The target is cleared for the next task before the bar is filled. The bar does not sink
        // towards this 0, because commonCompletion stops the smoothing and tweens it to 1.
        currentFillingAmount = 0;
        commonCompletion(1);
        Hammer_Tool->hideProgressionbar();
        invoke("HammerFunctionalityDone", 1);
    } else if (toolLive(blore_Tool) && above(0.9f)) {
        commonCompletion(1);
        blore_Tool->spritesToShowOnCompletion_Fun();
        blore_Tool->spritesToHideOnCompletion_Fun();
        if (carOBJ_polygonCollider) carOBJ_polygonCollider->setEnabled(false);
        blore_Tool->hideProgressionbar();
        invoke("bloreFunctionalityEnd_WashingStartNow", 1);
    } else if (bottomWaterHozes && bottomWaterHozes->enabled() && above(0.98f)) {
        // The shared completion step restricts dragging, which the hose stages must leave as it
        // was, so the old value is kept and restored around the call.
        const bool keep = restrict2DDragMovement;
        commonCompletion(1);
        restrict2DDragMovement = keep;
        bottomWaterHozes->hideProgression();
        // This row is guarded by the component's enabled state and not by toolLive. Disabling it
        // closes the row until nowTheAutoWashing enables the same hoses for their second pass.
        bottomWaterHozes->setEnabled(false);
        bottomWaterHozes->stopTheToolsWorking();
        bottomWaterHozes->spritesToFadeAfterWorkDone_FUN();
        // The same hoses rinse twice. On the first pass the flag is still false and the soap hoses
        // come next; the soap row below sets it, so the second pass leads to the dryer.
        invoke(isSoapCleaned_lvl5 ? "bottomWaterHozeDone_NowStart_Dryer" : "bottomWaterHozeDone_NowStartSoap", 1);
    } else if (BottomSoapHozes && BottomSoapHozes->enabled() && above(0.98f)) {
        const bool keep = restrict2DDragMovement;
        commonCompletion(1);
        restrict2DDragMovement = keep;
        // This must be set before the water hoses run again, or their second completion would lead
        // back to the soap.
        isSoapCleaned_lvl5 = true;
        // As with the water hoses, disabling the component keeps this row from matching again when
        // the next stage restarts the frame update with a full bar.
        BottomSoapHozes->setEnabled(false);
        BottomSoapHozes->stopTheToolsWorking();
        BottomSoapHozes->spritesToFade_IN_AfterWorkDone_FUN();
        invoke("soapHozesWorkDone_NowStartWashing", 1);
    }
}
