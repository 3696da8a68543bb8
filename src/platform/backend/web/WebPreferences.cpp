#include "platform/backend/web/WebPreferences.h"

#include "platform/Log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <variant>

namespace cw {

namespace {

using Value = cw::Preferences::Value;

std::string encode(const Value& v) {
    char buf[48];
    if (const int* i = std::get_if<int>(&v)) {
        std::snprintf(buf, sizeof buf, "i%d", *i);
        return buf;
    }
    if (const float* f = std::get_if<float>(&v)) {
        // Nine significant digits bring every float back exactly; inf, -inf, nan and -0 spell themselves.
        std::snprintf(buf, sizeof buf, "f%.9g", double(*f));
        return buf;
    }
    return "s" + std::get<std::string>(v);
}

bool decode(const std::string& text, Value& out) {
    if (text.empty()) return false;
    const char* body = text.c_str() + 1;
    char* end = nullptr;
    errno = 0;
    switch (text[0]) {
    case 'i': {
        const long v = std::strtol(body, &end, 10);
        if (*body == '\0' || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
        out = int(v);
        return true;
    }
    case 'f': {
        const float v = std::strtof(body, &end);
        if (*body == '\0' || *end != '\0') return false;
        out = v;
        return true;
    }
    case 's':
        out = std::string(body, text.size() - 1);
        return true;
    default:
        return false;
    }
}

// A batch of more than one change goes through a journal: the whole batch is first written as one item
// under the bare prefix (no value key is empty, so it names no value), then applied item by item, then
// the journal is removed. Opening the store finds a journal left by a tab that died in between and
// finishes it, so a reader sees all of a batch or none of it.
class WebPreferences final : public Preferences {
public:
    WebPreferences(std::unique_ptr<KeyValueBacking> backing, std::string prefix)
        : m_backing(std::move(backing)), m_prefix(std::move(prefix)) {
        std::optional<std::string> journal;
        for (auto& [key, text] : m_backing->loadAll()) {
            if (key == m_prefix) journal = text;
            if (key.size() <= m_prefix.size() || key.compare(0, m_prefix.size(), m_prefix) != 0) continue;
            Value v;
            if (decode(text, v)) {
                m_keys.insert(key.substr(m_prefix.size()));
                load(key.substr(m_prefix.size()), v);
            }
        }
        if (journal) finishJournal(*journal);
    }

protected:
    bool writeBatch(const Batch& batch, std::string& error) override {
        error = "the browser refused to store more";
        if (batch.wipe || batch.changes.size() > 1) {
            if (!m_backing->put(m_prefix, journalText(batch))) return false;
            if (!apply(batch)) return false; // the journal stays: the next write or visit finishes it
            m_backing->remove(m_prefix);
            return true;
        }
        return apply(batch);
    }
    std::string where() const override { return "browser storage"; }

private:
    bool apply(const Batch& batch) {
        if (batch.wipe) {
            for (const auto& key : m_keys)
                m_backing->remove(m_prefix + key);
            m_keys.clear();
        }
        for (const auto& [key, value] : batch.changes) {
            if (value) {
                if (!m_backing->put(m_prefix + key, encode(*value))) return false;
                m_keys.insert(key);
            } else {
                m_backing->remove(m_prefix + key);
                m_keys.erase(key);
            }
        }
        return true;
    }

    static std::string journalText(const Batch& batch) {
        nlohmann::json changes = nlohmann::json::array();
        for (const auto& [key, value] : batch.changes)
            changes.push_back({key, value ? nlohmann::json(encode(*value)) : nlohmann::json()});
        return nlohmann::json{{"wipe", batch.wipe}, {"changes", changes}}.dump();
    }

    // Applies a journal found at opening to the values read and to the storage.
    void finishJournal(const std::string& text) {
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (!j.is_object() || !j.contains("changes") || !j["changes"].is_array()) {
            m_backing->remove(m_prefix); // not a journal of ours: nothing to finish
            return;
        }
        Batch batch;
        batch.wipe = j.value("wipe", false);
        for (const auto& c : j["changes"]) {
            if (!c.is_array() || c.size() != 2 || !c[0].is_string()) continue;
            Value v;
            if (c[1].is_string() && decode(c[1].get<std::string>(), v))
                batch.changes.emplace_back(c[0].get<std::string>(), v);
            else if (c[1].is_null())
                batch.changes.emplace_back(c[0].get<std::string>(), std::nullopt);
        }
        if (batch.wipe) unloadAll();
        for (const auto& [key, value] : batch.changes)
            if (value)
                load(key, *value);
            else
                unload(key);
        if (apply(batch))
            m_backing->remove(m_prefix);
        else
            logWarning("preferences: browser storage is full; unfinished saved changes are kept in it");
    }

    std::unique_ptr<KeyValueBacking> m_backing;
    std::string m_prefix;
    std::set<std::string, std::less<>> m_keys; // the keys this store has in storage, for deleteAll
};

} // namespace

std::unique_ptr<Preferences> makeWebPreferences(std::unique_ptr<KeyValueBacking> backing,
                                                std::string prefix) {
    return std::make_unique<WebPreferences>(std::move(backing), std::move(prefix));
}

} // namespace cw
