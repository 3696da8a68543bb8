// Saved progress under faults: the level advance and the level payout as single writes, counters that
// cannot overflow or go back, stored indices outside the scene table, scenes that are not built, and a
// store that cannot write (the notice, the retry).
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/MainMenu.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/levelCompletionPanel.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace cw;

namespace {

// A store that records what reached its "disk", batch by batch, and can fail from a given batch on.
class RecordingStore final : public Preferences {
public:
    std::map<std::string, Value> disk;
    std::vector<size_t> batchSizes;
    int failFromBatch = INT_MAX; // batches numbered from 0

protected:
    bool writeBatch(const Batch& batch, std::string& error) override {
        if (int(batchSizes.size()) >= failFromBatch) {
            error = "no space left";
            return false;
        }
        batchSizes.push_back(batch.changes.size());
        if (batch.wipe) disk.clear();
        for (const auto& [key, value] : batch.changes)
            if (value)
                disk[key] = *value;
            else
                disk.erase(key);
        return true;
    }
    std::string where() const override { return "the test disk"; }
};

int diskInt(const RecordingStore& s, const std::string& key) {
    auto it = s.disk.find(key);
    return it == s.disk.end() ? 0 : *Preferences::asInt(it->second);
}

// --- single writes -------------------------------------------------------------------------------

// Killed between two separate writes, the index had advanced and the counter not, for good.
TEST(SavedProgress, TheLevelAdvanceReachesTheDiskAsOneWrite) {
    RecordingStore s;
    s.setInt(keys::kCurrentLevel, 2);
    s.setInt(keys::kTopLevelNumber, 2);
    s.batchSizes.clear();
    s.failFromBatch = 1; // the disk fills up after one more write
    EXPECT_EQ(SavedState::advanceLevel(s), 3);
    ASSERT_EQ(s.batchSizes, (std::vector<size_t>{2}));
    EXPECT_EQ(diskInt(s, keys::kCurrentLevel), 3);
    EXPECT_EQ(diskInt(s, keys::kTopLevelNumber), 3);

    s.failFromBatch = 0; // full: neither reaches the disk, the session has both
    EXPECT_EQ(SavedState::advanceLevel(s), 4);
    EXPECT_EQ(diskInt(s, keys::kCurrentLevel), 3);
    EXPECT_EQ(diskInt(s, keys::kTopLevelNumber), 3);
    EXPECT_EQ(s.getInt(keys::kTopLevelNumber), 4);
    EXPECT_FALSE(s.allSaved());
    s.failFromBatch = INT_MAX;
    EXPECT_TRUE(s.retrySave());
    EXPECT_EQ(diskInt(s, keys::kCurrentLevel), 4);
    EXPECT_EQ(diskInt(s, keys::kTopLevelNumber), 4);
}

// The level reward and the record of the level it paid for go together; a level replayed after the
// game died before its next button is not paid twice, the next level is.
TEST(SavedProgress, TheLevelRewardIsPaidOncePerLevelInOneWrite) {
    RecordingStore s;
    s.setInt(keys::kCurrentBucks, 100);
    s.setInt(keys::kTopLevelNumber, 2);
    s.batchSizes.clear();
    EXPECT_EQ(SavedState::payLevelReward(s, 50), 150);
    EXPECT_EQ(s.batchSizes, (std::vector<size_t>{2}));
    EXPECT_EQ(diskInt(s, keys::kPaidLevelNumber), 3);
    EXPECT_EQ(SavedState::payLevelReward(s, 50), 150); // the same level again
    SavedState::advanceLevel(s);
    EXPECT_EQ(SavedState::payLevelReward(s, 50), 200);
    EXPECT_EQ(diskInt(s, keys::kCurrentBucks), 200);
}

TEST(SavedProgress, CountersAndBalancesSaturateAndTheCounterNeverGoesBack) {
    struct Case {
        int index, counter, bucks;
        int nextIndex, nextCounter, bucksAfter50;
    };
    const Case cases[] = {
        {3, INT_MAX, INT_MAX - 10, 4, INT_MAX, INT_MAX},
        {6, INT_MAX - 1, INT_MAX, 0, INT_MAX, INT_MAX},
        {99, 5, 0, 1, 6, 50}, // outside the table: played as 0, so the advance goes to 1
        {-1, 5, 0, 1, 6, 50},
        {7, 5, 0, 1, 6, 50},
        {0, -3, INT_MIN, 1, -2, INT_MIN + 50}, // damaged values only go up
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.index) + " " + std::to_string(k.counter));
        auto p = makeMemoryPreferences();
        p->setInt(keys::kCurrentLevel, k.index);
        p->setInt(keys::kTopLevelNumber, k.counter);
        p->setInt(keys::kCurrentBucks, k.bucks);
        EXPECT_EQ(SavedState::addBucks(*p, 50), k.bucksAfter50);
        EXPECT_EQ(SavedState::advanceLevel(*p), k.nextIndex);
        EXPECT_EQ(p->getInt(keys::kCurrentLevel), k.nextIndex);
        EXPECT_EQ(p->getInt(keys::kTopLevelNumber), k.nextCounter);
    }
    auto p = makeMemoryPreferences();
    p->setInt(keys::kTopLevelNumber, INT_MAX);
    EXPECT_EQ(SavedState::levelTag(*p), "LEVEL_2147483648");
}

// --- the shell ------------------------------------------------------------------------------------

class SavedProgressShell : public ::testing::Test {
protected:
    std::unique_ptr<Harness> h;
    bool diskFull = false;

    void SetUp() override { AnalyticsManager::clearHistory(); }

    // "MainMenu" over `stored`, with the level scenes in `built` as stubs that name themselves.
    void boot(const std::map<std::string, int>& stored, const std::vector<std::string>& built) {
        h.reset();
        Harness::Options options;
        options.preferences = makeMemoryPreferences([this] { return !diskFull; });
        h = std::make_unique<Harness>(std::move(options));
        for (const auto& [key, value] : stored)
            h->prefs().setInt(key, value);
        for (const std::string& scene : built)
            h->engine().scenes().registerScene(scene,
                                               [scene](Engine& e) { e.createObject("stub " + scene); });
        registerMainMenuScene(h->engine());
        ASSERT_TRUE(h->engine().scenes().loadSceneNow(SavedState::kMainMenuScene));
        h->step();
        ASSERT_TRUE(dontDestroyCanvas::instance);
    }
    dontDestroyCanvas& canvas() { return *dontDestroyCanvas::instance; }
    std::string scene() { return h->engine().scenes().activeSceneName(); }
};

std::vector<std::string> allLevels() {
    return {SavedState::kLevelScenes.begin(), SavedState::kLevelScenes.end()};
}

// An index outside the table or a scene that is not built left the player on an empty main menu.
TEST_F(SavedProgressShell, ThePlayerIsNeverLeftWithoutALevel) {
    for (int index : {99, -1, 7}) {
        SCOPED_TRACE(index);
        boot({{keys::kCurrentLevel, index}}, allLevels());
        EXPECT_EQ(scene(), "ZevOzad_Level1 (New)");
        EXPECT_EQ(canvas().current_level, 0);
        canvas().updateLevelNumberFun();
        EXPECT_EQ(h->prefs().getInt(keys::kCurrentLevel), 1);
    }
    boot({{keys::kCurrentLevel, 3}}, {"ZevOzad_Level1 (New)"});
    EXPECT_EQ(scene(), "ZevOzad_Level1 (New)");
    int lines = 0;
    for (const auto& line : h->logLines())
        lines += line.text.find("ZevOzad_Level4") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// A full disk: the notice shows, the session goes on, and once there is room the save is retried, the
// progress is on disk and the notice goes.
TEST_F(SavedProgressShell, AFullDiskShowsTheNoticeUntilARetrySucceeds) {
    boot({}, allLevels());
    ASSERT_TRUE(canvas().saveNotice);
    EXPECT_FALSE(canvas().saveNotice->activeSelf());
    diskFull = true;
    canvas().payLevelBucks(50);
    canvas().updateLevelNumberFun();
    h->step();
    EXPECT_TRUE(canvas().saveNotice->activeSelf());
    EXPECT_FALSE(h->prefs().allSaved());
    EXPECT_EQ(canvas().bucksText->text, "50");
    h->advance(10);
    EXPECT_TRUE(canvas().saveNotice->activeSelf()) << "still full";
    diskFull = false;
    h->advance(3.5f); // the next retry
    EXPECT_TRUE(h->prefs().allSaved());
    EXPECT_FALSE(canvas().saveNotice->activeSelf());
}

} // namespace
