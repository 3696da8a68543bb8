#pragma once
// The ad package's configuration for this installation: where the remote settings come from, the
// audience, and how the two house-ad networks behave (fill rate, load latency and failure rate per
// format), so tests and players can see no-fill and slow networks.
//
// Read from `config.json` beside the preferences (desktop), from the page's configuration (browser), and
// from the command line. Nothing is compiled in: without a configuration there is no remote settings URL
// and the networks fill every request after a short latency.
//
//   {"remote_config_url": "https://...", "for_family": false, "test_ads": false,
//    "privacy_policy": "https://...", "consent": "ask" | "personalized" | "non_personalized",
//    "networks": {"primary": {"interstitial": {"fill_rate": 1, "latency": 0.5, "failure_rate": 0}, ...},
//                 "mediation": {...}}}
//
// Formats: "banner", "mrec", "interstitial", "rewarded", "app_open".
#include <optional>
#include <string>

struct AdFormatProfile {
    float fillRate = 1;       // 0..1: share of loads that bring an ad
    float loadLatency = 0.6f; // seconds (real time) from request to the load callback
    float failureRate = 0;    // 0..1: share of loads that fail with an error (no ad)
};

struct AdNetworkProfile {
    AdFormatProfile banner, mrec, interstitial, rewarded, appOpen;
};

struct AdsConfig {
    std::string remoteConfigUrl; // http(s) only; empty: no fetch
    bool IsForFamily = false;
    bool TestAds = false;
    std::string privacyPolicy;
    // The first-run consent dialog's answer given in advance (bots, kiosks); empty: the player is asked.
    std::string consent;
    AdNetworkProfile primary, mediation;
    int connectTimeoutMs = 4000;
    int totalTimeoutMs = 8000;
    size_t maxRemoteBytes = 64 * 1024;

    // The configuration in force (set by the app before the splash loads).
    static AdsConfig& current();
    // Parses the JSON text above; unknown members are ignored, a bad member is an error.
    static std::optional<AdsConfig> parse(const std::string& text, std::string& error);
};
