#pragma once
// The clips audio sources play: made by the game's clip source and cached, either on first use or ahead
// of it (on worker threads, or one at a time in idle moments where the build has no threads).
// Clips are mono, kept as 16-bit samples; loopable ones repeat without a click when played end to start.
#include "platform/audio/ClipSource.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace cw {

struct AudioClip {
    std::string name;
    int sampleRate = 0; // frames per second
    // Mono: sample i is samples[i] * scale, within [-0.9, 0.9]. Sixteen bits scaled to the clip's own
    // peak keep every clip 96 dB above its rounding (no ear tells it from the floats it was made of) in
    // half their memory.
    std::vector<int16_t> samples;
    float scale = 0;
    float sample(std::size_t i) const { return float(samples[i]) * scale; }
    std::vector<float> floats() const;
    // Sets the samples from floats (rounded to the nearest step of the peak's).
    void setSamples(const std::vector<float>& values);
    // Length in seconds (0 for an empty clip).
    float duration() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

// Whether renderAhead() can start worker threads (all but a browser build without threads).
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kSoundBankRendersInBackground = true;
#else
constexpr bool kSoundBankRendersInBackground = false;
#endif

// Asks its clip source for clips by name and caches them. Without a source it knows no clip. Its calls
// belong to one thread (the game thread); the worker threads of renderAhead() are its own. The clips it
// hands out are immutable and may be read from any thread, the mixer's included.
class SoundBank {
public:
    explicit SoundBank(int sampleRate = 44100);
    explicit SoundBank(const ClipSource& source, int sampleRate = 44100);
    ~SoundBank(); // waits for a clip a worker is making, starts no other
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Where clips come from from now on (nullptr: nowhere); stops making clips ahead and drops the clips
    // cached so far. The source must outlive the bank or be replaced first.
    void setSource(const ClipSource* source);
    const ClipSource* source() const { return m_source; }

    // All clip names of the source, in its order (empty without a source).
    const std::vector<std::string>& clipNames() const;

    // Whether `name` is loopable (its end joins its start seamlessly). False for unknown names.
    bool isLoopable(std::string_view name) const;

    // Length in seconds the clip has (or will have) at this bank's rate, without making it; 0 if unknown.
    float clipDuration(std::string_view name) const;

    // The clip; nullptr for an unknown name. A clip not made yet is made now on the calling thread; one a
    // worker is making is waited for (that clip only). Either way the samples are the source's own.
    std::shared_ptr<const AudioClip> clip(std::string_view name);
    // The clip if it is made already, else nullptr; never makes one or waits for one.
    std::shared_ptr<const AudioClip> clipIfMade(std::string_view name) const;
    // Whether a worker is making the clip right now (clip() would wait for it).
    bool isBeingMade(std::string_view name) const;

    // Starts making every clip not made yet on `threads` worker threads (at least one), in the order of
    // aheadOrder(). Returns at once. Does nothing where the build has no threads, or when workers run.
    void renderAhead(int threads);
    // Makes the next clip of aheadOrder() that nobody has started, on the calling thread (for builds
    // without threads: one clip per idle moment). False when there was none left to start.
    bool renderNextAhead();
    // Whether every clip of the source is made.
    bool allReady() const;
    // The order clips are made ahead in: longest first (at this bank's rate), ties in clip order; the long
    // ones cost the most and would otherwise finish last.
    std::vector<int> aheadOrder() const;

    int sampleRate() const { return m_sampleRate; }

private:
    enum class Slot { Empty, Making, Ready };

    int indexOf(std::string_view name) const; // -1 if unknown
    // Claims the next empty clip of m_order under the lock; -1 when none is left.
    int claimNextLocked();
    // Makes clip `i` (claimed by this thread) without the lock, then publishes it.
    void make(int i, std::unique_lock<std::mutex>& lock);
    void stopWorkers();

    int m_sampleRate;
    const ClipSource* m_source = nullptr;

    mutable std::mutex m_mutex; // guards the three below against the workers
    std::condition_variable m_made;
    std::vector<std::shared_ptr<const AudioClip>> m_cache; // by clip index
    std::vector<Slot> m_slots;                             // by clip index
    bool m_stopping = false;

    std::vector<int> m_order; // aheadOrder(), fixed per source
    std::size_t m_next = 0;   // first entry of m_order that may still be empty
    std::vector<std::thread> m_workers;
};

} // namespace cw
