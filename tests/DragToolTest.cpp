// The drag tool through the headless harness: a small level with a director, a car body, three progress
// colliders and one tool whose tip sits 0.5 world units above its centre.
#include "director/GameController.h"
#include "platform/backend/headless/Harness.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "sound/GameSounds.h"
#include "tools/DragMyTool2D.h"
#include "tools/SmallEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace cw;

namespace {

constexpr Vec2 kTip{0, 0.5f}; // raycastPoint, local to the tool
constexpr float kScreenH = 1920;

struct Level {
    Harness h;
    GameController* gc = nullptr;
    GameObject* car = nullptr;
    std::vector<GameObject*> soap;
    GameObject* clones = nullptr;
    DragMyTool2D* tool = nullptr;

    static Harness::Options stepping(float fixedStep) {
        Harness::Options o;
        o.fixedStep = fixedStep;
        return o;
    }
    explicit Level(float fixedStep = 1.0f / 60.0f) : h(stepping(fixedStep)) {
        Engine& e = h.engine();
        sound::registerGameSounds(e);
        Engine::Batch batch(e);
        GameObject* dir = e.createObject("GameController");
        gc = dir->addComponent<GameController>();
        gc->deltaTime = 0.02f;
        gc->diffValue = 1.0f / 3.0f;

        car = e.createObject("carBody");
        car->setTag("carOBJ");
        car->addComponent<BoxCollider2D>()->size = {4, 3}; // x -2..2, y -1.5..1.5
        for (float x : {-1.0f, 0.0f, 1.0f}) {
            GameObject* s = e.createObject("soap");
            s->setTag("soapColliders");
            s->setLocalPosition({x, 0.5f, 0});
            s->addComponent<BoxCollider2D>()->size = {0.4f, 0.4f};
            soap.push_back(s);
        }
        // Raised and scaled so that keeping the world transform and zeroing local z both show.
        clones = e.createObject("clones");
        clones->setLocalPosition({0.3f, 0.2f, 5});
        clones->setLocalScale(2);

        GameObject* t = e.createObject("sponge");
        t->setLocalPosition({1.43f, -1.766f, 0});
        GameObject* tip = e.createObject("tip", t);
        tip->setLocalPosition(Vec3{kTip, 0});
        tool = t->addComponent<DragMyTool2D>();
        tool->tool_name = "sponge_tool";
        tool->gameController_OBJ = gc;
        tool->raycastPoint = tip;
        tool->clonesParentObj = clones;
        tool->prefabToInstantiate = [](Engine& en, GameObject* parent) {
            GameObject* o = en.createObject("foam", parent);
            o->setLocalScale({2, 4, 1});
            return o;
        };
        tool->isToolWorkingStart = true;
        for (auto* s : soap)
            tool->collidersOBJ.push_back(s);
    }
    ~Level() { dontDestroyCanvas::isAnyPanelOpen = false; }

    Vec2 toolPos() const { return tool->gameObject()->position().xy(); }
    void pressAtTool() {
        h.pointerDownWorld(toolPos());
        h.step();
    }
    // Moves the pointer so that the tip lands on `tipWorld`, one frame.
    void tipTo(Vec2 tipWorld) {
        h.pointerMoveWorld(tipWorld - kTip);
        h.step();
    }
    void release() {
        h.pointerUp(h.engine().input().pointerPosition());
        h.step();
    }
    void pointerAtHeight(float fraction) {
        h.pointerMove({540, fraction * kScreenH});
        h.step();
    }
    int stamps() const { return clones->childCount(); }
    int forcedReleases() const {
        int n = 0;
        for (auto& l : h.logLines())
            n += l.text == "On_Mouse_Up";
        return n;
    }
};

// --- input band and the forced release ------------------------------------------------------------

TEST(DragToolInput, PressAboveTheBandDoesNothingButOneForcedRelease) {
    Level lv;
    const Vec2 start = lv.toolPos();
    lv.h.pointerDown({540, 0.95f * kScreenH});
    lv.h.step(10);
    EXPECT_FALSE(lv.tool->isDragging);
    EXPECT_EQ(lv.toolPos(), start);
    EXPECT_EQ(lv.forcedReleases(), 1);
    EXPECT_TRUE(lv.h.services().pulses().empty());
}

TEST(DragToolInput, BandEdgesAreInclusiveAndTheLowerEdgeFollowsMinRestrictArea) {
    struct Case {
        float minRestrictArea;
        float pressAt; // fraction of the screen height
        bool takesInput;
    };
    const Case cases[] = {
        {0, 0.9f, true}, {0, 0.0f, true}, {0, 0.9005f, false}, {0.2f, 0.1f, false}, {0.2f, 0.2f, true},
    };
    for (const Case& c : cases) {
        Level lv;
        lv.tool->minRestrictArea = c.minRestrictArea;
        lv.h.pointerDown({540, c.pressAt * kScreenH});
        lv.h.step();
        EXPECT_EQ(lv.tool->isDragging, c.takesInput) << "min " << c.minRestrictArea << " at " << c.pressAt;
    }
}

TEST(DragToolInput, LeavingTheBandReleasesOnceAndTheToolWaitsForTheNextPress) {
    Level lv;
    lv.pressAtTool();
    lv.tipTo({-1.9f, -1.0f}); // over the car, away from the soap
    ASSERT_TRUE(lv.tool->isDragging);
    const size_t pulsesBefore = lv.h.services().pulses().size();
    ASSERT_GT(pulsesBefore, 0u);
    lv.h.clearLog();

    lv.pointerAtHeight(0.95f);
    lv.h.advance(0.5f);
    EXPECT_FALSE(lv.tool->isDragging);
    EXPECT_EQ(lv.forcedReleases(), 1);
    EXPECT_EQ(lv.h.services().pulses().size(), pulsesBefore); // the pulses stopped with the release

    // Back in the band with the pointer still held, over a soap collider: no move, no work.
    const Vec2 parked = lv.toolPos();
    const int stampsBefore = lv.stamps();
    lv.tipTo({0, 0.5f});
    lv.h.step(5);
    EXPECT_EQ(lv.toolPos(), parked);
    EXPECT_TRUE(lv.soap[1]->activeSelf());
    EXPECT_EQ(lv.gc->currentFillingAmount, 0);
    EXPECT_EQ(lv.stamps(), stampsBefore);

    // A new press picks it up again.
    lv.release();
    lv.pressAtTool();
    EXPECT_TRUE(lv.tool->isDragging);
}

TEST(DragToolInput, OpeningASidePanelReleasesOnceAndClosingItDoesNotResume) {
    Level lv;
    {
        Engine::Batch batch(lv.h.engine());
        lv.h.engine().createObject("canvas")->addComponent<dontDestroyCanvas>();
    }
    lv.pressAtTool();
    lv.h.clearLog();
    dontDestroyCanvas::isAnyPanelOpen = true;
    lv.h.step(5);
    EXPECT_FALSE(lv.tool->isDragging);
    EXPECT_EQ(lv.forcedReleases(), 1);

    dontDestroyCanvas::isAnyPanelOpen = false;
    const Vec2 parked = lv.toolPos();
    lv.tipTo({-1, -1});
    EXPECT_EQ(lv.toolPos(), parked);
}

TEST(DragToolInput, RestrictedDragMovementTakesNoInput) {
    Level lv;
    lv.gc->restrict2DDragMovement = true;
    const Vec2 start = lv.toolPos();
    lv.pressAtTool();
    lv.tipTo({-1, -1});
    EXPECT_FALSE(lv.tool->isDragging);
    EXPECT_EQ(lv.toolPos(), start);
    EXPECT_TRUE(lv.h.services().pulses().empty());
}

// --- movement and drag speed ----------------------------------------------------------------------

TEST(DragToolMove, SpeedIsLastFrameDistanceOverTheDirectorDivisor) {
    Level lv;
    lv.tool->dividedFactorForDraggingSpeed = 2;
    lv.gc->dragging_speed = 99;
    lv.pressAtTool();
    EXPECT_EQ(lv.gc->dragging_speed, 0); // lastPosition was just taken

    const Vec2 p0 = lv.toolPos();
    lv.h.pointerMoveWorld(p0 + Vec2{-0.3f, 0.4f});
    lv.h.step(); // speed reads the previous frame's move (none); the tool moves 0.5
    EXPECT_NEAR(lv.gc->dragging_speed, 0, 1e-4f);
    lv.h.step(); // now the 0.5 of the last frame: 0.5 / 0.02 / 2
    EXPECT_NEAR(lv.tool->draggingSpeed, 25, 0.05f);
    EXPECT_NEAR(lv.gc->dragging_speed, 12.5f, 0.05f);
    lv.h.step(); // stood still
    EXPECT_NEAR(lv.gc->dragging_speed, 0, 1e-4f);

    lv.release();
    lv.h.step(3);
    EXPECT_NEAR(lv.gc->dragging_speed, 0, 1e-4f); // keeps its last value once dragging stops
}

// The speed was the move of one frame over the divisor, so at 30 fps the same hand movement filled the
// bar twice as fast as at 60. Now it is the same at any frame rate, and at 60 fps what it always was.
TEST(DragToolMove, TheSameHandSpeedGivesTheSameSpeedAtAnyFrameRate) {
    for (float fps : {60.0f, 30.0f, 120.0f, 24.0f}) {
        SCOPED_TRACE(fps);
        Level lv(1.0f / fps);
        lv.pressAtTool();
        const Vec2 start = lv.toolPos();
        const float handSpeed = 1.5f; // world units per second
        for (int frame = 1; frame <= int(fps / 2); ++frame) {
            lv.h.pointerMoveWorld(start - Vec2{handSpeed * float(frame) / fps, 0});
            lv.h.step();
        }
        // 60 fps: 0.025 a frame over the divisor 0.02.
        EXPECT_NEAR(lv.gc->dragging_speed, 1.25f, 1e-3f);
    }
}

TEST(DragToolMove, ClampBoxOrXOnly) {
    struct Case {
        bool restrictY;
        Vec2 pointer;
        Vec3 expected;
    };
    const Vec3 start{1.43f, -1.766f, 0};
    const Case cases[] = {
        {false, {2.7f, 4.5f}, {2.2f, 2.0f, 0}},     // top-right corner of the box
        {false, {-2.7f, -4.5f}, {-2.2f, -3.3f, 0}}, // bottom-left
        {false, {0.5f, -1.0f}, {0.5f, -1.0f, 0}},   // inside: follows the pointer
        {true, {2.7f, 1.0f}, {2.7f, start.y, 0}},   // x only, and no clamping at all
    };
    for (const Case& c : cases) {
        Level lv;
        lv.tool->isRestrict_y_value = c.restrictY;
        // Keep the band: the pointer stays below 0.9 of the screen height (world y 4).
        lv.pressAtTool();
        lv.h.pointerMoveWorld({c.pointer.x, std::min(c.pointer.y, 3.9f)});
        lv.h.step();
        const Vec3 p = lv.tool->gameObject()->position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.pointer.x << "," << c.pointer.y;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.pointer.x << "," << c.pointer.y;
        EXPECT_NEAR(p.z, c.expected.z, 1e-6f);
    }
}

// --- contact ------------------------------------------------------------------------------------

TEST(DragToolContact, ProgressColliderSwitchesOffAndCountsOnce) {
    Level lv;
    lv.pressAtTool();
    for (float x : {-1.0f, 0.0f, 1.0f, 0.0f, -1.0f}) { // back over the same pieces at the end
        lv.tipTo({x, 0.5f});
        lv.h.step();
    }
    for (auto* s : lv.soap)
        EXPECT_FALSE(s->activeSelf());
    EXPECT_NEAR(lv.gc->currentFillingAmount, 1.0f, 1e-5f);
}

TEST(DragToolContact, OneStampPerContactFrameWithTheStampRecipe) {
    Level lv;
    lv.tool->prefabScale = 30;
    lv.pressAtTool(); // tip (1.43, -1.266) is on the car body
    ASSERT_EQ(lv.stamps(), 1);
    lv.h.step(3); // held still: a stamp every frame
    ASSERT_EQ(lv.stamps(), 4);
    // A frame with no game time shows the stamp as made, before its grow tween moves it.
    lv.h.setTimeScale(0);
    lv.h.step();
    lv.h.setTimeScale(1);
    ASSERT_EQ(lv.stamps(), 5);

    GameObject* s = lv.tool->instantiatedPrefab.get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->parent(), lv.clones);
    EXPECT_EQ(lv.tool->tempScale, Vec3(2, 4, 1));
    EXPECT_EQ(s->localPosition().z, 0);
    EXPECT_NEAR(s->localPosition().x, (1.43f - 0.3f) / 2, 1e-4f); // world x, y kept through the parent
    EXPECT_NEAR(s->localPosition().y, (-1.266f - 0.2f) / 2, 1e-4f);
    // Half the template scale, kept in world terms through the parent.
    EXPECT_NEAR(s->lossyScale().x, 1, 1e-4f);
    EXPECT_NEAR(s->lossyScale().y, 2, 1e-4f);

    // Whole degrees 0..358.
    bool differ = false;
    float first = lv.clones->child(0)->localEulerAngles().z;
    for (GameObject* c : lv.clones->children()) {
        float z = c->localEulerAngles().z;
        if (z > 359.5f) z -= 360; // a turn of 0 may read back as a hair under 360
        EXPECT_GE(z, -1e-3f);
        EXPECT_LE(z, 358.001f);
        EXPECT_NEAR(z, std::round(z), 2e-3f);
        differ = differ || std::fabs(z - first) > 0.5f;
    }
    EXPECT_TRUE(differ);

    lv.release();
    lv.h.advance(0.35f);
    EXPECT_FLOAT_EQ(s->localScale().x, 30);
    EXPECT_FLOAT_EQ(s->localScale().y, 30);
    EXPECT_FLOAT_EQ(s->localScale().z, 30);
}

TEST(DragToolContact, SprayGunStampsGrowFromZero) {
    Level lv;
    lv.tool->isSprayGun = true;
    lv.h.setTimeScale(0);
    lv.pressAtTool();
    lv.h.setTimeScale(1);
    GameObject* s = lv.tool->instantiatedPrefab.get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->localScale(), Vec3(0, 0, 0));
    EXPECT_TRUE(std::isfinite(s->localEulerAngles().z));
    lv.h.advance(0.15f);
    EXPECT_GT(s->localScale().x, 10);
    EXPECT_LT(s->localScale().x, 40);
    EXPECT_TRUE(std::isfinite(s->position().x));
}

TEST(DragToolContact, NoStampOffTheCarAndRemoveThisToolDataTakesThemAll) {
    Level lv;
    GameObject* extra = lv.h.engine().createObject("extra");
    lv.tool->thisToolData.push_back(extra);
    lv.pressAtTool();
    lv.tipTo({1.43f, -2.0f}); // below the car body
    lv.h.step(3);
    EXPECT_EQ(lv.stamps(), 1); // only the press frame's
    EXPECT_EQ(lv.tool->hit_1.get(), nullptr);

    Ref<GameObject> clones(lv.clones), extraRef(extra);
    lv.tool->removeThisToolData();
    lv.h.step();
    EXPECT_FALSE(clones);
    EXPECT_FALSE(extraRef);
    EXPECT_FALSE(lv.tool->clonesParentObj);
    EXPECT_TRUE(lv.tool->thisToolData.empty());
}

// Masking the working objects is a write to their sprites: it must reach a renderer that keeps them among
// the settled stamps of their parent (the foam base beside the foam stamps), or the parent draws unmasked.
TEST(DragToolContact, MaskingTheWorkingObjectsTellsTheRendererThatKeepsThem) {
    Level L;
    Engine& e = L.h.engine();
    GameObject* cover = e.createObject("foamCover");
    GameObject* base = e.createObject("foamBase", cover);
    auto* sprite = base->addComponent<SpriteRenderer>();
    base->seal(); // as the renderer seals the children it keeps
    L.tool->workingObjects = {Ref<SpriteRenderer>(sprite)};
    for (auto mask : {&DragMyTool2D::enableMaskForWorkingObjects, &DragMyTool2D::enableMaskForWorkingObjects_Fade}) {
        sprite->maskInteraction = MaskInteraction::None;
        const uint32_t was = cover->sealedVersion();
        (L.tool->*mask)();
        EXPECT_EQ(sprite->maskInteraction, MaskInteraction::VisibleOutside);
        EXPECT_NE(cover->sealedVersion(), was);
    }
}

TEST(DragToolContact, BuffToolWipesPaintAndLeavesAreKnockedOffOnce) {
    Level lv;
    Engine& e = lv.h.engine();
    GameObject* leavesParent = e.createObject("leavesParent");
    lv.gc->leavesOBJ_parent = leavesParent;
    lv.gc->diffValue = 0.25f;
    GameObject* paint;
    leafScript* leaf;
    {
        Engine::Batch batch(e);
        paint = e.createObject("paint");
        paint->setTag("paintingSpray");
        paint->setLocalPosition({-1.5f, -1.0f, 0});
        paint->addComponent<BoxCollider2D>()->size = {0.3f, 0.3f};
        GameObject* l = e.createObject("leaf");
        l->setTag("leaves");
        l->setLocalPosition({-0.5f, -1.0f, 0});
        l->addComponent<BoxCollider2D>()->size = {0.3f, 0.3f};
        auto* rb = l->addComponent<Rigidbody2D>();
        rb->freezePositionX = rb->freezePositionY = rb->freezeRotation = true;
        rb->gravityScale = 0;
        leaf = l->addComponent<leafScript>();
        leaf->gameController_OBJ = lv.gc;
        leaf->RB = rb;
        leaf->min_forceValue = 2;
        leaf->max_forceValue = 4;
        leaf->setEnabled(false);
    }
    lv.tool->isBuffTool = true;
    lv.pressAtTool();
    lv.tipTo({-1.5f, -1.0f});
    EXPECT_FALSE(paint->activeSelf());

    lv.tipTo({-0.5f, -1.0f});
    lv.h.step(3); // several contact frames
    EXPECT_TRUE(leaf->enabled());
    EXPECT_EQ(leaf->gameObject()->parent(), leavesParent);
    EXPECT_NEAR(lv.gc->currentFillingAmount, 0.25f, 1e-6f); // one step for the enabling only
    EXPECT_FALSE(leaf->RB->freezePositionX);
}

// --- feedback of a press --------------------------------------------------------------------------

TEST(DragToolFeedback, SoundAndHapticsFollowTheirSettings) {
    struct Case {
        int sound, haptics;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        Level lv;
        lv.h.prefs().setInt(keys::kSound, c.sound);
        lv.h.prefs().setInt(keys::kHaptics, c.haptics);
        GameObject* t = lv.tool->gameObject();
        auto addSound = [&](const char* clip) {
            auto* a = t->addComponent<AudioSource>();
            a->clip = clip;
            return a;
        };
        lv.tool->toolSound = addSound("sponge_scrub");
        lv.tool->toolSound_switch = addSound("toggle");
        lv.tool->toolSound_whenCollide = addSound("water_jet");
        lv.tool->toolParticles = t->addComponent<ParticleSystem>();
        lv.tool->toolParticles->playOnAwake = false;
        lv.tool->toolParticles->stop();
        lv.tool->playParticlesOnCollider = true;

        lv.pressAtTool(); // the tip is on the car body
        const double pressedAt = lv.h.engine().time().time;
        lv.h.advance(0.5f);
        const bool particles = lv.tool->toolParticles->isEmitting();
        const bool contactSound = lv.tool->toolSound_whenCollide->isPlaying();
        lv.release();
        lv.h.advance(1);

        const auto& plays = lv.h.engine().audio().plays();
        const std::string label =
            "sound " + std::to_string(c.sound) + " haptics " + std::to_string(c.haptics);
        if (c.sound == 0) {
            EXPECT_EQ(plays.size(), 3u) << label;
            EXPECT_TRUE(particles) << label;
            EXPECT_TRUE(contactSound) << label;
        } else {
            EXPECT_TRUE(plays.empty()) << label;
            EXPECT_FALSE(particles) << label; // contact does not start them with the sound off
        }
        const auto& pulses = lv.h.services().pulses();
        if (c.haptics == 0) {
            ASSERT_EQ(pulses.size(), 4u) << label; // 0, 0.15, 0.30, 0.45 s into the press
            EXPECT_NEAR(pulses[0].atGameTime, pressedAt, 1e-6) << label;
            for (size_t i = 0; i < pulses.size(); ++i) {
                EXPECT_EQ(pulses[i].milliseconds, 50);
                if (i) {
                    EXPECT_NEAR(pulses[i].atGameTime - pulses[i - 1].atGameTime, 0.15, 1.0 / 60 + 1e-6)
                        << label;
                }
            }
        } else {
            EXPECT_TRUE(pulses.empty()) << label;
        }
    }
}

TEST(DragToolFeedback, FadeSoundFadesInAndOutAndKeepsPlaying) {
    Level lv;
    auto* s = lv.tool->gameObject()->addComponent<AudioSource>();
    s->clip = "water_jet";
    s->loop = true;
    s->setVolume(0);
    lv.tool->toolSound = s;
    lv.tool->isSoundWithFadeEffect = true;
    lv.tool->fadeEffect_limit = 0.7f;
    lv.pressAtTool();
    lv.h.advance(0.6f);
    EXPECT_NEAR(s->volume(), 0.7f, 1e-4f);
    lv.release();
    lv.h.advance(0.6f);
    EXPECT_NEAR(s->volume(), 0, 1e-4f);
    EXPECT_TRUE(s->isPlaying());
}

// A task completing under a held pointer: the director restricts dragging every frame from then on.
// The loop used to stay at full volume (each restricted frame restarted its fade) and the contact splash
// kept emitting (only the no-contact steps stopped it).
TEST(DragToolFeedback, TaskCompletingMidDragFadesTheLoopOnceAndStopsTheSplash) {
    Level lv;
    auto* s = lv.tool->gameObject()->addComponent<AudioSource>();
    s->clip = "water_jet";
    s->loop = true;
    s->setVolume(0);
    lv.tool->toolSound = s;
    lv.tool->isSoundWithFadeEffect = true;
    lv.tool->fadeEffect_limit = 0.8f;
    auto* splash = lv.h.engine().createObject("splash")->addComponent<ParticleSystem>();
    lv.tool->waterHitParticle = {splash};
    lv.pressAtTool();
    lv.tipTo({0.5f, -1}); // on the car body, off the progress cells
    lv.h.advance(0.6f);
    ASSERT_NEAR(s->volume(), 0.8f, 1e-4f);
    ASSERT_TRUE(splash->emissionEnabled());

    lv.gc->restrict2DDragMovement = true; // the task completed; the pointer is still held
    lv.h.advance(0.6f);
    EXPECT_NEAR(s->volume(), 0, 1e-4f);
    EXPECT_FALSE(splash->emissionEnabled());
    EXPECT_FALSE(lv.tool->isDragging);
}

TEST(DragToolFeedback, PressReleaseStatesAndTheReleaseStateRunsOnWhileRestricted) {
    Level lv;
    auto* anim = lv.tool->gameObject()->addComponent<Animator>();
    auto clip = std::make_shared<AnimClip>();
    clip->length = 1;
    anim->addState({"press_anim", clip});
    anim->addState({"release_anim", clip});
    lv.tool->toolAnim = anim;
    lv.tool->isPressReleaseAnim = true;

    lv.pressAtTool();
    EXPECT_TRUE(anim->isInState("press_anim"));
    lv.release();
    EXPECT_TRUE(anim->isInState("release_anim"));
    // Between tasks the director restricts dragging and the tool ends its feedback every frame.
    lv.gc->restrict2DDragMovement = true;
    lv.h.advance(0.5f);
    EXPECT_TRUE(anim->isInState("release_anim"));
    EXPECT_GT(anim->normalizedTime(), 0.4f);
}

TEST(DragToolFeedback, SpinnerRampsTowardsSixtyWhilePressedAndOneWhenReleased) {
    Level lv;
    GameObject* wheel = lv.h.engine().createObject("wheel", lv.tool->gameObject());
    auto* spin = wheel->addComponent<carTyresRotate>();
    spin->carTyreSpeed = 1;
    lv.tool->rotatingobjsForTool = spin;
    lv.tool->rotatingobj_press_speed = 30; // per second
    lv.tool->rotatingobj_release_speed = 120;
    lv.pressAtTool();
    lv.h.advance(1);
    EXPECT_NEAR(spin->carTyreSpeed, 31, 1.0f);
    lv.h.advance(2);
    EXPECT_EQ(spin->carTyreSpeed, 60); // never overshoots
    lv.release();
    lv.h.advance(1);
    EXPECT_EQ(spin->carTyreSpeed, 1);
}

// --- operations around a task -------------------------------------------------------------------

TEST(DragToolTask, ProgressBarEventsCarryLevelAndToolName) {
    Level lv;
    lv.h.prefs().setInt(keys::kTopLevelNumber, 4);
    GameObject* bar = lv.h.engine().createObject("bar");
    GameObject* tick = lv.h.engine().createObject("tick");
    bar->setActive(false);
    tick->setActive(false);
    lv.tool->progressionObject = bar;
    lv.tool->taskCompletionTick = tick;
    AnalyticsManager::clearHistory();

    lv.tool->showProgressionbar();
    EXPECT_TRUE(bar->activeSelf());
    lv.tool->hideProgressionbar();
    EXPECT_FALSE(bar->activeSelf());
    EXPECT_TRUE(tick->activeSelf());

    const auto& events = AnalyticsManager::history();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, AnalyticsType::GameDataProduction);
    EXPECT_EQ(events[0].data, (std::vector<std::string>{"LEVEL_5", "sponge_tool", "Start"}));
    EXPECT_EQ(events[1].type, AnalyticsType::GameDataProduction);
    EXPECT_EQ(events[1].data, (std::vector<std::string>{"LEVEL_5", "sponge_tool", "Complete"}));
    EXPECT_EQ(lv.h.engine().routineCount(), 0u); // no persistent canvas: no timer-ad offer
}

TEST(DragToolTask, CompletionHelpersFadeAndSwitch) {
    Level lv;
    Engine& e = lv.h.engine();
    auto sprite = [&](float alpha) {
        auto* s = e.createObject("s")->addComponent<SpriteRenderer>();
        s->setAlpha(alpha);
        return s;
    };
    auto* work = sprite(0);
    auto* show = sprite(0);
    auto* hide = sprite(1);
    lv.tool->workingObjects = {work};
    lv.tool->spritesToShowOnCompletion = {show};
    lv.tool->spritesToHideOnCompletion = {hide};
    GameObject* on = e.createObject("on");
    GameObject* off = e.createObject("off");
    on->setActive(false);
    lv.tool->objectToActiveTrue = {on, nullptr};
    lv.tool->Objects_to_SetActiveFalse = {off};

    lv.tool->enableMaskForWorkingObjects_Fade();
    lv.tool->spritesToShowOnCompletion_Fun();
    lv.tool->spritesToHideOnCompletion_Fun();
    lv.tool->objectToActiveTrue_Fun();
    lv.tool->SetActiveFalse_ObjsAfterTaskComplete();
    lv.h.advance(1.05f);
    EXPECT_EQ(work->maskInteraction, MaskInteraction::VisibleOutside);
    EXPECT_FLOAT_EQ(work->alpha(), 1);
    EXPECT_FLOAT_EQ(show->alpha(), 1);
    EXPECT_FLOAT_EQ(hide->alpha(), 0);
    EXPECT_TRUE(on->activeSelf());
    EXPECT_FALSE(off->activeSelf());

    lv.tool->enableMaskForWorkingObjects_FadeOut();
    lv.h.advance(1.05f);
    EXPECT_FLOAT_EQ(work->alpha(), 0);
}

TEST(DragToolTask, PickingAJetReequipsEveryWaterGunBehindTheSlide) {
    Level lv;
    Engine& e = lv.h.engine();
    auto makeGun = [&](DragMyTool2D* gun) {
        for (int i = 0; i < 3; ++i) {
            auto* jet = e.createObject("jet", gun->gameObject())->addComponent<ParticleSystem>();
            jet->gameObject()->setActive(i == 0);
            gun->waterGunVariations.push_back(jet);
        }
    };
    DragMyTool2D* gun = lv.tool;
    DragMyTool2D* other = e.createObject("otherGun")->addComponent<DragMyTool2D>();
    other->gameController_OBJ = lv.gc;
    makeGun(gun);
    makeGun(other);
    lv.gc->waterTools = {gun, other};
    GameObject* buttons = e.createObject("buttons");
    std::vector<GameObject*> highlights;
    for (int i = 0; i < 3; ++i) {
        GameObject* b = e.createObject("water_variation_" + std::to_string(i + 1), buttons);
        highlights.push_back(e.createObject("highlight", b));
        highlights.back()->setActive(i == 0);
        gun->variationhighliters.push_back(highlights.back());
    }

    gun->WaterGunVariation_1(highlights[0]); // already chosen: nothing
    EXPECT_FALSE(lv.gc->restrict2DDragMovement);

    gun->WaterGunVariation_3(highlights[2]);
    for (DragMyTool2D* t : {gun, other}) {
        EXPECT_EQ(t->prefabScale, 80);
        EXPECT_EQ(t->toolParticles.get(), t->waterGunVariations[2].get());
        EXPECT_TRUE(t->waterGunVariations[2]->gameObject()->activeSelf());
    }
    EXPECT_FALSE(gun->waterGunVariations[0]->gameObject()->activeSelf());
    EXPECT_TRUE(highlights[2]->activeSelf());
    EXPECT_FALSE(highlights[0]->activeSelf());
    EXPECT_EQ(gun->waterVariation.get(), highlights[2]->parent());

    EXPECT_TRUE(lv.gc->restrict2DDragMovement);
    lv.h.advance(0.6f);
    EXPECT_NEAR(gun->gameObject()->localPosition().y, -1.766f, 1e-5f); // back from the right
    EXPECT_GT(gun->gameObject()->localPosition().x, 0);
    EXPECT_TRUE(lv.gc->restrict2DDragMovement);
    lv.h.advance(0.5f);
    EXPECT_NEAR(gun->gameObject()->localPosition().x, 0, 1e-5f);
    EXPECT_FALSE(lv.gc->restrict2DDragMovement);
}

TEST(DragToolTask, VariationsPanelTakesTheBottomFifthOnlyWhileUp) {
    Level lv;
    GameObject* panel = lv.h.engine().createRect("variations");
    panel->setAnchoredPosition(Vec2{0, -900});
    lv.tool->IsToolWithVariations = true;
    lv.tool->VariationsPanel_WaterGun = panel;
    lv.tool->show_waterVariationsPanel();
    lv.h.advance(1.05f);
    EXPECT_FLOAT_EQ(panel->anchoredPosition().y, -441);
    EXPECT_FLOAT_EQ(lv.tool->minRestrictArea, 0.2f);

    lv.pressAtTool(); // the press hides it
    EXPECT_FLOAT_EQ(lv.tool->minRestrictArea, 0);
    lv.release(); // and the release shows it again
    EXPECT_FLOAT_EQ(lv.tool->minRestrictArea, 0.2f);
}

// --- tap mode and the heat-gun finish -------------------------------------------------------------

TEST(DragToolHammer, FirstBlowBreaksTheFirstPieceWhereTheHammerStandsThenTapsFlyAndBreak) {
    Level lv;
    Engine& e = lv.h.engine();
    DragMyTool2D& hammer = *lv.tool;
    hammer.is_hammer_tool = true;
    hammer.isTapEnabled = true;
    lv.gc->diffValue = -1;
    GameObject* canvasObj = e.createObject("canvasObj");
    lv.gc->canvasObj = canvasObj;
    GameObject* firstPiece = e.createObject("firstPiece");
    lv.gc->hammerFirstBreakPiece = firstPiece;
    hammer.prefab_hammerBreakParticles = [](Engine& en, GameObject* parent) {
        return en.createObject("burst", parent);
    };
    hammer.crackPrefab = [](Engine& en, GameObject* parent) { return en.createObject("crack", parent); };
    GameObject* glass = e.createObject("glass");
    glass->setTag("glassPiece");
    glass->setLocalPosition({-2.4f, 3, 0});
    glass->addComponent<BoxCollider2D>()->size = {0.4f, 0.4f};

    const Vec3 start = hammer.gameObject()->position();
    Ref<GameObject> firstRef(firstPiece);
    lv.h.tap(lv.h.worldToScreen({-2.4f, -4.5f})); // empty space, far from the hammer
    lv.h.advance(0.3f);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(hammer.gameObject()->position(), start);
    EXPECT_NEAR(lv.gc->currentFillingAmount, 0.0588235f, 1e-6f);
    EXPECT_EQ(canvasObj->childCount(), 1);
    EXPECT_TRUE(lv.gc->isFirstHammerHitDone);
    EXPECT_TRUE(hammer.isTapEnabled);

    // Later blows fly to the tap point; an intact piece cracks or breaks, a cracked one always breaks.
    Ref<GameObject> glassRef(glass);
    int taps = 0;
    while (glassRef && taps < 2) {
        lv.h.tap(lv.h.worldToScreen({-2.4f, 3}));
        lv.h.advance(0.4f);
        ++taps;
    }
    EXPECT_FALSE(glassRef);
    EXPECT_NEAR(hammer.gameObject()->position().x, -2.4f, 1e-3f);
    EXPECT_NEAR(lv.gc->currentFillingAmount, 2 * 0.0588235f, 1e-6f);
    EXPECT_EQ(canvasObj->childCount(), 2);
}

TEST(DragToolHammer, HeatGunFinishClosesTheDentAndHidesTheBones) {
    Level lv;
    Engine& e = lv.h.engine();
    GameObject* bones[4];
    for (auto*& b : bones)
        b = e.createObject("bone");
    lv.tool->hole_bone_1 = bones[0];
    lv.tool->hole_bone_2 = bones[1];
    lv.tool->hole_bone_3 = bones[2];
    lv.tool->hole_bone_4 = bones[3];
    lv.tool->heatGunProcessDone();
    lv.h.advance(0.45f);
    for (auto* b : bones)
        EXPECT_TRUE(b->activeSelf());
    lv.h.advance(0.1f);
    EXPECT_NEAR(deltaAngle(bones[2]->localEulerAngles().z, 141), 0, 1e-3f); // the later tween wins
    EXPECT_NEAR(deltaAngle(bones[0]->localEulerAngles().z, -37), 0, 1e-3f);
    EXPECT_NEAR(deltaAngle(bones[1]->localEulerAngles().z, -40), 0, 1e-3f);
    for (auto* b : bones)
        EXPECT_FALSE(b->activeSelf());
}

} // namespace
