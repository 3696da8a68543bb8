// The level check, over every level scene of the scene table that is registered: it builds with every
// reference its director requires, and the autoplay bot plays it from the intro to its next button. A new
// level joins by being registered.
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "platform/Particles.h"
#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/backend/headless/Harness.h"
#include "platform/ui/Ui.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"
#include "tools/DragMyTool2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include <string>
#include <vector>

namespace {

std::vector<std::string> registeredLevelScenes() {
    cw::Harness h;
    registerScenes(h.engine());
    std::vector<std::string> out;
    for (const char* s : SavedState::kLevelScenes)
        if (h.engine().scenes().hasScene(s)) out.push_back(s);
    return out;
}

class LevelCheck : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        AnalyticsManager::clearHistory();
        registerScenes(h.engine());
        ASSERT_TRUE(h.engine().scenes().loadSceneNow(GetParam()));
        h.step();
        gc = GameController::instance.get();
        ASSERT_NE(gc, nullptr) << "a level scene has a director";
    }
    cw::Harness h;
    GameController* gc = nullptr;
};

TEST_P(LevelCheck, BuildsWithEveryRequiredReference) {
    EXPECT_EQ(gc->missingReferences(), std::vector<std::string>{});
    for (const auto& line : h.logLines())
        EXPECT_LT(int(line.level), int(cw::LogLevel::Warning)) << line.text;
}

// The game time a person playing briskly needs for a level: the intro and the drive-in, each task row's
// work and its hand-over, the choreography between them and the completion's coins. A level that takes
// longer is stalling somewhere without quite stopping (a bar that crawls, a tool the bot barely reaches).
double expectedGameSeconds(const GameController& gc) {
    constexpr double kIntroAndOutro = 25, kPerTaskRow = 15;
    return kIntroAndOutro + kPerTaskRow * double(gc.myLevelProgression.size());
}

// The sprite names that what is shown now asks for and the art does not have (the renderer would draw
// nothing for them and log it once).
void collectMissingSprites(const cw::Engine& e, std::set<std::string>& missing) {
    const cw::SpriteCatalog& art = e.sprites();
    auto want = [&](const std::string& name) {
        if (!name.empty() && !art.find(name)) missing.insert(name);
    };
    std::function<void(const cw::GameObject*)> walk = [&](const cw::GameObject* o) {
        if (!o->activeInHierarchy()) return;
        if (auto* s = o->getComponent<cw::SpriteRenderer>(); s && s->enabled()) want(s->sprite);
        if (auto* i = o->getComponent<cw::Image>(); i && i->enabled()) want(i->sprite);
        if (auto* m = o->getComponent<cw::SpriteMask>(); m && m->enabled()) want(m->sprite);
        if (auto* p = o->getComponent<cw::ParticleSystem>(); p && p->enabled()) want(p->sprite);
        for (const cw::GameObject* c : o->children()) walk(c);
    };
    for (const cw::GameObject* r : e.roots()) walk(r);
}

TEST_P(LevelCheck, AutoplayReachesTheNextButtonWithinItsExpectedTime) {
    AutoplayBot bot(h.engine(), 1);
    // The bot gives up by itself after 60 s of game time without progress; this bounds a bot that keeps
    // seeing progress that never ends.
    const double start = h.engine().time().time;
    const double end = start + 600;
    ASSERT_FALSE(h.engine().sprites().empty()) << "the harness reads the art's description";
    std::set<std::string> missingSprites;
    for (int frame = 0; bot.status() == AutoplayBot::Status::Running && h.engine().time().time < end; ++frame) {
        bot.beforeFrame();
        h.step();
        if (frame % 6 == 0) collectMissingSprites(h.engine(), missingSprites);
    }
    ASSERT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();
    EXPECT_EQ(missingSprites, std::set<std::string>{}) << "sprites the level shows that the art lacks";
    const double took = h.engine().time().time - start;
    EXPECT_LE(took, expectedGameSeconds(*gc)) << GetParam() << " took " << took << " s of game time for "
                                              << gc->myLevelProgression.size() << " task rows";
    std::printf("%s: next button after %.1f s of game time (expected within %.0f s)\n", GetParam().c_str(), took,
                expectedGameSeconds(*gc));
    EXPECT_TRUE(gc->levelCompletedImage && gc->levelCompletedImage->activeInHierarchy());
    // Every task row was ticked, and each task's "Start" has its "Complete" (a screen that only reports
    // its opening, as the colour guns' panel, has no "Complete" at all).
    for (const auto& row : gc->myLevelProgression)
        EXPECT_TRUE(row.progressionTick && row.progressionTick->activeSelf());
    std::map<std::string, std::pair<int, int>> startsAndCompletes;
    for (const auto& ev : AnalyticsManager::history())
        if (ev.data.size() == 3 && ev.data[2] == "Start") ++startsAndCompletes[ev.data[1]].first;
        else if (ev.data.size() == 3 && ev.data[2] == "Complete") ++startsAndCompletes[ev.data[1]].second;
    for (const auto& [task, counts] : startsAndCompletes)
        if (counts.second > 0) {
            EXPECT_EQ(counts.first, counts.second) << task;
        }
    for (const auto& line : h.logLines())
        EXPECT_LT(int(line.level), int(cw::LogLevel::Warning)) << line.text;
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n;
    for (char c : info.param)
        if (std::isalnum(static_cast<unsigned char>(c))) n += c;
    return n;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCheck, ::testing::ValuesIn(registeredLevelScenes()), caseName);

// The check itself: a scene that forgets a reference, or gives a tool nothing to touch, is reported.
TEST(LevelCheckItself, ReportsAForgottenReferenceAndAToolWithNoColliders) {
    cw::Harness h;
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel1));
    h.step();
    GameController* gc = GameController::instance.get();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->missingReferences().empty());

    gc->washTool->collidersOBJ.clear();
    gc->bucksSound = nullptr;
    gc->tasksFillers.resize(3); // the rinse parks the bar on row 4
    gc->soapTool = nullptr;
    const std::vector<std::string> missing = gc->missingReferences();
    for (const char* name : {"washTool.collidersOBJ", "bucksSound", "soapTool"})
        EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end()) << name;
    EXPECT_NE(std::find_if(missing.begin(), missing.end(),
                           [](const std::string& m) { return m.rfind("tasksFillers", 0) == 0; }),
              missing.end());
}

// A repair tool with nothing to touch is reported too, by the tool's field name.
TEST(LevelCheckItself, ReportsARepairToolWithNoColliders) {
    cw::Harness h;
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel3));
    h.step();
    GameController* gc = GameController::instance.get();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->missingReferences().empty());
    for (Ref<DragMyTool2D>* t : {&gc->HeatGunTool, &gc->bodyFillerTool, &gc->raigmarTool, &gc->paintingTool,
                                 &gc->polishingTool})
        (*t)->collidersOBJ.clear();
    const std::vector<std::string> missing = gc->missingReferences();
    for (const char* name : {"HeatGunTool.collidersOBJ", "bodyFillerTool.collidersOBJ", "raigmarTool.collidersOBJ",
                             "paintingTool.collidersOBJ", "polishingTool.collidersOBJ"})
        EXPECT_NE(std::find(missing.begin(), missing.end(), name), missing.end()) << name;
}

} // namespace
