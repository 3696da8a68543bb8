// The automatic wash's tools through the headless harness: the aiming hoses (aim at the handle, the five
// contact points, stamps), the dryer (fill on time, with or without colliders), the rollers (mirror motion,
// fill only while moving, limits) and the air pump's five strokes.
#include "director/GameController.h"
#include "platform/backend/headless/Harness.h"
#include "shell/AnalyticsManager.h"
#include "sound/GameSounds.h"
#include "tools/LookAtController.h"
#include "tools/RollersController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace cw;

namespace {

// Each test gets its own engine, director and bar. The tools write to the bar through
// progress_filler, so a check on bar->fillAmount sees exactly what the tool filled.
struct AutoWashFixture : ::testing::Test {
    Harness h;
    GameController* g = nullptr;
    Image* bar = nullptr;

    void SetUp() override {
        // The history is static and outlives a test. Without this clear, events().back() could
        // return an event left by an earlier test.
        AnalyticsManager::clearHistory();
        Engine& e = h.engine();
        sound::registerGameSounds(e);
        g = e.createObject("director")->addComponent<GameController>();
        g->Level_5 = true;
        bar = e.createRect("bar")->addComponent<Image>();
        bar->fillAmount = 0;
        h.step();
    }

    // A progress collider box at a world point.
    GameObject* cell(Vec2 at, const char* tag = "soapColliders", Vec2 size = {0.2f, 0.2f}) {
        GameObject* o = h.engine().createObject(tag);
        o->setTag(tag);
        o->setPosition({at.x, at.y, 0});
        // The size is the full width and height around the point, so the default box at {2, 2}
        // covers x from 1.9 to 2.1.
        o->addComponent<BoxCollider2D>()->size = size;
        return o;
    }

    // A hose component on an inactive rig, configured, disabled, then shown: it starts when enabled.
    LookAtController* hose(bool dryer = false) {
        Engine& e = h.engine();
        GameObject* rig = e.createObject("hoses");
        // The rig stays inactive while its fields are filled in, so the component cannot start
        // half configured. Disabling the component before showing the rig leaves the start to each
        // test, which can still add colliders, points or a dryer layer first.
        rig->setActive(false);
        auto* c = rig->addComponent<LookAtController>();
        c->tool_name = dryer ? "dryer" : "water_hoses";
        c->gameControllerOBJ = g;
        c->isDryer = dryer;
        c->progress_filler = bar;
        c->clamp_min = -3;
        c->clamp_max = 3;
        // The handle starts 4 units straight below the main nozzle. The horizontal offset against
        // this height gives the angles expected in the aiming test.
        c->LookAtTransform = e.createObject("handle", rig);
        c->LookAtTransform->setPosition({0, 0, 0});
        c->lookAtObjs_main = e.createObject("nozzle_main", rig);
        c->lookAtObjs_main->setPosition({0, 4, 0});
        // The side nozzles stand one unit either side of the main one, so each would need a
        // different angle to point at the handle itself. That makes parallel aim distinguishable
        // from separate aim.
        for (float x : {-1.0f, 1.0f}) {
            GameObject* n = e.createObject("nozzle", rig);
            n->setPosition({x, 4, 0});
            c->other_lookAtObjs.emplace_back(n);
        }
        c->setEnabled(false);
        rig->setActive(true);
        return c;
    }

    // Returns only the data strings of each recorded event, oldest first, so back() is the latest
    // one.
    std::vector<std::vector<std::string>> events() const {
        std::vector<std::vector<std::string>> out;
        for (auto& ev : AnalyticsManager::history())
            out.push_back(ev.data);
        return out;
    }
};

} // namespace

// --- hoses -----------------------------------------------------------------------------------

TEST_F(AutoWashFixture, HoseStartsItsTaskWhenEnabled) {
    LookAtController* c = hose();
    // Four colliders share the bar equally: 1 / 4 gives the 0.25 expected in diffValue. They begin
    // inactive so that the test can see the start switch them on.
    std::vector<GameObject*> cells = {cell({5, 5}), cell({6, 5}), cell({7, 5}), cell({8, 5})};
    for (GameObject* o : cells) {
        o->setActive(false);
        c->collidersOBJ.emplace_back(o);
    }
    // A leftover from a previous task, which the start must reset to 0.
    g->currentFillingAmount = 0.7f;
    c->setEnabled(true);
    EXPECT_EQ(g->generalProgressFiller.get(), bar);
    EXPECT_FLOAT_EQ(g->diffValue, 0.25f);
    EXPECT_FLOAT_EQ(g->currentFillingAmount, 0);
    for (GameObject* o : cells)
        EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(events().back(), (std::vector<std::string>{"LEVEL_1", "water_hoses", "Start"}));
}

TEST_F(AutoWashFixture, NozzlesAimAtTheHandleAndStayParallel) {
    LookAtController* c = hose();
    // This diffValue belongs to the hose and is an angle offset in degrees. The director's field
    // of the same name is the share of the bar that one collider fills.
    c->diffValue = 90; // the nozzle sprites point down their local -y
    c->setEnabled(true);
    g->isTaskComplete_forUpdate = false;
    // The angle is the direction from the main nozzle at {0, 4} to the handle, plus the 90 offset.
    // For {4, 0} the direction is -45, giving 45; for {-4, 0} it is -135, giving -45, which reads
    // as 315. For {-9, 3} it is about -173.66, giving 276.34.
    struct Case {
        Vec2 pointer;
        float expectZ; // world angle of the nozzles, 0..360
    } cases[] = {
        {{0, 0}, 0},        // straight below the main nozzle
        {{4, 0}, 45},       // down and to the right
        {{-4, 0}, 315},     // down and to the left
        {{-9, 3}, 276.34f}, // far to the side: x is not clamped
    };
    // The press lands on the handle's own position, so there is no grab offset and the handle's x
    // can be compared directly with the pointer's x.
    h.pointerDownWorld({0, 0});
    h.step();
    for (const Case& k : cases) {
        h.pointerMoveWorld(k.pointer);
        h.step();
        EXPECT_NEAR(c->LookAtTransform->position().x, k.pointer.x, 1e-3f);
        // Adding 360 before fmod brings a negative angle into the range of the table: -45 becomes
        // 315, while 45 stays 45.
        float z = std::fmod(c->lookAtObjs_main->eulerAngles().z + 360, 360.0f);
        EXPECT_NEAR(z, k.expectZ, 0.05f) << k.pointer.x;
        // The side nozzles are compared with the main nozzle's angle, not with their own line to
        // the handle. With the handle at {4, 0}, the nozzle at x = -1 would need about 51.3
        // degrees to aim at it, yet 45 is expected.
        for (auto& n : c->other_lookAtObjs)
            EXPECT_NEAR(std::fmod(n->eulerAngles().z + 360, 360.0f), z, 0.05f);
    }
    // y stays inside the clamp.
    h.pointerMoveWorld({0, 4.9f});
    h.step();
    EXPECT_NEAR(c->LookAtTransform->position().y, 3, 1e-3f);
}

TEST_F(AutoWashFixture, FiveContactPointsCleanCollidersAndStampTheCar) {
    LookAtController* c = hose();
    GameObject* rig = c->gameObject();
    // Points 1 and 2 sit over the same progress collider, 3 over the car, 4 over nothing, 5 unassigned.
    GameObject* shared = cell({2, 2});
    GameObject* other = cell({3, 2});
    // The car box is not added to collidersOBJ, so it takes no share of the bar: two progress
    // colliders give 1 / 2 each.
    cell({-2, -2}, "carOBJ", {1, 1});
    c->collidersOBJ = {shared, other};
    // Pointers to the component's own fields, so that the loop below assigns each point in place.
    // The fifth field is left out and stays empty, which the spraying must tolerate.
    Ref<GameObject>* points[] = {&c->raycastPoint_1, &c->raycastPoint_2, &c->raycastPoint_3,
                                 &c->raycastPoint_4};
    // The first two points lie 0.05 either side of the shared collider's centre, well inside its
    // half width of 0.1. The other collider begins at x = 2.9, so neither point reaches it.
    const Vec2 at[] = {{2.05f, 2}, {1.95f, 2}, {-2, -2}, {8, 8}};
    for (int i = 0; i < 4; ++i) {
        GameObject* p = h.engine().createObject("point", rig);
        p->setPosition({at[i].x, at[i].y, 0});
        *points[i] = p;
    }
    GameObject* clones = h.engine().createObject("clones");
    c->clonesParentObj = clones;
    c->prefabScale = 0.5f;
    c->prefabToInstantiate = [](Engine& e, GameObject* parent) { return e.createObject("stamp", parent); };
    c->setEnabled(true);
    g->isTaskComplete_forUpdate = false;
    // Checked with ASSERT because the fill expected below, 0.5 + 0.5 = 1, depends on this share.
    ASSERT_FLOAT_EQ(g->diffValue, 0.5f);

    // The press frame already sprays.
    h.pointerDownWorld({0, 0});
    h.step();
    EXPECT_FALSE(shared->activeSelf());
    EXPECT_TRUE(other->activeSelf());
    EXPECT_FLOAT_EQ(g->currentFillingAmount, 1.0f) << "a collider under two points counts twice";
    // One stamp for four assigned points: only the point over the car leaves a mark, not those
    // over the progress collider or over nothing.
    ASSERT_EQ(clones->childCount(), 1);
    EXPECT_NEAR(clones->child(0)->position().x, -2, 1e-4f);
    // The stamp grows to its scale.
    h.advance(0.4f);
    EXPECT_NEAR(clones->child(0)->localScale().x, 0.5f, 1e-4f);
    // Its marks go with the clones parent.
    c->destroyInstantiatedClonesOBJ();
    h.step();
    // The reference itself must test false once the parent is gone, so that no holder goes on
    // using a destroyed object.
    EXPECT_FALSE(c->clonesParentObj);
}

TEST_F(AutoWashFixture, HosesIgnoreInputBetweenTasks) {
    LookAtController* c = hose();
    c->setEnabled(true);
    // Set after enabling, so whatever the start does to the flag, the next frame sees this value.
    g->isTaskComplete_forUpdate = true;
    h.pointerDownWorld({0, 0});
    h.step();
    EXPECT_FALSE(c->isDragging);
    // Without the persistent canvas there is no height limit.
    g->isTaskComplete_forUpdate = false;
    // The first press was ignored while the task was closed. It has to be released so that the
    // next one counts as a new press, which is what begins a drag. These two calls take screen
    // coordinates, unlike the World variants.
    h.pointerUp({540, 1900});
    h.step();
    h.pointerDown({540, 1900});
    h.step();
    EXPECT_TRUE(c->isDragging);
}

// --- dryer -----------------------------------------------------------------------------------

TEST_F(AutoWashFixture, DryerWithoutCollidersFillsOnTimeWhileHeldAndHandsOver) {
    LookAtController* c = hose(true);
    auto* layer = h.engine().createObject("wet")->addComponent<SpriteRenderer>();
    c->layerToDry = layer;
    auto* drops = h.engine().createObject("drops")->addComponent<ParticleSystem>();
    c->waterDropParticles = drops;
    c->dryerAnim = c->gameObject()->addComponent<Animator>();
    c->setEnabled(true);
    EXPECT_EQ(g->generalProgressFiller.get(), bar);
    // With no colliders, an equal share would be 1 divided by 0. The value must still be finite,
    // or it would spoil any fill computed from it.
    EXPECT_TRUE(std::isfinite(g->diffValue));
    g->isTaskComplete_forUpdate = true; // the director rests during drying; the dryer dries on

    h.pointerDownWorld({0, 0});
    h.step();
    h.advance(4.5f);
    // The bar gains 0.11 per second while the layer and the drops lose 0.1 of their alpha: after
    // 4.5 s that is 0.495 filled and 0.55 alpha left. The tolerance covers the extra frame of the
    // press.
    EXPECT_NEAR(bar->fillAmount, 0.11f * 4.5f, 0.01f) << "held still, the dryer fills on time";
    EXPECT_NEAR(layer->color.a, 1 - 0.1f * 4.5f, 0.01f);
    EXPECT_NEAR(drops->startColor.a, 1 - 0.1f * 4.5f, 0.01f);
    // Released: nothing moves.
    h.pointerUpWorld({0, 0});
    h.step();
    const float held = bar->fillAmount;
    h.advance(1);
    EXPECT_FLOAT_EQ(bar->fillAmount, held);
    // Held again to the end: about 9 s of drying in all.
    h.pointerDownWorld({0, 0});
    h.step();
    // From about 0.495 the bar needs (0.98 - 0.495) / 0.11, roughly 4.4 s, so the 6 s limit leaves
    // some room. The tool clears isDryer when it finishes, which serves as the end signal here.
    ASSERT_TRUE(h.runUntil([&] { return !c->isDryer; }, 6));
    EXPECT_GT(bar->fillAmount, 0.98f);
    EXPECT_EQ(events().back(), (std::vector<std::string>{"LEVEL_1", "dryer", "Complete"}));
    // The next stage is only scheduled at this point; the test checks that the call is pending,
    // not its effects.
    EXPECT_TRUE(g->isInvoking("washingDone_ramp_down_startRims"));
}

// --- rollers ---------------------------------------------------------------------------------

namespace {
// Plain pointers to objects that the engine owns; they are valid only while the fixture's harness
// lives.
struct RollerRig {
    RollersController* c;
    GameObject* left;
    GameObject* right;
    SpriteRenderer* soap;
};
// Builds the rollers in the same order as hose(): inactive rig, fields, component disabled, rig
// shown. The roller called left starts at x = 1 and the right one at x = -1.
RollerRig makeRollers(AutoWashFixture& f) {
    Engine& e = f.h.engine();
    GameObject* rig = e.createObject("rollers");
    rig->setActive(false);
    auto* c = rig->addComponent<RollersController>();
    c->tool_name = "rollers";
    c->gameControllerOBJ = f.g;
    c->progress_filler = f.bar;
    c->defaultRollerSprite = "roller_still";
    GameObject* left = e.createObject("roller_left", rig);
    GameObject* right = e.createObject("roller_right", rig);
    left->setPosition({1, -1, 0});
    right->setPosition({-1, -1, 0});
    // Left is added first, so index 0 in both lists is the left roller. The spinning sprite
    // differs from defaultRollerSprite, so a test can tell when the still picture has been
    // restored.
    for (GameObject* r : {left, right}) {
        r->addComponent<SpriteRenderer>()->sprite = "roller_spin";
        c->rollersAnim.emplace_back(r->addComponent<Animator>());
        c->rollersAnimParticles.emplace_back(r->addComponent<ParticleSystem>());
    }
    auto* soap = e.createObject("soap")->addComponent<SpriteRenderer>();
    c->soapPNG_toFade = soap;
    c->setEnabled(false);
    rig->setActive(true);
    return {c, left, right, soap};
}
} // namespace

TEST_F(AutoWashFixture, RollersMoveAsMirrorImagesWithinTheirLimits) {
    RollerRig r = makeRollers(*this);
    r.c->setEnabled(true);
    h.pointerDownWorld({1, 0});
    h.step();
    struct Case {
        // The left roller follows the pointer up to 1.7 either way and the right one mirrors it up
        // to 1.5. At -1.6 the left is still inside its limit, while the right stops at 1.5 instead
        // of 1.6.
        float pointerX, leftX, rightX;
    } cases[] = {{0.5f, 0.5f, -0.5f}, {-1.6f, -1.6f, 1.5f}, {4, 1.7f, -1.5f}, {-9, -1.7f, 1.5f}};
    for (const Case& k : cases) {
        h.pointerMoveWorld({k.pointerX, 0.3f});
        h.step();
        EXPECT_NEAR(r.left->position().x, k.leftX, 1e-3f) << k.pointerX;
        EXPECT_NEAR(r.right->position().x, k.rightX, 1e-3f) << k.pointerX;
        EXPECT_NEAR(r.left->position().y, -1, 1e-4f) << "only x follows the pointer";
    }
}

TEST_F(AutoWashFixture, RollersFillOnlyWhileMovingAndHandOverWhenFull) {
    RollerRig r = makeRollers(*this);
    GameObject* hoseObj = h.engine().createObject("water");
    // The finished rollers write the next tool name into this hose, so it has to exist. It is kept
    // disabled so that it does not react to the pointer meanwhile.
    g->bottomWaterHozes = hoseObj->addComponent<LookAtController>();
    g->bottomWaterHozes->setEnabled(false);
    g->rollersTool = r.c;
    r.c->setEnabled(true);
    EXPECT_EQ(g->generalProgressFiller.get(), bar);
    h.pointerDownWorld({1, 0});
    h.step();
    EXPECT_TRUE(r.c->rollersAnim[0]->enabled());
    // Held still: nothing fills.
    h.advance(1);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0);
    // Beyond the limit the rollers stand still, so the bar stands still too.
    h.pointerMoveWorld({6, 0});
    h.step();
    // Taken after the jump to the limit, because that one move from x = 1 to 1.7 may itself add a
    // little to the bar.
    const float atLimit = bar->fillAmount;
    // The pointer goes on from 6.0 to 8.9, so it moves although the rollers cannot. This shows
    // that the fill depends on the rollers' motion and not on the pointer's.
    for (int i = 0; i < 30; ++i) {
        h.pointerMoveWorld({6.0f + 0.1f * float(i), 0});
        h.step();
    }
    EXPECT_FLOAT_EQ(bar->fillAmount, atLimit);
    // Release stops the spin and restores the still picture.
    h.pointerUpWorld({6, 0});
    h.step();
    EXPECT_FALSE(r.c->rollersAnim[0]->enabled());
    EXPECT_EQ(r.left->getComponent<SpriteRenderer>()->sprite, "roller_still");
    // Sweeping back and forth: 0.19 per second of moving.
    h.pointerDownWorld(r.left->position().xy());
    h.step();
    const float before = bar->fillAmount;
    float x = r.left->position().x, dir = -1;
    int frames = 0;
    // Each pass moves the pointer by 0.05, so no frame counts as standing still. The cap of 480
    // frames is 8 s at 60 steps per second and ends the loop if the rollers never finish.
    while (!r.c->isRollerDone && frames < 60 * 8) {
        x += dir * 0.05f;
        if (std::abs(x) > 1.4f) dir = -dir;
        h.pointerMoveWorld({x, 0});
        h.step();
        ++frames;
    }
    ASSERT_TRUE(r.c->isRollerDone);
    // The tool finishes at 0.98, not at 1. From an almost empty bar that takes 0.98 / 0.19, about
    // 5.2 s or 310 frames; the tolerance of 0.05 s allows three frames.
    EXPECT_NEAR(float(frames) / 60, (0.98f - before) / 0.19f, 0.05f);
    EXPECT_FLOAT_EQ(r.soap->color.a, 0.6f) << "the soap thins to 0.6, no further";
    EXPECT_EQ(g->bottomWaterHozes->tool_name, "water_tool");
    EXPECT_EQ(events().back(), (std::vector<std::string>{"LEVEL_1", "rollers", "Complete"}));
    // Done: the rollers ignore input and slide out.
    h.advance(1.1f);
    EXPECT_NEAR(r.left->localPosition().x, 8.79f, 1e-3f);
    EXPECT_NEAR(r.right->localPosition().x, -9.15f, 1e-3f);
}

// --- air pump --------------------------------------------------------------------------------

TEST_F(AutoWashFixture, FiveStrokesInflateTheTyreLevelTheCarAndCompleteThePump) {
    Engine& e = h.engine();
    g->carObj_forSuspension = e.createObject("body");
    // 356 is the same as -4 degrees, the tilt that the five strokes have to remove.
    g->carObj_forSuspension->setLocalEulerAngles({0, 0, 356});
    g->airPumpPipe = e.createObject("pipe");
    g->pump_bone_1 = e.createObject("bone1");
    g->pump_bone_2 = e.createObject("bone2");
    g->pump_handle = e.createRect("handle");
    g->pipeHandleBtn = e.createRect("handleBtn");
    auto* btn = g->pipeHandleBtn->addComponent<Button>();
    auto* btnImage = g->pipeHandleBtn->addComponent<Image>();
    // Hidden at first; turning the pipe towards the tyre must reveal it.
    g->pipeHandleBtn->setActive(false);
    g->pipeAttachBtn = e.createRect("attach");
    g->airPumpSound = e.createObject("pumpSound")->addComponent<AudioSource>();
    progessionItems row;
    row.progressionOBJ = e.createRect("row0");
    row.progressionOBJ->setActive(false);
    row.progressionFiller = bar;
    row.progressionTick = e.createRect("tick0");
    row.progressionTick->setActive(false);
    // The list receives a copy of the row, but both refer to the same objects. That is why the
    // checks at the end can read row directly.
    g->myLevelProgression = {row};

    g->btn_rotateTheAirPumpPipeTowardsTire();
    EXPECT_FALSE(g->pipeAttachBtn->activeSelf());
    h.advance(1.05f);
    EXPECT_TRUE(g->pipeHandleBtn->activeSelf());
    EXPECT_EQ(g->generalProgressFiller.get(), bar);
    EXPECT_FALSE(g->isTaskComplete_forUpdate);
    EXPECT_EQ(events().back(), (std::vector<std::string>{"LEVEL_1", "air_pump_tool", "PipeBtnClicked"}));

    for (int stroke = 1; stroke <= 5; ++stroke) {
        // The handler is called directly below, which bypasses the button's own gate, so the gate
        // has to be checked first.
        ASSERT_TRUE(btn->interactable) << stroke;
        g->pipeHandleBtnFun(btn);
        // Each stroke plays its own, higher note.
        EXPECT_EQ(g->airPumpSound->clip, stroke == 1 ? std::string("air_pump_stroke")
                                                     : "air_pump_stroke_" + std::to_string(stroke));
        EXPECT_FALSE(btn->interactable);
        EXPECT_FALSE(btnImage->raycastTarget) << "no second stroke while one runs";
        h.advance(0.75f);
        // The values are totals since the start, so an error in one stroke would show in the later
        // ones. After five strokes the scale is 1 + 5 * 0.154 = 1.77.
        EXPECT_NEAR(g->pump_bone_1->localScale().x, 1 + 0.154f * float(stroke), 1e-3f);
        EXPECT_NEAR(g->pump_bone_2->localPosition().y, 0.06472f * float(stroke), 1e-4f);
        EXPECT_NEAR(g->pump_bone_2->localPosition().x, -0.00308f * float(stroke), 1e-4f);
        // The fifth stroke is left out because the pump is then complete and the button must stay
        // locked.
        if (stroke < 5) {
            EXPECT_TRUE(btn->interactable && btnImage->raycastTarget) << stroke;
        }
    }
    // Five strokes level the car (4 degrees) and turn the hose by 10.
    const float tilt = std::fmod(g->carObj_forSuspension->localEulerAngles().z + 360, 360.0f);
    // A level car may read as a hair above 0 or, after wrapping, a hair below 360, so both ends
    // are accepted.
    EXPECT_TRUE(tilt < 0.01f || tilt > 359.99f) << tilt;
    EXPECT_NEAR(g->airPumpPipe->localEulerAngles().z, -45, 0.01f);
    EXPECT_FALSE(btn->interactable);
    // On completion the director lets go of the bar and zeroes its share, so the finished row is
    // no longer tied to the director's filling.
    EXPECT_FALSE(g->generalProgressFiller);
    EXPECT_EQ(g->diffValue, 0);
    EXPECT_TRUE(g->isTaskComplete_forUpdate);
    EXPECT_NEAR(bar->fillAmount, 1, 1e-3f) << "the bar shows full at the fifth stroke";
    EXPECT_FALSE(row.progressionOBJ->activeSelf());
    EXPECT_TRUE(row.progressionTick->activeSelf());
    EXPECT_EQ(events().back(), (std::vector<std::string>{"LEVEL_1", "air_pump_tool", "Complete"}));
    EXPECT_TRUE(g->isInvoking("removeTheAirPumpTool"));
}
