// Tweens: loops (restart, yoyo, for ever), delays, eases (the OutQuad default, curves), kill per target
// with and without completing, scaled and unscaled time, dead targets, and scene-authored animations.
#include "EngineTesting.h"

#include "platform/tween/TweenAnimation.h"
#include "platform/tween/Tweens.h"

#include <gtest/gtest.h>

namespace {

using cw::Ease;
using cw::GameObject;
using cw::LoopType;
using cw::TweenHandle;
namespace tween = cw::tween;

// Runs tweens frame by frame and checks where their values stand, when they complete and how they
// end when killed or when their target goes. Most tests animate a plain float through a getter and
// a setter with a linear ease, so the value equals the share of the duration that has passed.
// Completion callbacks bump counters, which shows both a missing and a doubled call. A last group
// drives animation components by id, whose settings count only if made before the component wakes.
constexpr int kFps = 60;

class EngineTween : public ::testing::Test {
protected:
    // A float on `o`, tweened from 0 to 1 over one second with a linear ease.
    TweenHandle tweenValue(GameObject* target, float to = 1, float duration = 1) {
        // The getter and setter use the fixture's v whatever the target is. The target decides
        // which object the tween belongs to, and so what kills it.
        return tween::value(
                   target, [this] { return v; }, [this](float x) { v = x; }, to, duration)
            .ease(Ease::Linear)
            .onComplete([this] { ++completions; });
    }
    // Rounds to the nearest whole frame: 0.25 s is 15 frames, 0.55 s is 33.
    void seconds(float s) { h.step(int(s * kFps + 0.5f)); }

    cw::Harness h;
    cw::Engine& e = h.engine();
    // Initialisers run in order of declaration, so e is already bound when this object is made.
    GameObject* o = e.createObject("o");
    float v = 0;
    int completions = 0;
};

struct LoopCase {
    const char* what;
    int loops;
    LoopType type;
    // Not read for the single-loop case, which is over by then.
    float atOneAndAHalf; // value 1.5 s in
    // A yoyo with an even number of loops ends at the start value, with an odd number at the
    // target value.
    float end;
};

class EngineTweenLoops : public EngineTween, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(EngineTweenLoops, EndWhereTheLoopCountAndTypeSay) {
    const LoopCase& k = GetParam();
    TweenHandle t = tweenValue(o).loops(k.loops, k.type);
    // Each loop lasts one second, so three loops are 180 frames.
    const int frames = k.loops * kFps;
    if (k.loops > 1) {
        h.step(kFps * 3 / 2);
        EXPECT_NEAR(k.atOneAndAHalf, v, 1e-4f);
        // Stops one frame short of the end. For three loops that is 90 frames, then 89, leaving
        // the last one for the check that completion is not early.
        h.step(frames - 1 - kFps * 3 / 2);
    } else {
        h.step(frames - 1);
    }
    EXPECT_EQ(0, completions) << "not done before all loops ran";
    h.step();
    EXPECT_EQ(1, completions);
    EXPECT_FLOAT_EQ(k.end, v);
    EXPECT_FALSE(t.active());
    // Goes on after the end to show that the callback does not come a second time.
    seconds(2);
    EXPECT_EQ(1, completions);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineTweenLoops,
                         ::testing::Values(LoopCase{"once", 1, LoopType::Restart, 1, 1},
                                           LoopCase{"twoRestart", 2, LoopType::Restart, 0.5f, 1},
                                           LoopCase{"twoYoyoIsThereAndBack", 2, LoopType::Yoyo, 0.5f, 0},
                                           LoopCase{"threeYoyo", 3, LoopType::Yoyo, 0.5f, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(EngineTween, InfiniteYoyoRunsForEver) {
    // A count of -1 means no end.
    TweenHandle t = tweenValue(o).loops(-1, LoopType::Yoyo);
    seconds(10.25f);
    // Ten whole loops are done and the eleventh runs forwards, a quarter of the way. One second
    // later the twelfth runs backwards from 1 and has reached 0.75.
    EXPECT_NEAR(0.25f, v, 1e-3f);
    seconds(1);
    EXPECT_NEAR(0.75f, v, 1e-3f) << "odd loops run backwards";
    seconds(100);
    EXPECT_TRUE(t.active());
    EXPECT_EQ(0, completions);
    EXPECT_TRUE(e.tweens().isTweening(o));
}

TEST_F(EngineTween, KillWithCompletionJumpsToTheEndAndCallsBackOnce) {
    GameObject* other = e.createObject("other");
    float w = 0;
    tween::value(
        other, [&] { return w; }, [&](float x) { w = x; }, 1, 1)
        .ease(Ease::Linear);
    GameObject* yoyo = e.createObject("yoyo");
    float y = 0;
    int yoyoDone = 0;
    tween::value(
        yoyo, [&] { return y; }, [&](float x) { y = x; }, 1, 1)
        .loops(2, LoopType::Yoyo)
        .onComplete([&] { ++yoyoDone; });
    TweenHandle t = tweenValue(o);
    seconds(0.5f);

    // Returns the number of tweens killed, here one, though three are running on three targets.
    EXPECT_EQ(1, tween::kill(o, true));
    EXPECT_FLOAT_EQ(1, v);
    EXPECT_EQ(1, completions);
    EXPECT_FALSE(t.active());
    EXPECT_EQ(0, tween::kill(o, true)) << "nothing left to kill";
    EXPECT_EQ(1, completions);
    EXPECT_NEAR(0.5f, w, 1e-4f) << "other targets go on";

    // Completing means going to where all loops would have ended, which for this yoyo is 0, not
    // the target value 1.
    tween::kill(yoyo, true);
    EXPECT_FLOAT_EQ(0, y) << "a completed 2-loop yoyo is back at the start";
    EXPECT_EQ(1, yoyoDone);

    tween::kill(other);
    seconds(1);
    EXPECT_NEAR(0.5f, w, 1e-4f) << "a plain kill leaves the value where it was";
    EXPECT_EQ(1, completions);
}

TEST_F(EngineTween, KillWithCompletionBeforeTheDelayEndsStillLandsOnTheEnd) {
    tweenValue(o, 3).delay(5);
    seconds(1);
    // The tween is killed one second into a five-second delay, so it has never written v. It must
    // still write the end value and call back.
    tween::kill(o, true);
    EXPECT_FLOAT_EQ(3, v);
    EXPECT_EQ(1, completions);
}

TEST_F(EngineTween, DelayHoldsTheStartAndTheStartValueIsReadWhenItEnds) {
    tweenValue(o).delay(0.5f);
    seconds(0.4f);
    EXPECT_EQ(0, v);
    v = 5; // changed during the delay: the tween starts from here
    // Now 1 s in: the delay took 0.5 s and the tween has run for 0.5 s.
    seconds(0.6f);
    EXPECT_NEAR(3, v, 1e-3f); // halfway from 5 to 1
    seconds(0.55f);
    EXPECT_EQ(1, completions);
    EXPECT_FLOAT_EQ(1, v);
}

TEST_F(EngineTween, DefaultEaseIsOutQuadAndCurvesEaseByTheirShape) {
    float plain = 0, curved = 0;
    // Both tweens share the target o and run side by side; making the second does not replace the
    // first.
    tween::value(
        o, [&] { return plain; }, [&](float x) { plain = x; }, 1, 1);
    tween::value(
        o, [&] { return curved; }, [&](float x) { curved = x; }, 1, 1)
        .ease(cw::Curve::linear({{0, 0}, {0.5f, 0.9f}, {1, 1}}));
    seconds(0.25f);
    // At t = 0.25 this is 1 - 0.75 * 0.75 = 0.4375.
    EXPECT_NEAR(0.4375f, plain, 1e-3f); // 1 - (1 - t)^2
    // Halfway along the curve's first segment, which climbs from 0 to 0.9 over half the time.
    EXPECT_NEAR(0.45f, curved, 1e-3f);
    seconds(0.25f);
    EXPECT_NEAR(0.75f, plain, 1e-3f);
    EXPECT_NEAR(0.9f, curved, 1e-3f);
}

TEST_F(EngineTween, RotationTweensTakeTheShortWayRound) {
    o->setLocalEulerAngles({0, 0, 350});
    // From 350 to 10 is 20 degrees forwards through 360, so halfway stands at 0. Blending the
    // plain numbers would give 180.
    tween::localRotate(o, {0, 0, 10}, 1).ease(Ease::Linear);
    seconds(0.5f);
    EXPECT_NEAR(0, cw::deltaAngle(0, o->localEulerAngles().z), 1e-2f);
    seconds(0.55f);
    EXPECT_NEAR(0, cw::deltaAngle(10, o->localEulerAngles().z), 1e-3f);
}

TEST_F(EngineTween, UnscaledTweensRunWhileTheGameIsFrozen) {
    float scaled = 0;
    tween::value(
        o, [&] { return scaled; }, [&](float x) { scaled = x; }, 1, 1)
        .ease(Ease::Linear);
    tweenValue(o).unscaled();
    // With the scale at 0 the game clock adds nothing, while 30 frames still add half a second of
    // real time.
    h.setTimeScale(0);
    h.step(30);
    EXPECT_EQ(0, scaled);
    EXPECT_NEAR(0.5f, v, 1e-3f);
}

TEST_F(EngineTween, TweenWhoseTargetIsDestroyedDiesQuietly) {
    GameObject* parent = e.createObject("parent");
    GameObject* child = e.createRect("child", parent);
    auto* image = e.createRect("img")->addComponent<cw::Image>();
    tweenValue(o);
    tween::anchorPosX(child, 100, 1).onComplete([this] { ++completions; });
    tween::fade(image, 0, 1).onComplete([this] { ++completions; });
    seconds(0.25f);
    e.destroy(o);
    e.destroy(parent);
    // Three ways to lose a target: its own object, an ancestor, or just the component the tween
    // works on.
    e.destroy(image); // the component alone
    // Well past the one-second durations, so a tween left alive would have completed by now.
    seconds(2);
    EXPECT_EQ(0, completions);
    EXPECT_EQ(0, e.tweens().activeCount());
    // `o` is freed: only the manager, which compares it and never reads it, may still take it.
    EXPECT_EQ(0, e.tweens().kill(o, true));
}

// Tweens used to be filed with whichever engine was made last, so a tween on an object of another engine
// never ran (and a kill missed it).
TEST_F(EngineTween, TweenRunsInItsTargetsEngineAndANullTargetIsRefused) {
    cw::Harness other; // made last
    tweenValue(o);
    EXPECT_TRUE(e.tweens().isTweening(o));
    EXPECT_EQ(0, other.engine().tweens().activeCount());
    // Steps only the first harness. The tween finishes, so it must be running in the engine that
    // owns o.
    seconds(1);
    EXPECT_EQ(1, completions);

    // The cast picks the overload for images. A refused tween still returns a handle, and that
    // handle is inactive.
    TweenHandle none = tween::fade(static_cast<cw::Image*>(nullptr), 0, 1);
    EXPECT_FALSE(none.active());
    EXPECT_TRUE(other.logContains("a tween needs a target")); // the log goes to the last harness
    EXPECT_EQ(0, tween::kill(nullptr));
}

// A tween made mid-frame used to advance in that same frame (its creation frame was the previous one),
// so it ran one frame ahead of one made between frames.
TEST_F(EngineTween, TweenMadeDuringAFrameFirstAdvancesOnTheNextFrame) {
    cwtest::CallLog log;
    auto* starter = o->addComponent<cwtest::Probe>(log, "s");
    // onStart runs inside the first step, which puts the creation of the tween in the middle of a
    // frame.
    starter->atStart = [this](cwtest::Probe&) { tweenValue(o); };
    h.step();
    EXPECT_EQ(0, v);
    h.step();
    EXPECT_NEAR(1.0f / kFps, v, 1e-5f);
    // The tween has advanced once before this and reaches 59 of its 60 frames here, so the next
    // step must complete it.
    h.step(kFps - 2);
    EXPECT_EQ(0, completions);
    h.step();
    EXPECT_EQ(1, completions);
}

// Frame times summed in float fall just short of a whole second, so a 1 s tween used to end one frame
// after a 1 s delayed call started with it.
TEST_F(EngineTween, OneSecondTweenEndsOnTheFrameOfAOneSecondDelayedCall) {
    cwtest::CallLog log;
    auto* p = o->addComponent<cwtest::Probe>(log, "p");
    // Frame numbers are recorded rather than times, so being even one frame apart fails the test.
    uint64_t callFrame = 0, tweenFrame = 0, delayedTweenFrame = 0;
    p->exposeCall("due", [&] { callFrame = e.frameCount(); });
    p->invoke("due", 1);
    tweenValue(o).onComplete([&] { tweenFrame = e.frameCount(); });
    float w = 0;
    // Here the end of the delay and the end of the tween both fall on a frame boundary, and
    // neither may cost an extra frame.
    tween::value(
        o, [&] { return w; }, [&](float x) { w = x; }, 1, 0.5f)
        .delay(0.5f)
        .onComplete([&] { delayedTweenFrame = e.frameCount(); });
    seconds(2);
    EXPECT_EQ(60u, callFrame);
    EXPECT_EQ(60u, tweenFrame);
    EXPECT_EQ(60u, delayedTweenFrame) << "half a second of delay, then half a second";
}

TEST_F(EngineTween, CompletionMayStartTheNextTweenOnTheSameTarget) {
    int chained = 0;
    // The callback runs during the tween update and files a new tween for the same target.
    // Finishing the old one must not take the new one with it.
    tweenValue(o, 1, 0.5f).onComplete([&] {
        tween::value(
            o, [this] { return v; }, [this](float x) { v = x; }, 0, 0.5f)
            .ease(Ease::Linear)
            .onComplete([&] { ++chained; });
    });
    // The first tween ends at frame 30 and this stops at frame 33, when the second has begun to
    // bring v down from 1.
    seconds(0.55f);
    EXPECT_GT(1, v) << "on its way back";
    EXPECT_EQ(0, chained);
    seconds(0.5f);
    EXPECT_EQ(1, chained);
    EXPECT_FLOAT_EQ(0, v);
}

TEST_F(EngineTween, CompletionMayKillMakeAndOrphanTweensMidUpdate) {
    GameObject* b = e.createObject("b");
    GameObject* c = e.createObject("c");
    float bv = 0, cv = 0, made = 0;
    int bDone = 0, cDone = 0;
    tweenValue(o, 1, 0.5f).onComplete([&] {
        // Completes b's tween from inside another tween's callback; its own callback must still
        // come exactly once.
        tween::kill(b, true); // later in this update
        e.destroy(c);
        // Fifty additions at once, so the list of tweens has to cope with growing while it is
        // being updated.
        for (int i = 0; i < 50; ++i)
            tween::value(
                o, [&] { return made; }, [&](float x) { made = x; }, 1, 0.1f);
    });
    tween::value(
        b, [&] { return bv; }, [&](float x) { bv = x; }, 1, 2)
        .onComplete([&] { ++bDone; });
    tween::value(
        c, [&] { return cv; }, [&](float x) { cv = x; }, 1, 2)
        .onComplete([&] { ++cDone; });
    seconds(0.55f);
    EXPECT_EQ(1, bDone);
    EXPECT_FLOAT_EQ(1, bv);
    // Takes the clock past 2 s, where the tween on c would have completed if it had outlived its
    // target.
    seconds(2);
    EXPECT_EQ(0, cDone);
    EXPECT_FLOAT_EQ(1, made);
    EXPECT_EQ(0, e.tweens().activeCount());
}

class EngineTweenAnimation : public EngineTween {
protected:
    cw::TweenAnimation* authored(GameObject* target, std::string id, float endX) {
        // The batch closes when this function returns, and the component wakes then unless the
        // caller holds a batch of its own. Changes made after that come too late.
        cw::Engine::Batch batch(e); // fields are set before it wakes, as a scene builder does
        auto* a = target->addComponent<cw::TweenAnimation>();
        a->id = std::move(id);
        a->kind = cw::TweenAnimKind::LocalPosition;
        a->endValue = {endX, 0, 0};
        a->duration = 1;
        a->ease = Ease::Linear;
        return a;
    }
};

TEST_F(EngineTweenAnimation, PlayedRestartedAndPausedById) {
    GameObject* other = e.createObject("other");
    authored(o, "pulse", 10);
    // Started through its own handle, so it is already moving while "pulse" still waits.
    authored(other, "other", 10)->tween().play();
    seconds(0.5f);
    EXPECT_EQ(0, o->localPosition().x) << "waits to be played";

    // Play, pause and restart return how many animations carry the id, which is 0 for an unknown
    // one.
    EXPECT_EQ(1, e.tweens().play("pulse"));
    seconds(0.5f);
    EXPECT_NEAR(5, o->localPosition().x, 1e-3f);
    EXPECT_EQ(1, e.tweens().pause("pulse"));
    seconds(0.5f);
    EXPECT_NEAR(5, o->localPosition().x, 1e-3f);
    EXPECT_EQ(1, e.tweens().play("pulse"));
    // The half second spent paused does not count: 0.5 s before it and 0.6 s after it cover the
    // one-second duration.
    seconds(0.6f);
    EXPECT_FLOAT_EQ(10, o->localPosition().x);
    EXPECT_FLOAT_EQ(10, other->localPosition().x) << "ids keep animations apart";

    EXPECT_EQ(1, e.tweens().restart("pulse")) << "a completed animation stays for a restart";
    // The restart puts the object back at its start position at once, before a frame is stepped.
    EXPECT_FLOAT_EQ(0, o->localPosition().x);
    seconds(0.5f);
    EXPECT_NEAR(5, o->localPosition().x, 1e-3f);
    EXPECT_EQ(0, e.tweens().play("unknown"));
}

TEST_F(EngineTweenAnimation, UnscaledAnimationPlaysThroughAFrozenGame) {
    authored(o, "buffer", 10)->unscaled = true; // set after it woke: no effect
    cw::TweenAnimation* a = nullptr;
    {
        // This outer batch is still open when the helper's own one closes, so the component sleeps
        // on and the flag below is set in time.
        cw::Engine::Batch batch(e);
        a = authored(e.createObject("real"), "real", 10);
        a->unscaled = true;
    }
    e.tweens().play("buffer");
    e.tweens().play("real");
    h.setTimeScale(0.01f);
    seconds(0.5f);
    EXPECT_NEAR(5, a->gameObject()->localPosition().x, 1e-3f);
    // Half a real second at 0.01 is 0.005 game seconds, which moves the scaled animation by about
    // 0.05 of its 10 units.
    EXPECT_GT(0.1f, o->localPosition().x);
}

TEST_F(EngineTweenAnimation, AutoPlayStartsAtOnceAndDiesWithItsObject) {
    cw::TweenAnimation* a = authored(o, "auto", 4);
    a->autoPlay = true; // too late: it woke with the batch
    cw::TweenAnimation* b = nullptr;
    {
        cw::Engine::Batch batch(e);
        b = e.createObject("b")->addComponent<cw::TweenAnimation>();
        // Shares its id with the first animation, so the restart at the end can tell whether the
        // destroyed one is still counted.
        b->id = "auto";
        b->kind = cw::TweenAnimKind::Scale;
        b->endValue = {2, 2, 2};
        b->autoPlay = true;
    }
    seconds(1.1f);
    // It woke without autoPlay and nobody played it, so it has not moved.
    EXPECT_EQ(0, o->localPosition().x);
    EXPECT_FLOAT_EQ(2, b->gameObject()->localScale().x);
    e.destroy(b->gameObject());
    h.step();
    EXPECT_EQ(1, e.tweens().restart("auto")) << "only the live one is left";
}

} // namespace
