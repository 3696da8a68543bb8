// RewardSounds.cpp — rewards and chimes: coins, task and level complete, camera zoom, reward.

#include "sound/Gestures.h"
#include "sound/SoundFamilies.h"

#include <algorithm>
#include <cmath>

namespace sound {

// One coin: two quick bright notes.
void renderCoin(Track& tr, Rng&) {
    addChime(tr, 0.0f, midiHz(88.0f), 0.5f, 0.06f);
    addChime(tr, 0.075f, midiHz(95.0f), 0.7f, 0.22f);
}

// A run of coins: ten chimes climbing a pentatonic scale, sparkling at the top.
void renderCoins(Track& tr, Rng& rng) {
    const float notes[] = {79, 81, 84, 86, 88, 91, 93, 96, 98, 100};
    for (int k = 0; k < 10; ++k) {
        float t = 0.07f * static_cast<float>(k);
        addChime(tr, t, midiHz(notes[k]), 0.45f + 0.025f * static_cast<float>(k), k == 9 ? 0.45f : 0.16f);
    }
    for (int k = 0; k < 14; ++k)
        addPartial(tr, rng.range(0.4f, 1.0f), rng.logRange(3500.0f, 8000.0f), rng.range(0.03f, 0.08f), 0.04f,
                   0.25f, 0.0008f);
    addRoom(tr, 0.15f, 1.0f);
}

// Task done: a warm mallet arpeggio up to the octave over a soft pad, with a chime on top.
void renderTaskComplete(Track& tr, Rng&) {
    const float sr = tr.rateF();
    const float notes[] = {72, 76, 79, 84};
    const float times[] = {0.0f, 0.085f, 0.17f, 0.27f};
    for (int k = 0; k < 4; ++k)
        addMallet(tr, times[k], midiHz(notes[k]), k == 3 ? 0.7f : 0.5f, k == 3 ? 0.8f : 0.35f);
    addChime(tr, 0.27f, midiHz(96.0f), 0.15f, 0.5f);
    const float pad[] = {60, 64, 67};
    for (float note : pad) {
        float f = midiHz(note);
        AdsrEnv env(sr, 0.12f, 0.3f, 0.7f, 0.3f, 0.6f);
        Phasor a, b;
        for (int i = 0; i < tr.size() && !env.done(); ++i) {
            float e = env.tick();
            tr[i] += 0.08f * e * (sinCycles(a.tick(f / sr)) + sinCycles(b.tick(1.003f * f / sr)));
        }
    }
    addRoom(tr, 0.2f, 1.2f);
}

namespace {

// Brass voice for the fanfare: two slightly detuned saws through a low-pass that opens on the attack,
// with a delayed vibrato on long notes.
void addBrass(Track& tr, float start, float length, float note, float amp) {
    const float sr = tr.rateF();
    const float f = midiHz(note);
    SawOsc a, b;
    Svf lp;
    AdsrEnv env(sr, 0.03f, 0.15f, 0.75f, 0.12f, length);
    AdsrEnv bright(sr, 0.02f, 0.12f, 0.45f, 0.1f, length);
    int i0 = tr.frameAt(start);
    for (int k = 0; !env.done() && i0 + k < tr.size(); ++k) {
        float t = static_cast<float>(k) / sr;
        float e = env.tick(), br = bright.tick();
        float vib = 1.0f + 0.005f * smoothstep(0.25f, 0.5f, t) * sinCycles(5.5f * t);
        if ((k & 15) == 0) lp.setup(std::min(f * (1.2f + 5.0f * br), 9000.0f), 0.9f, sr);
        float s = 0.5f * (a.tick(f * vib * 1.0035f / sr) + b.tick(f * vib * 0.9965f / sr));
        tr.add(i0 + k, amp * e * lp.low(s));
    }
}

// Timpani-like boom: a low sine dropping in pitch with a soft mallet noise.
void addBoom(Track& tr, Rng& rng, float start, float amp) {
    addChirp(tr, start, 0.6f, 110.0f, 55.0f, 0.08f, amp, 0.002f, 0.25f);
    addNoiseBurst(tr, rng, start, 400.0f, 0.7f, 0.4f * amp, 0.02f);
}

} // namespace

// Level complete: a brass fanfare climbing G-C-E-G and landing on a C major chord, with booms, a glockenspiel
// doubling the tune, and a shimmer of cymbal and sparkles on the final chord.
void renderLevelComplete(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    struct N {
        float start, length, note;
    };
    static constexpr N kTune[] = {{0.0f, 0.12f, 67},  {0.15f, 0.12f, 72}, {0.3f, 0.12f, 76},
                                  {0.45f, 0.32f, 79}, {0.82f, 0.12f, 76}, {0.97f, 1.6f, 84}};
    for (const N& n : kTune) {
        addBrass(tr, n.start, n.length, n.note, 0.5f);
        if (n.start < 0.9f) addBrass(tr, n.start, n.length, n.note - 12.0f, 0.25f);
        addChime(tr, n.start, 2.0f * midiHz(n.note), 0.12f, 0.25f);
    }
    static constexpr float kChord[] = {60, 67, 72, 76};
    for (float note : kChord)
        addBrass(tr, 0.97f, 1.6f, note, 0.28f);
    addBoom(tr, rng, 0.0f, 0.35f);
    addBoom(tr, rng, 0.97f, 0.6f);
    Svf cymbal;
    cymbal.setup(6000.0f, 0.7f, sr);
    int i0 = tr.frameAt(0.97f);
    for (int i = i0; i < tr.size(); ++i) {
        float t = tr.timeAt(i - i0);
        tr[i] += 0.07f * smoothstep(0.0f, 0.005f, t) * std::exp(-t / 0.9f) * cymbal.high(rng.bipolar());
    }
    for (int k = 0; k < 25; ++k)
        addPartial(tr, rng.range(1.0f, 2.6f), rng.logRange(3000.0f, 7000.0f), rng.range(0.02f, 0.06f), 0.05f,
                   0.3f, 0.0008f);
    addRoom(tr, 0.25f, 1.6f);
}

// Camera zoom: a soft whoosh, a band of noise sweeping up and back down with a faint tonal body.
void renderZoom(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    PinkNoise pink;
    Band4 band;
    float phase = 0.0f;
    int n = std::min(tr.size(), tr.frameAt(0.56f));
    for (int i = 0; i < n; ++i) {
        float t = tr.timeAt(i);
        float u = t / 0.56f;
        float rise = smoothstep(0.0f, 0.55f, u), fall = smoothstep(0.55f, 1.0f, u);
        if ((i & 31) == 0) band.setup(500.0f * std::exp2(2.1f * rise - 1.3f * fall), 0.9f, sr);
        float s = sinCycles(0.5f * u);
        float env = s * s;
        float f = 300.0f + 300.0f * rise - 150.0f * fall;
        tr[i] = env * (2.0f * band.process(pink.tick(rng.bipolar())) + 0.05f * sinCycles(phase));
        phase += f / sr;
    }
}

// Reward: a harp glissando up two octaves, a bell chord, a swelling pad and sparkles.
void renderReward(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float gliss[] = {72, 76, 79, 84, 88, 91, 96};
    for (int k = 0; k < 7; ++k)
        addPluck(tr, 0.045f * static_cast<float>(k), midiHz(gliss[k]), 0.35f, 0.35f);
    for (float note : {84.0f, 88.0f, 91.0f})
        addChime(tr, 0.34f, midiHz(note), 0.35f, 0.7f);
    for (float note : {72.0f, 76.0f, 79.0f}) {
        float f = midiHz(note);
        Phasor p;
        for (int i = 0; i < tr.size(); ++i) {
            float t = tr.timeAt(i);
            float env = smoothstep(0.0f, 0.35f, t) * std::exp(-std::max(0.0f, t - 0.4f) / 0.45f);
            tr[i] += 0.07f * env * sinCycles(p.tick(f / sr));
        }
    }
    for (int k = 0; k < 30; ++k)
        addPartial(tr, rng.range(0.3f, 1.4f), rng.logRange(3500.0f, 8000.0f), rng.range(0.04f, 0.1f), 0.05f,
                   0.3f, 0.0008f);
    addRoom(tr, 0.25f, 1.5f);
}

} // namespace sound
