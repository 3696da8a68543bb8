#pragma once
// Per-frame timings of the game loop, the same figures in every mode (window, offscreen, headless,
// browser), so that a player's report of slowness and a benchmark read alike.
//
// Each frame records, in milliseconds: update (the engine's step), build (the draw list from the scene),
// submit (replaying it through GL), wait (presenting: the swap, or glFinish offscreen, where the
// rasteriser catches up) and interval (from this frame's start to the next one's, what the player sees).
// Modes without a renderer leave build, submit and wait at 0. The summary gives p50 and p99 of each.
// Does not: write files (the caller's sink takes each line), or time anything itself.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct FrameTimes {
    float update = 0, build = 0, submit = 0, wait = 0, interval = 0; // ms
};

class FrameStats {
public:
    // Receives the header line, then one line per frame: "frame update build submit wait interval".
    using Sink = std::function<void(std::string_view line)>;
    explicit FrameStats(Sink sink = {});

    void add(const FrameTimes& t);
    size_t count() const { return m_frames.size(); }
    const std::vector<FrameTimes>& frames() const { return m_frames; }

    // "frame stats: N frames; update p50 A p99 B ms; build ...; submit ...; wait ...; interval ..."
    std::string summary() const;
    // The q-quantile (0..1, nearest rank) of one field over all frames; 0 without frames.
    float quantile(float FrameTimes::*field, double q) const;

private:
    Sink m_sink;
    std::vector<FrameTimes> m_frames;
};

} // namespace cw
