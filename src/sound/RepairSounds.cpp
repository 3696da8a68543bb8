// RepairSounds.cpp — the repair tools: glass, knocks, heat gun, sander, spray paint, polisher, air
// pump, tyre change, sticker, siren.

#include "sound/Gestures.h"
#include "sound/SoundFamilies.h"

#include <algorithm>
#include <cmath>

namespace sound {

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
    static constexpr Mode kModes[] = {{1.0f, 1.0f, 0.28f},
                                      {2.09f, 0.55f, 0.16f},
                                      {2.76f, 0.4f, 0.12f},
                                      {3.97f, 0.25f, 0.07f},
                                      {5.41f, 0.15f, 0.05f}};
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
        tr[i] = (0.75f + 0.25f * rot) * 0.45f * pad.process(w) + 0.1f * whirr.process(w) +
                tone * (1.0f + 0.1f * rot) + gear;
    }
}

namespace {
// One stroke of a hand air pump: handle click, a push of air rising through the tube, the valve's hiss,
// then the softer return stroke and a click at the top. `pitch` raises the tube's note: the fuller the
// tyre, the higher it sings (1 for the first stroke).
void renderAirPumpStrokeAt(Track& tr, Rng& rng, float pitch) {
    const float sr = tr.rateF();
    addPartial(tr, 0.0f, 1250.0f, 0.25f, 0.008f, 0.05f, 0.0005f);
    addNoiseBurst(tr, rng, 0.0f, 3000.0f, 1.0f, 0.3f, 0.002f);
    // The tube's note under the push.
    addPartial(tr, 0.03f, 330.0f * pitch, 0.14f, 0.12f, 0.36f, 0.03f);
    Band4 air;
    Svf tube;
    tube.setup(235.0f * pitch, 6.0f, sr);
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
} // namespace

// Five strokes, each a whole tone above the last.
void renderAirPumpStroke(Track& tr, Rng& rng) {
    renderAirPumpStrokeAt(tr, rng, 1.0f);
}
void renderAirPumpStroke2(Track& tr, Rng& rng) {
    renderAirPumpStrokeAt(tr, rng, std::exp2(2.0f / 12));
}
void renderAirPumpStroke3(Track& tr, Rng& rng) {
    renderAirPumpStrokeAt(tr, rng, std::exp2(4.0f / 12));
}
void renderAirPumpStroke4(Track& tr, Rng& rng) {
    renderAirPumpStrokeAt(tr, rng, std::exp2(6.0f / 12));
}
void renderAirPumpStroke5(Track& tr, Rng& rng) {
    renderAirPumpStrokeAt(tr, rng, std::exp2(8.0f / 12));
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
        float v = sinCycles(p) + 0.12f * sinCycles(2.0f * p) + 0.28f * sinCycles(3.0f * p) +
                  0.1f * sinCycles(5.0f * p);
        tr[i] = lp.low(v);
    }
}

// A new windscreen wipes in: an airy swish rising with the wipe, then the pane seats with a soft thunk and
// a glassy chime.
void renderWindscreenSwap(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    Svf sweep;
    const int i1 = std::min(tr.size(), tr.frameAt(0.76f));
    for (int i = 0; i < i1; ++i) {
        const float t = tr.timeAt(i);
        const float env = smoothstep(0.0f, 0.25f, t) * (1.0f - smoothstep(0.56f, 0.76f, t));
        sweep.setup(900.0f + 2600.0f * smoothstep(0.0f, 0.74f, t), 1.4f, sr);
        tr[i] += 0.22f * env * sweep.band(rng.bipolar());
    }
    addClunk(tr, rng, 0.74f, 0.45f, 0.8f);
    addChime(tr, 0.76f, 1568.0f, 0.32f, 0.35f);
    addChime(tr, 0.84f, 2349.0f, 0.18f, 0.3f);
    lowpassTrack(tr, 10000.0f);
}

} // namespace sound

namespace sound {

// Body filler: a soft, wet squelch as the spatula spreads the putty — low-passed smears of noise under
// slow strokes, with little sticky pops where the putty lets go.
void renderFillerSquelch(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float strokeHz = std::round(4.0f * tr.period()) / tr.period();
    Svf body, wet;
    body.setup(520.0f, 1.4f, sr);
    wet.setup(1400.0f, 2.2f, sr);
    Wander drag(rng, 5.0f, sr);
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float stroke = 0.5f + 0.5f * sinCycles(strokeHz * t);
        float w = rng.bipolar();
        float d = 0.7f + 0.3f * drag.tick();
        tr[i] = stroke * d * (0.8f * body.band(w) + 0.25f * wet.band(w));
    }
    // One sticky pop per stroke, where the spatula lifts, a little off the beat.
    for (float t = 0.6f / strokeHz; t < tr.seconds(); t += 1.0f / strokeHz)
        addBubble(tr, t + rng.range(-0.02f, 0.02f), rng.range(180.0f, 320.0f), rng.range(0.03f, 0.05f),
                  rng.range(0.15f, 0.25f), rng.range(1.3f, 1.8f));
    lowpassTrack(tr, 4000.0f);
    saturateTrack(tr, 1.2f);
}

// Scraper: a plastic blade gliding over paint — a mid, slightly rough scrape that swells with each push,
// and the crinkle of the sticker's edge lifting.
void renderScraper(Track& tr, Rng& rng) {
    const float sr = tr.rateF();
    const float pushHz = std::round(4.0f * tr.period()) / tr.period();
    Band4 scrape;
    Svf edge;
    scrape.setup(1700.0f, 0.9f, sr);
    edge.setup(4200.0f, 1.5f, sr);
    Wander rough(rng, 30.0f, sr);
    for (int i = 0; i < tr.size(); ++i) {
        float t = tr.timeAt(i);
        float push = smoothstep(0.0f, 1.0f, 0.5f + 0.5f * sinCycles(pushHz * t));
        float w = rng.bipolar();
        float r = 0.75f + 0.25f * rough.tick();
        tr[i] = (0.25f + 0.75f * push) * r * (0.8f * scrape.process(w) + 0.12f * edge.band(w));
    }
    for (float t = poissonGap(rng, 14.0f); t < tr.seconds(); t += poissonGap(rng, 14.0f))
        addNoiseBurst(tr, rng, t, rng.logRange(2500.0f, 5000.0f), 3.0f, rng.range(0.05f, 0.14f), 0.002f);
    lowpassTrack(tr, 7000.0f);
}

} // namespace sound
