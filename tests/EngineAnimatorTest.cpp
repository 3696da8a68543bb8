// Animator: playing states, events into behaviours, rebind, disabled freezing, the "speedMultiplier"
// parameter and the normalised time whose whole part counts loops.
#include "EngineTesting.h"

#include "platform/Animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using cw::Animator;
using cw::AnimClip;
using cw::AnimProperty;
using cw::Curve;
using cw::GameObject;
using cwtest::CallLog;
using cwtest::Probe;

// "Idle" (entry, nothing animated), "Move" (1 s loop: x 0 -> 10, the arm turns 0 -> 90 degrees, an event
// "hit" at 0.5 s, speed from "speedMultiplier") and "Intro" (1 s, once, x 0 -> -4, then "Idle").
class EngineAnimator : public ::testing::Test {
protected:
    // The batch holds back waking until this scope ends, so the animator wakes with its states,
    // entry state and parameter in place. Added to an active object outside a batch, it would wake
    // inside addComponent, before any of them is set.
    void SetUp() override {
        cw::Engine::Batch batch(e);
        door = e.createObject("door");
        // x = 3 is the value that rebind must bring back and that "Idle" must leave alone.
        door->setLocalPosition({3, 0, 0});
        arm = e.createObject("arm", door);
        receiver = door->addComponent<Probe>(log, "door");
        receiver->exposeCall("hit", [this] { ++hits; });

        auto move = std::make_shared<AnimClip>();
        move->loop = true;
        // An empty path is the animator's own object; "arm" on the next track is a child found by
        // path. Keys are time, then value.
        move->tracks.push_back({"", AnimProperty::LocalX, Curve::linear({{0, 0}, {1, 10}})});
        move->tracks.push_back({"arm", AnimProperty::EulerZ, Curve::linear({{0, 0}, {1, 90}})});
        move->events.push_back({0.5f, "hit"});
        auto intro = std::make_shared<AnimClip>();
        intro->tracks.push_back({"", AnimProperty::LocalX, Curve::linear({{0, 0}, {1, -4}})});

        anim = door->addComponent<Animator>();
        anim->addState({"Idle", std::make_shared<AnimClip>(), 1, "", ""});
        anim->addState({"Move", move, 1, "speedMultiplier", ""});
        anim->addState({"Intro", intro, 1, "", "Idle"});
        anim->entryState = "Idle";
        // Set before the animator first runs, so 1 is also the default that rebind returns to.
        anim->parameters["speedMultiplier"] = 1;
    }
    // Turns seconds into whole frames at 60 a second. Adding 0.5 rounds to the nearest frame, so a
    // product just under a whole number loses none: 0.25 s gives int(15.5) = 15 steps.
    void seconds(float s) { h.step(int(s * 60 + 0.5f)); }
    float x() const { return door->localPosition().x; }

    // Declared before the harness, so it is destroyed after it; the probes hold a reference to it.
    CallLog log;
    cw::Harness h;
    cw::Engine& e = h.engine();
    GameObject* door = nullptr;
    GameObject* arm = nullptr;
    Probe* receiver = nullptr;
    Animator* anim = nullptr;
    int hits = 0;
};

TEST_F(EngineAnimator, PlayingAStateAnimatesItsTracksFromTheStart) {
    seconds(0.5f);
    EXPECT_EQ("Idle", anim->currentState());
    EXPECT_EQ(3, x()) << "the entry state animates nothing";
    anim->play("Move");
    EXPECT_EQ(0, x()) << "the pose at the start is applied at once";
    seconds(0.25f);
    EXPECT_NEAR(2.5f, x(), 1e-3f);
    EXPECT_NEAR(22.5f, arm->localEulerAngles().z, 1e-2f) << "tracks reach children by path";
    // The second argument starts the clip partway: halfway along 0 -> 10 is 5, with no step
    // needed.
    anim->play("Move", 0.5f);
    EXPECT_NEAR(5, x(), 1e-3f);

    // An unknown name is logged and leaves the current state playing.
    anim->play("Nope");
    EXPECT_TRUE(h.logContains("\"Nope\""));
    EXPECT_EQ("Move", anim->currentState());
}

TEST_F(EngineAnimator, EventsCallBehavioursByNameEveryLoop) {
    Probe* second = door->addComponent<Probe>(log, "second");
    int secondHits = 0;
    second->exposeCall("hit", [&] { ++secondHits; });
    anim->play("Move");
    // 27 frames stop at 0.45 s, short of the event at 0.5; the next 6 reach 0.55 and cross it
    // once.
    seconds(0.45f);
    EXPECT_EQ(0, hits);
    seconds(0.1f);
    EXPECT_EQ(1, hits);
    EXPECT_EQ(1, secondHits) << "every behaviour of the object that has the name";
    // From 0.55 s to 2.55 s the loop passes 1.5 and 2.5, which adds two calls.
    seconds(2);
    EXPECT_EQ(3, hits);

    // Index 1 is "Move", by the order of the addState calls in SetUp. No behaviour exposes
    // "unheard", so the event must end in the log.
    anim->states[1].clip = [] {
        auto c = std::make_shared<AnimClip>();
        c->loop = true;
        c->events.push_back({0.1f, "unheard"});
        return c;
    }();
    anim->play("Move");
    seconds(0.2f);
    EXPECT_TRUE(h.logContains("unheard"));
}

TEST_F(EngineAnimator, SpeedMultiplierScalesPlayback) {
    anim->play("Move");
    anim->setFloat("speedMultiplier", 2);
    // 0.25 s at double speed is 0.5 s of the clip, hence x = 5. A multiplier of 0 then holds that
    // pose and time.
    seconds(0.25f);
    EXPECT_NEAR(5, x(), 1e-3f);
    anim->setFloat("speedMultiplier", 0);
    seconds(1);
    EXPECT_NEAR(5, x(), 1e-3f);
    EXPECT_NEAR(0.5f, anim->normalizedTime(), 1e-4f);
}

TEST_F(EngineAnimator, NormalisedTimeWholePartCountsLoops) {
    anim->play("Move");
    seconds(2.25f);
    EXPECT_NEAR(2.25f, anim->normalizedTime(), 1e-3f);
    EXPECT_EQ(2, int(std::floor(anim->normalizedTime())));
    EXPECT_NEAR(2.5f, x(), 1e-2f) << "the pose is the fraction's";

    // A new state counts from 0 again; time carried over from "Move" would read 2.75 here.
    anim->play("Intro");
    seconds(0.5f);
    EXPECT_NEAR(0.5f, anim->normalizedTime(), 1e-3f);
}

// The position within the cycle: a loop wraps, a one-shot clip reads 1 at its end (a completion read as
// "past 0.98" must see it) instead of wrapping back to 0.
TEST_F(EngineAnimator, CycleTimeWrapsLoopsAndHoldsAOneShotsEnd) {
    anim->play("Move");
    seconds(2.25f);
    EXPECT_NEAR(0.25f, anim->cycleTime(), 1e-3f);

    auto once = std::make_shared<AnimClip>();
    once->tracks.push_back({"arm", AnimProperty::EulerZ, Curve::linear({{0, 0}, {1, 30}})});
    anim->addState({"Once", once, 1, "", ""});
    anim->play("Once");
    seconds(0.5f);
    EXPECT_NEAR(0.5f, anim->cycleTime(), 1e-3f);
    // 1.5 s in all on a 1 s clip: the time stops at 1 and does not run on to 1.5.
    seconds(1);
    EXPECT_FLOAT_EQ(1.0f, anim->normalizedTime());
    EXPECT_FLOAT_EQ(1.0f, anim->cycleTime()) << "the end of a one-shot clip is seen, not wrapped to 0";
}

TEST_F(EngineAnimator, OneShotStateMovesOnToItsNextState) {
    anim->play("Intro");
    seconds(0.5f);
    EXPECT_NEAR(-2, x(), 1e-3f);
    // 1.1 s in all passes the clip's end. "Idle" has no tracks, so nothing moves x away from -4.
    seconds(0.6f);
    EXPECT_EQ("Idle", anim->currentState());
    EXPECT_NEAR(-4, x(), 1e-3f) << "the last pose stays";
}

TEST_F(EngineAnimator, DisabledAnimatorFreezes) {
    anim->play("Move");
    seconds(0.25f);
    anim->setEnabled(false);
    seconds(1);
    EXPECT_NEAR(2.5f, x(), 1e-3f);
    EXPECT_NEAR(0.25f, anim->normalizedTime(), 1e-3f);
    // The object goes inactive before the animator is enabled again, so no frame runs in between
    // and the time stays at 0.25.
    door->setActive(false);
    anim->setEnabled(true);
    seconds(1);
    EXPECT_NEAR(0.25f, anim->normalizedTime(), 1e-3f) << "an inactive object freezes it too";
    door->setActive(true);
    // Playback resumes where it froze: 0.25 + 0.25 = 0.5 of the clip, so x = 5. A restart would
    // give 2.5.
    seconds(0.25f);
    EXPECT_NEAR(5, x(), 1e-3f);
}

TEST_F(EngineAnimator, RebindRestoresDefaultsAndTheEntryState) {
    anim->play("Move");
    anim->setFloat("speedMultiplier", 3);
    seconds(0.1f);
    ASSERT_NE(3, x());
    // Takes effect within the call, with no step: the pose of the object and its child, the state,
    // its time and the parameter.
    anim->rebind();
    EXPECT_EQ(3, x()) << "the value before the animator first ran";
    EXPECT_EQ(0, arm->localEulerAngles().z);
    EXPECT_EQ("Idle", anim->currentState());
    EXPECT_EQ(0, anim->normalizedTime());
    EXPECT_EQ(1, anim->getFloat("speedMultiplier"));
    seconds(0.5f);
    EXPECT_EQ(3, x());
}

// Animators could only run on game time, so an animation that must play through an ad break (time
// scale 0.01) took a hundred times as long.
TEST_F(EngineAnimator, RunsOnGameTimeOrOnRealTimeWhenAsked) {
    anim->play("Move");
    h.setTimeScale(0.5f);
    // 0.5 s of frames at half scale is 0.25 s of game time. That stops short of the event, so the
    // one hit counted below belongs to the second run.
    seconds(0.5f);
    EXPECT_NEAR(2.5f, x(), 1e-3f);
    anim->play("Move");
    anim->unscaledTime = true;
    h.setTimeScale(0.01f);
    // On game time this would be only 0.0055 s of the clip, far from the event at 0.5.
    seconds(0.55f);
    EXPECT_EQ(1, hits) << "its events come on real time too";
    EXPECT_NEAR(5.5f, x(), 1e-3f);
}

} // namespace
