// "ZevOzad_Level6": the sticker peel. The sky-blue sedan rolls in under a drift of autumn leaves, with a
// faded old sticker on its front door. The blower knocks the leaves off; the car drives out and comes back
// into the wash bay; the first water gun, the soap and the final water gun wash it; the ramp goes down
// and the view closes in on the sticker; the heat gun warms it until its corner curls up, the scraper
// peels it off and it falls away; then the player picks a new sticker.
//
// Task rows: 0 blower, 1 first water gun, 2 soap, 3 final water gun (first panel); 4 sticker heat gun
// ("cleaningOptions_2nd"); 5 scraper, 6 sticker ("cleaningOptions_3rd").
#include "platform/Animator.h"
#include "platform/Physics2D.h"
#include "scenes/LevelBuilder.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/rigs/CustomRig.h"
#include "scenes/rigs/Presets.h"
#include "tools/SmallEffects.h"

using namespace cw;
namespace order = rigs::order;

namespace scenes {

namespace {

// The old sticker on the front door, and the new one the player picks in its place (body-local canvas
// units; the stickers are 130 x 70).
constexpr Vec2 kStickerSpot{103, -14};
constexpr Vec2 kStickerSize{130, 70};
// The sticker close-up (scale 5): the car stands on the lowered ramp (body pivot at playfield (0, -85)).
const Vec3 kStickerZoomPosition{-60 - 5 * kStickerSpot.x, -60 - 5 * (kStickerSpot.y - 85), 0};
const std::vector<std::string> kStickers = {"sticker_l4_shield", "sticker_l4_flames", "sticker_l4_checker",
                                            "sticker_l4_bolt"};

// The leaves lying on the roof, bonnet and boot (body-local), each a "leaves" collider with its own
// spin and throw for the blower to knock off.
struct LeafSpot {
    Vec2 at;
    float turn;
    const char* sprite;
};
const LeafSpot kLeaves[] = {
    {{-250, 105}, 20, "leaf_l6_maple"},  {{-170, 128}, -35, "leaf_l6_oak"},  {{-80, 140}, 60, "leaf_l6_maple"},
    {{10, 145}, -10, "leaf_l6_oak"},     {{90, 132}, 40, "leaf_l6_maple"},   {{230, 78}, -50, "leaf_l6_oak"},
    {{320, 62}, 15, "leaf_l6_maple"},    {{-340, 72}, -25, "leaf_l6_oak"},   {{-30, 60}, 80, "leaf_l6_maple"},
    {{170, 50}, -70, "leaf_l6_oak"},
};

struct Leaves {
    GameObject* parent = nullptr;
    std::vector<ObjRef> colliders;
};

Leaves makeLeaves(Engine& e, GameObject* body, GameController& gc) {
    Leaves out;
    out.parent = e.createObject("leavesOBJ_parent", body);
    for (size_t i = 0; i < std::size(kLeaves); ++i) {
        const LeafSpot& s = kLeaves[i];
        SpriteRenderer* r = kit::sprite(e, out.parent, "leaf_" + std::to_string(i), s.sprite, s.at, {70, 70},
                                        order::kFoamCover);
        GameObject* leaf = r->gameObject();
        leaf->setLocalEulerAngles({0, 0, s.turn});
        leaf->setTag("leaves");
        leaf->addComponent<BoxCollider2D>()->size = {70, 60};
        auto* rb = leaf->addComponent<Rigidbody2D>();
        rb->gravityScale = 0;
        auto* script = leaf->addComponent<leafScript>();
        script->gameController_OBJ = &gc;
        script->RB = rb;
        script->minValue = -260;
        script->maxValue = 260;
        script->min_forceValue = 3;
        script->max_forceValue = 6;
        script->setEnabled(false);
        out.colliders.emplace_back(leaf);
    }
    return out;
}

// The scraper's stroke: the blade rocks along the sticker's edge, a cycle per stroke; the animation plays
// only while the player holds the scraper down, and its progress is the task's.
Animator* makeScraperStroke(DragMyTool2D& scraper) {
    auto* a = scraper.gameObject()->addComponent<Animator>();
    a->addState({"scrape",
                 kit::clip(2.0f, true,
                           {kit::track("body", AnimProperty::LocalY, {{0, 0}, {1.0f, -60}, {2.0f, 0}}),
                            kit::track("body", AnimProperty::EulerZ, {{0, 0}, {0.5f, 4}, {1.5f, -4}, {2.0f, 0}})}),
                 1, "speedMultiplier", ""});
    a->parameters["speedMultiplier"] = 1;
    a->entryState = "scrape";
    a->setEnabled(false);
    return a;
}

} // namespace

void buildLevel6(Engine& e) {
    level::LevelDesc d;
    d.number = 6;
    // The wash follows the blower once the car is back in the bay.
    d.isWashingOnStart = true;
    d.look.body = "car6_body";
    d.taskIcons = {"icon_blower", "icon_water_gun", "icon_soap", "icon_water_gun"};
    d.taskRows = {0, 1, 2, 3};
    d.morePanels = {{"cleaningOptions_2nd", {"icon_heat_gun"}, {4}},
                    {"cleaningOptions_3rd", {"icon_scraper", "item_sticker"}, {5, 6}}};
    d.planIcons = {"icon_blower", "icon_water_gun", "icon_soap", "icon_heat_gun", "icon_scraper", "item_sticker"};

    level::build(e, d, [&e](level::Level& L) {
        GameController& gc = *L.gc;
        GameObject* body = L.car.body;
        // Leaves and dust on this car, no mud.
        L.car.mud->gameObject()->setActive(false);

        DragMyTool2D* blower = L.dragTool("blore_Tool", "blower_tool", rigs::tools::blower());
        // The guns one by one: the heat gun and the scraper come before the grids.
        level::WashGuns guns;
        guns.firstGun = L.firstWaterGun(order::kDust);
        guns.soap = L.soapGun();
        guns.rinse = L.rinseGun();
        DragMyTool2D* heatGun = L.dragTool("HeatGunTool", "heat_gun", rigs::tools::heatGun());
        DragMyTool2D* scraper = L.dragTool("bodyFillerTool", "scrapper_tool", rigs::tools::scraper());
        guns.firstCells = L.progressGrid(*guns.firstGun);
        guns.soapCells = L.progressGrid(*guns.soap);
        guns.rinseCells = L.progressGrid(*guns.rinse);
        GameObject* hint = L.dragHint({300, -330}, {-120, -120});

        // Blower: each leaf it reaches is knocked off the car and counts one step.
        const Leaves leaves = makeLeaves(e, body, gc);
        blower->collidersOBJ = leaves.colliders;
        blower->objectToActiveTrue = {hint};
        L.bindRow(*blower, 0);
        gc.leavesOBJ_parent = leaves.parent;

        // The wash, as in the first level; the first gun takes the dust's worst, so no mud comes off.
        L.gridWork(*guns.firstGun, guns.firstCells, 1);
        L.foamAndRinse(guns, 2, 3);
        L.waterJets({guns.firstGun, guns.rinse}, true);

        // Heat gun on the old sticker: the sticker's animation is the bar.
        level::OldStickerDesc oldDesc;
        oldDesc.spot = kStickerSpot;
        oldDesc.size = kStickerSize;
        oldDesc.peel = {kit::track("heat", AnimProperty::Alpha, {{0, 0}, {0.8f, 0.45f}, {3.0f, 0.7f}}),
                        kit::track("curl", AnimProperty::Scale, {{0, 0.2f}, {1.5f, 0.9f}, {3.0f, 1.7f}}),
                        kit::track("", AnimProperty::Scale, {{0, 1}, {1.2f, 1.03f}, {3.0f, 1.04f}})};
        oldDesc.zoom = kStickerZoomPosition;
        L.heatGunOnSticker(*heatGun, L.oldSticker(oldDesc), 4);

        // Scraper: held on the sticker, its stroke peels it; its fixed path is the stroke animation.
        scraper->scrapperAnim = makeScraperStroke(*scraper);
        L.bindRow(*scraper, 5);

        gc.blore_Tool = blower;
        gc.washTool_initial = guns.firstGun;
        gc.bodyFillerTool = scraper;

        // The sticker choice; the flames and the bolt wait for a rewarded ad.
        level::StickerChoiceDesc stickers;
        stickers.sprites = kStickers;
        stickers.pictureSize = {150, 80};
        stickers.bodySpot = kStickerSpot;
        stickers.stickerSize = kStickerSize;
        stickers.sortingOrder = order::kGlass;
        stickers.locked = {1, 3};
        L.stickerChoice(stickers);
    });
}

} // namespace scenes
