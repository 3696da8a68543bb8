#pragma once
// Where the sound bank's clips come from. The engine knows no clip by itself: the game hands it a source at
// start-up (SoundBank::setSource) that names its clips and makes their samples on request.
#include <string>
#include <vector>

namespace cw {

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
};

} // namespace cw
