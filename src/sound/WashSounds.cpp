// WashSounds.cpp — the washing tools: water jet (plain, wide fan, turbo), soap foam, sponge, brush, blower.

#include "sound/Gestures.h"
#include "sound/SoundFamilies.h"

#include <algorithm>
#include <cmath>

namespace sound {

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
        tr[i] = (1.0f + 0.2f * fl) * (0.55f * jet.process(w) + 0.2f * spray.process(w)) +
                0.8f * rumble.low(w) + 0.03f * air.high(w);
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

// Wide fan: the same water with its pressure spread thin — a softer, brighter and airier hiss with many
// fine droplets and hardly any rumble.
void renderWaterFan(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Band4 fan;
    Svf air;
    air.setup(8500.0f, 0.5f, sr);
    OnePole low;
    low.setup(500.0f, sr);
    Wander drift(rng, 1.8f, sr);
    const float lfo = tr.cyclesHz(1.5f);
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float d = drift.tick();
        if ((i & 31) == 0) fan.setup(4200.0f * std::exp2(0.2f * sinCycles(lfo * t) + 0.15f * d), 0.45f, sr);
        float w = rng.bipolar();
        tr[i] = 0.5f * fan.process(w) + 0.06f * air.high(w) + 0.25f * low.low(w);
    }
    for (float t = poissonGap(rng, 140.0f); t < tr.seconds(); t += poissonGap(rng, 140.0f)) {
        float u = rng.uniform();
        addNoiseBurst(tr, rng, t, rng.logRange(3500.0f, 9000.0f), 1.8f, 0.05f + 0.3f * u * u,
                      rng.range(0.001f, 0.003f));
    }
    for (float t = poissonGap(rng, 16.0f); t < tr.seconds(); t += poissonGap(rng, 16.0f))
        addBubble(tr, t, rng.logRange(2200.0f, 5200.0f), rng.range(0.008f, 0.02f), rng.range(0.04f, 0.1f),
                  rng.range(1.2f, 1.7f));
    lowpassTrack(tr, 12000.0f);
    saturateTrack(tr, 1.2f);
}

// Turbo jet: a hard, dense stream — a lower, throatier band with a strong pressure rumble that pulses
// with the pump, a pump whine underneath and heavy spatter where it lands.
void renderWaterTurbo(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Band4 jet;
    OnePole rumble;
    rumble.setup(420.0f, sr);
    Wander drift(rng, 3.0f, sr);
    const float pumpHz = std::round(9.0f * tr.period()) / tr.period();
    const float whineHz = std::round(180.0f * tr.period()) / tr.period();
    Phasor whine;
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float d = drift.tick();
        float pump = 0.5f + 0.5f * sinCycles(pumpHz * t);
        if ((i & 31) == 0) jet.setup(1500.0f * std::exp2(0.15f * d + 0.1f * pump), 0.7f, sr);
        float w = rng.bipolar();
        float ph = whine.tick(whineHz / sr);
        tr[i] = 0.6f * jet.process(w) + (0.9f + 0.5f * pump) * rumble.low(w) +
                0.03f * (sinCycles(ph) + 0.5f * sinCycles(2.0f * ph));
    }
    for (float t = poissonGap(rng, 90.0f); t < tr.seconds(); t += poissonGap(rng, 90.0f)) {
        float u = rng.uniform();
        addNoiseBurst(tr, rng, t, rng.logRange(1200.0f, 4500.0f), 1.3f, 0.15f + 0.6f * u * u,
                      rng.range(0.002f, 0.007f));
    }
    lowpassTrack(tr, 9000.0f);
    saturateTrack(tr, 1.6f);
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

// Wash rollers: two big bristle drums turning against the body, a dense bristle slap pulsing with each turn
// over a low drum rumble and a wet hiss.
void renderRollerBrush(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float turn = tr.period() / 8.0f;
    Svf bristle, hiss;
    Band4 drum;
    bristle.setup(2600.0f, 0.8f, sr);
    drum.setup(180.0f, 0.7f, sr);
    hiss.setup(5200.0f, 0.6f, sr);
    const float tickScale = 44100.0f / sr;
    for (int i = 0; i < tr.size(); ++i) {
        float u = tr.timeAt(i) / turn;
        u -= std::floor(u);
        float env = 0.45f + 0.55f * sinCycles(0.5f * u);
        float imp = rng.uniform() < 0.12f * env * tickScale ? rng.bipolar() * (0.4f + rng.uniform()) : 0.0f;
        float w = rng.bipolar();
        tr[i] = bristle.band(imp) + 0.5f * drum.process(w) + env * 0.1f * hiss.high(w);
    }
    lowpassTrack(tr, 8000.0f);
    saturateTrack(tr, 1.2f);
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

} // namespace sound
