#pragma once
// Where the sound bank's clips come from. The engine knows no clip by itself: the game hands it a source at
// start-up (SoundBank::setSource) that names its clips and makes their samples on request.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cw {

// A clip as the bank keeps it: sample i is samples[i] * scale.
struct Samples16 {
    std::vector<int16_t> samples;
    float scale = 0;
};

// Rounds floats to sixteen-bit steps of their own peak (the nearest step; non-finite values count as 0).
Samples16 quantise16(const std::vector<float>& values);

// A long loop made a block at a time while it plays instead of kept whole. Its samples are the clip's
// as render16() makes them (sample i is the block's value * scale()). Used by one thread at a time.
class ClipStream {
public:
    virtual ~ClipStream() = default;
    float scale() const { return m_scale; }
    // Frames per block (at least 1); the last block of the loop may have fewer.
    virtual int blockFrames() const = 0;
    // The next block's samples into `out` (room for blockFrames()), returning how many; from the loop's
    // first frame on, and after its last block the first again.
    virtual int next(int16_t* out) = 0;
    // Back to the first block.
    virtual void rewind() = 0;

protected:
    float m_scale = 0;
};

class ClipSource {
public:
    virtual ~ClipSource() = default;

    // Every clip name, in a fixed order that never changes; a clip is known by its index in this list.
    virtual const std::vector<std::string>& clipNames() const = 0;

    // The calls below take an index into clipNames() and a sample rate of at least 8000 Hz.

    // Whether the clip's end joins its start seamlessly (it can be played as a loop).
    virtual bool isLoopable(int index) const = 0;
    // Number of frames the clip has at `sampleRate` (at least 1), known without making the clip.
    virtual int frameCount(int index, int sampleRate) const = 0;
    // The clip's mono samples at `sampleRate`, frameCount() of them, within [-0.9, 0.9]; the same samples on
    // every call, whichever thread calls. May take a while (the bank calls it once per clip). Called from
    // the bank's worker threads, several clips at once: it must not change shared state.
    virtual std::vector<float> render(int index, int sampleRate) const = 0;
    // The same clip as the bank keeps it: by default render() rounded by quantise16(). A source may make a
    // long clip straight into its sixteen-bit samples, a piece at a time, rather than hold all its floats;
    // it must then stay within a step of quantise16(render()). The bank calls this one.
    virtual Samples16 render16(int index, int sampleRate) const { return quantise16(render(index, sampleRate)); }
    // For a long loop the bank need not keep whole: a stream of exactly render16()'s samples, at its first
    // block. Null (the default) for a clip to keep whole. May take as long as render16(); same threads.
    virtual std::unique_ptr<ClipStream> stream(int index, int sampleRate) const {
        (void)index;
        (void)sampleRate;
        return nullptr;
    }
};

} // namespace cw
