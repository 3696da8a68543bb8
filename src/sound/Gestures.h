#pragma once
// Gestures several families of sounds share: chirps, clunks, chimes, mallets, plucks, glass cracks, and
// whole-track low-pass and saturation. Built on the synth kit; same conventions (seconds, Hz, linear gain).
#include "sound/SynthKit.h"

#include <algorithm>
#include <cmath>

namespace sound {

using namespace synth;

// Gap to the next event of a Poisson process with `perSecond` events a second.
inline float poissonGap(Rng& rng, float perSecond) {
    return -std::log(1.0f - rng.uniform()) / perSecond;
}

// Sine whose pitch glides exponentially from fStart to fEnd (time constant glideTau) under an
// attack/exponential-decay envelope; `length` seconds with a 5 ms fade at the end.
inline void addChirp(Track& tr, float start, float length, float fStart, float fEnd, float glideTau,
                     float amp, float attack, float decayTau) {
    const float sr = tr.rateF();
    int i0 = tr.frameAt(start);
    int n = std::max(2, static_cast<int>(length * sr));
    int nr = std::max(1, std::min(n / 2, static_cast<int>(0.005f * sr)));
    float glide = 1.0f, glideMul = std::exp(-1.0f / (glideTau * sr));
    float g = amp, decay = std::exp(-1.0f / (decayTau * sr));
    float phase = 0.0f;
    for (int k = 0; k < n; ++k) {
        float t = static_cast<float>(k) / sr;
        float f = fEnd + (fStart - fEnd) * glide;
        float env = g * std::min(1.0f, t / attack);
        if (k >= n - nr) env *= static_cast<float>(n - k) / static_cast<float>(nr);
        tr.add(i0 + k, env * sinCycles(phase));
        phase += f / sr;
        glide *= glideMul;
        g *= decay;
    }
}

// Dull mechanical clunk; weight > 1 makes it lower and longer.
inline void addClunk(Track& tr, Rng& rng, float start, float amp, float weight) {
    addPartial(tr, start, 95.0f / weight, 0.6f * amp, 0.06f * weight, 0.4f * weight, 0.001f);
    addPartial(tr, start, 240.0f / weight, 0.35f * amp, 0.035f * weight, 0.22f * weight, 0.0007f);
    addPartial(tr, start, 610.0f / weight, 0.15f * amp, 0.02f, 0.12f, 0.0005f);
    addNoiseBurst(tr, rng, start, 1200.0f / weight, 0.8f, 0.3f * amp, 0.004f);
}

// Glass-and-metal chime: a bright fundamental with an octave, a twelfth and one inharmonic glint.
inline void addChime(Track& tr, float start, float freq, float amp, float tau) {
    const float nyquistGuard = 0.45f * tr.rateF();
    struct P {
        float ratio, gain, tauScale;
    };
    static constexpr P kParts[] = {
        {1.0f, 1.0f, 1.0f}, {2.0f, 0.3f, 0.45f}, {3.01f, 0.12f, 0.3f}, {5.43f, 0.05f, 0.15f}};
    for (const P& p : kParts) {
        float f = freq * p.ratio;
        if (f >= nyquistGuard) continue;
        float t = tau * p.tauScale;
        addPartial(tr, start, f, amp * p.gain, t, std::min(7.0f * t + 0.01f, 3.0f), 0.0008f);
    }
}

// Warm mallet (marimba-like): fundamental, a quickly fading fourth partial for the strike, a soft octave.
inline void addMallet(Track& tr, float start, float freq, float amp, float tau) {
    addPartial(tr, start, freq, amp, tau, 7.0f * tau, 0.0015f);
    if (freq * 3.99f < 0.45f * tr.rateF())
        addPartial(tr, start, freq * 3.99f, 0.2f * amp, 0.12f * tau, tau, 0.0008f);
    addPartial(tr, start, freq * 2.0f, 0.1f * amp, 0.4f * tau, 3.0f * tau, 0.0012f);
}

// Plucked string (harp-like): a few harmonics, the higher ones fading faster.
inline void addPluck(Track& tr, float start, float freq, float amp, float tau) {
    for (int h = 1; h <= 4; ++h) {
        float f = freq * static_cast<float>(h);
        if (f >= 0.45f * tr.rateF()) break;
        float t = tau / (0.6f + 0.4f * static_cast<float>(h));
        addPartial(tr, start, f, amp / static_cast<float>(h * h) * (h == 1 ? 1.0f : 1.6f), t, 6.0f * t,
                   0.001f);
    }
}

// A quick cluster of glassy cracks: bright noise ticks a few milliseconds apart, getting weaker.
inline void addCrackCluster(Track& tr, Rng& rng, float start, int count, float amp) {
    float t = start;
    for (int k = 0; k < count; ++k) {
        float a = amp * (1.0f - 0.1f * static_cast<float>(k));
        addNoiseBurst(tr, rng, t, rng.logRange(2500.0f, 6500.0f), 1.4f, 0.55f * a, rng.range(0.003f, 0.008f));
        addNoiseBurst(tr, rng, t, 0.0f, 1.0f, 0.2f * a, 0.0007f);
        t += rng.range(0.004f, 0.018f);
    }
}

// Two-pole low-pass over the whole track: takes the fizz off the top of noisy sounds.
inline void lowpassTrack(Track& tr, float cutoffHz) {
    Svf lp;
    lp.setup(cutoffHz, 0.707f, tr.rateF());
    for (int i = 0; i < tr.size(); ++i)
        tr[i] = lp.low(tr[i]);
}

// Gentle saturation that rounds the loudest peaks: the track is scaled to peak 1, driven by `drive`
// through a soft curve and scaled back.
inline void saturateTrack(Track& tr, float drive) {
    float peak = 0.0f;
    for (int i = 0; i < tr.size(); ++i)
        peak = std::max(peak, std::abs(tr[i]));
    if (peak <= 0.0f) return;
    for (int i = 0; i < tr.size(); ++i)
        tr[i] = softSat(drive * tr[i] / peak) * peak / drive;
}

} // namespace sound
