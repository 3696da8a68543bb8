// "ZevOzad_Level2": the second level. A muddy grape hatchback rolls onto the ramp; the first water gun
// blasts the mud off the body, the sponge scrubs the dust away, the tyre brush cleans each muddy wheel in
// its close-up, then (after an ad break) the soap gun foams the car and the final water gun rinses it.
// The ramp goes down and the car drives off to the custom shop, where the player picks new rims (two of
// them behind a rewarded ad), sees them fitted to both wheels and presses done.
//
// Task rows: 0 sponge, 1 tyre brush (both tyres on one bar), 2 soap, 3 final water gun, 5 first water
// gun; row 4 is the bar the rinse's exit parks on (it repeats row 3). The first panel shows rows 5, 0, 1;
// the second, after the brush, rows 2 and 3.
#include "director/rewardedVideoItem.h"
#include "scenes/LevelBuilder.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/rigs/CustomRig.h"
#include "scenes/rigs/Presets.h"

#include <cmath>
#include <vector>

using namespace cw;
namespace order = rigs::order;

namespace scenes {

namespace {

// The hatchback's silhouette (body + glass + spoiler + mirror, wheel wells cut out), body-local canvas
// units, pivot at the body centre, y up: the SVG path of car_body_hatch with y flipped about 170.
const std::vector<Vec2>& hatchOutline() {
    static const std::vector<Vec2> outline = [] {
        std::vector<Vec2> p;
        auto at = [&](float x, float y) { p.push_back({x - 420, 170 - y}); };
        // Rear bumper up the hatch to the spoiler, along the roof, down the windscreen and hood to the nose.
        at(40, 292);
        at(16, 262);
        at(20, 150);
        at(30, 96);
        at(46, 64);
        at(70, 46);
        at(130, 36);
        at(462, 36);
        at(502, 52);
        at(566, 110);
        at(600, 128);
        at(650, 142);
        at(778, 156);
        at(818, 166);
        at(826, 196);
        at(832, 252);
        at(826, 284);
        at(800, 292);
        // The sill from the front back, with both wheel wells (radius 106 about (+-254, -122)).
        auto well = [&](float cx) {
            p.push_back({cx + 106, -122});
            for (int i = 1; i < 12; ++i) {
                const float a = kPi * float(i) / 12;
                p.push_back({cx + 106 * std::cos(a), -122 + 106 * std::sin(a)});
            }
            p.push_back({cx - 106, -122});
        };
        well(254);
        well(-254);
        return p;
    }();
    return outline;
}

rigs::CarLook hatchLook() {
    rigs::CarLook look;
    look.body = "car_body_hatch";
    look.glass = "car_glass_hatch";
    look.mud = "car_dirt_mud_hatch";
    look.dust = "car_dirt_dust_hatch";
    look.mask = "mask_car_hatch";
    look.outline = hatchOutline();
    return look;
}

// The options of the rims choice; the gold and the neon rims wait for a rewarded ad.
const std::vector<rigs::RimsOption> kRims = {
    {"rim_chrome", "rim_chrome", false},   {"rim_gold", "rim_gold", true},
    {"rim_sport", "rim_sport", false},     {"rim_neon", "rim_neon", true},
    {"rim_classic", "rim_classic", false}, {"rim_star", "rim_star", false},
};

} // namespace

void buildLevel2(Engine& e) {
    level::LevelDesc d;
    d.number = 2;
    d.isWashingOnStart = true;
    d.isRimsChanging = true;
    d.look = hatchLook();
    d.taskIcons = {"icon_water_gun", "icon_sponge", "icon_brush"};
    d.taskRows = {5, 0, 1};
    d.morePanels = {{"cleaningOptions_2nd", {"icon_soap", "icon_water_gun"}, {2, 3}}};
    d.repeatRows = {{4, 3}};
    d.repairBackdrop = "bg_rims_showroom";
    d.planIcons = {"icon_water_gun", "icon_sponge", "icon_brush", "icon_soap", "icon_water_gun", "item_rims"};

    level::Level built = level::build(e, d, [](level::Level& L) {
        GameController& gc = *L.gc;
        const rigs::TyreRig tyres = rigs::makeTyreRig(L.e, L.car, L.look, "car_wheel_mud");

        // The guns are made one by one: the sponge and the brush come between them in the tools group.
        level::WashGuns guns;
        guns.firstGun = L.firstWaterGun(order::kMud);
        DragMyTool2D* sponge = L.dragTool("spunchTool", "sponge_tool", rigs::tools::sponge());
        DragMyTool2D* brush = L.dragTool("brushTool", "brush_tool", rigs::tools::tyreBrush());
        guns.soap = L.soapGun();
        guns.rinse = L.rinseGun();
        guns.firstCells = L.progressGrid(*guns.firstGun);
        const rigs::ColliderGrid spongeCells = L.progressGrid(*sponge);
        guns.soapCells = L.progressGrid(*guns.soap);
        guns.rinseCells = L.progressGrid(*guns.rinse);
        GameObject* hint = L.dragHint({300, -420}, {-160, -300});

        // Mud off first, soap and rinse on the second panel; the turbo jet waits for a rewarded ad.
        L.wash(guns, hint, {5, 2, 3}, true);

        // Sponge: scrubs the dust haze; what it missed fades when the task completes.
        L.gridWork(*sponge, spongeCells, 0);
        sponge->workingObjects = {L.car.dust};
        gc.spunchTool = sponge;

        L.tyreBrush(*brush, tyres, 1);

        // The rims choice on the second screen.
        Ref<GameController> g(&gc);
        rigs::RimsChoicePanel rims = rigs::makeRimsChoicePanel(
            L.e, L.canvas, "rimsPanel", kRims, {0, -400}, -560,
            [g](int i) {
                if (g && size_t(i) < g->rimsBtns.size() && g->rimsBtns[size_t(i)])
                    g->rimsChangingFun(g->rimsBtns[size_t(i)]->gameObject()->child(0)->getComponent<Image>());
            },
            [g] {
                if (g) g->AllItemsFun();
            },
            [g] {
                // One press ends the choice: the button takes no more while it slides away.
                if (!g || !g->rimsDoneBtn) return;
                if (auto* b = g->rimsDoneBtn->getComponent<Button>()) b->interactable = false;
                g->lvl2_rims_screen_done();
                g->showLevelCompletedPanel();
            });
        gc.rimsPanel = rims.panel;
        gc.rimsPanelContent = rims.content;
        gc.rimsScrollRect = rims.scroll;
        gc.allItemsBtn = rims.showAll;
        for (size_t i = 0; i < rims.buttons.size(); ++i) {
            gc.rimsBtns.emplace_back(rims.buttons[i]);
            gc.rimsBtnsSelection.emplace_back(rims.selections[i]);
        }
        gc.rimsProgressionOBJ = rims.progress;
        gc.rimsFiller = rims.filler;
        gc.rimsDoneBtn = rims.done;
        gc.leftTyreImage = tyres.rim[0];
        gc.rightTyreImage = tyres.rim[1];
        gc.leftTyreparticle = kit::emitter(L.e, L.car.tyre_1->gameObject(), "leftTyreparticle", {0, 0},
                                           rigs::presets::kRimChange);
        gc.rightTyreparticle = kit::emitter(L.e, L.car.tyre_2->gameObject(), "rightTyreparticle", {0, 0},
                                            rigs::presets::kRimChange);
        gc.tyreChaningSound = kit::audio(L.e.createObject("tyreChaningSound", L.canvas), "tyre_change");
        // The rim change's bounce: the car dips on its springs as each wheel is fitted.
        GameObject* bounce = L.car.carObj_forSuspension;
        auto* anim = bounce->addComponent<Animator>();
        kit::addState(anim, "rimsChange", 1.4f, false,
                      {kit::track("", AnimProperty::ScaleY,
                                  {{0, 1},
                                   {0.12f, 0.97f},
                                   {0.3f, 1.01f},
                                   {0.45f, 1},
                                   {0.82f, 0.97f},
                                   {1.0f, 1.01f},
                                   {1.15f, 1}})});
        anim->entryState = "rimsChange";
        anim->setEnabled(false);
        gc.rimsChangingAnim = anim;
        gc.disbaleObjectsBeforeRimsChange = {L.ramp.base};
    });
    // The custom shop shows the rims' own bar where the task panels were.
    if (!built.morePanels.empty())
        built.gc->disbaleObjectsBeforeRimsChange.emplace_back(built.morePanels.front().panel);
}

} // namespace scenes
