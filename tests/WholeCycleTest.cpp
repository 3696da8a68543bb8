// The whole cycle: from "MainMenu" the bot plays level after level through the persistent canvas (the
// completion panel, the unlock screen, the next button) over all seven level scenes and round again. On
// the first pass the completion panel's item timeline unlocks each level's item as that level completes;
// from the eighth level on the next button comes directly, without the timeline or the unlock screen.
#include "app/Autoplay.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/SceneManager.h"
#include "platform/audio/SoundBank.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/levelCompletionPanel.h"
#include "shell/unlockingScreenScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace cw;

bool allLevelScenesBuilt(Engine& e) {
    for (const char* s : SavedState::kLevelScenes)
        if (!e.scenes().hasScene(s)) return false;
    return true;
}

int count(const std::vector<std::string>& wanted) {
    int n = 0;
    for (const auto& ev : AnalyticsManager::history())
        if (ev.data.size() == wanted.size() + 1 &&
            std::equal(wanted.begin(), wanted.end(), ev.data.begin() + 1))
            ++n;
    return n;
}

TEST(WholeCycle, FifteenLevelsFromTheMainMenuUnlockTheFirstPassItemsOneByOne) {
    AnalyticsManager::clearHistory();
    Harness h;
    registerScenes(h.engine());
    // The cycle needs every scene of the scene table; until then the bot stops at the first one missing.
    if (!allLevelScenesBuilt(h.engine()))
        GTEST_SKIP() << "not every level scene of the scene table is built yet";
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(SavedState::kMainMenuScene));

    constexpr int kLevels = 15;
    AutoplayBot bot(h.engine(), kLevels);
    Preferences& prefs = h.engine().prefs();
    // What the completion panel shows each time it opens: the level number it is for, and how many of
    // the timeline's items are white (unlocked) once its unlock has run.
    struct Opening {
        int number = 0;
        bool timeline = false;
        int unlocked = 0;
    };
    std::vector<Opening> openings;
    bool panelWasOpen = false, unlockWasShown = false;
    int unlockScreens = 0;
    const double end = h.engine().time().time + 60.0 * 60;
    while (bot.status() == AutoplayBot::Status::Running && h.engine().time().time < end) {
        bot.beforeFrame();
        h.step();
        dontDestroyCanvas* canvas = dontDestroyCanvas::get();
        if (!canvas) continue;
        unlockingScreenScript* u = canvas->unlockingScreen();
        const bool unlockShown = u && u->gameObject()->activeInHierarchy();
        if (unlockShown && !unlockWasShown) ++unlockScreens;
        unlockWasShown = unlockShown;
        levelCompletionPanel* p = canvas->completionPanel();
        const bool open = p && p->gameObject()->activeInHierarchy();
        if (open && !panelWasOpen) openings.push_back({prefs.getInt(keys::kTopLevelNumber), false, 0});
        // The next button is the panel's last word: read the timeline as it stands then.
        if (open && p->nextBtn && p->nextBtn->activeInHierarchy() && !openings.empty()) {
            Opening& o = openings.back();
            o.timeline = p->timeline_OBJ && p->timeline_OBJ->activeInHierarchy();
            o.unlocked = 0;
            for (const auto& slot : p->MyTimeline)
                if (slot.item && slot.item->color == Color::white()) ++o.unlocked;
        }
        panelWasOpen = open;
    }
    ASSERT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();

    EXPECT_EQ(prefs.getInt(keys::kTopLevelNumber), kLevels);
    EXPECT_EQ(prefs.getInt(keys::kCurrentLevel), kLevels % 7);
    EXPECT_EQ(prefs.getInt(keys::kCurrentBucks), 50 * kLevels);
    EXPECT_EQ(count({"Complete"}), kLevels);
    EXPECT_EQ(unlockScreens, 7);
    EXPECT_EQ(count({"unlocking_sceen", "Show"}), 7);

    ASSERT_EQ(openings.size(), size_t(kLevels));
    for (size_t i = 0; i < openings.size(); ++i) {
        const Opening& o = openings[i];
        if (i < 7) {
            EXPECT_TRUE(o.timeline) << "level " << i + 1;
            EXPECT_EQ(o.unlocked, int(i) + 1) << "level " << i + 1 << ": one more item per level";
        } else {
            EXPECT_FALSE(o.timeline) << "level " << i + 1 << ": the next button comes directly";
        }
    }
}

// The sound bank holds only the clips of the scene that plays (and of the next one once the level cues its
// end): every clip the bot's eight levels play is one it holds at that moment, the next level's are held
// before it loads, and a level's own clips go once the next one plays.
TEST(WholeCycle, EveryClipPlayedIsHeldForItsSceneAndTheNextLevelsBeforeItLoads) {
    Harness h;
    registerScenes(h.engine());
    if (!allLevelScenesBuilt(h.engine())) GTEST_SKIP() << "not every level scene of the scene table is built yet";
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(SavedState::kMainMenuScene));
    SoundBank& bank = h.engine().audio().bank();
    AutoplayBot bot(h.engine(), 8);
    std::set<std::string> unheld, levels;
    std::string scene, left, nextHeldMissing, previousKept;
    const SceneManager& scenes = h.engine().scenes();
    bool cued = false;
    h.engine().audio().clearPlays();
    const double end = h.engine().time().time + 60.0 * 60;
    while (bot.status() == AutoplayBot::Status::Running && h.engine().time().time < end) {
        bot.beforeFrame();
        h.step();
        for (const auto& p : h.engine().audio().plays())
            if (!bank.isWanted(p.clip)) unheld.insert(scenes.activeSceneName() + ": " + p.clip);
        h.engine().audio().clearPlays();
        if (!left.empty()) {
            // A frame into the new scene, none of the old one's own clips that the new one does not
            // play are held.
            const std::vector<std::string> now = scenes::clipsToHold(h.engine(), scene, false);
            for (const std::string& c : scenes::clipsOfScene(left))
                if (std::find(now.begin(), now.end(), c) == now.end() && bank.isWanted(c))
                    previousKept += left + ": " + c + " ";
            left.clear();
        }
        if (scenes.activeSceneName() != scene) {
            left = scene;
            scene = scenes.activeSceneName();
            levels.insert(scene);
            cued = false;
        }
        if (scenes.nextSceneCued() && !cued) {
            cued = true;
            for (const std::string& next : scenes::scenesAfter(h.engine().prefs(), scene))
                for (const std::string& c : scenes::clipsOfScene(next))
                    if (!bank.isWanted(c)) nextHeldMissing += scene + " -> " + next + ": " + c + " ";
        }
    }
    ASSERT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();
    EXPECT_GE(levels.size(), 7u);
    EXPECT_TRUE(unheld.empty()) << testing::PrintToString(unheld);
    EXPECT_EQ(nextHeldMissing, "");
    EXPECT_EQ(previousKept, "");
}

// Every sound source a scene builds names one of the clips the bank holds for it (a tool added to a level
// without its sound in the table would be heard only once made, late).
TEST(WholeCycle, EverySoundSourceOfAScenePlaysAClipHeldForIt) {
    std::vector<std::string> sceneNames(SavedState::kLevelScenes.begin(), SavedState::kLevelScenes.end());
    sceneNames.insert(sceneNames.end(), {SavedState::kMainMenuScene, scenes::kLevel2D, scenes::kLevel2DTyres});
    for (const std::string& name : sceneNames) {
        SCOPED_TRACE(name);
        Harness h;
        registerScenes(h.engine());
        if (!h.engine().scenes().loadSceneNow(name)) continue;
        h.step();
        const std::vector<std::string> held = scenes::clipsToHold(h.engine(), name, false);
        std::set<std::string> missing;
        for (GameObject* root : h.engine().roots()) {
            std::vector<AudioSource*> sources;
            root->getComponentsInChildren(sources, true);
            for (const AudioSource* s : sources)
                if (std::find(held.begin(), held.end(), s->clip) == held.end()) missing.insert(s->clip);
        }
        EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
        EXPECT_FALSE(held.empty());
    }
}

} // namespace
