// VoiceSounds.cpp — the side character: speech babble and text typing out.

#include "sound/Gestures.h"
#include "sound/SoundFamilies.h"

#include <algorithm>
#include <cmath>

namespace sound {

// Cute babble: syllables of a small, high voice — a buzzy source through two vowel formants, each syllable
// with its own pitch and glide, grouped into words, the last one rising like a cheerful question.
void renderSpeechBlip(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    struct Vowel {
        float f1, f2;
    };
    static constexpr Vowel kVowels[] = {{900, 1500}, {550, 2300}, {380, 2700}, {600, 1100}, {420, 900}};
    static constexpr int kSteps[] = {0, 2, 4, 7, 9, 12};
    float t = 0.02f;
    int syllable = 0;
    while (true) {
        float len = rng.range(0.07f, 0.12f);
        if (t + len > 1.25f) break;
        bool last = t + len + 0.2f > 1.25f;
        float pitch = 420.0f * std::exp2(static_cast<float>(kSteps[rng.below(6)]) / 12.0f);
        float glide = last ? 0.25f : rng.range(-0.08f, 0.08f);
        const Vowel& v = kVowels[rng.below(5)];
        SawOsc source;
        Svf f1, f2;
        f1.setup(v.f1 * 1.25f, 6.0f, sr);
        f2.setup(v.f2 * 1.25f, 8.0f, sr);
        float phase = 0.0f;
        int i0 = tr.frameAt(t), n = static_cast<int>(len * sr);
        for (int k = 0; k < n; ++k) {
            float tt = static_cast<float>(k) / sr;
            float f = pitch * (1.0f + glide * tt / len);
            float env = smoothstep(0.0f, 0.012f, tt) * (1.0f - smoothstep(len - 0.025f, len, tt));
            float s = source.tick(f / sr);
            tr.add(i0 + k, env * (0.6f * f1.band(s) + 0.35f * f2.band(s) + 0.15f * sinCycles(phase)));
            phase += f / sr;
        }
        if (last) break;
        ++syllable;
        t += len + (syllable % 4 == 0 ? 0.08f : rng.range(0.015f, 0.05f));
    }
    saturateTrack(tr, 1.3f);
    lowpassTrack(tr, 6000.0f);
}

// Text typing out: 32 soft blips per loop on a pentatonic walk, accented on the beat. Rendered on a
// circular track, so the pattern joins its own start exactly.
void renderTextReveal(Track& tr, Rng& rng) {
    static constexpr float kScale[] = {84, 86, 88, 91, 93};
    int step = 2;
    const float spacing = tr.period() / 32.0f;
    for (int k = 0; k < 32; ++k) {
        step = std::clamp(step + rng.below(3) - 1, 0, 4);
        float f = midiHz(kScale[step]);
        float amp = (k % 2 == 0 ? 0.75f : 0.5f) + rng.range(0.0f, 0.1f);
        float t = spacing * static_cast<float>(k);
        addPartial(tr, t, f, amp, 0.012f, 0.045f, 0.001f);
        addPartial(tr, t, 2.0f * f, 0.15f * amp, 0.006f, 0.03f, 0.001f);
    }
}

} // namespace sound
