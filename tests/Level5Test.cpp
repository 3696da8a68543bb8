// Level 5's scene played through by the autoplay bot: the chain runs in order (pump, water hoses, soap
// hoses, rollers, the second rinse, dryer), and the second rinse fills task row 4, not the hoses' first row.
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "tools/LookAtController.h"

#include <gtest/gtest.h>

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

} // namespace
