/*
 * Makes a ClipSource's clips and caches them, one slot per clip index. A slot goes from Empty
 * through Making to Ready; it is claimed under m_mutex, but make() renders with the lock released,
 * so several threads can work without making the same clip twice. setWanted() moves unwanted clips
 * to a dropped list, which releaseUnused() empties once nobody else holds them. setSource() comes
 * first because it sizes the per-clip arrays; renderAhead() then starts the workers and the thread
 * that keeps streams filled.
 */
#include "platform/audio/SoundBank.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cmath>
#include <numeric>

namespace cw {

std::vector<float> AudioClip::floats() const {
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = sample(i);
    return out;
}

Samples16 quantise16(const std::vector<float>& values) {
    Samples16 out;
    float peak = 0;
    for (float v : values)
        if (std::isfinite(v)) peak = std::max(peak, std::abs(v));
    // The peak maps to 32767: with a peak of 0.5, a value of 0.1 is stored as 6553. Silent or
    // empty input still gets a non-zero scale, so the division below is defined.
    out.scale = peak > 0 ? peak / 32767.0f : 1.0f / 32767.0f;
    out.samples.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float v = std::isfinite(values[i]) ? values[i] / out.scale : 0.0f;
        // Rounding in the division can push the peak slightly past 32767; the clamp keeps it
        // within sixteen bits.
        out.samples[i] = int16_t(std::lround(std::clamp(v, -32767.0f, 32767.0f)));
    }
    return out;
}

void AudioClip::setSamples(const std::vector<float>& values) {
    Samples16 q = quantise16(values);
    samples = std::move(q.samples);
    scale = q.scale;
}

// ClipSource requires a rate of at least 8000 Hz, so lower values are raised to it.
SoundBank::SoundBank(int sampleRate) : m_sampleRate(std::max(8000, sampleRate)) {}

SoundBank::SoundBank(const ClipSource& source, int sampleRate) : SoundBank(sampleRate) {
    // Only the address is kept, so the source must outlive its use by the bank.
    setSource(&source);
}

SoundBank::~SoundBank() {
    stopWorkers();
}

// Ends all threads and waits for them. The flag makes claimNextLocked() refuse further work and
// ends the streamer's wait, but a clip already being rendered is finished first. The lock is
// released before the joins because the threads need it to finish.
void SoundBank::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
    if (m_streamer.joinable()) m_streamer.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared so that the bank can claim clips and start threads again after setSource().
    m_stopping = false;
    m_running = 0;
}

void SoundBank::setSource(const ClipSource* source) {
    // Workers read m_source without the lock, so they must be gone before it and the arrays
    // change.
    stopWorkers();
    m_source = source;
    const std::size_t n = source ? source->clipNames().size() : 0;
    m_cache.assign(n, nullptr);
    m_slots.assign(n, Slot::Empty);
    // Every clip counts as wanted until setWanted() narrows the choice.
    m_wanted.assign(n, 1);
    m_dropped.clear();
    m_order = aheadOrder();
    m_next = 0;
    // Back to 0, so renderAhead() can run again; until it does, makeSoon() returns false.
    m_threads = 0;
    m_streaming = false;
}

const std::vector<std::string>& SoundBank::clipNames() const {
    static const std::vector<std::string> none;
    return m_source ? m_source->clipNames() : none;
}

int SoundBank::indexOf(std::string_view name) const {
    const std::vector<std::string>& names = clipNames();
    // The second bound keeps the result a valid index into the per-clip arrays.
    for (std::size_t i = 0; i < names.size() && i < m_slots.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

bool SoundBank::isLoopable(std::string_view name) const {
    const int i = indexOf(name);
    return i >= 0 && m_source->isLoopable(i);
}

float SoundBank::clipDuration(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return 0.0f;
    // Worked out from the frame count, so asking for a duration does not make the clip.
    return static_cast<float>(m_source->frameCount(i, m_sampleRate)) / static_cast<float>(m_sampleRate);
}

// Longest clips first, so that a long one is not left to run alone at the end. Frame counts of
// 100, 900 and 400 give the order 1, 2, 0; equal lengths keep the source's order.
std::vector<int> SoundBank::aheadOrder() const {
    std::vector<int> order(m_slots.size());
    std::iota(order.begin(), order.end(), 0);
    if (!m_source) return order;
    std::vector<int> frames(order.size());
    for (int i : order)
        frames[static_cast<std::size_t>(i)] = m_source->frameCount(i, m_sampleRate);
    std::stable_sort(order.begin(), order.end(), [&frames](int a, int b) {
        return frames[static_cast<std::size_t>(a)] > frames[static_cast<std::size_t>(b)];
    });
    return order;
}

// Marks the slot as Making under the lock, so no other thread takes it. m_next moves on past
// skipped clips too, so whoever empties a slot or wants another clip must set it back to 0, as
// setWanted() and makeSoon() do.
int SoundBank::claimNextLocked() {
    if (m_stopping) return -1;
    while (m_next < m_order.size()) {
        const auto i = static_cast<std::size_t>(m_order[m_next++]);
        if (m_slots[i] == Slot::Empty && m_wanted[i]) {
            m_slots[i] = Slot::Making;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Expects the lock held and the slot already marked Making. It releases the lock while rendering
// and holds it again on return.
void SoundBank::make(int i, std::unique_lock<std::mutex>& lock) {
    // Copied while the lock is still held, as it is used after the unlock.
    const bool streaming = m_streaming;
    lock.unlock();
    auto c = std::make_shared<AudioClip>();
    c->name = m_source->clipNames()[static_cast<std::size_t>(i)];
    c->sampleRate = m_sampleRate;
    std::unique_ptr<ClipStream> stream = streaming ? m_source->stream(i, m_sampleRate) : nullptr;
    if (stream) {
        c->stream = std::make_shared<StreamRing>(std::move(stream), m_source->frameCount(i, m_sampleRate));
        c->scale = c->stream->scale();
    } else {
        Samples16 made = m_source->render16(i, m_sampleRate);
        c->samples = std::move(made.samples);
        c->scale = made.scale;
    }
    lock.lock();
    const auto k = static_cast<std::size_t>(i);
    if (m_wanted[k]) {
        m_cache[k] = std::move(c);
        m_slots[k] = Slot::Ready;
    } else {
        // No longer wanted while it was being made.
        m_dropped.push_back(std::move(c));
        m_slots[k] = Slot::Empty;
    }
    // Sent for both outcomes: a clip() call waiting on this slot must wake even if the result was
    // dropped, and then makes the clip itself.
    m_made.notify_all();
}

std::shared_ptr<const AudioClip> SoundBank::clip(std::string_view name) {
    const int i = indexOf(name);
    if (i < 0) return nullptr;
    const auto k = static_cast<std::size_t>(i);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Asked for, so held until the wanted clips change.
    m_wanted[k] = 1;
    // If another thread is making this clip, wait for its result; if the slot is Empty, render it
    // here, which blocks the caller for as long as that takes.
    m_made.wait(lock, [&] { return m_slots[k] != Slot::Making; });
    if (m_slots[k] == Slot::Empty) {
        m_slots[k] = Slot::Making;
        make(i, lock);
    }
    return m_cache[k];
}

// Does not render or wait for a render: the result is null while the clip is Empty or Making, as
// for an unknown name.
std::shared_ptr<const AudioClip> SoundBank::clipIfMade(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cache[static_cast<std::size_t>(i)];
}

bool SoundBank::isBeingMade(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slots[static_cast<std::size_t>(i)] == Slot::Making;
}

void SoundBank::setWanted(const std::vector<std::string>& names) {
    if (!m_source) return;
    std::vector<char> wanted(m_slots.size(), 0);
    for (const std::string& name : names)
        if (const int i = indexOf(name); i >= 0) wanted[static_cast<std::size_t>(i)] = 1;
    std::lock_guard<std::mutex> lock(m_mutex);
    bool missing = false;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        // Only Ready clips are moved out here. One in the making is left to make(), which sees the
        // new wanted list when it finishes.
        if (!wanted[i] && m_slots[i] == Slot::Ready) {
            m_dropped.push_back(std::move(m_cache[i]));
            m_slots[i] = Slot::Empty;
        }
        missing = missing || (wanted[i] && m_slots[i] == Slot::Empty);
    }
    m_wanted = std::move(wanted);
    // Clips passed over earlier may be wanted now, so claiming starts again from the longest.
    m_next = 0;
    // Workers still running will pick up the missing clips themselves; new ones start only if
    // renderAhead() has set a thread count.
    if (missing && m_threads > 0 && m_running == 0) startWorkersLocked();
}

bool SoundBank::isWanted(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wanted[static_cast<std::size_t>(i)] != 0;
}

// Clips still held elsewhere stay in the list for a later call. Keeping the bank's reference until
// then means that the last one is given up here and not inside Mixer::mix().
void SoundBank::releaseUnused() {
    std::vector<std::shared_ptr<const AudioClip>> unused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dropped.empty()) return;
        // Only the bank holds one whose count is 1, and nobody can take it from the bank any more.
        auto playing = std::partition(m_dropped.begin(), m_dropped.end(),
                                      [](const std::shared_ptr<const AudioClip>& c) { return c.use_count() > 1; });
        unused.assign(std::make_move_iterator(playing), std::make_move_iterator(m_dropped.end()));
        m_dropped.erase(playing, m_dropped.end());
    }
    // Freed here, outside the lock.
}

// False means no worker will make the clip: the name is unknown or renderAhead() has not run. True
// means it is ready, in the making or queued; a queued clip still waits behind longer ones.
bool SoundBank::makeSoon(std::string_view name) {
    const int i = indexOf(name);
    if (i < 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_threads == 0) return false;
    const auto k = static_cast<std::size_t>(i);
    m_wanted[k] = 1;
    if (m_slots[k] == Slot::Empty) {
        m_next = 0;
        if (m_running == 0) startWorkersLocked();
    }
    return true;
}

// Called with the mutex held and m_running at 0. Joining under the lock cannot deadlock, because
// the earlier workers have already released it for the last time.
void SoundBank::startWorkersLocked() {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    // The ones of an earlier round have left their loop (m_running is 0): they are ending.
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
    // Counted before the threads run, so a makeSoon() call right afterwards does not start a
    // second set.
    m_running = m_threads;
    for (int t = 0; t < m_threads; ++t)
        m_workers.emplace_back([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (int i = claimNextLocked(); i >= 0; i = claimNextLocked())
                make(i, lock);
            // The lock is held from the failed claim to this line. A clip queued by another thread
            // is therefore either seen by a worker that is still counted, or finds the count at 0
            // and starts new workers.
            --m_running;
        });
#endif
}

void SoundBank::renderAhead(int threads) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    if (!m_source || m_threads > 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads = std::max(1, threads);
    // Set before the workers start, since make() reads it to choose streams; clips made earlier
    // stay whole.
    m_streaming = true;
    startWorkersLocked();
    m_streamer = std::thread([this] {
        // Two blocks of a stream last far longer than this sleep, so the ring stays ahead.
        constexpr auto kNap = std::chrono::milliseconds(40);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait returns false on each timeout, which runs another fill, and true as soon as
        // stopWorkers() sets the flag.
        while (!m_wake.wait_for(lock, kNap, [this] { return m_stopping; })) {
            // fillStreams() locks the same mutex, which is not recursive.
            lock.unlock();
            fillStreams();
            lock.lock();
        }
    });
#else
    (void)threads;
#endif
}

// Collects the rings under m_mutex and fills them without it, so making blocks does not hold up
// clip lookups. Dropped clips are included because a voice may still be playing them.
int SoundBank::fillStreams() {
    std::vector<std::shared_ptr<StreamRing>> rings;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& c : m_cache)
            if (c && c->stream) rings.push_back(c->stream);
        for (const auto& c : m_dropped)
            if (c->stream) rings.push_back(c->stream);
    }
    // A ClipStream may be used by only one thread at a time, so fills from different callers take
    // turns.
    std::lock_guard<std::mutex> filling(m_fillMutex);
    int made = 0;
    for (const auto& r : rings)
        made += r->fill();
    return made;
}

// Makes one clip on the calling thread. False means that nothing is left to claim, though other
// threads may still be rendering.
bool SoundBank::renderNextAhead() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const int i = claimNextLocked();
    if (i < 0) return false;
    make(i, lock);
    return true;
}

// Unwanted clips do not count, so an empty wanted list is ready at once.
bool SoundBank::allReady() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_wanted[i] && m_slots[i] != Slot::Ready) return false;
    return true;
}

// Includes dropped clips that have not been released yet, but not a clip still being rendered.
std::size_t SoundBank::heldBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t bytes = 0;
    auto add = [&bytes](const std::shared_ptr<const AudioClip>& c) {
        if (!c) return;
        bytes += c->samples.size() * sizeof(int16_t);
        if (c->stream) bytes += c->stream->bytes();
    };
    for (const auto& c : m_cache)
        add(c);
    for (const auto& c : m_dropped)
        add(c);
    return bytes;
}

} // namespace cw
