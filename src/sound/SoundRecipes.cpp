// SoundRecipes.cpp — the one table of the game's clips (name, length, shape, loudness, seed, render
// function), the finishing every clip goes through (DC, seams, edges, level), and the clip source the
// engine's sound bank synthesises them from.

#include "sound/GameSounds.h"

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/audio/SoundBank.h"
#include "sound/MusicLoop.h"
#include "sound/SoundFamilies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sound {
namespace {

using namespace synth;

enum class Shape {
    OneShot,  // plays once; faded in and out at the edges
    Loop,     // rendered past its period, the surplus crossfaded into the start
    Circular, // rendered on a circular track (event-based loops): exact by construction
};

struct Recipe {
    const char* name;
    float seconds; // played length
    Shape shape;
    float loudness; // target RMS of the finished clip (the peak cap may hold it lower)
    std::uint32_t seed;
    void (*render)(Track&, Rng&);
    bool inBlocks = false; // made a few seconds at a time (the music: see synthesiseInBlocks)
};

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
    {"air_pump_stroke_2", 0.9f, Shape::OneShot, 0.12f, 136, renderAirPumpStroke2},
    {"air_pump_stroke_3", 0.9f, Shape::OneShot, 0.12f, 137, renderAirPumpStroke3},
    {"air_pump_stroke_4", 0.9f, Shape::OneShot, 0.12f, 138, renderAirPumpStroke4},
    {"air_pump_stroke_5", 0.9f, Shape::OneShot, 0.12f, 139, renderAirPumpStroke5},
    {"siren", 2.4f, Shape::Loop, 0.1f, 122, renderSiren},
    {"windscreen_swap", 1.6f, Shape::OneShot, 0.11f, 141, renderWindscreenSwap},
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
    {"roller_brush", 2.4f, Shape::Loop, 0.1f, 135, renderRollerBrush},
    {"filler_squelch", 2.5f, Shape::Loop, 0.1f, 150, renderFillerSquelch},
    {"scraper", 2.0f, Shape::Loop, 0.1f, 151, renderScraper},
    {"music", kMusicLoopSeconds, Shape::Circular, 0.07f, 134, renderMusicLoop, true},
    {"water_fan", 3.0f, Shape::Loop, 0.11f, 140, renderWaterFan},
    {"water_turbo", 3.0f, Shape::Loop, 0.13f, 141, renderWaterTurbo},
};

constexpr float kPeakCap = 0.89f;

int framesOf(const Recipe& r, int rate) {
    return std::max(1, static_cast<int>(std::lround(r.seconds * rate)));
}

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
    for (float v : s)
        sum += v;
    float mean = static_cast<float>(sum / static_cast<double>(s.size()));
    for (float& v : s)
        v -= mean;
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
    for (int i = 0; i < fi; ++i)
        s[static_cast<std::size_t>(i)] *= static_cast<float>(i) / static_cast<float>(fi);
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
    for (float& v : s)
        v *= gain;
}

std::vector<float> synthesise(const Recipe& r, int rate) {
    const int frames = framesOf(r, rate);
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

// The music's frames made a block at a time.
constexpr float kMusicBlockSeconds = 2.0f;

// How the finished samples follow from the glued mix y: v = (y - mean) * gain / scale, rounded.
struct Finish {
    float mean = 0.0f, peak = 0.0f, gain = 1.0f, scale = 1.0f / 32767.0f;
    float value(float y) const {
        float v = y - mean;
        if (peak > 0.0f) v *= gain; // normalise() leaves silence alone
        return v / scale;
    }
    static int16_t round(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32767.0f, 32767.0f))); }
};

// What subtractMean, normalise and the bank's rounding make of a glued mix with this mean, sum of squares
// (after the mean) and extremes.
Finish finishOf(const Recipe& r, float mean, double squares, std::size_t frames, float highest, float lowest) {
    Finish f;
    f.mean = mean;
    // Rounding keeps the order of the samples, so the loudest one after the mean is one of the extremes.
    f.peak = std::max(std::abs(highest - mean), std::abs(lowest - mean));
    if (f.peak > 0.0f) {
        const float rms = static_cast<float>(std::sqrt(squares / static_cast<double>(frames)));
        f.gain = std::min(r.loudness / rms, kPeakCap / f.peak);
        f.scale = f.peak * f.gain / 32767.0f;
    }
    return f;
}

constexpr float kNear = 0.01f; // of a step: how close to halfway a sample is rounded again (see below)

// How synthesiseInBlocks() rounds each frame of the mix, so that a stream of the loop can round its frames
// alike, one block at a time.
struct MusicRounding {
    enum class How { Silent, First, Exact, Near };
    How how = How::Silent;
    float peak = 0.0f; // of the mix, for the glue
    Finish first, exact;
    int16_t sample(float x) const {
        if (how == How::Silent) return 0;
        const float y = glueMusic(x, peak);
        if (how == How::Exact) return Finish::round(exact.value(y));
        const float v = first.value(y);
        if (how == How::Near) {
            const float a = std::abs(v), off = std::abs(a - std::floor(a) - 0.5f);
            if (off < kNear + a * 1e-6f) return Finish::round(exact.value(y));
        }
        return Finish::round(v);
    }
};

// A circular clip rendered by renderMusicLoop(), made straight into its sixteen-bit samples with a block
// of floats alive at a time, instead of the two whole tracks of floats synthesise() holds for it, and with
// the same finishing (glue, mean, loudness, rounding). That finishing needs statistics of the whole clip
// before it can round a sample, so the blocks are made twice:
//  1. the peak of the mix (for the glue), and the mix kept roughly in the clip's own samples (each block in
//     steps of its own peak), from which the mean, the loudness and the scale are found;
//  2. the exact mix again, rounded with those, and its exact mean and loudness on the way. The rough mean
//     is off by a few parts in a hundred thousand and the rough loudness by a part in ten million, which
//     moves a sample by less than a thousandth of a step: the samples that lie within a hundredth of a step
//     of halfway between two steps are kept aside with their exact value and rounded again with the exact
//     statistics at the end (a few per cent of them; a third pass in the unlikely case that the rough ones
//     were further off). The loudness is summed after the rough mean; as the samples after the exact mean
//     sum to nothing, that is their loudness after the exact mean to about a part in ten billion.
cw::Samples16 synthesiseInBlocks(const Recipe& r, int rate, MusicRounding* rounding = nullptr) {
    const int frames = framesOf(r, rate);
    const float period = static_cast<float>(frames) / static_cast<float>(rate);
    const auto block = static_cast<std::size_t>(std::max(1, static_cast<int>(kMusicBlockSeconds * static_cast<float>(rate))));
    MusicLoopBlocks blocks(rate, frames, period, r.seed, static_cast<int>(block));
    cw::Samples16 out;
    out.samples.resize(static_cast<std::size_t>(frames));
    const std::size_t n = out.samples.size();

    // Pass 1.
    std::vector<float> blockStep;
    float lowest = 0.0f, highest = 0.0f;
    for (std::size_t i = 0;;) {
        const std::vector<float>& mix = blocks.next();
        if (mix.empty()) break;
        float peak = 0.0f;
        for (float v : mix) {
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
            peak = std::max(peak, std::abs(v));
        }
        const float step = peak > 0.0f ? peak / 32767.0f : 1.0f;
        blockStep.push_back(step);
        for (float v : mix)
            out.samples[i++] = Finish::round(v / step);
    }
    const float peak = std::max(highest, -lowest);
    if (peak <= 0.0f) {
        std::fill(out.samples.begin(), out.samples.end(), int16_t(0));
        out.scale = Finish{}.scale;
        if (rounding) *rounding = MusicRounding{};
        return out;
    }
    auto rough = [&](std::size_t i) { return glueMusic(static_cast<float>(out.samples[i]) * blockStep[i / block], peak); };
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += rough(i);
    const float roughMean = static_cast<float>(sum / static_cast<double>(n));
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const float v = rough(i) - roughMean;
        squares += static_cast<double>(v) * v;
    }
    const float high = glueMusic(highest, peak), low = glueMusic(lowest, peak);
    const Finish first = finishOf(r, roughMean, squares, n, high, low);

    // Pass 2.
    struct Close {
        std::uint32_t index;
        float glued;
    };
    std::vector<Close> close;
    close.reserve(n / 25);
    sum = 0.0;
    squares = 0.0;
    blocks.rewind();
    for (std::size_t i = 0;;) {
        const std::vector<float>& mix = blocks.next();
        if (mix.empty()) break;
        for (float x : mix) {
            const float y = glueMusic(x, peak), z = y - roughMean;
            sum += y;
            squares += static_cast<double>(z) * z;
            const float v = first.value(y);
            // Distance to halfway, with room for the floats' own rounding of v.
            const float a = std::abs(v), off = std::abs(a - std::floor(a) - 0.5f);
            if (off < kNear + a * 1e-6f) close.push_back({static_cast<std::uint32_t>(i), y});
            out.samples[i++] = Finish::round(v);
        }
    }
    const float mean = static_cast<float>(sum / static_cast<double>(n));
    const Finish exact = finishOf(r, mean, squares, n, high, low);
    out.scale = exact.scale;
    if (rounding) *rounding = {MusicRounding::How::First, peak, first, exact};
    if (mean == roughMean && exact.gain == first.gain && exact.scale == first.scale) return out;
    auto ratio = [](float a, float b) { return std::abs(a / b - 1.0f); };
    const float moved = std::abs(mean - roughMean) * exact.gain / exact.scale;
    if (moved < 0.5f * kNear && ratio(exact.gain, first.gain) < 2e-7f && ratio(exact.scale, first.scale) < 2e-7f) {
        for (const Close& c : close)
            out.samples[c.index] = Finish::round(exact.value(c.glued));
        if (rounding) rounding->how = MusicRounding::How::Near;
        return out;
    }
    // Pass 3.
    if (rounding) rounding->how = MusicRounding::How::Exact;
    blocks.rewind();
    for (std::size_t i = 0;;) {
        const std::vector<float>& mix = blocks.next();
        if (mix.empty()) break;
        for (float x : mix)
            out.samples[i++] = Finish::round(exact.value(glueMusic(x, peak)));
    }
    return out;
}

// The music streamed as it plays: blocks this short keep little alive at a time (a block of floats and
// the two tracks it is mixed from) for a few per cent more work than 2 s blocks.
constexpr float kMusicStreamBlockSeconds = 0.5f;

// The loop a block at a time, rounded exactly as the whole clip is: made once whole to find the
// rounding (synthesiseInBlocks), then again from the mix each time round.
class MusicStream final : public cw::ClipStream {
public:
    MusicStream(const Recipe& r, int rate)
        : m_rate(rate), m_frames(framesOf(r, rate)), m_seed(r.seed),
          m_block(std::max(1, static_cast<int>(kMusicStreamBlockSeconds * static_cast<float>(rate)))) {
        cw::Samples16 whole = synthesiseInBlocks(r, rate, &m_rounding);
        m_scale = whole.scale;
        // The first block is there already: the loop is ready as soon as the whole clip would be. The
        // blocks after it are made from the mix, which starts on the streamer's thread.
        m_head.assign(whole.samples.begin(), whole.samples.begin() + std::min(m_block, m_frames));
    }
    int blockFrames() const override { return m_block; }
    int next(int16_t* out) override {
        if (!m_head.empty()) {
            std::copy(m_head.begin(), m_head.end(), out);
            const int n = static_cast<int>(m_head.size());
            m_head.clear();
            m_head.shrink_to_fit();
            m_skipHead = true;
            return n;
        }
        if (!m_blocks) m_blocks.emplace(m_rate, m_frames, static_cast<float>(m_frames) / static_cast<float>(m_rate), m_seed, m_block);
        if (m_skipHead) {
            m_blocks->next(); // the reverb carries on from it
            m_skipHead = false;
        }
        const std::vector<float>* mix = &m_blocks->next();
        if (mix->empty()) {
            m_blocks->rewind();
            mix = &m_blocks->next();
        }
        for (std::size_t i = 0; i < mix->size(); ++i)
            out[i] = m_rounding.sample((*mix)[i]);
        return static_cast<int>(mix->size());
    }
    void rewind() override {
        m_head.clear();
        m_skipHead = false;
        if (m_blocks) m_blocks->rewind();
    }

private:
    MusicRounding m_rounding;
    int m_rate, m_frames;
    std::uint32_t m_seed;
    int m_block;
    std::vector<int16_t> m_head; // the first block until it is asked for
    bool m_skipHead = false;     // the mix is at the first block, which was the copy
    std::optional<MusicLoopBlocks> m_blocks;
};

class RecipeClips final : public cw::ClipSource {
public:
    const std::vector<std::string>& clipNames() const override {
        static const std::vector<std::string> names = [] {
            std::vector<std::string> v;
            for (const Recipe& r : kRecipes)
                v.emplace_back(r.name);
            return v;
        }();
        return names;
    }
    bool isLoopable(int index) const override { return kRecipes[index].shape != Shape::OneShot; }
    int frameCount(int index, int sampleRate) const override { return framesOf(kRecipes[index], sampleRate); }
    std::vector<float> render(int index, int sampleRate) const override {
        return synthesise(kRecipes[index], sampleRate);
    }
    cw::Samples16 render16(int index, int sampleRate) const override {
        // Where the bank has no threads it makes a clip in one of the game's frames: there the music is
        // made whole, once, rather than a block at a time twice over.
        const Recipe& r = kRecipes[index];
        if (r.inBlocks && cw::kSoundBankRendersInBackground) return synthesiseInBlocks(r, sampleRate);
        return cw::quantise16(synthesise(r, sampleRate));
    }
    std::unique_ptr<cw::ClipStream> stream(int index, int sampleRate) const override {
        const Recipe& r = kRecipes[index];
        if (!r.inBlocks || !cw::kSoundBankRendersInBackground) return nullptr;
        return std::make_unique<MusicStream>(r, sampleRate);
    }
};

} // namespace

const cw::ClipSource& gameClips() {
    static const RecipeClips clips;
    return clips;
}

void registerGameSounds(cw::Engine& engine) {
    engine.audio().bank().setSource(&gameClips());
}

} // namespace sound
