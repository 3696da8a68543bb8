#pragma once
// The clips audio sources play: made by the game's clip source and cached, either on first use or ahead
// of it (on worker threads, or one at a time in idle moments where the build has no threads).
// Clips are mono, kept as 16-bit samples; loopable ones repeat without a click when played end to start.
#include "platform/audio/ClipSource.h"
#include "platform/audio/StreamRing.h"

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
    // A long loop the bank streams has no samples: the mixer reads them from here (scale is its scale).
    std::shared_ptr<StreamRing> stream;
    std::size_t frameCount() const { return stream ? static_cast<std::size_t>(stream->frames()) : samples.size(); }
    float sample(std::size_t i) const { return float(samples[i]) * scale; }
    std::vector<float> floats() const; // of a clip kept whole
    // Sets the samples from floats (rounded to the nearest step of the peak's).
    void setSamples(const std::vector<float>& values);
    // Length in seconds (0 for an empty clip).
    float duration() const {
        return sampleRate > 0 ? static_cast<float>(frameCount()) / static_cast<float>(sampleRate) : 0.0f;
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
//
// It may hold only the clips wanted now (setWanted: those a scene can play); the rest are dropped, each
// once no voice plays it any more. Once renderAhead() has started its threads, a clip its source streams
// (ClipSource::stream) is kept as a few blocks that a thread of its own makes as the clip plays.
class SoundBank {
public:
    explicit SoundBank(int sampleRate = 44100);
    explicit SoundBank(const ClipSource& source, int sampleRate = 44100);
    ~SoundBank(); // waits for a clip a worker is making, starts no other
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Where clips come from from now on (nullptr: nowhere); stops making clips ahead and drops the clips
    // cached so far. The source must outlive the bank or be replaced first. Every clip is wanted again.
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

    // The clips to hold from now on (unknown names are ignored): the others are dropped, each once no voice
    // plays it any more (see releaseUnused), and the wanted ones not made yet are made ahead as
    // renderAhead() or renderNextAhead() would. Until it is called every clip is wanted.
    void setWanted(const std::vector<std::string>& names);
    bool isWanted(std::string_view name) const;
    // Frees the dropped clips nobody plays any more; on the bank's thread (the game's), once a frame, so
    // that the mixer's thread never frees one.
    void releaseUnused();
    // Has a worker make a clip that is not wanted (it becomes wanted) and returns at once; false where no
    // worker can (renderAhead() not called, or no threads in this build).
    bool makeSoon(std::string_view name);

    // Starts making every wanted clip not made yet on `threads` worker threads (at least one), in the
    // order of aheadOrder(), and the thread that fills the streamed clips as they play. Returns at once.
    // Does nothing where the build has no threads, or when it ran already (setWanted() then starts
    // workers again for the clips wanted later).
    void renderAhead(int threads);
    // Makes the next wanted clip of aheadOrder() that nobody has started, on the calling thread (for
    // builds without threads: one clip per idle moment). False when there was none left to start.
    bool renderNextAhead();
    // Whether every wanted clip is made.
    bool allReady() const;
    // The order clips are made ahead in: longest first (at this bank's rate), ties in clip order; the long
    // ones cost the most and would otherwise finish last.
    std::vector<int> aheadOrder() const;
    // Bytes of samples the bank holds (its clips, dropped ones still playing, and its streams' blocks).
    std::size_t heldBytes() const;
    // Makes the blocks its streamed clips need next on the calling thread (the streamer does it every few
    // dozen milliseconds; tests call it to be exact). Returns how many blocks it made.
    int fillStreams();

    int sampleRate() const { return m_sampleRate; }

private:
    enum class Slot { Empty, Making, Ready };

    int indexOf(std::string_view name) const; // -1 if unknown
    // Claims the next empty wanted clip of m_order under the lock; -1 when none is left.
    int claimNextLocked();
    // Makes clip `i` (claimed by this thread) without the lock, then publishes it.
    void make(int i, std::unique_lock<std::mutex>& lock);
    // Starts the workers of renderAhead() (under the lock, none running).
    void startWorkersLocked();
    void stopWorkers();

    int m_sampleRate;
    const ClipSource* m_source = nullptr;

    mutable std::mutex m_mutex; // guards the members below against the workers
    std::condition_variable m_made;
    std::condition_variable m_wake; // the streamer's sleep
    std::vector<std::shared_ptr<const AudioClip>> m_cache; // by clip index
    std::vector<Slot> m_slots;                             // by clip index
    std::vector<char> m_wanted;                            // by clip index
    std::vector<std::shared_ptr<const AudioClip>> m_dropped; // no longer wanted, maybe still playing
    bool m_stopping = false;
    bool m_streaming = false; // renderAhead() ran: streamed clips are made as streams
    int m_threads = 0;        // workers renderAhead() asked for
    int m_running = 0;        // workers still claiming clips

    std::vector<int> m_order; // aheadOrder(), fixed per source
    std::size_t m_next = 0;   // first entry of m_order that may still be empty
    std::vector<std::thread> m_workers;
    std::thread m_streamer;
    std::mutex m_fillMutex; // one filler of the streams at a time (the streamer, or a test)
};

} // namespace cw
