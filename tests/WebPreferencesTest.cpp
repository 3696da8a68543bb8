// The browser's preferences store over a stand-in for localStorage: what the page would hold after each
// write, what a reload reads back, and what it leaves alone. (The browser test runs it on the real one.)
#include "platform/backend/web/WebPreferences.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One page's storage, shared by the stores opened on it (a reload opens a new one).
struct Storage {
    std::map<std::string, std::string> items;
    bool refuseWrites = false;
    int putsLeft = -1; // puts that still succeed before the tab "dies" (-1: no limit)
};

class FakeBacking : public cw::KeyValueBacking {
public:
    explicit FakeBacking(std::shared_ptr<Storage> s) : m_s(std::move(s)) {}
    std::vector<std::pair<std::string, std::string>> loadAll() override {
        return {m_s->items.begin(), m_s->items.end()};
    }
    bool put(const std::string& key, const std::string& value) override {
        if (m_s->refuseWrites || m_s->putsLeft == 0) return false;
        if (m_s->putsLeft > 0) --m_s->putsLeft;
        m_s->items[key] = value;
        return true;
    }
    void remove(const std::string& key) override { m_s->items.erase(key); }

private:
    std::shared_ptr<Storage> m_s;
};

class WebPreferencesTest : public ::testing::Test {
protected:
    std::unique_ptr<cw::Preferences> open() {
        return cw::makeWebPreferences(std::make_unique<FakeBacking>(storage));
    }
    std::shared_ptr<Storage> storage = std::make_shared<Storage>();
};

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(WebPreferencesTest, EveryWriteIsInStorageAndAReloadReadsItBack) {
    const std::vector<float> floats = {0.1f,
                                       1.0f / 3.0f,
                                       -2.75f,
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::denorm_min(),
                                       -0.0f,
                                       std::numeric_limits<float>::infinity()};
    const std::string odd = "\"quoted\"\nline\\ \xF0\x9F\x9A\x97 \xE5\x85\xB3\xE5\x8D\xA1";
    {
        auto p = open();
        p->setInt("min", INT_MIN);
        p->setInt("max", INT_MAX);
        for (size_t i = 0; i < floats.size(); ++i)
            p->setFloat("f" + std::to_string(i), floats[i]);
        p->setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        p->setString("odd", odd);
        p->setString("empty", "");
        p->setString("looksLikeInt", "i42");
        // Durable at once: the page's storage holds it before the store goes away.
        EXPECT_EQ(storage->items.at("carwash.max"), "i2147483647");
        EXPECT_EQ(storage->items.at("carwash.f0"), "f0.100000001");
        EXPECT_EQ(storage->items.at("carwash.looksLikeInt"), "si42");
    }
    auto p = open();
    EXPECT_EQ(p->getInt("min"), INT_MIN);
    EXPECT_EQ(p->getInt("max"), INT_MAX);
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_TRUE(sameBits(p->getFloat("f" + std::to_string(i)), floats[i])) << "float " << floats[i];
    EXPECT_TRUE(std::isnan(p->getFloat("nan")));
    EXPECT_EQ(p->getString("odd"), odd);
    EXPECT_TRUE(p->hasKey("empty"));
    EXPECT_EQ(p->getString("empty", "fallback"), "");
    EXPECT_EQ(p->getString("looksLikeInt"), "i42");
    EXPECT_EQ(p->getInt("looksLikeInt", 7), 7); // a string is not read as an integer
    EXPECT_FALSE(p->hasKey("absent"));
    EXPECT_EQ(p->getInt("absent"), 0);
}

TEST_F(WebPreferencesTest, AKeyHoldsOneTypeAndDeletesStick) {
    {
        auto p = open();
        p->setInt("level", 3);
        p->setFloat("level", 0.5f); // replaces the integer
        p->setInt("gone", 1);
        p->deleteKey("gone");
        p->deleteKey("never"); // nothing to do
    }
    auto p = open();
    EXPECT_EQ(p->getInt("level", -1), -1);
    EXPECT_EQ(p->getFloat("level"), 0.5f);
    EXPECT_FALSE(p->hasKey("gone"));
    EXPECT_EQ(storage->items.count("carwash.gone"), 0u);
}

TEST_F(WebPreferencesTest, OtherKeysAndUnreadableValuesAreLeftAlone) {
    storage->items = {{"other.app", "i5"},
                      {"carwash", "i1"},
                      {"carwash.typo", "x12"},
                      {"carwash.trailing", "i12abc"},
                      {"carwash.huge", "i99999999999"},
                      {"carwash.ok", "i9"}};
    auto p = open();
    EXPECT_EQ(p->getInt("ok"), 9);
    for (const char* key : {"typo", "trailing", "huge", ""})
        EXPECT_FALSE(p->hasKey(key)) << key;
    p->setInt("mine", 1);
    p->deleteAll();
    EXPECT_FALSE(p->hasKey("ok"));
    EXPECT_EQ(storage->items.count("carwash.ok"), 0u);
    EXPECT_EQ(storage->items.count("carwash.mine"), 0u);
    EXPECT_EQ(storage->items.at("other.app"), "i5"); // another page's data on the same origin
}

TEST_F(WebPreferencesTest, BlockedStorageKeepsTheSessionGoingAndWarnsOnce) {
    std::vector<std::string> warnings;
    cw::setLogSink([&](cw::LogLevel level, std::string_view text) {
        if (level >= cw::LogLevel::Warning) warnings.emplace_back(text);
    });
    storage->refuseWrites = true;
    auto p = open();
    p->setInt("bucks", 50);
    p->setString("name", "x");
    cw::setLogSink(nullptr);
    EXPECT_EQ(p->getInt("bucks"), 50);
    EXPECT_EQ(p->getString("name"), "x");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(storage->items.empty());
}

// A tab that dies in the middle of a transaction: the next visit sees all of it (the journal was
// stored) or none of it (it was not), never the level index without its counter.
TEST_F(WebPreferencesTest, ATransactionCutShortIsFinishedOrAbsentOnTheNextVisit) {
    auto advance = [](cw::Preferences& p) {
        cw::PreferencesTransaction t(p);
        p.setInt("zev_ozad_current_level", 4);
        p.setInt("zev_ozad_top_level_number", 4);
    };
    {
        auto p = open();
        p->setInt("zev_ozad_current_level", 3);
        p->setInt("zev_ozad_top_level_number", 3);
        storage->putsLeft = 2; // the journal and the first value
        advance(*p);
        EXPECT_EQ(storage->items.at("carwash.zev_ozad_top_level_number"), "i3"); // torn in storage...
    }
    storage->putsLeft = -1;
    {
        auto p = open(); // ... but the journal finishes it
        EXPECT_EQ(p->getInt("zev_ozad_current_level"), 4);
        EXPECT_EQ(p->getInt("zev_ozad_top_level_number"), 4);
        EXPECT_EQ(storage->items.count("carwash."), 0u);
        EXPECT_EQ(storage->items.at("carwash.zev_ozad_top_level_number"), "i4");
        storage->putsLeft = 0; // not even the journal
        p->beginTransaction();
        p->setInt("zev_ozad_current_level", 5);
        p->setInt("zev_ozad_top_level_number", 5);
        EXPECT_FALSE(p->commitTransaction());
    }
    storage->putsLeft = -1;
    auto p = open();
    EXPECT_EQ(p->getInt("zev_ozad_current_level"), 4);
    EXPECT_EQ(p->getInt("zev_ozad_top_level_number"), 4);
}

} // namespace
