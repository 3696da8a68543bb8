#pragma once
// The SDK of one house-ad network: it serves our own promotional creatives and behaves like a real ad
// SDK towards its adapter. Loads take a latency and may bring no fill or fail, by the network profile;
// every SDK event (loaded, failed, opened, closed, reward earned) is raised on the SDK's own thread, so
// the adapter must post it to the main thread before touching the facade or the game.
//
// Time: the SDK's clock is the engine's real clock, published by tick() once per frame. tick() returns
// only after the SDK thread has raised every event due by then, so a run stepped at a fixed time step
// sees the same events in the same frames every time.
//
// Where the build has no threads (the browser), the SDK raises its events from tick() on the main thread
// instead, in the same order and at the same clock; the adapters post them through the dispatcher all
// the same.
#include "ads/AdsConfig.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class AdFormat {
    Banner = 0,
    MREC = 1,
    Interstitial = 2,
    Rewarded = 3,
    AppOpen = 4,
    NativeAd = 5,
    RewardedInt = 6
};

class HouseAdSdk {
public:
    // Raised on the SDK thread: `filled` false with an error text ("no fill" or a failure) when no ad came.
    using LoadCallback = std::function<void(bool filled, const std::string& error)>;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr bool kThreadsAvailable = false;
#else
    static constexpr bool kThreadsAvailable = true;
#endif

    // `threaded` false: no SDK thread, tick() raises what is due (always so without threads).
    HouseAdSdk(AdNetworkProfile profile, uint64_t seed, bool threaded = kThreadsAvailable);
    ~HouseAdSdk();
    HouseAdSdk(const HouseAdSdk&) = delete;
    HouseAdSdk& operator=(const HouseAdSdk&) = delete;

    // Requests an ad of `format`; `done` is raised on the SDK thread after the format's latency.
    void load(AdFormat format, LoadCallback done);
    // Raises `event` on the SDK thread at the next tick (the creative's opened/closed/earned events).
    void raise(std::function<void()> event);
    // Main thread, once per frame: the engine's real clock in seconds.
    void tick(double realSeconds);

    static const AdFormatProfile& profileOf(const AdNetworkProfile& p, AdFormat format);

private:
    struct Job {
        double due;
        uint64_t order;
        std::function<void()> run;
    };
    void worker();
    // Raises every job due by `clock`, in due order; called with the lock held, releases it around each job.
    void runDue(std::unique_lock<std::mutex>& lock, double clock);
    double random01(); // SDK thread only

    AdNetworkProfile m_profile;
    uint64_t m_rng;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_caughtUp;
    std::vector<Job> m_jobs;
    uint64_t m_nextOrder = 0;
    double m_clock = 0;      // published by tick
    double m_processed = -1; // the clock up to which the SDK thread has raised everything
    bool m_stop = false;
    bool m_threaded = true;
    std::thread m_thread;
};
