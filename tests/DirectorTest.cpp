// Level director: task progress, bar smoothing, completion thresholds, the brush's two tyres on one bar,
// the wheel spin-up and the analytics payloads.
#include "director/GameController.h"
#include "platform/backend/headless/Harness.h"
#include "shell/AnalyticsManager.h"
#include "sound/GameSounds.h"
#include "tools/DragMyTool2D.h"
#include "tools/SmallEffects.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace cw;

namespace {

// Drives one real director in a headless engine. Tests write the director's public fields
// directly, step frames through `h`, then read back the bar's fill, the director's flags and the
// recorded events. `runTaskAt` poses one frame at a chosen fill, and `makeTool` supplies the tool
// whose threshold is under test. The engine belongs to the fixture, but the analytics history is
// static and outlives it, so SetUp empties it before anything else.
struct DirectorFixture : ::testing::Test {
    Harness h;
    GameController* g = nullptr;
    Image* bar = nullptr;

    void SetUp() override {
        AnalyticsManager::clearHistory();
        Engine& e = h.engine();
        sound::registerGameSounds(e);
        GameObject* o = e.createObject("director");
        g = o->addComponent<GameController>();
        GameObject* barObj = e.createRect("bar");
        bar = barObj->addComponent<Image>();
        bar->fillAmount = 0;
        h.step(); // first frame: the intro starts with every optional field absent
        g->generalProgressFiller = bar;
        // The same Image is both the general filler and the first task's filler, so whichever of
        // the two the director moves, the tests see it in `bar`.
        g->tasksFillers = {bar};
    }

    // The tool points back to the director, but the director does not know the tool yet: each test
    // has to store it in the slot it wants to exercise.
    DragMyTool2D* makeTool(const char* name) {
        GameObject* t = h.engine().createObject(name);
        auto* tool = t->addComponent<DragMyTool2D>();
        tool->tool_name = name;
        tool->gameController_OBJ = g;
        return tool;
    }

    // Puts the bar and its target at `fill` with no drag speed, so the bar stays where it is.
    void runTaskAt(float fill) {
        bar->fillAmount = fill;
        g->currentFillingAmount = fill;
        g->dragging_speed = 0;
        // A completed task leaves both flags set, and the bar idles while the first one is true.
        // Clearing them re-arms the check, so the helper can be called again after a completion.
        g->isTaskComplete_forUpdate = false;
        g->restrict2DDragMovement = false;
        h.step();
    }

    // Copies the string lists alone; the event type is dropped and has to be checked through the
    // history itself.
    std::vector<std::vector<std::string>> events() const {
        std::vector<std::vector<std::string>> out;
        for (auto& e : AnalyticsManager::history()) out.push_back(e.data);
        return out;
    }
};

// One row per tool. The member pointer lets a single loop fill a different director slot each
// time, and `next` is the name of the stage method expected after completion.
struct ThresholdCase {
    Ref<DragMyTool2D> GameController::*slot;
    const char* name;
    float threshold;
    const char* next;
};

} // namespace

TEST_F(DirectorFixture, CompletionNeedsAFillStrictlyAboveTheToolsThreshold) {
    const ThresholdCase cases[] = {
        {&GameController::spunchTool, "sponge", 0.9f, "stopSpunchToolWorking"},
        {&GameController::soapTool, "soap", 0.9f, "stopSoapToolFunctionality_startWashing"},
        {&GameController::washTool_initial, "gun1", 0.9f, "startSoapFunctionality_afterInitialWashing"},
        {&GameController::washTool, "gun2", 0.9f, "stopWashingToolFunctionality_startRimsFunctionality"},
        {&GameController::HeatGunTool, "heat", 0.98f, "heatGunFuctionalityDone"},
        {&GameController::Hammer_Tool, "hammer", 0.98f, "HammerFunctionalityDone"},
        {&GameController::blore_Tool, "blower", 0.9f, "bloreFunctionalityEnd_WashingStartNow"},
        {&GameController::polishingTool, "polisher", 0.9f, "polishingToolCompleted_level3Completed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DragMyTool2D* tool = makeTool(c.name);
        g->*c.slot = tool;
        // The bar gets the very float the table holds, so this is an exact equality case: for the
        // sponge 0.9 must not complete, while 0.901 in the next call must.
        runTaskAt(c.threshold);
        EXPECT_FALSE(g->isTaskComplete_forUpdate) << "a fill equal to the threshold completes nothing";
        runTaskAt(c.threshold + 0.001f);
        EXPECT_TRUE(g->isTaskComplete_forUpdate);
        EXPECT_TRUE(g->restrict2DDragMovement);
        // The next stage may still be pending or may already have run during the step, so either a
        // pending invoke or its name in the log is accepted.
        EXPECT_TRUE(g->isInvoking(c.next) || h.logContains(c.next)) << "next stage scheduled by name";
        // Drops the scheduled stage before its tool goes away; otherwise it could fire during a
        // later case's frames. The slot is then emptied, so each case starts with its own tool
        // alone.
        g->cancelInvoke();
        (g->*c.slot).reset();
        h.engine().destroy(tool->gameObject());
        h.step();
    }
}

TEST_F(DirectorFixture, AnInactiveToolNeverCompletes) {
    DragMyTool2D* tool = makeTool("soap");
    g->soapTool = tool;
    tool->gameObject()->setActive(false);
    // 0.95 is above the soap's 0.9 threshold, so the inactive object is the one thing that can
    // hold completion back.
    runTaskAt(0.95f);
    EXPECT_FALSE(g->isTaskComplete_forUpdate);
}

TEST_F(DirectorFixture, BarFollowsDragSpeedExceptInLevel5AndCallerSizedSteps) {
    struct Case {
        const char* what;
        bool level5;
        float diff;
        float draggingSpeed;
        float expectedPerSecond;
    };
    const Case cases[] = {
        {"drag speed x filler speed", false, 0.1f, 2.0f, 2.0f * 0.5f},
        {"no drag speed: no motion", false, 0.1f, 0.0f, 0.0f},
        {"level 5: fixed 0.2 per second", true, 0.1f, 0.0f, 0.2f},
        {"caller-sized steps: own speed", false, -1.0f, 5.0f, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g->Level_5 = c.level5;
        g->fillerSpeed = 0.5f;
        g->fillerSpeedWhenDiffNegative = 0.3f;
        g->diffValue = c.diff;
        g->dragging_speed = c.draggingSpeed;
        bar->fillAmount = 0;
        // The target lies above the furthest any case travels (1.0 per second for half a second is
        // 0.5), so the stop at the target never hides a wrong speed.
        g->currentFillingAmount = 0.8f;
        g->isTaskComplete_forUpdate = false;
        // Thirty frames are half a second of game time, hence the factor 0.5 below. Level 5
        // reaches 0.1 with no drag at all, and the negative step reaches 0.15 despite a drag speed
        // of 5.
        h.step(30);
        EXPECT_NEAR(bar->fillAmount, c.expectedPerSecond * 0.5f, 1e-4f);
    }
}

TEST_F(DirectorFixture, BarStopsAtTheTargetAndIdlesWhileNoTaskRuns) {
    g->diffValue = 0.1f;
    // At 100 per second a single frame would carry the bar well past 0.3, so this shows the
    // overshoot being cut to the target exactly.
    g->fillerSpeed = 100;
    g->dragging_speed = 1;
    g->currentFillingAmount = 0.3f;
    g->isTaskComplete_forUpdate = false;
    h.step(10);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.3f);
    // With the task marked complete, raising the target to 0.6 must leave the bar at 0.3.
    g->isTaskComplete_forUpdate = true;
    g->currentFillingAmount = 0.6f;
    h.step(10);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.3f);
}

TEST_F(DirectorFixture, UpdateMyProgressBarAddsTheStepOrTheCallersAmount) {
    // A negative `diffValue` means the caller sizes the step, so the argument is added. With 0.1
    // the argument is ignored: 0.0588235 + 0.1 = 0.1588235.
    g->diffValue = -1;
    g->currentFillingAmount = 0;
    g->UpdateMyProgressBar(0.0588235f);
    EXPECT_FLOAT_EQ(g->currentFillingAmount, 0.0588235f);
    g->diffValue = 0.1f;
    g->UpdateMyProgressBar(0.0588235f);
    EXPECT_FLOAT_EQ(g->currentFillingAmount, 0.1588235f);
}

TEST_F(DirectorFixture, BrushCleansBothTyresOnOneBar) {
    DragMyTool2D* brush = makeTool("brush_tool");
    g->brushTool = brush;
    brush->isLeftTyre = true;
    // The left tyre's limit lies between 0.47 and 0.48, just short of half the bar; the remainder
    // up to 0.5 is filled in after completion.
    runTaskAt(0.47f);
    EXPECT_FALSE(g->isTaskComplete_forUpdate);
    runTaskAt(0.48f);
    EXPECT_TRUE(g->isTaskComplete_forUpdate);
    EXPECT_FALSE(brush->isLeftTyre);
    h.advance(0.6f);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.5f) << "the left tyre leaves the bar at exactly one half";

    brush->isRightTyre = true;
    // Discards whatever the left tyre's completion still had scheduled, so the right tyre is
    // judged by the fills set here.
    g->cancelInvoke();
    // 0.5 is already past the left tyre's limit. Staying incomplete shows that the tyre flag, not
    // the tool alone, selects the threshold.
    runTaskAt(0.5f);
    EXPECT_FALSE(g->isTaskComplete_forUpdate);
    runTaskAt(0.92f);
    EXPECT_FALSE(g->isTaskComplete_forUpdate);
    runTaskAt(0.921f);
    EXPECT_TRUE(g->isTaskComplete_forUpdate);
    EXPECT_FALSE(brush->isRightTyre);
    const auto ev = events();
    // The size is unsigned, so with fewer than two events `size() - 2` would wrap around; the
    // assertion ends the test first.
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2], (std::vector<std::string>{"LEVEL_1", "brush_tool", "left_tyre_cleaned"}));
    EXPECT_EQ(ev.back(), (std::vector<std::string>{"LEVEL_1", "brush_tool", "right_tyre_cleaned"}));
}

TEST_F(DirectorFixture, WheelsSpinUpToMinusSixInTwoSecondsAndStopWithTheDriveOff) {
    GameObject* w1 = h.engine().createObject("w1");
    GameObject* w2 = h.engine().createObject("w2");
    g->tyre_1 = w1->addComponent<carTyresRotate>();
    g->tyre_2 = w2->addComponent<carTyresRotate>();
    // A non-zero start shows that the second wheel ends at -6 as well, rather than keeping an
    // offset from the first.
    g->tyre_2->carTyreSpeed = 3;
    g->rotateTheTyres();
    EXPECT_TRUE(g->isCarMoveNow);
    h.advance(1.0f);
    // Halfway through the two seconds the speed is half of -6. The tolerance of 0.06 covers about
    // one frame of the ramp, 3 / 60 = 0.05.
    EXPECT_NEAR(g->tyre_1->carTyreSpeed, -3, 0.06f);
    h.advance(1.05f);
    EXPECT_FLOAT_EQ(g->tyre_1->carTyreSpeed, -6);
    EXPECT_FLOAT_EQ(g->tyre_2->carTyreSpeed, -6);
    g->isCarMoveNow = false;
    // A value written by hand survives half a second, which proves nothing writes the wheel speed
    // once the drive is off.
    g->tyre_1->carTyreSpeed = -2;
    h.advance(0.5f);
    EXPECT_FLOAT_EQ(g->tyre_1->carTyreSpeed, -2);
}

// The lift used to wait for the ramp sound: a scene without one stalled on the raised ramp.
TEST_F(DirectorFixture, TheRampLiftsAndTheLevelGoesOnWithoutTheRampSound) {
    Engine& e = h.engine();
    g->Level_1 = true;
    g->carObj = e.createRect("car");
    g->CarRamp = e.createRect("ramp");
    g->CarRamp->setAnchoredPosition({0, -100, 0});
    g->cleaningOptions = e.createRect("panel")->addComponent<Animator>();
    // Starts hidden, so finding it active at the end proves the sequence got past the ramp lift.
    g->cleaningOptions->gameObject()->setActive(false);
    g->moveTheCarIntoScene();
    h.advance(3);
    EXPECT_FLOAT_EQ(g->CarRamp->anchoredPosition().y, 0);
    EXPECT_TRUE(g->cleaningOptions->gameObject()->activeSelf());
}

// Level 6's soap exit used to skip the second task panel along with the canvas's calls.
TEST_F(DirectorFixture, Level6SoapExitShowsTheSecondPanelWithoutTheCanvas) {
    g->Level_6 = true;
    // Four slots sharing one Image, so indices 0 to 3 all resolve to a valid bar.
    g->tasksFillers = {bar, bar, bar, bar};
    g->soapTool = makeTool("soapTool");
    g->cleaningOptions_2nd = h.engine().createRect("cleaningOptions_2nd")->addComponent<Animator>();
    g->cleaningOptions_2nd->gameObject()->setActive(false);
    g->stopSoapToolFunctionality_startWashing();
    h.advance(0.6f);
    EXPECT_TRUE(g->cleaningOptions_2nd->gameObject()->activeSelf());
}

TEST_F(DirectorFixture, ASecondDirectorDoesNotReplaceTheFirst) {
    EXPECT_EQ(GameController::instance.get(), g);
    GameObject* other = h.engine().createObject("second");
    other->addComponent<GameController>();
    EXPECT_EQ(GameController::instance.get(), g);
}

// Each element but the last becomes a key wrapping the rest, and the last is the value. A single
// element therefore gives a bare JSON string, and an empty list gives empty text.
TEST(AnalyticsPayload, NestsTheListAndEscapesWhatWouldBreakTheJson) {
    EXPECT_EQ(AnalyticsManager::buildPayload({"LEVEL_1", "brush_tool", "left_tyre_cleaned"}),
              R"({"LEVEL_1":{"brush_tool":"left_tyre_cleaned"}})");
    EXPECT_EQ(AnalyticsManager::buildPayload({"x"}), R"("x")");
    EXPECT_EQ(AnalyticsManager::buildPayload({}), "");
    const std::string tricky = AnalyticsManager::buildPayload({"LEVEL_1", "a\"b", "c\\d"});
    // The last argument turns parser exceptions off: bad input comes back as a discarded value,
    // which must be ruled out before indexing.
    const auto parsed = nlohmann::json::parse(tricky, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << tricky;
    EXPECT_EQ(parsed["LEVEL_1"]["a\"b"], "c\\d");
}

// Invalid UTF-8 (a truncated multi-byte name) threw out of the JSON writer and ended the game.
TEST(AnalyticsPayload, InvalidUtf8IsReplacedNotThrown) {
    const std::string broken = "rims_\xE5\x85"; // the first two bytes of a three-byte character
    std::string payload;
    // Puts bad bytes in both a key and a value, since 0xFF can never occur in UTF-8.
    EXPECT_NO_THROW(payload = AnalyticsManager::buildPayload({"LEVEL_1", broken, "\xFF"}));
    const auto parsed = nlohmann::json::parse(payload, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << payload;
    // EF BF BD is U+FFFD, the replacement character. The two bytes of the cut-off character
    // collapse into one replacement, not two.
    EXPECT_EQ(parsed["LEVEL_1"]["rims_\xEF\xBF\xBD"], "\xEF\xBF\xBD");
    AnalyticsManager::clearHistory();
    EXPECT_NO_THROW(AnalyticsManager::ReportCustomEvent(AnalyticsType::GameDataProduction, {broken}));
    ASSERT_EQ(AnalyticsManager::history().size(), 1u);
    EXPECT_NO_THROW(AnalyticsManager::toJsonLine(AnalyticsManager::history().front()));
}

TEST(AnalyticsPayload, AnEmptyListSendsNothingAndLevelEventsCarryTheLevelNumber) {
    Harness h;
    AnalyticsManager::clearHistory();
    AnalyticsManager::ReportCustomEvent(AnalyticsType::GameDataProduction, {});
    EXPECT_TRUE(AnalyticsManager::history().empty());
    // The stored number counts from zero, so 7 is reported as LEVEL_8, placed in front of the
    // caller's list.
    h.prefs().setInt("zev_ozad_top_level_number", 7);
    AnalyticsManager::reportLevelEvent({"Play_Btn_Clicked"});
    ASSERT_EQ(AnalyticsManager::history().size(), 1u);
    EXPECT_EQ(AnalyticsManager::history()[0].data[0], "LEVEL_8");
    EXPECT_EQ(AnalyticsManager::history()[0].type, AnalyticsType::GameDataProduction);
    const auto line = nlohmann::json::parse(AnalyticsManager::toJsonLine(AnalyticsManager::history()[0]));
    EXPECT_EQ(line["type"], "GameDataProduction");
    // The payload travels as a string containing JSON, not as a nested object, so it is compared
    // as text.
    EXPECT_EQ(line["payload"], R"({"LEVEL_8":"Play_Btn_Clicked"})");
}

TEST(AnalyticsHistory, KeepsOnlyTheLatestEventsWhileTheSinksSeeThemAll) {
    AnalyticsManager::clearHistory();
    AnalyticsManager::clearSinks();
    size_t heard = 0;
    AnalyticsManager::addListener([&](const AnalyticsEvent&) { ++heard; });
    // Three more than fit: events "0", "1" and "2" are pushed out, leaving "3" at the front and
    // `total - 1` at the back.
    const size_t total = AnalyticsManager::kHistoryCapacity + 3;
    for (size_t i = 0; i < total; ++i)
        AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras, {std::to_string(i)});
    // The listener holds a reference to the local `heard`, and the sink list is static, so it must
    // be removed before this test returns.
    AnalyticsManager::clearSinks();

    EXPECT_EQ(heard, total);
    const auto& kept = AnalyticsManager::history();
    ASSERT_EQ(kept.size(), AnalyticsManager::kHistoryCapacity);
    EXPECT_EQ(kept.front().data[0], "3"); // the three oldest were dropped, in order
    EXPECT_EQ(kept.back().data[0], std::to_string(total - 1));
    AnalyticsManager::clearHistory();
}
