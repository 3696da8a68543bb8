// UiSounds.cpp — the interface: button click, switch toggle, panel pop-in.

#include "sound/Gestures.h"
#include "sound/SoundFamilies.h"

#include <algorithm>
#include <cmath>

namespace sound {

// A soft "pock": a short downward-gliding sine with a woody body and a breath of noise on top.
void renderUiClick(Track& tr, Rng& rng) {
    addChirp(tr, 0.0f, 0.06f, 1650.0f, 900.0f, 0.008f, 0.8f, 0.0006f, 0.011f);
    addPartial(tr, 0.0f, 430.0f, 0.35f, 0.014f, 0.07f, 0.0008f);
    addNoiseBurst(tr, rng, 0.0f, 3800.0f, 1.0f, 0.3f, 0.0025f);
}

// Switch: a low tick, then a little rising pop.
void renderToggle(Track& tr, Rng& rng) {
    addChirp(tr, 0.0f, 0.05f, 1500.0f, 800.0f, 0.006f, 0.6f, 0.0006f, 0.010f);
    addNoiseBurst(tr, rng, 0.0f, 3000.0f, 1.2f, 0.3f, 0.002f);
    addChirp(tr, 0.055f, 0.1f, 1100.0f, 1900.0f, 0.02f, 0.5f, 0.001f, 0.022f);
    addPartial(tr, 0.055f, 320.0f, 0.25f, 0.02f, 0.09f);
}

// Panel pops in: a rubbery rising "bloop" followed by a few bubbles climbing in pitch.
void renderPanelShow(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    int n = std::min(tr.size(), tr.frameAt(0.34f));
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        float t = tr.timeAt(i);
        float f = 260.0f * std::exp2(1.55f * smoothstep(0.0f, 0.14f, t));
        float env = std::min(1.0f, t / 0.008f) * std::exp(-t / 0.09f) * (1.0f - smoothstep(0.28f, 0.34f, t));
        float index = 0.15f * std::exp(-t / 0.05f);
        tr[i] += 0.7f * env * (sinCycles(phase + index * sinCycles(phase)) + 0.2f * sinCycles(2.0f * phase));
        phase += f / sr;
    }
    const float times[] = {0.07f, 0.12f, 0.18f, 0.25f};
    const float pitches[] = {950.0f, 1250.0f, 1600.0f, 2050.0f};
    for (int k = 0; k < 4; ++k)
        addBubble(tr, times[k] + rng.range(-0.005f, 0.005f), pitches[k], 0.045f,
                  0.4f - 0.06f * static_cast<float>(k), 1.6f);
    Svf air;
    int na = std::min(tr.size(), tr.frameAt(0.25f));
    for (int i = 0; i < na; ++i) {
        float t = tr.timeAt(i);
        if ((i & 31) == 0) air.setup(1500.0f * std::exp2(t / 0.25f), 1.2f, sr);
        float s = sinCycles(0.5f * t / 0.25f);
        tr[i] += 0.06f * s * s * air.band(rng.bipolar());
    }
}

} // namespace sound
