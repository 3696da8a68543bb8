// Objects, callbacks and the frame: lifecycle order, creation order, the construction batch, deferred
// destroys and handles, changes to the tree from inside callbacks, and the order of one frame.
#include "EngineTesting.h"

#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/tween/Tweens.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using cw::GameObject;
using cw::Ref;
using cwtest::CallLog;
using cwtest::Probe;

// Probes write "tag.callback" entries to one shared log, and the tests compare the joined text
// with an exact sequence. The log keeps growing until it is cleared, so a test clears it to look
// at one stretch alone.
class EngineObjects : public ::testing::Test {
protected:
    CallLog log; // outlives the engine
    cw::Harness h;
    // Refers into the harness, so it must be declared after it.
    cw::Engine& e = h.engine();

    // On an active object outside a batch, awake and enable have already run when this returns. An
    // atAwake hook set on the result is therefore in time only inside a batch or on an inactive
    // object.
    Probe* probe(GameObject* o, std::string tag) { return o->addComponent<Probe>(log, std::move(tag)); }
};

TEST_F(EngineObjects, ActiveInHierarchyNeedsEveryAncestorActive) {
    GameObject* a = e.createObject("a");
    GameObject* b = e.createObject("b", a);
    GameObject* c = e.createObject("c", b);
    b->setActive(false);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_TRUE(c->activeSelf());
    // c is switched off by its own flag before b comes back, so b's return alone must not bring c
    // back.
    c->setActive(false);
    b->setActive(true);
    EXPECT_FALSE(c->activeInHierarchy()); // its own flag still holds it
    c->setActive(true);
    EXPECT_TRUE(c->activeInHierarchy());
    // The path is relative to the object searched, with one name for each level.
    EXPECT_EQ(c, a->find("b/c"));
    EXPECT_EQ(nullptr, a->find("b/x"));
}

TEST_F(EngineObjects, CallbacksRunInContractOrderOverALifetime) {
    GameObject* a = e.createObject("a");
    GameObject* b = e.createObject("b", a);
    Probe* pa = probe(a, "a");
    probe(b, "b");
    EXPECT_EQ("a.awake a.enable b.awake b.enable", log.joined());

    log.clear();
    // Both starts come before either update: first-frame callbacks are a phase of their own, not a
    // prelude to each behaviour's update.
    h.step();
    EXPECT_EQ("a.start b.start a.update b.update", log.joined());

    log.clear();
    // Switching the parent off and on reaches the child's behaviour too. The callbacks run inside
    // setActive, so the step in between adds nothing to the log.
    a->setActive(false);
    h.step();
    a->setActive(true);
    EXPECT_EQ("a.disable b.disable a.enable b.enable", log.joined())
        << "awake runs once, no update while inactive";

    log.clear();
    pa->setEnabled(false);
    h.step();
    EXPECT_EQ("a.disable b.update", log.joined()) << "start runs once; a disabled behaviour is not updated";

    log.clear();
    e.destroy(a);
    EXPECT_EQ("", log.joined()) << "a destroy waits for the end of the frame";
    // b still gets its update because destroys come after the updates. a was disabled above, so it
    // has no update and no second disable, only its destroy.
    h.step();
    EXPECT_EQ("b.update b.disable b.destroy a.destroy", log.joined())
        << "live components are disabled first, then destroyed children before parents";
}

TEST_F(EngineObjects, UpdatesFollowBehaviourCreationOrderAndKeepItAcrossReenable) {
    GameObject* x = e.createObject("x");
    GameObject* y = e.createObject("y");
    GameObject* z = e.createObject("z", x);
    // The behaviours are made in the order y, z, x, which matches neither the creation order of
    // the objects nor the tree, so only behaviour order can give 1, 2, 3.
    Probe* first = probe(y, "1");
    probe(z, "2");
    probe(x, "3");
    // One behaviour goes off and on by its own flag and then through its object; neither may send
    // it to the back of the order.
    first->setEnabled(false);
    first->setEnabled(true);
    y->setActive(false);
    y->setActive(true);
    log.clear();
    h.step();
    EXPECT_EQ("1.start 2.start 3.start 1.update 2.update 3.update", log.joined());
}

TEST_F(EngineObjects, FirstFrameCallbackRunsJustBeforeTheFirstUpdate) {
    Probe* spawner = probe(e.createObject("spawner"), "s");
    spawner->atUpdate = [this](Probe& self) {
        // The update counter already includes the running update, so 1 means the first one and the
        // object is made only once.
        if (self.updates == 1) probe(e.createObject("late"), "late");
    };
    h.step();
    EXPECT_EQ("s.awake s.enable s.start s.update late.awake late.enable", log.joined())
        << "made during the updates: no first-frame call or update in the frame it was made";
    log.clear();
    // "late" starts before "s" updates although it was made later, since pending first-frame
    // callbacks run ahead of the updates.
    h.step();
    EXPECT_EQ("late.start s.update late.update", log.joined());
}

TEST_F(EngineObjects, BehaviourOnInactiveObjectWakesWhenActivated) {
    GameObject* parent = e.createObject("parent");
    GameObject* o = e.createObject("o", parent);
    // o keeps its own active flag; the inactive parent alone holds back its awake.
    parent->setActive(false);
    probe(o, "o");
    h.step();
    EXPECT_EQ("", log.joined());
    parent->setActive(true);
    EXPECT_EQ("o.awake o.enable", log.joined());
    h.step();
    EXPECT_EQ("o.awake o.enable o.start o.update", log.joined());
}

TEST_F(EngineObjects, DestroyingANeverActivatedObjectRunsNoCallbacks) {
    GameObject* o = e.createObject("o");
    // Switched off before the probe is added, so awake never runs, and the later destroy has no
    // disable or destroy callback to pair with it.
    o->setActive(false);
    probe(o, "o");
    e.destroy(o);
    h.step();
    EXPECT_EQ("", log.joined());
    EXPECT_EQ(0u, e.objectCount());
}

TEST_F(EngineObjects, ConstructionBatchDefersAwakeUntilFieldsAreSet) {
    // -1 stands for "awake has not run", which cannot be mistaken for the 7 and 9 set below.
    int seenInAwake = -1;
    {
        cw::Engine::Batch batch(e);
        GameObject* a = e.createObject("a");
        Probe* p = probe(a, "a");
        p->atAwake = [&](Probe& self) { seenInAwake = self.value; };
        // Set after addComponent but before the batch closes, so awake reads 7. Without the batch,
        // awake would already have run, before the hook existed.
        p->value = 7;
        probe(e.createObject("b", a), "b");
        {
            cw::Engine::Batch inner(e); // nested batches wake with the outermost
            probe(e.createObject("c"), "c");
        }
        EXPECT_EQ("", log.joined());
    }
    EXPECT_EQ(7, seenInAwake);
    // Waking follows creation order across both batches: a, b, then c from the inner one.
    EXPECT_EQ("a.awake a.enable b.awake b.enable c.awake c.enable", log.joined());

    log.clear();
    // The builder runs with waking held back, as in a batch, so the 9 it sets last is seen by
    // awake. By the time instantiate returns, awake and enable have run.
    GameObject* made = e.instantiate([&](cw::Engine& eng, GameObject* parent) {
        GameObject* o = eng.createObject("made", parent);
        Probe* p = probe(o, "made");
        p->atAwake = [&](Probe& self) { seenInAwake = self.value; };
        p->value = 9;
        return o;
    });
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(9, seenInAwake);
    EXPECT_EQ("made.awake made.enable", log.joined());
}

TEST_F(EngineObjects, DestroyTakesEffectAtFrameEndAndHandlesThenReadAbsent) {
    GameObject* a = e.createObject("a");
    GameObject* child = e.createObject("child", a);
    GameObject* grandchild = e.createObject("grandchild", child);
    Ref<GameObject> ra(a), rc(child), rg(grandchild);
    Probe* pc = probe(child, "c");
    Ref<Probe> rpc(pc);
    bool aliveForLaterUpdate = false;
    // Made before the witness, so it updates first and the witness looks at the tree after the
    // destroy was requested, in the same frame.
    Probe* killer = probe(e.createObject("killer"), "k");
    killer->atUpdate = [&](Probe&) { e.destroy(a); };
    Probe* witness = probe(e.createObject("witness"), "w");
    witness->atUpdate = [&](Probe&) {
        aliveForLaterUpdate = bool(ra) && bool(rg) && a->isDestroyRequested();
    };
    const size_t before = e.objectCount();

    h.step();
    EXPECT_TRUE(aliveForLaterUpdate) << "the object stays usable until the end of the frame";
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rpc) << "its components read absent too";
    EXPECT_EQ(nullptr, ra.get());
    // Five objects exist before the step. Destroying a takes child and grandchild along, which
    // leaves killer and witness, the two roots.
    EXPECT_EQ(before - 3, e.objectCount());
    EXPECT_EQ(nullptr, e.findObject("grandchild"));
    EXPECT_EQ(2u, e.roots().size());
}

// A component destroyed by a sibling's onDisable or onDestroy while their object was being destroyed
// never got its own onDestroy.
TEST_F(EngineObjects, ComponentDestroyedBySiblingDuringObjectDestroyStillGetsItsOnDestroy) {
    GameObject* o = e.createObject("o");
    Probe* a = probe(o, "a");
    Probe* b = probe(o, "b");
    Probe* c = probe(o, "c");
    // Both siblings are already going down with their object when these calls ask for their
    // destruction: b during the disables, c during the destroys. Each must still get one disable
    // and one destroy.
    a->atDisable = [&](Probe&) { e.destroy(b); };
    a->atDestroy = [&](Probe&) { e.destroy(c); };
    log.clear();
    e.destroy(o);
    h.step();
    // The step also logs the three starts; cutting at the first "a.update" leaves them out.
    EXPECT_EQ("a.update b.update c.update a.disable b.disable c.disable a.destroy b.destroy c.destroy",
              log.joined().substr(log.joined().find("a.update")));
}

TEST_F(EngineObjects, DestroyedComponentLeavesItsObjectAlive) {
    GameObject* o = e.createObject("o");
    Probe* p = probe(o, "p");
    Ref<Probe> rp(p);
    e.destroy(p);
    // Lookup skips the component as soon as destroy is called, while its start and update still
    // run in the step below.
    EXPECT_EQ(nullptr, o->getComponent<Probe>()) << "a component marked for destroy is not found any more";
    h.step();
    EXPECT_FALSE(rp);
    EXPECT_TRUE(o->components().empty());
    EXPECT_EQ("p.awake p.enable p.start p.update p.disable p.destroy", log.joined())
        << "it still runs the frame of the destroy call";
}

// Teardown used to call onDisable into game code whose state was already gone (a use after free).
TEST(EngineTeardown, CallsNoGameCodeWhenTheEngineGoesAway) {
    // Declared outside the inner scope, so it can still be read after the harness and its engine
    // are gone.
    CallLog log;
    {
        cw::Harness h;
        h.engine().createObject("o")->addComponent<Probe>(log, "o");
        h.step();
        // Cleared last, so anything in the log afterwards could only come from the teardown.
        log.clear();
    }
    EXPECT_EQ("", log.joined());
}

// One frame where every callback changes the tree: creates, destroys (others and itself), activates
// and deactivates objects that are before and after it in the update order.
TEST_F(EngineObjects, IterationIsSafeWhenCallbacksChangeTheTreeMidFrame) {
    // Made first, so once activated its behaviour comes before all the others in the update order,
    // even though it wakes last.
    GameObject* hidden = e.createObject("hidden");
    hidden->setActive(false);
    probe(hidden, "hidden");
    // The creation order here is the update order: early, chaos, victim, sleeper, selfKill. chaos
    // thus acts on one object that has already updated and on two that have not.
    Probe* early = probe(e.createObject("early"), "early");
    Probe* chaos = probe(e.createObject("chaos"), "chaos");
    Probe* victim = probe(e.createObject("victim"), "victim");
    Probe* sleeper = probe(e.createObject("sleeper"), "sleeper");
    Probe* selfKill = probe(e.createObject("selfKill"), "self");
    h.step();
    log.clear();

    CallLog quiet; // the spawned behaviours write here
    int spawnedStarts = 0;
    bool done = false;
    chaos->atUpdate = [&](Probe&) {
        // chaos survives the first frame and updates again in the second; without this guard it
        // would spawn 50 more and destroy early and victim again.
        if (done) return;
        done = true;
        for (int i = 0; i < 50; ++i)
            e.createObject("spawn")->addComponent<Probe>(quiet, "spawn")->atStart = [&](Probe&) {
                ++spawnedStarts;
            };
        e.destroy(early->gameObject());  // already updated this frame
        e.destroy(victim->gameObject()); // not yet updated this frame
        // sleeper comes later in the order, so it loses its update in this same frame; its disable
        // is logged at once.
        sleeper->gameObject()->setActive(false);
        // hidden wakes inside this call but waits for the next frame to start and update.
        hidden->setActive(true);
    };
    selfKill->atUpdate = [&](Probe& self) {
        e.destroy(self.gameObject());
        e.destroy(self.gameObject()); // twice is harmless
    };
    // Creates an object while the deferred destroys are running. It wakes on the spot, between the
    // destroys of victim and selfKill, and starts in the next frame.
    victim->atDestroy = [&](Probe&) { probe(e.createObject("bornInDestroy"), "born"); };
    h.step();
    // victim and selfKill still update after their destroy is requested. The destroys then run in
    // the order of the requests: early, victim, selfKill.
    EXPECT_EQ(
        "early.update chaos.update sleeper.disable hidden.awake hidden.enable victim.update self.update "
        "early.disable early.destroy victim.disable victim.destroy born.awake born.enable "
        "self.disable self.destroy",
        log.joined());
    EXPECT_EQ(0, spawnedStarts);

    log.clear();
    h.step();
    EXPECT_EQ(50, spawnedStarts) << "every behaviour made mid-frame starts in the next frame";
    // hidden updates ahead of chaos, in its creation place. The 50 spawned behaviours write to the
    // other log and so do not show here.
    EXPECT_EQ("hidden.start born.start hidden.update chaos.update born.update", log.joined());
    EXPECT_EQ(nullptr, e.findObject("victim"));
    EXPECT_EQ(nullptr, e.findObject("selfKill"));
}

// The order of one frame: input, first-frame callbacks, updates, delayed calls, routines, tweens,
// end-of-frame routines, deferred destroys, a pending scene load.
cw::Routine phaseRoutine(CallLog* log) {
    // The routine is started before the step, so this wait ends in the routine phase of that step.
    // The wait below then ends later in the same frame, after the tweens.
    co_await cw::nextFrame();
    log->add("routine");
    co_await cw::endOfFrame();
    log->add("endOfFrame");
}

// What the renderer's settled-stamp records trust: every change below an object that can alter what is
// drawn moves its subtreeVersion (and its ancestors'), through the engine's own paths, and its
// sealedVersion when it touches a sealed child or the children's order; its own pose does not (the
// record draws through its transform).
TEST_F(EngineObjects, EveryChangeBelowAnObjectMovesItsSubtreeVersionButItsOwnPoseDoesNot) {
    // One change to try on a fresh tree top > root > stamp, with the stamp sealed. The test reads
    // the versions of root and top around it.
    struct Case {
        const char* name;
        std::function<void(cw::Engine&, GameObject* root, GameObject* stamp)> change;
        bool appends = false; // a child joins at the end; the sealed stamp is not touched
    };
    const std::vector<Case> cases = {
        {"a child created", [](cw::Engine& e, GameObject* root, GameObject*) { e.createObject("new", root); }, true},
        {"a child destroyed", [](cw::Engine& e, GameObject*, GameObject* s) { e.destroy(s); }},
        {"a component destroyed", [](cw::Engine& e, GameObject*, GameObject* s) { e.destroy(s->getComponent<cw::SpriteRenderer>()); }},
        {"a component added", [](cw::Engine&, GameObject*, GameObject* s) { s->addComponent<cw::SpriteMask>(); }},
        {"a component disabled", [](cw::Engine&, GameObject*, GameObject* s) { s->getComponent<cw::SpriteRenderer>()->setEnabled(false); }},
        {"a child hidden", [](cw::Engine&, GameObject*, GameObject* s) { s->setActive(false); }},
        {"a child moved", [](cw::Engine&, GameObject*, GameObject* s) { s->setLocalPosition({1, 0, 0}); }},
        {"a child moved in the world", [](cw::Engine&, GameObject*, GameObject* s) { s->setPosition({1, 2, 0}); }},
        {"a child turned", [](cw::Engine&, GameObject*, GameObject* s) { s->setEulerAngles({0, 0, 30}); }},
        {"a child scaled", [](cw::Engine&, GameObject*, GameObject* s) { s->setLocalScale(2.0f); }},
        {"a child made a rect", [](cw::Engine&, GameObject*, GameObject* s) { s->makeRect(); }},
        {"a child re-ordered", [](cw::Engine&, GameObject*, GameObject* s) { s->setAsFirstSibling(); }},
        {"a child taken out", [](cw::Engine& e, GameObject*, GameObject* s) { s->setParent(e.createObject("elsewhere")); }},
        {"an object brought in", [](cw::Engine& e, GameObject* root, GameObject*) { e.createObject("from")->setParent(root); }, true},
        {"a grandchild created", [](cw::Engine& e, GameObject*, GameObject* s) { e.createObject("sheen", s); }},
        {"a graphic faded by a tween", [](cw::Engine&, GameObject*, GameObject* s) { cw::tween::fade(s->getComponent<cw::SpriteRenderer>(), 0.2f, 0.01f); }},
        {"a graphic recoloured by a tween", [](cw::Engine&, GameObject*, GameObject* s) { cw::tween::color(s->getComponent<cw::SpriteRenderer>(), cw::Color(1, 0, 0, 1), 0.01f); }},
        {"a direct write announced", [](cw::Engine&, GameObject*, GameObject* s) {
             // The field is written directly, so the markChanged call below is what announces the
             // change.
             s->getComponent<cw::SpriteRenderer>()->color.a = 0.5f;
             s->markChanged();
         }},
    };
    for (const Case& c : cases) {
        GameObject* top = e.createObject("top");
        GameObject* root = e.createObject("root", top);
        GameObject* stamp = e.createObject("stamp", root);
        stamp->addComponent<cw::SpriteRenderer>();
        stamp->seal();
        e.createObject("other", root);
        // Lets the creation of the tree settle first, so the versions read next differ later only
        // through the change under test.
        h.step();
        const uint32_t rootWas = root->subtreeVersion(), topWas = top->subtreeVersion();
        const uint32_t sealedWas = root->sealedVersion();
        c.change(e, root, stamp);
        // Destroys wait for the end of a frame and tweens need one to run. A frame of 1/60 s is
        // longer than their 0.01 s, so one step completes either kind.
        h.step();
        EXPECT_NE(root->subtreeVersion(), rootWas) << c.name;
        EXPECT_NE(top->subtreeVersion(), topWas) << c.name << ", above";
        // Only children joining at the end leave the sealed ones as they were.
        EXPECT_EQ(root->sealedVersion() != sealedWas, !c.appends) << c.name << ", sealed";
        e.destroy(top);
        h.step();
    }

    GameObject* top = e.createObject("top");
    GameObject* root = e.createObject("root", top);
    e.createObject("stamp", root)->addComponent<cw::SpriteRenderer>();
    h.step();
    const uint32_t was = root->subtreeVersion();
    // Moves, scales and tweens root itself, then switches its parent off and on. None of this is a
    // change below root, so its version must stay equal.
    root->setLocalPosition({3, 0, 0});
    root->setLocalScale(2.0f);
    cw::tween::moveX(root, 5, 0.01f);
    top->setActive(false);
    top->setActive(true);
    h.step();
    EXPECT_EQ(root->subtreeVersion(), was) << "its own pose and what happens above leave it";
}

TEST_F(EngineObjects, OneFrameRunsItsPhasesInContractOrder) {
    e.scenes().registerScene("next", [this](cw::Engine&) { log.add("sceneLoad"); });
    GameObject* keeper = e.createObject("keeper");
    // The scene load at the end of the frame must not take away the object that carries the probe
    // under test.
    keeper->markDontDestroyOnLoad();
    Probe* p = probe(keeper, "p");
    Probe* doomed = probe(e.createObject("doomed"), "doomed");
    // Keeps "doomed.update" out of the expected text; its start, disable and destroy are still
    // logged.
    doomed->logUpdates = false;
    p->exposeCall("due", [this] { log.add("delayed"); });
    // Reads the input from the first-frame callback: the press queued before the step must already
    // be applied, which places input ahead of the starts.
    p->atStart = [this](Probe&) {
        log.add(e.input().pointerDown() ? "start(pointer down)" : "start(no pointer)");
    };
    p->atUpdate = [&, this](Probe&) {
        // Both requests are made during the updates but take effect last: the destroy after the
        // end-of-frame routines, the scene load after the destroy.
        e.destroy(doomed->gameObject());
        e.scenes().loadScene("next");
    };
    // A delay of 0 does not call at once; the call waits for the delayed phase, after the updates.
    p->invoke("due", 0);
    p->startRoutine(phaseRoutine(&log));
    // Set up to finish within its first frame, so that its completion marks the tween phase in the
    // log.
    cw::tween::value(
        keeper, [] { return 0.0f; }, [](float) {}, 1, 0)
        .onComplete([this] { log.add("tween"); });
    h.pointerDown({10, 10});
    // Drops the awake and enable entries of the setup, so the text below covers one frame only.
    log.clear();

    h.step();
    EXPECT_EQ(
        "p.start start(pointer down) doomed.start p.update delayed routine tween endOfFrame doomed.disable "
        "doomed.destroy sceneLoad",
        log.joined());
}

} // namespace
