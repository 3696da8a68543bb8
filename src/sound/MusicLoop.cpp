// MusicLoop.cpp — the background music: a light, bouncy 16-bar loop in C major at 120 bpm.
//
// Form (bars 1–16):  A  C Am F G | A' C Am F G | B  F G Em Am | B' Dm G Em-Am F-G
// A is sparse (off-beat piano stabs, bass, kick, clap, off-beat hats); A' adds a shaker; B switches the piano
// to a legato pattern and adds a pad, a glockenspiel arpeggio and a syncopated kick; B' turns around into
// bar 1. The tune is written out note by note; small seeded variations of timing and velocity keep the
// repeats from sounding mechanical. Everything is rendered onto circular tracks, so tails ring into bar 1.
//
// Index: 1. instruments  2. score  3. arrangement

#include "sound/MusicLoop.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace sound {

using namespace synth;

namespace {

// ---- 1. Instruments ------------------------------------------------------------------------------
//
// On a window of the loop a note renders only up to the last frame the window keeps, and before the first
// one it only steps its oscillators and envelopes (so that what it keeps is what it makes on the whole loop).

// The k a note shaped by `env` renders from frame i0: all of them on a whole track.
Track::Kept noteSpan(const Track& tr, int i0, const AdsrEnv& env) {
    if (tr.whole()) return {0, std::numeric_limits<int>::max()};
    return tr.kept(i0, env.maxFrames());
}

// Electric-piano chord stab: two-operator FM per note (modulator at the carrier's frequency) whose
// brightness fades fast; the notes of a chord share one envelope.
void addKeys(Track& tr, float start, float gate, const int (&notes)[3], float amp) {
    const float sr = tr.rateF();
    AdsrEnv env(sr, 0.004f, 0.25f, 0.35f, 0.07f, gate);
    float index = 0.2f;
    const float indexMul = std::exp(-1.0f / (0.12f * sr));
    float inc[3];
    for (int n = 0; n < 3; ++n)
        inc[n] = midiHz(static_cast<float>(notes[n])) / sr;
    Phasor p[3];
    const int i0 = tr.frameAt(start);
    const Track::Kept kept = noteSpan(tr, i0, env);
    if (kept.empty()) return;
    for (int k = 0; k < kept.end && !env.done(); ++k) {
        const float e = env.tick(), m = 0.05f + index;
        if (k >= kept.begin) {
            float v = 0.0f;
            for (int n = 0; n < 3; ++n) {
                float ph = p[n].tick(inc[n]);
                v += sinCycles(ph + m * sinCycles(ph));
            }
            tr.add(i0 + k, amp * e * v);
        } else {
            for (int n = 0; n < 3; ++n)
                p[n].tick(inc[n]);
        }
        index *= indexMul;
    }
}

// Round plucked bass; the second and third harmonics carry it on small speakers.
void addBass(Track& tr, float start, float gate, float freq, float amp) {
    const float sr = tr.rateF();
    AdsrEnv env(sr, 0.004f, 0.18f, 0.55f, 0.05f, gate);
    float bright = 1.0f;
    const float brightMul = std::exp(-1.0f / (0.1f * sr));
    Phasor p;
    const int i0 = tr.frameAt(start);
    const Track::Kept kept = noteSpan(tr, i0, env);
    if (kept.empty()) return;
    for (int k = 0; k < kept.end && !env.done(); ++k) {
        float e = env.tick();
        float ph = p.tick(freq / sr);
        if (k >= kept.begin) {
            float v = sinCycles(ph) + (0.25f + 0.35f * bright) * sinCycles(2.0f * ph) +
                      (0.08f + 0.15f * bright) * sinCycles(3.0f * ph);
            tr.add(i0 + k, amp * e * v);
        }
        bright *= brightMul;
    }
}

void addKick(Track& tr, Rng& rng, float start, float amp) {
    const float sr = tr.rateF();
    const int i0 = tr.frameAt(start), n = static_cast<int>(0.3f * sr),
              attack = static_cast<int>(0.0005f * sr) + 1;
    float glide = 1.0f, g = amp, phase = 0.0f;
    const float glideMul = std::exp(-1.0f / (0.03f * sr)), decayMul = std::exp(-1.0f / (0.11f * sr));
    const Track::Kept kept = tr.kept(i0, n);
    for (int k = 0; k < kept.end; ++k) {
        if (k >= kept.begin) {
            float fade = std::min(1.0f, static_cast<float>(k) / static_cast<float>(attack)) *
                         std::min(1.0f, static_cast<float>(n - k) / (0.01f * sr));
            tr.add(i0 + k, g * fade * sinCycles(phase));
        }
        phase += (48.0f + 90.0f * glide) / sr;
        glide *= glideMul;
        g *= decayMul;
    }
    addNoiseBurst(tr, rng, start, 2500.0f, 0.7f, 0.12f * amp, 0.003f);
}

// Soft clap: three quick bursts and a short tail, with a little snare body.
void addClap(Track& tr, Rng& rng, float start, float amp) {
    const float offsets[3] = {0.0f, 0.011f, 0.022f}, gains[3] = {0.6f, 0.7f, 1.0f};
    for (int k = 0; k < 3; ++k)
        addNoiseBurst(tr, rng, start + offsets[k], 1400.0f, 0.9f, 0.5f * amp * gains[k], 0.006f);
    addNoiseBurst(tr, rng, start + 0.022f, 1600.0f, 0.7f, 0.35f * amp, 0.06f);
    addPartial(tr, start, 200.0f, 0.3f * amp, 0.05f, 0.25f);
}

// Lead: a mallet strike (fundamental, fast fourth partial, soft octave) blended with a sustained soft tone
// that holds for the written length, with a delayed vibrato.
void addLead(Track& tr, float start, float gate, float freq, float amp) {
    const float sr = tr.rateF();
    addPartial(tr, start, freq, 0.7f * amp, 0.35f, 1.2f, 0.0015f);
    addPartial(tr, start, 3.99f * freq, 0.15f * amp, 0.04f, 0.25f, 0.0008f);
    addPartial(tr, start, 2.0f * freq, 0.08f * amp, 0.15f, 0.6f, 0.0012f);
    AdsrEnv env(sr, 0.03f, 0.3f, 0.6f, 0.1f, gate);
    Phasor p;
    const int i0 = tr.frameAt(start);
    const Track::Kept kept = noteSpan(tr, i0, env);
    if (kept.empty()) return;
    float inc = freq / sr;
    for (int k = 0; k < kept.end && !env.done(); ++k) {
        if ((k & 15) == 0) {
            float t = static_cast<float>(k) / sr;
            inc = freq * (1.0f + 0.004f * smoothstep(0.15f, 0.35f, t) * sinCycles(5.2f * t)) / sr;
        }
        float e = env.tick();
        float ph = p.tick(inc);
        if (k >= kept.begin) tr.add(i0 + k, 0.3f * amp * e * (sinCycles(ph) + 0.12f * sinCycles(3.0f * ph)));
    }
}

// Glockenspiel: a bar's bright, inharmonic partials.
void addGlock(Track& tr, float start, float freq, float amp) {
    addPartial(tr, start, freq, amp, 0.3f, 1.5f, 0.0008f);
    if (2.76f * freq < 0.45f * tr.rateF())
        addPartial(tr, start, 2.76f * freq, 0.25f * amp, 0.09f, 0.5f, 0.0006f);
    if (5.4f * freq < 0.45f * tr.rateF())
        addPartial(tr, start, 5.4f * freq, 0.08f * amp, 0.045f, 0.25f, 0.0005f);
}

// Pad: two detuned sines with a slow swell.
void addPad(Track& tr, float start, float gate, float freq, float amp) {
    const float sr = tr.rateF();
    AdsrEnv env(sr, 0.35f, 1.0f, 0.8f, 0.25f, gate);
    Rotor a(1.0023 * freq, sr), b(0.9977 * freq, sr);
    const int i0 = tr.frameAt(start);
    const Track::Kept kept = noteSpan(tr, i0, env);
    for (int k = 0; k < kept.end && !env.done(); ++k)
        tr.add(i0 + k, 0.5f * amp * env.tick() * (a.tick() + b.tick()));
}

// ---- 2. Score ------------------------------------------------------------------------------------

struct Chord {
    int root;       // pitch class, 0 = C
    int voicing[3]; // MIDI notes of the piano chord, kept close for smooth voice leading
};
constexpr Chord kC{0, {60, 64, 67}};
constexpr Chord kAm{9, {60, 64, 69}};
constexpr Chord kF{5, {60, 65, 69}};
constexpr Chord kG{7, {59, 62, 67}};
constexpr Chord kEm{4, {59, 64, 67}};
constexpr Chord kDm{2, {62, 65, 69}};

// Chord of each half bar.
constexpr const Chord* kHalfBars[32] = {
    &kC, &kC, &kAm, &kAm, &kF,  &kF,  &kG,  &kG,  &kC,  &kC,  &kAm, &kAm, &kF,  &kF,  &kG, &kG,
    &kF, &kF, &kG,  &kG,  &kEm, &kEm, &kAm, &kAm, &kDm, &kDm, &kG,  &kG,  &kEm, &kAm, &kF, &kG,
};

const Chord& chordAt(int bar, float eighth) {
    return *kHalfBars[(bar % 16) * 2 + (eighth >= 4.0f ? 1 : 0)];
}

// Bass note for a pitch class: between E2 and D#3.
int bassRoot(int pitchClass) {
    return 40 + (pitchClass - 4 + 12) % 12;
}

struct TuneNote {
    int bar, eighth, eighths, midi;
};
constexpr TuneNote kTune[] = {
    // A
    {0, 0, 2, 76},
    {0, 2, 1, 79},
    {0, 3, 2, 84},
    {0, 6, 1, 83},
    {0, 7, 1, 79},
    {1, 0, 3, 81},
    {1, 3, 1, 76},
    {1, 4, 2, 79},
    {1, 6, 1, 76},
    {1, 7, 1, 74},
    {2, 0, 2, 72},
    {2, 2, 1, 77},
    {2, 3, 2, 81},
    {2, 5, 1, 79},
    {2, 6, 1, 77},
    {2, 7, 1, 76},
    {3, 0, 3, 74},
    {3, 4, 1, 71},
    {3, 5, 1, 74},
    {3, 6, 2, 79},
    // A'
    {4, 0, 2, 76},
    {4, 2, 1, 79},
    {4, 3, 2, 84},
    {4, 5, 1, 86},
    {4, 6, 2, 88},
    {5, 0, 2, 84},
    {5, 2, 1, 81},
    {5, 3, 2, 76},
    {5, 5, 1, 79},
    {5, 6, 2, 81},
    {6, 0, 1, 77},
    {6, 1, 1, 81},
    {6, 2, 2, 84},
    {6, 4, 1, 81},
    {6, 5, 1, 79},
    {6, 6, 1, 77},
    {6, 7, 1, 81},
    {7, 0, 4, 79},
    {7, 6, 1, 74},
    {7, 7, 1, 76},
    // B
    {8, 0, 2, 77},
    {8, 2, 2, 81},
    {8, 4, 3, 84},
    {8, 7, 1, 81},
    {9, 0, 2, 83},
    {9, 2, 2, 79},
    {9, 4, 3, 74},
    {9, 7, 1, 79},
    {10, 0, 2, 79},
    {10, 2, 2, 83},
    {10, 4, 2, 88},
    {10, 6, 1, 86},
    {10, 7, 1, 83},
    {11, 0, 3, 84},
    {11, 3, 1, 81},
    {11, 4, 4, 76},
    // B'
    {12, 0, 1, 74},
    {12, 1, 1, 77},
    {12, 2, 2, 81},
    {12, 4, 2, 84},
    {12, 6, 1, 81},
    {12, 7, 1, 77},
    {13, 0, 2, 79},
    {13, 2, 1, 83},
    {13, 3, 3, 86},
    {13, 6, 1, 83},
    {13, 7, 1, 81},
    {14, 0, 2, 79},
    {14, 2, 2, 76},
    {14, 4, 2, 81},
    {14, 6, 2, 84},
    {15, 0, 2, 81},
    {15, 2, 2, 77},
    {15, 4, 2, 79},
    {15, 6, 1, 71},
    {15, 7, 1, 74},
};

struct BassStep {
    float eighth, eighths;
    int interval; // semitones above the root; kApproach: a semitone below the next bar's root
};
constexpr int kApproach = 100;
constexpr BassStep kBassA[] = {{0, 1.5f, 0}, {2, 0.8f, 0}, {3, 0.8f, 12},
                               {4, 1.5f, 7}, {6, 0.8f, 0}, {7, 0.8f, 12}};
constexpr BassStep kBassB[] = {{0, 2, 0},     {3, 1, 0},    {4, 1, 7},
                               {5, 0.8f, 12}, {6, 0.8f, 7}, {7, 0.8f, kApproach}};

// ---- 3. Arrangement ------------------------------------------------------------------------------

// Bass, kick and hats go onto `dry`; everything else onto `room`, which goes through the room reverb. Both
// are circular tracks of the loop's length, or windows of them (the events that do not touch a window are
// skipped, drawing the same random numbers).
void arrange(Track& tr, Track& room, Rng& rng) {
    const float eighth = tr.period() / 128.0f; // 16 bars of 8 eighths
    auto at = [&](int bar, float e) { return (static_cast<float>(bar) * 8.0f + e) * eighth; };
    auto humanise = [&] { return rng.range(-0.003f, 0.003f); };
    auto vary = [&] { return rng.range(0.92f, 1.08f); };

    for (int bar = 0; bar < 16; ++bar) {
        const bool sectionB = bar >= 8;

        // Piano.
        if (!sectionB) {
            for (int e : {1, 3, 5, 7}) {
                const Chord& c = chordAt(bar, static_cast<float>(e));
                float amp = (e == 3 || e == 7 ? 0.12f : 0.1f) * vary();
                addKeys(room, at(bar, static_cast<float>(e)) + humanise(), 0.16f, c.voicing, amp);
            }
        } else {
            const float pattern[4][2] = {{0, 3}, {3, 1}, {5, 1}, {6, 2}};
            for (const auto& step : pattern) {
                const Chord& c = chordAt(bar, step[0]);
                addKeys(room, at(bar, step[0]) + humanise(), 0.9f * step[1] * eighth, c.voicing,
                        0.1f * vary());
            }
            // Pad, one swell per chord.
            const bool split = chordAt(bar, 0).root != chordAt(bar, 4).root;
            for (int half = 0; half < (split ? 2 : 1); ++half) {
                const Chord& c = chordAt(bar, 4.0f * static_cast<float>(half));
                float gate = (split ? 4.0f : 8.0f) * eighth;
                for (int note : c.voicing)
                    addPad(room, at(bar, 4.0f * static_cast<float>(half)), gate,
                           midiHz(static_cast<float>(note)), 0.025f);
            }
            // Glockenspiel arpeggio up the chord on beats 3 and 4.
            const Chord& c = chordAt(bar, 4);
            const int arp[4] = {c.voicing[0] + 12, c.voicing[1] + 12, c.voicing[2] + 12, c.voicing[0] + 24};
            for (int k = 0; k < 4; ++k)
                addGlock(room, at(bar, 4.0f + static_cast<float>(k)) + humanise(),
                         midiHz(static_cast<float>(arp[k])), 0.06f * vary());
        }

        // Bass.
        const BassStep* steps = sectionB ? kBassB : kBassA;
        const std::size_t stepCount = sectionB ? std::size(kBassB) : std::size(kBassA);
        for (std::size_t k = 0; k < stepCount; ++k) {
            const BassStep& s = steps[k];
            int root = bassRoot(chordAt(bar, s.eighth).root);
            int note = s.interval == kApproach ? bassRoot(chordAt(bar + 1, 0).root) - 1 : root + s.interval;
            addBass(tr, at(bar, s.eighth), 0.9f * s.eighths * eighth, midiHz(static_cast<float>(note)),
                    0.32f * vary());
        }

        // Drums.
        std::vector<float> kicks = {0, 4};
        if (sectionB && bar != 15) kicks.push_back(3);
        for (float e : kicks)
            addKick(tr, rng, at(bar, e), e == 3 ? 0.35f : 0.55f);
        for (float e : {2.0f, 6.0f})
            addClap(room, rng, at(bar, e), 0.3f * vary());
        if (bar == 7 || bar == 15) {
            addClap(room, rng, at(bar, 7.0f), 0.12f);
            addClap(room, rng, at(bar, 7.5f), 0.18f);
        }
        for (int e = 0; e < 8; ++e) {
            bool offBeat = (e & 1) != 0;
            if (bar < 4 && !offBeat) continue;
            bool open = e == 7 && (bar & 1) != 0;
            float amp = (offBeat ? 0.1f : 0.05f) * vary();
            addNoiseBurst(tr, rng, at(bar, static_cast<float>(e)) + humanise(), 8500.0f, 0.8f,
                          open ? 0.09f : amp, open ? 0.07f : 0.012f);
        }
        if (bar >= 4)
            for (int s = 0; s < 16; ++s)
                addNoiseBurst(tr, rng, at(bar, 0.5f * static_cast<float>(s)), 6500.0f, 1.2f,
                              (s & 1) ? 0.05f : 0.035f, 0.02f);
    }
    addNoiseBurst(room, rng, at(0, 0), 7000.0f, 0.5f, 0.12f, 0.35f);
    addNoiseBurst(room, rng, at(8, 0), 7000.0f, 0.5f, 0.1f, 0.35f);

    // Tune.
    for (const TuneNote& n : kTune) {
        float amp = (n.bar >= 8 && n.bar < 12 ? 0.19f : 0.22f) * vary();
        addLead(room, at(n.bar, static_cast<float>(n.eighth)) + humanise(),
                0.92f * static_cast<float>(n.eighths) * eighth, midiHz(static_cast<float>(n.midi)), amp);
    }

}

constexpr float kRoomWet = 0.35f, kRoomDecay = 1.4f, kRoomDamping = 0.4f;

// The room's state after a whole pass over the loop depends only on its last few seconds: what came before
// has died away far below the floats' rounding (60 dB every 1.4 s).
constexpr float kRoomWarmSeconds = 6.0f;

} // namespace

void renderMusicLoop(Track& tr, Rng& rng) {
    Track room(tr.rate(), tr.size(), true, tr.period());
    arrange(tr, room, rng);
    addRoom(room, kRoomWet, kRoomDecay, kRoomDamping, true);

    // Sum and glue with a gentle saturation of the peaks.
    float peak = 0.0f;
    for (int i = 0; i < tr.size(); ++i) {
        tr[i] += room[i];
        peak = std::max(peak, std::abs(tr[i]));
    }
    if (peak > 0.0f)
        for (int i = 0; i < tr.size(); ++i)
            tr[i] = glueMusic(tr[i], peak);
}

MusicLoopBlocks::MusicLoopBlocks(int rate, int frames, float period, std::uint32_t seed, int blockFrames)
    : m_rate(rate), m_frames(std::max(1, frames)), m_period(period), m_seed(seed),
      m_block(std::max(1, blockFrames)), m_warmRoom(rate, kRoomDecay, kRoomDamping), m_room(m_warmRoom) {
    // The loop's end rings into its start through the room: it starts warm with the loop's last seconds.
    const int warm = std::min(m_frames, static_cast<int>(std::lround(kRoomWarmSeconds * static_cast<float>(m_rate))));
    for (int from = m_frames - warm; from < m_frames; from += m_block) {
        const int count = std::min(m_block, m_frames - from);
        Track dry = Track::window(m_rate, m_frames, m_period, from, count);
        Track room = Track::window(m_rate, m_frames, m_period, from, count);
        Rng rng(m_seed);
        arrange(dry, room, rng);
        for (int i = from; i < from + count; ++i)
            m_warmRoom.process(room[i]);
    }
    rewind();
}

void MusicLoopBlocks::rewind() {
    m_room = m_warmRoom;
    m_at = 0;
    m_mix.clear();
}

const std::vector<float>& MusicLoopBlocks::next() {
    const int from = m_at, count = std::min(m_block, m_frames - m_at);
    m_mix.clear();
    if (count <= 0) return m_mix;
    Track dry = Track::window(m_rate, m_frames, m_period, from, count);
    Track room = Track::window(m_rate, m_frames, m_period, from, count);
    Rng rng(m_seed);
    arrange(dry, room, rng);
    for (int i = from; i < from + count; ++i) {
        const float x = room[i];
        dry[i] += x + kRoomWet * m_room.process(x);
    }
    m_at += count;
    m_mix = std::move(dry.samples());
    return m_mix;
}

} // namespace sound
