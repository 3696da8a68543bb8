// "ZevOzad_Level5": the automatic wash. The violet sedan rolls onto the ramp with its right tyre flat;
// the view closes in on the tyre and a floor pump slides in: attach the hose, five strokes, the tyre fills
// and the car levels. Then the machines: the water hoses rinse the mud off, the soap hoses foam the car,
// two big rollers scrub it, the water hoses rinse again, the dryer blows it dry, and the ramp goes down.
//
// Task rows: first panel 0 air pump, 1 water hoses, 2 soap hoses; second panel 3 rollers, 4 the second
// rinse, 5 dryer.
#include "scenes/LevelBuilder.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/rigs/AutoWashRig.h"

using namespace cw;
namespace order = rigs::order;

namespace scenes {

namespace {
// The hoses' local Y on their rails, working and at rest (the director's stages move them between).
constexpr float kWaterWorkY = -214.3f, kWaterRestY = -238.08f;
constexpr float kSoapWorkY = -197.7f, kSoapRestY = -234.1f;

void bindRow(LookAtController& tool, const progessionItems& row) {
    tool.progressOBJ = row.progressionOBJ;
    tool.progress_filler = row.progressionFiller;
    tool.progress_tick = row.progressionTick;
}
} // namespace

void buildLevel5(Engine& e) {
    level::LevelDesc d;
    d.number = 5;
    d.look.body = "car5_body";
    d.taskIcons = {"icon_air_pump", "icon_hoses_water", "icon_hoses_soap"};
    d.secondTaskIcons = {"icon_rollers", "icon_hoses_water", "icon_dryer"};
    d.planIcons = {"icon_air_pump", "icon_hoses_water", "icon_hoses_soap",
                   "icon_rollers",  "icon_dryer",       "particle_sparkle"};

    level::build(e, d, [&e](level::Level& L) {
        GameController& gc = *L.gc;
        GameObject* hint = L.dragHint({-300, -80}, {300, -80});
        (void)hint;

        // The flat right tyre and the pump that fills it.
        const rigs::AirPump pump = rigs::makeAirPump(e, L.field.bg_main_object, L.car, &gc);
        gc.AirPumpTool = pump.root;
        gc.airPumpPipe = pump.pipe;
        gc.pipeAttachBtn = pump.attachButton;
        gc.pipeHandleBtn = pump.handleButton;
        gc.pump_handle = pump.handle;
        gc.pump_bone_1 = pump.tyreBone;
        gc.pump_bone_2 = pump.gaugeBone;
        gc.airPump_pimpIndi = pump.attachHint;
        gc.airPump_handleIndi = pump.handleHint;
        gc.airPumpSound = pump.sound;

        // The wet sheen comes with the foam and stays until the dryer has blown it off. It lies on the
        // paint under the wheels (the wheels come later in the hierarchy at the same order), so where the
        // tyres rise above their wells no sheen shows on the rubber.
        SpriteRenderer* wet =
            kit::sprite(e, L.car.body, "car_wet", "car5_wet", {0, 0}, L.look.bodySize, order::kWheel);
        wet->color = Color(1, 1, 1, 0);

        // Water hoses: the first pass washes mud and dust off; the second, after the rollers, the foam.
        LookAtController* water = rigs::makeHoses(e, L.tools, &gc, L.car, "bottomWaterHozes", "water_hoses",
                                                  rigs::HoseKind::Water, kWaterWorkY, kWaterRestY);
        water->prefabToInstantiate = rigs::waterStamp(order::kMud, order::kDust, true);
        water->spritesToFadeAfterWorkDone = {L.car.mud, L.car.dust};
        for (auto& f : L.foam)
            water->spritesToFadeAfterWorkDone.push_back(f);
        gc.bottomWaterHozes = water;
        GameObject* secondClones = e.createObject("waterClones_afterRollers", L.car.body);
        secondClones->setLocalScale(rigs::kCanvasPerWorld);
        gc.waterClones_OBJ_afterRollers = secondClones;
        gc.waterPrefab_OBJ_afterRollers = rigs::waterStamp(order::kDust, order::kFoamCover, false);

        // Soap hoses: foam blobs where they spray, the whole-car foam and the wet sheen when they finish.
        LookAtController* soap = rigs::makeHoses(e, L.tools, &gc, L.car, "BottomSoapHozes", "soap_hoses",
                                                 rigs::HoseKind::Soap, kSoapWorkY, kSoapRestY);
        soap->prefabToInstantiate = rigs::foamStamp();
        soap->spritesToFade_IN_AfterWorkDone = L.foam;
        soap->spritesToFade_IN_AfterWorkDone.emplace_back(wet);
        soap->soapDropParticles = L.fx.soapDrops;
        gc.BottomSoapHozes = soap;

        // Rollers: they thin the foam.
        RollersController* rollers = rigs::makeRollers(e, L.tools, &gc, "rollersTool", "rollers_tool");
        if (!L.foam.empty()) rollers->soapPNG_toFade = L.foam.front();
        gc.rollersTool = rollers;

        // Dryer: the wet sheen fades and the drips thin while it blows.
        LookAtController* dryer = rigs::makeDryer(e, L.tools, &gc, "DryerAirHozes", "dryer_tool");
        dryer->layerToDry = wet;
        dryer->waterDropParticles = L.fx.waterDrops;
        gc.DryerAirHozes = dryer;

        // The hoses, rollers and dryer take their rows once both panels exist; the second rinse moves the
        // water hoses to row 4 itself.
        L.whenPanelsReady([water, soap, rollers, dryer](level::Level& L) {
            const auto& rows = L.gc->myLevelProgression;
            if (rows.size() < 6) return;
            bindRow(*water, rows[1]);
            bindRow(*soap, rows[2]);
            rollers->progressOBJ = rows[3].progressionOBJ;
            rollers->progress_filler = rows[3].progressionFiller;
            rollers->progress_tick = rows[3].progressionTick;
            bindRow(*dryer, rows[5]);
        });
    });
}

} // namespace scenes
