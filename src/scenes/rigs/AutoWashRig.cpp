// The automatic wash's rigs: air pump, hose gantries, rollers and dryer.
#include "scenes/rigs/AutoWashRig.h"

#include "platform/Math.h"
#include "platform/tween/TweenAnimation.h"
#include "scenes/SceneKit.h"
#include "scenes/rigs/Layout.h"
#include "scenes/rigs/Presets.h"

#include <cmath>

using namespace cw;
using namespace kit;

namespace rigs {

namespace {

// A slow swell, looping: the hint on a button waiting to be pressed. Disabled until the stage wants it.
Animator* pulseHint(GameObject* o) {
    auto* a = o->addComponent<Animator>();
    a->addState({"pulse",
                 clip(0.9f, true, {track("", AnimProperty::Scale, {{0, 1}, {0.45f, 1.12f}, {0.9f, 1}})}), 1,
                 "", ""});
    a->entryState = "pulse";
    a->setEnabled(false);
    return a;
}

// A component on an object that starts it disabled, without running its enable step.
template <class T> T* addDisabled(GameObject* o) {
    const bool was = o->activeSelf();
    o->setActive(false);
    T* c = o->addComponent<T>();
    c->setEnabled(false);
    o->setActive(was);
    return c;
}

constexpr float kPumpScale = 0.36f; // the pump's art is drawn at canvas size; it stands small by the tyre

} // namespace

// --- air pump ----------------------------------------------------------------------------------

AirPump makeAirPump(Engine& e, GameObject* playfield, const Car& car, GameController* director,
                    float tyreStretch, float lean) {
    AirPump p;
    // The stand puts the pump's anchored X 308.7 just right of the tyre, its foot on the deck.
    GameObject* stand = rect(e, playfield, "airPumpStand", {32, -93}, {10, 10});
    p.root = rect(e, stand, "AirPumpTool", {622, 0}, {100, 190});

    // The hose first, so the body covers its root.
    // It leaves the barrel's top; turned on its mount it rests pointing up and away from the car, and
    // attached it runs down onto the wheel's valve.
    GameObject* mount = e.createObject("pipeMount", p.root);
    mount->setLocalPosition({30, 55, 0});
    mount->setLocalEulerAngles({0, 0, -25});
    p.pipe = e.createObject("airPumpPipe", mount);
    p.pipe->setLocalEulerAngles({0, 180, 17.72f});
    sprite(e, p.pipe, "hose", "pump_hose", {0, 0}, Vec2{380, 60} * kPumpScale, order::kTool);

    // The handle slides down into the barrel on each stroke (anchored Y 190 to 144 and back).
    p.handle = rect(e, p.root, "pump_handle", {0, 190}, {80, 150}, {0.5f, 1});
    sprite(e, p.handle, "handle", "pump_handle", {0, -150}, Vec2{220 * kPumpScale, 260 * kPumpScale * 1.6f},
           order::kTool + 1);
    sprite(e, p.root, "body", "pump_body", {0, -95}, Vec2{170, 440} * kPumpScale, order::kTool + 2);

    // The gauge's level rises per stroke: its bone moves in units of a hundredth of the pump's.
    GameObject* gauge = e.createObject("gaugeBones", p.root);
    gauge->setLocalPosition({0, -34, 0});
    gauge->setLocalScale(100);
    p.gaugeBone = e.createObject("pump_bone_2", gauge);
    sprite(e, p.gaugeBone, "level", "pump_gauge_level", {0, 0}, {0.13f, 0.3f}, order::kTool + 3);

    // The flat tyre: the right wheel rides in a bone along the vertical, pivoted where it meets the deck;
    // five strokes stretch it from flat to round.
    constexpr float kFlat = 2.73f;
    const float kRound = kFlat + tyreStretch;
    GameObject* bone = e.createObject("pump_bone_1", car.carObj);
    bone->setLocalPosition({254, -203, 0});
    bone->setLocalEulerAngles({0, 0, 90});
    bone->setLocalScale({kFlat, 1, 1});
    GameObject* norm = e.createObject("tyreBoneScale", bone);
    norm->setLocalScale({1 / kRound, 1, 1});
    if (car.tyre_2) {
        GameObject* tyre = car.tyre_2->gameObject();
        tyre->setParent(norm, false);
        tyre->setLocalPosition({98, 0, 0});
        tyre->setLocalEulerAngles({0, 0, -90});
        tyre->setLocalScale(1);
    }
    p.tyreBone = bone;
    // The body leans onto the flat tyre; the strokes level it.
    if (car.carObj_forSuspension) car.carObj_forSuspension->setLocalEulerAngles({0, 0, -lean});

    Ref<GameController> gc(director);
    Image* attach = image(e, p.root, "pipeAttachBtn", "btn_attach", {-62, 44}, {46, 46});
    onClick(attach->gameObject(), [gc] {
        if (gc) gc->btn_rotateTheAirPumpPipeTowardsTire();
    });
    p.attachButton = attach->gameObject();
    p.attachHint = pulseHint(p.attachButton);
    p.attachButton->setActive(false);

    Image* pump = image(e, p.root, "pipeHandleBtn", "btn_pump", {0, 238}, {50, 50});
    Ref<GameObject> pumpObj(pump->gameObject());
    onClick(pump->gameObject(), [gc, pumpObj] {
        if (gc && pumpObj) gc->pipeHandleBtnFun(pumpObj->getComponent<Button>());
    });
    p.handleButton = pump->gameObject();
    p.handleHint = pulseHint(p.handleButton);
    p.handleButton->setActive(false);

    p.sound = audio(p.root, "air_pump_stroke");
    p.root->setActive(false); // the director brings it in
    return p;
}

// --- hoses -------------------------------------------------------------------------------------

namespace {
// The rail's scale: the director's rest and work Y differ by some 24 to 36 of its units, which carries the
// gantry from above the screen's top to its working height.
constexpr float kRail = 45;
constexpr float kGantryY = 420;     // canvas Y of the working gantry's bar
constexpr float kNozzleDrop = 20;   // the nozzles' pivots under the bar
constexpr float kSprayLength = 400; // from a nozzle's pivot to its spray point
constexpr float kNozzleXs[] = {-320, -160, 0, 160, 320};
constexpr float kReachDegrees = 40; // the handle swings the jets this far either way across the car

ParticleSystemDef hoseJet(HoseKind kind) {
    ParticleSystemDef d = kind == HoseKind::Water ? presets::kWaterJet : presets::kFoamJet;
    d.direction = -90;
    d.lifetimeMin = 0.28f;
    d.lifetimeMax = 0.36f;
    d.speedMin = 760;
    d.speedMax = 900;
    return d;
}
} // namespace

LookAtController* makeHoses(Engine& e, GameObject* tools, GameController* director, const Car& car,
                            const std::string& objectName, const std::string& toolName, HoseKind kind,
                            float workY, float restY) {
    GameObject* rail = e.createObject(objectName + "_rail", tools);
    // The rail counts downwards: the rest Y, lower than the work Y, hangs the gantry above the screen.
    rail->setLocalPosition({0, kGantryY + workY * kRail, 0});
    rail->setLocalScale({kRail, -kRail, 1});
    GameObject* root = e.createObject(objectName, rail);
    root->setLocalPosition({0, restY, 0});
    root->setLocalScale({1 / kRail, -1 / kRail, 1}); // canvas units again, y up
    auto* c = addDisabled<LookAtController>(root);
    c->tool_name = toolName;
    c->gameControllerOBJ = director;
    c->diffValue = 90; // the nozzle art points down its local -y

    const std::string nozzleArt = kind == HoseKind::Water ? "hose_nozzle_water" : "hose_nozzle_soap";
    Ref<GameObject>* points[] = {&c->raycastPoint_1, &c->raycastPoint_2, &c->raycastPoint_3,
                                 &c->raycastPoint_4, &c->raycastPoint_5};
    std::vector<ParticleSystem*> jets;
    for (int i = 0; i < 5; ++i) {
        SpriteRenderer* n = sprite(e, root, "nozzle_" + std::to_string(i), nozzleArt,
                                   {kNozzleXs[i], -kNozzleDrop}, {70, 170}, order::kTool);
        GameObject* nozzle = n->gameObject();
        GameObject* point = e.createObject("raycastPoint", nozzle);
        point->setLocalPosition({0, -kSprayLength, 0});
        *points[i] = point;
        jets.push_back(emitter(e, nozzle, "jet", {0, -150}, hoseJet(kind)));
        if (i == 2)
            c->lookAtObjs_main = nozzle;
        else
            c->other_lookAtObjs.emplace_back(nozzle);
    }
    // The main nozzle's jet last: the others' jets stop with their nozzles by index.
    for (int i : {0, 1, 3, 4, 2})
        c->lookAtObjs_particles.emplace_back(jets[size_t(i)]);
    sprite(e, root, "gantry", "hose_gantry", {0, 0}, {1000, 90}, order::kTool + 1);
    // Pressed, the nozzles throb with the pressure and the gantry hums on its clamps (the nozzles swell
    // across only, so the spray points keep their distance).
    auto* pressed = root->addComponent<Animator>();
    std::vector<AnimTrack> throb;
    for (int i = 0; i < 5; ++i)
        throb.push_back(
            track("nozzle_" + std::to_string(i), AnimProperty::ScaleX, {{0, 1}, {0.08f, 1.08f}, {0.16f, 1}}));
    throb.push_back(track("gantry", AnimProperty::LocalY,
                          {{0, 0}, {0.04f, 1.5f}, {0.08f, 0}, {0.12f, -1.5f}, {0.16f, 0}}));
    pressed->addState({"spraying", clip(0.16f, true, std::move(throb)), 1, "", ""});
    pressed->entryState = "spraying";
    pressed->setEnabled(false);
    c->toolAnim = pressed;

    // The handle lives in world units (its parking place when the task ends is above the screen).
    GameObject* space = e.createObject("handleSpace", root);
    space->setLocalScale(kCanvasPerWorld);
    GameObject* handle = e.createObject("hoseHandle", space);
    handle->setLocalPosition({0, -kGantryY / kCanvasPerWorld, 0});
    sprite(e, handle, "handle", "hose_handle", {0, 0}, Vec2{150, 150} / kCanvasPerWorld, order::kTool + 2);
    c->LookAtTransform = handle;

    // Progress colliders along the arcs the five spray points sweep, where they cross the body.
    GameObject* cells = e.createObject(objectName + "_colliders", tools);
    const Vec2 carPivot = kCarPivot;
    std::vector<Vec2> placed;
    for (float x0 : kNozzleXs)
        for (float a = -kReachDegrees; a <= kReachDegrees + 0.01f; a += 2.5f) {
            const float r = a * kDegToRad;
            const Vec2 p{x0 + kSprayLength * std::sin(r),
                         kGantryY - kNozzleDrop - kSprayLength * std::cos(r)};
            if (!pointInPolygon(car.outline, p - carPivot)) continue;
            bool near = false;
            for (Vec2 q : placed)
                near = near || (p - q).length() < 70;
            if (near) continue;
            placed.push_back(p);
            GameObject* cell = e.createObject("soapCollider_" + std::to_string(placed.size()), cells);
            cell->setTag("soapColliders");
            cell->setLocalPosition({p.x, p.y, 0});
            cell->addComponent<BoxCollider2D>()->size = {80, 80};
            cell->setActive(false);
            c->collidersOBJ.emplace_back(cell);
        }
    c->polygonCollider_OBJ = car.bodyCollider;

    GameObject* clones = e.createObject(objectName + "_clones", car.body);
    clones->setLocalScale(kCanvasPerWorld);
    c->clonesParentObj = clones;
    c->prefabScale = 1;
    c->toolSound = audio(root, kind == HoseKind::Water ? "water_jet" : "soap_foam", true, 0.8f);
    return c;
}

// --- rollers -----------------------------------------------------------------------------------

RollersController* makeRollers(Engine& e, GameObject* tools, GameController* director,
                               const std::string& objectName, const std::string& toolName) {
    GameObject* root = e.createObject(objectName, tools);
    auto* c = addDisabled<RollersController>(root);
    c->tool_name = toolName;
    c->gameControllerOBJ = director;
    c->defaultRollerSprite = "roller_brush";
    // The rollers' holder is half a world unit per unit: in at +-4.7 and -4.05 they stand at the body's
    // ends, out at 8.8 and -9.15 they are off the screen.
    GameObject* holder = e.createObject("rollers", root);
    holder->setLocalPosition({0, kCarPivot.y + 40, 0});
    holder->setLocalScale(kCanvasPerWorld / 2);
    const float u = kCanvasPerWorld / 2;
    for (float x : {8.79f, -9.15f}) {
        SpriteRenderer* r = sprite(e, holder, x > 0 ? "roller_right" : "roller_left", "roller_brush", {x, 0},
                                   Vec2{220, 640} / u, order::kTool);
        GameObject* roller = r->gameObject();
        sprite(e, roller, "strands", "roller_strands", {0, 0}, Vec2{200, 560} / u, order::kTool + 1);
        auto* a = roller->addComponent<Animator>();
        // Spinning: the strands flick round, squeezing and swelling across.
        a->addState({"spin",
                     clip(0.24f, true,
                          {track("strands", AnimProperty::ScaleX, {{0, 1}, {0.12f, 0.78f}, {0.24f, 1}}),
                           track("strands", AnimProperty::LocalY, {{0, 0}, {0.12f, -0.08f}, {0.24f, 0}})}),
                     1, "", ""});
        a->entryState = "spin";
        a->setEnabled(false);
        c->rollersAnim.emplace_back(a);
        // "rollersShakingEffect": the roller trembles on its axle while it scrubs; the controller plays
        // it on a press and pauses it on release.
        auto* shake = roller->addComponent<TweenAnimation>();
        shake->id = "rollersShakingEffect";
        shake->kind = TweenAnimKind::ShakeRotation;
        shake->endValue = {0, 0, 2.5f};
        shake->duration = 0.45f;
        shake->vibrato = 12;
        shake->loops = -1;
        if (!c->rollerAnim) c->rollerAnim = shake;
        GameObject* fx = e.createObject("spray", roller);
        fx->setLocalScale(1 / u);
        c->rollersAnimParticles.emplace_back(emitter(e, fx, "splash", {0, -120}, presets::kWaterSplash));
    }
    c->toolSound = audio(root, "roller_brush", true, 0.8f);
    return c;
}

// --- dryer -------------------------------------------------------------------------------------

LookAtController* makeDryer(Engine& e, GameObject* tools, GameController* director,
                            const std::string& objectName, const std::string& toolName) {
    // World units, placed so that the director's nozzle X (-1.323 left, 2.779 right) frame the body.
    GameObject* root = e.createObject(objectName, tools);
    root->setLocalPosition({-0.728f * kCanvasPerWorld, kCarPivot.y, 0});
    root->setLocalScale(kCanvasPerWorld);
    auto* c = addDisabled<LookAtController>(root);
    c->tool_name = toolName;
    c->gameControllerOBJ = director;
    c->isDryer = true;

    ParticleSystemDef air = presets::kWaterPuff;
    air.looping = true;
    air.playOnAwake = false;
    air.direction = 0;
    air.rateOverTime = 30;
    air.startColor = Color(1, 1, 1, 0.45f);
    Ref<GameObject>* slots[] = {&c->dryerHoze_left_top, &c->dryerHoze_left_bottom, &c->dryerHoze_right_top,
                                &c->dryerHoze_right_bottom};
    const float ys[] = {0.55f, -0.4f, 0.55f, -0.4f};
    for (int i = 0; i < 4; ++i) {
        const bool left = i < 2;
        SpriteRenderer* n =
            sprite(e, root, "dryerHoze_" + std::to_string(i), "dryer_nozzle", {left ? -4.6f : 5.9f, ys[i]},
                   Vec2{260, 150} * (0.8f / kCanvasPerWorld), order::kTool);
        GameObject* nozzle = n->gameObject();
        if (!left) nozzle->setLocalScale({-1, 1, 1});
        *slots[i] = nozzle;
        GameObject* mouth = e.createObject("mouth", nozzle);
        mouth->setLocalPosition({0.55f, 0, 0});
        mouth->setLocalScale(1 / kCanvasPerWorld);
        c->lookAtObjs_particles.emplace_back(emitter(e, mouth, "air", {0, 0}, air));
    }
    // Blowing, the four nozzles rumble (across their mouths only, so the right pair stays mirrored).
    auto* roar = root->addComponent<Animator>();
    std::vector<AnimTrack> rumble;
    for (int i = 0; i < 4; ++i)
        rumble.push_back(track("dryerHoze_" + std::to_string(i), AnimProperty::ScaleY,
                               {{0, 1}, {0.05f, i % 2 ? 0.95f : 1.06f}, {0.1f, 1}}));
    roar->addState({"blowing", clip(0.1f, true, std::move(rumble)), 1, "", ""});
    roar->entryState = "blowing";
    roar->setEnabled(false);
    c->dryerAnim = roar;

    GameObject* handle = e.createObject("dryerHandle", root);
    // Parked above the screen: the first drag brings it down into its band.
    handle->setLocalPosition({0.728f, 17.59f, 0});
    sprite(e, handle, "handle", "hose_handle", {0, 0}, Vec2{150, 150} / kCanvasPerWorld, order::kTool + 2);
    c->LookAtTransform = handle;
    c->toolSound = audio(root, "blower", true, 0.8f);
    return c;
}

} // namespace rigs
