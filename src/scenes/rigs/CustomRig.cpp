// The customisation rig: the tyre parts, the choice panel and the water-jet panel.
#include "scenes/rigs/CustomRig.h"

#include "director/rewardedVideoItem.h"
#include "platform/Audio.h"
#include "platform/Math.h"
#include "scenes/SceneKit.h"
#include "scenes/rigs/Layout.h"
#include "scenes/rigs/Presets.h"
#include "tools/SmallEffects.h"

#include <cmath>

using namespace cw;
using kit::image;
using kit::picture;
using kit::rect;
using kit::sprite;

namespace rigs {

namespace {

std::vector<Vec2> circle(Vec2 c, float r, int n) {
    std::vector<Vec2> p;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * float(i) / float(n);
        p.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
    }
    return p;
}

// The lock badge on an option button's top-right corner, and the lock that hides it once unlocked.
void lockButton(Engine& e, GameObject* button, Vec2 corner) {
    auto* lock = button->addComponent<rewardedVideoItem>();
    Image* badge = picture(e, button, "videoIcon", "badge_locked_video", corner, {92, 92});
    kit::pop(badge->gameObject(), 0.15f, 0.06f);
    lock->videoIcon = badge->gameObject();
    lock->unlockeParticles = kit::emitter(e, button, "unlockeParticles", {0, 0}, presets::kUnlockBurst);
}

} // namespace

// --- the wheels ----------------------------------------------------------------------------------

TyreRig makeTyreRig(Engine& e, const Car& car, const CarLook& look, const std::string& mudSprite,
                    float cellSize) {
    TyreRig t;
    const float r = look.wheelSize / 2;
    carTyresRotate* wheels[2] = {car.tyre_1, car.tyre_2};
    for (int i = 0; i < 2; ++i) {
        GameObject* wheel = wheels[i]->gameObject();
        const Vec2 centre{(i == 0 ? -1.0f : 1.0f) * look.wheelOffset.x, look.wheelOffset.y};
        // The rim picture and the mud turn with the wheel.
        SpriteRenderer* rim = sprite(e, wheel, "rimImage", "", {0, 0}, {132, 132}, order::kRim);
        rim->color = Color(1, 1, 1, 0);
        t.rim[i] = rim->gameObject();
        t.mud[i] = sprite(e, wheel, "tyreMud", mudSprite, {0, 0}, {look.wheelSize, look.wheelSize},
                          order::kWheelMud);
        t.mud[i]->maskInteraction = MaskInteraction::VisibleOutside;

        // The tyre's collider stays on the car (not the turning wheel): the brush stamps where it touches.
        GameObject* col =
            e.createObject(i == 0 ? "leftTyre_polygonCollider" : "rightTyre_polygonCollider", car.carObj);
        col->setTag("carOBJ");
        col->setLocalPosition(Vec3{centre, 0});
        t.collider[i] = col->addComponent<PolygonCollider2D>();
        t.collider[i]->points = circle({0, 0}, r, 24);
        t.collider[i]->setEnabled(false);

        // Cells over the disc, made after the collider so the query meets them first.
        ColliderGrid& g = t.cells[i];
        g.group =
            e.createObject(i == 0 ? "CollidersParentForLeftTyre" : "CollidersParentForRightTyre", car.carObj);
        g.group->setLocalPosition(Vec3{centre, 0});
        g.group->setActive(false);
        const int n = int(std::floor(2 * r / cellSize));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const Vec2 c{(float(x) - float(n - 1) / 2) * cellSize,
                             (float(y) - float(n - 1) / 2) * cellSize};
                if (c.length() > r - cellSize * 0.35f) continue;
                GameObject* cell = e.createObject("tyreCollider_" + std::to_string(g.cells.size()), g.group);
                cell->setTag("soapColliders");
                cell->setLocalPosition(Vec3{c, 0});
                cell->addComponent<BoxCollider2D>()->size = {cellSize, cellSize};
                g.cells.emplace_back(cell);
            }
    }
    return t;
}

// --- a choice panel --------------------------------------------------------------------------------

RimsChoicePanel makeRimsChoicePanel(Engine& e, GameObject* canvas, const std::string& name,
                            const std::vector<RimsOption>& options, Vec2 dock, float collapsedY,
                            std::function<void(int)> onPick, std::function<void()> onShowAll,
                            std::function<void()> onDone) {
    RimsChoicePanel c;
    GameObject* holder = rect(e, canvas, name + "_dock", dock, {1080, 10});
    const Vec2 size{1000, 660};
    Image* bg = image(e, holder, name, "ui_panel", {0, collapsedY}, size, {0.5f, 0.5f}, ImageType::Sliced);
    c.panel = bg->gameObject();
    kit::slideIn(c.panel, {0, -420}, 0, 0.5f);

    // The show-all tab on top of the panel.
    GameObject* tab = rect(e, c.panel, "allItemsBtn", {0, size.y / 2 - 6}, {220, 70});
    c.showAll = tab->addComponent<Image>();
    c.showAll->sprite = "shop_tab_selected";
    picture(e, tab, "handle", "btn_plus", {0, 4}, {60, 40})->color = Color(1, 1, 1, 0.9f);
    kit::onClick(tab, std::move(onShowAll));

    // The strip of options inside a mask, three to a row.
    GameObject* view = rect(e, c.panel, "rimsScrollRect", {0, -20}, {size.x - 60, size.y - 110});
    view->addComponent<Mask>()->showMaskGraphic = false;
    view->addComponent<Image>()->color = Color(1, 1, 1, 0.01f);
    const int rows = (int(options.size()) + 2) / 3;
    const float cell = 250;
    c.content = rect(e, view, "rimsPanelContent", {0, 0}, {size.x - 60, cell * float(rows)});
    c.scroll = view->addComponent<ScrollView>();
    c.scroll->content = c.content;
    c.scroll->setEnabled(false);
    for (int i = 0; i < int(options.size()); ++i) {
        const RimsOption& o = options[size_t(i)];
        const Vec2 at{(float(i % 3) - 1) * 290, (size.y - 110) / 2 - cell / 2 - float(i / 3) * cell};
        Image* card =
            image(e, c.content, o.name, "shop_card", at, {230, 230}, {0.5f, 0.5f}, ImageType::Sliced);
        GameObject* b = card->gameObject();
        // Child 0: the option's picture (the handler's argument); child 1: the selection frame.
        Image* pic = picture(e, b, "rimeImg", o.sprite, {0, 0}, {170, 170});
        GameObject* frame = picture(e, b, "selection", "item_outline", {0, 0}, {250, 250})->gameObject();
        kit::pop(frame, 0, 0, 0.3f);
        frame->setActive(false);
        if (o.locked) lockButton(e, b, {80, 80});
        c.buttons.push_back(kit::onClick(b, [onPick, i] {
            if (onPick) onPick(i);
        }));
        c.pictures.push_back(pic);
        c.selections.push_back(frame);
    }
    c.panel->setActive(false);

    // The choice's bar, at the top of the screen in the task rows' place.
    Image* row = image(e, canvas, name + "_progress", "task_row", {0, 560}, {460, 140}, {0.5f, 0.5f},
                       ImageType::Sliced);
    c.progress = row->gameObject();
    picture(e, c.progress, "icon", "item_rims", {-160, 0}, {110, 110});
    GameObject* bar = rect(e, c.progress, "bar", {70, 0}, {240, 48});
    image(e, bar, "progress_bg", "progress_bg", {0, 0}, {240, 48}, {0.5f, 0.5f}, ImageType::Sliced)
        ->gameObject()
        ->stretchToParent();
    c.filler = image(e, bar, "progress_fill", "progress_fill", {0, 0}, {240, 48});
    c.filler->gameObject()->stretchToParent();
    c.filler->type = ImageType::Filled;
    c.filler->fillAmount = 0;
    kit::pop(c.progress, 0, 0, 0.4f);
    c.progress->setActive(false);

    // The done button sits right of the car; its exit slides it off to anchored X 210 of its dock.
    GameObject* doneDock = rect(e, canvas, name + "_doneDock", {420, -200}, {10, 10});
    Image* done = image(e, doneDock, "rimsDoneBtn", "btn_done", {0, 0}, {240, 104});
    c.done = done->gameObject();
    kit::pop(c.done, 0, 0.05f, 0.4f);
    kit::onClick(c.done, std::move(onDone));
    c.done->setActive(false);
    return c;
}

// --- the water-jet choice --------------------------------------------------------------------------

JetPanel makeJetPanel(Engine& e, GameObject* canvas, GameController* director, bool lockTurbo) {
    JetPanel j;
    // The dock puts anchored Y -441 (up) inside the bottom fifth of the screen and -900 out of sight.
    GameObject* dock = rect(e, canvas, "water_gun_variations_dock", {0, -300}, {1080, 10});
    Image* bg = image(e, dock, "water_gun_variations_panel", "ui_panel", {0, -900}, {600, 200}, {0.5f, 0.5f},
                      ImageType::Sliced);
    j.panel = bg->gameObject();
    const char* icons[3] = {"jet_plain", "jet_fan", "jet_turbo"};
    Ref<GameController> gc(director);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "water_variation_" + std::to_string(i + 1);
        GameObject* b =
            image(e, j.panel, name, icons[i], {(float(i) - 1) * 180, 0}, {150, 150})->gameObject();
        // Child 0 the icon's glow, child 1 the highlight the jet's pick switches.
        picture(e, b, "glow", "white", {0, 0}, {1, 1})->color = Color(1, 1, 1, 0);
        GameObject* h = picture(e, b, "highlight", "item_outline", {0, 0}, {176, 176})->gameObject();
        h->setActive(i == 0);
        if (i == 2 && lockTurbo) lockButton(e, b, {56, 56});
        Ref<GameObject> hl(h);
        kit::onClick(b, [gc, hl, i] {
            if (!gc) return;
            if (i == 0)
                gc->water_variation_1(hl);
            else if (i == 1)
                gc->water_variation_2(hl);
            else
                gc->water_variation_3(hl);
        });
        j.buttons[i] = b;
        j.highlights[i] = h;
    }
    j.panel->setActive(false);
    return j;
}

void equipJets(Engine& e, DragMyTool2D& gun, const JetPanel& panel) {
    GameObject* tip = gun.raycastPoint.get();
    const ParticleSystemDef* looks[3] = {nullptr, &presets::kWaterFan, &presets::kWaterTurbo};
    const char* clips[3] = {"water_jet", "water_fan", "water_turbo"};
    for (int i = 0; i < 3; ++i) {
        ParticleSystem* jet = i == 0
                                  ? gun.toolParticles.get()
                                  : kit::emitter(e, tip, "jet_" + std::to_string(i + 1), {0, 0}, *looks[i]);
        if (!jet) continue;
        // Each jet carries its own loop, and the pick hands it to the gun with the jet.
        AudioSource* voice = kit::audio(jet->gameObject(), clips[i], true, 0);
        if (i == 0) {
            if (gun.toolSound) gun.toolSound->gameObject()->setActive(false);
            gun.toolSound = voice;
        }
        jet->gameObject()->setActive(i == 0);
        gun.waterGunVariations.emplace_back(jet);
    }
    // The jets' stamp scales (30, 60, 80) are the plain jet's stamp at 30: the clones parent shrinks to
    // match, so the plain jet's stamps keep their size.
    gun.prefabScale = 30;
    if (gun.clonesParentObj) gun.clonesParentObj->setLocalScale(kCanvasPerWorld / 30);
    gun.IsToolWithVariations = true;
    gun.VariationsPanel_WaterGun = panel.panel;
    for (GameObject* h : panel.highlights)
        gun.variationhighliters.emplace_back(h);
}

} // namespace rigs
