#pragma once
// The background music: one seamless loop, composed and synthesised in MusicLoop.cpp (the recipe table
// names it "music").
#include "sound/SynthKit.h"

namespace sound {

// 16 bars of 4/4 at 120 beats per minute.
inline constexpr float kMusicLoopSeconds = 32.0f;

// Renders the loop onto a circular track whose period() is the loop length: every note that rings past the
// end lands at the start, so the loop repeats without a seam.
void renderMusicLoop(synth::Track& tr, synth::Rng& rng);

} // namespace sound
