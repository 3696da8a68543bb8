#include "platform/backend/web/WebPreferences.h"

#include "platform/Log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <variant>

namespace cw {

namespace {

using Value = std::variant<int, float, std::string>;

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

// Reads come from the typed in-memory store; every write also goes through to the backing.
class WebPreferences final : public Preferences {
public:
    WebPreferences(std::unique_ptr<KeyValueBacking> backing, std::string prefix)
        : m_backing(std::move(backing)), m_prefix(std::move(prefix)) {
        for (auto& [key, text] : m_backing->loadAll()) {
            if (key.size() <= m_prefix.size() || key.compare(0, m_prefix.size(), m_prefix) != 0) continue;
            Value v;
            if (decode(text, v)) remember(key.substr(m_prefix.size()), v);
        }
    }

    int getInt(std::string_view key, int fallback) const override { return m_cache->getInt(key, fallback); }
    float getFloat(std::string_view key, float fallback) const override { return m_cache->getFloat(key, fallback); }
    std::string getString(std::string_view key, std::string_view fallback) const override {
        return m_cache->getString(key, fallback);
    }
    bool hasKey(std::string_view key) const override { return m_cache->hasKey(key); }

    void setInt(std::string_view key, int value) override { put(key, Value(value)); }
    void setFloat(std::string_view key, float value) override { put(key, Value(value)); }
    void setString(std::string_view key, std::string_view value) override {
        put(key, Value(std::string(value)));
    }

    void deleteKey(std::string_view key) override {
        auto it = m_keys.find(key);
        if (it == m_keys.end()) return;
        m_backing->remove(m_prefix + *it);
        m_cache->deleteKey(key);
        m_keys.erase(it);
    }
    void deleteAll() override {
        for (const auto& key : m_keys) m_backing->remove(m_prefix + key);
        m_cache->deleteAll();
        m_keys.clear();
    }

private:
    void remember(const std::string& key, const Value& v) {
        if (const int* i = std::get_if<int>(&v)) m_cache->setInt(key, *i);
        else if (const float* f = std::get_if<float>(&v)) m_cache->setFloat(key, *f);
        else m_cache->setString(key, std::get<std::string>(v));
        m_keys.insert(key);
    }

    void put(std::string_view key, const Value& v) {
        const std::string name(key);
        if (!m_backing->put(m_prefix + name, encode(v)) && !m_warned) {
            m_warned = true;
            logWarning("preferences: browser storage refused a write; progress is kept for this visit only");
        }
        remember(name, v);
    }

    std::unique_ptr<KeyValueBacking> m_backing;
    std::string m_prefix;
    std::unique_ptr<Preferences> m_cache = makeMemoryPreferences();
    std::set<std::string, std::less<>> m_keys; // the keys this store has written or read, for deleteAll
    bool m_warned = false;
};

} // namespace

std::unique_ptr<Preferences> makeWebPreferences(std::unique_ptr<KeyValueBacking> backing,
                                                std::string prefix) {
    return std::make_unique<WebPreferences>(std::move(backing), std::move(prefix));
}

} // namespace cw
