// "ZevOzad_Level1 (New)": the first level. The worker asks for a wash; the dirty red sedan rolls onto the
// ramp, which lifts it; the first water gun blasts the mud off, the soap gun foams the car, the final
// water gun rinses foam and dust away; the ramp goes down and the level completes.
//
// Task rows: 0 first water gun, 1 soap, 2 final water gun.
//
// Sections:
//   1. director and its settings
//   2. canvas, playfield, ramp, car
//   3. tools with their rows, colliders and working sprites
//   4. panels, effects, intro and overlays
//   5. the director's references
#include "scenes/Rigs.h"
#include "scenes/Scenes.h"

using namespace cw;

namespace scenes {

void buildLevel1(Engine& e) {
    // --- 1. director and its settings ---
    GameObject* directorObj = e.createObject("GameController");
    auto* gc = directorObj->addComponent<GameController>();
    gc->Level_1 = true;
    gc->isWashingOnStart = true;
    gc->isRimsChanging = false;
    // Drag speed is the tool's move this frame over deltaTime (0.02, not the frame time), so the bar's pace
    // depends on the frame rate: at 60 fps a brisk drag (about 3 world units per second) moves the bar
    // towards its target at roughly 0.75 per second.
    gc->deltaTime = 0.02f;
    gc->fillerSpeed = 0.3f;
    gc->fillerSpeedWhenDiffNegative = 0.2f;
    gc->suspensionEase = rigs::suspensionEase();
    gc->hydrolicEase_up = rigs::hydrolicEaseUp();
    gc->hydrolicEase_down = rigs::hydrolicEaseDown();
    const rigs::Sounds sounds = rigs::makeSounds(e, directorObj);

    // --- 2. canvas, playfield, ramp, car ---
    GameObject* canvas = rigs::makeCanvasRoot(e, "Canvas");
    const rigs::Playfield field = rigs::makePlayfield(e, canvas);
    const rigs::Ramp ramp = rigs::makeRamp(e, field.bg_main_object, /*startDown=*/true);
    const rigs::CarLook look;
    // The level car waits off screen; the director places it on the ramp when the intro ends.
    const rigs::Car car = rigs::makeCar(e, ramp.CarRamp, look, -1200);
    const std::vector<Ref<SpriteRenderer>> foam = rigs::makeFoamCover(e, car, look);
    const rigs::CarEffects fx = rigs::makeCarEffects(e, car, look);

    // --- 3. tools ---
    GameObject* tools = e.createObject("Tools", canvas);
    const Vec2 waterTip{-44.1f, 207.4f}, soapTip{-45.3f, 213.2f};
    const Vec2 away{rigs::kToolX, rigs::kToolAwayY};
    DragMyTool2D* firstGun = rigs::makeDragTool(
        e, tools, gc, car,
        {"washTool_initial", "water_gun", "tool_water_gun", waterTip, away, "water_jet", rigs::ToolFx::Water,
         rigs::waterStamp(rigs::order::kMud, rigs::order::kMud, /*wetTrail=*/true)});
    DragMyTool2D* soap = rigs::makeDragTool(e, tools, gc, car,
                                            {"soapTool", "soap_tool", "tool_soap_gun", soapTip, away,
                                             "soap_foam", rigs::ToolFx::Foam, rigs::foamStamp()});
    DragMyTool2D* rinse = rigs::makeDragTool(
        e, tools, gc, car,
        {"washTool", "water_gun_final", "tool_water_gun", waterTip, away, "water_jet", rigs::ToolFx::Water,
         rigs::waterStamp(rigs::order::kDust, rigs::order::kFoamCover, /*wetTrail=*/false)});

    const rigs::ColliderGrid firstCells =
        rigs::makeProgressGrid(e, car, "collidersOBJ_washTool_initial", rigs::tipReachX(*firstGun, waterTip));
    const rigs::ColliderGrid soapCells =
        rigs::makeProgressGrid(e, car, "collidersOBJ_soapTool", rigs::tipReachX(*soap, soapTip));
    const rigs::ColliderGrid rinseCells =
        rigs::makeProgressGrid(e, car, "collidersOBJ_washTool", rigs::tipReachX(*rinse, waterTip));

    // The hand shows the first drag: from the gun's grip across the lower body and back.
    GameObject* hint = rigs::makeDragHint(e, canvas, {300, -420}, {-160, -300});

    const rigs::TaskPanel panel =
        rigs::makeTaskPanel(e, canvas, "cleaningOptions", {"icon_water_gun", "icon_soap", "icon_water_gun"});

    // First water gun: the water hides the mud; the mud fades when the task completes. Muddy water
    // drips from the first press until the gun leaves.
    firstGun->collidersOBJ = firstCells.cells;
    firstGun->workingObjects = {car.mud};
    firstGun->objectToActiveTrue = {firstCells.group, hint};
    firstGun->Objects_to_SetActiveFalse = {firstCells.group, fx.mudDrops->gameObject()};
    firstGun->particlesToMoveWithRaycastPoint = fx.mudDrops;
    firstGun->progressionObject = panel.rows[0].progressionOBJ;
    firstGun->taskCompletionTick = panel.rows[0].progressionTick;

    // Soap: foam blobs inside the body; on completion the whole-car foam fades in under them.
    soap->collidersOBJ = soapCells.cells;
    soap->workingObjects = foam;
    soap->objectToActiveTrue = {soapCells.group};
    soap->Objects_to_SetActiveFalse = {soapCells.group};
    soap->particlesToMoveWithRaycastPoint = fx.soapDrops; // foam drips from the first press
    soap->progressionObject = panel.rows[1].progressionOBJ;
    soap->taskCompletionTick = panel.rows[1].progressionTick;

    // Final water gun: the rinse hides foam and dust together; both fade when it completes. Its first
    // press stops the foam dripping, and water drips take over.
    rinse->collidersOBJ = rinseCells.cells;
    rinse->workingObjects = foam;
    rinse->workingObjects.insert(rinse->workingObjects.begin(), Ref<SpriteRenderer>(car.dust));
    rinse->objectToActiveTrue = {rinseCells.group};
    rinse->Objects_to_SetActiveFalse = {rinseCells.group};
    rinse->Particles_to_Stop = {fx.soapDrops};
    rinse->particlesToMoveWithRaycastPoint = fx.waterDrops; // the ramp-down stops them
    rinse->progressionObject = panel.rows[2].progressionOBJ;
    rinse->taskCompletionTick = panel.rows[2].progressionTick;

    // --- 4. panels, effects, intro and overlays ---
    ParticleSystem* levelParticles = rigs::makeLevelCompletionParticles(e, canvas);
    GameObject* completed = rigs::makeCompletionImage(e, canvas, sounds.levelComplete);
    Ref<GameController> gcRef(gc);
    GameObject* next = rigs::makeNextButton(e, canvas, [gcRef] {
        if (gcRef) gcRef->nextBtnFun_level1();
    });
    const rigs::Intro intro = rigs::makeIntroWithCharacter(
        e, canvas, gc, look, {"icon_water_gun", "icon_soap", "icon_water_gun", "particle_sparkle"});
    Image* fade = rigs::makeScreenFade(e, canvas);

    // --- 5. the director's references ---
    gc->canvasObj = canvas;
    gc->bg_main_object = field.bg_main_object;
    gc->CarRamp = ramp.CarRamp;
    gc->rampOBJ = ramp.deck;
    gc->carObj_parent = car.carObj_parent;
    gc->carObj = car.carObj;
    gc->car_shadow = car.car_shadow;
    gc->carObj_forSuspension = car.carObj_forSuspension;
    gc->carBody_for_starting = car.carBody_for_starting;
    gc->tyre_1 = car.tyre_1;
    gc->tyre_2 = car.tyre_2;
    gc->carOBJ_polygonCollider = car.bodyCollider;

    gc->washTool_initial = firstGun;
    gc->soapTool = soap;
    gc->washTool = rinse;
    gc->waterTools = {firstGun, rinse};
    gc->collidersForCompletion = {rinseCells.group};
    gc->water_mud_particles = {fx.mudDrops->gameObject()};
    gc->draggingTutorial = hint;

    gc->cleaningOptions = panel.animator;
    gc->myLevelProgression = panel.rows;
    for (const auto& row : panel.rows)
        gc->tasksFillers.push_back(row.progressionFiller);
    // The rinse's exit parks the bar on row 4; this level has three rows, so 3 and 4 repeat the last
    // (already full) one.
    gc->tasksFillers.push_back(panel.rows[2].progressionFiller);
    gc->tasksFillers.push_back(panel.rows[2].progressionFiller);

    gc->taskCompletionParticles = fx.taskCompletion;
    gc->shiningParticles = fx.shining;
    gc->waterDropParticles = fx.waterDrops;
    gc->soapDropParticles = fx.soapDrops;
    gc->soapDoneParticles = fx.soapDone;
    gc->car_smokeParticles = fx.smoke;
    gc->levelCompletionParticles = levelParticles;
    gc->levelCompletedImage = completed;
    gc->nextBtn = next;
    gc->screenFadeImage = fade;

    gc->lvlMainMenuOBJ_withChar = intro.root;
    gc->sideCharacter = intro.character;
    gc->sideCharacter_speechDialog = intro.speechBubble;
    gc->hiddenTextMaskAnim = intro.textReveal;
    gc->washItBtn = intro.washButton;
    gc->acceptBtn = intro.washButton;
    gc->carBody_mainMneu = intro.car;
    gc->carBodySuspension_mainMneu = intro.carSuspension;
    gc->carTyre1_mainMneu = intro.tyre1;
    gc->carTyre2_mainMneu = intro.tyre2;

    gc->breakSound = sounds.brakes;
    gc->engineSound = sounds.engine;
    gc->hydrolicRampSound = sounds.rampUp;
    gc->hydrolicRamp_downSound = sounds.rampDown;
    gc->carGoSound = sounds.carGo;
    gc->bucksSound = sounds.coins;
    gc->taskCompletionSOund = sounds.taskComplete;
    gc->zoomSound = sounds.zoom;
}

} // namespace scenes
