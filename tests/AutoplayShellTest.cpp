// The autoplay bot through the persistent canvas: a run of several levels that reaches a level of the
// scene table this build does not have stops as a failure naming the scene, never as a finished run.
#include "app/Autoplay.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/MainMenu.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "sound/GameSounds.h"

#include <gtest/gtest.h>

using namespace cw;

namespace {

TEST(AutoplayShell, ALevelSceneMissingFromTheBuildEndsTheRunAsAFailureThatNamesIt) {
    AnalyticsManager::clearHistory();
    dontDestroyCanvas::rewardedString.clear();
    Harness h;
    // "MainMenu" and the first level only: the advance from it needs "ZevOzad_Level2".
    sound::registerGameSounds(h.engine());
    registerMainMenuScene(h.engine());
    h.engine().scenes().registerScene(scenes::kLevel1, scenes::buildLevel1);
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(SavedState::kMainMenuScene));

    AutoplayBot bot(h.engine(), 3);
    const double end = h.engine().time().time + 600;
    while (bot.status() == AutoplayBot::Status::Running && h.engine().time().time < end) {
        bot.beforeFrame();
        h.step();
    }
    EXPECT_EQ(bot.status(), AutoplayBot::Status::MissingLevel) << bot.message();
    EXPECT_EQ(bot.levelsDone(), 1);
    EXPECT_NE(bot.message().find("\"ZevOzad_Level2\""), std::string::npos) << bot.message();
    EXPECT_NE(bot.message().find("1 of 3 level(s)"), std::string::npos) << bot.message();
    EXPECT_EQ(h.prefs().getInt(keys::kCurrentLevel), 1) << "the level advance itself is kept";
}

} // namespace
