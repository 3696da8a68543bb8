#pragma once
// The analytics reporter. An event is a type and a list of strings; its payload nests the list as JSON
// objects: ["LEVEL_1","brush_tool","left_tyre_cleaned"] -> {"LEVEL_1":{"brush_tool":"left_tyre_cleaned"}},
// ["x"] -> "x". Elements are JSON-escaped (a quote or backslash would otherwise break the payload), and
// bytes that are not UTF-8 are replaced by U+FFFD.
// Events go to every open sink: JSON-lines files {"type","data","payload","time"} and listeners.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class AnalyticsType { Extras = 0, GameDataProduction = 1 };

struct AnalyticsEvent {
    AnalyticsType type;
    std::vector<std::string> data;
    std::string payload;
    double time; // game clock, seconds
};

class AnalyticsManager {
public:
    // Sends nothing for an empty list.
    static void ReportCustomEvent(AnalyticsType type, const std::vector<std::string>& data);
    // The placement of the ad being requested ("interstitial", "rewarded_video"), set by the ad facade.
    static std::string PlacementName;
    // Game events: "LEVEL_<n>" followed by `rest`, type GameDataProduction.
    static void reportLevelEvent(const std::vector<std::string>& rest);

    static std::string buildPayload(const std::vector<std::string>& data);
    static const char* typeName(AnalyticsType type);
    static std::string toJsonLine(const AnalyticsEvent& e);

    // Writes every event to a JSON-lines file (appending, or starting it anew); false (with a reason)
    // when it cannot be opened.
    static bool addFileSink(const std::string& path, std::string* error = nullptr, bool append = true);
    static void addListener(std::function<void(const AnalyticsEvent&)> listener);
    static void clearSinks();
    // The last kHistoryCapacity events of this process, oldest first (tests, bots). Older events are
    // dropped, so a long session keeps a fixed amount; the sinks see every event.
    static constexpr std::size_t kHistoryCapacity = 512;
    static const std::deque<AnalyticsEvent>& history();
    static void clearHistory();
};
