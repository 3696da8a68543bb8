// GameController: the references each level's scene must provide. The stages skip a step whose optional
// reference is missing; these are the ones without which a level cannot be played through, so a level
// builder that forgets one fails the scene check instead of stalling at play time.
#include "director/GameController.h"

#include "tools/DragMyTool2D.h"
#include "tools/LookAtController.h"
#include "tools/RollersController.h"
#include "tools/SmallEffects.h"

#include <string>

namespace {

struct Check {
    std::vector<std::string>& missing;
    const GameController& gc;
    void need(const char* name, bool present) {
        if (!present) missing.emplace_back(name);
    }
    // A drag tool that can work: it knows its director, has a tip, and has progress colliders to touch
    // (with none, its task start would set a step of 0 and the task could never complete).
    void tool(const char* name, const Ref<DragMyTool2D>& t) {
        if (!t) {
            missing.emplace_back(name);
            return;
        }
        const std::string n = name;
        need((n + ".gameController_OBJ").c_str(), t->gameController_OBJ.get() == &gc);
        need((n + ".raycastPoint").c_str(), bool(t->raycastPoint));
        need((n + ".collidersOBJ").c_str(), !t->collidersOBJ.empty());
        need((n + ".progressionObject").c_str(), bool(t->progressionObject));
        need((n + ".taskCompletionTick").c_str(), bool(t->taskCompletionTick));
    }
    // An aiming hose or dryer: its director, its handle and its task row; a hose also needs its spray
    // points and colliders (a dryer fills on time).
    void hose(const char* name, const Ref<LookAtController>& t) {
        if (!t) {
            missing.emplace_back(name);
            return;
        }
        const std::string n = name;
        need((n + ".gameControllerOBJ").c_str(), t->gameControllerOBJ.get() == &gc);
        need((n + ".LookAtTransform").c_str(), bool(t->LookAtTransform));
        need((n + ".progress_filler").c_str(), bool(t->progress_filler));
        need((n + ".progressOBJ").c_str(), bool(t->progressOBJ));
        need((n + ".progress_tick").c_str(), bool(t->progress_tick));
        if (t->isDryer) {
            need((n + ".dryerHozes").c_str(), t->dryerHoze_left_top && t->dryerHoze_left_bottom &&
                                                  t->dryerHoze_right_top && t->dryerHoze_right_bottom);
            need((n + ".dryerAnim").c_str(), bool(t->dryerAnim));
            need((n + ".layerToDry").c_str(), bool(t->layerToDry));
            need((n + ".waterDropParticles").c_str(), bool(t->waterDropParticles));
            return;
        }
        need((n + ".lookAtObjs_main").c_str(), bool(t->lookAtObjs_main));
        need((n + ".raycastPoints").c_str(), t->raycastPoint_1 && t->raycastPoint_2 && t->raycastPoint_3 &&
                                                 t->raycastPoint_4 && t->raycastPoint_5);
        need((n + ".collidersOBJ").c_str(), !t->collidersOBJ.empty());
    }
    // The wash guns: the first water gun, the soap and the rinse.
    void washGuns() {
        tool("washTool_initial", gc.washTool_initial);
        tool("soapTool", gc.soapTool);
        tool("washTool", gc.washTool);
    }
    // The tyre brush, with both wheels' cells, and the wheels' colliders it works on.
    void tyreBrush() {
        tool("brushTool", gc.brushTool);
        if (gc.brushTool) {
            need("brushTool.CollidersParentForLeftTyre", bool(gc.brushTool->CollidersParentForLeftTyre));
            need("brushTool.CollidersParentForRightTyre", bool(gc.brushTool->CollidersParentForRightTyre));
        }
        need("leftTyre_polygonCollider", bool(gc.leftTyre_polygonCollider));
        need("rightTyre_polygonCollider", bool(gc.rightTyre_polygonCollider));
    }
    // The air pump: its pipe to attach and its handle to pump, the gauge's and the tyre's bones.
    void airPump() {
        need("AirPumpTool", bool(gc.AirPumpTool));
        need("airPumpPipe", bool(gc.airPumpPipe));
        need("pipeAttachBtn", bool(gc.pipeAttachBtn));
        need("pipeHandleBtn", bool(gc.pipeHandleBtn));
        need("pump_handle", bool(gc.pump_handle));
        need("pump_bone_1", bool(gc.pump_bone_1));
        need("pump_bone_2", bool(gc.pump_bone_2));
    }
    // The sticker choice: its panel, one sticker and one highlight per button, the done button.
    void stickerChoice() {
        need("stickerPanel", bool(gc.stickerPanel));
        need("stickerBtns", !gc.stickerBtns.empty());
        need("stickers (one per sticker button)", gc.stickers.size() == gc.stickerBtns.size());
        need("stickers_highliters (one per sticker button)",
             gc.stickers_highliters.size() == gc.stickerBtns.size());
        need("doneBtn_stickerPanel", bool(gc.doneBtn_stickerPanel));
    }
};

} // namespace

int GameController::levelNumber() const {
    const bool flags[] = {Level_1, Level_2, Level_3, Level_4, Level_5, Level_6, Level_7};
    for (int i = 0; i < 7; ++i)
        if (flags[i]) return i + 1;
    return 0;
}

int GameController::highestTaskRow() const {
    switch (levelNumber()) {
    case 1: return 4; // the rinse's exit parks the bar on row 4
    case 2: return 5;
    case 3: return 5;
    case 4: return 8;
    case 5: return 5; // the dryer's row, on the second panel
    case 6: return 5;
    case 7: return 5;
    default: return 0;
    }
}

std::vector<std::string> GameController::missingReferences() const {
    std::vector<std::string> missing;
    Check c{missing, *this};
    const int level = levelNumber();
    c.need("Level_<n> flag", level != 0);

    // Every level: the playfield, the car, the task rows, the intro, the end of the level.
    c.need("bg_main_object", bool(bg_main_object));
    c.need("canvasObj", bool(canvasObj));
    c.need("carObj", bool(carObj));
    c.need("carObj_parent", bool(carObj_parent));
    c.need("carObj_forSuspension", bool(carObj_forSuspension));
    c.need("carBody_for_starting", bool(carBody_for_starting));
    c.need("tyre_1", bool(tyre_1));
    c.need("tyre_2", bool(tyre_2));
    c.need("carOBJ_polygonCollider", bool(carOBJ_polygonCollider));
    c.need("cleaningOptions", bool(cleaningOptions));
    c.need("myLevelProgression", !myLevelProgression.empty());
    bool fillers = int(tasksFillers.size()) > highestTaskRow();
    for (const auto& f : tasksFillers)
        fillers = fillers && bool(f);
    c.need("tasksFillers (one per row the chain selects)", fillers);
    c.need("taskCompletionParticles", bool(taskCompletionParticles));
    c.need("levelCompletionParticles", bool(levelCompletionParticles));
    c.need("shiningParticles", bool(shiningParticles));
    c.need("levelCompletedImage", bool(levelCompletedImage));
    c.need("nextBtn", bool(nextBtn));
    c.need("screenFadeImage", bool(screenFadeImage));
    c.need("lvlMainMenuOBJ_withChar", bool(lvlMainMenuOBJ_withChar));
    c.need("sideCharacter_speechDialog", bool(sideCharacter_speechDialog));
    c.need("hiddenTextMaskAnim", bool(hiddenTextMaskAnim));
    c.need("washItBtn", bool(washItBtn));
    c.need("acceptBtn", bool(acceptBtn));
    c.need("carBody_mainMneu", bool(carBody_mainMneu));
    c.need("carBodySuspension_mainMneu", bool(carBodySuspension_mainMneu));
    c.need("carTyre1_mainMneu", bool(carTyre1_mainMneu));
    c.need("carTyre2_mainMneu", bool(carTyre2_mainMneu));
    c.need("breakSound", bool(breakSound));
    c.need("engineSound", bool(engineSound));
    c.need("taskCompletionSOund", bool(taskCompletionSOund));
    c.need("bucksSound", bool(bucksSound));
    c.need("suspensionEase", bool(suspensionEase));
    c.need("draggingTutorial", bool(draggingTutorial));
    // Every level after the first goes on to a second task panel.
    if (level > 1) c.need("cleaningOptions_2nd", bool(cleaningOptions_2nd));
    // The levels that move the car to the repair backdrop.
    if (Level_2 || Level_4 || Level_7) c.need("carRimsBG", bool(carRimsBG));

    // The levels that lift the car on the ramp.
    if (Level_1 || Level_2 || Level_4 || Level_5 || Level_6 || Level_7) {
        c.need("CarRamp", bool(CarRamp));
        c.need("hydrolicRamp_downSound", bool(hydrolicRamp_downSound));
        c.need("hydrolicEase_up", bool(hydrolicEase_up));
        c.need("hydrolicEase_down", bool(hydrolicEase_down));
    }

    if (Level_2) {
        c.washGuns();
        c.tool("spunchTool", spunchTool);
        c.tyreBrush();
        c.need("rimsPanel", bool(rimsPanel));
        c.need("rimsBtns", !rimsBtns.empty());
        c.need("rimsBtnsSelection (one per rim button)", rimsBtnsSelection.size() == rimsBtns.size());
        c.need("leftTyreImage", bool(leftTyreImage));
        c.need("rightTyreImage", bool(rightTyreImage));
        c.need("rimsDoneBtn", bool(rimsDoneBtn));
    }

    if (Level_3) {
        c.tool("spunchTool", spunchTool);
        c.tool("HeatGunTool", HeatGunTool);
        c.tool("bodyFillerTool", bodyFillerTool);
        c.tool("raigmarTool", raigmarTool);
        c.tool("paintingTool", paintingTool);
        c.tool("polishingTool", polishingTool);
        c.need("HeatGunTool.dentAnim", HeatGunTool && HeatGunTool->dentAnim);
        c.need("HeatGunTool.hole_bone_1", HeatGunTool && HeatGunTool->hole_bone_1);
    }

    if (Level_6) {
        c.tool("blore_Tool", blore_Tool);
        c.washGuns();
        c.tool("HeatGunTool", HeatGunTool);
        c.need("bodyFillerTool (the scraper)", bool(bodyFillerTool));
        c.need("bodyFillerTool.scrapperAnim", bodyFillerTool && bodyFillerTool->scrapperAnim);
        c.need("leavesOBJ_parent", bool(leavesOBJ_parent));
        c.need("myLevelProgression[6] (the sticker row)",
               myLevelProgression.size() > 6 && myLevelProgression[6].progressionOBJ);
    }

    if (Level_1) {
        c.washGuns();
        c.need("waterDropParticles", bool(waterDropParticles));
        c.need("soapDoneParticles", bool(soapDoneParticles));
    }

    if (Level_4) {
        c.washGuns();
        c.tool("Hammer_Tool", Hammer_Tool);
        c.tool("HeatGunTool", HeatGunTool);
        c.need("hydrolicRampSound", bool(hydrolicRampSound));
        c.need("myLevelProgression (rows 0 .. 7)", myLevelProgression.size() >= 8);
        c.need("washing_bg", bool(washing_bg));
        c.need("washing_ramp", bool(washing_ramp));
        c.need("rampOBJ", bool(rampOBJ));
        if (Hammer_Tool) {
            c.need("Hammer_Tool.indicator_textAnim", bool(Hammer_Tool->indicator_textAnim));
            c.need("Hammer_Tool.toolIndicator", bool(Hammer_Tool->toolIndicator));
            c.need("Hammer_Tool.crackPrefab", bool(Hammer_Tool->crackPrefab));
        }
        c.need("hammerFirstBreakPiece", bool(hammerFirstBreakPiece));
        c.need("rimsPanel", bool(rimsPanel));
        c.need("windScreenBtns", !windScreenBtns.empty());
        c.need("windScreenBtns_highliters (one per windscreen button)",
               windScreenBtns_highliters.size() == windScreenBtns.size());
        c.need("windScreenSprites (one per windscreen button)", windScreenSprites.size() == windScreenBtns.size());
        c.need("changedWindScreen", bool(changedWindScreen));
        c.need("doneBtn_windowScreen", bool(doneBtn_windowScreen));
        c.need("sirenPanel", bool(sirenPanel));
        c.need("sirensBtns", !sirensBtns.empty());
        c.need("sirens (one per siren button)", sirens.size() == sirensBtns.size());
        c.need("sirens_highliters (one per siren button)", sirens_highliters.size() == sirensBtns.size());
        c.need("doneBtn_siren", bool(doneBtn_siren));
    }

    // The levels that peel an old sticker off with the heat gun and offer new ones on a third panel.
    if (Level_4 || Level_6) {
        c.need("cleaningOptions_3rd", bool(cleaningOptions_3rd));
        if (HeatGunTool) c.need("HeatGunTool.stickerAnimator", bool(HeatGunTool->stickerAnimator));
        c.need("stickerToRemove", bool(stickerToRemove));
        c.stickerChoice();
    }

    if (Level_5) {
        c.airPump();
        c.need("airPumpSound", bool(airPumpSound));
        c.hose("bottomWaterHozes", bottomWaterHozes);
        c.hose("BottomSoapHozes", BottomSoapHozes);
        c.hose("DryerAirHozes", DryerAirHozes);
        if (!rollersTool) missing.emplace_back("rollersTool");
        else {
            c.need("rollersTool.gameControllerOBJ", rollersTool->gameControllerOBJ.get() == this);
            c.need("rollersTool.rollersAnim (two rollers)", rollersTool->rollersAnim.size() == 2);
            c.need("rollersTool.progress_filler", bool(rollersTool->progress_filler));
            c.need("rollersTool.progress_tick", bool(rollersTool->progress_tick));
            c.need("rollersTool.rollerAnim (\"rollersShakingEffect\")", bool(rollersTool->rollerAnim));
        }
        c.need("myLevelProgression (six rows)", myLevelProgression.size() >= 6);
        c.need("waterClones_OBJ_afterRollers", bool(waterClones_OBJ_afterRollers));
        c.need("waterPrefab_OBJ_afterRollers", bool(waterPrefab_OBJ_afterRollers));
        c.need("waterDropParticles", bool(waterDropParticles));
    }

    if (Level_7) {
        c.tool("washTool_initial", washTool_initial);
        c.tyreBrush();
        c.tool("polishingTool", polishingTool);
        c.tool("spunchTool", spunchTool);
        c.tool("paintingTool", paintingTool);
        if (paintingTool) c.need("paintingTool.clonesParentObj", bool(paintingTool->clonesParentObj));
        c.airPump();
        c.need("myLevelProgression (six rows)", myLevelProgression.size() >= 6);
        c.need("color_layer", bool(color_layer));
        c.need("colorsPanelSelection", bool(colorsPanelSelection));
        c.need("multiColorsPanelSelection", bool(multiColorsPanelSelection));
        c.need("multiColorsGun_btns", !multiColorsGun_btns.empty());
        const size_t guns = multiColorsGun_btns.size();
        c.need("multiColorsGun, colorSprayParticles, multiColorsSelectionOutline, multiColorSprites (one per gun)",
               multiColorsGun.size() == guns && colorSprayParticles.size() == guns &&
                   multiColorsSelectionOutline.size() == guns && multiColorSprites.size() == guns);
    }
    return missing;
}
