// Level 1 scene: what the builder hands the director, the task rows, the tools' reach over the car, and
// a whole play-through by the autoplay bot from the intro to the completion image and next button, with
// the state checked between the stages.
#include "app/Autoplay.h"
#include "director/GameController.h"
#include "platform/Physics2D.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "tools/DragMyTool2D.h"
#include "tools/SmallEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using cw::Vec2;

namespace {

class Level1Scene : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsManager::clearHistory();
        registerScenes(h.engine());
        ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel1));
        h.step();
        gc = GameController::instance.get();
        ASSERT_NE(gc, nullptr);
    }

    // Waits until `tool` is in place and takes input.
    bool waitUntilLive(DragMyTool2D* tool) {
        return playUntil(
            [&] {
                return tool && tool->gameObject()->activeInHierarchy() && tool->isToolWorkingStart &&
                       !gc->isTaskComplete_forUpdate && !gc->restrict2DDragMovement;
            },
            20);
    }

    // Lets the autoplay bot play, as a person would, until `done` holds (or `maxSeconds` of game time).
    template <class F>
    bool playUntil(F done, float maxSeconds = 60) {
        const double end = h.engine().time().time + maxSeconds;
        while (!done()) {
            if (h.engine().time().time >= end || bot.status() != AutoplayBot::Status::Running) return false;
            bot.beforeFrame();
            h.step();
        }
        return true;
    }
    bool playUntilDone(DragMyTool2D* tool) {
        return playUntil([&] { return !tool || !tool->isToolWorkingStart || gc->isTaskComplete_forUpdate; }, 60) &&
               gc->isTaskComplete_forUpdate;
    }

    cw::Harness h;
    AutoplayBot bot{h.engine(), 1};
    GameController* gc = nullptr;
};

TEST_F(Level1Scene, DirectorHoldsEveryReferenceTheLevelUses) {
    EXPECT_TRUE(gc->Level_1);
    EXPECT_TRUE(gc->isWashingOnStart);
    EXPECT_FALSE(gc->isRimsChanging);
    EXPECT_GT(gc->deltaTime, 0);
    EXPECT_GT(gc->fillerSpeed, 0);

    const std::pair<const char*, bool> refs[] = {
        {"bg_main_object", bool(gc->bg_main_object)},
        {"CarRamp", bool(gc->CarRamp)},
        {"carObj", bool(gc->carObj)},
        {"carObj_parent", bool(gc->carObj_parent)},
        {"carObj_forSuspension", bool(gc->carObj_forSuspension)},
        {"carBody_for_starting", bool(gc->carBody_for_starting)},
        {"tyre_1", bool(gc->tyre_1)},
        {"tyre_2", bool(gc->tyre_2)},
        {"carOBJ_polygonCollider", bool(gc->carOBJ_polygonCollider)},
        {"washTool_initial", bool(gc->washTool_initial)},
        {"soapTool", bool(gc->soapTool)},
        {"washTool", bool(gc->washTool)},
        {"cleaningOptions", bool(gc->cleaningOptions)},
        {"taskCompletionParticles", bool(gc->taskCompletionParticles)},
        {"levelCompletionParticles", bool(gc->levelCompletionParticles)},
        {"shiningParticles", bool(gc->shiningParticles)},
        {"waterDropParticles", bool(gc->waterDropParticles)},
        {"soapDoneParticles", bool(gc->soapDoneParticles)},
        {"levelCompletedImage", bool(gc->levelCompletedImage)},
        {"nextBtn", bool(gc->nextBtn)},
        {"screenFadeImage", bool(gc->screenFadeImage)},
        {"draggingTutorial", bool(gc->draggingTutorial)},
        {"lvlMainMenuOBJ_withChar", bool(gc->lvlMainMenuOBJ_withChar)},
        {"sideCharacter_speechDialog", bool(gc->sideCharacter_speechDialog)},
        {"hiddenTextMaskAnim", bool(gc->hiddenTextMaskAnim)},
        {"washItBtn", bool(gc->washItBtn)},
        {"acceptBtn", bool(gc->acceptBtn)},
        {"carBody_mainMneu", bool(gc->carBody_mainMneu)},
        {"carBodySuspension_mainMneu", bool(gc->carBodySuspension_mainMneu)},
        {"carTyre1_mainMneu", bool(gc->carTyre1_mainMneu)},
        {"carTyre2_mainMneu", bool(gc->carTyre2_mainMneu)},
        {"breakSound", bool(gc->breakSound)},
        {"engineSound", bool(gc->engineSound)},
        {"hydrolicRampSound", bool(gc->hydrolicRampSound)},
        {"hydrolicRamp_downSound", bool(gc->hydrolicRamp_downSound)},
        {"taskCompletionSOund", bool(gc->taskCompletionSOund)},
        {"bucksSound", bool(gc->bucksSound)},
        {"suspensionEase", bool(gc->suspensionEase)},
        {"hydrolicEase_up", bool(gc->hydrolicEase_up)},
        {"hydrolicEase_down", bool(gc->hydrolicEase_down)},
    };
    for (const auto& [name, present] : refs)
        EXPECT_TRUE(present) << name;

    // Each tool can work: a director, a tip, a stamp, progress colliders, and a row to show.
    for (DragMyTool2D* tool : {gc->washTool_initial.get(), gc->soapTool.get(), gc->washTool.get()}) {
        ASSERT_NE(tool, nullptr);
        SCOPED_TRACE(tool->gameObject()->name());
        EXPECT_EQ(tool->gameController_OBJ.get(), gc);
        EXPECT_TRUE(tool->raycastPoint);
        EXPECT_TRUE(bool(tool->prefabToInstantiate));
        EXPECT_TRUE(tool->clonesParentObj);
        EXPECT_FALSE(tool->collidersOBJ.empty());
        EXPECT_FALSE(tool->workingObjects.empty());
        EXPECT_TRUE(tool->progressionObject && tool->taskCompletionTick);
        EXPECT_FALSE(tool->gameObject()->activeSelf()) << "tools wait hidden until their stage";
        EXPECT_LT(tool->gameObject()->position().y, -5.0f) << "tools wait below the screen";
    }
}

TEST_F(Level1Scene, TaskRowsFollowTheChain) {
    // Three rows: first water gun, soap, final water gun, each with its own bar, fill and tick.
    ASSERT_EQ(gc->myLevelProgression.size(), 3u);
    const DragMyTool2D* byRow[] = {gc->washTool_initial.get(), gc->soapTool.get(), gc->washTool.get()};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const progessionItems& row = gc->myLevelProgression[i];
        ASSERT_TRUE(row.progressionParent && row.progressionOBJ && row.progressionFiller &&
                    row.progressionTick);
        EXPECT_EQ(gc->tasksFillers[i].get(), row.progressionFiller.get());
        EXPECT_EQ(byRow[i]->progressionObject.get(), row.progressionOBJ.get());
        EXPECT_EQ(byRow[i]->taskCompletionTick.get(), row.progressionTick.get());
        EXPECT_EQ(row.progressionFiller->fillAmount, 0.0f);
    }
    // Every row index the chain selects exists (the rinse's exit parks the bar on row 4).
    ASSERT_GT(gc->tasksFillers.size(), 4u);
    for (const auto& f : gc->tasksFillers)
        EXPECT_TRUE(f);
}

// Which layer each stamp works on is set by sorting orders and mask ranges; a renumbered layer would let
// the first water gun wash the dust too, or the rinse leave the foam standing.
TEST_F(Level1Scene, StampsAndMasksPickTheirLayers) {
    DragMyTool2D* firstGun = gc->washTool_initial.get();
    DragMyTool2D* soap = gc->soapTool.get();
    DragMyTool2D* rinse = gc->washTool.get();
    cw::SpriteRenderer* mud = firstGun->workingObjects.front().get();
    cw::SpriteRenderer* dust = rinse->workingObjects.front().get();
    cw::SpriteRenderer* foamCover = soap->workingObjects.front().get();
    auto* bodyMask = gc->carObj->getComponentInChildren<cw::SpriteMask>(true);
    ASSERT_TRUE(mud && dust && foamCover && bodyMask);

    cw::GameObject* waterStamp = h.engine().instantiate(firstGun->prefabToInstantiate);
    cw::GameObject* rinseStamp = h.engine().instantiate(rinse->prefabToInstantiate);
    cw::GameObject* foamStamp = h.engine().instantiate(soap->prefabToInstantiate);
    auto* water = waterStamp->getComponent<cw::SpriteMask>();
    auto* rinseMask = rinseStamp->getComponent<cw::SpriteMask>();
    auto* foam = foamStamp->getComponent<cw::SpriteRenderer>();
    ASSERT_TRUE(water && rinseMask && foam);

    struct Case {
        const char* what;
        const cw::SpriteMask* mask;
        const cw::SpriteRenderer* sprite;
        bool affects;
    };
    const Case cases[] = {
        {"water hides mud", water, mud, true},
        {"water leaves dust", water, dust, false},
        {"water leaves the foam cover", water, foamCover, false},
        {"rinse hides dust", rinseMask, dust, true},
        {"rinse hides the foam cover", rinseMask, foamCover, true},
        {"body mask holds foam stamps", bodyMask, foam, true},
        {"body mask leaves dust", bodyMask, dust, false},
        {"body mask leaves mud", bodyMask, mud, false},
        {"body mask leaves the foam cover", bodyMask, foamCover, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask->affects(*c.sprite), c.affects) << c.what;
    EXPECT_EQ(mud->maskInteraction, cw::MaskInteraction::VisibleOutside);
    EXPECT_EQ(dust->maskInteraction, cw::MaskInteraction::VisibleOutside);
    EXPECT_EQ(foam->maskInteraction, cw::MaskInteraction::VisibleInside);

    // Stamps ride with the car, and the tool re-parents them keeping their world size, then grows them to
    // `prefabScale` in their parent: a stamp must end at its template's world size (the water guns' jet
    // scales are counted against a parent scaled to match), or every stamp would start huge and shrink.
    for (DragMyTool2D* tool : {firstGun, soap, rinse}) {
        cw::GameObject* clones = tool->clonesParentObj.get();
        EXPECT_TRUE(clones->isChildOf(gc->carObj.get())) << tool->gameObject()->name();
        EXPECT_NEAR(clones->lossyScale().x * tool->prefabScale, 1.0f, 1e-4f) << tool->gameObject()->name();
    }
}

TEST_F(Level1Scene, PlaysFromTheIntroToTheCompletionImage) {
    DragMyTool2D* firstGun = gc->washTool_initial.get();
    DragMyTool2D* soap = gc->soapTool.get();
    DragMyTool2D* rinse = gc->washTool.get();
    auto* mud = firstGun->workingObjects.front().get();
    auto* dust = rinse->workingObjects.front().get();
    auto* foam = soap->workingObjects.front().get();
    h.clearLog();

    // The intro: bubble pops, the plan is revealed, the wash button appears by the reveal's event.
    EXPECT_TRUE(gc->lvlMainMenuOBJ_withChar->activeInHierarchy());

    ASSERT_TRUE(waitUntilLive(firstGun)) << "the first water gun never took over";
    EXPECT_FLOAT_EQ(gc->CarRamp->anchoredPosition().y, 0) << "the ramp is up";
    EXPECT_FALSE(gc->lvlMainMenuOBJ_withChar->activeInHierarchy());
    EXPECT_EQ(gc->generalProgressFiller.get(), gc->tasksFillers[0].get());

    // Every progress cell of every tool is reachable by its tip from inside the tool's clamp box, now
    // that the car stands on the raised ramp.
    for (DragMyTool2D* tool : {firstGun, soap, rinse}) {
        const Vec2 tipOffset = (tool->raycastPoint->position() - tool->gameObject()->position()).xy();
        for (const auto& cell : tool->collidersOBJ) {
            auto* box = cell->getComponent<cw::BoxCollider2D>();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(cell->tag(), "soapColliders");
            const Vec2 c = cell->position().xy();
            const Vec2 toolAt{
                std::clamp(c.x - tipOffset.x, tool->min_clamp_x_value, tool->max_clamp_x_value),
                std::clamp(c.y - tipOffset.y, tool->min_clamp_y_value, tool->max_clamp_y_value)};
            EXPECT_TRUE(box->containsWorld(toolAt + tipOffset))
                << tool->gameObject()->name() << " cannot reach " << cell->name();
        }
    }

    ASSERT_TRUE(playUntilDone(firstGun)) << "the first wash never completed";
    ASSERT_TRUE(waitUntilLive(soap)) << "the soap never took over";
    EXPECT_FLOAT_EQ(mud->color.a, 0) << "the mud has faded";
    EXPECT_EQ(gc->generalProgressFiller.get(), gc->tasksFillers[1].get());

    ASSERT_TRUE(playUntilDone(soap)) << "the soap never completed";
    ASSERT_TRUE(waitUntilLive(rinse)) << "the final water gun never took over";
    EXPECT_FLOAT_EQ(foam->color.a, 1) << "the whole car is foamed";
    EXPECT_EQ(foam->maskInteraction, cw::MaskInteraction::VisibleOutside) << "the rinse can wash it off";
    EXPECT_FALSE(gc->soapTool) << "the soap gun is gone";

    ASSERT_TRUE(playUntilDone(rinse)) << "the rinse never completed";
    ASSERT_TRUE(h.runUntil([&] { return gc->nextBtn->activeInHierarchy(); }, 15)) << "no next button";
    EXPECT_TRUE(gc->levelCompletedImage->activeInHierarchy());
    EXPECT_FLOAT_EQ(gc->CarRamp->anchoredPosition().y, -100) << "the ramp is down";
    EXPECT_FLOAT_EQ(dust->color.a, 0);
    EXPECT_FLOAT_EQ(foam->color.a, 0);
    for (const auto& row : gc->myLevelProgression)
        EXPECT_TRUE(row.progressionTick->activeInHierarchy());

    // Each tool reported its start and completion, in the chain's order.
    std::vector<std::string> steps;
    for (const auto& ev : AnalyticsManager::history())
        if (ev.data.size() == 3) steps.push_back(ev.data[1] + ":" + ev.data[2]);
    const std::vector<std::string> chain = {"water_gun:Start",       "water_gun:Complete",
                                            "soap_tool:Start",       "soap_tool:Complete",
                                            "water_gun_final:Start", "water_gun_final:Complete"};
    EXPECT_EQ(steps, chain);

    for (const auto& line : h.logLines())
        EXPECT_LT(int(line.level), int(cw::LogLevel::Warning)) << line.text;
}

} // namespace

namespace {

int clicks(cw::Harness& h) {
    int n = 0;
    for (const auto& p : h.engine().audio().plays())
        n += p.clip == "ui_click";
    return n;
}

// The accept button played its own click and the canvas's: two clicks at once.
TEST(Level1WithTheCanvas, TheAcceptButtonClicksOnce) {
    cw::Harness h;
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow("MainMenu"));
    GameController* gc = nullptr;
    ASSERT_TRUE(h.runUntil(
        [&] {
            gc = GameController::instance.get();
            return gc && gc->acceptBtn && gc->acceptBtn->activeInHierarchy();
        },
        30));
    h.advance(0.6f); // popped in, its own sound over
    h.engine().audio().clearPlays();
    h.tapObject(gc->acceptBtn.get());
    EXPECT_EQ(clicks(h), 1);
}

// Without the canvas nothing pays the level: its completion image shows no bucks.
TEST(Level1WithoutTheCanvas, TheCompletionImageShowsNoPay) {
    cw::Harness h;
    registerScenes(h.engine());
    ASSERT_TRUE(h.engine().scenes().loadSceneNow(scenes::kLevel1));
    h.step();
    GameController* gc = GameController::instance.get();
    ASSERT_NE(gc, nullptr);
    ASSERT_TRUE(gc->levelCompletedImage);
    EXPECT_EQ(gc->levelCompletedImage->find("reward"), nullptr);
}

} // namespace
