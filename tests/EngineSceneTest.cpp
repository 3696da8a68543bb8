// Scenes: loads at the end of the frame, survivors of loads, unknown names, the active scene's name and
// builders that set fields before anything wakes.
#include "EngineTesting.h"

#include "platform/SceneManager.h"
#include "platform/tween/Tweens.h"

#include <gtest/gtest.h>

namespace {

using cw::GameObject;
using cw::Ref;
using cwtest::CallLog;
using cwtest::Probe;

// Registers two small scenes and checks when a load takes effect, what outlives it and what a bad
// request does. SetUp loads Menu and clears the log, so a test begins with one build and one load
// already counted. loadScene() only queues a change, which the next step carries out at the end of
// its frame, while loadSceneNow() needs no step. Probes write their lifecycle calls to one shared
// log, and the tests read the order of events from it.
class EngineScene : public ::testing::Test {
protected:
    void SetUp() override {
        // Each scene: a root named after it with a probe "<scene>" whose value the builder sets.
        for (const char* name : {"Menu", "Level"})
            e.scenes().registerScene(name, [this, name](cw::Engine& eng) {
                GameObject* root = eng.createObject(std::string(name) + "Root");
                Probe* p = root->addComponent<Probe>(log, name);
                p->logUpdates = false;
                // The hook is set before the value but runs only when the probe wakes, so it
                // records whether the builder had finished by then.
                p->atAwake = [this](Probe& self) { awakeValues.push_back(self.value); };
                // Numbers the builds: Menu from SetUp gets 1 and the next scene built gets 2.
                p->value = ++builds;
            });
        ASSERT_TRUE(e.scenes().loadSceneNow("Menu"));
        log.clear();
    }

    // Declared before the harness and so destroyed after it, which keeps the log alive while the
    // engine tears down probes that refer to it.
    CallLog log;
    cw::Harness h;
    cw::Engine& e = h.engine();
    int builds = 0;
    std::vector<int> awakeValues;
};

TEST_F(EngineScene, LoadReplacesTheSceneAtTheEndOfTheFrame) {
    EXPECT_EQ("Menu", e.scenes().activeSceneName());
    Ref<GameObject> menu(e.findObject("MenuRoot"));
    ASSERT_TRUE(menu);
    bool menuSeenAfterRequest = false;
    Probe* asker = menu->addComponent<Probe>(log, "asker");
    asker->logUpdates = false;
    asker->atUpdate = [this](Probe&) {
        // Emptied at the moment of the request, so the log then holds only what the load itself
        // causes.
        log.clear();
        EXPECT_TRUE(e.scenes().loadScene("Level"));
    };
    // Added after asker and so updated after it in the same frame, when the request has already
    // been made.
    Probe* witness = menu->addComponent<Probe>(log, "witness");
    witness->logUpdates = false;
    witness->atUpdate = [&](Probe&) {
        menuSeenAfterRequest =
            e.findObject("MenuRoot") && e.scenes().activeSceneName() == "Menu" && e.scenes().loadPending();
    };
    log.clear();

    h.step();
    EXPECT_TRUE(menuSeenAfterRequest) << "the rest of the frame still sees the old scene";
    EXPECT_FALSE(menu);
    EXPECT_NE(nullptr, e.findObject("LevelRoot"));
    EXPECT_EQ("Level", e.scenes().activeSceneName());
    EXPECT_FALSE(e.scenes().loadPending());
    EXPECT_EQ(2, e.scenes().loadCount());
    // The whole old object is disabled before any of its parts is destroyed, and only then does
    // the new scene wake. Its start is missing here because it waits for the next frame.
    EXPECT_EQ("Menu.disable asker.disable witness.disable Menu.destroy asker.destroy witness.destroy "
              "Level.awake Level.enable",
              log.joined());
    log.clear();
    h.step();
    EXPECT_EQ("Level.start", log.joined());
}

TEST_F(EngineScene, ACuedEndLastsUntilTheNextSceneLoads) {
    EXPECT_FALSE(e.scenes().nextSceneCued());
    // The cue is a flag apart from the load request: it is set before one is made and cleared when
    // the new scene loads.
    e.scenes().cueNextScene();
    EXPECT_TRUE(e.scenes().loadScene("Level"));
    EXPECT_TRUE(e.scenes().nextSceneCued()) << "the old scene still plays until the frame ends";
    h.step();
    EXPECT_EQ("Level", e.scenes().activeSceneName());
    EXPECT_FALSE(e.scenes().nextSceneCued());
}

TEST_F(EngineScene, BuilderSetsFieldsBeforeAnythingWakes) {
    ASSERT_EQ(1u, awakeValues.size());
    EXPECT_EQ(1, awakeValues[0]);
    e.scenes().loadScene("Level");
    h.step();
    ASSERT_EQ(2u, awakeValues.size());
    EXPECT_EQ(2, awakeValues[1]);
}

TEST_F(EngineScene, ObjectsMarkedToSurviveLoadsSurviveWithTheirChildrenAndTimers) {
    GameObject* keeper = e.createObject("keeper");
    GameObject* keeperChild = e.createObject("keeperChild", keeper);
    keeper->markDontDestroyOnLoad();
    GameObject* menu = e.findObject("MenuRoot");
    GameObject* detached = e.createObject("detached", menu);
    detached->markDontDestroyOnLoad(); // a child is moved to the root first
    EXPECT_EQ(nullptr, detached->parent());

    Probe* p = keeper->addComponent<Probe>(log, "keeper");
    int pings = 0;
    p->exposeCall("ping", [&] { ++pings; });
    // Due 0.5 s from now and so after the load, which shows that the timer is carried over.
    p->invoke("ping", 0.5f);
    float v = 0;
    // Runs v from 0 to 1 in 0.5 s. The tween belongs to keeperChild, the next one to menu, and
    // that owner decides which of them survives.
    cw::tween::value(
        keeperChild, [&] { return v; }, [&](float x) { v = x; }, 1, 0.5f);
    float lost = 0;
    cw::tween::value(
        menu, [&] { return lost; }, [&](float x) { lost = x; }, 1, 0.5f);
    Ref<GameObject> rk(keeper), rc(keeperChild), rd(detached), rm(menu);

    e.scenes().loadScene("Level");
    h.step();
    EXPECT_TRUE(rk && rc && rd);
    EXPECT_FALSE(rm);
    h.advance(1);
    EXPECT_EQ(1, pings);
    EXPECT_FLOAT_EQ(1, v);
    // Not exactly 0, because the tween may still run in the frame that ends with the load, about a
    // thirtieth of its length.
    EXPECT_GT(0.1f, lost) << "the scene's tween died with it";

    // Moving it under LevelRoot ends its protection, so the next load destroys it, while detached
    // is still a marked root and stays.
    keeper->setParent(e.findObject("LevelRoot"));
    EXPECT_FALSE(keeper->dontDestroyOnLoad()) << "re-parented into the scene it is a scene object again";
    e.scenes().loadScene("Menu");
    h.step();
    EXPECT_FALSE(rk);
    EXPECT_TRUE(rd);
}

TEST_F(EngineScene, UnknownNameIsLoggedAndChangesNothing) {
    Ref<GameObject> menu(e.findObject("MenuRoot"));
    EXPECT_FALSE(e.scenes().loadScene("Nowhere"));
    EXPECT_TRUE(h.logContains("\"Nowhere\""));
    EXPECT_FALSE(e.scenes().loadPending());
    EXPECT_FALSE(e.scenes().loadSceneNow("Nowhere"));
    h.step();
    EXPECT_TRUE(menu);
    EXPECT_EQ("Menu", e.scenes().activeSceneName());
    // Still the single load from SetUp; failed requests are not counted.
    EXPECT_EQ(1, e.scenes().loadCount());

    e.scenes().loadScene("Level");
    e.scenes().loadScene("Nowhere");
    h.step();
    EXPECT_EQ("Level", e.scenes().activeSceneName()) << "a bad name does not cancel a pending load";
}

TEST_F(EngineScene, LastLoadRequestOfAFrameWins) {
    e.scenes().loadScene("Level");
    e.scenes().loadScene("Menu");
    h.step();
    EXPECT_EQ("Menu", e.scenes().activeSceneName());
    // Level is never built: one load from SetUp and one for the last request. Asking for the scene
    // that is already active counts as a real load.
    EXPECT_EQ(2, e.scenes().loadCount());
    EXPECT_TRUE(e.scenes().hasScene("Level"));
    // Menu was registered first, so the names come back in alphabetical order and not in order of
    // registration.
    EXPECT_EQ((std::vector<std::string>{"Level", "Menu"}), e.scenes().sceneNames());
}

} // namespace
