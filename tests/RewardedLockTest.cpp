// The lock of a choice button and the rewarded round trip: what the store says, the hand-over to the
// canvas, and the canvas's reward dispatch called as the ad facade calls it when the player has earned
// the reward.
#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/backend/common/SqlitePreferences.h"
#include "platform/backend/headless/Harness.h"
#include "shell/AnalyticsManager.h"
#include "shell/dontDestroyCanvas.h"
#include "sound/GameSounds.h"
#include "tools/DragMyTool2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace cw;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = fs::temp_directory_path() / ("cw_lock_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::vector<std::string> lastEvent() {
    const auto& h = AnalyticsManager::history();
    return h.empty() ? std::vector<std::string>{} : h.back().data;
}

// A director with the rims choice: three rim buttons (each with its rim image first and its selection
// frame second), the two tyre images, and a canvas (which loads no level) unless `withCanvas` is false.
struct RimsScene {
    std::unique_ptr<Harness> h;
    GameController* gc = nullptr;
    dontDestroyCanvas* canvas = nullptr;
    std::vector<GameObject*> buttons;
    std::vector<Image*> rims;
    std::vector<ParticleSystem*> unlockBursts;
    GameObject* badge = nullptr; // on the locked button "rim_gold"

    explicit RimsScene(std::unique_ptr<Preferences> store = nullptr, bool withCanvas = true) {
        Harness::Options o;
        if (store) o.preferences = std::move(store);
        h = std::make_unique<Harness>(std::move(o));
        Engine& e = h->engine();
        sound::registerGameSounds(e);
        AnalyticsManager::clearHistory();
        dontDestroyCanvas::rewardedString.clear();
        dontDestroyCanvas::clearRewardCallbacks();
        Engine::Batch batch(e);
        if (withCanvas) {
            canvas = e.createObject("dontDestroyCanvas")->addComponent<dontDestroyCanvas>();
            canvas->IsDebugMode = true; // index -1: loads no level
        }
        gc = e.createObject("GameController")->addComponent<GameController>();
        gc->Level_2 = true;
        gc->leftTyreImage = e.createObject("leftRim");
        gc->leftTyreImage->addComponent<SpriteRenderer>()->sprite = "rim_stock";
        gc->rightTyreImage = e.createObject("rightRim");
        gc->rightTyreImage->addComponent<SpriteRenderer>()->sprite = "rim_stock";
        gc->rimsDoneBtn = e.createObject("rimsDoneBtn");
        gc->rimsDoneBtn->setActive(false);
        const char* names[] = {"rim_steel", "rim_gold", "rim_neon"};
        for (int i = 0; i < 3; ++i) {
            GameObject* b = e.createObject(names[i]);
            Image* rim = e.createObject("rim", b)->addComponent<Image>();
            rim->sprite = std::string(names[i]);
            GameObject* frame = e.createObject("selection", b);
            frame->setActive(false);
            gc->rimsBtns.push_back(b->addComponent<Button>());
            gc->rimsBtnsSelection.push_back(frame);
            buttons.push_back(b);
            rims.push_back(rim);
        }
        // "rim_gold" and "rim_neon" wait for an ad.
        for (int i : {1, 2}) {
            auto* lock = buttons[size_t(i)]->addComponent<rewardedVideoItem>();
            GameObject* icon = e.createObject("videoIcon", buttons[size_t(i)]);
            lock->videoIcon = icon;
            lock->unlockeParticles = e.createObject("burst", buttons[size_t(i)])->addComponent<ParticleSystem>();
            unlockBursts.push_back(lock->unlockeParticles.get());
            if (i == 1) badge = icon;
        }
    }
    rewardedVideoItem* lockOf(int i) const { return buttons[size_t(i)]->getComponent<rewardedVideoItem>(); }
    const std::string& leftSprite() const { return gc->leftTyreImage->getComponent<SpriteRenderer>()->sprite; }
    const std::string& rightSprite() const { return gc->rightTyreImage->getComponent<SpriteRenderer>()->sprite; }
};

} // namespace

TEST(RewardedLock, StoredValueDecidesTheLockWhenTheButtonFirstWakes) {
    struct Case {
        const char* name;
        int stored; // -1: absent
        bool locked;
    };
    for (const Case& c : {Case{"absent", -1, true}, Case{"one", 1, false}, Case{"two", 2, true},
                          Case{"zero", 0, true}, Case{"minus", -1000, true}}) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.stored != -1) h.prefs().setInt("rim_gold_unlocked", c.stored);
        rewardedVideoItem* lock = nullptr;
        GameObject* icon = nullptr;
        {
            Engine::Batch batch(h.engine()); // the button wakes when the batch ends, its fields set
            GameObject* b = h.engine().createObject("rim_gold");
            lock = b->addComponent<rewardedVideoItem>();
            icon = h.engine().createObject("videoIcon", b);
            lock->videoIcon = icon;
        }
        EXPECT_EQ(lock->isItemLocked, c.locked);
        EXPECT_EQ(icon->activeSelf(), c.locked);
    }
}

TEST(RewardedLock, NoCanvasMeansNoLockToWaitOn) {
    RimsScene s(nullptr, /*withCanvas=*/false);
    s.h->step();
    ASSERT_TRUE(s.lockOf(1)->isItemLocked);
    EXPECT_EQ(rewardedVideoItem::lockedOn(s.buttons[1]), nullptr);
    s.gc->rimsChangingFun(s.rims[1]); // applied at once
    EXPECT_EQ(s.leftSprite(), "rim_gold");
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "");
}

// A locked rim asks for the ad and changes nothing; the reward unlocks it for good (badge, key, burst)
// and applies it to both wheels exactly as an unlocked press; the key is cleared. The unlock survives
// closing and reopening the store, and the other locked rim stays locked.
TEST(RewardedLock, LockedRimRoundTripUnlocksForGoodAcrossAStoreReopen) {
    TempDir dir;
    {
        RimsScene s(openSqlitePreferences(dir.path()));
        s.h->step();
        ASSERT_TRUE(s.lockOf(1)->isItemLocked);
        ASSERT_TRUE(s.badge->activeSelf());

        s.gc->rimsChangingFun(s.rims[1]);
        EXPECT_EQ(dontDestroyCanvas::rewardedString, "rewardedVideoForRimsChanging");
        EXPECT_EQ(lastEvent(), (std::vector<std::string>{"LEVEL_1", "rims_screen", "rim_gold_rewardedVideo"}));
        s.h->advance(2);
        EXPECT_EQ(s.leftSprite(), "rim_stock");
        EXPECT_FALSE(s.gc->rimsBtnsSelection[1]->activeSelf());
        EXPECT_FALSE(s.gc->rimsDoneBtn->activeSelf());

        s.canvas->callBack_rewardedVideo(); // the ad paid out
        EXPECT_EQ(dontDestroyCanvas::rewardedString, "");
        EXPECT_FALSE(s.lockOf(1)->isItemLocked);
        EXPECT_FALSE(s.badge->activeSelf());
        EXPECT_TRUE(s.unlockBursts[0]->isPlaying());
        EXPECT_EQ(s.h->prefs().getInt("rim_gold_unlocked"), 1);
        EXPECT_TRUE(s.gc->rimsBtnsSelection[1]->activeSelf());
        EXPECT_FALSE(s.gc->rimsBtns[0]->interactable); // buttons wait for the right wheel
        s.h->advance(2);
        EXPECT_EQ(s.leftSprite(), "rim_gold");
        EXPECT_EQ(s.rightSprite(), "rim_gold");
        EXPECT_TRUE(s.gc->rimsDoneBtn->activeSelf());
        EXPECT_TRUE(s.gc->rimsBtns[0]->interactable);
        EXPECT_TRUE(s.lockOf(2)->isItemLocked);
    }
    RimsScene again(openSqlitePreferences(dir.path()));
    again.h->step();
    EXPECT_FALSE(again.lockOf(1)->isItemLocked);
    EXPECT_FALSE(again.badge->activeSelf());
    EXPECT_TRUE(again.lockOf(2)->isItemLocked);
    again.gc->rimsChangingFun(again.rims[1]); // now a free rim
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "");
    again.h->advance(2);
    EXPECT_EQ(again.rightSprite(), "rim_gold");
}

// Two locked presses without watching the first ad: only the second is pending, and its reward unlocks
// only the second rim. A key the dispatch does not know stays in place.
TEST(RewardedLock, OnlyTheLastRequestIsPaidAndAnUnknownKeyStays) {
    RimsScene s;
    s.h->step();
    s.gc->rimsChangingFun(s.rims[1]);
    s.gc->rimsChangingFun(s.rims[2]);
    s.canvas->callBack_rewardedVideo();
    EXPECT_TRUE(s.lockOf(1)->isItemLocked);
    EXPECT_FALSE(s.lockOf(2)->isItemLocked);
    s.h->advance(2);
    EXPECT_EQ(s.rightSprite(), "rim_neon");

    dontDestroyCanvas::rewardedString = "rewardedVideoForSomethingElse";
    s.canvas->callBack_rewardedVideo();
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "rewardedVideoForSomethingElse");
}

// The reward of a jet finishes the pick on the gun that asked for it, even when another drag tool was
// created after it (the dispatch's `instance` is the last tool made); the key is still readable inside
// the callback and cleared after it.
TEST(RewardedLock, JetRewardReachesTheGunThatAsked) {
    RimsScene s;
    Engine& e = s.h->engine();
    DragMyTool2D* gun = nullptr;
    std::vector<GameObject*> highlights;
    {
        Engine::Batch batch(e);
        gun = e.createObject("washTool_initial")->addComponent<DragMyTool2D>();
        gun->gameController_OBJ = s.gc;
        gun->IsToolWithVariations = true;
        gun->tool_name = "water_gun";
        GameObject* panel = e.createObject("VariationsPanel");
        for (int i = 0; i < 3; ++i) {
            auto* jet = e.createObject("jet", gun->gameObject())->addComponent<ParticleSystem>();
            jet->gameObject()->setActive(i == 0);
            gun->waterGunVariations.push_back(jet);
            GameObject* b = e.createObject("water_variation_" + std::to_string(i + 1), panel);
            highlights.push_back(e.createObject("highlight", b));
            highlights.back()->setActive(i == 0);
            gun->variationhighliters.push_back(highlights.back());
            if (i == 2) b->addComponent<rewardedVideoItem>();
        }
        s.gc->waterTools = {gun};
    }
    s.h->step();
    gun->WaterGunVariation_3(highlights[2]);
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "water_variation_3");
    EXPECT_EQ(lastEvent(), (std::vector<std::string>{"LEVEL_1", "water_gun", "water_variation_panel",
                                                     "water_variation_3_rewardedVideo"}));
    EXPECT_EQ(gun->toolParticles.get(), nullptr); // nothing changed yet
    EXPECT_EQ(DragMyTool2D::toolWaitingForReward(), gun);

    // A later tool (the sponge, say) becomes `instance`.
    {
        Engine::Batch batch(e);
        e.createObject("spunchTool")->addComponent<DragMyTool2D>()->gameController_OBJ = s.gc;
    }
    s.h->step();
    ASSERT_NE(DragMyTool2D::instance.get(), gun);

    s.canvas->callBack_rewardedVideo();
    EXPECT_EQ(dontDestroyCanvas::rewardedString, "");
    EXPECT_EQ(gun->toolParticles.get(), gun->waterGunVariations[2].get());
    EXPECT_EQ(gun->prefabScale, 80);
    EXPECT_TRUE(highlights[2]->activeSelf());
    EXPECT_EQ(s.h->prefs().getInt("water_variation_3_unlocked"), 1);
    EXPECT_EQ(DragMyTool2D::toolWaitingForReward(), nullptr);
}
