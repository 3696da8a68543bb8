// SoundBank.cpp — the game's sound effects, synthesised from code, and the bank that caches them.
//
// Index
//   1. Shared gestures (chirps, clunks, bells, cracks) used by several sounds
//   2. UI sounds
//   3. Washing tools (water, foam, sponge, brush, blower)
//   4. Car and garage (engine, driving off, brakes, hydraulic ramp)
//   5. Repair tools (glass, knocks, heat gun, sander, spray paint, polisher, air pump, tyre, sticker, siren)
//   6. Rewards and chimes
//   7. Voice (speech babble, text reveal)
//   8. Recipe table, finishing (DC, seams, level) and the bank itself
//
// Every render function fills the whole track it is given. Loops get a track longer than their period; the
// surplus is crossfaded into the start when the clip is finished, so render functions just keep going.
// Levels inside a render function are relative: the finishing step sets each clip's loudness.

#include "platform/audio/SoundBank.h"

#include "platform/audio/MusicLoop.h"
#include "platform/audio/SynthKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cw {
namespace {

using namespace synth;

// ---- 1. Shared gestures ------------------------------------------------------------------------

// Gap to the next event of a Poisson process with `perSecond` events a second.
float poissonGap(Rng& rng, float perSecond) { return -std::log(1.0f - rng.uniform()) / perSecond; }

// Sine whose pitch glides exponentially from fStart to fEnd (time constant glideTau) under an
// attack/exponential-decay envelope; `length` seconds with a 5 ms fade at the end.
void addChirp(Track& tr, float start, float length, float fStart, float fEnd, float glideTau, float amp,
              float attack, float decayTau) {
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
void addClunk(Track& tr, Rng& rng, float start, float amp, float weight) {
    addPartial(tr, start, 95.0f / weight, 0.6f * amp, 0.06f * weight, 0.4f * weight, 0.001f);
    addPartial(tr, start, 240.0f / weight, 0.35f * amp, 0.035f * weight, 0.22f * weight, 0.0007f);
    addPartial(tr, start, 610.0f / weight, 0.15f * amp, 0.02f, 0.12f, 0.0005f);
    addNoiseBurst(tr, rng, start, 1200.0f / weight, 0.8f, 0.3f * amp, 0.004f);
}

// Glass-and-metal chime: a bright fundamental with an octave, a twelfth and one inharmonic glint.
void addChime(Track& tr, float start, float freq, float amp, float tau) {
    const float nyquistGuard = 0.45f * tr.rateF();
    struct P {
        float ratio, gain, tauScale;
    };
    static constexpr P kParts[] = {{1.0f, 1.0f, 1.0f}, {2.0f, 0.3f, 0.45f}, {3.01f, 0.12f, 0.3f}, {5.43f, 0.05f, 0.15f}};
    for (const P& p : kParts) {
        float f = freq * p.ratio;
        if (f >= nyquistGuard) continue;
        float t = tau * p.tauScale;
        addPartial(tr, start, f, amp * p.gain, t, std::min(7.0f * t + 0.01f, 3.0f), 0.0008f);
    }
}

// Warm mallet (marimba-like): fundamental, a quickly fading fourth partial for the strike, a soft octave.
void addMallet(Track& tr, float start, float freq, float amp, float tau) {
    addPartial(tr, start, freq, amp, tau, 7.0f * tau, 0.0015f);
    if (freq * 3.99f < 0.45f * tr.rateF()) addPartial(tr, start, freq * 3.99f, 0.2f * amp, 0.12f * tau, tau, 0.0008f);
    addPartial(tr, start, freq * 2.0f, 0.1f * amp, 0.4f * tau, 3.0f * tau, 0.0012f);
}

// Plucked string (harp-like): a few harmonics, the higher ones fading faster.
void addPluck(Track& tr, float start, float freq, float amp, float tau) {
    for (int h = 1; h <= 4; ++h) {
        float f = freq * static_cast<float>(h);
        if (f >= 0.45f * tr.rateF()) break;
        float t = tau / (0.6f + 0.4f * static_cast<float>(h));
        addPartial(tr, start, f, amp / static_cast<float>(h * h) * (h == 1 ? 1.0f : 1.6f), t, 6.0f * t, 0.001f);
    }
}

// A quick cluster of glassy cracks: bright noise ticks a few milliseconds apart, getting weaker.
void addCrackCluster(Track& tr, Rng& rng, float start, int count, float amp) {
    float t = start;
    for (int k = 0; k < count; ++k) {
        float a = amp * (1.0f - 0.1f * static_cast<float>(k));
        addNoiseBurst(tr, rng, t, rng.logRange(2500.0f, 6500.0f), 1.4f, 0.55f * a, rng.range(0.003f, 0.008f));
        addNoiseBurst(tr, rng, t, 0.0f, 1.0f, 0.2f * a, 0.0007f);
        t += rng.range(0.004f, 0.018f);
    }
}

// Two-pole low-pass over the whole track: takes the fizz off the top of noisy sounds.
void lowpassTrack(Track& tr, float cutoffHz) {
    Svf lp;
    lp.setup(cutoffHz, 0.707f, tr.rateF());
    for (int i = 0; i < tr.size(); ++i) tr[i] = lp.low(tr[i]);
}

// Gentle saturation that rounds the loudest peaks: the track is scaled to peak 1, driven by `drive`
// through a soft curve and scaled back.
void saturateTrack(Track& tr, float drive) {
    float peak = 0.0f;
    for (int i = 0; i < tr.size(); ++i) peak = std::max(peak, std::abs(tr[i]));
    if (peak <= 0.0f) return;
    for (int i = 0; i < tr.size(); ++i) tr[i] = softSat(drive * tr[i] / peak) * peak / drive;
}

// ---- 2. UI sounds ------------------------------------------------------------------------------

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
        addBubble(tr, times[k] + rng.range(-0.005f, 0.005f), pitches[k], 0.045f, 0.4f - 0.06f * static_cast<float>(k),
                  1.6f);
    Svf air;
    int na = std::min(tr.size(), tr.frameAt(0.25f));
    for (int i = 0; i < na; ++i) {
        float t = tr.timeAt(i);
        if ((i & 31) == 0) air.setup(1500.0f * std::exp2(t / 0.25f), 1.2f, sr);
        float s = sinCycles(0.5f * t / 0.25f);
        tr[i] += 0.06f * s * s * air.band(rng.bipolar());
    }
}

// ---- 3. Washing tools --------------------------------------------------------------------------

// Pressure washer: a band of hiss whose centre wanders, a pressure rumble, airy top, and wet spatter —
// short bright ticks and small droplets.
void renderWaterJet(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Band4 jet, spray;
    Svf air;
    air.setup(7500.0f, 0.6f, sr);
    OnePole rumble;
    rumble.setup(700.0f, sr);
    Wander drift(rng, 2.5f, sr), flutter(rng, 23.0f, sr);
    const float lfo1 = tr.cyclesHz(2.0f), lfo2 = tr.cyclesHz(7.0f);
    float d = 0.0f;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        d = drift.tick();
        float fl = flutter.tick();
        if ((i & 31) == 0) {
            float m = 0.3f * sinCycles(lfo1 * t) + 0.15f * sinCycles(lfo2 * t + 0.3f) + 0.2f * d;
            jet.setup(2300.0f * std::exp2(m), 0.6f, sr);
            spray.setup(5200.0f * std::exp2(0.5f * m), 0.9f, sr);
        }
        float w = rng.bipolar();
        tr[i] = (1.0f + 0.2f * fl) * (0.55f * jet.process(w) + 0.2f * spray.process(w)) + 0.8f * rumble.low(w) +
                0.03f * air.high(w);
    }
    for (float t = poissonGap(rng, 60.0f); t < tr.seconds(); t += poissonGap(rng, 60.0f)) {
        float u = rng.uniform();
        addNoiseBurst(tr, rng, t, rng.logRange(1800.0f, 6500.0f), 1.5f, 0.1f + 0.5f * u * u,
                      rng.range(0.0015f, 0.005f));
    }
    for (float t = poissonGap(rng, 10.0f); t < tr.seconds(); t += poissonGap(rng, 10.0f))
        addBubble(tr, t, rng.logRange(1200.0f, 3600.0f), rng.range(0.012f, 0.03f), rng.range(0.06f, 0.16f),
                  rng.range(1.2f, 1.8f));
    lowpassTrack(tr, 10000.0f);
    saturateTrack(tr, 1.4f);
}

// Soap foam: a squishy low band that swells with the pressing hand, lots of small bubbles, a fizz of
// popping foam and an occasional wet squelch.
void renderSoapFoam(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Band4 squish;
    Svf fizz;
    fizz.setup(6500.0f, 0.7f, sr);
    Wander press(rng, 5.0f, sr), tone(rng, 3.0f, sr);
    const float lfo = tr.cyclesHz(4.0f);
    float tn = 0.0f;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float p = press.tick();
        tn = tone.tick();
        if ((i & 31) == 0) squish.setup(850.0f * std::exp2(0.6f * tn + 0.3f * sinCycles(lfo * t)), 1.2f, sr);
        float w = rng.bipolar();
        tr[i] = 0.5f * (0.55f + 0.45f * p) * squish.process(w) + 0.025f * fizz.high(w);
    }
    for (float t = poissonGap(rng, 75.0f); t < tr.seconds(); t += poissonGap(rng, 75.0f)) {
        float u = rng.uniform();
        addBubble(tr, t, rng.logRange(650.0f, 3000.0f), rng.range(0.008f, 0.03f), 0.05f + 0.3f * u * u,
                  rng.range(1.15f, 1.9f));
    }
    for (float t = poissonGap(rng, 250.0f); t < tr.seconds(); t += poissonGap(rng, 250.0f))
        addNoiseBurst(tr, rng, t, rng.logRange(3000.0f, 8000.0f), 2.0f, rng.range(0.05f, 0.12f), 0.0008f);
    for (float t = rng.range(0.05f, 0.3f); t < tr.seconds(); t += rng.range(0.25f, 0.5f))
        addNoiseBurst(tr, rng, t, rng.range(350.0f, 700.0f), 0.8f, 0.35f, 0.03f, 0.01f);
    lowpassTrack(tr, 11000.0f);
    saturateTrack(tr, 1.2f);
}

// Sponge: eight back-and-forth strokes per loop; each stroke is a rub whose band slides with the hand,
// with a wet squelch where the stroke turns.
void renderSpongeScrub(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float stroke = tr.period() / 8.0f;
    Band4 rub, body;
    body.setup(420.0f, 0.7f, sr);
    Wander grit(rng, 35.0f, sr);
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float s = t / stroke;
        int k = static_cast<int>(s);
        float u = s - static_cast<float>(k);
        float dir = (k & 1) ? 1.0f - u : u;
        if ((i & 31) == 0) rub.setup(800.0f * std::exp2(dir), 1.0f, sr);
        float env = 0.25f + 0.75f * std::sqrt(std::max(0.0f, sinCycles(0.5f * u)));
        float g = 0.75f + 0.25f * grit.tick();
        float w = rng.bipolar();
        tr[i] = env * g * (0.6f * rub.process(w) + 0.35f * body.process(w));
    }
    for (float t = 0.0f; t < tr.seconds(); t += stroke) {
        float at = t + rng.range(-0.01f, 0.02f);
        int bubbles = 2 + rng.below(2);
        for (int b = 0; b < bubbles; ++b)
            addBubble(tr, at + rng.range(0.0f, 0.04f), rng.logRange(500.0f, 1300.0f), rng.range(0.02f, 0.05f),
                      rng.range(0.12f, 0.25f), rng.range(1.3f, 1.8f));
        addNoiseBurst(tr, rng, at, 600.0f, 1.0f, 0.2f, 0.02f, 0.005f);
    }
    lowpassTrack(tr, 9000.0f);
}

// Bristle brush: thousands of tiny bristle ticks a second through a bright band, over a soft hiss and body,
// in six strokes per loop.
void renderBrush(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float stroke = tr.period() / 6.0f;
    Svf bristle, hiss;
    Band4 body;
    bristle.setup(4600.0f, 0.9f, sr);
    body.setup(1300.0f, 0.6f, sr);
    hiss.setup(3200.0f, 0.7f, sr);
    const float tickScale = 44100.0f / sr;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float s = t / stroke;
        float u = s - std::floor(s);
        float env = 0.3f + 0.7f * std::sqrt(std::max(0.0f, sinCycles(0.5f * u)));
        float imp = rng.uniform() < 0.05f * env * tickScale ? rng.bipolar() * (0.5f + rng.uniform()) : 0.0f;
        float w = rng.bipolar();
        tr[i] = bristle.band(imp) + env * (0.12f * hiss.high(w) + 0.3f * body.process(w));
    }
    lowpassTrack(tr, 10000.0f);
    saturateTrack(tr, 1.3f);
}

// Blower: a broad rush of air breathing slowly, a mid whoosh, and the fan's blade tone underneath.
void renderBlower(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    PinkNoise pink;
    Svf rush;
    Band4 whoosh;
    Wander drift(rng, 1.5f, sr);
    const float fanHz = std::round(210.0f * tr.period()) / tr.period();
    Phasor fan;
    float dr = 0.0f;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        dr = drift.tick();
        if ((i & 31) == 0) {
            rush.setup(1700.0f * std::exp2(0.25f * sinCycles(tr.cyclesHz(1.0f) * t) +
                                           0.12f * sinCycles(tr.cyclesHz(3.0f) * t + 0.2f) + 0.1f * dr),
                       0.6f, sr);
            whoosh.setup(650.0f * std::exp2(0.3f * sinCycles(tr.cyclesHz(2.0f) * t)), 0.5f, sr);
        }
        float w = rng.bipolar();
        float p = pink.tick(w);
        float am = 1.0f + 0.06f * sinCycles(tr.cyclesHz(19.0f) * t);
        float ph = fan.tick(fanHz / sr);
        float tone = 0.05f * sinCycles(ph) + 0.03f * sinCycles(2.0f * ph) + 0.02f * sinCycles(3.0f * ph) +
                     0.008f * sinCycles(5.0f * ph);
        tr[i] = am * (1.6f * rush.low(p) + 0.35f * whoosh.process(w)) + tone;
    }
}

// ---- 4. Car and garage -------------------------------------------------------------------------

// Four-stroke engine: a train of firing pulses through an exhaust resonance and a body resonance. A
// per-cylinder strength pattern and a little timing jitter make it chug instead of buzz.
class EngineVoice {
public:
    EngineVoice(Rng& rng, float rate)
        : m_rng(rng), m_rate(rate), m_pulseFrames(std::max(8, static_cast<int>(0.0055f * rate))) {}

    // firingHz: firings per second (two per revolution for four cylinders); brightness 0..1 opens the sound.
    float tick(float firingHz, float brightness) {
        m_phase += firingHz * m_jitter / m_rate;
        if (m_phase >= 1.0f) {
            static constexpr float kCylinder[4] = {1.0f, 0.78f, 0.92f, 0.7f};
            m_phase -= 1.0f;
            m_pulse = 0;
            m_amp = kCylinder[m_cylinder] * m_rng.range(0.88f, 1.08f);
            m_cylinder = (m_cylinder + 1) & 3;
            m_jitter = m_rng.range(0.96f, 1.04f);
        }
        float x = 0.0f;
        if (m_pulse < m_pulseFrames) {
            x = m_amp * sinCycles(0.5f * static_cast<float>(m_pulse) / static_cast<float>(m_pulseFrames));
            ++m_pulse;
        }
        float noise = m_rng.bipolar();
        if ((m_count++ & 31) == 0) {
            m_exhaust.setup(110.0f + 2.2f * firingHz + 900.0f * brightness, 2.0f, m_rate);
            m_body.setup(420.0f + 1200.0f * brightness, 2.5f, m_rate);
            m_valve.setup(2800.0f, 1.5f, m_rate);
        }
        float e = m_exhaust.low(x + 0.05f * noise);
        float b = m_body.band(x + 0.1f * noise);
        float clack = m_valve.band(x * noise);
        return softSat(1.8f * e + 0.5f * b) + (0.15f + 0.25f * brightness) * clack;
    }

private:
    Rng& m_rng;
    float m_rate;
    int m_pulseFrames;
    float m_phase = 0.99f, m_jitter = 1.0f, m_amp = 1.0f;
    int m_pulse = 1 << 30, m_cylinder = 0;
    unsigned m_count = 0;
    Svf m_exhaust, m_body, m_valve;
};

// Idling engine: about 800 rpm, a steady chug with a low rumble.
void renderEngine(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    EngineVoice engine(rng, sr);
    OnePole rumble;
    rumble.setup(150.0f, sr);
    const float firing = std::round(27.0f * tr.period()) / tr.period();
    for (int i = 0; i < tr.size(); ++i) tr[i] = engine.tick(firing, 0.12f) + 1.2f * rumble.low(rng.bipolar());
}

// Car drives off: revs up, shifts, pulls away; tyre noise grows with speed, then distance darkens and
// lowers everything as the car leaves.
void renderCarGo(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    EngineVoice engine(rng, sr);
    Band4 tyre;
    OnePole distance;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float f = t < 0.8f ? 27.0f + 55.0f * smoothstep(0.05f, 0.75f, t)
                           : 82.0f - 20.0f * smoothstep(0.8f, 0.95f, t) + 16.0f * smoothstep(0.95f, 1.9f, t);
        f *= 1.0f - 0.1f * smoothstep(1.2f, 2.3f, t);
        float bright = 0.2f + 0.6f * smoothstep(0.05f, 0.6f, t) - 0.5f * smoothstep(1.0f, 2.3f, t);
        float amp = smoothstep(0.0f, 0.08f, t) * (0.7f + 0.3f * smoothstep(0.0f, 0.4f, t)) *
                    (t < 0.9f ? 1.0f : std::exp(-(t - 0.9f) / 0.55f));
        float speed = smoothstep(0.3f, 1.2f, t);
        if ((i & 31) == 0) {
            tyre.setup(500.0f + 600.0f * speed, 0.7f, sr);
            distance.setup(6000.0f - 4500.0f * smoothstep(0.9f, 2.3f, t), sr);
        }
        float v = engine.tick(f, bright) + 0.25f * speed * tyre.process(rng.bipolar());
        tr[i] = amp * distance.low(v);
    }
    addChirp(tr, 0.28f, 0.18f, 1250.0f, 1450.0f, 0.05f, 0.06f, 0.02f, 0.08f);
}

// Brakes: tyre skid and a soft squeal that falls as the car slows, then the body settles with a clunk.
void renderBrakes(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Band4 skid;
    skid.setup(1500.0f, 0.8f, sr);
    OnePole rumble;
    rumble.setup(220.0f, sr);
    float phase = 0.0f;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float envSkid = smoothstep(0.0f, 0.03f, t) * (t < 0.5f ? 1.0f : std::exp(-(t - 0.5f) / 0.1f));
        float envSqueal = smoothstep(0.02f, 0.12f, t) *
                          (t < 0.48f ? 0.8f + 0.2f * sinCycles(9.0f * t) : std::exp(-(t - 0.48f) / 0.07f));
        float f = 2050.0f * (1.0f - 0.07f * t) * (1.0f + 0.01f * sinCycles(6.5f * t));
        float squeal = sinCycles(phase) + 0.18f * sinCycles(2.0f * phase) + 0.06f * sinCycles(3.0f * phase);
        phase += f / sr;
        float w = rng.bipolar();
        tr[i] = envSkid * (0.35f * skid.process(w) + 1.0f * rumble.low(w)) + 0.18f * envSqueal * squeal;
    }
    addClunk(tr, rng, 0.56f, 0.9f, 1.1f);
    addPartial(tr, 0.66f, 70.0f, 0.25f, 0.08f, 0.3f);
}

// Hydraulic ramp: motor hum with a faint pump whine and fluid hiss, a clunk when it starts and stops.
// Lowering starts with a valve release and lets the motor sag.
void renderRamp(Track& tr, Rng& rng, bool up) {
    const float sr = tr.rateF();
    SawOsc motor;
    Svf motorLp;
    Band4 hiss;
    hiss.setup(2300.0f, 1.0f, sr);
    Phasor whine;
    Wander flow(rng, 4.0f, sr);
    int n = std::min(tr.size(), tr.frameAt(2.0f));
    for (int i = 0; i < n; ++i) {
        float t = tr.timeAt(i);
        float u = t / 2.0f;
        float f = up ? 92.0f + 14.0f * u : 108.0f - 16.0f * u;
        float env = smoothstep(0.05f, 0.25f, t) * (1.0f - smoothstep(1.7f, 1.95f, t));
        if ((i & 31) == 0) motorLp.setup(up ? 520.0f + 80.0f * u : 480.0f, 1.2f, sr);
        float m = motorLp.low(motor.tick(f / sr));
        float wh = sinCycles(whine.tick(4.02f * f / sr));
        float h = hiss.process(rng.bipolar()) * (0.8f + 0.2f * flow.tick());
        tr[i] = env * (0.45f * m + 0.05f * wh + (up ? 0.12f : 0.2f) * h);
    }
    addClunk(tr, rng, 0.02f, 0.8f, 1.0f);
    addClunk(tr, rng, 1.93f, 1.0f, up ? 1.0f : 1.25f);
    if (up)
        addNoiseBurst(tr, rng, 1.95f, 3500.0f, 0.8f, 0.12f, 0.06f, 0.01f);
    else
        addNoiseBurst(tr, rng, 0.0f, 3000.0f, 0.7f, 0.3f, 0.2f, 0.02f);
    lowpassTrack(tr, 9000.0f);
}

void renderRampUp(Track& tr, Rng& rng) { renderRamp(tr, rng, true); }
void renderRampDown(Track& tr, Rng& rng) { renderRamp(tr, rng, false); }

// ---- 5. Repair tools ---------------------------------------------------------------------------

// Windscreen cracks: a cluster of sharp ticks, a short glassy ring and a little body.
void renderGlassCrack(Track& tr, Rng& rng) {
    addCrackCluster(tr, rng, 0.0f, 6, 1.0f);
    addPartial(tr, 0.0f, 3150.0f, 0.22f, 0.13f, 0.6f, 0.0005f);
    addPartial(tr, 0.0f, 4730.0f, 0.14f, 0.09f, 0.5f, 0.0005f);
    addPartial(tr, 0.0f, 6380.0f, 0.09f, 0.05f, 0.35f, 0.0005f);
    addPartial(tr, 0.0f, 2210.0f, 0.1f, 0.07f, 0.4f, 0.0005f);
    addPartial(tr, 0.0f, 150.0f, 0.35f, 0.025f, 0.15f, 0.001f);
    lowpassTrack(tr, 9500.0f);
}

// Glass shatters: an impact, then shards tinkling down, thinning out, with a sizzle of small bits.
void renderGlassBreak(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    addNoiseBurst(tr, rng, 0.0f, 0.0f, 1.0f, 0.45f, 0.03f);
    addPartial(tr, 0.0f, 90.0f, 0.5f, 0.06f, 0.35f, 0.001f);
    addCrackCluster(tr, rng, 0.0f, 5, 1.0f);
    for (int k = 0; k < 80; ++k) {
        float u = rng.uniform();
        float t = 0.015f + 1.25f * u * u;
        float amp = 0.32f * (1.0f - t / 1.45f) * rng.range(0.4f, 1.0f);
        float f = rng.logRange(1900.0f, 7200.0f);
        float tau = rng.range(0.015f, 0.06f);
        addPartial(tr, t, f, amp, tau, 7.0f * tau, 0.0005f);
        float f2 = f * rng.range(1.4f, 1.6f), f3 = f * rng.range(2.2f, 2.6f);
        if (f2 < 0.45f * sr) addPartial(tr, t, f2, 0.5f * amp, 0.7f * tau, 5.0f * tau, 0.0005f);
        if (f3 < 0.45f * sr) addPartial(tr, t, f3, 0.3f * amp, 0.5f * tau, 4.0f * tau, 0.0005f);
        addNoiseBurst(tr, rng, t, std::min(1.2f * f, 0.4f * sr), 2.0f, 0.4f * amp, 0.002f);
    }
    for (int k = 0; k < 4; ++k) {
        float t = rng.range(0.25f, 0.9f);
        addCrackCluster(tr, rng, t, 2, 0.35f);
        addPartial(tr, t, rng.range(180.0f, 260.0f), 0.1f, 0.02f, 0.1f, 0.001f);
    }
    Svf sizzle;
    sizzle.setup(4000.0f, 0.7f, sr);
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        tr[i] += 0.12f * smoothstep(0.0f, 0.01f, t) * std::exp(-t / 0.3f) * sizzle.high(rng.bipolar());
    }
    lowpassTrack(tr, 11000.0f);
}

// Hammer on a car panel: a metallic "tonk" (inharmonic plate modes), the strike, and a dull thud.
void renderMetalKnock(Track& tr, Rng& rng) {
    struct Mode {
        float ratio, amp, tau;
    };
    static constexpr Mode kModes[] = {
        {1.0f, 1.0f, 0.28f}, {2.09f, 0.55f, 0.16f}, {2.76f, 0.4f, 0.12f}, {3.97f, 0.25f, 0.07f}, {5.41f, 0.15f, 0.05f}};
    for (const Mode& m : kModes)
        addPartial(tr, 0.0f, 310.0f * m.ratio, 0.35f * m.amp, m.tau, std::min(6.0f * m.tau, 0.58f), 0.0006f);
    addNoiseBurst(tr, rng, 0.0f, 3500.0f, 0.6f, 0.6f, 0.003f);
    addPartial(tr, 0.0f, 95.0f, 0.5f, 0.04f, 0.25f, 0.001f);
}

// Knock on a wall: a short woody thud.
void renderWallKnock(Track& tr, Rng& rng) {
    addPartial(tr, 0.0f, 180.0f, 1.0f, 0.04f, 0.3f, 0.0008f);
    addPartial(tr, 0.0f, 420.0f, 0.5f, 0.025f, 0.2f, 0.0006f);
    addPartial(tr, 0.0f, 730.0f, 0.3f, 0.015f, 0.12f, 0.0005f);
    addPartial(tr, 0.0f, 1150.0f, 0.15f, 0.01f, 0.08f, 0.0005f);
    addPartial(tr, 0.0f, 80.0f, 0.4f, 0.05f, 0.3f, 0.001f);
    addNoiseBurst(tr, rng, 0.0f, 1800.0f, 1.0f, 0.5f, 0.004f);
}

// Heat gun: fan motor hum with harmonics, a warm air rush, and a faint buzz of the heating element.
void renderHeatGun(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float humHz = std::round(147.0f * tr.period()) / tr.period();
    const float buzzHz = std::round(100.0f * tr.period()) / tr.period();
    Phasor hum, buzz;
    PinkNoise pink;
    Svf air, buzzBand;
    Band4 mid;
    mid.setup(900.0f, 0.6f, sr);
    buzzBand.setup(1000.0f, 1.0f, sr);
    Wander drift(rng, 1.5f, sr);
    float dr = 0.0f;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        dr = drift.tick();
        if ((i & 31) == 0)
            air.setup(2200.0f * std::exp2(0.15f * sinCycles(tr.cyclesHz(2.0f) * t) + 0.1f * dr), 0.6f, sr);
        float ph = hum.tick(humHz / sr);
        float motor = 0.1f * sinCycles(ph) + 0.06f * sinCycles(2.0f * ph) + 0.05f * sinCycles(3.0f * ph) +
                      0.025f * sinCycles(4.0f * ph) + 0.015f * sinCycles(6.0f * ph);
        float bz = buzzBand.band(softSat(4.0f * sinCycles(buzz.tick(buzzHz / sr))));
        float w = rng.bipolar();
        float am = 1.0f + 0.05f * sinCycles(tr.cyclesHz(9.0f) * t);
        tr[i] = am * (1.2f * air.low(pink.tick(w)) + 0.2f * mid.process(w)) + motor + 0.03f * bz;
    }
}

// Orbital sander: a buzzing motor wobbling with the pad's orbit, and the grit scraping the paint.
void renderSander(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float motorHz = std::round(190.0f * tr.period()) / tr.period();
    const float orbitHz = std::round(12.0f * tr.period()) / tr.period();
    SawOsc motor;
    Svf motorLp, scratch;
    Band4 grit;
    motorLp.setup(1500.0f, 1.0f, sr);
    grit.setup(3200.0f, 0.7f, sr);
    scratch.setup(5500.0f, 0.7f, sr);
    Wander friction(rng, 8.0f, sr);
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float o = sinCycles(orbitHz * t);
        float m = motorLp.low(motor.tick(motorHz * (1.0f + 0.004f * o) / sr));
        float w = rng.bipolar();
        float fr = friction.tick();
        float crackle = rng.uniform() < 0.004f ? rng.bipolar() : 0.0f;
        tr[i] = 0.35f * m * (1.0f + 0.3f * o) + (0.5f + 0.15f * o + 0.15f * fr) * grit.process(w) +
                0.05f * scratch.high(w) + 0.5f * crackle;
    }
    lowpassTrack(tr, 10000.0f);
    saturateTrack(tr, 1.5f);
}

// Spray can: a bright, fluttering hiss with a few spits of paint.
void renderSprayPaint(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Svf hp, lp;
    Band4 mid;
    hp.setup(3800.0f, 0.7f, sr);
    lp.setup(9500.0f, 0.707f, sr);
    mid.setup(1900.0f, 0.7f, sr);
    Wander flutter(rng, 18.0f, sr), slow(rng, 1.2f, sr);
    for (int i = 0; i < tr.size(); ++i) {
        float w = rng.bipolar();
        float g = 1.0f + 0.1f * flutter.tick() + 0.05f * slow.tick();
        tr[i] = g * (0.7f * lp.low(hp.high(w)) + 0.15f * mid.process(w));
    }
    for (float t = poissonGap(rng, 35.0f); t < tr.seconds(); t += poissonGap(rng, 35.0f))
        addNoiseBurst(tr, rng, t, rng.logRange(3000.0f, 7000.0f), 2.0f, rng.range(0.05f, 0.2f), 0.001f);
}

// Rotary polisher: a motor hum with a faint gear whine, and the pad swishing round at five turns a second.
void renderPolisher(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float motorHz = std::round(125.0f * tr.period()) / tr.period();
    const float turnHz = std::round(5.0f * tr.period()) / tr.period();
    Phasor motor;
    Band4 pad, whirr;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float rot = sinCycles(turnHz * t);
        if ((i & 31) == 0) {
            pad.setup(700.0f * std::exp2(0.45f * rot), 0.7f, sr);
            whirr.setup(2100.0f * std::exp2(0.1f * sinCycles(turnHz * t + 0.25f)), 1.5f, sr);
        }
        float ph = motor.tick(motorHz / sr);
        float tone = 0.1f * sinCycles(ph) + 0.06f * sinCycles(2.0f * ph) + 0.035f * sinCycles(3.0f * ph) +
                     0.02f * sinCycles(4.0f * ph) + 0.01f * sinCycles(5.0f * ph);
        float gear = 0.012f * sinCycles(10.0f * ph);
        float w = rng.bipolar();
        tr[i] = (0.75f + 0.25f * rot) * 0.45f * pad.process(w) + 0.1f * whirr.process(w) + tone * (1.0f + 0.1f * rot) +
                gear;
    }
}

// One stroke of a hand air pump: handle click, a push of air rising through the tube, the valve's hiss,
// then the softer return stroke and a click at the top.
void renderAirPumpStroke(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    addPartial(tr, 0.0f, 1250.0f, 0.25f, 0.008f, 0.05f, 0.0005f);
    addNoiseBurst(tr, rng, 0.0f, 3000.0f, 1.0f, 0.3f, 0.002f);
    Band4 air;
    Svf tube;
    tube.setup(235.0f, 6.0f, sr);
    OnePole body;
    body.setup(320.0f, sr);
    int n = std::min(tr.size(), tr.frameAt(0.84f));
    for (int i = 0; i < n; ++i) {
        float t = tr.timeAt(i);
        float push = smoothstep(0.01f, 0.16f, t) * (1.0f - smoothstep(0.2f, 0.46f, t));
        float back = 0.3f * smoothstep(0.5f, 0.6f, t) * (1.0f - smoothstep(0.65f, 0.82f, t));
        if ((i & 31) == 0) {
            float centre = t < 0.48f ? 500.0f * std::exp2(1.8f * smoothstep(0.02f, 0.35f, t))
                                     : 1300.0f * std::exp2(-smoothstep(0.5f, 0.8f, t));
            air.setup(centre, 0.8f, sr);
        }
        float w = rng.bipolar();
        float env = push + back;
        tr[i] += env * (0.55f * air.process(w) + 0.35f * tube.band(w) + 0.8f * body.low(w));
    }
    addNoiseBurst(tr, rng, 0.42f, 4500.0f, 0.8f, 0.14f, 0.05f, 0.03f);
    addPartial(tr, 0.83f, 900.0f, 0.15f, 0.01f, 0.06f, 0.0005f);
    addNoiseBurst(tr, rng, 0.83f, 2500.0f, 1.0f, 0.15f, 0.0015f);
    lowpassTrack(tr, 8000.0f);
}

// Impact wrench undoes the wheel: a fast metallic rattle over a motor whine, a puff of air, the wheel clunks
// off, and a small ping for a job done.
void renderTyreChange(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    for (float t = 0.05f; t < 0.7f;) {
        float amp = rng.range(0.7f, 1.0f) * smoothstep(0.02f, 0.12f, t);
        float r = rng.range(0.97f, 1.03f);
        addPartial(tr, t, 2150.0f * r, 0.35f * amp, 0.012f, 0.08f, 0.0003f);
        addPartial(tr, t, 3380.0f * r, 0.22f * amp, 0.009f, 0.06f, 0.0003f);
        addPartial(tr, t, 5150.0f * r, 0.12f * amp, 0.006f, 0.04f, 0.0003f);
        addNoiseBurst(tr, rng, t, 2600.0f, 1.2f, 0.35f * amp, 0.0018f);
        addPartial(tr, t, 180.0f, 0.2f * amp, 0.01f, 0.05f, 0.0005f);
        t += 1.0f / (24.0f + 8.0f * smoothstep(0.05f, 0.7f, t));
    }
    SawOsc motor;
    Svf motorBand;
    Band4 air;
    motorBand.setup(900.0f, 1.2f, sr);
    air.setup(3500.0f, 0.7f, sr);
    int i0 = tr.frameAt(0.03f), i1 = std::min(tr.size(), tr.frameAt(0.76f));
    for (int i = i0; i < i1; ++i) {
        float t = tr.timeAt(i);
        float env = smoothstep(0.03f, 0.1f, t) * (1.0f - smoothstep(0.66f, 0.76f, t));
        float f = 240.0f + 60.0f * smoothstep(0.03f, 0.7f, t);
        tr[i] += env * (0.18f * motorBand.band(motor.tick(f / sr)) + 0.12f * air.process(rng.bipolar()));
    }
    addNoiseBurst(tr, rng, 0.72f, 3800.0f, 0.7f, 0.25f, 0.06f, 0.008f);
    addPartial(tr, 0.9f, 120.0f, 0.5f, 0.07f, 0.35f, 0.001f);
    addPartial(tr, 0.9f, 310.0f, 0.25f, 0.04f, 0.2f, 0.0008f);
    addNoiseBurst(tr, rng, 0.9f, 1000.0f, 0.8f, 0.3f, 0.005f);
    addChime(tr, 0.97f, 1568.0f, 0.08f, 0.15f);
}

// Sticker goes on: a quick peeling "thwip", a soft pat and a happy little pop.
void renderSticker(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Band4 peel;
    int n = std::min(tr.size(), tr.frameAt(0.14f));
    for (int i = 0; i < n; ++i) {
        float t = tr.timeAt(i);
        if ((i & 15) == 0) peel.setup(700.0f * std::exp2(2.3f * smoothstep(0.0f, 0.12f, t)), 1.5f, sr);
        float env = smoothstep(0.0f, 0.01f, t) * (1.0f - smoothstep(0.08f, 0.14f, t));
        tr[i] += 0.5f * env * peel.process(rng.bipolar());
    }
    addPartial(tr, 0.14f, 160.0f, 0.6f, 0.03f, 0.18f, 0.001f);
    addNoiseBurst(tr, rng, 0.14f, 1500.0f, 0.7f, 0.4f, 0.008f);
    addBubble(tr, 0.16f, 900.0f, 0.06f, 0.4f, 2.0f);
    addChime(tr, 0.2f, 2637.0f, 0.1f, 0.15f);
}

// Siren: a soft, rounded wail sweeping over 1.2 s; the mean pitch makes whole cycles per loop.
void renderSiren(Track& tr, Rng&) {
    const float sr = tr.rateF();
    Phasor ph;
    OnePole lp;
    lp.setup(3500.0f, sr);
    const float centre = std::round(880.0f * tr.period()) / tr.period();
    const float sweep = tr.cyclesHz(2.0f);
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float f = centre + 300.0f * sinCycles(sweep * t - 0.25f);
        float p = ph.tick(f / sr);
        float v = sinCycles(p) + 0.12f * sinCycles(2.0f * p) + 0.28f * sinCycles(3.0f * p) + 0.1f * sinCycles(5.0f * p);
        tr[i] = lp.low(v);
    }
}

// ---- 6. Rewards and chimes ---------------------------------------------------------------------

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
        addPartial(tr, rng.range(0.4f, 1.0f), rng.logRange(3500.0f, 8000.0f), rng.range(0.03f, 0.08f), 0.04f, 0.25f,
                   0.0008f);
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

// Level complete: a brass fanfare climbing G-C-E-G and landing on a C major chord, with booms, a glockenspiel
// doubling the tune, and a shimmer of cymbal and sparkles on the final chord.
void renderLevelComplete(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    struct N {
        float start, length, note;
    };
    static constexpr N kTune[] = {{0.0f, 0.12f, 67}, {0.15f, 0.12f, 72}, {0.3f, 0.12f, 76},
                                  {0.45f, 0.32f, 79}, {0.82f, 0.12f, 76}, {0.97f, 1.6f, 84}};
    for (const N& n : kTune) {
        addBrass(tr, n.start, n.length, n.note, 0.5f);
        if (n.start < 0.9f) addBrass(tr, n.start, n.length, n.note - 12.0f, 0.25f);
        addChime(tr, n.start, 2.0f * midiHz(n.note), 0.12f, 0.25f);
    }
    static constexpr float kChord[] = {60, 67, 72, 76};
    for (float note : kChord) addBrass(tr, 0.97f, 1.6f, note, 0.28f);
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
        addPartial(tr, rng.range(1.0f, 2.6f), rng.logRange(3000.0f, 7000.0f), rng.range(0.02f, 0.06f), 0.05f, 0.3f,
                   0.0008f);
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
    for (int k = 0; k < 7; ++k) addPluck(tr, 0.045f * static_cast<float>(k), midiHz(gliss[k]), 0.35f, 0.35f);
    for (float note : {84.0f, 88.0f, 91.0f}) addChime(tr, 0.34f, midiHz(note), 0.35f, 0.7f);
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
        addPartial(tr, rng.range(0.3f, 1.4f), rng.logRange(3500.0f, 8000.0f), rng.range(0.04f, 0.1f), 0.05f, 0.3f,
                   0.0008f);
    addRoom(tr, 0.25f, 1.5f);
}

// ---- 7. Voice ----------------------------------------------------------------------------------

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

// ---- 8. Recipes, finishing and the bank ---------------------------------------------------------

enum class Shape {
    OneShot,  // plays once; faded in and out at the edges
    Loop,     // rendered past its period, the surplus crossfaded into the start
    Circular, // rendered on a circular track (event-based loops): exact by construction
};

struct Recipe {
    const char* name;
    float seconds;  // played length
    Shape shape;
    float loudness; // target RMS of the finished clip (the peak cap may hold it lower)
    std::uint32_t seed;
    void (*render)(Track&, Rng&);
};

void renderMusic(Track& tr, Rng& rng) { renderMusicLoop(tr, rng); }

// Loudness targets: UI and chimes sit around 0.1–0.14 RMS, tool loops a little lower so that two of them and
// the UI never crowd each other, music lowest.
const Recipe kRecipes[] = {
    {"ui_click", 0.09f, Shape::OneShot, 0.12f, 101, renderUiClick},
    {"panel_show", 0.45f, Shape::OneShot, 0.12f, 102, renderPanelShow},
    {"water_jet", 3.0f, Shape::Loop, 0.13f, 103, renderWaterJet},
    {"soap_foam", 3.0f, Shape::Loop, 0.11f, 104, renderSoapFoam},
    {"sponge_scrub", 2.4f, Shape::Loop, 0.11f, 105, renderSpongeScrub},
    {"brush", 2.4f, Shape::Loop, 0.1f, 106, renderBrush},
    {"blower", 3.0f, Shape::Loop, 0.12f, 107, renderBlower},
    {"engine", 2.0f, Shape::Loop, 0.14f, 108, renderEngine},
    {"car_go", 2.4f, Shape::OneShot, 0.14f, 109, renderCarGo},
    {"brakes", 1.1f, Shape::OneShot, 0.12f, 110, renderBrakes},
    {"ramp_up", 2.2f, Shape::OneShot, 0.12f, 111, renderRampUp},
    {"ramp_down", 2.2f, Shape::OneShot, 0.12f, 112, renderRampDown},
    {"glass_crack", 0.7f, Shape::OneShot, 0.09f, 113, renderGlassCrack},
    {"glass_break", 1.6f, Shape::OneShot, 0.1f, 114, renderGlassBreak},
    {"metal_knock", 0.6f, Shape::OneShot, 0.12f, 115, renderMetalKnock},
    {"wall_knock", 0.35f, Shape::OneShot, 0.13f, 116, renderWallKnock},
    {"heat_gun", 2.5f, Shape::Loop, 0.11f, 117, renderHeatGun},
    {"sander", 2.0f, Shape::Loop, 0.11f, 118, renderSander},
    {"spray_paint", 2.0f, Shape::Loop, 0.09f, 119, renderSprayPaint},
    {"polisher", 2.4f, Shape::Loop, 0.11f, 120, renderPolisher},
    {"air_pump_stroke", 0.9f, Shape::OneShot, 0.12f, 121, renderAirPumpStroke},
    {"siren", 2.4f, Shape::Loop, 0.1f, 122, renderSiren},
    {"tyre_change", 1.3f, Shape::OneShot, 0.12f, 123, renderTyreChange},
    {"sticker", 0.55f, Shape::OneShot, 0.12f, 124, renderSticker},
    {"coin", 0.6f, Shape::OneShot, 0.11f, 125, renderCoin},
    {"coins", 1.6f, Shape::OneShot, 0.11f, 126, renderCoins},
    {"task_complete", 1.4f, Shape::OneShot, 0.12f, 127, renderTaskComplete},
    {"level_complete", 3.2f, Shape::OneShot, 0.14f, 128, renderLevelComplete},
    {"zoom", 0.6f, Shape::OneShot, 0.08f, 129, renderZoom},
    {"speech_blip", 1.3f, Shape::OneShot, 0.1f, 130, renderSpeechBlip},
    {"text_reveal", 2.0f, Shape::Circular, 0.06f, 131, renderTextReveal},
    {"toggle", 0.18f, Shape::OneShot, 0.12f, 132, renderToggle},
    {"reward", 1.8f, Shape::OneShot, 0.12f, 133, renderReward},
    {"music", kMusicLoopSeconds, Shape::Circular, 0.07f, 134, renderMusic},
};
constexpr int kRecipeCount = static_cast<int>(sizeof(kRecipes) / sizeof(kRecipes[0]));

constexpr float kPeakCap = 0.89f;

int findRecipe(std::string_view name) {
    for (int i = 0; i < kRecipeCount; ++i)
        if (name == kRecipes[i].name) return i;
    return -1;
}

int frameCount(const Recipe& r, int rate) { return std::max(1, static_cast<int>(std::lround(r.seconds * rate))); }

void removeDcForward(std::vector<float>& s, int rate) {
    // First-order high-pass at about 10 Hz: removes offset and sub-sonic drift, leaves the thuds alone.
    const float r = std::exp(-kTwoPi * 10.0f / static_cast<float>(rate));
    float x1 = 0.0f, y1 = 0.0f;
    for (float& v : s) {
        float y = v - x1 + r * y1;
        x1 = v;
        y1 = y;
        v = y;
    }
}

void subtractMean(std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s) sum += v;
    float mean = static_cast<float>(sum / static_cast<double>(s.size()));
    for (float& v : s) v -= mean;
}

// Joins the surplus past `frames` onto the start. The head fades in while the surplus (which continues the
// sound past the end) fades out, so sample frames-1 is followed by a continuation of itself. The fade gains
// are normalised by the measured correlation of the two segments: equal power for noise, equal gain for
// periodic sound, so neither dips nor bumps in level.
void crossfadeSeam(std::vector<float>& s, int frames) {
    int overlap = static_cast<int>(s.size()) - frames;
    if (overlap <= 0) return;
    double hh = 0.0, tt = 0.0, ht = 0.0;
    for (int i = 0; i < overlap; ++i) {
        double h = s[static_cast<std::size_t>(i)], t = s[static_cast<std::size_t>(frames + i)];
        hh += h * h;
        tt += t * t;
        ht += h * t;
    }
    float rho = hh > 0.0 && tt > 0.0 ? static_cast<float>(ht / std::sqrt(hh * tt)) : 0.0f;
    rho = std::clamp(rho, -0.5f, 1.0f);
    for (int i = 0; i < overlap; ++i) {
        float p = (static_cast<float>(i) + 0.5f) / static_cast<float>(overlap);
        float a = 0.5f - 0.5f * std::cos(kPi * p);
        float b = 1.0f - a;
        float norm = std::sqrt(std::max(1e-6f, a * a + b * b + 2.0f * rho * a * b));
        auto k = static_cast<std::size_t>(i);
        s[k] = (a * s[k] + b * s[static_cast<std::size_t>(frames + i)]) / norm;
    }
    s.resize(static_cast<std::size_t>(frames));
}

void fadeEdges(std::vector<float>& s, int rate, float inSeconds, float outSeconds) {
    int n = static_cast<int>(s.size());
    int fi = std::min(n / 2, std::max(1, static_cast<int>(inSeconds * rate)));
    int fo = std::min(n / 2, std::max(1, static_cast<int>(outSeconds * rate)));
    for (int i = 0; i < fi; ++i) s[static_cast<std::size_t>(i)] *= static_cast<float>(i) / static_cast<float>(fi);
    for (int i = 0; i < fo; ++i)
        s[static_cast<std::size_t>(n - 1 - i)] *= static_cast<float>(i) / static_cast<float>(fo);
}

void normalise(std::vector<float>& s, float loudness) {
    double sq = 0.0;
    float peak = 0.0f;
    for (float v : s) {
        sq += static_cast<double>(v) * v;
        peak = std::max(peak, std::abs(v));
    }
    if (peak <= 0.0f) return;
    float rms = static_cast<float>(std::sqrt(sq / static_cast<double>(s.size())));
    float gain = std::min(loudness / rms, kPeakCap / peak);
    for (float& v : s) v *= gain;
}

std::vector<float> synthesise(const Recipe& r, int rate) {
    const int frames = frameCount(r, rate);
    const float period = static_cast<float>(frames) / static_cast<float>(rate);
    Rng rng(r.seed);
    switch (r.shape) {
    case Shape::OneShot: {
        Track tr(rate, frames, false, period);
        r.render(tr, rng);
        std::vector<float> s = std::move(tr.samples());
        removeDcForward(s, rate);
        subtractMean(s);
        fadeEdges(s, rate, 0.0005f, 0.01f);
        normalise(s, r.loudness);
        return s;
    }
    case Shape::Loop: {
        const int overlap = std::min(frames / 4, static_cast<int>(0.25f * static_cast<float>(rate)));
        Track tr(rate, frames + overlap, false, period);
        r.render(tr, rng);
        std::vector<float> s = std::move(tr.samples());
        removeDcForward(s, rate);
        crossfadeSeam(s, frames);
        subtractMean(s);
        normalise(s, r.loudness);
        return s;
    }
    case Shape::Circular: {
        Track tr(rate, frames, true, period);
        r.render(tr, rng);
        std::vector<float> s = std::move(tr.samples());
        subtractMean(s);
        normalise(s, r.loudness);
        return s;
    }
    }
    return {};
}

} // namespace

SoundBank::SoundBank(int sampleRate)
    : m_sampleRate(std::max(8000, sampleRate)), m_cache(static_cast<std::size_t>(kRecipeCount)) {}

const std::vector<std::string>& SoundBank::clipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Recipe& r : kRecipes) v.emplace_back(r.name);
        return v;
    }();
    return names;
}

bool SoundBank::isLoopable(std::string_view name) {
    int i = findRecipe(name);
    return i >= 0 && kRecipes[i].shape != Shape::OneShot;
}

float SoundBank::clipDuration(std::string_view name) const {
    int i = findRecipe(name);
    if (i < 0) return 0.0f;
    return static_cast<float>(frameCount(kRecipes[i], m_sampleRate)) / static_cast<float>(m_sampleRate);
}

std::shared_ptr<const AudioClip> SoundBank::clip(std::string_view name) {
    int i = findRecipe(name);
    if (i < 0) return nullptr;
    auto& slot = m_cache[static_cast<std::size_t>(i)];
    if (!slot) {
        auto c = std::make_shared<AudioClip>();
        c->name = kRecipes[i].name;
        c->sampleRate = m_sampleRate;
        c->samples = synthesise(kRecipes[i], m_sampleRate);
        slot = std::move(c);
    }
    return slot;
}

} // namespace cw
