// "ZevOzad_Level7": the full makeover. A sun-faded coral sedan, chalky and rusting, rolls onto the ramp
// with mud on its body and wheels and its front tyre flat. The first water gun blasts the mud off, the
// tyre brush cleans each wheel in its close-up, and, still in the right-tyre close-up, the floor pump
// fills the flat tyre. The ramp goes down and the car drives into the paint shop: the polisher takes
// the dull haze off the old paint, the sponge wipes away the compound it leaves, and the paint spray
// gives the car a new colour: the plain red it starts with, or one of the colour guns of the
// multi-colour panel (two of them behind a rewarded ad).
//
// Task rows: first panel 0 first water gun, 1 tyre brush (both tyres on one bar), 2 air pump; second
// panel ("cleaningOptions_2nd", shown in the paint shop) 3 polisher, 4 sponge, 5 paint.
#include "director/rewardedVideoItem.h"
#include "scenes/LevelBuilder.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/rigs/AutoWashRig.h"
#include "scenes/rigs/CustomRig.h"
#include "scenes/rigs/Presets.h"
#include "shell/Appear.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace cw;
namespace order = rigs::order;

namespace scenes {

namespace {

// The paint colours: the plain red the spray starts with, then the colour guns of the second panel.
struct Paint {
    const char* gunName; // the gun button's object name (its lock is stored under it)
    const char* sprite;  // the repainted body
    uint32_t rgb;        // the spray's mist and the panel's tin
    bool locked;
};
constexpr Paint kPlainRed{"Simple Color Option", "car7_paint_red", 0xf2333f, false};
const std::vector<Paint> kGuns = {
    {"paintGun_blue", "car7_paint_blue", 0x2c86f0, false},
    {"paintGun_pink", "car7_paint_pink", 0xff58b0, false},
    {"paintGun_sun", "car7_paint_sun", 0xffb81f, true},
    {"paintGun_mint", "car7_paint_mint", 0x22c48a, false},
    {"paintGun_black", "car7_paint_black", 0x3a3f52, true},
};

// A colour panel's anchored Y while waiting below the screen, and on screen (the director slides them).
constexpr float kPanelAwayY = -1016;

SpriteRenderer* bodyLayer(Engine& e, GameObject* body, const char* name, const char* sprite, int sortingOrder,
                          float alpha, MaskInteraction mask) {
    SpriteRenderer* r = kit::sprite(e, body, name, sprite, {0, 0}, {840, 340}, sortingOrder);
    r->color.a = alpha;
    r->maskInteraction = mask;
    return r;
}

// A colour panel the director moves itself: centre-anchored, parked below the screen, without the
// choice panel's own slide-in.
rigs::ChoicePanel colourPanel(Engine& e, GameObject* canvas, const std::string& name,
                              const std::vector<std::string>& pictures, std::function<void(int)> onPick) {
    rigs::ChoicePanel p =
        rigs::makeChoicePanel(e, canvas, name, pictures, {150, 130}, std::move(onPick), nullptr);
    if (auto* rise = p.panel->getComponent<Appear>()) rise->setEnabled(false);
    // Five tins are wider than the panel at the choice panel's card size: the cards close up to fit.
    const float fit = std::min(1.0f, 1000.0f / (244.0f * float(pictures.size())));
    for (const auto& b : p.buttons) {
        GameObject* card = b->gameObject();
        card->setLocalScale(fit);
        card->setAnchoredPosition(Vec2{card->anchoredPosition().x * fit, card->anchoredPosition().y});
    }
    // Hung from its top edge: on screen it sits under the car, and parked it is wholly below the screen.
    p.panel->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    p.panel->setPivot({0.5f, 1});
    p.panel->setAnchoredPosition(Vec2{0, kPanelAwayY});
    return p;
}

} // namespace

void buildLevel7(Engine& e) {
    level::LevelDesc d;
    d.number = 7;
    d.isWashingOnStart = true;
    d.isRimsChanging = true;
    d.look.body = "car7_body";
    d.taskIcons = {"icon_water_gun", "icon_brush", "icon_air_pump"};
    d.secondTaskIcons = {"icon_polisher", "icon_sponge", "icon_paint_spray"};
    d.repairBackdrop = "bg_repair_garage";
    d.planIcons = {"icon_water_gun", "icon_brush",       "icon_air_pump",   "icon_polisher",
                   "icon_sponge",    "icon_paint_spray", "particle_sparkle"};

    level::build(e, d, [&e](level::Level& L) {
        GameController& gc = *L.gc;
        GameObject* body = L.car.body;
        // Mud on the body and the wheels; the old paint is dull rather than dusty.
        L.car.dust->gameObject()->setActive(false);

        // The layers over the old body, back to front: the polishing compound the sponge wipes off (it
        // takes the dust's place: the sponge's strokes clear that layer), the new colour (shown inside the
        // spray's stamps until the paint is done), the dull haze the polisher wipes off, and the gloss the
        // polish leaves.
        SpriteRenderer* colour = bodyLayer(e, body, "color_layer", kPlainRed.sprite, order::kPaint, 1,
                                           MaskInteraction::VisibleInside);
        SpriteRenderer* haze =
            bodyLayer(e, body, "car_haze", "car_haze", order::kHaze, 1, MaskInteraction::VisibleOutside);
        SpriteRenderer* compound = bodyLayer(e, body, "car_compound", "car7_compound", order::kDust, 0,
                                             MaskInteraction::VisibleOutside);
        SpriteRenderer* gloss =
            bodyLayer(e, body, "car_gloss", "car_gloss", order::kGloss, 0, MaskInteraction::None);

        const rigs::TyreRig tyres = rigs::makeTyreRig(L.e, L.car, L.look, "car_wheel_mud");

        // The flat front tyre and the floor pump that fills it. Level 7's strokes stretch the tyre bone by
        // 0.174 each and level the car by 0.4 degrees; the gauge's bone moves.
        const rigs::AirPump pump = rigs::makeAirPump(e, L.field.bg_main_object, L.car, &gc, 5 * 0.174f, 2);
        gc.AirPumpTool = pump.root;
        gc.airPumpPipe = pump.pipe;
        gc.pipeAttachBtn = pump.attachButton;
        gc.pipeHandleBtn = pump.handleButton;
        gc.pump_handle = pump.handle;
        gc.pump_bone_1 = pump.gaugeBone;
        gc.pump_bone_2 = pump.tyreBone;
        gc.airPump_pimpIndi = pump.attachHint;
        gc.airPump_handleIndi = pump.handleHint;
        gc.airPumpSound = pump.sound;

        DragMyTool2D* firstGun = L.firstWaterGun(order::kMud);
        DragMyTool2D* brush = L.dragTool("brushTool", "brush_tool", rigs::tools::tyreBrush());
        DragMyTool2D* polisher = L.dragTool("polishingTool", "polishing_tool", rigs::tools::polisher());
        DragMyTool2D* sponge = L.dragTool("spunchTool", "sponge_tool", rigs::tools::sponge());
        // The spray works above the colour panel, level with the car's sills.
        rigs::ToolDef sprayDef = rigs::tools::paintSpray(Color::rgb(kPlainRed.rgb));
        sprayDef.startWorld.y = -1.3f;
        DragMyTool2D* spray = L.dragTool("paintingTool", "painting_tool", sprayDef);
        spray->isSprayGun = true;

        const rigs::ColliderGrid firstCells = L.progressGrid(*firstGun);
        const rigs::ColliderGrid polishCells = L.progressGrid(*polisher);
        const rigs::ColliderGrid spongeCells = L.progressGrid(*sponge);
        const rigs::ColliderGrid paintCells = L.progressGrid(*spray);
        GameObject* hint = L.dragHint({300, -330}, {-140, -250});

        L.mudWash(*firstGun, firstCells, hint, 0);
        L.tyreBrush(*brush, tyres, 1);

        // Polisher: wipes the haze off the old paint; done, the haze goes, the gloss comes up and the
        // compound it worked in is left on the car.
        L.gridWork(*polisher, polishCells, 3);
        polisher->spritesToHideOnCompletion = {haze};
        polisher->spritesToShowOnCompletion = {gloss, compound};

        // Sponge: wipes the compound off; what it missed fades when the task completes.
        L.gridWork(*sponge, spongeCells, 4);
        sponge->workingObjects = {compound};

        // Paint: the colour shows where the spray's stamps lie; done, the whole layer shows.
        L.gridWork(*spray, paintCells, 5);
        // A colour change wipes the paint and starts the task again: every cell comes back with the group.
        spray->objectToActiveTrue.insert(spray->objectToActiveTrue.end(), paintCells.cells.begin(),
                                         paintCells.cells.end());

        gc.polishingTool = polisher;
        gc.spunchTool = sponge;
        gc.paintingTool = spray;
        gc.color_layer = colour;
        gc.disbaleObjectsBeforeRimsChange = {L.ramp.base};

        // The jet choice on the first water gun.
        L.waterJets({firstGun}, false);

        // The spray's cup shows the colour in the gun; the mist it sprays is the colour's own.
        // The cups ride on the spray's body, which leans and swells on each press.
        GameObject* sprayBody = spray->gameObject()->child(0);
        GameObject* tip = spray->raycastPoint.get();
        auto cup = [&](const std::string& name, uint32_t rgb) {
            SpriteRenderer* c =
                kit::sprite(e, sprayBody, name, "spray_cup", {0, 0}, {380, 380}, order::kTool + 1);
            c->color = Color::rgb(rgb);
            return c->gameObject();
        };
        gc.simpleRedColorSpray = cup("simpleRedColorSpray", kPlainRed.rgb);
        gc.RedcolorSprayParticles = spray->toolParticles;
        // The overspray where the paint meets the car is a pale mist whatever the colour.
        for (auto& p : spray->waterHitParticle)
            if (p) p->startColor = Color(1, 1, 1, 0.5f);

        // The first panel: the plain red and the multi-colour option.
        Ref<GameController> g(&gc);
        auto options = std::make_shared<std::vector<Ref<Button>>>();
        rigs::ChoicePanel first = colourPanel(e, L.canvas, "colorsPanelSelection",
                                              {"paint_swatch", "paint_multi"}, [g, options](int i) {
                                                  if (g && size_t(i) < options->size())
                                                      g->paintColorsSelectionPanelFun((*options)[size_t(i)]);
                                              });
        *options = first.buttons;
        first.buttons[0]->gameObject()->setName(kPlainRed.gunName);
        first.buttons[0]->gameObject()->child(0)->getComponent<Image>()->color = Color::rgb(kPlainRed.rgb);
        first.buttons[1]->gameObject()->setName("Multi Color Option");
        first.highlights[0]->setActive(true); // the red is in the gun from the start
        gc.colorsPanelSelection = first.panel;

        // The second panel: one tin per colour gun.
        std::vector<std::string> tins(kGuns.size(), "paint_swatch");
        rigs::ChoicePanel guns = colourPanel(e, L.canvas, "multiColorsPanelSelection", tins, [g](int i) {
            if (g) g->multiColorsBtnFun(i);
        });
        gc.multiColorsPanelSelection = guns.panel;
        for (size_t i = 0; i < kGuns.size(); ++i) {
            const Paint& p = kGuns[i];
            GameObject* option = guns.buttons[i]->gameObject();
            option->setName(p.gunName);
            option->child(0)->getComponent<Image>()->color = Color::rgb(p.rgb);
            if (p.locked) rigs::lockChoiceOption(e, option);
            gc.multiColorsGun_btns.push_back(guns.buttons[i]);
            gc.multiColorsSelectionOutline.push_back(guns.highlights[i]);
            gc.multiColorSprites.emplace_back(p.sprite);
            GameObject* gun = cup(std::string("multiColorsGun_") + std::to_string(i), p.rgb);
            gun->setActive(false);
            gc.multiColorsGun.emplace_back(gun);
            ParticleSystem* mist =
                kit::emitter(e, tip, std::string("colorSprayParticles_") + std::to_string(i), {0, 0},
                             rigs::presets::paintMist(Color::rgb(p.rgb)));
            mist->gameObject()->setActive(false);
            gc.colorSprayParticles.emplace_back(mist);
        }
        guns.panel->setActive(false);
    });
}

} // namespace scenes
