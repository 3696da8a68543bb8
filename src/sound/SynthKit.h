#pragma once
// Building blocks of the game's synthesised sounds: a seeded noise source, a table sine, a band-limited saw,
// state-variable and one-pole filters, envelopes, a small room reverb, and the Track that sounds are rendered
// into, with helpers that drop short events (partials, bubbles, noise bursts) on it. Used by the recipes in
// src/sound only.
//
// Conventions: time in seconds, frequency in Hz, amplitude linear (1 = full scale). Everything is
// deterministic: the same seed gives the same samples on the same build.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sound::synth {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kTwoPi = 2.0f * kPi;

// MIDI note number to Hz (69 = A4 = 440 Hz).
inline float midiHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

// Small PCG-style generator: fast, portable, and the same sequence everywhere for a seed.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : m_state(seed ^ 0x9e3779b9u) { next(); }

    std::uint32_t next() {
        m_state = m_state * 747796405u + 2891336453u;
        std::uint32_t word = ((m_state >> ((m_state >> 28u) + 4u)) ^ m_state) * 277803737u;
        return (word >> 22u) ^ word;
    }
    // Uniform in [0, 1).
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [-1, 1).
    float bipolar() { return uniform() * 2.0f - 1.0f; }
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }
    // Log-uniform in [lo, hi): even spread over octaves, for frequencies.
    float logRange(float lo, float hi) { return lo * std::exp2(std::log2(hi / lo) * uniform()); }
    // Integer in [0, n).
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    // Skips n draws in a few steps (jumps the congruential state), as if next() had been called n times.
    void discard(std::uint32_t n) {
        std::uint32_t mul = 1u, add = 0u, stepMul = 747796405u, stepAdd = 2891336453u;
        for (; n > 0; n >>= 1) {
            if (n & 1u) {
                mul *= stepMul;
                add = add * stepMul + stepAdd;
            }
            stepAdd *= stepMul + 1u;
            stepMul *= stepMul;
        }
        m_state = m_state * mul + add;
    }

private:
    std::uint32_t m_state;
};

// sin(2π·phase) for a phase in cycles (any value), by table lookup with linear interpolation
// (error below 1e-6, several times cheaper than std::sin).
inline float sinCycles(float phase) {
    constexpr int kSize = 4096;
    static const std::array<float, kSize + 1> table = [] {
        std::array<float, kSize + 1> t{};
        for (int i = 0; i <= kSize; ++i)
            t[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / kSize));
        return t;
    }();
    // Truncation instead of std::floor: much cheaper where floor is a library call. Phases stay far below
    // the range of int here.
    float p = phase - static_cast<float>(static_cast<int>(phase));
    if (p < 0.0f) p += 1.0f;
    float x = p * kSize;
    int i = std::min(static_cast<int>(x), kSize - 1);
    float f = x - static_cast<float>(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

// Cheap tanh-like soft saturation; exact ±1 beyond ±3, unity slope at 0.
inline float softSat(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

inline float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Attack-decay-sustain-release level at time t for a note held `gate` seconds: linear attack, exponential
// decay towards `sustain` and exponential release (decayTau, releaseTau are time constants in seconds).
inline float adsr(float t, float attack, float decayTau, float sustain, float releaseTau, float gate) {
    auto held = [&](float u) {
        if (u < attack) return u / attack;
        return sustain + (1.0f - sustain) * std::exp(-(u - attack) / decayTau);
    };
    if (t < 0.0f) return 0.0f;
    if (t < gate) return held(t);
    return held(gate) * std::exp(-(t - gate) / releaseTau);
}

// The same ADSR shape computed sample by sample with multiplications only, for instruments that play many
// notes. Starts at 0, attacks linearly, decays towards sustain, releases after `gate` seconds.
class AdsrEnv {
public:
    AdsrEnv(float rate, float attack, float decayTau, float sustain, float releaseTau, float gate)
        : m_attackFrames(std::max(1, static_cast<int>(attack * rate))),
          m_gateFrames(std::max(1, static_cast<int>(gate * rate))), m_sustain(sustain),
          m_decayMul(std::exp(-1.0f / (decayTau * rate))),
          m_releaseMul(std::exp(-1.0f / (releaseTau * rate))) {}

    float tick() {
        float v;
        if (m_frame < m_gateFrames) {
            if (m_frame < m_attackFrames) {
                v = static_cast<float>(m_frame) / static_cast<float>(m_attackFrames);
            } else {
                v = m_sustain + (1.0f - m_sustain) * m_decay;
                m_decay *= m_decayMul;
            }
            m_level = v;
        } else {
            m_level *= m_releaseMul;
            v = m_level;
        }
        ++m_frame;
        return v;
    }
    // True once released and below -70 dB: the note can stop rendering.
    bool done() const { return m_frame > m_gateFrames && m_level < 3e-4f; }
    // Frames a fresh envelope ticks at most before done(): the gate, then the release from full level
    // down to -70 dB (with room for the rounding of the repeated multiplications).
    int maxFrames() const {
        const double release = std::log(3e-4) / std::log(static_cast<double>(m_releaseMul));
        return m_gateFrames + 2 + static_cast<int>(release * 1.01) + 16;
    }

private:
    int m_attackFrames, m_gateFrames;
    float m_sustain, m_decayMul, m_releaseMul;
    float m_decay = 1.0f, m_level = 0.0f;
    int m_frame = 0;
};

// Phase accumulator in cycles, kept in [0, 1). Increments must stay below 1 (frequency below the rate).
struct Phasor {
    float phase = 0.0f;
    float tick(float increment) {
        float p = phase;
        phase += increment;
        if (phase >= 1.0f) phase -= 1.0f;
        return p;
    }
};

// Fixed-frequency sine, sin(2πf·t) from t = 0, by rotating a unit phasor: a few multiply-adds per sample and
// no table, for long steady tones. Double precision keeps the amplitude steady over minutes.
class Rotor {
public:
    Rotor(double freqHz, double rate)
        : m_c(std::cos(2.0 * 3.14159265358979323846 * freqHz / rate)),
          m_s(std::sin(2.0 * 3.14159265358979323846 * freqHz / rate)) {}
    float tick() {
        float v = static_cast<float>(m_y);
        double nx = m_x * m_c - m_y * m_s;
        m_y = m_x * m_s + m_y * m_c;
        m_x = nx;
        return v;
    }

private:
    double m_c, m_s;
    double m_x = 1.0, m_y = 0.0;
};

// Band-limited sawtooth in [-1, 1] (polynomial step correction at the wrap).
struct SawOsc {
    float phase = 0.0f;
    float tick(float increment) {
        float t = phase;
        float v = 2.0f * t - 1.0f;
        if (t < increment) {
            float u = t / increment;
            v -= u + u - u * u - 1.0f;
        } else if (t > 1.0f - increment) {
            float u = (t - 1.0f) / increment;
            v -= u * u + u + u + 1.0f;
        }
        phase += increment;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

// Trapezoidal state-variable filter: low, band and high outputs from one state, stable under fast cutoff
// modulation. setup() costs a tan(); modulated filters call it every few dozen samples, not every sample.
class Svf {
public:
    struct Out {
        float low, band, high;
    };

    void setup(float cutoffHz, float q, float rate) {
        float f = std::clamp(cutoffHz, 10.0f, 0.45f * rate);
        m_g = std::tan(kPi * f / rate);
        m_k = 1.0f / std::max(q, 0.05f);
        m_a1 = 1.0f / (1.0f + m_g * (m_g + m_k));
        m_a2 = m_g * m_a1;
        m_a3 = m_g * m_a2;
    }
    Out process(float v0) {
        float v3 = v0 - m_ic2;
        float v1 = m_a1 * m_ic1 + m_a2 * v3;
        float v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
        m_ic1 = 2.0f * v1 - m_ic1;
        m_ic2 = 2.0f * v2 - m_ic2;
        return {v2, v1, v0 - m_k * v1 - v2};
    }
    float low(float x) { return process(x).low; }
    float high(float x) { return process(x).high; }
    // Band-pass with unity gain at the centre frequency.
    float band(float x) { return m_k * process(x).band; }

private:
    float m_g = 0.0f, m_k = 1.0f, m_a1 = 0.0f, m_a2 = 0.0f, m_a3 = 0.0f;
    float m_ic1 = 0.0f, m_ic2 = 0.0f;
};

// Band-pass of two state-variable stages in series: 12 dB/octave skirts, for noise bands that must not spill
// hiss over the whole spectrum. Unity gain at the centre; q is per stage (the pair is about 0.65 times as
// wide).
class Band4 {
public:
    void setup(float centreHz, float q, float rate) {
        m_a.setup(centreHz, q, rate);
        m_b.setup(centreHz, q, rate);
    }
    float process(float x) { return m_b.band(m_a.band(x)); }

private:
    Svf m_a, m_b;
};

// One-pole low-pass (6 dB/octave); high() is its complement.
struct OnePole {
    float a = 1.0f;
    float y = 0.0f;
    void setup(float cutoffHz, float rate) { a = 1.0f - std::exp(-kTwoPi * cutoffHz / rate); }
    float low(float x) {
        y += a * (x - y);
        return y;
    }
    float high(float x) { return x - low(x); }
};

// Smooth random wander in [-1, 1]: random points `rateHz` times a second joined by smoothstep curves.
// Good for friction, flutter and drift that must not sound periodic.
class Wander {
public:
    Wander(Rng& rng, float rateHz, float sampleRate)
        : m_rng(&rng), m_step(rateHz / sampleRate), m_from(rng.bipolar()), m_to(rng.bipolar()) {}
    float tick() {
        float t = m_t * m_t * (3.0f - 2.0f * m_t);
        float v = m_from + (m_to - m_from) * t;
        m_t += m_step;
        if (m_t >= 1.0f) {
            m_t -= 1.0f;
            m_from = m_to;
            m_to = m_rng->bipolar();
        }
        return v;
    }

private:
    Rng* m_rng;
    float m_step;
    float m_from, m_to;
    float m_t = 0.0f;
};

// Pink-ish noise (about -3 dB/octave over the audible band) from white, with three leaky integrators.
class PinkNoise {
public:
    float tick(float white) {
        m_b0 = 0.99765f * m_b0 + white * 0.0990460f;
        m_b1 = 0.96300f * m_b1 + white * 0.2965164f;
        m_b2 = 0.57000f * m_b2 + white * 1.0526913f;
        return (m_b0 + m_b1 + m_b2 + white * 0.1848f) * 0.25f;
    }

private:
    float m_b0 = 0.0f, m_b1 = 0.0f, m_b2 = 0.0f;
};

// The buffer a sound is rendered into. A circular track wraps writes past its end to its start, so an
// event-based loop (notes, blips) rings over the seam into its own beginning.
//
// A window of a circular track holds only the frames [windowStart, windowStart + windowFrames) of it and
// drops every write outside them, so a long loop can be rendered a few seconds at a time: each block renders
// the events that reach into it (see kept()) and keeps its own part of them.
class Track {
public:
    Track(int rate, int frames, bool circular, float period)
        : m_rate(rate), m_size(std::max(frames, 1)), m_samples(static_cast<std::size_t>(m_size), 0.0f),
          m_circular(circular), m_period(period) {}

    // A circular track of `frames` frames that keeps only `windowFrames` of them from `windowStart`.
    static Track window(int rate, int frames, float period, int windowStart, int windowFrames) {
        Track t(rate, 1, true, period);
        t.m_size = std::max(frames, 1);
        t.m_from = std::clamp(windowStart, 0, t.m_size - 1);
        t.m_samples.assign(static_cast<std::size_t>(std::clamp(windowFrames, 1, t.m_size - t.m_from)), 0.0f);
        return t;
    }

    int rate() const { return m_rate; }
    float rateF() const { return static_cast<float>(m_rate); }
    int size() const { return m_size; }
    float seconds() const { return static_cast<float>(size()) / rateF(); }
    // Played length in seconds. For a loop this is shorter than seconds() (the rest is crossfaded into the
    // start); a modulation whose period divides it repeats exactly at the seam.
    float period() const { return m_period; }
    // Frequency in Hz of a modulation that makes `cycles` whole cycles per period().
    float cyclesHz(float cycles) const { return cycles / m_period; }
    int frameAt(float seconds) const { return static_cast<int>(std::lround(seconds * rateF())); }
    float timeAt(int frame) const { return static_cast<float>(frame) / rateF(); }

    // The frames held: all of them, or a window's.
    int windowStart() const { return m_from; }
    int windowFrames() const { return static_cast<int>(m_samples.size()); }
    bool whole() const { return m_from == 0 && windowFrames() == m_size; }
    // Of an event writing the frames first + k for k in [0, frames): the k from `begin` to `end` that a
    // window keeps (all of them for a whole track). An event can skip the work for the k before `begin`
    // that only makes its output, and stop at `end`; one that keeps nothing can be skipped (it must still
    // draw its random numbers).
    struct Kept {
        int begin = 0, end = 0;
        bool empty() const { return begin >= end; }
    };
    Kept kept(int first, int frames) const {
        if (whole() || frames >= m_size) return {0, frames};
        int a = first % m_size;
        if (a < 0) a += m_size;
        Kept k{frames, 0};
        // The event's frames unwrapped run from a to a + frames, within [0, 2·size): the window and its
        // copy one loop on.
        for (int lo : {m_from - a, m_from + m_size - a}) {
            const int b = std::max(0, lo), e = std::min(frames, lo + windowFrames());
            if (b < e) k = {std::min(k.begin, b), std::max(k.end, e)};
        }
        return k;
    }

    // Frame i of the track (inside the window for a window).
    float& operator[](int i) { return m_samples[static_cast<std::size_t>(i - m_from)]; }
    float operator[](int i) const { return m_samples[static_cast<std::size_t>(i - m_from)]; }
    // Adds v at frame i. Outside the track a linear track drops the write; a circular one wraps it (both
    // ways, so an event nudged to just before the start lands at the end). A window drops what falls
    // outside it.
    void add(int i, float v) {
        if (i < 0 || i >= m_size) {
            if (!m_circular) return;
            i %= m_size;
            if (i < 0) i += m_size;
        }
        const auto k = static_cast<std::size_t>(i - m_from);
        if (k < m_samples.size()) m_samples[k] += v;
    }
    // The frames held (the window's for a window).
    std::vector<float>& samples() { return m_samples; }

private:
    int m_rate;
    int m_size;     // frames of the whole track
    int m_from = 0; // first frame held
    std::vector<float> m_samples;
    bool m_circular;
    float m_period;
};

// Decaying sine partial from `start`: amp·e^(-t/tau)·sin(2πf·t) for `length` seconds, with a linear attack
// and a 5 ms fade at the end (tau <= 0: no decay). Computed by rotating a phasor, so it is cheap.
inline void addPartial(Track& tr, float start, float freq, float amp, float tau, float length,
                       float attack = 0.002f) {
    int i0 = tr.frameAt(start);
    int n = std::max(1, static_cast<int>(length * tr.rateF()));
    int na = std::max(1, static_cast<int>(attack * tr.rateF()));
    int nr = std::max(1, std::min(n / 2, static_cast<int>(0.005f * tr.rateF())));
    const Track::Kept kept = tr.kept(i0, n);
    if (kept.empty()) return;
    double w = 2.0 * 3.14159265358979323846 * freq / tr.rate();
    double c = std::cos(w), s = std::sin(w);
    double decay = tau > 0.0f ? std::exp(-1.0 / (tau * tr.rate())) : 1.0;
    double x = 1.0, y = 0.0, g = amp;
    for (int k = 0; k < kept.end; ++k) {
        double env = g;
        if (k < na) env *= static_cast<double>(k) / na;
        if (k >= n - nr) env *= static_cast<double>(n - k) / nr;
        tr.add(i0 + k, static_cast<float>(env * y));
        double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
        g *= decay;
    }
}

// Bubble "plip": a sine gliding from f0 to f0·rise over `length` seconds with a quick attack and an
// exponential decay — the sound of a small bubble bursting at a surface.
inline void addBubble(Track& tr, float start, float f0, float length, float amp, float rise) {
    int i0 = tr.frameAt(start);
    int n = std::max(2, static_cast<int>(length * tr.rateF()));
    int na = std::max(1, static_cast<int>(0.0015f * tr.rateF()));
    if (tr.kept(i0, n).empty()) return;
    float decay = std::exp(-3.5f / static_cast<float>(n));
    float g = amp, phase = 0.0f;
    for (int k = 0; k < n; ++k) {
        float u = static_cast<float>(k) / static_cast<float>(n);
        float f = f0 * (1.0f + (rise - 1.0f) * u);
        float env = g * (k < na ? static_cast<float>(k) / na : 1.0f) * (1.0f - u * u * u);
        tr.add(i0 + k, env * sinCycles(phase));
        phase += f / tr.rateF();
        g *= decay;
    }
}

// Band-passed noise burst: linear attack (sub-millisecond by default), exponential decay with time constant
// tau, centred on centreHz (<= 0: unfiltered white). Lasts attack + 6·tau.
inline void addNoiseBurst(Track& tr, Rng& rng, float start, float centreHz, float q, float amp, float tau,
                          float attack = 0.0004f) {
    int i0 = tr.frameAt(start);
    int na = std::max(1, static_cast<int>(attack * tr.rateF()));
    int n = std::max(2, static_cast<int>(6.0f * tau * tr.rateF())) + na;
    // Past what a window keeps the draws are skipped, so that the next event draws what it would have.
    const Track::Kept kept = tr.kept(i0, n);
    if (kept.empty()) {
        rng.discard(static_cast<std::uint32_t>(n));
        return;
    }
    Svf f;
    if (centreHz > 0.0f) f.setup(centreHz, q, tr.rateF());
    float decay = std::exp(-1.0f / (tau * tr.rateF()));
    float g = amp;
    for (int k = 0; k < kept.end; ++k) {
        float w = rng.bipolar();
        float v = centreHz > 0.0f ? f.band(w) : w;
        if (k < na) {
            tr.add(i0 + k, g * static_cast<float>(k) / static_cast<float>(na) * v);
        } else {
            tr.add(i0 + k, g * v);
            g *= decay;
        }
    }
    rng.discard(static_cast<std::uint32_t>(n - kept.end));
}

// Small mono room: four damped feedback combs into two allpasses. decaySeconds is the time to fall 60 dB.
class Room {
public:
    Room(int rate, float decaySeconds, float damping) : m_damping(damping) {
        const float combMs[4] = {31.3f, 35.9f, 40.7f, 44.3f};
        const float allpassMs[2] = {5.3f, 1.9f};
        for (int i = 0; i < 4; ++i) {
            int d = std::max(1, static_cast<int>(combMs[i] * 0.001f * rate));
            m_comb[i].buffer.assign(static_cast<std::size_t>(d), 0.0f);
            m_comb[i].feedback = std::pow(10.0f, -3.0f * static_cast<float>(d) / (decaySeconds * rate));
        }
        for (int i = 0; i < 2; ++i)
            m_allpass[i].buffer.assign(
                static_cast<std::size_t>(std::max(1, static_cast<int>(allpassMs[i] * 0.001f * rate))), 0.0f);
    }

    float process(float x) {
        float sum = 0.0f;
        for (Comb& c : m_comb) {
            float y = c.buffer[c.index];
            c.filter = y + (c.filter - y) * m_damping;
            c.buffer[c.index] = x + c.filter * c.feedback;
            if (++c.index >= c.buffer.size()) c.index = 0;
            sum += y;
        }
        float v = sum * 0.25f;
        for (Allpass& a : m_allpass) {
            float d = a.buffer[a.index];
            float w = v + 0.6f * d;
            a.buffer[a.index] = w;
            if (++a.index >= a.buffer.size()) a.index = 0;
            v = d - 0.6f * w;
        }
        return v;
    }

private:
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float feedback = 0.0f;
        float filter = 0.0f;
    };
    struct Allpass {
        std::vector<float> buffer;
        std::size_t index = 0;
    };
    Comb m_comb[4];
    Allpass m_allpass[2];
    float m_damping;
};

// Mixes a room reverb of the track into itself, `wet` times the reverb. A circular track is run through the
// room twice and only the second pass is kept, so the reverb tail of the end rings into the start.
inline void addRoom(Track& tr, float wet, float decaySeconds, float damping = 0.35f, bool circular = false) {
    Room room(tr.rate(), decaySeconds, damping);
    if (circular)
        for (int i = 0; i < tr.size(); ++i)
            room.process(tr[i]);
    for (int i = 0; i < tr.size(); ++i) {
        float x = tr[i];
        tr[i] = x + wet * room.process(x);
    }
}

} // namespace sound::synth
