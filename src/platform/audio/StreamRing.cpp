#include "platform/audio/StreamRing.h"

#include <algorithm>

namespace cw {

StreamRing::StreamRing(std::unique_ptr<ClipStream> stream, int frames, int slots)
    : m_stream(std::move(stream)), m_frames(std::max(1, frames)), m_block(std::max(1, m_stream->blockFrames())),
      m_blocks((m_frames + m_block - 1) / m_block), m_slots(std::max(2, slots)), m_scale(m_stream->scale()) {
    m_first.assign(static_cast<std::size_t>(m_block), 0);
    m_ring.assign(static_cast<std::size_t>(m_block) * static_cast<std::size_t>(m_slots), 0);
    m_stream->next(m_first.data());
    m_made.store(tag(0, 1), std::memory_order_release);
}

uint32_t StreamRing::restart() {
    m_at.store(0, std::memory_order_relaxed);
    return m_reading.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void StreamRing::readingAt(uint32_t reading, uint64_t pass, std::size_t frame) {
    if (reading != m_reading.load(std::memory_order_relaxed)) return;
    m_at.store(pass * uint64_t(m_blocks) + frame / std::size_t(m_block), std::memory_order_release);
}

bool StreamRing::wantsFill() const {
    if (m_reading.load(std::memory_order_acquire) != m_fillReading) return true;
    return m_fillNext < m_at.load(std::memory_order_acquire) + uint64_t(m_slots);
}

int StreamRing::fill() {
    int made = 0;
    for (;;) {
        const uint32_t reading = m_reading.load(std::memory_order_acquire);
        if (reading != m_fillReading) {
            // A voice started again from the loop's start: so does the stream (its first block is kept).
            m_fillReading = reading;
            m_stream->rewind();
            m_stream->next(m_ring.data());
            m_fillNext = 1;
            m_made.store(tag(reading, 1), std::memory_order_release);
        }
        // The slot of the block read now (and of the one after it, for the blend across a block's end)
        // stay as they are: a block may go into a slot once the reader is past its previous block.
        if (m_fillNext >= m_at.load(std::memory_order_acquire) + uint64_t(m_slots)) return made;
        int16_t* slot = m_ring.data() + static_cast<std::size_t>(m_fillNext % uint64_t(m_slots)) * std::size_t(m_block);
        m_stream->next(slot);
        ++m_fillNext;
        ++made;
        // Published for the reading it was made for; a restart meanwhile starts over above.
        m_made.store(tag(reading, m_fillNext), std::memory_order_release);
    }
}

StreamRing::Reader::Reader(const StreamRing& ring, uint32_t reading)
    : m_ring(ring), m_current(reading == ring.m_reading.load(std::memory_order_relaxed)) {
    const uint64_t made = ring.m_made.load(std::memory_order_acquire);
    m_made = sameReading(made, reading) ? made & ((uint64_t(1) << 40) - 1) : 1;
}

int16_t StreamRing::Reader::at(uint64_t pass, std::size_t frame) const {
    const std::size_t k = frame / std::size_t(m_ring.m_block), j = frame % std::size_t(m_ring.m_block);
    if (k == 0) return m_ring.m_first[j];
    const uint64_t n = pass * uint64_t(m_ring.m_blocks) + k;
    if (n >= m_made) return 0; // not made in time: silence rather than a wait
    return m_ring.m_ring[static_cast<std::size_t>(n % uint64_t(m_ring.m_slots)) * std::size_t(m_ring.m_block) + j];
}

} // namespace cw
