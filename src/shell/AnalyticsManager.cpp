/*
 * Turns a list of strings into an event with a nested payload, keeps it in a bounded history and
 * passes it to the open files and listeners. Level events only gain a level tag in front and then
 * take the same path through ReportCustomEvent. History and sinks share one process-wide state
 * that no lock guards, so calls from different threads must not overlap.
 */
#include "shell/AnalyticsManager.h"

#include "platform/Engine.h"
#include "shell/SavedState.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// Sole owner of its handle: a copy would close the same file twice.
struct FileSink {
    explicit FileSink(std::FILE* f) : file(f) {}
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    std::FILE* file;
    ~FileSink() {
        if (file) std::fclose(file);
    }
};

struct State {
    std::vector<std::unique_ptr<FileSink>> files;
    std::vector<std::function<void(const AnalyticsEvent&)>> listeners;
    std::deque<AnalyticsEvent> history; // at most kHistoryCapacity
};

// Built on first use, so it is ready even for a caller running during static initialisation.
State& state() {
    static State s;
    return s;
}

// Invalid UTF-8 in an element (a scene object's name, say) becomes U+FFFD rather than an exception.
std::string dumpJson(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }
std::string quoted(const std::string& s) { return dumpJson(nlohmann::json(s)); }

} // namespace

std::string AnalyticsManager::PlacementName;

const char* AnalyticsManager::typeName(AnalyticsType type) {
    return type == AnalyticsType::Extras ? "Extras" : "GameDataProduction";
}

// Three elements a, b, c open two objects, {"a":{"b": then add "c" and 3 - 1 = 2 closing braces.
// The empty check protects back() and keeps size() - 1 from wrapping.
std::string AnalyticsManager::buildPayload(const std::vector<std::string>& data) {
    if (data.empty()) return {};
    std::string out;
    for (size_t i = 0; i + 1 < data.size(); ++i) out += "{" + quoted(data[i]) + ":";
    out += quoted(data.back());
    out.append(data.size() - 1, '}');
    return out;
}

std::string AnalyticsManager::toJsonLine(const AnalyticsEvent& e) {
    nlohmann::json j;
    j["type"] = typeName(e.type);
    j["data"] = e.data;
    j["payload"] = e.payload;
    j["time"] = e.time;
    return dumpJson(j);
}

void AnalyticsManager::ReportCustomEvent(AnalyticsType type, const std::vector<std::string>& data) {
    if (data.empty()) return;
    AnalyticsEvent e{type, data, buildPayload(data), cw::Engine::hasCurrent() ? cw::Engine::current().time().time : 0.0};
    State& s = state();
    s.history.push_back(e);
    // The 513th event pushes out the first, leaving 512.
    if (s.history.size() > kHistoryCapacity) s.history.pop_front();
    const std::string line = toJsonLine(e) + "\n";
    for (auto& f : s.files) {
        std::fwrite(line.data(), 1, line.size(), f->file);
        // Flushed per event, so lines already reported are not lost in the stdio buffer if the
        // process dies.
        std::fflush(f->file);
    }
    // Iterates over a copy, because a listener that adds or clears listeners would invalidate the
    // loop's iterators.
    auto listeners = s.listeners;
    for (auto& l : listeners) l(e);
}

void AnalyticsManager::reportLevelEvent(const std::vector<std::string>& rest) {
    std::vector<std::string> data;
    data.push_back(cw::Engine::hasCurrent() ? SavedState::levelTag(cw::Engine::current().prefs()) : "LEVEL_1");
    data.insert(data.end(), rest.begin(), rest.end());
    ReportCustomEvent(AnalyticsType::GameDataProduction, data);
}

bool AnalyticsManager::addFileSink(const std::string& path, std::string* error, bool append) {
    std::FILE* f = std::fopen(path.c_str(), append ? "a" : "w");
    if (!f) {
        if (error) *error = "cannot open the event log " + path + " for writing";
        return false;
    }
    state().files.push_back(std::make_unique<FileSink>(f));
    return true;
}

void AnalyticsManager::addListener(std::function<void(const AnalyticsEvent&)> listener) {
    state().listeners.push_back(std::move(listener));
}

// Destroying the sinks closes their files; the history stays.
void AnalyticsManager::clearSinks() {
    state().files.clear();
    state().listeners.clear();
}

const std::deque<AnalyticsEvent>& AnalyticsManager::history() { return state().history; }
void AnalyticsManager::clearHistory() { state().history.clear(); }
