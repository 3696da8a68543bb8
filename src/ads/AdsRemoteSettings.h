#pragma once
// The remote ad settings record, its fetcher and the analytics experiment values that came with it.
//
// The record travels as JSON text: member names are the field names, booleans true/false, integers as
// numbers, written in field order without white space. Parsing starts from the defaults, so a missing
// member keeps its default; any malformed text or member of the wrong type rejects the whole text.
#include <map>
#include <optional>
#include <string>

namespace cw {
class Engine;
struct HttpResponse;
} // namespace cw

struct AdsRemoteSettings {
    bool ShowInternetPopup = true;
    bool ShowMediationOn2GB = false;
    int NextInterstitialDelay = 25; // game-clock seconds between interstitials
    int BannerZeroMeanxMax = 0;     // 0: prefer the mediation banner; else the primary banner only
    int IsFixOrTimerAds = 0;        // A/B input: 0 fixed, 2 timer, else the experiment decides
    int AdsOff = 0;                 // ads run only when this is 1

    std::string toJson() const;
    // Nothing (and `error` set) for malformed text or a member of the wrong type.
    static std::optional<AdsRemoteSettings> fromJson(const std::string& text, std::string* error = nullptr);
};

// The analytics service's remote-configuration experiments, filled by the same fetch as the settings:
// ready once a remote document has been read.
class RemoteExperiments {
public:
    static bool ready() { return s_ready; }
    // The string value of `key`, or `fallback` when the document did not carry it.
    static std::string value(const std::string& key, const std::string& fallback);
    static void set(std::map<std::string, std::string> values);
    static void reset();

private:
    static bool s_ready;
    static std::map<std::string, std::string> s_values;
};

// Fetches the remote configuration document once per run:
//   {"AdsSettings": "<the record's JSON text>", "IsFixOrTimerAds": "phase_01" | "phase_02"}
// A good document updates the experiments; an "AdsSettings" text of 3 or more characters that parses
// replaces the settings (AdsManager::RemoteSettings write, state 1). A failed fetch, a malformed document,
// a malformed or wrongly typed record, or an oversized body keep the cached settings and set
// AdsManager::RemortValueFatched to 2.
class FetchAdsRemoteSettings {
public:
    // Starts the fetch from AdsConfig::current().remoteConfigUrl (nothing happens without one).
    void Initialize();
    bool initialized() const { return m_initialized; }
    // Applies a fetched document (the fetch's completion; tests call it directly).
    static void applyResponse(const cw::HttpResponse& response);
    // Fetch answers applied in this process (tests and bots wait on it).
    static int answers() { return s_answers; }

private:
    static int s_answers;
    bool m_initialized = false;
};
