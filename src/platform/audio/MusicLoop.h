#pragma once
// The background music: one seamless loop, composed and synthesised in MusicLoop.cpp.
// Internal to src/platform/audio (the SoundBank hands it out as the clip "music").
#include "platform/audio/SynthKit.h"

namespace cw::synth {

// 16 bars of 4/4 at 120 beats per minute.
inline constexpr float kMusicLoopSeconds = 32.0f;

// Renders the loop onto a circular track whose period() is the loop length: every note that rings past the
// end lands at the start, so the loop repeats without a seam.
void renderMusicLoop(Track& tr, Rng& rng);

} // namespace cw::synth
