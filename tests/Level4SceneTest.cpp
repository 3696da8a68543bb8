// Level 4 scene: the chain from the first wash to the repair garage, the hammer's taps on the cracked
// window (blows, cracks, breaks, knocks), the windscreen and siren choices, the sirens at the last
// ramp-down, the soap starting the second wash, and a task panel that is closed twice.
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using cw::Vec2;

namespace {

class Level4Scene : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsManager::clearHistory();
        registerScenes(h.engine());
        if (!h.engine().scenes().hasScene(scenes::kLevel4))
            h.engine().scenes().registerScene(scenes::kLevel4, scenes::buildLevel4);
        ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel4));
        h.step();
        gc = GameController::instance.get();
        ASSERT_NE(gc, nullptr);
        ASSERT_TRUE(gc->Hammer_Tool);
        glass = gc->Hammer_Tool->collidersOBJ;
    }

    template <class F> bool playUntil(F done, float maxSeconds = 90) {
        const double end = h.engine().time().time + maxSeconds;
        while (!done()) {
            if (h.engine().time().time >= end || bot.status() != AutoplayBot::Status::Running) return false;
            bot.beforeFrame();
            h.step();
        }
        return true;
    }
    // The bot plays the wash and the drive into the garage; the hammer is armed.
    bool playToTheHammer() {
        return playUntil([&] {
            return gc->Hammer_Tool && gc->Hammer_Tool->isTapEnabled && !gc->isTaskComplete_forUpdate;
        });
    }
    DragMyTool2D& hammer() { return *gc->Hammer_Tool; }
    int piecesLeft() {
        int n = 0;
        for (const auto& p : glass)
            if (p && p->activeInHierarchy()) ++n;
        return n;
    }
    void tapWorld(Vec2 world) {
        h.tap(h.worldToScreen(world));
        h.advance(0.4f); // the hammer flies there, swings and takes taps again
    }
    bool selected(int row) const {
        return gc->generalProgressFiller.get() == gc->tasksFillers[size_t(row)].get();
    }
    std::vector<std::string> levelEvents() const {
        std::vector<std::string> out;
        for (const auto& ev : AnalyticsManager::history()) {
            std::string s;
            for (size_t i = 1; i < ev.data.size(); ++i)
                s += (i > 1 ? "/" : "") + ev.data[i];
            out.push_back(s);
        }
        return out;
    }

    cw::Harness h;
    AutoplayBot bot{h.engine(), 1};
    GameController* gc = nullptr;
    std::vector<cw::Ref<cw::GameObject>> glass; // the window's pieces
};

TEST_F(Level4Scene, FirstWashThenGarageThenHammerThenChoicesInOrder) {
    ASSERT_TRUE(playUntil([&] { return gc->washTool_initial && gc->washTool_initial->isToolWorkingStart; }));
    EXPECT_TRUE(selected(8)) << "the first water gun fills row 8";

    ASSERT_TRUE(playToTheHammer());
    // The wash bay gave way to the repair garage, the view is on the window.
    EXPECT_FALSE(gc->washing_bg->activeSelf());
    EXPECT_FALSE(gc->rampOBJ->activeSelf());
    EXPECT_TRUE(gc->carRimsBG->gameObject()->activeSelf());
    EXPECT_FALSE(gc->washTool_initial) << "the first water gun is gone for good";
    EXPECT_NEAR(gc->bg_main_object->localScale().x, 3.4f, 1e-3f);
    EXPECT_NEAR(gc->bg_main_object->anchoredPosition().x, 119, 1e-2f);
    EXPECT_TRUE(selected(0));
    EXPECT_EQ(gc->diffValue, -1);
    EXPECT_FALSE(hammer().isToolWorkingStart) << "the hammer is not dragged";
    EXPECT_FALSE(gc->draggingTutorial->activeSelf());
    EXPECT_TRUE(hammer().indicator_textAnim->gameObject()->activeInHierarchy()) << "the tap hint shows";
    EXPECT_EQ(piecesLeft(), 17);

    ASSERT_TRUE(playUntil([&] { return gc->rimsPanel->activeInHierarchy(); }));
    EXPECT_EQ(piecesLeft(), 0);
    EXPECT_TRUE(selected(1));
    EXPECT_NEAR(gc->bg_main_object->localScale().x, 1, 1e-3f) << "zoomed out for the choice";
    EXPECT_FALSE(gc->Hammer_Tool);

    ASSERT_TRUE(playUntil([&] { return gc->sirenPanel->activeInHierarchy(); }));
    ASSERT_TRUE(playUntil([&] { return !gc->sirenPanel->activeInHierarchy(); }));
    EXPECT_TRUE(gc->myLevelProgression[1].progressionTick->activeSelf());
    EXPECT_TRUE(gc->myLevelProgression[2].progressionTick->activeSelf());

    const std::vector<std::string> want = {
        "water_gun/Start",     "water_gun/Complete",     "hammer_tool/Start",  "hammer_tool/Complete",
        "window_screen/Start", "window_screen/Complete", "siren_screen/Start", "siren_screen/Complete"};
    std::vector<std::string> got;
    for (const std::string& ev : levelEvents())
        if (std::find(want.begin(), want.end(), ev) != want.end()) got.push_back(ev);
    EXPECT_EQ(got, want);
}

// The bot plays the level through: each stage fills its own row, in the chain's order, and the events
// come in that order too. At the end the car stands clean in the wash bay with its new window, roof light
// and sticker, the old sticker gone.
TEST_F(Level4Scene, TheWholeChainRunsInOrderOnItsRows) {
    std::vector<const cw::Image*> bars;
    ASSERT_TRUE(playUntil(
        [&] {
            const cw::Image* bar = gc->generalProgressFiller.get();
            if (bar && (bars.empty() || bars.back() != bar)) bars.push_back(bar);
            return gc->levelCompletedImage->activeInHierarchy();
        },
        240));
    std::vector<const cw::Image*> want;
    for (int row : {8, 0, 1, 2, 3, 5, 6})
        want.push_back(gc->tasksFillers[size_t(row)].get());
    EXPECT_EQ(bars, want);

    const std::vector<std::string> chain = {
        "water_gun/Start",        "water_gun/Complete",       "hammer_tool/Start",
        "hammer_tool/Complete",   "window_screen/Start",      "window_screen/Complete",
        "siren_screen/Start",     "siren_screen/Complete",    "heat_gun/Start",
        "heat_gun/Complete",      "soap_tool/Start",          "soap_tool/Complete",
        "water_gun_final/Start",  "water_gun_final/Complete", "sticker_screen/Start",
        "sticker_screen/Complete"};
    std::vector<std::string> got;
    for (const std::string& ev : levelEvents())
        if (std::find(chain.begin(), chain.end(), ev) != chain.end()) got.push_back(ev);
    EXPECT_EQ(got, chain);

    for (int row : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_TRUE(gc->myLevelProgression[size_t(row)].progressionTick->activeSelf()) << row;
    EXPECT_TRUE(gc->washing_bg->activeInHierarchy()) << "back in the wash bay";
    EXPECT_TRUE(gc->washing_ramp->activeInHierarchy()) << "on its ramp";
    EXPECT_FALSE(gc->stickerToRemove->activeInHierarchy()) << "the old sticker is gone";
    EXPECT_FLOAT_EQ(gc->changedWindScreen->fillAmount, 1);
    int lights = 0, stickersOn = 0;
    for (const auto& s : gc->sirens)
        if (s->activeInHierarchy() && s->localScale().x > 0.99f) {
            ++lights;
            EXPECT_TRUE(s->getComponent<cw::Animator>()->enabled()) << "the roof light flashes";
        }
    for (const auto& s : gc->stickers)
        if (s->localScale().x > 0.99f) ++stickersOn;
    EXPECT_EQ(lights, 1);
    EXPECT_EQ(stickersOn, 1);
}

TEST_F(Level4Scene, HammerBlowsCrackAndBreakGlassAndKnockOnTheRest) {
    ASSERT_TRUE(playToTheHammer());
    cw::GameObject* first = gc->hammerFirstBreakPiece.get();
    ASSERT_NE(first, nullptr);
    const cw::Vec3 standing = hammer().gameObject()->position();

    // The first blow breaks the first piece wherever it lands (here on the garage wall), where the hammer
    // stands.
    tapWorld({-2.0f, 1.5f});
    EXPECT_FALSE(gc->hammerFirstBreakPiece) << "the first piece is gone";
    EXPECT_EQ(piecesLeft(), 16);
    EXPECT_NEAR(gc->currentFillingAmount, 0.0588235f, 1e-6f);
    EXPECT_NEAR(hammer().gameObject()->position().x, standing.x, 1e-4f);
    EXPECT_TRUE(gc->isFirstHammerHitDone);

    // A later tap on the wall: the hammer goes there and breaks nothing.
    tapWorld({-2.0f, 1.5f});
    EXPECT_EQ(piecesLeft(), 16);
    EXPECT_NEAR(hammer().gameObject()->position().x, -2.0f, 1e-3f);
    EXPECT_NEAR(gc->currentFillingAmount, 0.0588235f, 1e-6f);

    // Each piece cracks first or breaks at once; a cracked piece breaks on the next blow.
    for (const auto& piece : glass) {
        if (!piece || !piece->activeInHierarchy()) continue;
        if (piecesLeft() == 1) {
            // Sixteen of seventeen: the bar settles below the hammer's threshold and the task goes on.
            h.advance(6);
            EXPECT_FALSE(gc->isTaskComplete_forUpdate);
            EXPECT_NEAR(gc->generalProgressFiller->fillAmount, 16 * 0.0588235f, 1e-4f);
        }
        const Vec2 at = piece->position().xy();
        const int before = piecesLeft();
        tapWorld(at);
        if (piece) {
            EXPECT_EQ(piece->childCount(), 1u) << "an intact piece that stays is cracked";
            EXPECT_EQ(piecesLeft(), before);
            tapWorld(at);
        }
        EXPECT_FALSE(piece) << "a cracked piece breaks";
        EXPECT_EQ(piecesLeft(), before - 1);
    }
    // The seventeenth break fills the bar past 0.98 and the hammer's task completes.
    ASSERT_TRUE(h.runUntil([&] { return gc->rimsPanel->activeInHierarchy(); }, 10));
}

TEST_F(Level4Scene, TapsWithinAQuarterSecondAreIgnored) {
    ASSERT_TRUE(playToTheHammer());
    tapWorld({-2.0f, 1.5f}); // the first blow
    cw::Ref<cw::GameObject> piece;
    for (const auto& p : glass)
        if (p && p->activeInHierarchy()) piece = p;
    ASSERT_TRUE(piece);
    h.tap(h.worldToScreen({-2.0f, 1.5f}));
    h.advance(0.15f); // the hammer has flown there and swings
    EXPECT_FALSE(hammer().isTapEnabled);
    h.tap(h.worldToScreen(piece->position().xy())); // while the hammer is still swinging
    h.advance(0.4f);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->childCount(), 0u);
    EXPECT_EQ(piecesLeft(), 16);
}

TEST_F(Level4Scene, ChoicesShowOnTheCarAndHandOver) {
    ASSERT_TRUE(playUntil([&] { return gc->rimsPanel->activeInHierarchy(); }));
    h.advance(0.6f);
    gc->windScreenChangingParticles(2);
    EXPECT_EQ(gc->changedWindScreen->sprite, "windscreen_l4_smoke");
    EXPECT_FALSE(gc->windScreenBtns[1]->interactable) << "the buttons wait for the glass to wipe in";
    EXPECT_TRUE(gc->windScreenBtns_highliters[2]->activeSelf());
    h.advance(0.8f);
    EXPECT_FLOAT_EQ(gc->changedWindScreen->fillAmount, 1);
    EXPECT_TRUE(gc->windScreenBtns[1]->interactable);
    EXPECT_TRUE(gc->doneBtn_windowScreen->activeSelf());
    // Another pick replaces it.
    gc->windScreenChangingParticles(1);
    h.advance(0.8f);
    EXPECT_EQ(gc->changedWindScreen->sprite, "windscreen_l4_blue");
    EXPECT_FALSE(gc->windScreenBtns_highliters[2]->activeSelf());

    gc->doneBtn_windowScreen_Fun();
    EXPECT_TRUE(gc->sirenPanel->activeSelf());
    h.advance(1.1f);
    EXPECT_FALSE(gc->rimsPanel->activeSelf());
    EXPECT_TRUE(selected(2));

    gc->sirenChangingFun(0);
    gc->sirenChangingFun(1);
    h.advance(0.6f);
    EXPECT_FALSE(gc->sirens[0]->activeSelf()) << "one roof light at a time";
    EXPECT_TRUE(gc->sirens[1]->activeSelf());
    EXPECT_NEAR(gc->sirens[1]->localScale().x, 1, 1e-3f);
    EXPECT_TRUE(gc->sirenSound->isPlaying());
    EXPECT_TRUE(gc->doneBtn_siren->activeSelf());
}

TEST_F(Level4Scene, RampDownFlashesTheSirensAndSoundsThemOnlyWithSoundOn) {
    for (const int soundSetting : {0, 1}) {
        SCOPED_TRACE(soundSetting);
        h.engine().prefs().setInt(keys::kSound, soundSetting);
        AnalyticsManager::clearHistory();
        gc->sirenSound->stop();
        gc->sirens[0]->setActive(true);
        gc->washingDone_ramp_down_startRims();
        h.advance(3.0f);
        EXPECT_TRUE(gc->sirens[0]->getComponent<cw::Animator>()->enabled());
        EXPECT_EQ(gc->sirenSound->isPlaying(), soundSetting == 0);
        EXPECT_TRUE(gc->myLevelProgression[7].progressionOBJ->activeSelf());
        const auto events = levelEvents();
        EXPECT_NE(std::find(events.begin(), events.end(), "sticker_screen/Start"), events.end());
        EXPECT_FALSE(gc->levelCompletedImage->activeSelf()) << "Level 4 goes on to its sticker";
    }
}

TEST_F(Level4Scene, SecondStartOfTheLevelGoesStraightToTheSoapOnRow5) {
    gc->washTool_initial.reset(); // the first water gun has been and gone
    gc->startMyLevel();
    h.advance(0.6f);
    EXPECT_TRUE(gc->soapTool->gameObject()->activeSelf());
    EXPECT_TRUE(gc->soapTool->isToolWorkingStart);
    EXPECT_TRUE(selected(5));
}

// The car leaves the garage and comes back into the wash bay as it was before the repair: the bay over
// the garage, the pit wall, and the deck under the car for the ramp to lift it; the old sticker stays in
// the garage.
TEST_F(Level4Scene, TheCarComesBackToTheWholeWashBay) {
    cw::GameObject* pitWall = nullptr;
    for (cw::GameObject* c : gc->washing_bg->children())
        if (c->name() == "ramp_base") pitWall = c;
    ASSERT_NE(pitWall, nullptr) << "the pit wall belongs to the wash bay";
    gc->transitionTheScreenFromWashingToHammerFunctionality();
    h.advance(2.2f);
    EXPECT_TRUE(gc->carRimsBG->gameObject()->activeInHierarchy());
    EXPECT_FALSE(gc->washing_bg->activeInHierarchy());
    EXPECT_FALSE(pitWall->activeInHierarchy());
    EXPECT_FALSE(gc->rampOBJ->activeInHierarchy());

    gc->switchTheCarForWashing();
    h.advance(1.1f);
    EXPECT_TRUE(gc->washing_bg->activeInHierarchy());
    EXPECT_TRUE(pitWall->activeInHierarchy());
    EXPECT_TRUE(gc->washing_ramp->activeInHierarchy());
    EXPECT_EQ(gc->washing_ramp.get(), gc->rampOBJ.get()) << "the deck the car stands on";
    EXPECT_LT(gc->carRimsBG->gameObject()->siblingIndex(), gc->washing_bg->siblingIndex())
        << "the bay covers the garage";
    EXPECT_FALSE(gc->stickerToRemove->activeInHierarchy());
}

// A locked windscreen, roof light or sticker waits for its rewarded ad: the press only asks for it; the
// reward unlocks the option for good and applies it; the unlock outlives the scene.
TEST_F(Level4Scene, LockedChoicesWaitForTheirAdThenApplyAndStayUnlocked) {
    dontDestroyCanvas* canvas = nullptr;
    {
        cw::Engine::Batch batch(h.engine());
        canvas = h.engine().createObject("dontDestroyCanvas")->addComponent<dontDestroyCanvas>();
        canvas->IsDebugMode = true; // loads no level
    }
    for (cw::GameObject* panel : {gc->rimsPanel.get(), gc->sirenPanel.get(), gc->stickerPanel.get()})
        panel->setActive(true);
    h.step();
    struct Case {
        const char* screen;
        const char* key;
        std::function<void()> press;
        cw::GameObject* option;
        std::function<bool()> applied;
    };
    const std::vector<Case> cases = {
        {"window_screen", "rewardedVideoForWindScreenChanging", [&] { gc->windScreenChangingParticles(2); },
         gc->windScreenBtns[2]->gameObject(),
         [&] {
             return gc->changedWindScreen->sprite == "windscreen_l4_smoke" &&
                    gc->changedWindScreen->fillAmount == 1;
         }},
        {"siren_screen", "rewardedVideoForSirenChanging", [&] { gc->sirenChangingFun(2); },
         gc->sirensBtns[2]->gameObject(),
         [&] { return gc->sirens[2]->activeSelf() && gc->sirens[2]->localScale().x > 0.99f; }},
        {"sticker_screen", "rewardedVideoForStickersChanging", [&] { gc->stickerBtnFun(3); },
         gc->stickerBtns[3]->gameObject(), [&] { return gc->stickers[3]->localScale().x > 0.99f; }},
    };
    dontDestroyCanvas::rewardedString.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const std::string name = c.option->name();
        auto* lock = c.option->getComponent<rewardedVideoItem>();
        ASSERT_NE(lock, nullptr);
        ASSERT_TRUE(lock->isItemLocked);
        c.press();
        EXPECT_EQ(dontDestroyCanvas::rewardedString, c.key);
        EXPECT_EQ(AnalyticsManager::history().back().data,
                  (std::vector<std::string>{"LEVEL_1", c.screen, name + "_rewardedVideo"}));
        h.advance(1.2f);
        EXPECT_FALSE(c.applied()) << "nothing changes until the ad pays";
        canvas->callBack_rewardedVideo();
        h.advance(1.2f);
        EXPECT_TRUE(c.applied());
        EXPECT_FALSE(lock->isItemLocked);
        EXPECT_EQ(h.engine().prefs().getInt(name + "_unlocked"), 1);
    }

    // The next time the level is played, those options are free and the others still locked.
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel4));
    h.step();
    gc = GameController::instance.get();
    for (cw::GameObject* panel : {gc->rimsPanel.get(), gc->sirenPanel.get(), gc->stickerPanel.get()})
        panel->setActive(true);
    h.step();
    EXPECT_FALSE(gc->windScreenBtns[2]->gameObject()->getComponent<rewardedVideoItem>()->isItemLocked);
    EXPECT_TRUE(gc->windScreenBtns[3]->gameObject()->getComponent<rewardedVideoItem>()->isItemLocked);
    EXPECT_FALSE(gc->sirensBtns[2]->gameObject()->getComponent<rewardedVideoItem>()->isItemLocked);
    EXPECT_FALSE(gc->stickerBtns[3]->gameObject()->getComponent<rewardedVideoItem>()->isItemLocked);
    EXPECT_TRUE(gc->stickerBtns[2]->gameObject()->getComponent<rewardedVideoItem>()->isItemLocked);
}

TEST_F(Level4Scene, AClosedTaskPanelStaysClosed) {
    cw::GameObject* panel = gc->cleaningOptions->gameObject();
    panel->setActive(true);
    h.advance(1);
    GameController::closeTaskPanel(gc->cleaningOptions);
    h.advance(1);
    const float away = panel->anchoredPosition().y;
    EXPECT_GT(away, 1000);
    GameController::closeTaskPanel(gc->cleaningOptions);
    for (int i = 0; i < 30; ++i) {
        h.step();
        EXPECT_FLOAT_EQ(panel->anchoredPosition().y, away) << "no flash back on screen";
    }
}

} // namespace
