// Level 2 scene: the chain played through by the autoplay bot, with each task's row and the brush's two
// thresholds on its one bar; the right-tyre zoom; the sponge arriving as the first gun leaves; the jet
// buttons reaching only the guns that are out.
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace cw;

namespace {

class Level2Scene : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsManager::clearHistory();
        dontDestroyCanvas::rewardedString.clear();
        registerScenes(h.engine());
        ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel2));
        h.step();
        gc = GameController::instance.get();
        ASSERT_NE(gc, nullptr);
        ASSERT_TRUE(gc->missingReferences().empty()) << gc->missingReferences().front();
    }
    template <class F> bool playUntil(F done, float maxSeconds) {
        const double end = h.engine().time().time + maxSeconds;
        while (!done()) {
            if (h.engine().time().time >= end || bot.status() != AutoplayBot::Status::Running) return false;
            bot.beforeFrame();
            h.step();
        }
        return true;
    }
    int rowOf(const Image* bar) const {
        for (size_t i = 0; i < gc->tasksFillers.size(); ++i)
            if (gc->tasksFillers[i].get() == bar) return int(i);
        return -1;
    }

    Harness h;
    AutoplayBot bot{h.engine(), 1};
    GameController* gc = nullptr;
};

// The whole chain in order, each task's events with the row whose bar it filled; the brush's two tyres
// on one bar, the left done past 0.47 (then held at half) and the right past 0.92.
TEST_F(Level2Scene, ChainRunsInOrderOnItsRowsAndTheTyresShareOneBar) {
    struct Seen {
        std::vector<std::string> event;
        int row;
        float fill;
        float zoom;
    };
    std::vector<Seen> seen;
    AnalyticsManager::addListener([&](const AnalyticsEvent& e) {
        if (e.data.size() < 3 || !GameController::instance) return;
        GameController& g = *GameController::instance;
        const Image* bar = g.generalProgressFiller.get();
        seen.push_back({{e.data.begin() + 1, e.data.end()},
                        rowOf(bar),
                        bar ? bar->fillAmount : -1,
                        g.bg_main_object ? g.bg_main_object->localScale().x : 0});
    });
    const bool finished = playUntil([&] { return gc->nextBtn->activeInHierarchy(); }, 400);
    AnalyticsManager::clearSinks();
    ASSERT_TRUE(finished) << bot.message();

    using E = std::vector<std::string>;
    const std::vector<std::pair<E, int>> expected = {
        {{"water_gun", "Start"}, 5},
        {{"water_gun", "Complete"}, 5},
        {{"sponge_tool", "Start"}, 0},
        {{"sponge_tool", "Complete"}, 0},
        {{"brush_tool", "Start"}, -2},
        {{"brush_tool", "left_tyre_cleaned"}, 1},
        {{"brush_tool", "right_tyre_cleaned"}, 1},
        {{"brush_tool", "Complete"}, 1},
        {{"soap_tool", "Start"}, 2},
        {{"soap_tool", "Complete"}, 2},
        {{"water_gun_final", "Start"}, 3},
        {{"water_gun_final", "Complete"}, 3},
        {{"rims_screen", "Start"}, -2},
        {{"rims_screen", "Complete"}, -2},
    };
    std::vector<Seen> game;
    for (const Seen& s : seen)
        if (s.event.size() == 2) game.push_back(s);
    ASSERT_EQ(game.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game[i].event, expected[i].first);
        // A task's row is checked where the bar is certainly its own: at its completion.
        if (expected[i].second >= 0 && game[i].event[1] != "Start") {
            EXPECT_EQ(game[i].row, expected[i].second);
        }
    }
    EXPECT_GT(game[5].fill, 0.47f);
    EXPECT_LT(game[5].fill, 0.6f);
    EXPECT_GT(game[6].fill, 0.92f);
    EXPECT_FLOAT_EQ(game[5].zoom, gc->zoomInPosition_1_Scale.x);
    EXPECT_FLOAT_EQ(game[6].zoom, 3);

    // The second screen: the car on the custom shop's turntable with its new rims, the ramp gone.
    EXPECT_TRUE(gc->carRimsBG->gameObject()->activeInHierarchy());
    EXPECT_FALSE(gc->rampOBJ->activeInHierarchy());
    EXPECT_EQ(gc->carObj_parent->parent(), gc->bg_main_object.get());
    const auto* leftRim = gc->leftTyreImage->getComponent<SpriteRenderer>();
    const auto* rightRim = gc->rightTyreImage->getComponent<SpriteRenderer>();
    EXPECT_FALSE(leftRim->sprite.empty());
    EXPECT_EQ(leftRim->sprite, rightRim->sprite);
    EXPECT_FLOAT_EQ(rightRim->color.a, 1);
}

// The right tyre's close-up zooms to scale 3 even when the scene keeps another scale for the left one,
// and hands the brush the right tyre's cells.
TEST_F(Level2Scene, RightTyreZoomIsScaleThreeWhateverTheSceneStores) {
    gc->zoomInPosition_1_Scale = {2.2f, 2.2f, 2.2f};
    DragMyTool2D* brush = gc->brushTool.get();
    gc->zoomInCameraForLeftTyreCleaning();
    h.advance(1.6f);
    EXPECT_FLOAT_EQ(gc->bg_main_object->localScale().x, 2.2f);
    EXPECT_TRUE(brush->isLeftTyre);
    EXPECT_TRUE(brush->CollidersParentForLeftTyre->activeSelf());

    gc->stopBrushToolWorking();
    EXPECT_FALSE(brush->isToolWorkingStart);
    h.advance(1.05f);
    EXPECT_FLOAT_EQ(gc->bg_main_object->localScale().x, 3);
    EXPECT_FLOAT_EQ(gc->bg_main_object->localScale().y, 3);
    EXPECT_EQ(gc->bg_main_object->anchoredPosition(), gc->zoomInPosition_2);
    h.advance(0.6f);
    EXPECT_TRUE(brush->isRightTyre);
    EXPECT_TRUE(brush->isToolWorkingStart);
    EXPECT_FALSE(brush->CollidersParentForLeftTyre->activeSelf());
    EXPECT_TRUE(brush->CollidersParentForRightTyre->activeSelf());
    EXPECT_TRUE(gc->rightTyre_polygonCollider->enabled());
}

// When the first gun's task is done, the gun starts sliding down in the very frame the sponge starts
// sliding in from the right.
TEST_F(Level2Scene, SpongeSlidesInAsTheFirstGunSlidesOut) {
    DragMyTool2D* gun = gc->washTool_initial.get();
    DragMyTool2D* sponge = gc->spunchTool.get();
    gun->gameObject()->setActive(true);
    gun->gameObject()->setPosition({1.43f, -1.766f, 0});
    const float spongeStartX = sponge->gameObject()->position().x;
    gc->startSoapFunctionality_afterInitialWashing();
    EXPECT_FALSE(gc->isWashingOnStart);
    h.step(3);
    EXPECT_LT(gun->gameObject()->position().y, -1.766f);
    EXPECT_TRUE(sponge->gameObject()->activeInHierarchy());
    EXPECT_LT(sponge->gameObject()->position().x, spongeStartX);
    h.advance(0.55f);
    EXPECT_FALSE(gun->gameObject()->activeSelf());
    EXPECT_NEAR(sponge->gameObject()->position().x, 1.43f, 1e-4f);
    EXPECT_EQ(gc->generalProgressFiller.get(), gc->tasksFillers[0].get());
}

// A jet button reaches only the water guns that are out at that moment.
TEST_F(Level2Scene, JetButtonTouchesOnlyTheActiveGuns) {
    DragMyTool2D* first = gc->washTool_initial.get();
    DragMyTool2D* rinse = gc->washTool.get();
    ObjRef fan = first->variationhighliters[1];
    ASSERT_TRUE(fan);

    gc->water_variation_2(fan); // no gun is out: nothing happens
    EXPECT_FALSE(fan->activeSelf());
    EXPECT_FALSE(first->waterVariation);
    EXPECT_FALSE(rinse->waterVariation);

    rinse->gameObject()->setActive(true);
    gc->water_variation_2(fan);
    EXPECT_TRUE(fan->activeSelf());
    EXPECT_EQ(rinse->waterVariation.get(), fan->parent());
    EXPECT_FALSE(first->waterVariation) << "the first gun is not out: its pick never ran";
    EXPECT_EQ(rinse->toolParticles.get(), rinse->waterGunVariations[1].get());
    EXPECT_EQ(rinse->prefabScale, 60);
}

} // namespace
