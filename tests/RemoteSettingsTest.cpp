// Remote ad settings: the record's text form, the first read and its cache "RemoteValues", the fetch
// against a loopback HTTP server (good, malformed, wrong type, HTTP error, timeout, oversized, refused
// scheme), and the A/B switch of the interstitial scheme.
#include "LoopbackHttpServer.h"
#include "ads/ABTest_Script.h"
#include "ads/AdsConfig.h"
#include "ads/AdsManager.h"
#include "platform/backend/common/CurlHttpClient.h"
#include "platform/backend/headless/Harness.h"
#include "shell/SavedState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace cw;

namespace {

// The exact text of a default record, used both as the expected output of toJson() and as a seeded
// cache. The comparison is by string, so a new field, a changed default or another field order
// must be carried over here and into the full record spelled out in the good-document test.
constexpr const char* kDefaultsText =
    "{\"ShowInternetPopup\":true,\"ShowMediationOn2GB\":false,\"NextInterstitialDelay\":25,"
    "\"BannerZeroMeanxMax\":0,\"IsFixOrTimerAds\":0,\"AdsOff\":0}";

// The settings in AdsManager and AdsConfig::current() are static and outlive a fixture, so they
// are reset before and after each test. The harness, and with it the preferences, is a member and
// so new for each test.
class RemoteSettings : public ::testing::Test {
protected:
    Harness h;
    void SetUp() override {
        AdsManager::resetRemoteSettings();
        AdsConfig::current() = AdsConfig{};
    }
    void TearDown() override {
        AdsManager::resetRemoteSettings();
        AdsConfig::current() = AdsConfig{};
    }
    Preferences& prefs() { return h.prefs(); }
};

TEST_F(RemoteSettings, DefaultsSerialiseInFieldOrderWithoutWhiteSpace) {
    EXPECT_EQ(AdsRemoteSettings{}.toJson(), kDefaultsText);
}

TEST_F(RemoteSettings, ParsingStartsFromTheDefaultsAndRejectsBadText) {
    struct Case {
        const char* text;
        bool accepted;
        int adsOff, delay;
        bool popup;
    };
    // Only accepted rows have their last three columns compared; the zeros and false in a rejected
    // row are fillers. In the second row AdsOff is not in the text, so 0 is the default showing
    // through, just as 25 is for the delay in the first.
    const Case cases[] = {
        {"{\"AdsOff\":1}", true, 1, 25, true}, // missing members keep defaults
        {"{\"NextInterstitialDelay\":40,\"ShowInternetPopup\":false}", true, 0, 40, false},
        {"{\"AdsOff\":1,\"Unknown\":[1,2]}", true, 1, 25, true}, // unknown members are ignored
        {"{\"AdsOff\":\"1\"}", false, 0, 0, false},              // wrong type
        {"{\"AdsOff\":1.5}", false, 0, 0, false},                // not an integer
        {"{\"ShowInternetPopup\":1}", false, 0, 0, false},       // number for a boolean
        {"{\"AdsOff\":1", false, 0, 0, false},                   // malformed
        {"[1,2,3]", false, 0, 0, false},                         // not an object
        {"{\"AdsOff\":99999999999}", false, 0, 0, false},        // out of range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = AdsRemoteSettings::fromJson(c.text);
        // ASSERT rather than EXPECT: if an expected record did not parse, the code below would
        // dereference an empty optional.
        ASSERT_EQ(r.has_value(), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(r->AdsOff, c.adsOff);
        EXPECT_EQ(r->NextInterstitialDelay, c.delay);
        EXPECT_EQ(r->ShowInternetPopup, c.popup);
    }
}

TEST_F(RemoteSettings, FreshInstallStoresTheDefaultTextAtTheFirstRead) {
    EXPECT_FALSE(prefs().hasKey(keys::kRemoteValues));
    // This read is what writes the preference, so it has to stand between the check that the key
    // is absent and the check of its text.
    EXPECT_EQ(AdsManager::RemoteSettings().AdsOff, 0);
    EXPECT_EQ(prefs().getString(keys::kRemoteValues), kDefaultsText);
    // Reading the defaults or the cache does not count as a fetch. In these tests the value is 0
    // when no settings were applied, 1 after a good document and 2 after a failure.
    EXPECT_EQ(AdsManager::RemortValueFatched, 0);
}

TEST_F(RemoteSettings, TheStoredTextIsWhatTheNextRunStartsFrom) {
    prefs().setString(keys::kRemoteValues, "{\"AdsOff\":1,\"NextInterstitialDelay\":9}");
    EXPECT_EQ(AdsManager::RemoteSettings().AdsOff, 1);
    EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 9);
    // A damaged stored text runs on the defaults and is replaced by them.
    AdsManager::resetRemoteSettings();
    // The reset just above plays the part of a new run, so that the next read starts from this
    // text and not from the record read earlier.
    prefs().setString(keys::kRemoteValues, "{\"AdsOff\":");
    EXPECT_EQ(AdsManager::RemoteSettings().AdsOff, 0);
    EXPECT_EQ(prefs().getString(keys::kRemoteValues), kDefaultsText);
}

// --- fetch over HTTP ---------------------------------------------------------------------------

class RemoteFetch : public RemoteSettings {
protected:
    cwtest::LoopbackHttpServer server;
    // Owned here; the engine is only handed the raw pointer.
    std::unique_ptr<CurlHttpClient> http;
    void SetUp() override {
        RemoteSettings::SetUp();
        // The client gets the engine's dispatcher: its worker queues answers there, and h.step()
        // runs them.
        http = std::make_unique<CurlHttpClient>(h.engine().dispatcher());
        h.engine().setHttp(http.get());
        AdsConfig::current().connectTimeoutMs = 2000;
        // The limits are small so that the failure cases stay quick: a reply delayed by 1500 ms
        // overruns these 400 ms, and a body padded with 8000 characters overruns the 4096 bytes.
        AdsConfig::current().totalTimeoutMs = 400;
        AdsConfig::current().maxRemoteBytes = 4096;
    }
    void TearDown() override {
        // Unhook the client before destroying it, or the engine would be left with a dangling
        // pointer.
        h.engine().setHttp(nullptr);
        http.reset();
        RemoteSettings::TearDown();
    }
    // Serves `body` with `status` at /config, runs the fetch and steps frames until its answer is applied.
    void fetch(int status, const std::string& body, int delayMs = 0) {
        server.route("/config", {status, body, delayMs});
        AdsConfig::current().remoteConfigUrl = server.url("/config");
        fetchUrl();
    }
    // Also called directly, for URLs that the loopback server does not serve. A failed ASSERT in
    // here returns from this helper only; the calling test goes on to its own checks.
    void fetchUrl() {
        // Taken before Initialize(), so an answer given at once, without any transfer, is counted
        // too.
        const int before = FetchAdsRemoteSettings::answers();
        FetchAdsRemoteSettings fetcher;
        fetcher.Initialize();
        // The answer arrives from the worker thread; frames apply it. The bound only keeps a broken
        // client from hanging the suite.
        for (int i = 0; i < 20000 && FetchAdsRemoteSettings::answers() == before; ++i) {
            h.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(FetchAdsRemoteSettings::answers(), before + 1);
    }
    // Settings cached from an earlier run.
    void cache(const std::string& text) { prefs().setString(keys::kRemoteValues, text); }
};

TEST_F(RemoteFetch, AGoodDocumentReplacesAndPersistsTheSettings) {
    cache(kDefaultsText);
    // AdsSettings is a string that itself holds JSON, hence the escaped quotes. The name
    // IsFixOrTimerAds occurs twice: the inner number 2 goes to the settings record, the outer
    // "phase_02" to RemoteExperiments.
    fetch(200, R"({"AdsSettings":"{\"AdsOff\":1,\"IsFixOrTimerAds\":2,\"NextInterstitialDelay\":12}",)"
               R"("IsFixOrTimerAds":"phase_02"})");
    EXPECT_EQ(AdsManager::RemortValueFatched, 1);
    EXPECT_EQ(AdsManager::RemoteSettings().AdsOff, 1);
    EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 12);
    // What is stored is the whole record written out again, not the text received: the three
    // members the document left out appear with their defaults.
    EXPECT_EQ(prefs().getString(keys::kRemoteValues),
              "{\"ShowInternetPopup\":true,\"ShowMediationOn2GB\":false,\"NextInterstitialDelay\":12,"
              "\"BannerZeroMeanxMax\":0,\"IsFixOrTimerAds\":2,\"AdsOff\":1}");
    EXPECT_TRUE(RemoteExperiments::ready());
    // The fallback differs from the expected value, so a missing entry could not pass for a stored
    // one.
    EXPECT_EQ(RemoteExperiments::value("IsFixOrTimerAds", "phase_01"), "phase_02");
}

TEST_F(RemoteFetch, EmptyOrMissingSettingsChangeNothing) {
    for (const char* body : {R"({"AdsSettings":"{}"})", R"({"AdsSettings":""})", R"({})"}) {
        SCOPED_TRACE(body);
        AdsManager::resetRemoteSettings();
        cache("{\"AdsOff\":1}");
        fetch(200, body);
        EXPECT_EQ(AdsManager::RemortValueFatched, 0);
        EXPECT_EQ(AdsManager::RemoteSettings().AdsOff, 1);
        // The short cached text stays as it was; reading it does not expand it to the full record.
        EXPECT_EQ(prefs().getString(keys::kRemoteValues), "{\"AdsOff\":1}");
    }
}

TEST_F(RemoteFetch, FailuresKeepTheCachedSettingsAndSayWhyOnce) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int delayMs;
        // Text that must occur in the one log line saying that the cached settings are kept.
        const char* logged;
    };
    const Case cases[] = {
        {"malformed document", 200, "{\"AdsSettings\":", 0, "not a JSON object"},
        {"malformed record", 200, R"({"AdsSettings":"{\"AdsOff\":1"})", 0, "malformed"},
        {"wrong type in the record", 200, R"({"AdsSettings":"{\"AdsOff\":\"1\"}"})", 0, "malformed"},
        {"record not a string", 200, R"({"AdsSettings":{"AdsOff":1}})", 0, "not a string"},
        {"server error", 500, "{}", 0, "HTTP error"},
        {"not found", 404, "{}", 0, "HTTP error"},
        {"oversized body", 200, R"({"AdsSettings":"{\"AdsOff\":1}","pad":")" + std::string(8000, 'x') + "\"}",
         0, "too large"},
        // Last: the one-connection server is still asleep on it after the client gave up.
        {"slower than the timeout", 200, R"({"AdsSettings":"{\"AdsOff\":1}"})", 1500, "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdsManager::resetRemoteSettings();
        cache("{\"NextInterstitialDelay\":7}");
        // Each row counts its own messages, so those of the row before must go first.
        h.clearLog();
        fetch(c.status, c.body, c.delayMs);
        EXPECT_EQ(AdsManager::RemortValueFatched, 2);
        EXPECT_EQ(AdsManager::RemoteSettings().NextInterstitialDelay, 7);
        // Several of the failing bodies carry AdsOff 1; a 0 here shows that nothing of them was
        // applied.
        EXPECT_EQ(AdsManager::RemoteSettings().AdsOff, 0);
        EXPECT_EQ(prefs().getString(keys::kRemoteValues), "{\"NextInterstitialDelay\":7}");
        int said = 0;
        for (const auto& line : h.logLines())
            if (line.text.find("keeping the cached settings") != std::string::npos) {
                ++said;
                EXPECT_NE(line.text.find(c.logged), std::string::npos) << line.text;
            }
        EXPECT_EQ(said, 1);
    }
}

TEST_F(RemoteFetch, OnlyHttpUrlsAreEverRequested) {
    for (const char* url :
         {"file:///etc/passwd", "ftp://127.0.0.1/config", "gopher://x", "http://", "http:// x"}) {
        SCOPED_TRACE(url);
        AdsManager::resetRemoteSettings();
        AdsConfig::current().remoteConfigUrl = url;
        // A refused URL still produces exactly one answer, which fetchUrl() waits for and checks.
        fetchUrl();
        EXPECT_EQ(AdsManager::RemortValueFatched, 2);
    }
    EXPECT_EQ(server.requests(), 0);
    std::string error;
    // The same rule holds when a configuration is parsed: a file URL is rejected there, an https
    // one accepted.
    EXPECT_FALSE(AdsConfig::parse(R"({"remote_config_url":"file:///etc/passwd"})", error));
    EXPECT_TRUE(AdsConfig::parse(R"({"remote_config_url":"https://example.com/c.json"})", error));
}

TEST_F(RemoteFetch, TheAnswerArrivesInALaterFrameOnTheMainThread) {
    server.route("/config", {200, R"({"AdsSettings":"{\"AdsOff\":1}"})", 0});
    AdsConfig::current().remoteConfigUrl = server.url("/config");
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id ranOn;
    bool done = false;
    // Goes to the client directly, without FetchAdsRemoteSettings. The callback writes to locals
    // by reference, so it must have run before the test returns.
    http->fetch({server.url("/config")}, [&](HttpResponse r) {
        ranOn = std::this_thread::get_id();
        done = r.ok();
    });
    // Give the worker ample time: nothing may run until a frame drains the dispatcher.
    for (int i = 0; i < 2000 && h.engine().dispatcher().pending() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The answer may already be queued by now, yet the callback has not run; a single step() then
    // runs it on this thread.
    EXPECT_FALSE(done);
    h.step();
    EXPECT_TRUE(done);
    EXPECT_EQ(ranOn, main);
}

TEST_F(RemoteFetch, WithoutLibcurlEveryFetchFailsAndTheLogSaysSoOnce) {
    // The assignment below destroys the old client, so the engine must let go of it first.
    h.engine().setHttp(nullptr);
    // The second argument names the library to load; no such file exists, so each fetch has to
    // fail.
    http = std::make_unique<CurlHttpClient>(h.engine().dispatcher(), "libcurl-not-here.so.4");
    h.engine().setHttp(http.get());
    server.route("/config", {200, R"({"AdsSettings":"{\"AdsOff\":1}"})", 0});
    h.clearLog();
    std::vector<HttpResponse> answers;
    for (int i = 0; i < 2; ++i)
        http->fetch({server.url("/config")}, [&](HttpResponse r) { answers.push_back(std::move(r)); });
    for (int i = 0; i < 20000 && answers.size() < 2; ++i) {
        h.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(answers.size(), 2u);
    for (const HttpResponse& r : answers) {
        EXPECT_EQ(r.outcome, HttpResponse::Outcome::Failed);
        EXPECT_NE(r.error.find("libcurl-not-here.so.4"), std::string::npos) << r.error;
    }
    EXPECT_TRUE(http->networkReachable());
    EXPECT_EQ(server.requests(), 0);
    int said = 0;
    // Adds 1 for each matching line. Two fetches fail but the message may appear only once.
    for (const auto& line : h.logLines())
        said += line.text.find("libcurl-not-here.so.4 is not available") != std::string::npos;
    EXPECT_EQ(said, 1);
}

// --- A/B switch --------------------------------------------------------------------------------

class AbSwitch : public RemoteSettings {
protected:
    // Puts a record straight into AdsManager, with no fetch; the other fields keep their defaults.
    void settings(int isFixOrTimerAds, int adsOff = 1) {
        AdsRemoteSettings s;
        s.IsFixOrTimerAds = isFixOrTimerAds;
        s.AdsOff = adsOff;
        AdsManager::setRemoteSettings(s);
    }
    // Reads 0 when nothing is stored, which is why the undecided cases check hasKey() as well.
    int scheme() { return prefs().getInt(keys::kIsFixOrTimerAds); }
};

TEST_F(AbSwitch, SettingsValuesZeroAndTwoOverwriteAnEarlierDecision) {
    prefs().setInt(keys::kIsFixOrTimerAds, 1);
    settings(2);
    ABTest_Script::GetRemoteConfig_IsFixOrTimerAds();
    EXPECT_EQ(scheme(), 2);
    // Settings value 0 is stored as scheme 1, and 2 as scheme 2. Both replace what was there: 1
    // becomes 2, then 1 again.
    settings(0);
    ABTest_Script::GetRemoteConfig_IsFixOrTimerAds();
    EXPECT_EQ(scheme(), 1);
}

TEST_F(AbSwitch, TheExperimentDecidesOnce) {
    // Settings value 1 leaves the choice to the experiment, which is asked only while no scheme is
    // stored: phase_02 gives 2, and the later phase_01 no longer changes it.
    settings(1);
    RemoteExperiments::set({{"IsFixOrTimerAds", "phase_02"}});
    ABTest_Script::GetRemoteConfig_IsFixOrTimerAds();
    EXPECT_EQ(scheme(), 2);
    RemoteExperiments::set({{"IsFixOrTimerAds", "phase_01"}});
    ABTest_Script::GetRemoteConfig_IsFixOrTimerAds();
    EXPECT_EQ(scheme(), 2);
}

TEST_F(AbSwitch, UndecidedCases) {
    struct Case {
        const char* name;
        bool ready;
        std::map<std::string, std::string> values;
        int stored; // 0: nothing stored
    };
    const Case cases[] = {
        {"experiments not ready", false, {}, 1},
        {"value missing: the default phase_01", true, {}, 1},
        {"empty value", true, {{"IsFixOrTimerAds", ""}}, 1},
        {"phase_01", true, {{"IsFixOrTimerAds", "phase_01"}}, 1},
        {"unknown value stores nothing", true, {{"IsFixOrTimerAds", "phase_03"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scheme left by the row before would count as decided and hide this row's result.
        prefs().deleteKey(keys::kIsFixOrTimerAds);
        RemoteExperiments::reset();
        // Setting even an empty map makes the experiments ready, which separates the second row
        // from the first.
        if (c.ready) RemoteExperiments::set(c.values);
        settings(1);
        ABTest_Script::GetRemoteConfig_IsFixOrTimerAds();
        EXPECT_EQ(scheme(), c.stored);
        EXPECT_EQ(prefs().hasKey(keys::kIsFixOrTimerAds), c.stored != 0);
    }
}

} // namespace
