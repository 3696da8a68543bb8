// "ZevOzad_Level3": the dent repair. The mint-teal sedan rolls in with a dusty body and a dent in its rear
// door; no ramp. The sponge wipes the dust off; the view closes in on the left wheel and the heat gun
// warms the dent until it pops out, leaving scuffed paint; the body filler covers the spot, the sander
// smooths it down to primer, the paint spray gives it fresh colour under a dull haze, and after the zoom
// out the polisher wipes the haze off the whole car to a shine.
//
// Task rows: 0 sponge, 1 heat gun, 2 body filler (first panel); 3 sanding, 4 paint, 5 polisher (second
// panel, "cleaningOptions_2nd").
#include "platform/Animator.h"
#include "scenes/LevelBuilder.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/rigs/Presets.h"

using namespace cw;
namespace order = rigs::order;

namespace scenes {

namespace {

// The dent: in the rear door above the left wheel, body-local canvas units (the art's (250, 170)).
constexpr Vec2 kDent{-170, 0};
// The repaired patch around it, and the box its progress cells cover.
constexpr Vec2 kPatchSize{200, 110};
constexpr Vec2 kCellsSize{144, 80};
constexpr Vec2 kCellSize{24, 20};

// A box collider tagged "carOBJ" over the patch: the repair tools leave their stamps where it is.
GameObject* patchCollider(Engine& e, GameObject* body) {
    GameObject* o = e.createObject("repairPatch", body);
    o->setTag("carOBJ");
    o->setLocalPosition(Vec3{kDent, 0});
    o->addComponent<BoxCollider2D>()->size = kPatchSize;
    o->setActive(false);
    return o;
}

struct Dent {
    GameObject* root = nullptr;
    GameObject* bones[4] = {};
    GameObject* centre = nullptr; // the "hole_bone_center" collider the heat gun warms
    Animator* anim = nullptr;
};

// The hollow and three creases (the dent's bones) over a scuffed ring that stays once the dent is out.
// The animation pushes the dent out as the heat gun works: the hollow flattens and fades, the creases
// relax; the heat gun's finish turns the creases out and hides them.
Dent makeDent(Engine& e, GameObject* body) {
    Dent d;
    d.root = e.createObject("dent", body);
    d.root->setLocalPosition(Vec3{kDent, 0});
    kit::sprite(e, d.root, "dent_scuff", "dent_scuff", {0, 0}, {170, 110}, order::kDent);
    SpriteRenderer* hollow =
        kit::sprite(e, d.root, "hole_bone_4", "dent_hollow", {0, 2}, {160, 100}, order::kDent);
    d.bones[3] = hollow->gameObject();
    const Vec2 creasePos[3] = {{-34, 14}, {30, -6}, {0, -24}};
    const float creaseTurn[3] = {12, -16, 4};
    for (int i = 0; i < 3; ++i) {
        SpriteRenderer* c = kit::sprite(e, d.root, "hole_bone_" + std::to_string(i + 1), "dent_crease",
                                        creasePos[i], {84, 25}, order::kDent);
        c->gameObject()->setLocalEulerAngles({0, 0, creaseTurn[i]});
        d.bones[i] = c->gameObject();
    }
    d.centre = e.createObject("hole_bone_center", d.root);
    d.centre->setTag("hole_bone_center");
    d.centre->addComponent<BoxCollider2D>()->size = {80, 50};
    d.centre->setActive(false);

    d.anim = d.root->addComponent<Animator>();
    d.anim->parameters["speedMultiplier"] = 0;
    d.anim->addState(
        {"dent_pop",
         kit::clip(2.4f, false,
                   {kit::track("hole_bone_4", AnimProperty::Scale, {{0, 1}, {1, 0.55f}}),
                    kit::track("hole_bone_4", AnimProperty::Alpha, {{0, 1}, {0.3f, 0.8f}, {1, 0.25f}}),
                    kit::track("hole_bone_1", AnimProperty::Alpha, {{0, 1}, {1, 0.45f}}),
                    kit::track("hole_bone_2", AnimProperty::Alpha, {{0, 1}, {1, 0.45f}}),
                    kit::track("hole_bone_3", AnimProperty::Alpha, {{0, 1}, {1, 0.45f}}),
                    kit::track("hole_bone_1", AnimProperty::ScaleX, {{0, 1}, {1, 0.7f}}),
                    kit::track("hole_bone_2", AnimProperty::ScaleX, {{0, 1}, {1, 0.7f}})}),
         1, "speedMultiplier", ""});
    d.anim->entryState = "dent_pop";
    return d;
}

// An overlay layer of the body (the haze and the gloss cover it all; the repair patches only the spot).
constexpr Vec2 kWholeBody{840, 340};
constexpr Vec2 kPatchSprite{240, 140};
SpriteRenderer* overlay(Engine& e, GameObject* body, const char* name, const char* sprite, int sortingOrder,
                        float alpha, MaskInteraction mask, Vec2 at = {}, Vec2 size = kWholeBody) {
    SpriteRenderer* r = kit::sprite(e, body, name, sprite, at, size, sortingOrder);
    r->color.a = alpha;
    r->maskInteraction = mask;
    return r;
}

// The filler's spatula loads a blob of putty from its tin before the task starts.
void fillerLoading(Engine& e, DragMyTool2D& filler) {
    GameObject* tool = filler.gameObject();
    SpriteRenderer* tin =
        kit::sprite(e, tool, "bottle", "tool_filler_bottle", {-150, -60}, {150, 200}, order::kTool);
    filler.bodyFillerBottle = tin->gameObject();
    SpriteRenderer* putty = kit::sprite(e, tool, "putty", "stamp_filler", {96, -134}, {70, 70}, order::kTool);
    putty->gameObject()->setLocalScale(0.0f);
    Animator* a = filler.toolAnim.get();
    a->addState(
        {"load_filler",
         kit::clip(2.4f, false,
                   {kit::track("bottle", AnimProperty::EulerZ, {{0, 0}, {0.5f, -38}, {1.6f, -38}, {2.1f, 0}}),
                    kit::track("putty", AnimProperty::Scale, {{0, 0}, {0.6f, 0}, {1.7f, 1}, {2.4f, 1}})}),
         1, "", "idle"});
    a->entryState = "load_filler";
    a->setEnabled(false); // the director starts it when the filler has slid in
}

} // namespace

void buildLevel3(Engine& e) {
    level::LevelDesc d;
    d.number = 3;
    d.isWashingOnStart = false;
    d.carIdles = true;
    d.look.body = "car3_body";
    d.taskIcons = {"icon_sponge", "icon_heat_gun", "icon_filler"};
    d.secondTaskIcons = {"icon_sander", "icon_paint_spray", "icon_polisher"};
    d.planIcons = {"icon_sponge",      "icon_heat_gun", "icon_filler",     "icon_sander",
                   "icon_paint_spray", "icon_polisher", "particle_sparkle"};

    level::build(e, d, [&e](level::Level& L) {
        GameController& gc = *L.gc;
        GameObject* body = L.car.body;
        // This car has dust but no mud.
        L.car.mud->gameObject()->setActive(false);

        // The repair layers, back to front over the dent.
        Dent dent = makeDent(e, body);
        SpriteRenderer* filler = overlay(e, body, "repair_filler", "repair_filler", order::kFiller, 0,
                                         MaskInteraction::None, kDent, kPatchSprite);
        SpriteRenderer* sanded = overlay(e, body, "repair_sanded", "repair_sanded", order::kSanded, 1,
                                         MaskInteraction::VisibleInside, kDent, kPatchSprite);
        SpriteRenderer* paint = overlay(e, body, "repair_paint", "repair3_paint", order::kPaint, 1,
                                        MaskInteraction::VisibleInside, kDent, kPatchSprite);
        SpriteRenderer* haze =
            overlay(e, body, "car_haze", "car_haze", order::kHaze, 0, MaskInteraction::VisibleOutside);
        SpriteRenderer* gloss =
            overlay(e, body, "car_gloss", "car_gloss", order::kGloss, 0, MaskInteraction::None);
        GameObject* patch = patchCollider(e, body);

        DragMyTool2D* sponge = L.dragTool("spunchTool", "sponge_tool", rigs::tools::sponge());
        DragMyTool2D* heatGun = L.dragTool("HeatGunTool", "heat_gun", rigs::tools::heatGun());
        DragMyTool2D* fillerTool = L.dragTool("bodyFillerTool", "body_filler", rigs::tools::bodyFiller());
        DragMyTool2D* sander = L.dragTool("raigmarTool", "sanding_tool", rigs::tools::sander());
        DragMyTool2D* spray =
            L.dragTool("paintingTool", "painting_tool", rigs::tools::paintSpray(Color::rgb(0x22b8a8)));
        DragMyTool2D* polisher = L.dragTool("polishingTool", "polishing_tool", rigs::tools::polisher());
        fillerLoading(e, *fillerTool);
        spray->isSprayGun = true;

        const rigs::ColliderGrid spongeCells = L.progressGrid(*sponge);
        auto spotCells = [&](const char* name) {
            return rigs::makeSpotGrid(e, L.car, name, kDent, kCellsSize, kCellSize);
        };
        const rigs::ColliderGrid heatCells = spotCells("collidersOBJ_HeatGunTool");
        const rigs::ColliderGrid fillerCells = spotCells("collidersOBJ_bodyFillerTool");
        const rigs::ColliderGrid sandCells = spotCells("collidersOBJ_raigmarTool");
        const rigs::ColliderGrid paintCells = spotCells("collidersOBJ_paintingTool");
        const rigs::ColliderGrid polishCells = L.progressGrid(*polisher);
        GameObject* hint = L.dragHint({300, -330}, {-120, -250});

        // Sponge: its wet stamps wipe the dust, which fades away when the task completes.
        L.gridWork(*sponge, spongeCells, 0);
        sponge->workingObjects = {L.car.dust};
        sponge->objectToActiveTrue.emplace_back(hint);

        // Heat gun: warms the dent until it pops out; its stamps are a passing warm glow.
        L.gridWork(*heatGun, heatCells, 1, {dent.centre, patch});
        heatGun->dentAnim = dent.anim;
        heatGun->hole_bone_1 = dent.bones[0];
        heatGun->hole_bone_2 = dent.bones[1];
        heatGun->hole_bone_3 = dent.bones[2];
        heatGun->hole_bone_4 = dent.bones[3];

        // Body filler: putty blobs over the spot, then the smooth filler patch fades in under them.
        L.gridWork(*fillerTool, fillerCells, 2, {patch});
        fillerTool->spritesToShowOnCompletion = {filler};

        // Sanding: its stamps reveal the primer-smooth patch over the filler; on completion the whole
        // patch shows.
        L.gridWork(*sander, sandCells, 3, {patch});
        sander->workingObjects = {sanded};
        sander->spritesToHideOnCompletion = {filler};

        // Paint: fresh colour shows where it sprays, the whole patch on completion, and a dull haze settles
        // over the car for the polisher to wipe.
        L.gridWork(*spray, paintCells, 4, {patch});
        spray->workingObjects = {paint};
        spray->spritesToShowOnCompletion = {haze};
        spray->spritesToHideOnCompletion = {sanded};

        // Polisher: its stamps wipe the haze off; on completion the haze goes and the gloss comes up.
        L.gridWork(*polisher, polishCells, 5);
        polisher->spritesToHideOnCompletion = {haze};
        polisher->spritesToShowOnCompletion = {gloss};

        gc.spunchTool = sponge;
        gc.HeatGunTool = heatGun;
        gc.bodyFillerTool = fillerTool;
        gc.raigmarTool = sander;
        gc.paintingTool = spray;
        gc.polishingTool = polisher;
        gc.dentCarAnim = dent.anim;
        GameObject* popObj = e.createObject("dentSound", L.tools);
        gc.dentSound = kit::audio(popObj, "metal_knock", false, 0.45f);
    });
}

} // namespace scenes
