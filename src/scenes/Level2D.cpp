// "ZevOzad_Level1" and its tyre variant: the two-dimensional wash level around the 3D hand tools.
//
// "ZevOzad_Level1": a start screen with the wash button; the muddy sedan rolls onto the ramp, which lifts
// it; the 3D soap gun foams the car, turning towards the half of the screen the pointer is in; it turns
// away and the 2D water gun rinses the foam off; the level's own completion image and next button.
// The tyre variant (kLevel2DTyres) zooms onto each tyre in turn, the 3D sponge and then the 3D brush
// scrubbing its mud off.
//
// Sections:
//   1. helpers: images, sprites, the start screen
//   2. the shared build: controller, playfield, car, panel, sounds, completion
//   3. the soap gun level
//   4. the tyre variant
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Mesh.h"
#include "platform/Physics2D.h"
#include "platform/tween/Tweens.h"
#include "scenes/Scenes.h"
#include "scenes/ToolModels.h"
#include "scenes/rigs/CarRig.h"
#include "scenes/rigs/EffectRig.h"
#include "scenes/rigs/Layout.h"
#include "scenes/rigs/PanelRig.h"
#include "scenes/rigs/ToolRig.h"
#include "shell/Appear.h"
#include "shell/GameFeedback.h"
#include "shell/PressedLook.h"
#include "tools/DragAndRotate3DTool.h"
#include "tools/DraggingTool2D.h"
#include "tools/LevelDataScript.h"
#include "tools/UI_ZevOzad2D.h"

using namespace cw;

namespace scenes {

namespace {

// --- 1. helpers --------------------------------------------------------------------------------

Image* image(Engine& e, GameObject* parent, const std::string& name, const std::string& sprite, Vec2 pos,
             Vec2 size) {
    GameObject* o = e.createRect(name, parent);
    o->setSizeDelta(size);
    o->setAnchoredPosition(Vec3{pos, 0});
    auto* img = o->addComponent<Image>();
    img->sprite = sprite;
    return img;
}

SpriteRenderer* sprite(Engine& e, GameObject* parent, const std::string& name, const std::string& spriteName,
                       Vec2 pos, Vec2 size, int order) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(Vec3{pos, 0});
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = spriteName;
    r->size = size;
    r->sortingOrder = order;
    return r;
}

AudioSource* audio(Engine& e, GameObject* parent, const std::string& name, const std::string& clip,
                   bool loop = false, float volume = 1) {
    auto* s = e.createObject(name, parent)->addComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    s->setVolume(volume);
    return s;
}

// The start screen: the car-wash sign and the big wash button, over a soft veil.
GameObject* startScreen(Engine& e, GameObject* canvas, UI_ZevOzad2D* level) {
    GameObject* root = e.createRect("mainMenuOBJ", canvas);
    root->stretchToParent();
    Image* veil = image(e, root, "veil", "white", {0, 0}, {1080, 1920});
    veil->gameObject()->stretchToParent();
    veil->color = Color::rgb(0x0c2a3a, 0.45f);
    Image* icon = image(e, root, "soapIcon", "icon_soap", {0, 300}, {300, 300});
    icon->raycastTarget = false;
    auto* pop = icon->gameObject()->addComponent<Appear>();
    pop->pulse = 0.05f;
    Image* btn = image(e, root, "washBtn", "btn_wash", {0, -120}, {340, 340});
    GameObject* b = btn->gameObject();
    auto* look = b->addComponent<PressedLook>();
    look->normalSprite = "btn_wash";
    look->pressedSprite = "btn_wash_pressed";
    auto* appear = b->addComponent<Appear>();
    appear->delay = 0.25f;
    appear->pulse = 0.05f;
    AudioSource* click = audio(e, b, "click", "ui_click");
    auto* button = b->addComponent<Button>();
    Ref<Button> self(button);
    Ref<UI_ZevOzad2D> levelRef(level);
    Ref<AudioSource> clickRef(click);
    button->addListener([self, levelRef, clickRef] {
        if (!self || !self->interactable) return;
        self->interactable = false;
        GameFeedback::playEffect(clickRef);
        if (levelRef) levelRef->washBtnFun();
    });
    return root;
}

// A 3D model on a tool: `tool` (the object that turns) carries the mesh; the canvas root's scale is
// undone so that model units are world units. Returns the model object.
GameObject* model(Engine& e, GameObject* parent, const std::string& name, const models::ToolModel& m,
                  float specular, float shininess) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalScale(rigs::kCanvasPerWorld);
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = m.mesh;
    r->specular = specular;
    r->shininess = shininess;
    return o;
}

// The level's completion image: the badge, popped in by the controller (turned upright, scaled to 1),
// with the fanfare just after. No bucks shown: nothing pays this level.
GameObject* completionImage(Engine& e, GameObject* canvas, AudioSource* fanfare) {
    Image* badge = image(e, canvas, "levelCompletedImage", "badge_well_done", {0, 520}, {720, 440});
    GameObject* o = badge->gameObject();
    o->setLocalScale(0.0f);
    o->setLocalEulerAngles({0, 0, -25});
    // An empty rect whose arrival carries the fanfare, 0.3 s into the badge's pop.
    auto* cue = e.createRect("fanfare", o)->addComponent<Appear>();
    cue->delay = 0.3f;
    cue->sound = fanfare;
    o->setActive(false);
    return o;
}

// --- 2. the shared build -----------------------------------------------------------------------

struct Built {
    UI_ZevOzad2D* level = nullptr;
    LevelDataScript* data = nullptr;
    GameObject* canvas = nullptr;
    GameObject* tools = nullptr;
    rigs::Car car;
    rigs::CarLook look;
    rigs::CarEffects fx;
    rigs::TaskPanel panel;
};

Built buildShared(Engine& e, bool tyres) {
    Built b;
    GameObject* ctl = e.createObject("UI_ZevOzad2D");
    b.level = ctl->addComponent<UI_ZevOzad2D>();
    b.data = ctl->addComponent<LevelDataScript>();
    b.data->isTyresLevel = tyres;
    UI_ZevOzad2D& L = *b.level;
    L.LevelDataScript_OBJ = b.data;
    L.isCheckCompleteCompletion = !tyres;
    L.fillerSpeed = 0.6f;
    L.suspensionEase = rigs::suspensionEase();

    b.canvas = rigs::makeCanvasRoot(e, "Canvas");
    const rigs::Playfield field = rigs::makePlayfield(e, b.canvas);
    const rigs::Ramp ramp = rigs::makeRamp(e, field.bg_main_object, /*startDown=*/true);
    b.car = rigs::makeCar(e, ramp.CarRamp, b.look, -1200);
    b.car.bodyCollider->setEnabled(true);
    // The wheels turn only while the car drives in.
    b.car.tyre_1->setEnabled(false);
    b.car.tyre_2->setEnabled(false);
    b.fx = rigs::makeCarEffects(e, b.car, b.look);
    L.bg_main_object = field.bg_main_object;
    L.CarRamp = ramp.CarRamp;
    L.carObj = b.car.carObj;
    L.carObj_forSuspension = b.car.carObj_forSuspension;
    L.tyre_1 = b.car.tyre_1;
    L.tyre_2 = b.car.tyre_2;
    L.taskCompletionParticles = b.fx.taskCompletion;

    b.tools = e.createObject("Tools", b.canvas);

    const std::vector<std::string> icons = tyres ? std::vector<std::string>{"icon_sponge", "icon_brush"}
                                                 : std::vector<std::string>{"icon_soap", "icon_water_gun"};
    b.panel = rigs::makeTaskPanel(e, b.canvas, "cleaningOptionObj", icons);
    for (auto& row : b.panel.rows)
        row.progressionOBJ->setActive(true);
    L.cleaningOptionObj = b.panel.panel;
    return b;
}

// Sounds, completion image, next button, fade and start screen: built last so they draw over the rest.
void buildOverlays(Engine& e, Built& b) {
    UI_ZevOzad2D& L = *b.level;
    GameObject* ctl = L.gameObject();
    const rigs::Sounds sounds = rigs::makeSounds(e, ctl);
    L.breakSound = sounds.brakes;
    L.engineSound = sounds.engine;
    L.hydrolicRampSound = sounds.rampUp;
    L.taskCompletionSOund = sounds.taskComplete;
    L.startingVoiceOver = audio(e, ctl, "startingVoiceOver", "speech_blip");

    L.levelCompletionParticles = rigs::makeLevelCompletionParticles(e, b.canvas);
    L.levelCompletedImage = completionImage(e, b.canvas, sounds.levelComplete);
    Ref<UI_ZevOzad2D> ref(b.level);
    const bool tyres = b.data->isTyresLevel;
    L.nextBtn = rigs::makeNextButton(e, b.canvas, [ref, tyres] {
        if (!ref) return;
        if (tyres)
            ref->nextBtnFun_level2();
        else
            ref->nextBtnFun_level1();
    });
    L.mainMenuOBJ = startScreen(e, b.canvas, b.level);
    Image* fade = rigs::makeScreenFade(e, b.canvas);
    fade->color = Color::rgb(0xffffff, 0);
    L.transitionLayer = fade;
}

// A 3D tool waiting off screen at the right, with its tip, its spray and drips.
DragAndRotate3DTool* make3DTool(Engine& e, Built& b, const std::string& name, Vec3 startWorld) {
    GameObject* o = e.createObject(name, b.tools);
    o->setPosition(startWorld);
    auto* t = o->addComponent<DragAndRotate3DTool>();
    t->UI_ZevOzad2D_OBJ = b.level;
    t->LevelDataScript_OBJ = b.data;
    t->prefabSpawnScale = 1; // the stamps' templates are in world units under a clones parent of scale 1
    GameObject* turning = e.createObject("tool", o);
    t->tool = turning;
    return t;
}

// The tip on the model and the spray leaving it (particles in canvas units under the tip).
GameObject* toolTip(Engine& e, GameObject* modelObj, Vec3 tipModel) {
    GameObject* tip = e.createObject("raycastPoint", modelObj);
    tip->setLocalPosition(tipModel);
    tip->setLocalScale(1.0f / rigs::kCanvasPerWorld);
    return tip;
}

ParticleSystem* spray(Engine& e, GameObject* parent, const std::string& name, bool water) {
    GameObject* o = e.createObject(name, parent);
    auto* p = o->addComponent<ParticleSystem>();
    p->playOnAwake = false;
    p->looping = true;
    p->shape = EmitShape::Cone;
    p->direction = 90;
    p->coneAngle = water ? 7 : 16;
    p->shapeRadius = water ? 5 : 10;
    p->sprite = water ? "particle_droplet" : "particle_bubble";
    p->rateOverTime = water ? 90 : 45;
    p->lifetimeMin = water ? 0.12f : 0.2f;
    p->lifetimeMax = water ? 0.2f : 0.35f;
    p->speedMin = water ? 600 : 220;
    p->speedMax = water ? 880 : 420;
    p->sizeMin = water ? 16 : 18;
    p->sizeMax = water ? 28 : 36;
    p->startColor = water ? Color(0.86f, 0.95f, 1, 0.9f) : Color::white();
    return p;
}

// The clones parent of a tool's stamps: on the car at world scale 1, so stamps ride with it.
GameObject* clonesParent(Engine& e, GameObject* onCar, const std::string& name) {
    GameObject* o = e.createObject(name, onCar);
    o->setLocalScale(rigs::kCanvasPerWorld);
    return o;
}

// --- 3. the soap gun level ---------------------------------------------------------------------

// The soap gun's stamp: a round window onto the soap layer (the soap sprites show inside it).
Prefab soapWindow() {
    return [](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("soapStamp", parent);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_foam";
        m->size = {0.7f, 0.7f}; // world units
        m->alphaCutoff = 0.2f;
        m->customRange = true;
        m->backOrder = rigs::order::kFoamCover;
        m->frontOrder = rigs::order::kFoamCover;
        return s;
    };
}

void buildSoapLevel(Engine& e) {
    Built b = buildShared(e, false);
    UI_ZevOzad2D& L = *b.level;

    // The soap layer: shown through the soap gun's stamps while soaping, then whole, rinsed off through
    // the water gun's stamps. Its unmasked twin fades in over it when soaping ends, hiding the switch.
    std::vector<Ref<SpriteRenderer>> soap = rigs::makeFoamCover(e, b.car, b.look);
    for (auto& s : soap) {
        s->color.a = 1;
        s->maskInteraction = MaskInteraction::VisibleInside;
    }
    std::vector<Ref<SpriteRenderer>> soapTwin = rigs::makeFoamCover(e, b.car, b.look);

    const rigs::ColliderGrid cells = rigs::makeProgressGrid(e, b.car, "soapColliders", {-2000, 2000});
    cells.group->setActive(true);
    L.soapColliders = cells.cells;
    L.soapFiller = b.panel.rows[0].progressionFiller;
    L.washingFiller = b.panel.rows[1].progressionFiller;

    // The soap gun.
    DragAndRotate3DTool* gun = make3DTool(e, b, "soapGun", {3.5f, -1.9f, 0});
    const models::ToolModel soapModel = models::sprayGun(models::GunPaint::Soap);
    GameObject* gunModel = model(e, gun->tool.get(), "soapGunModel", soapModel, 0.7f, 56);
    GameObject* tip = toolTip(e, gunModel, soapModel.tip);
    gun->raycastPoint = tip;
    gun->toolParticles = spray(e, tip, "toolParticles", false);
    gun->splashImage = soapWindow();
    gun->soapClonesObj = clonesParent(e, b.car.body, "soapClonesObj");
    gun->waterClonesObj = clonesParent(e, b.car.body, "waterClonesObj");
    gun->soapPngs = soap;
    gun->soapPngs_actual = soapTwin;
    gun->dirtParts = {b.car.mud->gameObject(), b.car.dust->gameObject()};
    gun->soapDrippingParticles = b.fx.soapDrops;
    gun->toolSound = audio(e, gun->gameObject(), "toolSound", "soap_foam", true, 0.8f);
    L.soapGun = gun->gameObject();
    L.soapTool = gun;
    L.soapingSound = gun->toolSound;
    L.washingSound = audio(e, gun->gameObject(), "washingSound", "water_jet", true, 0.8f);

    // The water gun: the same gun in water colours, aimed up-left at the car; it rises from below.
    GameObject* water = e.createObject("waterGun2D", b.tools);
    water->setPosition({1.44f, -6.2f, 0});
    auto* wt = water->addComponent<DraggingTool2D>();
    wt->UI_ZevOzad2D_OBJ = b.level;
    wt->DragAndRotate3DTool_OBJ = gun;
    const models::ToolModel waterModel = models::sprayGun(models::GunPaint::Water);
    GameObject* waterTurn = e.createObject("tool", water);
    waterTurn->setLocalEulerAngles({35, 40, 0});
    GameObject* waterMesh = model(e, waterTurn, "waterGunModel", waterModel, 0.7f, 56);
    L.waterGunMesh = waterMesh->getComponent<MeshRenderer>();
    wt->tool = waterTurn;
    GameObject* wtip = toolTip(e, waterMesh, waterModel.tip);
    wt->raycastPoint = wtip;
    // The jet leaves from just behind the tip and aims at it.
    GameObject* nozzle = e.createObject("nozzle", waterMesh);
    nozzle->setLocalPosition(waterModel.tip * 0.8f);
    nozzle->setLocalScale(1.0f / rigs::kCanvasPerWorld);
    wt->toolParticles = spray(e, nozzle, "toolParticles", true);
    L.waterParticles = wt->toolParticles;
    wt->splashImage = rigs::waterStamp(rigs::order::kFoamCover, rigs::order::kFoamCover, /*wetTrail=*/true);
    wt->prefabSpawnScale = 1;
    wt->soapClonesObj = gun->waterClonesObj;
    wt->toolSound = L.washingSound;
    wt->waterDripping = b.fx.waterDrops;
    wt->soapDripping = b.fx.soapDrops;
    water->setActive(false);
    L.waterGun2D = water;

    // The hand shows the soap gun's first drag, from the gun across the car.
    L.handTutorial = rigs::makeDragHint(e, b.canvas, {300, -330}, {-200, -60});
    buildOverlays(e, b);
}

// --- 4. the tyre variant -----------------------------------------------------------------------

// The tyre tools' stamp: washes the wheel's mud away where it touches, with a puff of suds that fades.
Prefab tyreScrub() {
    return [](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("tyreStamp", parent);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_foam";
        m->size = {0.62f, 0.62f}; // world units at the 3x close-up: about 40 canvas units of wheel
        m->alphaCutoff = 0.2f;
        m->customRange = true;
        m->backOrder = rigs::order::kWheel + 1;
        m->frontOrder = rigs::order::kWheel + 1;
        GameObject* suds = e.createObject("suds", s);
        auto* r = suds->addComponent<SpriteRenderer>();
        r->sprite = "stamp_foam";
        r->size = {0.5f, 0.5f};
        r->sortingOrder = rigs::order::kWheel + 2;
        r->color = Color(1, 1, 1, 0.85f);
        Ref<GameObject> ref(suds);
        tween::fade(r, 0, 1.4f).ease(Ease::InQuad).onComplete([ref] {
            if (ref) ref->engine().destroy(ref.get());
        });
        return s;
    };
}

void buildTyreLevel(Engine& e) {
    Built b = buildShared(e, true);
    UI_ZevOzad2D& L = *b.level;
    L.isDirectStartGame = false;

    // Each wheel: a mud crust over it, a "carOBJ" disc for the stamps and a ring of progress pieces.
    std::vector<Ref<GameObject>> pieces;
    GameObject* wheelParts = e.createObject("tyreParts", b.car.carObj);
    for (int side = 0; side < 2; ++side) {
        const Vec2 centre{(side == 0 ? -1.0f : 1.0f) * b.look.wheelOffset.x, b.look.wheelOffset.y};
        SpriteRenderer* mud = sprite(e, side == 0 ? b.car.tyre_1->gameObject() : b.car.tyre_2->gameObject(),
                                     "tyreMud", "car_wheel_mud", {0, 0}, {196, 196}, rigs::order::kWheel + 1);
        mud->maskInteraction = MaskInteraction::VisibleOutside;
        GameObject* disc = e.createObject(side == 0 ? "leftTyreBody" : "rightTyreBody", wheelParts);
        disc->setTag("carOBJ");
        disc->setLocalPosition(Vec3{centre, 0});
        disc->addComponent<CircleCollider2D>()->radius = 98;
        for (int k = 0; k < 9; ++k) {
            const float a = kPi * 2 * float(k) / 8;
            const Vec2 p = k == 8 ? centre : centre + Vec2{std::cos(a), std::sin(a)} * 58;
            GameObject* piece = e.createObject("soapCollider_" + std::to_string(pieces.size()), wheelParts);
            piece->setTag("soapColliders");
            piece->setLocalPosition(Vec3{p, 0});
            piece->addComponent<BoxCollider2D>()->size = {44, 44};
            pieces.emplace_back(piece);
        }
    }
    L.soapColliders = pieces;
    L.soapFiller = b.panel.rows[0].progressionFiller;
    L.brushFiller = b.panel.rows[1].progressionFiller;

    DragAndRotate3DTool* t = make3DTool(e, b, "sponge_3D_model", {3.5f, -2.2f, 0});
    const models::ToolModel spongeM = models::sponge();
    const models::ToolModel brushM = models::tyreBrush();
    // The tyre tools work in the 3x close-up: they are made bigger to match the wheel on screen.
    constexpr float kCloseUp = 1.9f;
    const float modelScale = rigs::kCanvasPerWorld * kCloseUp;
    GameObject* spongeObj = model(e, t->tool.get(), "spongeModel", spongeM, 0.25f, 12);
    GameObject* brushObj = model(e, t->tool.get(), "brushModel", brushM, 0.6f, 48);
    spongeObj->setLocalScale(modelScale);
    brushObj->setLocalScale(modelScale);
    brushObj->setActive(false);
    // One tip for both: their working faces are at the same height.
    GameObject* tip = e.createObject("raycastPoint", t->tool.get());
    tip->setLocalPosition(spongeM.tip * modelScale);
    t->raycastPoint = tip;
    t->toolParticles = spray(e, tip, "toolParticles", false);
    t->toolParticles->direction = -90;
    t->splashImage = tyreScrub();
    t->soapClonesObj = clonesParent(e, b.car.carObj, "tyreClonesObj");
    t->waterClonesObj = t->soapClonesObj;
    t->soapDrippingParticles = b.fx.soapDrops;
    t->toolSound = audio(e, t->gameObject(), "toolSound", "sponge_scrub", true, 0.8f);
    L.sponge_3D_model = t;
    L.spongeModel = spongeObj;
    L.brushModel = brushObj;
    L.washingSound = t->toolSound;

    // The sponge squeezes and the brush scrubs while pressed.
    auto squeeze = [&](GameObject* o, const char* state, AnimProperty prop, Curve::Points pts) {
        auto* a = o->addComponent<Animator>();
        auto c = std::make_shared<AnimClip>();
        c->length = 0.4f;
        c->loop = true;
        c->tracks = {AnimTrack{"", prop, Curve::smooth(std::move(pts))}};
        a->addState({state, c, 1, "", ""});
        a->entryState = state;
        a->setEnabled(false);
        return a;
    };
    b.data->spongeToolAnim = squeeze(spongeObj, "sponge_squeeze", AnimProperty::ScaleY,
                                     {{0, modelScale}, {0.2f, modelScale * 0.88f}, {0.4f, modelScale}});
    b.data->brushToolAnim =
        squeeze(brushObj, "brush_scrub", AnimProperty::EulerZ, {{0, -6}, {0.2f, 6}, {0.4f, -6}});
    t->toolAnim = b.data->spongeToolAnim;
    b.data->leftTyre_sponge = b.car.tyre_1->gameObject();
    b.data->rightTyre_sponge = b.car.tyre_2->gameObject();
    b.data->leftTyre_brush = b.car.tyre_1->gameObject();
    b.data->rightTyre_brush = b.car.tyre_2->gameObject();

    L.handTutorial = rigs::makeDragHint(e, b.canvas, {300, -420}, {-100, -480});
    buildOverlays(e, b);
}

} // namespace

void buildLevel2D(Engine& e) {
    buildSoapLevel(e);
}
void buildLevel2DTyres(Engine& e) {
    buildTyreLevel(e);
}

} // namespace scenes
