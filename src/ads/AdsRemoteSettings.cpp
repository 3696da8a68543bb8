/*
 * Turns the ad settings record into JSON and back, keeps the experiment values, and fetches fresh
 * copies of both from the remote document. Initialize makes at most one attempt per object, and
 * its answer, or a failure made up locally, goes through applyResponse. That stores the document's
 * plain string members as experiments first, then parses the text under AdsSettings and hands the
 * record to AdsManager, which persists it. A failed step leaves the settings in use untouched and
 * sets the fetch state to 2. The experiments are static, so they are shared by the whole program.
 */
#include "ads/AdsRemoteSettings.h"

#include "shell/AnalyticsManager.h"

#include "ads/AdsConfig.h"
#include "ads/AdsManager.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "shell/SavedState.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

// --- record ------------------------------------------------------------------------------------

std::string AdsRemoteSettings::toJson() const {
    // Booleans are written as words because fromJson refuses 1 and 0 for them.
    auto b = [](bool v) { return v ? "true" : "false"; };
    // The keys must match those read in fromJson, or a stored value would silently return to its
    // default on the next load. No escaping is needed, as the values are only numbers and
    // booleans.
    return std::string("{\"ShowInternetPopup\":") + b(ShowInternetPopup) +
           ",\"ShowMediationOn2GB\":" + b(ShowMediationOn2GB) +
           ",\"NextInterstitialDelay\":" + std::to_string(NextInterstitialDelay) +
           ",\"BannerZeroMeanxMax\":" + std::to_string(BannerZeroMeanxMax) +
           ",\"IsFixOrTimerAds\":" + std::to_string(IsFixOrTimerAds) +
           ",\"AdsOff\":" + std::to_string(AdsOff) + "}";
}

// All or nothing: one member of the wrong type rejects the whole text. A missing member takes the
// record's default, not the value now in use, and unknown members are ignored. The error pointer
// may be null.
std::optional<AdsRemoteSettings> AdsRemoteSettings::fromJson(const std::string& text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<AdsRemoteSettings> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The last argument turns exceptions off, so bad text comes back as a discarded value that the
    // next line tests.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object()) return fail("not a JSON object");
    AdsRemoteSettings r;
    auto readBool = [&](const char* key, bool& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_boolean()) return false;
        out = j[key].get<bool>();
        return true;
    };
    auto readInt = [&](const char* key, int& out) {
        if (!j.contains(key)) return true;
        const json& v = j[key];
        // A number written with a fraction, such as 5.0, is a float to the parser and is refused.
        if (!v.is_number_integer()) return false;
        // Read into a wider type so the range can be checked before narrowing: 3000000000 is
        // refused instead of wrapping to a negative int.
        const auto n = v.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) return false;
        out = int(n);
        return true;
    };
    if (!readBool("ShowInternetPopup", r.ShowInternetPopup))
        return fail("\"ShowInternetPopup\" is not a boolean");
    if (!readBool("ShowMediationOn2GB", r.ShowMediationOn2GB))
        return fail("\"ShowMediationOn2GB\" is not a boolean");
    if (!readInt("NextInterstitialDelay", r.NextInterstitialDelay))
        return fail("\"NextInterstitialDelay\" is not an integer");
    if (!readInt("BannerZeroMeanxMax", r.BannerZeroMeanxMax))
        return fail("\"BannerZeroMeanxMax\" is not an integer");
    if (!readInt("IsFixOrTimerAds", r.IsFixOrTimerAds)) return fail("\"IsFixOrTimerAds\" is not an integer");
    if (!readInt("AdsOff", r.AdsOff)) return fail("\"AdsOff\" is not an integer");
    return r;
}

// --- experiments -------------------------------------------------------------------------------

bool RemoteExperiments::s_ready = false;
std::map<std::string, std::string> RemoteExperiments::s_values;

std::string RemoteExperiments::value(const std::string& key, const std::string& fallback) {
    auto it = s_values.find(key);
    return it == s_values.end() ? fallback : it->second;
}

// Replaces the whole map, so a key absent from the new document goes back to its caller's
// fallback.
void RemoteExperiments::set(std::map<std::string, std::string> values) {
    s_values = std::move(values);
    s_ready = true;
}

void RemoteExperiments::reset() {
    s_values.clear();
    s_ready = false;
}

// --- fetch -------------------------------------------------------------------------------------

void FetchAdsRemoteSettings::Initialize() {
    // The flag is set before the outcome is known, so this object does not retry a failed fetch.
    if (m_initialized) return;
    m_initialized = true;
    const AdsConfig& config = AdsConfig::current();
    if (config.remoteConfigUrl.empty()) {
        cw::logInfo("remote settings: no remote configuration URL; the cached settings stay");
        return;
    }
    cw::Engine& engine = cw::Engine::current();
    cw::HttpClient* http = engine.http();
    if (!http || !cw::isHttpUrl(config.remoteConfigUrl)) {
        // A made-up response sends these two cases down the same path as a network failure, so
        // they too set the fetch state and are reported.
        cw::HttpResponse r;
        r.outcome = http ? cw::HttpResponse::Outcome::BadUrl : cw::HttpResponse::Outcome::Failed;
        r.error = http ? "not an http(s) URL" : "this build has no HTTP client";
        applyResponse(r);
        return;
    }
    cw::HttpRequest request;
    request.url = config.remoteConfigUrl;
    request.connectTimeoutMs = config.connectTimeoutMs;
    request.totalTimeoutMs = config.totalTimeoutMs;
    request.maxBodyBytes = config.maxRemoteBytes;
    // The lambda captures nothing and applyResponse is static, so the answer does not depend on
    // this fetcher still existing.
    http->fetch(std::move(request), [](cw::HttpResponse r) { applyResponse(r); });
}

int FetchAdsRemoteSettings::s_answers = 0;

void FetchAdsRemoteSettings::applyResponse(const cw::HttpResponse& response) {
    ++s_answers;
    auto keepCached = [](const std::string& why) {
        AdsManager::RemortValueFatched = 2;
        cw::logWarning("remote settings: " + why + "; keeping the cached settings");
        AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras,
                                            {"Monetization", "RemoteSettings", "Kept", why});
    };
    if (!response.ok()) {
        keepCached(std::string("fetch failed (") + cw::httpOutcomeName(response.outcome) +
                   (response.error.empty() ? "" : ": " + response.error) + ")");
        return;
    }
    const json doc = json::parse(response.body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        keepCached("the remote document is not a JSON object");
        return;
    }
    std::map<std::string, std::string> experiments;
    // AdsSettings is left out because it holds the settings record as JSON text inside a string.
    // Other members that are not strings are skipped without an error.
    for (const auto& [key, value] : doc.items())
        if (key != "AdsSettings" && value.is_string()) experiments[key] = value.get<std::string>();
    // Stored before AdsSettings is examined, so the experiments take effect even when the settings
    // text turns out to be malformed.
    RemoteExperiments::set(std::move(experiments));

    std::string text = "{}";
    if (doc.contains("AdsSettings")) {
        if (!doc["AdsSettings"].is_string()) {
            keepCached("\"AdsSettings\" is not a string");
            return;
        }
        text = doc["AdsSettings"].get<std::string>();
    }
    // A document without AdsSettings also leaves here, through the two-character default above,
    // and the fetch state keeps its earlier value.
    if (text.size() < 3) return; // "{}" and "" change nothing
    std::string error;
    const auto record = AdsRemoteSettings::fromJson(text, &error);
    if (!record) {
        keepCached("\"AdsSettings\" is malformed (" + error + ")");
        return;
    }
    // Reached only with a fully parsed record, so a partly read one can never replace the cached
    // settings.
    AdsManager::setRemoteSettings(*record);
    AnalyticsManager::ReportCustomEvent(AnalyticsType::Extras,
                                        {"Monetization", "RemoteSettings", "Applied", record->toJson()});
}
