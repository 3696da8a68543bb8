// Time: frame time, the time scale and the background; delayed calls by name; routines and their waits.
#include "EngineTesting.h"

#include <gtest/gtest.h>

namespace {

using cw::GameObject;
using cwtest::CallLog;
using cwtest::countResumes;
using cwtest::Probe;

// Checks the engine's clocks and the work that hangs on them: calls delayed by name and coroutine
// routines. The fixture owns a headless harness and one Probe whose "ping" call counts into a
// field. A test asks for calls or starts routines, steps frames by hand, then compares counters or
// log lines, so real time plays no part. Durations are turned into whole frames of 1/60 second,
// and most checks sit a few frames before and after a due time instead of on it.
constexpr float kStep = 1.0f / 60.0f;

class EngineTime : public ::testing::Test {
protected:
    // The shared Probe writes its lifecycle into ownerLog, so a test that reads log finds nothing
    // from it there. Its update lines are switched off, as some tests step thousands of frames.
    void SetUp() override {
        p = e.createObject("owner")->addComponent<Probe>(ownerLog, "p");
        p->logUpdates = false;
        p->exposeCall("ping", [this] { ++pings; });
    }
    // Frames at the harness step until `seconds` of real time have passed.
    void runReal(float seconds) { h.step(int(seconds / kStep + 0.5f)); }

    // Members are destroyed in reverse order, and a Probe holds a bare pointer to its log.
    // Declared above h, both logs still exist if a callback writes while the engine is torn down.
    CallLog log, ownerLog; // outlive the engine
    cw::Harness h;
    // Bound from h, so it must stay declared below it.
    cw::Engine& e = h.engine();
    Probe* p = nullptr;
    int pings = 0;
};

// --- frame time ----------------------------------------------------------------------------------

struct FrameTimeCase {
    float real, scale;
    // Expected deltaTime and unscaledDeltaTime for that one frame.
    float delta, unscaled;
};

// The clamp shows in both deltas: a 1 s frame counts as 1/3 s scaled and unscaled, and a negative
// frame counts as 0. The scale touches deltaTime alone, so 0.1 s at 0.5 gives 0.05 against 0.1.
TEST_F(EngineTime, FrameTimeIsClampedRealTimeTimesTheScale) {
    const FrameTimeCase cases[] = {
        {kStep, 1, kStep, kStep},  {1.0f, 1, 1.0f / 3, 1.0f / 3},
        {0.1f, 0.5f, 0.05f, 0.1f}, {0.1f, 0.01f, 0.001f, 0.1f},
        {0.1f, 0, 0, 0.1f},        {-1, 1, 0, 0},
    };
    // Running sums of the expected deltas, kept in double. They start at 0, so no frame may be
    // stepped before the loop.
    double time = 0, real = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "real " << k.real << " scale " << k.scale);
        e.setTimeScale(k.scale);
        e.step(k.real);
        time += k.delta;
        real += k.unscaled;
        EXPECT_FLOAT_EQ(k.delta, e.time().deltaTime);
        EXPECT_FLOAT_EQ(k.unscaled, e.time().unscaledDeltaTime);
        EXPECT_NEAR(time, e.time().time, 1e-6);
        EXPECT_NEAR(real, e.time().realTime, 1e-6);
    }
    // A negative scale is stored as 0, so game time cannot run backwards.
    e.setTimeScale(-2);
    EXPECT_EQ(0.0f, e.time().timeScale);
}

TEST_F(EngineTime, BackgroundStopsTheClocksAndWhatRunsOnThem) {
    p->invoke("ping", 0.5f);
    int resumes = 0;
    p->startRoutine(countResumes(&resumes, cw::waitRealSeconds(0.5f)));
    // One frame in the foreground first, so both waits are already under way when the clocks stop.
    h.step();
    h.setInBackground(true);
    // Compared below with exact equality: 120 background frames may not add even a rounding error.
    const double time = e.time().time, real = e.time().realTime;
    runReal(2);
    EXPECT_EQ(time, e.time().time);
    EXPECT_EQ(real, e.time().realTime);
    EXPECT_EQ(0, pings);
    EXPECT_EQ(0, resumes);
    h.setInBackground(false);
    // 36 more frames make 37 in the foreground. That is past the 30 that 0.5 s needs and short of
    // the 60 at which the routine would resume again.
    runReal(0.6f);
    EXPECT_EQ(1, pings);
    EXPECT_EQ(1, resumes);
}

// --- delayed calls -------------------------------------------------------------------------------

TEST_F(EngineTime, DelayedCallFiresOnceWhenTheGameClockReachesIt) {
    p->invoke("ping", 1);
    EXPECT_TRUE(p->isInvoking("ping"));
    // 57 frames, 0.95 s on the game clock. The next 6 bring it to 1.05 s, just past the due time.
    runReal(0.95f);
    EXPECT_EQ(0, pings);
    runReal(0.1f);
    EXPECT_EQ(1, pings);
    EXPECT_FALSE(p->isInvoking("ping"));
    runReal(2);
    EXPECT_EQ(1, pings);
}

TEST_F(EngineTime, DelayedCallUnderTimeScaleOneHundredthTakesOneHundredRealSeconds) {
    p->invoke("ping", 1);
    h.setTimeScale(0.01f);
    // 99 real seconds are 0.99 game seconds. With 1.1 more the game clock stands near 1.001,
    // barely past the due time, so a shorter second run would miss it.
    runReal(99);
    EXPECT_EQ(0, pings);
    runReal(1.1f);
    EXPECT_EQ(1, pings);
}

TEST_F(EngineTime, DueCallsRunInTimeOrderAndTiesInTheOrderAsked) {
    p->exposeCall("a", [this] { log.add("a"); });
    p->exposeCall("b", [this] { log.add("b"); });
    p->exposeCall("c", [this] { log.add("c"); });
    p->invoke("b", 0.5f);
    p->invoke("a", 0.2f);
    p->invoke("c", 0.5f);
    // The first long frame reaches 0.33 s, where only "a" is due. The second reaches 0.67 s and
    // finds "b" and "c" due at the same 0.5 s, so the order of asking decides.
    e.step(1.0f / 3);
    EXPECT_EQ("a", log.joined());
    e.step(1.0f / 3);
    EXPECT_EQ("a b c", log.joined());
}

TEST_F(EngineTime, RepeatingCallThatFellBehindFiresOncePerFrameAndNeverAfterCancel) {
    p->invokeRepeating("ping", 0, 0.05f);
    e.step(1.0f / 3); // a long frame: seven repeats are due by now
    EXPECT_EQ(1, pings);
    // The first ping came in frame 1, so the frame number is also the expected total.
    for (int frame = 2; frame <= 4; ++frame) {
        e.step(0.001f);
        EXPECT_EQ(frame, pings) << "one call per frame while it catches up";
    }
    // At about 0.336 s seven repeats have fallen due and four have run. The cancel must drop the
    // overdue three as well as the future ones.
    p->cancelInvoke("ping");
    EXPECT_FALSE(p->isInvoking("ping"));
    runReal(1);
    EXPECT_EQ(4, pings);
}

TEST_F(EngineTime, RepeatingCallCancelledFromInsideItselfStops) {
    // The cancel comes from within the call being run, while more repeats are already overdue
    // after the long frame below.
    p->exposeCall("tick", [this] {
        if (++pings == 2) p->cancelInvoke("tick");
    });
    p->invokeRepeating("tick", 0, 0.01f);
    e.step(1.0f / 3);
    runReal(1);
    EXPECT_EQ(2, pings);
}

TEST_F(EngineTime, CallCancelledByAnEarlierCallOfTheSameFrameNeverRuns) {
    Probe* other = e.createObject("other")->addComponent<Probe>(log, "o");
    int late = 0;
    other->exposeCall("late", [&] { ++late; });
    p->exposeCall("first", [&] { other->cancelInvoke("late"); });
    // Both calls are due at 0.5 s, and "first" was asked for first, so it runs first and cancels
    // "late" while that one is due in the same frame.
    p->invoke("first", 0.5f);
    other->invoke("late", 0.5f);
    runReal(1);
    EXPECT_EQ(0, late);
    other->invoke("late", 0.1f); // a cancelled name can be asked for again
    runReal(0.2f);
    EXPECT_EQ(1, late);
}

// A call that asked for itself again with no delay ran again within the same frame, for ever.
TEST_F(EngineTime, CallAskedForDuringTheCallsPhaseWaitsForTheNextFrame) {
    p->exposeCall("again", [this] {
        // The cap keeps a failure finite: if a zero delay ran again within the frame, pings would
        // reach 100 and the check would fail instead of hanging.
        if (++pings < 100) p->invoke("again", 0);
    });
    p->invoke("again", 0);
    h.step();
    EXPECT_EQ(1, pings);
    h.step(3);
    EXPECT_EQ(4, pings) << "once per frame";
}

TEST_F(EngineTime, UnregisteredNameIsLoggedNotCalled) {
    p->invoke("nope", 0);
    p->invokeRepeating("nopeEither", 0, 1);
    p->invokeRepeating("ping", 0, 0); // a repeat needs a positive rate
    // Checked before any frame is stepped: a bad request is reported when it is made, not when it
    // would fall due.
    EXPECT_TRUE(h.logContains("\"nope\""));
    EXPECT_TRUE(h.logContains("\"nopeEither\""));
    EXPECT_TRUE(h.logContains("positive rate"));
    for (const auto& line : h.logLines())
        EXPECT_EQ(cw::LogLevel::Error, line.level) << line.text;
    EXPECT_FALSE(p->isInvoking("nope"));
    runReal(1);
    EXPECT_EQ(0, pings);
    // Refused requests leave nothing queued, not even an entry that would do nothing.
    EXPECT_EQ(0u, e.scheduler().pendingCount());
}

TEST_F(EngineTime, DelayedCallsDieWithTheirOwner) {
    GameObject* parent = e.createObject("parent");
    Probe* child = e.createObject("child", parent)->addComponent<Probe>(log, "c");
    child->exposeCall("ping", [this] { ++pings; });
    Probe* lone = e.createObject("lone")->addComponent<Probe>(log, "l");
    lone->exposeCall("ping", [this] { ++pings; });

    // The same name is pending twice, once as a single call and once as a repeat, and both must go
    // with the owner.
    p->invoke("ping", 0.5f);
    p->invokeRepeating("ping", 0.5f, 0.1f);
    child->invoke("ping", 0.5f);
    lone->invokeRepeating("ping", 0.5f, 0.1f);
    e.destroy(p->gameObject()); // the owner's object
    e.destroy(parent);          // an ancestor of the owner
    e.destroy(lone);            // the owning behaviour alone
    runReal(2);
    EXPECT_EQ(0, pings);
    EXPECT_EQ(0u, e.scheduler().pendingCount());
}

// --- routines ------------------------------------------------------------------------------------

cw::Routine markThenWait(CallLog* log, cw::RoutineWait wait) {
    log->add("begin");
    // The wait is a by-value parameter, so the coroutine keeps its own copy while suspended. The
    // log is a pointer and must outlive the routine.
    co_await wait;
    log->add("resumed");
}

struct WaitCase {
    const char* what;
    cw::RoutineWait wait;
    float timeScale;
    // Both are counted from the start of the routine. At half speed one game second takes two real
    // ones, so that case brackets 2 s with 1.95 and 2.05.
    float realBefore, realAfter; // real seconds by which it has not, and has, resumed
};

class EngineRoutineWaits : public EngineTime, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(EngineRoutineWaits, ResumeWhenTheirClockSaysSo) {
    const WaitCase& k = GetParam();
    h.setTimeScale(k.timeScale);
    p->startRoutine(markThenWait(&log, k.wait));
    EXPECT_EQ("begin", log.joined()) << "runs at once up to its first wait";
    runReal(k.realBefore);
    EXPECT_EQ(std::string::npos, log.joined().find("resumed"));
    // Steps only the remainder. For the zero-second case the first run is zero frames and this one
    // is a single frame.
    runReal(k.realAfter - k.realBefore);
    EXPECT_NE(std::string::npos, log.joined().find("resumed"));
    h.step();
    EXPECT_EQ(0u, e.routineCount()) << "a finished routine is dropped";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRoutineWaits,
    ::testing::Values(WaitCase{"seconds", cw::waitSeconds(1), 1, 0.95f, 1.05f},
                      WaitCase{"secondsAtHalfSpeed", cw::waitSeconds(1), 0.5f, 1.95f, 2.05f},
                      WaitCase{"realSecondsAtOneHundredth", cw::waitRealSeconds(1), 0.01f, 0.95f, 1.05f},
                      WaitCase{"zeroSecondsWaitsAFrame", cw::waitSeconds(0), 1, 0, kStep}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EngineTime, NextFrameResumesOncePerFrame) {
    int resumes = 0;
    // The start runs the routine as far as its first wait, which comes before the increment, so
    // the count is still 0 until a frame is stepped.
    p->startRoutine(countResumes(&resumes, cw::nextFrame()));
    EXPECT_EQ(0, resumes);
    h.step(5);
    EXPECT_EQ(5, resumes);
}

cw::Routine logEveryEndOfFrame(CallLog* log) {
    for (;;) {
        co_await cw::endOfFrame();
        log->add("eof");
    }
}

// Used to resume twice a frame: once in the routine phase, once at the end of the frame.
TEST_F(EngineTime, EndOfFrameLoopResumesOncePerFrameNotTwice) {
    Probe* q = e.createObject("q")->addComponent<Probe>(log, "q");
    q->startRoutine(logEveryEndOfFrame(&log));
    h.step();
    // Drops the lines for waking, starting and the first frame, so the comparison covers four
    // whole frames.
    log.clear();
    h.step(4);
    EXPECT_EQ("q.update eof q.update eof q.update eof q.update eof", log.joined());
}

TEST_F(EngineTime, RoutineStopsWhenItsObjectOrAnAncestorIsDeactivated) {
    GameObject* parent = e.createObject("parent");
    Probe* child = e.createObject("child", parent)->addComponent<Probe>(log, "c");
    int own = 0, viaParent = 0;
    p->startRoutine(countResumes(&own, cw::nextFrame()));
    child->startRoutine(countResumes(&viaParent, cw::waitSeconds(0.1f)));
    runReal(0.5f);
    // The counts must be above zero, or the equalities at the end would also hold for routines
    // that never ran.
    const int ownBefore = own, parentBefore = viaParent;
    EXPECT_GT(ownBefore, 0);
    EXPECT_GT(parentBefore, 0);

    p->gameObject()->setActive(false);
    parent->setActive(false);
    // A frame passes while both objects are inactive. One is switched off itself, the other
    // through its parent.
    h.step();
    p->gameObject()->setActive(true);
    parent->setActive(true);
    runReal(1);
    EXPECT_EQ(ownBefore, own) << "reactivation does not bring a routine back";
    EXPECT_EQ(parentBefore, viaParent);
    EXPECT_EQ(0u, e.routineCount());
}

TEST_F(EngineTime, RoutineStopsWithItsOwnerOrWhenAsked) {
    Probe* doomed = e.createObject("doomed")->addComponent<Probe>(log, "d");
    Probe* alone = e.createObject("alone")->addComponent<Probe>(log, "a");
    int a = 0, b = 0, c = 0;
    doomed->startRoutine(countResumes(&a, cw::nextFrame()));
    alone->startRoutine(countResumes(&b, cw::nextFrame()));
    p->startRoutine(countResumes(&c, cw::nextFrame()));
    e.destroy(doomed->gameObject());
    e.destroy(alone);
    // Stopping takes effect at once, so c stays 0, while the two destroyed owners last until the
    // end of the frame and their routines resume once more.
    p->stopAllRoutines();
    h.step(3);
    EXPECT_EQ(1, a) << "the frame of the destroy call still runs it";
    EXPECT_EQ(1, b);
    EXPECT_EQ(0, c);
    EXPECT_EQ(0u, e.routineCount());
}

// Delayed calls, routines and tweens change the tree in the middle of their own phases.
TEST_F(EngineTime, LaterPhasesAreSafeWhenCallbacksChangeTheTree) {
    Probe* q = e.createObject("q")->addComponent<Probe>(log, "q");
    Probe* r = e.createObject("r")->addComponent<Probe>(log, "r");
    int qResumes = 0, rResumes = 0, spawned = 0;
    q->startRoutine(countResumes(&qResumes, cw::waitSeconds(0.5f)));
    r->startRoutine(countResumes(&rResumes, cw::waitSeconds(0.5f)));
    p->exposeCall("stopQ", [&] {
        q->gameObject()->setActive(false); // its routine is due later in this frame
        e.destroy(r->gameObject());        // destroyed at the end of the frame: its routine still runs
        // Twenty new calls and routines arrive while the due calls are being run, so the engine's
        // lists have to cope with growing mid-phase.
        for (int i = 0; i < 20; ++i) {
            Probe* s = e.createObject("spawn")->addComponent<Probe>(ownerLog, "s");
            s->exposeCall("ping", [this] { ++pings; });
            s->invoke("ping", 0);
            s->startRoutine(countResumes(&spawned, cw::nextFrame()));
        }
    });
    p->invoke("stopQ", 0.5f);
    runReal(0.55f);
    EXPECT_EQ(0, qResumes);
    EXPECT_EQ(1, rResumes);
    EXPECT_EQ(20, pings) << "calls asked for mid-phase ran in the next frame";
    // Runs past 1 s, when the routines of q and r would be due again if they were still alive.
    runReal(0.6f);
    EXPECT_EQ(0, qResumes);
    EXPECT_EQ(1, rResumes);
    EXPECT_GT(spawned, 20);
    // The spawned routines are all that is left; those of q and r are gone.
    EXPECT_EQ(20u, e.routineCount());
}

TEST_F(EngineTime, RoutineCannotStartOnAnInactiveObject) {
    p->gameObject()->setActive(false);
    p->startRoutine(markThenWait(&log, cw::nextFrame()));
    EXPECT_TRUE(h.logContains("inactive"));
    EXPECT_EQ(0u, e.routineCount());
    // A refused routine must not run even the part before its first wait.
    EXPECT_EQ(std::string::npos, log.joined().find("begin"));
}

} // namespace
