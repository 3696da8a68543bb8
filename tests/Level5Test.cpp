// Level 5's scene played through by the autoplay bot: the chain runs in order (pump, water hoses, soap
// hoses, rollers, the second rinse, dryer), and the second rinse fills task row 4, not the hoses' first row.
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "tools/LookAtController.h"
#include "tools/RollersController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Level5Chain, RunsInOrderAndTheSecondRinseFillsRowFour) {
    AnalyticsManager::clearHistory();
    cw::Harness h;
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel5));
    h.step();
    GameController* gc = GameController::instance.get();
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(gc->myLevelProgression.size(), 6u);
    cw::Image* row1 = gc->myLevelProgression[1].progressionFiller.get();
    cw::Image* row4 = gc->myLevelProgression[4].progressionFiller.get();

    AutoplayBot bot(h.engine(), 1);
    const double end = h.engine().time().time + 900;
    bool secondRinseSeen = false, secondRinseOnRow4 = true;
    float row1AtSecondRinse = -1;
    size_t seen = 0;
    while (bot.status() == AutoplayBot::Status::Running && h.engine().time().time < end) {
        bot.beforeFrame();
        h.step();
        const auto& hist = AnalyticsManager::history();
        for (; seen < hist.size(); ++seen)
            if (hist[seen].data.size() == 3 && hist[seen].data[1] == "water_tool" &&
                hist[seen].data[2] == "Start") {
                secondRinseSeen = true;
                row1AtSecondRinse = row1->fillAmount;
            }
        if (secondRinseSeen && gc->bottomWaterHozes && gc->bottomWaterHozes->enabled())
            secondRinseOnRow4 = secondRinseOnRow4 && gc->bottomWaterHozes->progress_filler.get() == row4 &&
                                gc->generalProgressFiller.get() == row4;
    }
    ASSERT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();

    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& ev : AnalyticsManager::history())
        if (ev.data.size() == 3 && ev.data[0].rfind("LEVEL_", 0) == 0)
            got.emplace_back(ev.data[1], ev.data[2]);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"air_pump_tool", "Start"}, {"air_pump_tool", "PipeBtnClicked"}, {"air_pump_tool", "Complete"},
        {"water_hoses", "Start"},   {"water_hoses", "Complete"},         {"soap_hoses", "Start"},
        {"soap_hoses", "Complete"}, {"rollers_tool", "Start"},           {"rollers_tool", "Complete"},
        {"water_tool", "Start"},    {"water_tool", "Complete"},          {"dryer_tool", "Start"},
        {"dryer_tool", "Complete"},
    };
    std::vector<std::pair<std::string, std::string>> tools;
    for (const auto& e : got)
        if (e.first != "LEVEL") tools.push_back(e);
    // Only the tools' events, in order (the level's own start and end events may come around them).
    std::vector<std::pair<std::string, std::string>> filtered;
    for (const auto& e : tools)
        for (const auto& w : want)
            if (e == w) {
                filtered.push_back(e);
                break;
            }
    EXPECT_EQ(filtered, want);

    // The second rinse ran on row 4 and filled it; the first rinse's row was already full and stays so.
    EXPECT_TRUE(secondRinseSeen);
    EXPECT_TRUE(secondRinseOnRow4);
    EXPECT_GT(row1AtSecondRinse, 0.98f);
    EXPECT_GT(row4->fillAmount, 0.98f);
    for (const auto& row : gc->myLevelProgression)
        EXPECT_TRUE(row.progressionTick && row.progressionTick->activeSelf());
    // The tyre is round again and the car level.
    EXPECT_NEAR(gc->pump_bone_1->localScale().x * (1 / 3.5f), 1.0f, 1e-3f);
    EXPECT_TRUE(gc->levelCompletedImage && gc->levelCompletedImage->activeInHierarchy());
}

// The machines show that they work while pressed: the hoses throb, the rollers shake and the dryer's
// nozzles rumble, each only while held; and the dryer's task starts once its four nozzles are in place.
TEST(Level5Machines, AnimateWhilePressedAndTheDryerStartsInPlace) {
    AnalyticsManager::clearHistory();
    cw::Harness h;
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel5));
    h.step();
    GameController* gc = GameController::instance.get();
    ASSERT_NE(gc, nullptr);
    LookAtController* water = gc->bottomWaterHozes.get();
    LookAtController* soap = gc->BottomSoapHozes.get();
    LookAtController* dryer = gc->DryerAirHozes.get();
    RollersController* rollers = gc->rollersTool.get();
    ASSERT_TRUE(water && soap && dryer && rollers);
    ASSERT_TRUE(water->toolAnim && soap->toolAnim && dryer->dryerAnim && rollers->rollerAnim);

    struct Watch {
        int held = 0, animatedWhileHeld = 0, animatedWhileIdle = 0;
        void frame(bool working, bool animating) {
            held += working;
            animatedWhileHeld += working && animating;
            animatedWhileIdle += !working && animating;
        }
    } hoses, shake, blow;
    bool dryerStarted = false, nozzlesInPlaceAtStart = false;
    AutoplayBot bot(h.engine(), 1);
    const double end = h.engine().time().time + 900;
    size_t seen = 0;
    while (bot.status() == AutoplayBot::Status::Running && h.engine().time().time < end) {
        bot.beforeFrame();
        h.step();
        for (LookAtController* hose : {water, soap})
            hoses.frame(hose->enabled() && hose->isDragging, hose->toolAnim->enabled());
        // Once done the rollers leave: their shake is paused with the task's end.
        shake.frame(rollers->isDragging, rollers->rollerAnim->tween().playing());
        blow.frame(dryer->isDragging && dryer->isDryer, dryer->dryerAnim->enabled());
        const auto& hist = AnalyticsManager::history();
        for (; seen < hist.size(); ++seen)
            if (hist[seen].data.size() == 3 && hist[seen].data[1] == "dryer_tool" &&
                hist[seen].data[2] == "Start") {
                dryerStarted = true;
                nozzlesInPlaceAtStart =
                    std::abs(dryer->dryerHoze_left_top->localPosition().x + 1.323f) < 1e-3f &&
                    std::abs(dryer->dryerHoze_left_bottom->localPosition().x + 1.323f) < 1e-3f &&
                    std::abs(dryer->dryerHoze_right_top->localPosition().x - 2.779f) < 1e-3f &&
                    std::abs(dryer->dryerHoze_right_bottom->localPosition().x - 2.779f) < 1e-3f;
            }
    }
    ASSERT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();
    for (const Watch* w : {&hoses, &shake, &blow}) {
        EXPECT_GT(w->held, 60);
        EXPECT_EQ(w->animatedWhileHeld, w->held);
        EXPECT_EQ(w->animatedWhileIdle, 0);
    }
    EXPECT_TRUE(dryerStarted);
    EXPECT_TRUE(nozzlesInPlaceAtStart);
}

} // namespace
