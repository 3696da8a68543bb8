// The repair stages: the heat gun's progress and threshold, the bar that never runs backwards while a
// repair animation drives it, the Level 6 scraper kept out of the body-filler row, the sticker's fall, and
// the Level 3 chain played by the bot (order, rows, delays, the idle car after the zoom out, the haze the
// polisher wipes).
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "director/WorldLayout.h"
#include "platform/Animator.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "sound/GameSounds.h"
#include "tools/DragMyTool2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace cw;

namespace {

// Gives the tests below one director in a headless engine, with a single bar standing in for the
// overall filler and for the six task rows. Tests set the director's fields by hand and call or
// step it, so no scene is loaded and fields they don't set keep the values the director gave them.
struct RepairFixture : ::testing::Test {
    Harness h;
    GameController* g = nullptr;
    Image* bar = nullptr;

    void SetUp() override {
        // The history is static and outlives a test, so events left by an earlier one would
        // otherwise show up in the Level 6 search for a sticker event.
        AnalyticsManager::clearHistory();
        Engine& e = h.engine();
        sound::registerGameSounds(e);
        g = e.createObject("director")->addComponent<GameController>();
        bar = e.createRect("bar")->addComponent<Image>();
        bar->fillAmount = 0;
        // The director's first frame runs while its filler fields are still unset; the bar is
        // handed over only afterwards, at fill 0.
        h.step();
        g->generalProgressFiller = bar;
        // The same Image fills the six slots, so whichever row the director switches to, its
        // progress can still be read from `bar`.
        g->tasksFillers = {bar, bar, bar, bar, bar, bar};
    }

    // Makes a tool whose object and tool_name share one name and which knows the director. The
    // link the other way is left to the caller, since the director's field that holds the tool
    // decides which stage is running.
    DragMyTool2D* makeTool(const char* name) {
        auto* tool = h.engine().createObject(name)->addComponent<DragMyTool2D>();
        tool->tool_name = name;
        tool->gameController_OBJ = g;
        return tool;
    }

    // Frame time of the latest step. Tests that call the director directly between steps measure
    // the expected move with it.
    float dt() { return h.engine().time().deltaTime; }
};

} // namespace

TEST_F(RepairFixture, HeatGunProgressStepsAndItsThreshold) {
    g->HeatGunTool = makeTool("heat");
    h.step();
    struct Case {
        const char* what;
        const char* task;
        float target;
        bool first;
        float dragSpeed;
        float from;
        // Multiplied by dt() to get the move. With a frame time of 0.02 s, the second case goes
        // from 0.2 to 0.2 + 2 x 0.02 = 0.24.
        float expectedStepsOfDt; // the move, in frame times
    };
    // Only the sticker name respects the target passed in. "dent" gets 0.1 with the bar already at
    // 0.2 and still moves up by 3 frame times, while the sticker with target 0.1 and the bar at
    // 0.5 stays where it is.
    const Case cases[] = {
        {"sticker, first attempt: the frame time alone", "stickerToRemove", 0.9f, true, 7, 0.2f, 1},
        {"sticker, later: drag speed x frame time", "stickerToRemove", 0.9f, false, 2, 0.2f, 2},
        {"sticker, no drag speed later: no move", "stickerToRemove", 0.9f, false, 0, 0.2f, 0},
        {"other names head for 1 at drag speed", "dent", 0.1f, true, 3, 0.2f, 3},
        {"other names, no drag speed: no move", "dent", 0.1f, true, 0, 0.2f, 0},
        {"a target below the bar never drains it", "stickerToRemove", 0.1f, true, 5, 0.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bar->fillAmount = c.from;
        g->dragging_speed = c.dragSpeed;
        g->updatedProgressForHeatGun(c.task, c.target, c.first);
        EXPECT_NEAR(bar->fillAmount, c.from + c.expectedStepsOfDt * dt(), 1e-5f);
    }

    // The frame update comes back on only above 0.98, not at it.
    g->isTaskComplete_forUpdate = true;
    // Bar and target are both exactly 0.98 and the drag speed is 0, so nothing moves and the flag
    // must stay set.
    bar->fillAmount = 0.98f;
    g->dragging_speed = 0;
    g->updatedProgressForHeatGun("stickerToRemove", 0.98f, true);
    EXPECT_TRUE(g->isTaskComplete_forUpdate);
    // A first attempt moves by the frame time even at drag speed 0, so this one call lifts the bar
    // just past 0.98 and clears the flag.
    g->updatedProgressForHeatGun("stickerToRemove", 1, true);
    EXPECT_GT(bar->fillAmount, 0.98f);
    EXPECT_FALSE(g->isTaskComplete_forUpdate);
}

TEST_F(RepairFixture, BarDrivenByTheHeatGunDoesNotDrainTowardsAnEmptyTarget) {
    // Arming set the target to 0; the dent animation has filled the bar to 0.97 on its own.
    g->HeatGunTool = makeTool("heat");
    // These values would pull the bar down to 0 if the frame update followed its target. The
    // second half keeps them and changes the tool, which shows that the heat gun's presence is
    // what holds the bar.
    g->diffValue = 0.1f;
    g->fillerSpeed = 1;
    g->currentFillingAmount = 0;
    g->dragging_speed = 4;
    bar->fillAmount = 0.97f;
    // A cleared flag lets the frame update work on the bar; with it set, an unmoved bar would
    // prove nothing.
    g->isTaskComplete_forUpdate = false;
    h.step(30);
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.97f);
    // Without a repair animation the bar follows its target as before.
    g->HeatGunTool.reset();
    g->soapTool = makeTool("soap");
    bar->fillAmount = 0.5f;
    h.step(30);
    EXPECT_LT(bar->fillAmount, 0.5f);
}

TEST_F(RepairFixture, TheLevel6ScraperNeverRunsTheBodyFillerCompletion) {
    DragMyTool2D* raigmar = makeTool("sander");
    // The sander waits inactive, as the tool that the body filler's completion would bring in
    // next.
    raigmar->gameObject()->setActive(false);
    g->raigmarTool = raigmar;
    for (const bool level3 : {false, true}) {
        SCOPED_TRACE(level3 ? "Level 3 body filler" : "Level 6 scraper");
        g->Level_3 = level3;
        g->Level_6 = !level3;
        g->bodyFillerTool = makeTool(level3 ? "filler" : "scraper");
        // The bar at 0.95 with a target of 1 is the finishing state in both rounds. Only the level
        // flags and the tool's name differ, so they alone decide whether the completion gets
        // scheduled.
        g->diffValue = -1;
        g->currentFillingAmount = 1;
        bar->fillAmount = 0.95f;
        g->isTaskComplete_forUpdate = false;
        h.step();
        EXPECT_EQ(g->isInvoking("stopBodyFillerToolFunctionality_startRaigmarTool"), level3);
        // Drops whatever the round scheduled, so a pending call can't fire or be counted in the
        // next round.
        g->cancelInvoke();
    }
}

TEST_F(RepairFixture, TheStickerWobblesFallsToItsMarkTipsOverAndJoinsTheCanvas) {
    Engine& e = h.engine();
    GameObject* canvas = e.createRect("canvasObj");
    GameObject* door = e.createRect("door");
    GameObject* sticker = e.createRect("sticker", door);
    // From y 20 the sticker has 272.4 units to fall to its mark at -252.4.
    sticker->setAnchoredPosition(Vec2{100, 20});
    g->canvasObj = canvas;
    g->stickerToRemove = sticker;
    g->removeTheSticker();
    h.advance(1.0f);
    EXPECT_GT(sticker->anchoredPosition().y, g->stickerFall_y_value) << "still falling";
    EXPECT_NE(sticker->eulerAngles().z, 0.0f) << "wobbling while it falls";
    // 2.05 s after the start the fall is over, but the sticker still belongs to the door; it
    // changes parent during the tip-over that follows.
    h.advance(1.05f);
    EXPECT_NEAR(sticker->anchoredPosition().y, -252.4f, 1e-3f);
    EXPECT_EQ(sticker->parent(), door);
    // At 2.6 s in total the tip-over has brought x to about 70 degrees and the sticker hangs under
    // the canvas.
    h.advance(0.55f);
    EXPECT_NEAR(sticker->eulerAngles().x, 70, 0.5f);
    EXPECT_EQ(sticker->parent(), canvas);
    // The wobble was killed before the tip-over: nothing moves it any more.
    const Vec3 at = sticker->eulerAngles();
    h.advance(1);
    EXPECT_NEAR(sticker->eulerAngles().z, at.z, 1e-3f);
}

// --- Level 3, played by the bot -----------------------------------------------------------------

TEST(Level3Chain, StagesInOrderOnTheirRowsWithTheirDelays) {
    // The order check below compares the entire history with the expected list, so events from
    // earlier tests have to go first.
    AnalyticsManager::clearHistory();
    Harness h;
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel3));
    h.step();
    GameController* g = GameController::instance.get();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->Level_3);
    SpriteRenderer* haze = nullptr;
    if (GameObject* o = g->carObj->find("carObj_forSuspension/carBody_for_starting/car_haze"))
        haze = o->getComponent<SpriteRenderer>();
    ASSERT_NE(haze, nullptr);

    // Which task row each tool's bar is on while it works, and what the car does meanwhile.
    std::map<std::string, int> rowOf;
    bool idleDuringHeatGun = false, idleDuringPolish = false, hazeBeforePolish = false;
    // The lowest a shown task panel sits while the close-up tools work, and where the second sits at the polish.
    float lowestPanelInCloseUp = 1e9f, panelAtPolish = 0;
    // Finds the row by comparing the overall filler with each task filler by identity. It returns
    // -1 when none matches, which can't equal an expected row of 0 to 5.
    auto rowIndex = [&] {
        for (size_t i = 0; i < g->tasksFillers.size(); ++i)
            if (g->tasksFillers[i] == g->generalProgressFiller) return int(i);
        return -1;
    };
    AutoplayBot bot(h.engine(), 1);
    // Caps the run at 600 s of engine time, so a stuck bot ends the loop and the status check
    // below reports its message.
    const double end = h.engine().time().time + 600;
    while (bot.status() == AutoplayBot::Status::Running && h.engine().time().time < end) {
        // The bot acts before the step, so its input is there for the frame that is sampled right
        // after.
        bot.beforeFrame();
        h.step();
        // Samples count only while the frame update is on. Frames between stages, when the flag is
        // set, would mix one tool with another's row.
        if (g->isTaskComplete_forUpdate) continue;
        for (DragMyTool2D* t : {g->spunchTool.get(), g->HeatGunTool.get(), g->bodyFillerTool.get(),
                                g->raigmarTool.get(), g->paintingTool.get(), g->polishingTool.get()})
            if (t && t->gameObject()->activeInHierarchy() && t->isToolWorkingStart)
                rowOf[t->tool_name] = rowIndex();
        // One frame with the idle animation on is enough to set this for good, so the check below
        // demands that it was off in every sampled heat gun frame.
        if (g->HeatGunTool && g->HeatGunTool->isToolWorkingStart)
            idleDuringHeatGun |= g->carIdleAnim->enabled();
        for (DragMyTool2D* t : {g->HeatGunTool.get(), g->bodyFillerTool.get(), g->raigmarTool.get()})
            if (t && t->isToolWorkingStart)
                for (Animator* panel : {g->cleaningOptions.get(), g->cleaningOptions_2nd.get()})
                    if (panel && panel->gameObject()->activeInHierarchy())
                        lowestPanelInCloseUp =
                            std::min(lowestPanelInCloseUp, panel->gameObject()->anchoredPosition().y);
        if (g->polishingTool && g->polishingTool->isToolWorkingStart) {
            // Overwritten each frame, so the last sampled polishing frame counts, as it does for
            // the panel height. The haze uses |= instead, because polishing fades it and only the
            // early frames are near full alpha.
            idleDuringPolish = g->carIdleAnim->enabled();
            panelAtPolish = g->cleaningOptions_2nd->gameObject()->anchoredPosition().y;
            hazeBeforePolish |= haze->color.a > 0.99f;
        }
    }
    ASSERT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();

    const std::vector<std::pair<std::string, int>> chain = {{"sponge_tool", 0},   {"heat_gun", 1},
                                                            {"body_filler", 2},   {"sanding_tool", 3},
                                                            {"painting_tool", 4}, {"polishing_tool", 5}};
    std::vector<std::string> seen;
    std::map<std::string, double> at;
    // Events with three fields carry the tool in the second and "Start" or "Complete" in the
    // third, giving entries such as "heat_gun Start". Events of other lengths are skipped.
    for (const auto& ev : AnalyticsManager::history())
        if (ev.data.size() == 3) {
            seen.push_back(ev.data[1] + " " + ev.data[2]);
            at[seen.back()] = ev.time;
        }
    std::vector<std::string> expected;
    for (const auto& [tool, row] : chain) {
        expected.push_back(tool + " Start");
        expected.push_back(tool + " Complete");
        EXPECT_EQ(rowOf[tool], row) << tool;
    }
    // Compares whole lists, so a missing, repeated or swapped stage fails.
    EXPECT_EQ(seen, expected);

    // Heat gun done 1 s after its completion, 0.5 s out, the filler 0.5 s in, then 2.65 s of loading.
    EXPECT_NEAR(at["body_filler Start"] - at["heat_gun Complete"], 1 + 0.5 + 0.5 + 2.65, 0.02);
    // Filler done 1 s after, 0.5 s out, 0.5 s to the sanding, 0.5 s in.
    EXPECT_NEAR(at["sanding_tool Start"] - at["body_filler Complete"], 1 + 0.5 + 0.5 + 0.5, 0.02);

    EXPECT_FALSE(idleDuringHeatGun) << "the zoom pauses the idling car";
    EXPECT_TRUE(idleDuringPolish) << "the zoom out brings the idling back";
    EXPECT_TRUE(hazeBeforePolish) << "the new paint is dull until polished";
    // The panels rise off the zoomed car for the close-up and settle back for the polish.
    EXPECT_GE(lowestPanelInCloseUp, world::kTaskPanelY);
    EXPECT_NEAR(panelAtPolish, world::kTaskPanelY, 0.5f);
    EXPECT_LT(haze->color.a, 0.01f) << "the polish wiped the haze";
    // The director's handles to these five tools must be empty by the end, not merely point at
    // hidden tools.
    EXPECT_FALSE(g->HeatGunTool || g->bodyFillerTool || g->raigmarTool || g->paintingTool ||
                 g->polishingTool);
}

// --- Level 6: the ramp-down branch and the scraper ------------------------------------------------

TEST_F(RepairFixture, Level6RampDownLeadsToTheStickerHeatGunNotTheCompletion) {
    Engine& e = h.engine();
    g->Level_6 = true;
    GameObject* ramp = e.createRect("CarRamp");
    g->CarRamp = ramp;
    DragMyTool2D* gun = makeTool("heat");
    gun->gameObject()->setActive(false);
    // The gun starts hidden and off to the side, so finding it active at x 0 later proves that it
    // was brought in.
    gun->gameObject()->setPosition({3.3f, -2.2f, 0});
    g->HeatGunTool = gun;
    g->washingDone_ramp_down_startRims();
    EXPECT_FALSE(g->isInvoking("showLevelCompletedPanel"));
    h.advance(2.55f); // the ramp is down
    EXPECT_NEAR(ramp->anchoredPosition().y, -100, 1e-3f);
    EXPECT_TRUE(g->isInvoking("zoomTheCarForStickerRemvoveFunctionality"));
    // Adds 2.15 s, which makes 4.7 s since the washing ended.
    h.advance(0.35f + 1.0f + 0.25f + 0.55f); // the delay, the zoom, the gun's wait and slide
    EXPECT_TRUE(gun->gameObject()->activeSelf());
    EXPECT_NEAR(gun->gameObject()->position().x, 0, 1e-3f);
    EXPECT_TRUE(gun->isToolWorkingStart);
    EXPECT_EQ(g->generalProgressFiller, g->tasksFillers[4]);
    EXPECT_TRUE(g->isTaskComplete_forUpdate) << "the sticker's animation fills the bar, not the frame update";
    EXPECT_FLOAT_EQ(g->diffValue, -1);
}

TEST_F(RepairFixture, Level6ScraperPeelsTheStickerAlongItsAnimationThenOpensTheStickers) {
    Engine& e = h.engine();
    g->Level_6 = true;
    GameObject* canvas = e.createRect("canvasObj");
    GameObject* sticker = e.createRect("sticker", canvas);
    g->stickerToRemove = sticker;
    g->canvasObj = canvas;
    GameObject* panel = e.createRect("stickerPanel");
    panel->setActive(false);
    g->stickerPanel = panel;
    progessionItems row;
    row.progressionOBJ = e.createRect("stickerRow");
    row.progressionOBJ->setActive(false);
    g->myLevelProgression.assign(7, progessionItems{});
    // The sticker stage opens entry 6, so the list needs seven entries. The entry refers to the
    // same object as `row`, which is why `row` can be checked at the end.
    g->myLevelProgression[6] = row;

    DragMyTool2D* scraper = makeTool("scrapper_tool");
    auto clip = std::make_shared<AnimClip>();
    clip->length = 1;
    // A one-second clip that turns the scraper evenly from 0 to 20 degrees. It changes rotation
    // only, so the position check below isn't disturbed by it.
    clip->tracks.push_back({"", AnimProperty::EulerZ, Curve::linear({{0, 0}, {1, 20}})});
    auto* anim = scraper->gameObject()->addComponent<Animator>();
    anim->addState({"scrape", clip, 1, "speedMultiplier", ""});
    anim->parameters["speedMultiplier"] = 1;
    anim->setFloat("speedMultiplier", 1);
    anim->play("scrape");
    // Starts disabled, so no animation time passes before the press.
    anim->setEnabled(false);
    scraper->scrapperAnim = anim;
    scraper->isFixedPathMovement = true;
    scraper->isToolWorkingStart = true;
    g->bodyFillerTool = scraper;
    bar->fillAmount = 0;
    // Keeps the frame update away from the bar; what moves it from here on is the scraper's
    // animation.
    g->isTaskComplete_forUpdate = true;
    const Vec3 startAt = scraper->gameObject()->position();

    h.pointerDownWorld({0, 0});
    // Half of the one-second clip, enough to take the bar past 0.3 without finishing the peel.
    h.advance(0.5f);
    EXPECT_EQ(scraper->gameObject()->position(), startAt) << "in Level 6 the scraper stays put";
    EXPECT_GT(bar->fillAmount, 0.3f) << "the animation drives the bar while held";
    const float held = bar->fillAmount;
    h.pointerUp(h.engine().input().pointerPosition());
    h.advance(0.5f);
    EXPECT_FLOAT_EQ(bar->fillAmount, held) << "released: the animation pauses and the bar holds";

    h.pointerDownWorld({0, 0});
    // The tool clears isFixedPathMovement when the peel ends, which must happen late in the clip,
    // past 0.8. The second press has to carry on from the pause to get there.
    ASSERT_TRUE(h.runUntil([&] { return !scraper->isFixedPathMovement; }, 2));
    EXPECT_GT(scraper->currentTime_animator, 0.8f);
    h.advance(0.55f);
    EXPECT_NEAR(bar->fillAmount, 1, 1e-4f) << "\"ignoreAll\" tweens the bar full";
    EXPECT_LT(sticker->anchoredPosition().y, 0) << "the sticker falls";
    // 0.55 + 0.5 = 1.05 s since the peel, just past the 1 s mark.
    h.advance(0.5f); // 1 s after the peel the scraper leaves and the view zooms out
    EXPECT_FALSE(g->bodyFillerTool);
    h.advance(1.05f);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(row.progressionOBJ->activeSelf());
    // Searches the whole history instead of the last entry, as other events may follow the sticker
    // screen's start.
    bool stickerStart = false;
    for (const auto& ev : AnalyticsManager::history())
        stickerStart |= ev.data.size() == 3 && ev.data[1] == "sticker_screen" && ev.data[2] == "Start";
    EXPECT_TRUE(stickerStart);
    h.pointerUp(h.engine().input().pointerPosition());
}
