/*
 * Keeps one queue of timed jobs for ad answers and SDK events, and runs them by due time against a
 * clock that tick() moves forward. load() and raise() only add jobs under the mutex; runDue()
 * takes them out, on the worker thread or inside tick() when there is none. The two threads meet
 * through m_clock, the target, and m_processed, the point reached.
 */
#include "ads/HouseAdSdk.h"

#include <algorithm>

// A zero seed is replaced because xorshift would stay at zero and every roll would be 0.
HouseAdSdk::HouseAdSdk(AdNetworkProfile profile, uint64_t seed, bool threaded)
    : m_profile(profile), m_rng(seed ? seed : 0x9e3779b97f4a7c15ull),
      m_threaded(threaded && kThreadsAvailable) {
    if (m_threaded) m_thread = std::thread([this] { worker(); });
}

HouseAdSdk::~HouseAdSdk() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

const AdFormatProfile& HouseAdSdk::profileOf(const AdNetworkProfile& p, AdFormat format) {
    switch (format) {
    case AdFormat::Banner:
        return p.banner;
    case AdFormat::MREC:
        return p.mrec;
    case AdFormat::Rewarded:
    case AdFormat::RewardedInt:
        return p.rewarded;
    case AdFormat::AppOpen:
        return p.appOpen;
    default:
        break;
    }
    return p.interstitial;
}

void HouseAdSdk::load(AdFormat format, LoadCallback done) {
    const AdFormatProfile& f = profileOf(m_profile, format);
    std::lock_guard<std::mutex> lock(m_mutex);
    const double due = m_clock + f.loadLatency;
    m_jobs.push_back({due, m_nextOrder++, [this, f, done = std::move(done)] {
                          // Decided on the SDK thread when the answer is due, like a real ad server.
                          const double roll = random01();
                          // The second draw is made only when the first did not fail, so fillRate
                          // applies to the remaining loads: with failureRate 0.1 and fillRate 0.5,
                          // about 45% are filled.
                          if (roll < f.failureRate)
                              done(false, "network error");
                          else if (random01() >= f.fillRate)
                              done(false, "no fill");
                          else
                              done(true, "");
                      }});
}

void HouseAdSdk::raise(std::function<void()> event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.push_back({m_clock, m_nextOrder++, std::move(event)});
}

void HouseAdSdk::tick(double realSeconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_clock = std::max(m_clock, realSeconds);
    const double target = m_clock;
    if (!m_threaded) {
        runDue(lock, target);
        m_processed = target;
        return;
    }
    m_wake.notify_all();
    m_caughtUp.wait(lock, [&] { return m_processed >= target || m_stop; });
}

double HouseAdSdk::random01() {
    // xorshift64*: the SDK's own generator, so ad decisions never disturb the game's random sequence.
    m_rng ^= m_rng >> 12;
    m_rng ^= m_rng << 25;
    m_rng ^= m_rng >> 27;
    // The shift leaves 53 bits, which a double holds exactly, so the result is at least 0 and
    // below 1.
    return double((m_rng * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 53);
}

void HouseAdSdk::worker() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_processed < m_clock; });
        if (m_stop) return;
        const double clock = m_clock;
        runDue(lock, clock);
        m_processed = clock;
        m_caughtUp.notify_all();
    }
}

void HouseAdSdk::runDue(std::unique_lock<std::mutex>& lock, double clock) {
    for (;;) {
        auto due = std::min_element(m_jobs.begin(), m_jobs.end(), [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (due == m_jobs.end() || due->due > clock) break;
        // Moved out and erased before unlocking, since a job that queues another may reallocate
        // m_jobs and invalidate the iterator.
        std::function<void()> run = std::move(due->run);
        m_jobs.erase(due);
        lock.unlock();
        run(); // may call load() or raise(): they take the lock themselves
        lock.lock();
    }
}
