// The two-dimensional wash level: the 3D tool's turn towards the pointer's half of the screen and its
// rate, the foam at its tip, the completion rules of the controller, the soap-to-water hand-over, the tyre
// variant, and both scenes played by the autoplay bot to their next button.
#include "app/Autoplay.h"
#include "platform/Physics2D.h"
#include "platform/Quat.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Ui.h"
#include "scenes/Scenes.h"
#include "shell/SavedState.h"
#include "tools/DragAndRotate3DTool.h"
#include "tools/DraggingTool2D.h"
#include "tools/LevelDataScript.h"
#include "tools/UI_ZevOzad2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cw;

namespace {

UI_ZevOzad2D* levelOf(Engine& e) {
    for (GameObject* r : e.roots())
        if (auto* c = r->getComponent<UI_ZevOzad2D>()) return c;
    return nullptr;
}

float worldYaw(const GameObject* o) {
    // The yaw of a rotation that is a pure turn about y, signed.
    const Vec3 fwd = Quat::fromMatrix(o->worldMatrix()).rotate({0, 0, 1});
    return std::atan2(fwd.x, fwd.z) * kRadToDeg;
}

} // namespace

// --- the turn -----------------------------------------------------------------------------------

TEST(DragAndRotate3DTool, YawTowardsTheHalfOfTheScreenThePointerIsIn) {
    struct Case {
        float w, yaw;
    } cases[] = {
        {0.0f, 100},  {0.25f, 50}, {0.5f, 0},    {0.5f + 1.0f / 1080, -99.81f},
        {0.75f, -50}, {1.0f, 0},   {-0.5f, 200}, // a pointer held off the window's left edge turns further
    };
    for (const Case& c : cases) {
        float d = -1;
        EXPECT_NEAR(DragAndRotate3DTool::targetYaw(c.w, 200, &d), c.yaw, 0.01f) << "w " << c.w;
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 1);
    }
    EXPECT_NEAR(DragAndRotate3DTool::targetYaw(0.0f, 50), 25, 1e-4f);
}

// Loads `scene` into a fresh harness.
static UI_ZevOzad2D* loadLevel(Harness& h, const char* scene) {
    registerScenes(h.engine());
    if (!h.engine().scenes().loadSceneNow(scene)) return nullptr;
    h.step();
    return levelOf(h.engine());
}

// Presses the start screen's wash button and waits for the first tool to take input.
static ::testing::AssertionResult startLevel(Harness& h, UI_ZevOzad2D& L) {
    auto* b = L.mainMenuOBJ->getComponentInChildren<Button>();
    if (!b) return ::testing::AssertionFailure() << "no wash button";
    h.advance(0.6f);
    h.tapObject(b->gameObject());
    if (!h.runUntil([&] { return L.isGameStarted; }, 10))
        return ::testing::AssertionFailure() << "the tool never became live";
    return ::testing::AssertionSuccess();
}

class Level2D : public ::testing::Test {
protected:
    void load(const char* scene) {
        L = loadLevel(h, scene);
        ASSERT_NE(L, nullptr);
    }
    void start() { ASSERT_TRUE(startLevel(h, *L)); }
    Harness h;
    UI_ZevOzad2D* L = nullptr;
};

TEST_F(Level2D, TheModelTurnsAtTheSmoothingRateAndSettlesOnTheTarget) {
    load(scenes::kLevel2D);
    start();
    DragAndRotate3DTool* gun = L->soapTool.get();
    GameObject* model = gun->tool.get();
    ASSERT_NEAR(worldYaw(model), 0, 0.01f);
    // Held at the left edge: the target is +100 degrees; each frame closes 1/60 s x 10 of what is left.
    const Vec2 left{0, 900};
    h.pointerDown(left);
    h.step();
    const float k = 1 - 10.0f / 60.0f;
    EXPECT_NEAR(worldYaw(model), 100 * (1 - k), 0.05f);
    h.step();
    EXPECT_NEAR(worldYaw(model), 100 * (1 - k * k), 0.05f);
    h.step(120);
    EXPECT_NEAR(worldYaw(model), 100, 0.05f);
    EXPECT_NEAR(gun->rotationX, 0.5f, 1e-4f);
    // A pixel right of the middle swings it to the other side.
    h.pointerMove({541, 900});
    h.step(120);
    EXPECT_NEAR(worldYaw(model), -99.81f, 0.05f);
}

TEST_F(Level2D, ThePointerIsIgnoredUntilTheLevelStarts) {
    load(scenes::kLevel2D);
    DragAndRotate3DTool* gun = L->soapTool.get();
    const Vec3 before = gun->gameObject()->position();
    h.pointerDown({100, 700});
    h.step(3);
    h.pointerMove({300, 800});
    h.step(3);
    EXPECT_FALSE(gun->isDragging);
    EXPECT_EQ(gun->gameObject()->position(), before);
    EXPECT_TRUE(h.services().pulses().empty());
}

TEST_F(Level2D, FoamIsStampedWhereTheTurnedTipTouchesTheBody) {
    load(scenes::kLevel2D);
    start();
    DragAndRotate3DTool* gun = L->soapTool.get();
    GameObject* tipObj = gun->raycastPoint.get();
    // Clear the progress pieces out of the way, so the body itself is under the tip, and stop the body's
    // rocking, so the stamps keep the turn they were given.
    for (auto& c : L->soapColliders)
        c->setActive(false);
    tween::kill(L->carObj_forSuspension.get());
    L->carObj_forSuspension->setLocalEulerAngles({0, 0, 0});
    // Pointer in the left half: the gun settles turned left, its tip left of the grip, over the body.
    const Vec2 grip = gun->gameObject()->position().xy();
    h.pointerDownWorld(grip);
    h.step();
    h.pointerMoveWorld({-0.4f, 0.0f});
    h.step(60);
    const int before = gun->soapClonesObj->childCount();
    h.step();
    const Vec2 tip = tipObj->position().xy();
    EXPECT_LT(tip.x, gun->gameObject()->position().x - 0.2f) << "the tip follows the model's turn";
    ASSERT_EQ(gun->soapClonesObj->childCount(), before + 1)
        << "one stamp a frame while the tip is on the body";
    GameObject* stamp = gun->instantiatedSoap.get();
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->parent(), gun->soapClonesObj.get());
    EXPECT_NEAR(stamp->position().x, tip.x, 1e-3f);
    EXPECT_NEAR(stamp->position().y, tip.y, 1e-3f);
    EXPECT_NEAR(stamp->position().z, 0, 1e-4f);
    const float r = stamp->eulerAngles().z;
    EXPECT_NEAR(r, std::round(r), 1e-3f);
    EXPECT_LE(r, 358.001f);
    // Stamps grow from nothing to the spawn scale in 0.5 s.
    h.pointerUpWorld({-0.8f, -0.6f});
    h.step();
    EXPECT_LT(stamp->localScale().x, gun->prefabSpawnScale);
    h.advance(0.6f);
    EXPECT_NEAR(stamp->localScale().x, gun->prefabSpawnScale, 1e-4f);
    EXPECT_FALSE(gun->isDragging);
}

TEST_F(Level2D, ATapWithinOneFrameEndsItsFeedback) {
    load(scenes::kLevel2D);
    start();
    DragAndRotate3DTool* gun = L->soapTool.get();
    const Vec2 at = h.worldToScreen(gun->gameObject()->position().xy());
    h.engine().input().queuePointer(PointerEvent::Kind::Down, at);
    h.engine().input().queuePointer(PointerEvent::Kind::Up, at);
    h.step();
    EXPECT_FALSE(gun->isDragging);
    EXPECT_FALSE(gun->isInvoking("vibrationFun"));
    EXPECT_FALSE(gun->toolSound->isPlaying());
}

// --- completion rules ---------------------------------------------------------------------------

TEST(Level2DCompletion, APhaseCompletesOnlyPastItsThreshold) {
    struct Case {
        const char* scene;
        float below, above, barEnd;
    } cases[] = {{scenes::kLevel2D, 0.95f, 0.951f, 1.0f}, {scenes::kLevel2DTyres, 0.48f, 0.481f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Harness h;
        UI_ZevOzad2D* L = loadLevel(h, c.scene);
        ASSERT_NE(L, nullptr);
        ASSERT_TRUE(startLevel(h, *L));
        L->tempValueDiff = c.below;
        h.step();
        EXPECT_FALSE(L->isTaskCompleted);
        L->tempValueDiff = c.above;
        h.step();
        EXPECT_TRUE(L->isTaskCompleted);
        EXPECT_EQ(L->tempValueDiff, 0);
        h.advance(0.35f);
        EXPECT_NEAR(L->generalFiller->fillAmount, c.barEnd, 1e-4f);
    }
}

TEST_F(Level2D, TheBarFollowsItsTargetAtTheFillerSpeed) {
    load(scenes::kLevel2D);
    start();
    L->tempValueDiff = 0.5f;
    const float before = L->generalFiller->fillAmount;
    h.step(6);
    EXPECT_NEAR(L->generalFiller->fillAmount - before, L->fillerSpeed * 6 / 60, 1e-4f);
}

// --- the soap gun level: hand-over and completion -----------------------------------------------

TEST_F(Level2D, TheSoapGunTurnsAwayAndTheWaterGunTakesOver) {
    h.prefs().setInt(keys::kSound, 1); // sound off: the welcome voice plays all the same
    load(scenes::kLevel2D);
    EXPECT_TRUE(L->startingVoiceOver->isPlaying());
    start();
    DragAndRotate3DTool* gun = L->soapTool.get();
    DraggingTool2D* water = L->waterGun2D->getComponent<DraggingTool2D>();
    ASSERT_NE(water, nullptr);
    Ref<GameObject> soapClones = gun->soapClonesObj;
    for (size_t i = 0; i < L->soapColliders.size() / 2; ++i)
        L->soapColliders[i]->setActive(false);

    L->tempValueDiff = 0.96f;
    h.step(2);
    EXPECT_TRUE(gun->isTaskComplete);
    EXPECT_FALSE(gun->isDragging);
    // The soap layer fades in whole, then goes at once; the dirt under it is gone.
    h.advance(0.55f);
    for (auto& s : gun->soapPngs_actual)
        EXPECT_FALSE(s->gameObject()->activeSelf());
    for (auto& s : gun->soapPngs)
        EXPECT_EQ(s->maskInteraction, MaskInteraction::VisibleOutside);
    for (auto& d : gun->dirtParts)
        EXPECT_FALSE(d->activeSelf());
    EXPECT_FALSE(soapClones) << "the soap stamps are destroyed";
    EXPECT_EQ(gun->soapClonesObj.get(), gun->waterClonesObj.get());
    EXPECT_EQ(gun->toolSound.get(), L->washingSound.get());
    // Turned away at 1 s, slid off at 2 s: the water gun rises in its place.
    h.advance(0.5f);
    const Vec3 e = gun->gameObject()->eulerAngles();
    EXPECT_NEAR(e.x, 310, 0.1f);
    EXPECT_NEAR(e.y, 270, 0.1f);
    h.advance(1.1f);
    EXPECT_FALSE(gun->gameObject()->activeSelf());
    EXPECT_TRUE(L->isWashingProcessInProgress);
    EXPECT_FALSE(L->isSoapProcessInProgress);
    EXPECT_FALSE(L->isTaskCompleted);
    EXPECT_EQ(L->generalFiller.get(), L->washingFiller.get());
    for (auto& c : L->soapColliders)
        EXPECT_TRUE(c->activeSelf());
    EXPECT_TRUE(L->waterGun2D->activeSelf());
    h.advance(0.55f);
    EXPECT_NEAR(L->waterGun2D->position().y, -2.23f, 1e-4f);

    // The washing phase: the water gun's end, the soap layer gone, the completion image, the next button.
    L->tempValueDiff = 0.96f;
    h.step(2);
    EXPECT_TRUE(water->isTaskComplete);
    EXPECT_FALSE(water->tool->activeSelf());
    h.advance(0.55f);
    for (auto& s : gun->soapPngs)
        EXPECT_FALSE(s->gameObject()->activeSelf());
    EXPECT_FALSE(water->soapClonesObj);
    ASSERT_TRUE(h.runUntil([&] { return L->nextBtn->activeInHierarchy(); }, 3));
    EXPECT_TRUE(L->levelCompletedImage->activeSelf());
    EXPECT_NEAR(L->levelCompletedImage->localScale().x, 1, 1e-4f);
    // Nothing pays this level, so its completion image shows no bucks.
    std::vector<cw::Text*> texts;
    L->levelCompletedImage->getComponentsInChildren(texts, true);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(h.prefs().getInt(keys::kCurrentBucks), 0);
    // Both next buttons load the level again; the level counters are never touched.
    L->nextBtn->getComponent<Button>()->click();
    h.step(2);
    EXPECT_EQ(h.engine().scenes().activeSceneName(), scenes::kLevel2D);
    EXPECT_EQ(h.engine().scenes().loadCount(), 2);
    EXPECT_EQ(h.prefs().getInt(keys::kTopLevelNumber), 0);
    EXPECT_EQ(h.prefs().getInt(keys::kCurrentLevel), 0);
}

// --- the tyre variant ---------------------------------------------------------------------------

TEST_F(Level2D, TheTyresGoSpongeThenBrushOnEachTyreAndThenComplete) {
    load(scenes::kLevel2DTyres);
    start();
    LevelDataScript* data = L->LevelDataScript_OBJ.get();
    DragAndRotate3DTool* t = L->sponge_3D_model.get();
    EXPECT_TRUE(data->isSpongeProcess);
    EXPECT_FALSE(L->isSoapProcessInProgress) << "the tyres are not a soap phase";
    EXPECT_NEAR(L->bg_main_object->localScale().x, 3, 1e-4f);
    EXPECT_EQ(L->bg_main_object->anchoredPosition(), (Vec3{620, -210, 0}));

    auto halfBar = [&] {
        L->tempValueDiff = 0.49f;
        h.step(2);
        ASSERT_TRUE(L->isTaskCompleted);
        EXPECT_FALSE(t->isTaskComplete) << "a half bar is no phase end of the 3D tool";
    };
    halfBar();
    h.advance(1);
    EXPECT_TRUE(data->isSpongeProcess) << "the brush waits 2 s";
    ASSERT_TRUE(h.runUntil([&] { return data->isBrushProcess; }, 2));
    EXPECT_FALSE(L->spongeModel->activeSelf());
    EXPECT_TRUE(L->brushModel->activeSelf());
    EXPECT_EQ(t->toolAnim.get(), data->brushToolAnim.get());
    EXPECT_EQ(L->generalFiller.get(), L->brushFiller.get());
    ASSERT_TRUE(h.runUntil([&] { return L->isGameStarted && !L->isTaskCompleted; }, 2));
    EXPECT_NEAR(t->gameObject()->position().x, 1.44f, 1e-4f);

    halfBar();
    ASSERT_TRUE(h.runUntil([&] { return L->tyreIndex() == 1; }, 2));
    ASSERT_TRUE(h.runUntil([&] { return L->isGameStarted && !L->isTaskCompleted; }, 3));
    EXPECT_EQ(L->bg_main_object->anchoredPosition(), (Vec3{-620, -210, 0}));
    EXPECT_TRUE(data->isSpongeProcess);
    EXPECT_TRUE(L->spongeModel->activeSelf());
    EXPECT_NEAR(L->soapFiller->fillAmount, 0.5f, 1e-4f) << "the second tyre fills the second half";
    L->tempValueDiff = 0.2f;
    h.step(30);
    EXPECT_GT(L->soapFiller->fillAmount, 0.5f);

    halfBar();
    EXPECT_NEAR((h.advance(0.35f), L->soapFiller->fillAmount), 1.0f, 1e-4f);
    ASSERT_TRUE(
        h.runUntil([&] { return data->isBrushProcess && L->isGameStarted && !L->isTaskCompleted; }, 4));
    halfBar();
    ASSERT_TRUE(h.runUntil([&] { return L->nextBtn->activeInHierarchy(); }, 5));
    EXPECT_NEAR(L->brushFiller->fillAmount, 1.0f, 1e-4f);
    EXPECT_NEAR(L->bg_main_object->localScale().x, 1, 1e-4f);
    L->nextBtn->getComponent<Button>()->click();
    h.step(2);
    EXPECT_EQ(h.engine().scenes().activeSceneName(), scenes::kLevel2D);
}

// --- the bot plays both scenes ------------------------------------------------------------------

TEST(Level2DAutoplay, TheBotPlaysBothScenesToTheirNextButton) {
    for (const char* scene : {scenes::kLevel2D, scenes::kLevel2DTyres}) {
        SCOPED_TRACE(scene);
        Harness h;
        registerScenes(h.engine());
        ASSERT_TRUE(h.engine().scenes().loadSceneNow(scene));
        AutoplayBot bot(h.engine(), 1);
        while (bot.status() == AutoplayBot::Status::Running && h.engine().time().time < 600) {
            bot.beforeFrame();
            h.step();
        }
        EXPECT_EQ(bot.status(), AutoplayBot::Status::Done) << bot.message();
        UI_ZevOzad2D* L = levelOf(h.engine());
        ASSERT_NE(L, nullptr);
        // Played through the pointer: every progress piece was touched by a tool's tip.
        EXPECT_TRUE(L->nextBtn->activeInHierarchy());
        EXPECT_GT(h.engine().time().time, 8.0);
        EXPECT_EQ(h.prefs().getInt(keys::kTopLevelNumber), 0);
    }
}

// --- DragAndRotateWithInputMouse ----------------------------------------------------------------

TEST(DragAndRotateWithInputMouse, SlidesOverTheHorizontalPlaneKeepingTheGrab) {
    Harness h;
    Engine& e = h.engine();
    GameObject* target = e.createObject("target");
    target->setPosition({0, 1, 0});
    GameObject* o = e.createObject("dragged");
    o->setPosition({0.5f, 1, 2});
    auto* d = o->addComponent<DragAndRotateWithInputMouse>();
    d->targetObject = target;
    // A view looking down at 45 degrees: screen x runs along world x, screen y along world z.
    d->rayThroughPointer = [](Vec2 s) {
        return Camera::Ray{{s.x / 100, 11, s.y / 100 - 10}, Vec3{0, -1, 1} * (1 / std::sqrt(2.0f))};
    };
    h.step();
    EXPECT_NEAR(d->dragPlane.distance, -1, 1e-6f);
    h.pointerDown({100, 200}); // meets y 1 at (1, 1, 2)
    h.step();
    EXPECT_TRUE(d->isDragging);
    EXPECT_NEAR(d->offset.x, -0.5f, 1e-4f);
    h.pointerMove({300, 250}); // meets the plane at (3, 1, 2.5)
    h.step();
    EXPECT_NEAR(o->position().x, 2.5f, 1e-4f);
    EXPECT_NEAR(o->position().y, 1, 1e-4f);
    EXPECT_NEAR(o->position().z, 2.5f, 1e-4f);
    h.pointerUp({300, 250});
    h.step();
    EXPECT_FALSE(d->isDragging);

    // The straight-on world camera's rays never meet a horizontal plane: no drag.
    d->rayThroughPointer = nullptr;
    h.pointerDown({500, 500});
    h.step();
    EXPECT_FALSE(d->isDragging);
}
