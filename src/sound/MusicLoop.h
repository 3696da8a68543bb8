#pragma once
// The background music: one seamless loop, composed and synthesised in MusicLoop.cpp (the recipe table
// names it "music").
#include "sound/SynthKit.h"

#include <cstdint>
#include <vector>

namespace sound {

// 16 bars of 4/4 at 120 beats per minute.
inline constexpr float kMusicLoopSeconds = 32.0f;

// Renders the loop onto a circular track whose period() is the loop length: every note that rings past the
// end lands at the start, so the loop repeats without a seam.
void renderMusicLoop(synth::Track& tr, synth::Rng& rng);

// The last step of renderMusicLoop(): a gentle saturation of the mix's peaks, given the loudest sample of
// the whole mix.
inline float glueMusic(float x, float peak) {
    return synth::softSat(1.2f * x / peak) * peak / 1.2f;
}

// The same loop made a block at a time, from its first frame on, so that only a block of floats is alive
// rather than the whole loop twice over (some 11 MB at 44.1 kHz). Each block is the mix renderMusicLoop()
// makes of those frames with a track of `frames` frames and a Rng of `seed`, before glueMusic(): the notes
// that ring into a block from before it (or from the loop's end) are in it. Costs a little more than
// rendering the loop whole: a note that starts before a block steps through its start again.
class MusicLoopBlocks {
public:
    MusicLoopBlocks(int rate, int frames, float period, std::uint32_t seed, int blockFrames);

    int frames() const { return m_frames; }
    // Back to the first frame.
    void rewind();
    // The mix of the next block of frames (empty past the loop's end); valid until the next call.
    const std::vector<float>& next();

private:
    int m_rate, m_frames;
    float m_period;
    std::uint32_t m_seed;
    int m_block;
    synth::Room m_warmRoom; // the reverb as the loop's end leaves it
    synth::Room m_room;     // carries the reverb from block to block
    int m_at = 0;       // first frame of the next block
    std::vector<float> m_mix;
};

} // namespace sound
