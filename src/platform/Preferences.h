#pragma once
// The preferences store: integers, floats and strings by key, held in memory and written through to a
// back-end (a SQLite file, browser storage, or nothing in tests).
//
// Reads. An absent key reads the fallback (0, 0.0 or ""). A key holds one value of one type; reading it
// as another type gives what that value says without loss (the string "350" reads as the int 350, the
// int 3 as the float 3.0 and the string "3"), and the fallback where it cannot (the string "abc" or the
// float 0.5 as an int).
//
// Writes. Every write outside a transaction is durable when the call returns. Writes between
// beginTransaction() and the matching commitTransaction() (nestable: the outermost pair counts) reach the
// back-end together, as one unit, or not at all. Reads see a write at once either way.
//
// Failed writes (a full disk, refused browser storage): the values are kept for the session and stay
// pending; every later commit and every retrySave() writes everything pending in one unit, so what is
// durable is always the whole state as of some commit. allSaved() says whether that state is the current
// one. The first failure and the recovery are logged once each.
//
// Replacing a value by one of another type that cannot read it without loss (an int over the string
// "abc") keeps the old value under "<key>.aside-<unix-seconds>" and logs one warning.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cw {

class Preferences {
public:
    using Value = std::variant<int, float, std::string>;

    virtual ~Preferences() = default;

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    bool hasKey(std::string_view key) const;

    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();

    void beginTransaction();
    // Ends the innermost transaction; the outermost one writes. Returns allSaved().
    bool commitTransaction();

    // True when everything written is durable.
    bool allSaved() const { return !m_pendingWipe && m_pending.empty(); }
    // Writes what is pending (outside a transaction); returns allSaved().
    bool retrySave();

    // Lossless readings of a value as another type (nullopt where the value says something else).
    static std::optional<int> asInt(const Value& v);
    static std::optional<float> asFloat(const Value& v);
    static std::optional<std::string> asString(const Value& v);

protected:
    // One unit of writes: first everything deleted if `wipe`, then each key set (or deleted: nullopt).
    struct Batch {
        bool wipe = false;
        std::vector<std::pair<std::string, std::optional<Value>>> changes;
    };
    // Makes the batch durable as one unit. On failure nothing of it may be durable; `error` says why.
    virtual bool writeBatch(const Batch& batch, std::string& error) = 0;
    // A one-line name of where the values go, for the log ("'/home/x/preferences.db'").
    virtual std::string where() const = 0;

    // Back-ends fill the store at open, without writing.
    void load(std::string key, Value value);
    void unload(std::string_view key) {
        if (auto it = m_values.find(key); it != m_values.end()) m_values.erase(it);
    }
    void unloadAll() { m_values.clear(); }

private:
    const Value* find(std::string_view key) const;
    void put(std::string_view key, Value value);
    void flush();

    std::map<std::string, Value, std::less<>> m_values;
    std::map<std::string, std::optional<Value>, std::less<>> m_pending; // not yet durable
    bool m_pendingWipe = false;
    int m_depth = 0;
    bool m_failing = false; // the last write failed (logged once until it succeeds)
};

// Groups the writes of one step for as long as it lives.
class PreferencesTransaction {
public:
    explicit PreferencesTransaction(Preferences& prefs) : m_prefs(prefs) { m_prefs.beginTransaction(); }
    ~PreferencesTransaction() { m_prefs.commitTransaction(); }
    PreferencesTransaction(const PreferencesTransaction&) = delete;
    PreferencesTransaction& operator=(const PreferencesTransaction&) = delete;

private:
    Preferences& m_prefs;
};

// In-memory store for tests and for the headless mode without a data folder. `canWrite`, when given,
// is asked at every write; false fails it as a full disk would (tests).
std::unique_ptr<Preferences> makeMemoryPreferences(std::function<bool()> canWrite = {});

} // namespace cw
