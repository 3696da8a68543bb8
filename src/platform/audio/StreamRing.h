#pragma once
// The samples of a streamed loop as the mixer reads them: its first block, kept for good (a start and
// every pass round the loop begin there), and a ring of the next few blocks, which a filler thread makes
// from the clip's stream ahead of the one voice that reads it.
//
// Threading: fill() belongs to one thread (the sound bank's streamer); restart() to the thread that starts
// voices, under the mixer's lock, like the reads. The reader never waits for the filler and never
// allocates: a block not made yet reads as silence.
#include "platform/audio/ClipSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace cw {

class StreamRing {
public:
    // Makes the first block now. `frames` is the loop's length; `slots` the blocks made ahead (at least 2).
    StreamRing(std::unique_ptr<ClipStream> stream, int frames, int slots = 4);

    int frames() const { return m_frames; }
    int blockFrames() const { return m_block; }
    int blocksPerLoop() const { return m_blocks; }
    float scale() const { return m_scale; }
    // Bytes of samples it holds (its first block and the ring).
    std::size_t bytes() const { return (m_first.size() + m_ring.size()) * sizeof(int16_t); }

    // Makes the blocks the reader may need next, as far ahead as the ring holds. Returns how many it made.
    int fill();
    // Whether fill() would make a block now.
    bool wantsFill() const;

    // A new voice reads from the loop's start: returns its reading number, which reads with an older number
    // no longer match (the ring follows one voice at a time).
    uint32_t restart();
    uint32_t reading() const { return m_reading.load(std::memory_order_relaxed); }

    // A view for the voice `reading` over one mix: `at(pass, frame)` is the sample of that frame of the
    // loop on its pass-th time round (counted from the voice's start); 0 for a block not made yet.
    class Reader {
    public:
        Reader(const StreamRing& ring, uint32_t reading);
        bool current() const { return m_current; }
        int16_t at(uint64_t pass, std::size_t frame) const;

    private:
        const StreamRing& m_ring;
        uint64_t m_made = 0; // blocks of this reading made so far
        bool m_current;
    };
    // Where the voice is: its pass and frame (the filler makes nothing more than the ring holds past it).
    void readingAt(uint32_t reading, uint64_t pass, std::size_t frame);

private:
    // A reading number and a count of blocks in one word (the number's low 24 bits: readers more than
    // 16 million restarts apart never meet).
    static uint64_t tag(uint32_t reading, uint64_t count) { return uint64_t(reading & 0xffffffu) << 40 | count; }
    static bool sameReading(uint64_t tagged, uint32_t reading) { return tagged >> 40 == (reading & 0xffffffu); }

    std::unique_ptr<ClipStream> m_stream;
    int m_frames, m_block, m_blocks, m_slots;
    float m_scale;
    std::vector<int16_t> m_first;
    std::vector<int16_t> m_ring; // m_slots blocks; block n of a reading sits in slot n % m_slots

    std::atomic<uint32_t> m_reading{0};
    std::atomic<uint64_t> m_at{0};   // block the voice reads (counted from its start)
    std::atomic<uint64_t> m_made{0}; // tag(reading, blocks made for it)

    // The filler's own.
    uint32_t m_fillReading = 0;
    uint64_t m_fillNext = 1; // block it makes next (block 0 is m_first)
};

} // namespace cw
