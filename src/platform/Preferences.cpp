// The store's common part: the typed values in memory, lossless cross-type reads, transactions and the
// pending writes that a failed back-end write leaves behind (Preferences.h).
#include "platform/Preferences.h"

#include "platform/Log.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace cw {

namespace {

const char* typeName(const Preferences::Value& v) {
    switch (v.index()) {
    case 0:
        return "int";
    case 1:
        return "float";
    default:
        return "string";
    }
}

// Builds the phrase for put()'s warning, such as: the string "abc". asString() has a reading for
// all three types, so the dereference needs no check. Long text is cut after 40 bytes to keep the
// log line short.
std::string describe(const Preferences::Value& v) {
    std::string text = *Preferences::asString(v);
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return std::string("the ") + typeName(v) + " \"" + text + "\"";
}

} // namespace

// --- lossless readings ---------------------------------------------------------------------------

std::optional<int> Preferences::asInt(const Value& v) {
    if (const int* i = std::get_if<int>(&v)) return *i;
    if (const float* f = std::get_if<float>(&v)) {
        // INT_MAX has no exact float, so the upper bound is -float(INT_MIN), which is exactly
        // 2^31, and it is excluded. NaN and infinities must go before the cast, which is undefined
        // for values an int cannot hold. 3.0 reads as 3; 0.5 fails the trunc test.
        if (!std::isfinite(*f) || std::trunc(*f) != *f || *f < float(INT_MIN) || *f >= -float(INT_MIN))
            return std::nullopt;
        return int(*f);
    }
    // Only the text the int itself would print: "350", "-7"; not "+350", " 350" or "0350".
    const std::string& s = std::get<std::string>(v);
    // Eleven characters is the longest int, "-2147483648".
    if (s.empty() || s.size() > 11) return std::nullopt;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(s.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || n < INT_MIN || n > INT_MAX) return std::nullopt;
    // Printing the number back catches what the parser tolerates: "-0" parses to 0, prints "0" and
    // is refused.
    if (std::to_string(n) != s) return std::nullopt;
    return int(n);
}

std::optional<float> Preferences::asFloat(const Value& v) {
    if (const float* f = std::get_if<float>(&v)) return *f;
    if (const int* i = std::get_if<int>(&v)) {
        const float f = float(*i);
        // Both sides are exact as doubles, so the comparison shows the rounding: 16777217 becomes
        // 16777216.0f and is refused.
        if (double(f) != double(*i)) return std::nullopt; // beyond 2^24 not every int is a float
        return f;
    }
    const std::string& s = std::get<std::string>(v);
    // strtof would skip leading spaces, and on an empty string it stops at once on the terminator,
    // which the test below would take for a complete parse yielding 0.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
    char* end = nullptr;
    const float f = std::strtof(s.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    return f;
}

// Has a result for each of the three types; getString() and describe() dereference it unchecked,
// so a new type in Value needs a branch here.
std::optional<std::string> Preferences::asString(const Value& v) {
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(std::get<float>(v))); // nine digits bring it back exactly
    return std::string(buf);
}

// --- reads -----------------------------------------------------------------------------------------

const Preferences::Value* Preferences::find(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

int Preferences::getInt(std::string_view key, int fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    return asInt(*v).value_or(fallback);
}

float Preferences::getFloat(std::string_view key, float fallback) const {
    const Value* v = find(key);
    if (!v) return fallback;
    return asFloat(*v).value_or(fallback);
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
    const Value* v = find(key);
    if (!v) return std::string(fallback);
    return *asString(*v);
}

bool Preferences::hasKey(std::string_view key) const {
    return find(key) != nullptr;
}

// --- writes ----------------------------------------------------------------------------------------

void Preferences::setInt(std::string_view key, int value) {
    put(key, Value(value));
}
void Preferences::setFloat(std::string_view key, float value) {
    put(key, Value(value));
}
void Preferences::setString(std::string_view key, std::string_view value) {
    put(key, Value(std::string(value)));
}

// Shared by the three setters. Its own transaction puts the set-aside copy and the new value in
// one batch; inside a caller's transaction it only nests, and the outermost commit writes.
void Preferences::put(std::string_view key, Value value) {
    beginTransaction();
    auto it = m_values.find(key);
    if (it != m_values.end() && it->second.index() != value.index()) {
        const Value& old = it->second;
        // Asks whether the old value reads as the new type. An int over "350" simply replaces it,
        // an int over "abc" sets the old text aside, and a string can replace anything because
        // everything reads as a string.
        const bool readable = value.index() == 0   ? asInt(old).has_value()
                              : value.index() == 1 ? asFloat(old).has_value()
                                                   : true;
        if (!readable) {
            // Keep what the new value cannot stand for, as a corrupt file is kept.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            const std::string base =
                std::string(key) + ".aside-" +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
            std::string aside = base;
            // A second value set aside for the same key within one second gets "-1", the next
            // "-2", so no earlier copy is overwritten.
            for (int n = 1; m_values.count(aside); ++n)
                aside = base + "-" + std::to_string(n);
            logWarning("preference '" + std::string(key) + "' held " + describe(old) + ", which is not " +
                       (value.index() == 0 ? "an int" : "a float") + "; kept it as '" + aside + "' in " +
                       where() + " and stored the new value.");
            // The copy goes to memory and to the pending writes before the key is overwritten
            // below. `old` refers into m_values and stays valid, since inserting into a std::map
            // moves no elements.
            m_values.emplace(aside, old);
            m_pending[aside] = old;
            it = m_values.find(key);
        }
    }
    if (it != m_values.end())
        it->second = value;
    else
        m_values.emplace(std::string(key), value);
    // One pending slot per key, so the last write before a flush wins. The value is moved only
    // here, after m_values has taken its copy.
    m_pending[std::string(key)] = std::move(value);
    commitTransaction();
}

// An absent key returns early, with no transaction and so no flush.
void Preferences::deleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    beginTransaction();
    m_values.erase(it);
    // nullopt tells the back-end to delete the key, and replaces a value still pending for it.
    m_pending[std::string(key)] = std::nullopt;
    commitTransaction();
}

void Preferences::deleteAll() {
    beginTransaction();
    m_values.clear();
    // The wipe overrides earlier pending writes. Keys set afterwards collect again and survive,
    // because a batch wipes first: set a, deleteAll, set b leaves only b.
    m_pending.clear();
    m_pendingWipe = true;
    commitTransaction();
}

// Bypasses m_pending, so values read at open do not count as unsaved.
void Preferences::load(std::string key, Value value) {
    m_values.insert_or_assign(std::move(key), std::move(value));
}

// --- transactions and pending writes ---------------------------------------------------------------

void Preferences::beginTransaction() {
    ++m_depth;
}

// A commit without a matching begin neither writes nor takes the depth below zero. An inner commit
// returns false while the outer transaction still has writes waiting.
bool Preferences::commitTransaction() {
    if (m_depth > 0 && --m_depth == 0) flush();
    return allSaved();
}

bool Preferences::retrySave() {
    // Flushing inside an open transaction would make half of its writes durable, so the retry is
    // left to the outermost commit.
    if (m_depth == 0) flush();
    return allSaved();
}

// Sends everything pending as one batch. Only success clears the pending state; after a failure it
// stays and goes out with the next flush, together with whatever was added since.
void Preferences::flush() {
    if (allSaved()) return;
    Batch batch;
    batch.wipe = m_pendingWipe;
    batch.changes.reserve(m_pending.size());
    // Copied, not moved, because m_pending must still be whole if the write fails.
    for (const auto& [key, value] : m_pending)
        batch.changes.emplace_back(key, value);
    std::string error;
    if (writeBatch(batch, error)) {
        m_pending.clear();
        m_pendingWipe = false;
        if (m_failing) logInfo("preferences: saved again to " + where() + ".");
        m_failing = false;
        return;
    }
    // Only the first of a run of failures is logged; m_failing stays set until a write succeeds,
    // which logs the recovery.
    if (!m_failing)
        logError("Cannot save the preferences to " + where() + " (" + error +
                 "); progress is kept for this session and saved when writing works again.");
    m_failing = true;
}

} // namespace cw
