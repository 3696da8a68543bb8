#pragma once
// Frame time and the clocks. Frame time = real frame time (clamped to 1/3 s) x the global time scale.
// The game clock is the sum of frame times and stops while the app is in the background; the real
// clock serves what must run during an ad break (time scale 0.01). The engine owns and advances them;
// Engine::time() reads them, and Engine's setters change the time scale and the target frame rate.
#include <cstdint>

namespace cw {

struct Time {
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;

    float deltaTime = 0;         // scaled seconds of this frame
    float unscaledDeltaTime = 0; // real seconds of this frame (clamped)
    float timeScale = 1;
    double time = 0;     // game clock: sum of scaled frame times
    double realTime = 0; // real clock: sum of real frame times while in the foreground
    uint64_t frameCount = 0;
    bool inBackground = false;
    int targetFrameRate = 60; // what a back-end that paces its frames aims for; 0: unpaced
};

} // namespace cw
