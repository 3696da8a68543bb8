// "ZevOzad_Level1 (New)": the first level. The worker asks for a wash; the dirty red sedan rolls onto the
// ramp, which lifts it; the first water gun blasts the mud off, the soap gun foams the car, the final
// water gun rinses foam and dust away; the ramp goes down and the level completes.
//
// Task rows: 0 first water gun, 1 soap, 2 final water gun.
#include "scenes/LevelBuilder.h"
#include "scenes/Scenes.h"
#include "scenes/rigs/CustomRig.h"

using namespace cw;
namespace order = rigs::order;

namespace scenes {

void buildLevel1(Engine& e) {
    level::LevelDesc d;
    d.number = 1;
    d.taskIcons = {"icon_water_gun", "icon_soap", "icon_water_gun"};
    // The rinse's exit parks the bar on row 4: rows 3 and 4 repeat the last (already full) one.
    d.spareFillerRows = 2;

    level::build(e, d, [](level::Level& L) {
        GameController& gc = *L.gc;
        // The first gun's water hides the mud; the rinse's hides dust and foam.
        DragMyTool2D* firstGun = L.dragTool("washTool_initial", "water_gun",
                                            rigs::tools::waterGun(rigs::waterStamp(order::kMud, order::kMud, true)));
        DragMyTool2D* soap = L.dragTool("soapTool", "soap_tool", rigs::tools::soapGun());
        DragMyTool2D* rinse =
            L.dragTool("washTool", "water_gun_final",
                       rigs::tools::waterGun(rigs::waterStamp(order::kDust, order::kFoamCover, false)));
        const rigs::ColliderGrid firstCells = L.progressGrid(*firstGun);
        const rigs::ColliderGrid soapCells = L.progressGrid(*soap);
        const rigs::ColliderGrid rinseCells = L.progressGrid(*rinse);
        // The hand shows the first drag: from the gun's grip across the lower body and back.
        GameObject* hint = L.dragHint({300, -420}, {-160, -300});

        // First water gun: the mud fades when the task completes. Muddy water drips from the first press
        // until the gun leaves.
        firstGun->collidersOBJ = firstCells.cells;
        firstGun->workingObjects = {L.car.mud};
        firstGun->objectToActiveTrue = {firstCells.group, hint};
        firstGun->Objects_to_SetActiveFalse = {firstCells.group, L.fx.mudDrops->gameObject()};
        firstGun->particlesToMoveWithRaycastPoint = L.fx.mudDrops;
        L.bindRow(*firstGun, 0);

        // Soap: foam blobs inside the body; on completion the whole-car foam fades in under them, and
        // foam drips from the first press.
        soap->collidersOBJ = soapCells.cells;
        soap->workingObjects = L.foam;
        soap->objectToActiveTrue = {soapCells.group};
        soap->Objects_to_SetActiveFalse = {soapCells.group};
        soap->particlesToMoveWithRaycastPoint = L.fx.soapDrops;
        L.bindRow(*soap, 1);

        // Final water gun: foam and dust fade together when it completes. Its first press stops the foam
        // dripping, and water drips take over until the ramp goes down.
        rinse->collidersOBJ = rinseCells.cells;
        rinse->workingObjects = L.foam;
        rinse->workingObjects.insert(rinse->workingObjects.begin(), Ref<SpriteRenderer>(L.car.dust));
        rinse->objectToActiveTrue = {rinseCells.group};
        rinse->Objects_to_SetActiveFalse = {rinseCells.group};
        rinse->Particles_to_Stop = {L.fx.soapDrops};
        rinse->particlesToMoveWithRaycastPoint = L.fx.waterDrops;
        L.bindRow(*rinse, 2);

        // The jet choice on both guns; in the first level all three jets are free.
        const rigs::JetPanel jets = rigs::makeJetPanel(L.e, L.canvas, &gc, false);
        rigs::equipJets(L.e, *firstGun, jets);
        rigs::equipJets(L.e, *rinse, jets);
        gc.water_gun_variations_panel = jets.panel;

        gc.washTool_initial = firstGun;
        gc.soapTool = soap;
        gc.washTool = rinse;
        gc.waterTools = {firstGun, rinse};
        gc.collidersForCompletion = {rinseCells.group};
        gc.water_mud_particles = {L.fx.mudDrops->gameObject()};
    });
}

} // namespace scenes
