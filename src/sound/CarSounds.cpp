// CarSounds.cpp — the car and the garage: idling engine, driving off, brakes, hydraulic ramp.

#include "sound/Gestures.h"
#include "sound/SoundFamilies.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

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

} // namespace

// Idling engine: about 800 rpm, a steady chug with a low rumble.
void renderEngine(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    EngineVoice engine(rng, sr);
    OnePole rumble;
    rumble.setup(150.0f, sr);
    const float firing = std::round(27.0f * tr.period()) / tr.period();
    for (int i = 0; i < tr.size(); ++i)
        tr[i] = engine.tick(firing, 0.12f) + 1.2f * rumble.low(rng.bipolar());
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

namespace {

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

} // namespace

void renderRampUp(Track& tr, Rng& rng) {
    renderRamp(tr, rng, true);
}
void renderRampDown(Track& tr, Rng& rng) {
    renderRamp(tr, rng, false);
}

} // namespace sound
