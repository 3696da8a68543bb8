/*
 * Turns the JSON configuration text into an AdsConfig, checking each known key for type and range.
 * The readers share one convention: a missing key keeps the default and succeeds, while a bad
 * value fills the error text and returns false. parse works on a local copy and stops at the first
 * failure, so a caller gets a complete configuration or none. It does not touch the shared
 * instance returned by current().
 */
#include "ads/AdsConfig.h"

#include "platform/Http.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

// Built with its defaults on the first call; callers get a mutable reference to the one instance.
AdsConfig& AdsConfig::current() {
    static AdsConfig config;
    return config;
}

namespace {

bool readRate(const json& j, const char* key, float& out, std::string& error) {
    if (!j.contains(key)) return true;
    // The type test must come first, because get<double>() throws on a value that is not a number.
    // Both ends are allowed, so 0 and 1 pass and 1.2 fails; an explicit null counts as present and
    // is rejected.
    if (!j[key].is_number() || j[key].get<double>() < 0 || j[key].get<double>() > 1) {
        error = std::string("\"") + key + "\" must be a number from 0 to 1";
        return false;
    }
    out = j[key].get<float>();
    return true;
}

// May have written some fields of out before a later one fails, which does no harm because parse
// then drops the whole object.
bool readFormat(const json& network, const char* name, AdFormatProfile& out, std::string& error) {
    if (!network.contains(name)) return true;
    const json& f = network[name];
    if (!f.is_object()) {
        error = std::string("network format \"") + name + "\" must be an object";
        return false;
    }
    if (!readRate(f, "fill_rate", out.fillRate, error) ||
        !readRate(f, "failure_rate", out.failureRate, error))
        return false;
    if (f.contains("latency")) {
        if (!f["latency"].is_number() || f["latency"].get<double>() < 0 || f["latency"].get<double>() > 60) {
            error = "\"latency\" must be a number of seconds from 0 to 60";
            return false;
        }
        out.loadLatency = f["latency"].get<float>();
    }
    return true;
}

bool readNetwork(const json& networks, const char* name, AdNetworkProfile& out, std::string& error) {
    if (!networks.contains(name)) return true;
    const json& n = networks[name];
    if (!n.is_object()) {
        error = std::string("network \"") + name + "\" must be an object";
        return false;
    }
    // The && chain stops at the first bad format, so its error text is not overwritten by a later
    // one.
    return readFormat(n, "banner", out.banner, error) && readFormat(n, "mrec", out.mrec, error) &&
           readFormat(n, "interstitial", out.interstitial, error) &&
           readFormat(n, "rewarded", out.rewarded, error) && readFormat(n, "app_open", out.appOpen, error);
}

} // namespace

std::optional<AdsConfig> AdsConfig::parse(const std::string& text, std::string& error) {
    // The false argument turns exceptions off: malformed text comes back as a discarded value,
    // handled together with valid JSON that is not an object, such as an array.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "the configuration is not a JSON object";
        return std::nullopt;
    }
    AdsConfig c;
    auto readString = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) {
            error = std::string("\"") + key + "\" must be a string";
            return false;
        }
        out = j[key].get<std::string>();
        return true;
    };
    auto readBool = [&](const char* key, bool& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_boolean()) {
            error = std::string("\"") + key + "\" must be true or false";
            return false;
        }
        out = j[key].get<bool>();
        return true;
    };
    // Keys not asked for here are ignored, so a misspelt name leaves its default in place without
    // an error.
    if (!readString("remote_config_url", c.remoteConfigUrl) ||
        !readString("privacy_policy", c.privacyPolicy) || !readString("consent", c.consent) ||
        !readBool("for_family", c.IsForFamily) || !readBool("test_ads", c.TestAds))
        return std::nullopt;
    // An empty URL is accepted and skips the scheme check.
    if (!c.remoteConfigUrl.empty() && !cw::isHttpUrl(c.remoteConfigUrl)) {
        error = "\"remote_config_url\" must be an http:// or https:// URL";
        return std::nullopt;
    }
    if (!c.consent.empty() && c.consent != "ask" && c.consent != "personalized" &&
        c.consent != "non_personalized") {
        error = "\"consent\" must be \"ask\", \"personalized\" or \"non_personalized\"";
        return std::nullopt;
    }
    // "ask" and a missing key become the same empty value, which ConsentController::GatherConsent
    // reads as no preset and so shows the dialog if no answer is stored.
    if (c.consent == "ask") c.consent.clear();
    if (j.contains("networks")) {
        if (!j["networks"].is_object()) {
            error = "\"networks\" must be an object";
            return std::nullopt;
        }
        // Either network may be left out, or list only some formats; whatever is absent keeps its
        // default profile.
        if (!readNetwork(j["networks"], "primary", c.primary, error) ||
            !readNetwork(j["networks"], "mediation", c.mediation, error))
            return std::nullopt;
    }
    return c;
}
