// localStorage under the web preferences store (WebPreferences.h). Browser build only.
#include "platform/backend/web/WebPreferences.h"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// The JavaScript below keeps its own layout.
// clang-format off
// [[key, value], ...] of the keys under the prefix, as malloc'd UTF-8 JSON; null without storage.
EM_JS(char*, cw_storage_dump, (const char* prefix), {
    var entries = [];
    try {
        var p = UTF8ToString(prefix);
        for (var i = 0; i < localStorage.length; ++i) {
            var k = localStorage.key(i);
            if (k !== null && k.startsWith(p)) entries.push([k, localStorage.getItem(k)]);
        }
    } catch (e) {
        return 0;
    }
    var s = JSON.stringify(entries);
    var n = lengthBytesUTF8(s) + 1;
    var out = _malloc(n);
    stringToUTF8(s, out, n);
    return out;
});

// A tab that another tab has taken the game from (index.html, window.carwashTab) writes nothing more.
EM_JS(int, cw_storage_put, (const char* key, const char* value), {
    if (window.carwashTab && window.carwashTab.state === "stopped") return 0;
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, cw_storage_remove, (const char* key), {
    if (window.carwashTab && window.carwashTab.state === "stopped") return;
    try {
        localStorage.removeItem(UTF8ToString(key));
    } catch (e) {
    }
});
// clang-format on

class LocalStorageBacking final : public cw::KeyValueBacking {
public:
    explicit LocalStorageBacking(std::string prefix) : m_prefix(std::move(prefix)) {}

    std::vector<std::pair<std::string, std::string>> loadAll() override {
        std::vector<std::pair<std::string, std::string>> out;
        char* text = cw_storage_dump(m_prefix.c_str());
        if (!text) return out;
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        std::free(text);
        if (!j.is_array()) return out;
        for (const auto& e : j)
            if (e.is_array() && e.size() == 2 && e[0].is_string() && e[1].is_string())
                out.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
        return out;
    }
    bool put(const std::string& key, const std::string& value) override {
        return cw_storage_put(key.c_str(), value.c_str()) != 0;
    }
    void remove(const std::string& key) override { cw_storage_remove(key.c_str()); }

private:
    std::string m_prefix;
};

} // namespace

namespace cw {

std::unique_ptr<KeyValueBacking> makeLocalStorageBacking(const std::string& prefix) {
    return std::make_unique<LocalStorageBacking>(prefix);
}

} // namespace cw
