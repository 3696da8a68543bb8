// The small scene effects: spinner, hammer burst, leaf, animation events receiver, background sound marker.
#include "tools/SmallEffects.h"
#include "director/GameController.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "shell/SavedState.h"
#include "sound/GameSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cw;

namespace {

// Gives the local z angle in degrees. Callers compare it through deltaAngle, so a turn of -90
// matches however the engine wraps the angle it reports.
float zOf(const GameObject* o) {
    return o->localEulerAngles().z;
}

// Each row runs ten frames: speed 2 gives 2 x 1.5 = 3 degrees a frame, so 30, and -6 gives -9 a
// frame, so -90. The 0.01 time scale must still give 30, and the last row shows that a speed of 50
// does nothing while isCarMove is false.
TEST(Spinner, TurnsOneAndAHalfTimesItsSpeedPerFrameOnlyWhileTheCarMoves) {
    struct Case {
        bool isCarMove;
        float speed;
        float timeScale; // the turn is per frame, whatever the frame time
        float expectedAfterTenFrames;
    };
    const Case cases[] = {
        {true, 2, 1, 30},
        {true, 2, 0.01f, 30},
        {true, -6, 1, -90},
        {false, 50, 1, 0},
    };
    for (const Case& c : cases) {
        Harness h;
        auto* spin = h.engine().createObject("wheel")->addComponent<carTyresRotate>();
        spin->isCarMove = c.isCarMove;
        spin->carTyreSpeed = c.speed;
        h.setTimeScale(c.timeScale);
        h.step(10);
        EXPECT_NEAR(deltaAngle(zOf(spin->gameObject()), c.expectedAfterTenFrames), 0, 1e-3f)
            << c.isCarMove << " " << c.speed << " " << c.timeScale;
    }
}

// Speed 10 turns the wheel 15 degrees a frame, so three frames leave it at 45. Disabling must
// bring that back to 0 in ZevOzad_Level7 and leave it at 45 in the other scene.
TEST(Spinner, DisablingSnapsUprightOnlyInLevel7AndKeepsItsSpeed) {
    for (const char* scene : {"ZevOzad_Level7", "ZevOzad_Level2"}) {
        Harness h;
        carTyresRotate* spin = nullptr;
        // The builder runs inside loadSceneNow and fills spin through the captured reference, so
        // spin is null until the load below has succeeded.
        h.engine().scenes().registerScene(scene, [&spin](Engine& e) {
            spin = e.createObject("wheel")->addComponent<carTyresRotate>();
            spin->isCarMove = true;
            spin->carTyreSpeed = 10;
        });
        ASSERT_TRUE(h.engine().scenes().loadSceneNow(scene));
        h.step(3);
        spin->setEnabled(false);
        const float expected = std::string(scene) == "ZevOzad_Level7" ? 0.0f : 45.0f;
        EXPECT_NEAR(deltaAngle(spin->gameObject()->eulerAngles().z, expected), 0, 1e-3f) << scene;

        spin->setEnabled(true); // resumes at the speed it kept
        h.step();
        // One more frame adds 15 degrees to wherever the disabling left the wheel: 0 becomes 15 in
        // Level7, 45 becomes 60 in Level2.
        EXPECT_NEAR(deltaAngle(spin->gameObject()->eulerAngles().z, expected + 15), 0, 1e-3f) << scene;
    }
}

// The run with zero pieces checks that an empty list neither breaks the burst nor stops it from
// removing itself.
TEST(HammerBurst, ThrowsEveryPieceAndDestroysItselfAfterThreeSeconds) {
    for (int pieceCount : {3, 0}) {
        Harness h;
        Engine& e = h.engine();
        hammerBreakParticles* burst;
        std::vector<Ref<Rigidbody2D>> pieces;
        {
            // The burst component is added before its list is filled, and the velocities are
            // checked right after this scope with no step between. The throw therefore has to wait
            // for the batch to close, when every piece is in the list.
            Engine::Batch batch(e);
            GameObject* o = e.createObject("burst");
            burst = o->addComponent<hammerBreakParticles>();
            for (int i = 0; i < pieceCount; ++i) {
                auto* rb = e.createObject("piece", o)->addComponent<Rigidbody2D>();
                pieces.push_back(rb);
                burst->pieces.push_back(rb);
            }
        }
        for (auto& p : pieces) { // impulse (x, y), x in [-0.6, 0.6], y in [0, 1], mass 1
            EXPECT_LE(std::fabs(p->velocity.x), 0.6f);
            EXPECT_GE(p->velocity.y, 0);
            EXPECT_LE(p->velocity.y, 1);
            EXPECT_NE(p->velocity.x, 0);
        }
        // The two advances bracket the three seconds, at 2.9 and 3.05. The burst is watched
        // through a Ref, which turns false once the object is gone; the raw burst pointer must not
        // be used after that. The pieces are its children and go with it.
        Ref<GameObject> obj(burst->gameObject());
        h.advance(2.9f);
        EXPECT_TRUE(obj) << pieceCount;
        h.advance(0.15f);
        EXPECT_FALSE(obj) << pieceCount;
        for (auto& p : pieces)
            EXPECT_FALSE(p);
    }
}

// A leaf at rest at (1, 2), wired to a director and a parent for loose leaves. The pointers are
// borrowed from the engine inside h, so they are valid only while their objects live.
struct LeafScene {
    Harness h;
    GameController* gc = nullptr;
    GameObject* parent = nullptr;
    leafScript* leaf = nullptr;

    LeafScene() {
        Engine& e = h.engine();
        Engine::Batch batch(e);
        gc = e.createObject("GameController")->addComponent<GameController>();
        parent = e.createObject("leavesParent");
        gc->leavesOBJ_parent = parent;
        gc->diffValue = 0.5f;
        GameObject* l = e.createObject("leaf");
        l->setLocalPosition({1, 2, 0});
        auto* rb = l->addComponent<Rigidbody2D>();
        // Frozen on both axes and in rotation, without gravity, the leaf stays put until
        // OnEnable_Fun releases it.
        rb->freezePositionX = rb->freezePositionY = rb->freezeRotation = true;
        rb->gravityScale = 0;
        leaf = l->addComponent<leafScript>();
        leaf->gameController_OBJ = gc;
        leaf->RB = rb;
        leaf->minValue = 0.01f;
        leaf->maxValue = 0.02f;
        leaf->min_forceValue = 2;
        leaf->max_forceValue = 4;
        // Disabling it inside the batch keeps the set-up from counting as an enabling; the first
        // test relies on the filling starting at 0.
        leaf->setEnabled(false); // the drag tool enables it on contact
    }
};

// Only a change from disabled to enabled adds diffValue: 0.5 after the first, still 0.5 after the
// two repeats, 1.0 after switching off and on.
TEST(Leaf, AddsOneStepPerEnablingOnly) {
    LeafScene s;
    s.leaf->setEnabled(true);
    EXPECT_FLOAT_EQ(s.gc->currentFillingAmount, 0.5f);
    s.leaf->setEnabled(true); // already enabled
    s.leaf->OnEnable_Fun();   // a repeated contact only throws it again
    EXPECT_FLOAT_EQ(s.gc->currentFillingAmount, 0.5f);
    s.leaf->setEnabled(false);
    s.leaf->setEnabled(true);
    EXPECT_FLOAT_EQ(s.gc->currentFillingAmount, 1.0f);

    // With diffValue at -1 the filling goes up by 1, from 1.0 to 2.0, and not down.
    s.gc->diffValue = -1; // the call's own amount
    s.leaf->setEnabled(false);
    s.leaf->setEnabled(true);
    EXPECT_FLOAT_EQ(s.gc->currentFillingAmount, 2.0f);
}

// The throw is random, so it is repeated and checked against its limits instead of exact values.
TEST(Leaf, KnockOffFreesItUnderTheLeavesParentWithDragTorqueAndThrow) {
    LeafScene s;
    Rigidbody2D& rb = *s.leaf->RB;
    bool anyThrow = false;
    for (int i = 0; i < 8; ++i) {
        // Cleared so that each throw is measured alone; added-up throws could leave the limits
        // below.
        rb.velocity = {};
        s.leaf->OnEnable_Fun();
        EXPECT_GE(rb.linearDrag, 20);
        EXPECT_LE(rb.linearDrag, 29);
        EXPECT_EQ(rb.linearDrag, std::round(rb.linearDrag));
        // (a x s, r x s): a whole in -5..4, r in [-0.5, 5], s whole in 2..3.
        EXPECT_EQ(rb.velocity.x, std::round(rb.velocity.x));
        // The limits are the extreme products: -5 x 3 = -15 and 4 x 3 = 12 across, -0.5 x 3 = -1.5
        // and 5 x 3 = 15 up.
        EXPECT_GE(rb.velocity.x, -15);
        EXPECT_LE(rb.velocity.x, 12);
        EXPECT_GE(rb.velocity.y, -1.5f);
        EXPECT_LE(rb.velocity.y, 15);
        // A single throw may have x = 0, so only one of the eight has to move sideways.
        anyThrow = anyThrow || rb.velocity.x != 0;
    }
    EXPECT_TRUE(anyThrow);
    EXPECT_FALSE(rb.freezePositionX || rb.freezePositionY || rb.freezeRotation);
    EXPECT_EQ(rb.gameObject()->parent(), s.parent);
    EXPECT_NEAR(rb.gameObject()->position().x, 1, 1e-5f); // re-parented in place
    EXPECT_NEAR(rb.gameObject()->position().y, 2, 1e-5f);

    rb.angularVelocity = 0;
    s.h.step(); // the torque is a continuous force: it turns the leaf during the physics step
    EXPECT_GT(rb.angularVelocity, 0);

    // Taken before the destruction, because rb refers to a component of this object and must not
    // be touched after the step.
    Ref<GameObject> obj(rb.gameObject());
    EXPECT_TRUE(s.leaf->callByName("destroyIt")); // from an animation event
    s.h.step();
    EXPECT_FALSE(obj);
}

// Both settings are stored inverted: 0 means on and 1 means off. Case{0, 1, 1, 0} is sound on and
// haptics off, so one play and no pulse.
TEST(AnimationEvents, VibrateAndStarsFollowTheirSettings) {
    struct Case {
        int sound, haptics;
        size_t plays, pulses;
    };
    for (const Case c : {Case{0, 0, 1, 1}, Case{1, 0, 0, 1}, Case{0, 1, 1, 0}, Case{1, 1, 0, 0}}) {
        Harness h;
        sound::registerGameSounds(h.engine());
        h.prefs().setInt(keys::kSound, c.sound);
        h.prefs().setInt(keys::kHaptics, c.haptics);
        GameObject* o = h.engine().createObject("stars");
        auto* events = o->addComponent<AnimationEventsScript>();
        events->starsSound = o->addComponent<AudioSource>();
        events->starsSound->clip = "reward";
        EXPECT_TRUE(events->callByName("startVibrate"));
        EXPECT_EQ(h.engine().audio().plays().size(), c.plays) << c.sound << c.haptics;
        // An ASSERT, because the first pulse is read below and a missing one would be an
        // out-of-range access.
        ASSERT_EQ(h.services().pulses().size(), c.pulses) << c.sound << c.haptics;
        if (c.pulses) {
            EXPECT_EQ(h.services().pulses()[0].milliseconds, 50);
        }
    }
}

// With gameController_OBJ unset the calls must still be found by name and return quietly. Once it
// is set, the same event brings up the hidden button.
TEST(AnimationEvents, DirectorCallsAreSkippedWithoutADirector) {
    Harness h;
    Engine& e = h.engine();
    auto* events = e.createObject("events")->addComponent<AnimationEventsScript>();
    EXPECT_TRUE(events->callByName("showWashItBtn"));
    EXPECT_TRUE(events->callByName("shakeTheScreen"));

    GameController* gc = e.createObject("GameController")->addComponent<GameController>();
    GameObject* washIt = e.createObject("washItBtn");
    washIt->setActive(false);
    gc->washItBtn = washIt;
    events->gameController_OBJ = gc;
    events->callByName("showWashItBtn");
    EXPECT_TRUE(washIt->activeSelf());
}

// Creating a second marker must not take the instance over from the first.
TEST(BackgroundSound, TheFirstOneCreatedStaysTheInstance) {
    Harness h;
    auto* first = h.engine().createObject("bg1")->addComponent<BGSoundScript>();
    h.engine().createObject("bg2")->addComponent<BGSoundScript>();
    EXPECT_EQ(BGSoundScript::instance.get(), first);
}

} // namespace
