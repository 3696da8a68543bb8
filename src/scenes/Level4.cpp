// "ZevOzad_Level4": the patrol car. A muddy white-and-blue patrol car with a cracked front window rolls
// onto the ramp; the first water gun blasts the mud off; the ramp goes down and the car drives into the
// repair garage. There the view zooms onto the cracked window and the hammer knocks the glass out piece
// by piece; the player picks a new window and a roof light, ...
//
// Task rows (the chain's numbers): 8 first water gun, 0 hammer, 1 windscreen, 2 siren, 3 sticker heat gun,
// 5 soap, 6 final water gun, 7 sticker; row 4 repeats row 6 (the rinse's exit parks the bar there).
// Panels: `cleaningOptions` rows 8, 0, 1; `cleaningOptions_2nd` rows 2, 3; `cleaningOptions_3rd` rows 5,
// 6, 7.
#include "scenes/LevelBuilder.h"
#include "scenes/Scenes.h"

#include "platform/Random.h"
#include "scenes/SceneKit.h"
#include "scenes/rigs/CustomRig.h"
#include "scenes/rigs/Presets.h"
#include "shell/Appear.h"

#include <array>

using namespace cw;
namespace order = rigs::order;

namespace {

// The front window opening, body-local canvas units (car_body: x 368 .. 546, y 48 .. 128 of its SVG).
constexpr float kWindowLeft = -52, kWindowBottom = 42, kWindowTop = 122;
// Right edge of the opening at height y: the slanted front pillar from (60, 112) down to (126, 42).
float windowRightAt(float y) {
    return y >= 112 ? 42 + (122 - y) * 1.8f : 60 + (112 - y) * (66.0f / 70.0f);
}
// The new window pane's box (windscreen_l4_*: 190 x 92 canvas units).
constexpr Vec2 kPaneCentre{37, 82};
constexpr Vec2 kPaneSize{190, 92};
// The roof: the light sits on it, pivot at its base.
constexpr Vec2 kRoofLight{-58, 134};
// The hammer waits off the right edge at the window's height in the hammer zoom (world units).
constexpr Vec2 kHammerStart{3.3f, -1.05f};
// The old sticker on the front door's upper panel, between the window and the badge, and the new sticker
// the player picks in its place (body-local canvas units; the stickers are 130 x 70).
constexpr Vec2 kStickerSpot{30, 4};
constexpr Vec2 kStickerSize{130, 70};
// The sticker close-up: the car stands on the lowered ramp in the garage (body pivot at playfield
// (0, -85)), so the zoom centres the spot at screen (-60, -60), where the heat gun's nozzle reaches it.
const Vec3 kStickerZoomPosition{-60 - 5 * kStickerSpot.x, -60 - 5 * (kStickerSpot.y - 85), 0};

const std::vector<std::string> kStickers = {"sticker_l4_shield", "sticker_l4_flames", "sticker_l4_checker",
                                            "sticker_l4_bolt"};

// Glass pieces per row, top to bottom: 5 + 6 + 6 = 17, so each break is one seventeenth of the bar.
constexpr std::array<int, 3> kPiecesPerRow{5, 6, 6};

const std::vector<std::string> kWindscreens = {"windscreen_l4_clear", "windscreen_l4_blue",
                                               "windscreen_l4_smoke", "windscreen_l4_gold"};

// The crack the hammer leaves on a piece: the drag tool puts it under the piece at local scale 36.
Prefab crackPrefab() {
    return [](Engine& e, GameObject* parent) {
        GameObject* o = e.createObject("crack", parent);
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = "glass_l4_crack";
        r->size = Vec2{40, 40} / 36.0f;
        r->sortingOrder = order::kGlass;
        r->maskInteraction = MaskInteraction::VisibleInside;
        return o;
    };
}

// The burst of a broken piece, under the canvas at the hammer's face (canvas units): a few shards that
// fly out and fall, splinters and glints. It destroys itself after 3 s.
Prefab glassBurstPrefab() {
    return [](Engine& e, GameObject* parent) {
        GameObject* o = e.createObject("hammerBreakParticles", parent);
        o->setActive(false); // the burst fires when it becomes active, with its pieces in place
        auto* burst = o->addComponent<hammerBreakParticles>();
        Random& rng = e.random();
        for (int i = 0; i < 6; ++i) {
            SpriteRenderer* s = kit::sprite(e, o, "shard", "particle_glass_shard",
                                            {rng.range(-26.0f, 26.0f), rng.range(-20.0f, 20.0f)},
                                            Vec2{1, 1} * rng.range(34.0f, 58.0f), order::kTool + 1);
            s->gameObject()->setLocalEulerAngles({0, 0, rng.range(0.0f, 360.0f)});
            auto* body = s->gameObject()->addComponent<Rigidbody2D>();
            body->mass = 0.3f;
            body->gravityScale = 0.8f;
            body->angularVelocity = rng.range(-420.0f, 420.0f);
            burst->pieces.emplace_back(body);
        }
        kit::emitter(e, o, "splinters", {0, 0}, rigs::presets::kGlassBurst);
        kit::emitter(e, o, "glints", {0, 0}, rigs::presets::kGlassGlint);
        o->setActive(true);
        return o;
    };
}

// The swing of the hammer: it lifts back and strikes in a quarter second.
Animator* hammerSwing(GameObject* tool) {
    auto* a = tool->addComponent<Animator>();
    kit::addState(
        a, "hammerSwing", 0.24f, false,
        {kit::track("body", AnimProperty::EulerZ, {{0, 0}, {0.09f, -28}, {0.15f, 6}, {0.24f, 0}}),
         kit::track("body", AnimProperty::Scale, {{0, 1}, {0.09f, 1.06f}, {0.15f, 0.96f}, {0.24f, 1}})});
    a->entryState = "hammerSwing";
    a->setEnabled(false);
    return a;
}

// A roof light: its body and the two glows its flash animator alternates (at rest both are dark).
GameObject* makeSiren(Engine& e, GameObject* body, const std::string& sprite, Vec2 size, Color left,
                      Color right, float spread) {
    GameObject* s = e.createObject("siren_" + sprite, body);
    s->setLocalPosition(Vec3{kRoofLight, 0});
    SpriteRenderer* glowL = kit::sprite(e, s, "glowLeft", "particle_soft", {-spread, size.y * 0.6f},
                                        {230, 230}, order::kWheel + 1);
    glowL->color = Color(left.r, left.g, left.b, 0);
    SpriteRenderer* glowR = kit::sprite(e, s, "glowRight", "particle_soft", {spread, size.y * 0.6f},
                                        {230, 230}, order::kWheel + 1);
    glowR->color = Color(right.r, right.g, right.b, 0);
    kit::sprite(e, s, "light", sprite, {0, 0}, size, order::kBody);
    auto* flash = s->addComponent<Animator>();
    kit::addState(
        flash, "sirenFlash", 0.6f, true,
        {kit::track("glowLeft", AnimProperty::Alpha, {{0, 0.85f}, {0.15f, 0.85f}, {0.3f, 0}, {0.6f, 0.85f}}),
         kit::track("glowRight", AnimProperty::Alpha, {{0, 0}, {0.3f, 0.85f}, {0.45f, 0.85f}, {0.6f, 0}})});
    flash->entryState = "sirenFlash";
    flash->setEnabled(false);
    s->setLocalScale(Vec3{0, 0, 0});
    s->setActive(false);
    return s;
}

// The tap hint over the window: a pointing hand that taps, with a ripple; "closeIndiAnim" fades it out.
Animator* makeTapHint(Engine& e, GameObject* canvas, GameObject*& handOut) {
    GameObject* hint = e.createRect("tapHint", canvas);
    hint->setAnchoredPosition(Vec2{60, -150});
    Image* ripple = kit::picture(e, hint, "ripple", "item_outline", {0, 0}, {150, 150});
    ripple->color = Color(1, 1, 1, 0.8f);
    Image* hand = kit::picture(e, hint, "hand", "hint_hand", {40, -60}, {170, 210});
    hand->gameObject()->setPivot({0.3f, 0.95f});
    auto* a = hint->addComponent<Animator>();
    kit::addState(
        a, "tapAnim", 0.9f, true,
        {kit::track("ripple", AnimProperty::Scale, {{0, 0.3f}, {0.25f, 0.3f}, {0.7f, 1.2f}, {0.9f, 1.2f}}),
         kit::track("ripple", AnimProperty::Alpha, {{0, 0}, {0.25f, 0.9f}, {0.7f, 0}, {0.9f, 0}}),
         kit::track("hand", AnimProperty::Scale, {{0, 1}, {0.2f, 0.88f}, {0.35f, 1}, {0.9f, 1}})});
    kit::addState(a, "closeIndiAnim", 0.3f, false,
                  {kit::track("", AnimProperty::Scale, {{0, 1}, {0.3f, 0}}),
                   kit::track("ripple", AnimProperty::Alpha, {{0, 0.5f}, {0.3f, 0}})});
    a->entryState = "tapAnim";
    hint->setActive(false);
    handOut = hand->gameObject();
    return a;
}

} // namespace

namespace scenes {

void buildLevel4(Engine& e) {
    level::LevelDesc d;
    d.number = 4;
    d.look.body = "car_l4_body";
    d.look.glass = "car_l4_glass";
    d.repairBackdrop = "bg_repair_garage";
    d.returnsToTheWashBay = true;
    d.taskIcons = {"icon_water_gun", "icon_hammer", "item_windscreen"};
    d.taskRows = {8, 0, 1};
    d.morePanels = {{"cleaningOptions_2nd", {"item_siren", "item_sticker"}, {2, 3}},
                    {"cleaningOptions_3rd", {"icon_soap", "icon_water_gun", "item_sticker"}, {5, 6, 7}}};
    d.repeatRows = {{4, 6}};
    d.planIcons = {"icon_water_gun", "icon_hammer", "item_windscreen",
                   "item_siren",     "icon_soap",   "item_sticker"};

    level::build(e, d, [](level::Level& L) {
        Engine& e = L.e;
        GameController& gc = *L.gc;
        GameObject* body = L.car.body;

        // --- the washes: the first water gun takes the mud, soap and rinse come after the repair ---
        const level::WashGuns guns = L.washGuns(order::kMud);
        GameObject* hint = L.dragHint({300, -420}, {-160, -300});
        // Both water guns offer the three jets, the turbo behind a rewarded ad, as in the other wash levels.
        L.wash(guns, hint, {8, 5, 6}, true);
        // The exhaust smokes while the car drives off into the garage, then clears: there it waits with its
        // engine off.
        L.fx.smoke->looping = false;
        L.fx.smoke->duration = 3.5f;

        // --- the new window, under the dirt layers: it wipes in from the left when picked ---
        Image* pane = kit::image(e, body, "changedWindScreen", kWindscreens[0], kPaneCentre, kPaneSize,
                                 {0.5f, 0.5f}, ImageType::Filled);
        pane->raycastTarget = false;
        pane->fillMethod = FillMethod::Horizontal;
        pane->fillAmount = 0;
        pane->gameObject()->setSiblingIndex(2); // just after the body and its other windows
        pane->gameObject()->setActive(false);
        gc.changedWindScreen = pane;
        gc.windScreenSprites = kWindscreens;
        ParticleSystem* sweep = kit::emitter(e, body, "windChangeParticles", {kPaneCentre.x, -218},
                                             rigs::presets::kWindscreenSweep);
        sweep->gameObject()->setLocalScale(0.4f);
        gc.windChangeParticles = sweep;

        // --- what the hammer knocks on: the garage wall behind, the car body, the cracked glass ---
        GameObject* knock = e.createObject("hammerTargets", body);
        GameObject* wall = e.createObject("wall", knock);
        wall->setTag("wallOBJ");
        wall->addComponent<BoxCollider2D>()->size = {4000, 4000};
        GameObject* shell = e.createObject("carShell", knock);
        shell->setTag("carOBJ");
        shell->addComponent<PolygonCollider2D>()->points = L.car.outline;
        knock->setActive(false);

        GameObject* glass = e.createObject("crackedWindscreen", body);
        auto* windowMask = glass->addComponent<SpriteMask>();
        windowMask->sprite = "mask_l4_windscreen";
        windowMask->size = L.look.bodySize;
        windowMask->customRange = true;
        windowMask->backOrder = order::kGlass;
        windowMask->frontOrder = order::kGlass;
        const float rowH = (kWindowTop - kWindowBottom) / float(kPiecesPerRow.size());
        std::vector<GameObject*> pieces;
        for (size_t row = 0; row < kPiecesPerRow.size(); ++row) {
            const float y = kWindowTop - rowH * (float(row) + 0.5f);
            const float right = windowRightAt(y);
            const int n = kPiecesPerRow[row];
            const float w = (right - kWindowLeft) / float(n);
            for (int i = 0; i < n; ++i) {
                const Vec2 c{kWindowLeft + w * (float(i) + 0.5f), y};
                const int k = int(pieces.size());
                SpriteRenderer* s = kit::sprite(e, glass, "glassPiece_" + std::to_string(k), "glass_l4_piece",
                                                c, {w + 8, rowH + 8}, order::kGlass);
                s->maskInteraction = MaskInteraction::VisibleInside;
                GameObject* p = s->gameObject();
                if (k % 2) p->setLocalEulerAngles({0, 0, 180});
                p->setTag("glassPiece");
                p->addComponent<BoxCollider2D>()->size = {w, rowH};
                pieces.push_back(p);
            }
        }
        gc.hammerFirstBreakPiece = pieces[8]; // the middle of the window goes at the first blow

        // --- the hammer: taps, not drags ---
        rigs::ToolDef hammerDef;
        hammerDef.sprite = "tool_hammer";
        hammerDef.spriteSize = {300, 300};
        hammerDef.startWorld = kHammerStart;
        hammerDef.jet = rigs::presets::kHammerHit;
        DragMyTool2D* hammer = L.dragTool("Hammer_Tool", "hammer_tool", hammerDef);
        hammer->is_hammer_tool = true;
        hammer->isPressReleaseAnim = false;
        if (hammer->toolAnim) hammer->toolAnim->setEnabled(false);
        hammer->toolAnim = nullptr;
        hammer->isSoundWithFadeEffect = false;
        hammer->toolSound->clip = "glass_crack";
        hammer->toolSound->loop = false;
        hammer->toolSound->setVolume(1);
        GameObject* sounds = e.createObject("hammerSounds", hammer->gameObject());
        hammer->randomSounds = {kit::audio(sounds, "glass_break"),
                                kit::audio(sounds, "glass_break", false, 0.85f)};
        hammer->soundHitOnIron = kit::audio(sounds, "metal_knock");
        hammer->soundHitOnWall = kit::audio(sounds, "wall_knock");
        hammer->tapToolAnim = hammerSwing(hammer->gameObject());
        hammer->crackPrefab = crackPrefab();
        hammer->prefab_hammerBreakParticles = glassBurstPrefab();
        hammer->collidersOBJ.assign(pieces.begin(), pieces.end());
        hammer->objectToActiveTrue = {knock};
        hammer->Objects_to_SetActiveFalse = {knock};
        GameObject* hand = nullptr;
        hammer->indicator_textAnim = makeTapHint(e, L.canvas, hand);
        hammer->toolIndicator = hand;
        L.bindRow(*hammer, 0);
        gc.Hammer_Tool = hammer;

        // --- the roof lights to choose from ---
        gc.sirens = {
            makeSiren(e, body, "siren_l4_bar", {200, 72}, Color::rgb(0xff4a4a), Color::rgb(0x4a8cff), 52),
            makeSiren(e, body, "siren_l4_dome", {120, 96}, Color::rgb(0xff4a4a), Color::rgb(0xff7a4a), 18),
            makeSiren(e, body, "siren_l4_amber", {220, 64}, Color::rgb(0xffb020), Color::rgb(0xffd040), 60)};
        gc.sirenChangingParticles = kit::emitter(
            e, body, "sirenChangingParticles", {kRoofLight.x, kRoofLight.y + 40}, rigs::presets::kSirenGlow);
        gc.sirenChangingParticles->gameObject()->setLocalScale(0.6f);
        gc.sirenSound = kit::audio(e.createObject("sirenSound", body), "siren", true, 0.7f);
        gc.windScreenChangeSound =
            kit::audio(e.createObject("windScreenChangeSound", body), "windscreen_swap");

        // --- the choice panels: windscreens (in `rimsPanel`), then roof lights ---
        Ref<GameController> gcRef(&gc);
        const rigs::ChoicePanel screens = rigs::makeChoicePanel(
            e, L.canvas, "rimsPanel", kWindscreens, {190, 92},
            [gcRef](int i) {
                if (gcRef) gcRef->windScreenChangingParticles(i);
            },
            [gcRef] {
                if (gcRef) gcRef->doneBtn_windowScreen_Fun();
            });
        // The smoked and the gold windscreens, and the amber beacon, open after a rewarded ad.
        rigs::lockChoiceOption(e, screens.buttons[2]->gameObject());
        rigs::lockChoiceOption(e, screens.buttons[3]->gameObject());
        gc.rimsPanel = screens.panel;
        gc.windScreenBtns = screens.buttons;
        gc.windScreenBtns_highliters = screens.highlights;
        gc.doneBtn_windowScreen = screens.doneButton;
        const rigs::ChoicePanel lights = rigs::makeChoicePanel(
            e, L.canvas, "sirenPanel", {"siren_l4_bar", "siren_l4_dome", "siren_l4_amber"}, {180, 90},
            [gcRef](int i) {
                if (gcRef) gcRef->sirenChangingFun(i);
            },
            [gcRef] {
                if (gcRef) gcRef->doneBtn_Siren_Fun();
            });
        rigs::lockChoiceOption(e, lights.buttons[2]->gameObject());
        gc.sirenPanel = lights.panel;
        gc.sirensBtns = lights.buttons;
        gc.sirens_highliters = lights.highlights;
        gc.doneBtn_siren = lights.doneButton;

        // --- the old sticker, and the new ones to choose from after the second wash ---
        // Under the heat it also bulges a little and tilts with its corner.
        level::OldStickerDesc oldDesc;
        oldDesc.spot = kStickerSpot;
        oldDesc.size = kStickerSize;
        oldDesc.peel = {
            kit::track("heat", AnimProperty::Alpha, {{0, 0}, {0.8f, 0.45f}, {3.0f, 0.7f}}),
            kit::track("curl", AnimProperty::Scale, {{0, 0.2f}, {1.5f, 0.9f}, {3.0f, 1.7f}}),
            kit::track("curl", AnimProperty::EulerZ, {{0, 0}, {3.0f, -8}}),
            kit::track("", AnimProperty::Scale, {{0, 1}, {1.2f, 1.03f}, {2.0f, 1.01f}, {3.0f, 1.04f}}),
            kit::track("", AnimProperty::EulerZ, {{0, 0}, {3.0f, -3}})};
        oldDesc.zoom = kStickerZoomPosition;
        const level::OldSticker old = L.oldSticker(oldDesc);
        old.sticker->setSiblingIndex(3); // on the paint and the new window, under the dirt

        // --- the heat gun: held over the old sticker until it lets go ---
        DragMyTool2D* heatGun = L.dragTool("HeatGunTool", "heat_gun", rigs::tools::heatGun());
        L.heatGunOnSticker(*heatGun, old, 3);

        // The new sticker goes where the old one was; the chequered band and the lightning bolt open after
        // a rewarded ad.
        level::StickerChoiceDesc picks;
        picks.sprites = kStickers;
        picks.pictureSize = {180, 97};
        picks.bodySpot = kStickerSpot;
        picks.stickerSize = kStickerSize;
        picks.locked = {2, 3};
        L.stickerChoice(picks);
    });
}

} // namespace scenes
