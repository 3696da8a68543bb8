// The preferences contract, run against the in-memory and the SQLite store, plus the SQLite store's
// own guarantees: persistence, immediate commits, handling of corrupt files and unusable folders.
#include "platform/Preferences.h"
#include "platform/Log.h"
#include "platform/backend/common/SqlitePreferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh, uniquely named folder under the system temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string name = "carwash-prefs-";
        // There is no current test info outside a running test; the folder name is then just the
        // prefix and the random numbers.
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            for (char c : std::string(info->name()))
                name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        std::random_device random;
        for (;;) {
            path_ = fs::temp_directory_path() /
                    (name + "-" + std::to_string(random()) + std::to_string(random()));
            // Returns false if the folder already exists, so a taken name leads to another draw.
            // Other errors throw and end the loop.
            if (fs::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        std::error_code ec; // tests may have made folders read-only: undo that first
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        // The iterator enters a folder only when it is incremented, after the body has given the
        // owner access to it. Symbolic links are skipped because changing permissions would follow
        // them to their targets. Errors go to ec, since a destructor must not throw.
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Records log lines while alive.
class LogCapture {
public:
    LogCapture() {
        // The sink holds a pointer to this object, which is why copying is deleted and the
        // destructor takes the sink out again. Each message is copied into a string because a
        // string_view does not own its text.
        cw::setLogSink([this](cw::LogLevel level, std::string_view message) {
            lines.emplace_back(level, std::string(message));
        });
    }
    ~LogCapture() { cw::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Compares the enum values themselves, so the log levels must be declared in rising order of
    // severity. Asking for warnings returns errors too.
    std::vector<std::string> atLeast(cw::LogLevel level) const {
        std::vector<std::string> result;
        for (const auto& [l, m] : lines)
            if (l >= level) result.push_back(m);
        return result;
    }

    // Lines in the order they arrived, of every level. Tests read the last one directly, or clear
    // the list once they have checked the warnings they expected.
    std::vector<std::pair<cw::LogLevel, std::string>> lines;
};

// Reads in binary mode so that contents can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The ASSERT leaves only this helper: the test is marked as
// failed, but its next statement still runs.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string garbage(std::size_t size) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

// Files in dir whose names start with prefix.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> result;
    // Searching backwards from position 0 can match only at the start of the name, which makes
    // this a starts-with test. The folder is listed in no particular order, so callers must not
    // rely on the order of the result.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) result.push_back(entry.path());
    return result;
}

// "preferences.db.corrupt-<unix-seconds>" with a plausible time (no std::regex: GCC 12 -O2 with ASan
// reports a false maybe-uninitialized inside it).
bool isMovedAsideName(const std::string& name) {
    const std::string prefix = "preferences.db.corrupt-";
    // The bare prefix has to be refused here: all_of() is true for an empty string, and stoll()
    // would then throw.
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return false;
    const std::string digits = name.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const long long seconds = std::stoll(digits);
    // Accepts the last ten minutes and nothing in the future. With now = 1000000, the values
    // 999401 to 1000000 pass.
    return seconds <= now && seconds > now - 600;
}

// True if a file can be created in dir (false when permissions are actually enforced, i.e. not root).
bool canCreateFileIn(const fs::path& dir) {
    // Tries a real write instead of reading the permission bits, because root may write despite
    // them. Tests call this after taking the write permission away, and skip if it still succeeds.
    const fs::path probe = dir / "probe";
    std::ofstream out(probe);
    const bool ok = out.good();
    out.close();
    std::error_code ec;
    fs::remove(probe, ec);
    return ok;
}

// ---- the contract, for both stores ------------------------------------------------------------------

struct MemoryStore {
    // Takes a folder it does not use, so that the fixture can construct both stores in the same
    // way.
    explicit MemoryStore(const fs::path&) : prefs(cw::makeMemoryPreferences()) {}
    // The values live only in this object, so it has to be kept; the check "after reopening"
    // simply runs on it a second time.
    void reopen() {}
    std::unique_ptr<cw::Preferences> prefs;
};

struct SqliteStore {
    // reopen() works on the member, which already holds the folder; the parameter of the same name
    // has been moved from by then.
    explicit SqliteStore(fs::path dir) : dir(std::move(dir)) { reopen(); }
    void reopen() {
        // Without this the old store would still have the file open while the new one opens it,
        // since the assignment below destroys the old object only afterwards.
        prefs.reset(); // closes the file
        std::string error;
        prefs = cw::openSqlitePreferences(dir, &error);
        // Only records the failure. SetUp() and checkBeforeAndAfterReopen() test the pointer again
        // and stop there.
        EXPECT_NE(prefs, nullptr) << error;
    }
    fs::path dir;
    std::unique_ptr<cw::Preferences> prefs;
};

// Each TYPED_TEST below runs once for every type in Stores, on a fresh store in its own folder.
// The base class depends on the type parameter, so the tests have to reach its members through
// this->.
template <class Store> class PreferencesContract : public ::testing::Test {
protected:
    void SetUp() override {
        // The "data" folder does not exist yet, so the SQLite store has to create it.
        store_.emplace(dir_.path() / "data");
        ASSERT_NE(store_->prefs, nullptr);
    }
    void TearDown() override {
        // A warning or error that a test did not clear fails it, so every contract test also
        // checks that the store stays quiet. front() is evaluated only when the expectation fails,
        // and then the list is not empty.
        EXPECT_TRUE(log_.atLeast(cw::LogLevel::Warning).empty())
            << log_.atLeast(cw::LogLevel::Warning).front();
    }

    // Call this again after reopening: SqliteStore::reopen() destroys the object that an earlier
    // reference points to.
    cw::Preferences& prefs() { return *store_->prefs; }

    // Runs check on the store, then again after reopening it (which for SQLite reloads the file).
    void checkBeforeAndAfterReopen(const std::function<void(cw::Preferences&)>& check) {
        {
            // The block ends this trace before the store is reopened, so a failure is reported
            // with just the pass it belongs to.
            SCOPED_TRACE("before reopening");
            check(prefs());
        }
        store_->reopen();
        ASSERT_NE(store_->prefs, nullptr);
        SCOPED_TRACE("after reopening");
        check(prefs());
    }

    // The order of these members matters. The log is set up first and taken down last, so it also
    // hears the store open and close, and the folder is removed only after the store in it is
    // gone.
    LogCapture log_;
    TempDir dir_;
    std::optional<Store> store_;
};

struct StoreNames {
    // Gives test names such as "PreferencesContract/Memory" instead of a bare index. Any type
    // other than MemoryStore is called "Sqlite", so a third store would need its own case here.
    template <class T> static std::string GetName(int) {
        return std::is_same_v<T, MemoryStore> ? "Memory" : "Sqlite";
    }
};

using Stores = ::testing::Types<MemoryStore, SqliteStore>;
TYPED_TEST_SUITE(PreferencesContract, Stores, StoreNames);

TYPED_TEST(PreferencesContract, AbsentKeyReadsZeroOrFallback) {
    // The second pass also shows that the first one stored nothing: reading with a fallback must
    // not create the key.
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        EXPECT_FALSE(p.hasKey("missing"));
        EXPECT_EQ(p.getInt("missing"), 0);
        EXPECT_EQ(p.getFloat("missing"), 0.0f);
        EXPECT_EQ(p.getString("missing"), "");
        EXPECT_EQ(p.getInt("missing", 7), 7);
        EXPECT_EQ(p.getFloat("missing", 2.5f), 2.5f);
        EXPECT_EQ(p.getString("missing", "fallback"), "fallback");
    });
}

TYPED_TEST(PreferencesContract, ValuesRoundTrip) {
    auto& p = this->prefs();
    p.setInt("zero", 0);
    p.setInt("negative", -1);
    // The two ends of the int range, where a narrower type or a wrong conversion on the way would
    // show.
    p.setInt("min", INT_MIN);
    p.setInt("max", INT_MAX);
    p.setFloat("volume", 0.1f);
    // The escapes are UTF-8 sequences of four and two bytes; the text has to come back with the
    // same bytes.
    p.setString("name", "Schaumparade \xF0\x9F\x9A\x97 \xC3\xBC\xC3\x9F");
    p.setString("empty", "");
    p.setString("long", std::string(100000, 'w'));
    // This p hides the outer one on purpose: after the reopen the outer reference is no longer
    // valid for SQLite.
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        // The fallback 5 tells a stored 0 from a missing key, which would also read as 0 without
        // it.
        EXPECT_EQ(p.getInt("zero", 5), 0);
        EXPECT_EQ(p.getInt("negative"), -1);
        EXPECT_EQ(p.getInt("min"), INT_MIN);
        EXPECT_EQ(p.getInt("max"), INT_MAX);
        EXPECT_EQ(p.getFloat("volume"), 0.1f);
        EXPECT_EQ(p.getString("name"), "Schaumparade \xF0\x9F\x9A\x97 \xC3\xBC\xC3\x9F");
        EXPECT_TRUE(p.hasKey("empty"));
        EXPECT_EQ(p.getString("empty", "fallback"), ""); // a stored empty string is not "absent"
        EXPECT_EQ(p.getString("long"), std::string(100000, 'w'));
    });
}

TYPED_TEST(PreferencesContract, FloatsRoundTripExactly) {
    // Covers values that need all their digits, both ends of the range, the smallest denormal and
    // the infinities. 16777217.0f is 2^24 + 1, which a float cannot hold, so the list really
    // contains 16777216.
    const std::vector<float> values = {1.0f / 3.0f,
                                       0.1f,
                                       -2.75f,
                                       3.0f,
                                       16777217.0f,
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::epsilon(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity()};
    auto& p = this->prefs();
    for (std::size_t i = 0; i < values.size(); ++i)
        p.setFloat("f" + std::to_string(i), values[i]);
    // Negative zero and NaN stay out of the list because they need checks of their own: a plain
    // comparison takes -0.0f for 0.0f, and NaN is not equal even to itself.
    p.setFloat("negativeZero", -0.0f);
    p.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    this->checkBeforeAndAfterReopen([&](cw::Preferences& p) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const float read = p.getFloat("f" + std::to_string(i));
            // Compares the bits, so a value that is off by the last digit fails and no tolerance
            // can hide it.
            EXPECT_EQ(std::memcmp(&read, &values[i], sizeof read), 0)
                << "value " << values[i] << " read " << read;
        }
        // With 1.0f as the fallback, a missing key cannot pass for zero. EXPECT_EQ accepts either
        // zero, so the sign is checked separately below.
        const float zero = p.getFloat("negativeZero", 1.0f);
        EXPECT_EQ(zero, 0.0f);
        EXPECT_TRUE(std::signbit(zero));
        EXPECT_TRUE(std::isnan(p.getFloat("nan")));
    });
}

// A value read as another type gives what it says without loss, else the fallback.
TYPED_TEST(PreferencesContract, AnotherTypeReadsWhatTheValueSaysWithoutLoss) {
    auto& p = this->prefs();
    p.setInt("coins", 42);
    p.setInt("big", 16777217); // 2^24 + 1: no float holds it
    p.setFloat("volume", 0.5f);
    p.setFloat("three", 3.0f);
    p.setString("balance", "350");
    p.setString("negative", "-7");
    p.setString("padded", " 350");
    p.setString("plus", "+350");
    p.setString("zeros", "0350");
    p.setString("huge", "99999999999");
    p.setString("name", "abc");
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        // The fallbacks here are values that no conversion would give, so each line shows whether
        // the stored value or the fallback was returned.
        EXPECT_EQ(p.getFloat("coins", -1.0f), 42.0f);
        EXPECT_EQ(p.getString("coins", "fb"), "42");
        // As a float this would become 16777216, one less than the stored int, so the fallback is
        // returned instead of a rounded number.
        EXPECT_EQ(p.getFloat("big", -1.0f), -1.0f);
        // 0.5 has a fraction that an int would drop, so the fallback comes back; 3.0 below has
        // none and reads as 3.
        EXPECT_EQ(p.getInt("volume", -1), -1);
        EXPECT_EQ(p.getString("volume"), "0.5");
        EXPECT_EQ(p.getInt("three", -1), 3);
        EXPECT_EQ(p.getInt("balance", -1), 350);
        EXPECT_EQ(p.getFloat("balance", -1.0f), 350.0f);
        EXPECT_EQ(p.getInt("negative", -1), -7);
        // Text counts as an int only in the form the int itself would be written in. A leading
        // space, a plus sign or a leading zero is refused, and 99999999999 is larger than the int
        // maximum of 2147483647.
        for (const char* key : {"padded", "plus", "zeros", "huge", "name"})
            EXPECT_EQ(p.getInt(key, -1), -1) << key;
        EXPECT_EQ(p.getFloat("name", -1.0f), -1.0f);
        // Reading it as an int and as a float has not changed the stored text.
        EXPECT_EQ(p.getString("balance"), "350");
    });
}

TYPED_TEST(PreferencesContract, WritingAnotherTypeReplacesTheValue) {
    // Each old value here can be read as the new type (5 as "5", 1 as 1.0, "9" as 9), so nothing
    // is lost and no warning is logged; TearDown() would fail on one.
    auto& p = this->prefs();
    p.setInt("k", 5);
    p.setString("k", "five");
    p.setInt("j", 1);
    p.setFloat("j", 1.5f);
    p.setString("s", "9");
    p.setInt("s", 10);
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        // Nothing of the old int may show through: if the 5 were still there, it would be returned
        // here instead of the fallback.
        EXPECT_EQ(p.getInt("k", -1), -1);
        EXPECT_EQ(p.getString("k"), "five");
        EXPECT_EQ(p.getInt("j", -1), -1);
        EXPECT_EQ(p.getFloat("j"), 1.5f);
        EXPECT_EQ(p.getString("s", "fb"), "10");
        EXPECT_EQ(p.getInt("s"), 10);
    });
}

// The balance stored as text that is not a number, then paid into: the text is kept aside, one line.
TYPED_TEST(PreferencesContract, ReplacingAValueTheNewTypeCannotReadKeepsItAside) {
    auto& p = this->prefs();
    p.setString("zev_ozad_current_bucks", "lots");
    p.setFloat("volume", 0.5f);
    // An int cannot hold "lots", nor the 0.5 replaced on the next line, so both old values are set
    // aside before they are overwritten, each with its own warning.
    p.setInt("zev_ozad_current_bucks", 50);
    p.setInt("volume", 1);
    const auto warnings = this->log_.atLeast(cw::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'zev_ozad_current_bucks'"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("lots"), std::string::npos) << warnings[0];
    // These warnings were expected. Left in the list they would make TearDown() fail; once they
    // are cleared, it still catches any further one from the reopen.
    this->log_.lines.clear();
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        EXPECT_EQ(p.getInt("zev_ozad_current_bucks"), 50);
        EXPECT_EQ(p.getInt("volume"), 1);
        // There is no listing of keys: find the kept rows by their names' shape.
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        int found = 0;
        // The row's name ends in the second it was set aside, which the test does not know
        // exactly, so it tries this second and the 59 before it.
        for (long long t = now; t > now - 60; --t) {
            const std::string bucks = "zev_ozad_current_bucks.aside-" + std::to_string(t);
            const std::string volume = "volume.aside-" + std::to_string(t);
            // Adds 1 only if the kept value is unchanged and still of its old type, so a total of
            // 2 means that both the text and the float survived.
            if (p.hasKey(bucks)) found += p.getString(bucks) == "lots";
            if (p.hasKey(volume)) found += p.getFloat(volume) == 0.5f;
        }
        EXPECT_EQ(found, 2);
    });
}

TYPED_TEST(PreferencesContract, OverwriteKeepsTheLastValue) {
    auto& p = this->prefs();
    p.setInt("coins", 1);
    p.setInt("coins", 2);
    p.setFloat("volume", 0.25f);
    p.setFloat("volume", 0.75f);
    p.setString("name", "first");
    p.setString("name", "second");
    // Every type is written twice under one key, so a store that kept the first value or added a
    // second entry would show here.
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        EXPECT_EQ(p.getInt("coins"), 2);
        EXPECT_EQ(p.getFloat("volume"), 0.75f);
        EXPECT_EQ(p.getString("name"), "second");
    });
}

TYPED_TEST(PreferencesContract, DeleteKeyRemovesOnlyThatKey) {
    auto& p = this->prefs();
    p.setInt("a", 1);
    p.setFloat("b", 2.0f);
    p.setString("c", "3");
    p.deleteKey("a");
    p.deleteKey("c");
    p.deleteKey("never-set"); // no-op
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        EXPECT_FALSE(p.hasKey("a"));
        // The fallback proves that the value is gone too, and that hasKey() and the getters agree.
        EXPECT_EQ(p.getInt("a", -1), -1);
        EXPECT_FALSE(p.hasKey("c"));
        EXPECT_EQ(p.getString("c", "gone"), "gone");
        EXPECT_TRUE(p.hasKey("b"));
        EXPECT_EQ(p.getFloat("b"), 2.0f);
    });
    // Fetches the store again, because p refers to the one that the reopen closed.
    this->prefs().setInt("a", 10); // a deleted key can be written again
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) { EXPECT_EQ(p.getInt("a"), 10); });
}

TYPED_TEST(PreferencesContract, DeleteAllRemovesEverything) {
    auto& p = this->prefs();
    for (int i = 0; i < 20; ++i)
        p.setInt("key" + std::to_string(i), i);
    // A float and a string join the ints so that clearing just one type would not pass.
    p.setFloat("f", 1.0f);
    p.setString("s", "s");
    p.deleteAll();
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(p.hasKey("key" + std::to_string(i)));
        EXPECT_FALSE(p.hasKey("f"));
        EXPECT_FALSE(p.hasKey("s"));
    });
    // Clearing must leave a store that still accepts writes, not just an empty one.
    this->prefs().setString("after", "still usable");
    this->checkBeforeAndAfterReopen(
        [](cw::Preferences& p) { EXPECT_EQ(p.getString("after"), "still usable"); });
}

TYPED_TEST(PreferencesContract, HasKeyForEveryType) {
    auto& p = this->prefs();
    // Zero, 0.0 and the empty string equal the default results, so hasKey() has to go by whether
    // the key exists and not by its value.
    p.setInt("i", 0);
    p.setFloat("f", 0.0f);
    p.setString("s", "");
    // The empty string is an ordinary key.
    p.setString("", "empty key");
    this->checkBeforeAndAfterReopen([](cw::Preferences& p) {
        EXPECT_TRUE(p.hasKey("i"));
        EXPECT_TRUE(p.hasKey("f"));
        EXPECT_TRUE(p.hasKey("s"));
        EXPECT_TRUE(p.hasKey(""));
        EXPECT_EQ(p.getString(""), "empty key");
        EXPECT_FALSE(p.hasKey("I")); // keys are case-sensitive
        EXPECT_FALSE(p.hasKey("i "));
    });
}

TYPED_TEST(PreferencesContract, QuotesAndSqlTextAreJustData) {
    // Mixes all kinds of quotes, SQL parameter markers, a printf format, backslashes and control
    // characters. One text names the preferences table, which would really be dropped if the text
    // ever ran as SQL.
    const std::vector<std::string> texts = {
        "'); DROP TABLE x;--",
        "'); DROP TABLE preferences;--",
        "\"; DELETE FROM preferences; --",
        "it's a \"quoted\" `name`",
        "' OR '1'='1",
        "?1 ?2 :name @name $name %s \\ \\0",
        "line\nbreak\ttab",
    };
    auto& p = this->prefs();
    // An innocent row that would disappear if any of the texts were executed.
    p.setInt("canary", 7);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Each text is used as a key with the next one as its value; the modulo wraps around, so
        // the last of the seven, index 6, gets text 0.
        p.setString(texts[i], texts[(i + 1) % texts.size()]); // SQL-ish key and value
        p.setString("value" + std::to_string(i), texts[i]);
    }
    p.setInt("'); DROP TABLE x;-- int", 3);
    this->checkBeforeAndAfterReopen([&](cw::Preferences& p) {
        EXPECT_EQ(p.getInt("canary"), 7);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(p.getString(texts[i]), texts[(i + 1) % texts.size()]);
            EXPECT_EQ(p.getString("value" + std::to_string(i)), texts[i]);
        }
        EXPECT_EQ(p.getInt("'); DROP TABLE x;-- int"), 3);
    });
    // Deletes the row that has this text as its key. "value0" holds the same text as its value and
    // has to stay.
    this->prefs().deleteKey("'); DROP TABLE x;--");
    this->checkBeforeAndAfterReopen([&](cw::Preferences& p) {
        EXPECT_FALSE(p.hasKey("'); DROP TABLE x;--"));
        EXPECT_EQ(p.getInt("canary"), 7);
        EXPECT_EQ(p.getString("value0"), texts[0]);
    });
}

// ---- SQLite specifics ---------------------------------------------------------------------------------

class SqlitePreferences : public ::testing::Test {
protected:
    // The fixture does not create this folder. Tests that put a file in place by hand have to
    // create it first; the others leave that to the store.
    fs::path dataDir() const { return dir_.path() / "data"; }
    fs::path dbFile() const { return dataDir() / "preferences.db"; }

    std::unique_ptr<cw::Preferences> open() {
        std::string error;
        auto prefs = cw::openSqlitePreferences(dataDir(), &error);
        EXPECT_NE(prefs, nullptr) << error;
        // A successful open must leave the message empty, even when it had to move a damaged file
        // aside.
        EXPECT_EQ(error, "");
        return prefs;
    }

    // Opens a store over whatever is in preferences.db and checks that it was moved aside intact.
    void expectMovedAside(const std::string& originalBytes) {
        // Has to exist before the store is opened, as the move is logged during the open.
        LogCapture log;
        auto prefs = open();
        ASSERT_NE(prefs, nullptr);

        const auto aside = filesStartingWith(dataDir(), "preferences.db.corrupt-");
        // Exactly one: the file was moved once, and no second copy was left behind.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(isMovedAsideName(aside[0].filename().string())) << aside[0];
        EXPECT_EQ(readFile(aside[0]), originalBytes); // preserved byte for byte

        const auto warnings = log.atLeast(cw::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(log.lines.back().first, cw::LogLevel::Warning);
        // The warning has to name both the original file and the place it went to, so that a user
        // can find the old data.
        EXPECT_NE(warnings[0].find(dbFile().string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(aside[0].string()), std::string::npos) << warnings[0];

        // Empty and usable, and the new file is sound.
        EXPECT_FALSE(prefs->hasKey("coins"));
        prefs->setInt("coins", 5);
        // Closing and opening again reads the new file from disk. The warning count checked at the
        // end is still 1, so this second open found nothing to move.
        prefs.reset();
        prefs = open();
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(prefs->getInt("coins"), 5);
        EXPECT_EQ(log.atLeast(cw::LogLevel::Warning).size(), 1u);
    }

    // The int the file holds under key, read with a separate read-only connection.
    std::optional<long long> storedInt(const std::string& key) {
        sqlite3* raw = nullptr;
        std::optional<long long> result;
        // Opened read-only, so that looking cannot create or change the file. The result stays
        // empty if the file cannot be opened or has no such key.
        if (sqlite3_open_v2(dbFile().string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(raw, "SELECT value FROM preferences WHERE key = ?1", -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) result = sqlite3_column_int64(stmt, 0);
            // The statement has to go first: sqlite3_close() refuses to close a connection that
            // still has one.
            sqlite3_finalize(stmt);
        }
        // Outside the if because SQLite usually hands out a connection even when opening fails,
        // and that has to be closed as well.
        sqlite3_close(raw);
        return result;
    }

    TempDir dir_;
};

TEST_F(SqlitePreferences, PersistsAcrossReopenAndCreatesNestedFolders) {
    // None of the three levels exists yet, so creating just the last one would not be enough.
    const fs::path nested = dir_.path() / "a" / "b" / "c";
    {
        auto prefs = cw::openSqlitePreferences(nested);
        ASSERT_NE(prefs, nullptr);
        prefs->setInt("coins", 1234);
        prefs->setFloat("volume", 0.3f);
        prefs->setString("name", "Lucy's car");
    } // destroyed: the file is closed
    EXPECT_TRUE(fs::is_regular_file(nested / "preferences.db"));
    auto prefs = cw::openSqlitePreferences(nested);
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->getInt("coins"), 1234);
    EXPECT_EQ(prefs->getFloat("volume"), 0.3f);
    EXPECT_EQ(prefs->getString("name"), "Lucy's car");
}

TEST_F(SqlitePreferences, WritesAreCommittedImmediatelyWithTypedStorage) {
    auto prefs = open();
    ASSERT_NE(prefs, nullptr);
    prefs->setInt("coins", 3);
    prefs->setFloat("volume", 0.3f);
    prefs->setString("name", "'); DROP TABLE x;--");

    // A second connection sees every write while the store is still open: nothing is left pending.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbFile().string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    sqlite3_stmt* rawStmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT type, typeof(value), value FROM preferences WHERE key = ?1", -1,
                                 &rawStmt, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    // Declared after db and so destroyed before it; the connection could not be closed while this
    // statement was alive.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(rawStmt, &sqlite3_finalize);
    // Returns the type column and SQLite's own storage type, such as "int/integer". The statement
    // stays on the found row, so column 2 can be read until the next call. The reset comes first
    // because a statement that is still on a row accepts no new bindings.
    auto row = [&](const char* key) {
        sqlite3_reset(rawStmt);
        sqlite3_bind_text(rawStmt, 1, key, -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(rawStmt), SQLITE_ROW) << key;
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(rawStmt, 0))) + "/" +
               reinterpret_cast<const char*>(sqlite3_column_text(rawStmt, 1));
    };
    EXPECT_EQ(row("coins"), "int/integer");
    EXPECT_EQ(sqlite3_column_int(rawStmt, 2), 3);
    EXPECT_EQ(row("volume"), "float/real");
    // The float is stored as the double it widens to, which differs from the double 0.3, so the
    // expected value has to take the same path.
    EXPECT_EQ(sqlite3_column_double(rawStmt, 2), double(0.3f));
    EXPECT_EQ(row("name"), "string/text");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(rawStmt, 2)), "'); DROP TABLE x;--");

    sqlite3_reset(rawStmt); // ends the reader's transaction, which would block the write
    prefs->deleteKey("coins");
    // The statement is still bound to "name". Run again for "coins" it finds no row, so the delete
    // has reached the file as well.
    sqlite3_bind_text(rawStmt, 1, "coins", -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(rawStmt), SQLITE_DONE);
}

TEST_F(SqlitePreferences, GarbageFileIsMovedAside) {
    // The store would create the folder itself, but the bad file has to be there before the store
    // is opened.
    fs::create_directories(dataDir());
    const std::string bytes = garbage(10000);
    writeFile(dbFile(), bytes);
    expectMovedAside(bytes);
}

TEST_F(SqlitePreferences, TinyNonSqliteFileIsMovedAside) {
    fs::create_directories(dataDir());
    // Eight bytes, less than the 100-byte header that a SQLite file starts with.
    writeFile(dbFile(), "coins=5\n");
    expectMovedAside("coins=5\n");
}

TEST_F(SqlitePreferences, DamagedDatabaseIsMovedAside) {
    {
        auto prefs = open();
        ASSERT_NE(prefs, nullptr);
        // 50 values of 200 characters are 10000 bytes, so the table cannot fit into one 4096-byte
        // page.
        for (int i = 0; i < 50; ++i)
            prefs->setString("key" + std::to_string(i), std::string(200, 'x'));
    }
    std::string bytes = readFile(dbFile());
    // Makes sure that there is more than one page behind the first; otherwise the damage below
    // might hit too little to count.
    ASSERT_GT(bytes.size(), 8192u);
    // Keep the header (page 1) and overwrite the table's pages.
    const std::string noise = garbage(bytes.size() - 4096);
    // The noise is exactly as long as what it replaces, so the file keeps its size and its valid
    // header. Only the contents are wrong, which a look at the header alone would not reveal.
    bytes.replace(4096, noise.size(), noise);
    writeFile(dbFile(), bytes);
    expectMovedAside(bytes);
}

TEST_F(SqlitePreferences, ForeignDatabaseIsMovedAside) {
    fs::create_directories(dataDir());
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile().string().c_str(), &raw), SQLITE_OK);
        // Closes the connection at the end of the block, so the file is complete and unlocked when
        // it is read and then opened as a store.
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE scores (player TEXT, points INTEGER); "
                               "INSERT INTO scores VALUES ('lucy', 10);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // This file is sound SQLite but has no preferences table. Its bytes are read before
    // expectMovedAside() opens the store, so they are the original ones.
    expectMovedAside(readFile(dbFile()));
}

TEST_F(SqlitePreferences, SecondCorruptionDoesNotOverwriteTheFirst) {
    fs::create_directories(dataDir());
    LogCapture log;
    writeFile(dbFile(), "first garbage");
    // The returned store is destroyed at the end of this statement, so the file is closed before
    // the next line overwrites it.
    ASSERT_NE(open(), nullptr);
    writeFile(dbFile(), "second garbage"); // most likely within the same second
    ASSERT_NE(open(), nullptr);

    const auto aside = filesStartingWith(dataDir(), "preferences.db.corrupt-");
    // Both files are kept although the second in their names may be the same, so the store has to
    // find a free name instead of replacing the first file.
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {readFile(aside[0]), readFile(aside[1])};
    // The folder is listed in no particular order, so the contents are sorted before they are
    // compared.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage"}));
    EXPECT_EQ(log.atLeast(cw::LogLevel::Warning).size(), 2u);
}

TEST_F(SqlitePreferences, EmptyFileIsANewStore) {
    fs::create_directories(dataDir());
    // SQLite treats a file of zero bytes as an empty database, so it counts as new and not as
    // corrupt: no warning, and nothing is moved.
    writeFile(dbFile(), "");
    LogCapture log;
    auto prefs = open();
    ASSERT_NE(prefs, nullptr);
    prefs->setInt("coins", 1);
    EXPECT_TRUE(log.atLeast(cw::LogLevel::Warning).empty());
    EXPECT_TRUE(filesStartingWith(dataDir(), "preferences.db.corrupt-").empty());
}

TEST_F(SqlitePreferences, DataDirUnderARegularFileFails) {
    const fs::path file = dir_.path() / "not-a-folder";
    writeFile(file, "keep me");
    std::string error;
    // The folder cannot be created because its parent is a regular file.
    EXPECT_EQ(cw::openSqlitePreferences(file / "data", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The message is meant to be shown as it is: it names the folder, ends with a full stop and
    // stays on one line.
    EXPECT_NE(error.find((file / "data").string()), std::string::npos) << error;
    EXPECT_EQ(error.back(), '.') << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(readFile(file), "keep me");
    EXPECT_EQ(cw::openSqlitePreferences(file / "data"), nullptr); // error is optional
}

TEST_F(SqlitePreferences, DataDirThatIsARegularFileFails) {
    writeFile(dataDir(), "keep me");
    std::string error;
    EXPECT_EQ(cw::openSqlitePreferences(dataDir(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The file that takes the folder's place belongs to someone else, so it must be neither
    // replaced nor moved aside.
    EXPECT_EQ(readFile(dataDir()), "keep me");
}

TEST_F(SqlitePreferences, ReadOnlyDataDirFails) {
    fs::create_directories(dataDir());
    // The folder can still be listed and entered, but nothing can be created in it. TempDir gives
    // the permissions back when it cleans up.
    fs::permissions(dataDir(), fs::perms::owner_read | fs::perms::owner_exec);
    if (canCreateFileIn(dataDir())) GTEST_SKIP() << "permissions are not enforced for this user (root?)";
    std::string error;
    EXPECT_EQ(cw::openSqlitePreferences(dataDir(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(SqlitePreferences, ReadOnlyFolderWithExistingFileFailsWithoutDamage) {
    {
        auto prefs = open();
        ASSERT_NE(prefs, nullptr);
        prefs->setInt("coins", 9);
    }
    // Taken after the store has closed the file and before the permissions change, as the state
    // that the failed open has to preserve.
    const std::string before = readFile(dbFile());
    fs::permissions(dataDir(), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(dbFile(), fs::perms::owner_read);
    if (canCreateFileIn(dataDir())) GTEST_SKIP() << "permissions are not enforced for this user (root?)";
    std::string error;
    // The open fails instead of returning a store that could read but not save.
    EXPECT_EQ(cw::openSqlitePreferences(dataDir(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The same bytes under the same name: the file was neither changed nor treated as corrupt and
    // moved away.
    EXPECT_EQ(readFile(dbFile()), before);
}

TEST_F(SqlitePreferences, LockedFileIsNotMovedAside) {
    {
        auto prefs = open();
        ASSERT_NE(prefs, nullptr);
        prefs->setInt("coins", 9);
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().string().c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    // Keeps every other connection from writing, as a second running copy of the program might.
    // The store has to tell this from damage, or it would move a good file aside.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    LogCapture log;
    std::string error;
    // A short busy timeout keeps the test quick; the game waits the default two seconds.
    EXPECT_EQ(cw::openSqlitePreferences(dataDir(), &error, std::chrono::milliseconds(20)), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(filesStartingWith(dataDir(), "preferences.db.corrupt-").empty());

    ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closes the other connection after its transaction has ended, so the next open finds the file
    // free and the value intact.
    db.reset();
    auto prefs = open();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->getInt("coins"), 9);
}

// Files can grow no larger than `bytes` while alive (a full disk, as SQLite sees it).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing us
        rlimit limit = m_saved;
        // Lowers only the soft limit. The hard one stays as it was, so the process may raise the
        // soft limit again later. The limit applies to the whole process, not just to SQLite, so
        // keep the time it is in force short.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { lift(); }
    void lift() {
        // Lets a test lift the limit early; the destructor then does nothing.
        if (m_lifted) return;
        m_lifted = true;
        // The limit goes back before the signal handler does, so there is no moment when a write
        // past the low limit could kill the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_lifted = false;
};

// A transaction that cannot be written leaves the file as it was: none of its writes, not some; the
// values stay for the session and are written, all together, once there is room again.
TEST_F(SqlitePreferences, AFullDiskRollsBackTheWholeTransactionAndTheRetrySavesIt) {
    auto prefs = open();
    ASSERT_NE(prefs, nullptr);
    // About 8000 bytes of values, so the database already has several pages before the limit comes
    // into force.
    for (int i = 0; i < 40; ++i)
        prefs->setString("filler" + std::to_string(i), std::string(200, 'x'));
    prefs->setInt("zev_ozad_current_level", 2);
    prefs->setInt("zev_ozad_top_level_number", 2);
    LogCapture log;
    {
        FileSizeLimit full(512); // not even the journal fits
        // Both level numbers belong to this transaction, with a large write between them. If only
        // part of it were saved, the two would disagree in the file.
        prefs->beginTransaction();
        prefs->setInt("zev_ozad_current_level", 3);
        prefs->setString("filler0", std::string(3000, 'y')); // more pages than before
        prefs->setInt("zev_ozad_top_level_number", 3);
        EXPECT_FALSE(prefs->commitTransaction());
        EXPECT_FALSE(prefs->allSaved());
        EXPECT_EQ(prefs->getInt("zev_ozad_current_level"), 3); // the session goes on with it
        prefs->setInt("zev_ozad_current_bucks", 50);           // fails too, quietly
        // Still no room, so the retry fails too and must keep the values for the next one.
        EXPECT_FALSE(prefs->retrySave());
        // What a crash now would leave on disk: the state before the transaction.
        EXPECT_EQ(storedInt("zev_ozad_current_level"), 2);
        // storedInt() reads the file through its own connection, so it sees what is on disk and
        // not the values that the open store holds in memory.
        EXPECT_EQ(storedInt("zev_ozad_top_level_number"), 2);
        EXPECT_EQ(storedInt("zev_ozad_current_bucks"), std::nullopt);
        full.lift();
        // Writes what the transaction left behind, and also the value that was set after it.
        EXPECT_TRUE(prefs->retrySave());
    }
    const auto errors = log.atLeast(cw::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u); // once, however many writes failed
    EXPECT_NE(errors[0].find(dbFile().string()), std::string::npos) << errors[0];
    // From here on the values can come only from the file, not from the session that kept them in
    // memory.
    prefs.reset();
    prefs = open();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->getInt("zev_ozad_current_level"), 3);
    EXPECT_EQ(prefs->getInt("zev_ozad_top_level_number"), 3);
    EXPECT_EQ(prefs->getInt("zev_ozad_current_bucks"), 50);
    EXPECT_EQ(prefs->getString("filler0"), std::string(3000, 'y'));
}

TEST_F(SqlitePreferences, ADanglingLinkIsRefusedAndNothingIsCreatedWhereItPoints) {
    fs::create_directories(dataDir());
    const fs::path outside = dir_.path() / "elsewhere" / "x.db";
    // The target's folder exists and is writable, so simply opening the link would create x.db
    // there. Only a refusal by the store prevents that.
    fs::create_directories(outside.parent_path());
    fs::create_symlink(outside, dbFile());
    std::string error;
    EXPECT_EQ(cw::openSqlitePreferences(dataDir(), &error), nullptr);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    // The message has to say where the link points, so that the user can restore the target or
    // remove the link.
    EXPECT_NE(error.find(outside.string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(outside));
}

} // namespace
