// The sticker choice of Levels 4 and 6: a press pops the chosen sticker onto the car and replaces the
// one before, a locked sticker waits for its rewarded ad and is applied when it pays, and the done
// buttons close the choice on the level's own row and open the completion (Level 6 half a second later).
#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/backend/headless/Harness.h"
#include "shell/AnalyticsManager.h"
#include "shell/dontDestroyCanvas.h"
#include "sound/GameSounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cw;

namespace {

// Matches an event by everything after its first element, which is ignored: {"sticker_screen",
// "Complete"} needs an event of exactly three strings ending in those two. The size test comes
// first so that std::equal cannot run past the event's data. The whole history is searched, so a
// match says nothing about when or how often the event was sent.
bool reported(const std::vector<std::string>& data) {
    for (const auto& ev : AnalyticsManager::history())
        if (ev.data.size() == data.size() + 1 && std::equal(data.begin(), data.end(), ev.data.begin() + 1))
            return true;
    return false;
}

// A director with the sticker panel: three options ("sticker_star", "sticker_flame", "sticker_wing", the
// last behind a rewarded ad), their stickers on the car and highlights, the done button, and the task
// rows up to 7 with the sticker row of the level in progress.
struct StickerScene {
    Harness h;
    GameController* gc = nullptr;
    dontDestroyCanvas* canvas = nullptr;
    GameObject* done = nullptr;
    GameObject* panel = nullptr;

    // Any level but 6 sets up Level 4. The objects are created through the engine in h, so the
    // pointers kept here are for use only while this scene exists.
    explicit StickerScene(int level) {
        Engine& e = h.engine();
        sound::registerGameSounds(e);
        // The history, the reward string and the reward callbacks are static and outlive a
        // Harness. Without these resets a second scene in the same process, as in the two-case
        // test below, could see what the first one left.
        AnalyticsManager::clearHistory();
        dontDestroyCanvas::rewardedString.clear();
        dontDestroyCanvas::clearRewardCallbacks();
        Engine::Batch batch(e);
        canvas = e.createObject("dontDestroyCanvas")->addComponent<dontDestroyCanvas>();
        canvas->IsDebugMode = true; // loads no level
        gc = e.createObject("GameController")->addComponent<GameController>();
        (level == 6 ? gc->Level_6 : gc->Level_4) = true;
        panel = e.createRect("stickerPanel");
        gc->stickerPanel = panel;
        done = e.createRect("doneBtn_stickerPanel", panel);
        done->setActive(false);
        gc->doneBtn_stickerPanel = done;
        GameObject* car = e.createObject("car");
        // The buttons, highlights and car stickers are parallel lists filled in one pass, so the
        // index given to stickerBtnFun picks the same option in all three. The button's name
        // matters too: the locked option's event and its saved key both start with "sticker_wing".
        for (const char* name : {"sticker_star", "sticker_flame", "sticker_wing"}) {
            GameObject* b = e.createRect(name, panel);
            gc->stickerBtns.push_back(b->addComponent<Button>());
            GameObject* light = e.createRect("highlight", b);
            light->setActive(false);
            gc->stickers_highliters.push_back(light);
            GameObject* sticker = e.createObject(std::string(name) + "_onCar", car);
            // Zero scale stands for a sticker that is not on the car; scaleOf reads 0 before a
            // press and about 1 after the pop-in.
            sticker->setLocalScale(Vec3{0, 0, 0});
            gc->stickers.push_back(sticker);
        }
        // Only the option at index 2 gets this component, so indices 0 and 1 apply without an ad.
        auto* lock = gc->stickerBtns[2]->gameObject()->addComponent<rewardedVideoItem>();
        lock->videoIcon = e.createRect("videoIcon", gc->stickerBtns[2]->gameObject());
        // Eight rows make indices 6 and 7 valid, the two rows the tests look at.
        gc->myLevelProgression.assign(8, progessionItems{});
        for (auto& row : gc->myLevelProgression) {
            row.progressionOBJ = e.createRect("row");
            row.progressionTick = e.createRect("tick");
            row.progressionTick->setActive(false);
            row.progressionFiller = row.progressionOBJ->addComponent<Image>();
            row.progressionFiller->fillAmount = 0;
        }
    }
    float scaleOf(int i) const { return gc->stickers[size_t(i)]->localScale().x; }
    bool lit(int i) const { return gc->stickers_highliters[size_t(i)]->activeSelf(); }
    // One disabled button is enough for false, so a false result does not mean that all of them
    // are off.
    bool buttonsOn() const {
        for (auto& b : gc->stickerBtns)
            if (!b->interactable) return false;
        return true;
    }
};

} // namespace

TEST(StickerChoice, APressPopsTheStickerOnAndAnotherReplacesIt) {
    StickerScene s(6);
    s.h.step();
    s.gc->stickerBtnFun(0);
    EXPECT_FALSE(s.buttonsOn()) << "the options wait for the sticker's pop-in";
    EXPECT_TRUE(s.done->activeSelf()) << "done is offered at once";
    EXPECT_TRUE(s.lit(0));
    s.h.advance(0.55f);
    EXPECT_NEAR(s.scaleOf(0), 1, 1e-3f);
    EXPECT_TRUE(s.buttonsOn());
    // With the 0.55 s above, 1.05 s have passed since the press when the row's fill is read.
    s.h.advance(0.5f);
    EXPECT_NEAR(s.gc->myLevelProgression[6].progressionFiller->fillAmount, 1, 1e-3f) << "Level 6's row is 6";
    EXPECT_FLOAT_EQ(s.gc->myLevelProgression[7].progressionFiller->fillAmount, 0);

    s.gc->stickerBtnFun(1);
    EXPECT_FLOAT_EQ(s.scaleOf(0), 0) << "the previous sticker goes at once";
    EXPECT_FALSE(s.lit(0));
    EXPECT_TRUE(s.lit(1));
    s.h.advance(0.55f);
    EXPECT_NEAR(s.scaleOf(1), 1, 1e-3f);

    // Valid indices are 0 to 2; a press outside them must leave the sticker already chosen in
    // place.
    s.gc->stickerBtnFun(7); // no such option
    s.gc->stickerBtnFun(-1);
    EXPECT_NEAR(s.scaleOf(1), 1, 1e-3f);
}

TEST(StickerChoice, ALockedStickerWaitsForItsAdAndIsAppliedWhenItPays) {
    StickerScene s(6);
    s.h.step();
    s.gc->stickerBtnFun(2);
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "rewardedVideoForStickersChanging");
    EXPECT_TRUE(reported({"sticker_screen", "sticker_wing_rewardedVideo"}));
    s.h.advance(0.6f);
    EXPECT_FLOAT_EQ(s.scaleOf(2), 0) << "nothing is applied before the reward";
    EXPECT_FALSE(s.done->activeSelf());

    // The test stands in for the ad by calling the reward callback itself, which completes the
    // press made on index 2.
    s.canvas->callBack_rewardedVideo(); // the ad paid out
    s.h.advance(0.6f);
    EXPECT_NEAR(s.scaleOf(2), 1, 1e-3f);
    EXPECT_TRUE(s.lit(2));
    // The reward must both lift the lock on the button and store the unlock in the preferences.
    EXPECT_FALSE(rewardedVideoItem::lockedOn(s.gc->stickerBtns[2]->gameObject()));
    EXPECT_EQ(s.h.prefs().getInt("sticker_wing_unlocked", 0), 1);
}

TEST(StickerChoice, DoneClosesTheLevelsRowAndOpensTheCompletion) {
    // Each case gives the level, the index of the row that done must close, and the seconds until
    // the completion opens.
    struct Case {
        int level;
        size_t row;
        float completionAfter;
    };
    for (const Case c : {Case{4, 7, 0}, Case{6, 6, 0.5f}}) {
        SCOPED_TRACE(c.level);
        StickerScene s(c.level);
        s.h.step();
        s.gc->stickerBtnFun(0);
        s.h.advance(0.6f);
        if (c.level == 6)
            s.gc->DoneBtn_Stickers_Lvl6();
        else
            s.gc->doneBtn_sticker_Fun();
        EXPECT_TRUE(reported({"sticker_screen", "Complete"}));
        EXPECT_FALSE(s.gc->myLevelProgression[c.row].progressionOBJ->activeSelf());
        EXPECT_TRUE(s.gc->myLevelProgression[c.row].progressionTick->activeSelf());
        // The neighbouring row, 7 for 6 and 6 for 7, must stay open, which catches a done button
        // closing the wrong level's row.
        const size_t other = c.row == 6 ? 7 : 6;
        EXPECT_TRUE(s.gc->myLevelProgression[other].progressionOBJ->activeSelf());
        // A pending moveBucks call is taken as the sign that the completion has opened: expected
        // at once for Level 4 (delay 0), and not yet for Level 6 (delay 0.5).
        EXPECT_EQ(s.gc->isInvoking("moveBucks"), c.completionAfter == 0) << "the completion opens";
        // Just past Level 6's 0.5 s delay, so both cases must have the call pending now.
        s.h.advance(0.55f);
        EXPECT_TRUE(s.gc->isInvoking("moveBucks"));
        s.h.advance(0.5f);
        EXPECT_NEAR(s.panel->anchoredPosition().y, -1009, 1e-3f) << "the panel slides away";
        EXPECT_NEAR(s.done->anchoredPosition().x, 210, 1e-3f);
    }
}
