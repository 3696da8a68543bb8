// Level 7 ("ZevOzad_Level7") on its own: the air pump's bar whatever drag speed the brush left, the paint
// colours (the plain red, the multi-colour panel, the swap of one gun for another, the locked guns and
// their reward), and the end of the level without the canvas.
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cw;

// Each test builds its own Level7, so no scene state carries over from one to the next. The
// harness owns the engine, and gc and canvas are plain pointers into it, good only while h lives.
// The helpers call the director's own methods to jump to a stage and then advance game time,
// because the stage changes need time to play out.
struct Level7 {
    std::unique_ptr<Harness> h = std::make_unique<Harness>();
    GameController* gc = nullptr;
    dontDestroyCanvas* canvas = nullptr;

    // The analytics history and rewardedString are static and outlive a harness, so they are
    // cleared before anything is built. The canvas, when wanted, is created and stepped before the
    // level loads, so it already exists when the level starts. A constructor cannot use the ASSERT
    // macros, so a failed load is only recorded here and each test checks gc itself before going
    // on.
    explicit Level7(bool withCanvas = false) {
        AnalyticsManager::clearHistory();
        dontDestroyCanvas::rewardedString.clear();
        Engine& e = h->engine();
        registerScenes(e);
        if (withCanvas) {
            canvas = e.createObject("dontDestroyCanvas")->addComponent<dontDestroyCanvas>();
            canvas->IsDebugMode = true; // loads no level of its own
            h->step();
        }
        EXPECT_TRUE(e.scenes().loadSceneNow(scenes::kLevel7));
        h->step();
        gc = GameController::instance.get();
    }
    // The pump's stage with the hose attached, as the brush stage hands it over.
    void attachThePump() {
        // The order matters: the zoom gets 2 s to finish before the pipe is turned, and the turn
        // gets 1.2 s before a test presses the handle.
        gc->zoomOutTheCamera_afterBrushTool();
        h->advance(2);
        gc->btn_rotateTheAirPumpPipeTowardsTire();
        h->advance(1.2f);
    }
    Button* handle() const { return gc->pipeHandleBtn->getComponent<Button>(); }
    // The paint spray armed on row 5, as the sponge's exit leaves it.
    void armThePaint() {
        gc->stopSpunchToolWorking();
        h->advance(1.2f);
    }
    // Looks at the panel's direct children only and gives back nullptr when none has the name, so
    // callers check the result or know that the option exists.
    GameObject* firstPanelOption(const std::string& name) const {
        for (GameObject* o : gc->colorsPanelSelection->children())
            if (o->name() == name) return o;
        return nullptr;
    }
    // Counts the paint marks as the children of the tool's clonesParentObj.
    int stamps() const { return int(gc->paintingTool->clonesParentObj->children().size()); }
};

TEST(Level7, ThePumpsBarIsFullAtTheFifthStrokeEvenWhenTheBrushLeftNoDragSpeed) {
    // Every speed gets a fresh level, since the strokes use up the pump's stage. The speed is set
    // after the pump is attached, so it is what the first stroke finds.
    for (float leftBehind : {0.0f, 0.05f, 6.0f}) {
        Level7 s;
        ASSERT_NE(s.gc, nullptr);
        s.attachThePump();
        s.gc->dragging_speed = leftBehind;
        Image* bar = s.gc->generalProgressFiller.get();
        ASSERT_NE(bar, nullptr);
        for (int stroke = 1; stroke <= 5; ++stroke) {
            // The handle has to be pressable again before each stroke; the 0.75 s advance after a
            // press leaves time for that.
            ASSERT_TRUE(s.handle()->interactable) << "stroke " << stroke;
            s.gc->pipeHandleBtnFun(s.handle());
            s.h->advance(0.75f);
            if (stroke < 5) {
                // Each stroke is worth a fifth of the bar: after stroke 3 it should stand at 0.2 *
                // 3 = 0.6, give or take 0.02. The fifth is checked after the loop against a
                // stricter lower bound.
                EXPECT_NEAR(bar->fillAmount, 0.2f * float(stroke), 0.02f) << "speed " << leftBehind;
            }
        }
        EXPECT_GT(bar->fillAmount, 0.99f) << "speed " << leftBehind;
        EXPECT_FALSE(s.handle()->interactable);
        // The pump leaves, the view zooms out and the ramp goes down for the drive to the paint shop.
        s.h->advance(4);
        EXPECT_NEAR(s.gc->bg_main_object->localScale().x, 1, 1e-3);
    }
}

TEST(Level7, ThePlainRedDoesNothingAndTheMultiColourOptionBringsInTheFirstGun) {
    Level7 s;
    ASSERT_NE(s.gc, nullptr);
    s.armThePaint();
    GameController& g = *s.gc;
    // The task must be under way beforehand, or finding the flag false again after the gun's
    // arrival would say nothing.
    ASSERT_FALSE(g.isTaskComplete_forUpdate);
    GameObject* red = s.firstPanelOption("Simple Color Option");
    ASSERT_NE(red, nullptr);
    g.paintColorsSelectionPanelFun(red->getComponent<Button>());
    EXPECT_FALSE(g.restrict2DDragMovement);
    EXPECT_EQ(g.color_layer->sprite, "car7_paint_red");

    GameObject* multi = s.firstPanelOption("Multi Color Option");
    ASSERT_NE(multi, nullptr);
    g.paintColorsSelectionPanelFun(multi->getComponent<Button>());
    // These hold in the same frame as the press: dragging is locked, and the gun, its outline and
    // the second panel are set before any time passes.
    EXPECT_TRUE(g.restrict2DDragMovement);
    EXPECT_EQ(g.gunIndex, 0);
    EXPECT_TRUE(g.multiColorsSelectionOutline[0]->activeSelf());
    EXPECT_TRUE(g.multiColorsPanelSelection->activeSelf());
    // The gun is back in the spray 1.05 s after the press: its colour, its cup, its mist.
    s.h->advance(1.1f);
    EXPECT_FALSE(g.restrict2DDragMovement);
    EXPECT_FALSE(g.isTaskComplete_forUpdate);
    EXPECT_EQ(g.color_layer->sprite, g.multiColorSprites[0]);
    EXPECT_NEAR(g.color_layer->color.a, 1, 1e-3);
    EXPECT_TRUE(g.multiColorsGun[0]->activeSelf());
    EXPECT_FALSE(g.simpleRedColorSpray->activeSelf());
    EXPECT_EQ(g.paintingTool->toolParticles.get(), g.colorSprayParticles[0].get());
    EXPECT_NEAR(g.colorsPanelSelection->anchoredPosition().y, -1016, 1);
    EXPECT_NEAR(g.multiColorsPanelSelection->anchoredPosition().y, -441, 1);
}

TEST(Level7, ASwapWipesThePaintAndTheProgressAndTheGunInUseIsLeftAlone) {
    Level7 s;
    ASSERT_NE(s.gc, nullptr);
    s.armThePaint();
    GameController& g = *s.gc;
    g.multiColorsBtnFun(0);
    s.h->advance(1.1f);
    // Some paint on the car and the bar half way.
    for (int i = 0; i < 2; ++i)
        g.paintingTool->prefabToInstantiate(s.h->engine(), g.paintingTool->clonesParentObj.get());
    // A few cells are switched off as if already painted, so that the later check on every cell
    // shows that the swap turns them on again.
    for (int i = 0; i < 3; ++i)
        if (g.paintingTool->collidersOBJ[size_t(i)])
            g.paintingTool->collidersOBJ[size_t(i)]->setActive(false);
    // The running amount and the visible bar are separate values, so both are set here and both
    // must be back at zero after the swap.
    g.currentFillingAmount = 0.5f;
    g.generalProgressFiller->fillAmount = 0.5f;
    s.h->step();
    ASSERT_GT(s.stamps(), 0);

    // The gun in use: nothing happens.
    g.multiColorsBtnFun(0);
    // A swap locks dragging at once, as the press on gun 3 below shows, so an unlocked drag means
    // that no swap began.
    EXPECT_FALSE(g.restrict2DDragMovement);

    g.multiColorsBtnFun(3);
    EXPECT_TRUE(g.restrict2DDragMovement);
    EXPECT_EQ(g.gunIndex, 3);
    // The swap is sampled on both sides of the wipe: at 0.45 s the bar still holds its 0.5, and at
    // 0.55 s it is exactly zero.
    s.h->advance(0.45f);
    EXPECT_GT(g.generalProgressFiller->fillAmount, 0.4f) << "the bar holds until the colour has faded";
    s.h->advance(0.1f);
    EXPECT_EQ(g.generalProgressFiller->fillAmount, 0);
    EXPECT_EQ(g.currentFillingAmount, 0);
    EXPECT_TRUE(g.isTaskComplete_forUpdate) << "no progress while the new gun comes in";
    EXPECT_EQ(g.color_layer->sprite, g.multiColorSprites[3]);
    s.h->step();
    EXPECT_EQ(s.stamps(), 0);
    for (const auto& cell : g.paintingTool->collidersOBJ)
        EXPECT_TRUE(cell->activeInHierarchy()) << "every cell is to paint again";
    // With the 0.55 s and the single step already spent, this brings the total past 1.15 s, beyond
    // the 1.05 s a gun needs to arrive.
    s.h->advance(0.6f);
    EXPECT_FALSE(g.isTaskComplete_forUpdate);
    EXPECT_FALSE(g.restrict2DDragMovement);
    EXPECT_TRUE(g.multiColorsGun[3]->activeSelf());
    EXPECT_FALSE(g.multiColorsGun[0]->activeSelf());
    EXPECT_TRUE(g.multiColorsSelectionOutline[3]->activeSelf());
    EXPECT_FALSE(g.multiColorsSelectionOutline[0]->activeSelf());
}

TEST(Level7, ALockedGunWaitsForItsRewardThenUnlocksAndIsApplied) {
    Level7 s(true);
    ASSERT_NE(s.gc, nullptr);
    ASSERT_NE(dontDestroyCanvas::get(), nullptr);
    s.armThePaint();
    GameController& g = *s.gc;
    g.paintColorsSelectionPanelFun(s.firstPanelOption("Multi Color Option")->getComponent<Button>());
    s.h->advance(1.1f);
    // The first locked button is searched for rather than fixed by number, so the test does not
    // depend on which guns are locked; -1 means none was found.
    int locked = -1;
    for (size_t i = 0; i < g.multiColorsGun_btns.size(); ++i)
        if (rewardedVideoItem::lockedOn(g.multiColorsGun_btns[i]->gameObject())) {
            locked = int(i);
            break;
        }
    ASSERT_GE(locked, 0) << "some guns wait for a rewarded ad";
    g.multiColorsBtnFun(locked);
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "rewardedVideoForMultiColorSpray");
    EXPECT_EQ(g.gunIndex, 0) << "the gun in use stays until the reward";
    EXPECT_FALSE(g.restrict2DDragMovement);
    const auto& last = AnalyticsManager::history().back().data;
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[1], "spray_screen");
    EXPECT_EQ(last[2], g.multiColorsGun_btns[size_t(locked)]->gameObject()->name() + "_rewardedVideo");

    // Stands in for the ad's reward. The callback takes no argument and gunIndex is still 0, so
    // the gun to unlock has to be remembered from the locked press.
    g.callback_for_multiColorSpray();
    EXPECT_EQ(rewardedVideoItem::lockedOn(g.multiColorsGun_btns[size_t(locked)]->gameObject()), nullptr);
    EXPECT_EQ(g.gunIndex, locked);
    s.h->advance(1.1f);
    EXPECT_EQ(g.color_layer->sprite, g.multiColorSprites[size_t(locked)]);
    EXPECT_FALSE(g.restrict2DDragMovement);
}

TEST(Level7, WithoutTheCanvasItPlaysToItsOwnCompletionAndItsNextButtonStartsTheCycleAgain) {
    Level7 s;
    ASSERT_NE(s.gc, nullptr);
    AutoplayBot bot(s.h->engine(), 1);
    // Caps the play at 300 s of game time; a bot still running then leaves the loop and fails the
    // status check with its message.
    const double end = s.h->engine().time().time + 300;
    while (bot.status() == AutoplayBot::Status::Running && s.h->engine().time().time < end) {
        bot.beforeFrame();
        s.h->step();
    }
    ASSERT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();
    GameController& g = *s.gc;
    // The whole new coat shows, in the colour the bot picked.
    EXPECT_EQ(g.color_layer->maskInteraction, MaskInteraction::None);
    // Which colour the bot picks is left open; only the starting red is ruled out.
    EXPECT_NE(g.color_layer->sprite, "car7_paint_red");
    EXPECT_TRUE(g.levelCompletedImage->activeInHierarchy());
    // The tools in the order of the chain.
    std::vector<std::string> tools;
    // Keeps the tool name of each three-part event that ends in "Start", in the order reported, so
    // a skipped, repeated or misplaced tool breaks the comparison.
    for (const auto& ev : AnalyticsManager::history())
        if (ev.data.size() == 3 && ev.data[2] == "Start") tools.push_back(ev.data[1]);
    EXPECT_EQ(tools, (std::vector<std::string>{"water_gun", "brush_tool", "air_pump_tool", "polishing_tool",
                                               "sponge_tool", "multi_sprays_selection", "painting_tool"}));
    // The tap is followed by three frames, so the press and the scene change have time to happen
    // before the active scene is read.
    s.h->tapObject(g.nextBtn.get());
    s.h->step(3);
    EXPECT_EQ(s.h->engine().scenes().activeSceneName(), scenes::kLevel1);
}

} // namespace
