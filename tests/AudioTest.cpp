#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"
#if CW_HAVE_SDL
#include "platform/backend/sdl/SdlAudio.h"
#endif
#include "sound/GameSounds.h"
#include "sound/MusicLoop.h"
#include "sound/SynthKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace cw {
namespace {

// ---- helpers -------------------------------------------------------------------------------------

struct Levels {
    float peak = 0.0f;
    float rms = 0.0f;
    double mean = 0.0;
    bool finite = true;
};

Levels measure(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    Levels l;
    to = std::min(to, s.size());
    double sq = 0.0, sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        l.finite = l.finite && std::isfinite(s[i]);
        l.peak = std::max(l.peak, std::abs(s[i]));
        sq += static_cast<double>(s[i]) * s[i];
        sum += s[i];
    }
    const double n = static_cast<double>(std::max<std::size_t>(1, to - from));
    l.rms = static_cast<float>(std::sqrt(sq / n));
    l.mean = sum / n;
    return l;
}

// Synthesising every clip takes a moment, so the game's sound tests share one bank.
SoundBank& sharedBank() {
    static SoundBank bank(sound::gameClips());
    return bank;
}

std::shared_ptr<const AudioClip> makeClip(std::vector<float> samples, int rate = 44100) {
    auto c = std::make_shared<AudioClip>();
    c->name = "test";
    c->sampleRate = rate;
    c->setSamples(samples);
    return c;
}

std::shared_ptr<const AudioClip> constantClip(float value, int frames, int rate = 44100) {
    return makeClip(std::vector<float>(static_cast<std::size_t>(frames), value), rate);
}

// Mixes `frames` frames and returns the left channel (voices are mono, so both channels are equal).
std::vector<float> mixLeft(Mixer& m, int frames, int rate = 44100) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 123.0f);
    m.mix(out.data(), frames, rate);
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]);
        left[static_cast<std::size_t>(i)] = out[2 * i];
    }
    return left;
}

// ---- SoundBank -----------------------------------------------------------------------------------

// Two clips of constant level; counts how often each is made.
class CountingSource : public ClipSource {
public:
    const std::vector<std::string>& clipNames() const override { return m_names; }
    bool isLoopable(int index) const override { return index == 1; }
    int frameCount(int index, int sampleRate) const override { return (index + 1) * sampleRate / 10; }
    std::vector<float> render(int index, int sampleRate) const override {
        ++renders[static_cast<std::size_t>(index)];
        return std::vector<float>(static_cast<std::size_t>(frameCount(index, sampleRate)), 0.25f);
    }
    mutable int renders[2] = {0, 0};

private:
    std::vector<std::string> m_names = {"beep", "hum"};
};

TEST(SoundBank, KnowsOnlyTheClipsOfItsSourceAndMakesEachOnce) {
    SoundBank bank(48000);
    EXPECT_TRUE(bank.clipNames().empty());
    EXPECT_EQ(bank.clip("beep"), nullptr) << "without a source there is no clip";
    EXPECT_EQ(bank.clipDuration("beep"), 0.0f);

    CountingSource source;
    bank.setSource(&source);
    EXPECT_EQ(bank.clipNames(), (std::vector<std::string>{"beep", "hum"}));
    EXPECT_FLOAT_EQ(bank.clipDuration("hum"), 0.2f);
    EXPECT_EQ(source.renders[1], 0) << "a duration is known without making the clip";
    EXPECT_TRUE(bank.isLoopable("hum"));
    EXPECT_FALSE(bank.isLoopable("beep"));
    EXPECT_FALSE(bank.isLoopable("buzz"));

    auto hum = bank.clip("hum");
    ASSERT_NE(hum, nullptr);
    EXPECT_EQ(hum->name, "hum");
    EXPECT_EQ(hum->sampleRate, 48000);
    EXPECT_FLOAT_EQ(hum->duration(), 0.2f);
    EXPECT_EQ(bank.clip("hum"), hum);
    EXPECT_EQ(source.renders[1], 1);

    bank.setSource(&source); // a new source drops the cache, clips already handed out live on
    EXPECT_NE(bank.clip("hum"), hum);
    EXPECT_EQ(source.renders[1], 2);
    EXPECT_EQ(hum->samples.size(), 9600u);
    bank.setSource(nullptr);
    EXPECT_EQ(bank.clip("hum"), nullptr);
}

// A source whose clips finish only when the test lets them, to see the bank while a worker is busy.
class GatedSource : public ClipSource {
public:
    const std::vector<std::string>& clipNames() const override { return m_names; }
    bool isLoopable(int) const override { return false; }
    int frameCount(int index, int) const override { return 100 * (index + 1); }
    std::vector<float> render(int index, int sampleRate) const override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_started[static_cast<std::size_t>(index)];
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        return std::vector<float>(static_cast<std::size_t>(frameCount(index, sampleRate)),
                                  0.1f * float(index));
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void waitStarted(int index) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_started[static_cast<std::size_t>(index)] > 0; });
    }
    int started(int index) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started[static_cast<std::size_t>(index)];
    }

private:
    std::vector<std::string> m_names = {"short", "middle", "long"};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable int m_started[3] = {0, 0, 0};
    bool m_open = false;
};

TEST(SoundBank, MakesClipsAheadLongestFirstAndEachOnce) {
    GatedSource source;
    SoundBank bank(source, 8000);
    EXPECT_EQ(bank.aheadOrder(), (std::vector<int>{2, 1, 0}));
    if (!kSoundBankRendersInBackground) GTEST_SKIP() << "no threads in this build";
    bank.renderAhead(1);
    source.waitStarted(2); // the one worker is inside the longest clip
    EXPECT_TRUE(bank.isBeingMade("long"));
    EXPECT_EQ(bank.clipIfMade("long"), nullptr) << "asking whether it is made does not wait for it";
    EXPECT_FALSE(bank.isBeingMade("short"));
    EXPECT_FALSE(bank.isBeingMade("buzz"));
    EXPECT_EQ(bank.clipIfMade("buzz"), nullptr);

    // A clip nobody started is made by the caller at once, not queued behind the worker.
    std::thread opener([&] {
        source.waitStarted(0);
        source.open();
    });
    auto first = bank.clip("short");
    opener.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->floats(), std::vector<float>(100, 0.0f));

    // The clip the worker is making is waited for: the whole clip, never a part of it.
    auto longest = bank.clip("long");
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(bank.clipIfMade("long"), longest);
    EXPECT_FALSE(bank.isBeingMade("long"));
    ASSERT_EQ(longest->samples.size(), 300u);
    for (float v : longest->floats())
        ASSERT_NEAR(v, 0.2f, 1e-6f);
    EXPECT_EQ(longest->sampleRate, 8000);

    while (!bank.allReady())
        std::this_thread::yield();
    EXPECT_EQ(bank.clip("middle")->samples.size(), 200u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(source.started(i), 1) << i;
    EXPECT_FALSE(bank.renderNextAhead());
}

#if CW_HAVE_SDL
TEST(SoundBank, TheDesktopOutputStartsAClipAWorkerIsMakingWithoutWaitingForIt) {
    if (!kSoundBankRendersInBackground) GTEST_SKIP() << "no threads in this build";
    GatedSource source;
    SoundBank bank(source, 8000);
    bank.renderAhead(1);
    source.waitStarted(2);
    SdlAudioOutput out(bank); // no device: its mixer is mixed by hand
    const int voice = out.play("long", 1.0f, false); // returns while the worker is still inside the clip
    ASSERT_GT(voice, 0);
    EXPECT_TRUE(out.mixer().isPlaying(voice));
    EXPECT_EQ(mixLeft(out.mixer(), 50, 8000), std::vector<float>(50, 0.0f));

    source.open();
    while (!bank.clipIfMade("long"))
        std::this_thread::yield();
    out.update();
    for (float v : mixLeft(out.mixer(), 300, 8000)) // the whole clip, from its start
        ASSERT_NEAR(v, 0.2f, 1e-5f);
    EXPECT_EQ(mixLeft(out.mixer(), 10, 8000), std::vector<float>(10, 0.0f));
    EXPECT_FALSE(out.mixer().isPlaying(voice));
}
#endif

TEST(SoundBank, ClipsMadeAheadOneAtATimeWithoutThreads) {
    CountingSource source;
    SoundBank bank(source, 8000);
    EXPECT_FALSE(bank.allReady());
    EXPECT_TRUE(bank.renderNextAhead()); // "hum", the longer
    EXPECT_EQ(source.renders[1], 1);
    EXPECT_EQ(source.renders[0], 0);
    auto beep = bank.clip("beep"); // asked for before its turn: made now
    EXPECT_EQ(source.renders[0], 1);
    EXPECT_FALSE(bank.renderNextAhead()) << "nothing is left to start";
    EXPECT_TRUE(bank.allReady());
    EXPECT_EQ(bank.clip("beep"), beep);
    EXPECT_EQ(source.renders[0] + source.renders[1], 2);
}

TEST(SoundBank, DroppingTheSourceWhileWorkersRunIsSafe) {
    if (!kSoundBankRendersInBackground) GTEST_SKIP() << "no threads in this build";
    CountingSource source;
    {
        SoundBank bank(source, 8000);
        bank.renderAhead(2);
        bank.setSource(nullptr); // waits for a clip in the making, starts no other
        EXPECT_EQ(bank.clip("beep"), nullptr);
        bank.setSource(&source);
        bank.renderAhead(2);
    } // the destructor waits too
    EXPECT_LE(source.renders[0], 2);
    EXPECT_LE(source.renders[1], 2);
}

// A short clip and a loop of 1000 frames whose frame n is n - 500 steps, streamed in blocks of 128.
class StreamedSource : public ClipSource {
public:
    static constexpr int kFrames = 1000, kBlock = 128;
    static constexpr float kStep = 1.0f / 32767.0f;
    static int16_t value(std::size_t n) { return static_cast<int16_t>(int(n % kFrames) - 500); }

    class Ramp : public ClipStream {
    public:
        Ramp() { m_scale = kStep; }
        int blockFrames() const override { return kBlock; }
        int next(int16_t* out) override {
            if (m_at >= kFrames) m_at = 0;
            const int n = std::min(kBlock, kFrames - m_at);
            for (int i = 0; i < n; ++i)
                out[i] = value(static_cast<std::size_t>(m_at + i));
            m_at += n;
            return n;
        }
        void rewind() override { m_at = 0; }

    private:
        int m_at = 0;
    };

    const std::vector<std::string>& clipNames() const override { return m_names; }
    bool isLoopable(int index) const override { return index == 1; }
    int frameCount(int index, int) const override { return index == 0 ? 100 : kFrames; }
    std::vector<float> render(int index, int sampleRate) const override {
        std::vector<float> v(static_cast<std::size_t>(frameCount(index, sampleRate)));
        for (std::size_t n = 0; n < v.size(); ++n)
            v[n] = float(value(n)) * kStep;
        return v;
    }
    std::unique_ptr<ClipStream> stream(int index, int) const override {
        if (index != 1) return nullptr;
        ++streams;
        return std::make_unique<Ramp>();
    }
    mutable std::atomic<int> streams{0};

private:
    std::vector<std::string> m_names = {"tone", "loop"};
};

std::shared_ptr<const AudioClip> rampClip(int slots) {
    auto c = std::make_shared<AudioClip>();
    c->name = "loop";
    c->sampleRate = 8000;
    c->stream = std::make_shared<StreamRing>(std::make_unique<StreamedSource::Ramp>(), StreamedSource::kFrames, slots);
    c->scale = c->stream->scale();
    return c;
}

TEST(Mixer, AStreamedLoopPlaysItsBlocksRoundAndRoundAndSilenceWhereTheyAreLate) {
    // Mixed at the clip's own rate, in device-sized pieces with the ring filled between them: every frame
    // is the loop's own over two and a half times round (past the 5 ms fade-in of a loop).
    auto clip = rampClip(3);
    Mixer m;
    ASSERT_GT(m.play(clip, 1.0f, true), 0);
    std::vector<float> heard;
    for (int piece = 0; piece < 40; ++piece) {
        clip->stream->fill();
        const std::vector<float> left = mixLeft(m, 64, 8000);
        heard.insert(heard.end(), left.begin(), left.end());
    }
    for (std::size_t i = 40; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], float(StreamedSource::value(i)) * StreamedSource::kStep) << i;

    // Nobody fills the ring: its first block plays (it is kept), the next one is silent, never waited for.
    auto late = rampClip(3);
    Mixer l;
    ASSERT_GT(l.play(late, 1.0f, false), 0);
    const std::vector<float> first = mixLeft(l, 128, 8000), missing = mixLeft(l, 128, 8000);
    for (std::size_t i = 0; i < 128; ++i) {
        ASSERT_EQ(first[i], float(StreamedSource::value(i)) * StreamedSource::kStep) << i;
        ASSERT_EQ(missing[i], 0.0f) << i;
    }
    late->stream->fill(); // made from where the voice is on
    const std::vector<float> caught = mixLeft(l, 128, 8000);
    for (std::size_t i = 0; i < 128; ++i)
        ASSERT_EQ(caught[i], float(StreamedSource::value(256 + i)) * StreamedSource::kStep) << i;

    // A new voice takes the ring from the loop's start; the older one ends.
    const int older = l.play(late, 1.0f, false) - 1;
    late->stream->fill();
    const std::vector<float> again = mixLeft(l, 300, 8000);
    EXPECT_FALSE(l.isPlaying(older));
    for (std::size_t i = 0; i < again.size(); ++i)
        ASSERT_EQ(again[i], float(StreamedSource::value(i)) * StreamedSource::kStep) << i;
}

TEST(SoundBank, HoldsOnlyTheWantedClipsAndFreesADroppedOneOnceItsVoiceEnds) {
    CountingSource source;
    SoundBank bank(source, 8000);
    bank.clip("beep");
    Mixer m;
    const int voice = m.play(bank.clip("hum"), 1.0f, true);
    EXPECT_EQ(bank.heldBytes(), (800u + 1600u) * 2);

    bank.setWanted({"beep", "buzz"});
    EXPECT_FALSE(bank.isWanted("hum"));
    EXPECT_TRUE(bank.isWanted("beep"));
    EXPECT_EQ(bank.clipIfMade("hum"), nullptr);
    bank.releaseUnused();
    EXPECT_EQ(bank.heldBytes(), (800u + 1600u) * 2) << "its voice still plays it";
    mixLeft(m, 100, 8000);
    m.stop(voice);
    mixLeft(m, 100, 8000); // faded out and gone: the mixer let go of it without freeing it
    EXPECT_EQ(m.voiceCount(), 0);
    EXPECT_EQ(bank.heldBytes(), (800u + 1600u) * 2);
    bank.releaseUnused();
    EXPECT_EQ(bank.heldBytes(), 800u * 2);
    EXPECT_TRUE(bank.allReady());
    EXPECT_FALSE(bank.renderNextAhead()) << "a clip not wanted is not made ahead";

    // Wanted again later: made ahead again; the one no longer wanted goes.
    bank.setWanted({"hum"});
    EXPECT_FALSE(bank.allReady());
    EXPECT_TRUE(bank.renderNextAhead());
    EXPECT_FALSE(bank.renderNextAhead());
    EXPECT_EQ(source.renders[1], 2);
    EXPECT_EQ(source.renders[0], 1);
    bank.releaseUnused();
    EXPECT_EQ(bank.heldBytes(), 1600u * 2);
    // Asked for anyway, a clip is made and held until the wanted ones change.
    EXPECT_NE(bank.clip("beep"), nullptr);
    EXPECT_TRUE(bank.isWanted("beep"));
}

TEST(SoundBank, WorkersMakeTheClipsWantedLaterAndStreamTheLongLoopOnceTheyRun) {
    StreamedSource source;
    {
        SoundBank whole(source, 8000); // without its threads a bank keeps every clip whole
        auto loop = whole.clip("loop");
        EXPECT_EQ(loop->stream, nullptr);
        EXPECT_EQ(loop->samples.size(), 1000u);
    }
    if (!kSoundBankRendersInBackground) GTEST_SKIP() << "no threads in this build";
    SoundBank bank(source, 8000);
    bank.setWanted({"tone"});
    bank.renderAhead(1);
    auto waitReady = [&bank] {
        while (!bank.allReady())
            std::this_thread::yield();
    };
    waitReady();
    EXPECT_EQ(bank.clipIfMade("loop"), nullptr);
    EXPECT_EQ(source.streams, 0);

    bank.setWanted({"tone", "loop"}); // the workers, done before, start again for it
    waitReady();
    auto loop = bank.clipIfMade("loop");
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(loop->stream, nullptr);
    EXPECT_TRUE(loop->samples.empty());
    EXPECT_FLOAT_EQ(loop->duration(), 1000.0f / 8000.0f);
    EXPECT_LT(bank.heldBytes(), 1000u * 2 + 100u * 2) << "a few blocks, not the whole loop";
    Mixer m;
    ASSERT_GT(m.play(loop, 1.0f, false), 0);
    std::vector<float> heard;
    for (int piece = 0; piece < 10; ++piece) {
        bank.fillStreams(); // the streamer does it too, every few dozen milliseconds
        const std::vector<float> left = mixLeft(m, 100, 8000);
        heard.insert(heard.end(), left.begin(), left.end());
    }
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], float(StreamedSource::value(i)) * StreamedSource::kStep) << i;

    // One not wanted, played anyway: a worker makes it and the bank holds it from then on.
    bank.setWanted({"loop"});
    EXPECT_EQ(bank.clipIfMade("tone"), nullptr);
    EXPECT_TRUE(bank.makeSoon("tone"));
    EXPECT_TRUE(bank.isWanted("tone"));
    waitReady();
    EXPECT_NE(bank.clipIfMade("tone"), nullptr);
    EXPECT_FALSE(bank.makeSoon("buzz"));
}

// ---- the game's sounds -------------------------------------------------------------------------------

TEST(GameSounds, OffersExactlyTheGamesClipNames) {
    const std::set<std::string> expected = {
        "ui_click",    "panel_show",  "water_jet",       "soap_foam",      "sponge_scrub", "brush",
        "blower",      "engine",      "car_go",          "brakes",         "ramp_up",      "ramp_down",
        "glass_crack", "glass_break", "metal_knock",     "wall_knock",     "heat_gun",     "sander",
        "spray_paint", "polisher",    "air_pump_stroke", "siren",          "tyre_change",  "sticker", "windscreen_swap",
        "coin",        "coins",       "task_complete",   "level_complete", "zoom",         "speech_blip",
        "text_reveal", "toggle",      "reward",          "roller_brush",   "music",
        "air_pump_stroke_2", "air_pump_stroke_3", "air_pump_stroke_4", "air_pump_stroke_5", "water_fan",
        "water_turbo", "filler_squelch", "scraper"};
    const auto& names = sharedBank().clipNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    EXPECT_EQ(names.size(), expected.size()) << "a name is listed twice";

    const std::set<std::string> loops = {
        "water_jet", "soap_foam",   "sponge_scrub", "brush", "blower",      "engine",       "heat_gun",
        "sander",    "spray_paint", "polisher",     "siren", "text_reveal", "roller_brush", "music",
        "water_fan", "water_turbo", "filler_squelch", "scraper"};
    for (const std::string& n : names)
        EXPECT_EQ(sharedBank().isLoopable(n), loops.count(n) == 1) << n;
}

TEST(GameSounds, EveryClipIsAudibleWithinLimitsAndAsLongAsAnnounced) {
    SoundBank& bank = sharedBank();
    for (const std::string& name : bank.clipNames()) {
        SCOPED_TRACE(name);
        auto clip = bank.clip(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->sampleRate, 44100);
        ASSERT_FALSE(clip->samples.empty());

        Levels l = measure(clip->floats());
        EXPECT_TRUE(l.finite);
        EXPECT_GT(l.rms, 0.03f);
        EXPECT_LE(l.peak, 0.9f);
        EXPECT_LT(std::abs(l.mean), 0.002) << "DC offset";
        EXPECT_FLOAT_EQ(clip->duration(), bank.clipDuration(name));
        EXPECT_GT(clip->duration(), 0.05f);

        if (!bank.isLoopable(name)) {
            // One-shots start and end at rest, so starting or finishing them never clicks.
            EXPECT_LT(std::abs(clip->sample(0)), 0.01f);
            EXPECT_LT(std::abs(clip->sample(clip->samples.size() - 1)), 0.01f);
        }
    }
}

TEST(GameSounds, MusicIsALongLoopMixedBelowTheEffects) {
    SoundBank& bank = sharedBank();
    const float seconds = bank.clipDuration("music");
    EXPECT_GE(seconds, 20.0f);
    EXPECT_LE(seconds, 40.0f);

    std::vector<float> effectRms;
    for (const std::string& name : bank.clipNames())
        if (name != "music") effectRms.push_back(measure(bank.clip(name)->floats()).rms);
    std::nth_element(effectRms.begin(), effectRms.begin() + effectRms.size() / 2, effectRms.end());
    EXPECT_LT(measure(bank.clip("music")->floats()).rms, effectRms[effectRms.size() / 2]);
}

TEST(GameSounds, LoopsJoinWithoutAClick) {
    SoundBank& bank = sharedBank();
    for (const std::string& name : bank.clipNames()) {
        if (!bank.isLoopable(name)) continue;
        SCOPED_TRACE(name);
        const std::vector<float> s = bank.clip(name)->floats();
        const std::size_t n = s.size();

        double sq = 0.0;
        for (std::size_t i = 1; i < n; ++i)
            sq += static_cast<double>(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        const float typicalStep = static_cast<float>(std::sqrt(sq / static_cast<double>(n - 1)));
        EXPECT_LT(std::abs(s.front() - s.back()), 3.0f * typicalStep);

        // The level carries on across the seam: no dip or bump either side of it. A quarter of a second
        // spans the rhythm of every loop (firing pulses, blips, beats).
        const std::size_t w = 44100 / 4;
        const float before = measure(s, n - w, n).rms, after = measure(s, 0, w).rms;
        EXPECT_LT(std::max(before, after) / std::max(1e-6f, std::min(before, after)), 1.5f)
            << "before " << before << " after " << after;
    }
}

TEST(GameSounds, SynthesisIsDeterministicAndWorksAtOtherRates) {
    // Two fresh banks at a device rate other than the default: same samples, announced lengths kept,
    // levels and seams still within limits.
    SoundBank a(sound::gameClips(), 48000), b(sound::gameClips(), 48000);
    for (const std::string& name : a.clipNames()) {
        SCOPED_TRACE(name);
        auto ca = a.clip(name), cb = b.clip(name);
        ASSERT_TRUE(ca && cb);
        EXPECT_EQ(ca->sampleRate, 48000);
        EXPECT_TRUE(ca->samples == cb->samples && ca->scale == cb->scale);
        EXPECT_FLOAT_EQ(ca->duration(), a.clipDuration(name));
        EXPECT_NEAR(ca->duration(), sharedBank().clipDuration(name), 1e-4f);
        EXPECT_LE(measure(ca->floats()).peak, 0.9f);
    }
}

TEST(GameSounds, ClipsMadeAheadOnWorkersEqualThoseMadeOnDemand) {
    // The recipes take their own seeds and share no state, so a clip is the same whichever thread makes
    // it and whatever else is being made beside it.
    SoundBank ahead(sound::gameClips());
    ahead.renderAhead(3);
    const std::vector<std::string>& names = ahead.clipNames();
    // Ask for them in clip order while the workers go longest first: some are waited for, some made here.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto a = ahead.clip(name), b = sharedBank().clip(name);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->name, name);
        EXPECT_EQ(a->scale, b->scale);
        if (a->stream) { // the music, once the workers run: its samples are the stream's (tested below)
            EXPECT_EQ(a->frameCount(), b->samples.size());
            continue;
        }
        ASSERT_EQ(a->samples.size(), b->samples.size());
        EXPECT_EQ(std::memcmp(a->samples.data(), b->samples.data(), a->samples.size() * sizeof(a->samples[0])), 0);
        EXPECT_EQ(a->scale, b->scale);
    }
    EXPECT_TRUE(ahead.allReady());
}

TEST(GameSounds, ClipsHoldTheirSynthesisWithinHalfASixteenBitStepOfTheirPeak) {
    const ClipSource& source = sound::gameClips();
    SoundBank& bank = sharedBank();
    for (int i = 0; i < int(source.clipNames().size()); ++i) {
        const std::string& name = source.clipNames()[size_t(i)];
        SCOPED_TRACE(name);
        const std::vector<float> made = source.render(i, 44100);
        const auto clip = bank.clip(name);
        ASSERT_EQ(clip->samples.size(), made.size());
        float peak = 0, worst = 0;
        for (size_t k = 0; k < made.size(); ++k) {
            peak = std::max(peak, std::abs(made[k]));
            worst = std::max(worst, std::abs(clip->sample(k) - made[k]));
        }
        EXPECT_NEAR(clip->scale * 32767.0f, peak, peak * 1e-6f); // the loudest sample uses the full range
        EXPECT_LE(worst, clip->scale * 0.5f + 2e-7f); // and the floats' own rounding near full scale
    }
    // Silence and a clip of one value come through exactly.
    AudioClip c;
    c.setSamples({0.0f, 0.0f});
    EXPECT_EQ(c.floats(), (std::vector<float>{0.0f, 0.0f}));
    c.setSamples({-0.5f, 0.5f, 0.0f});
    EXPECT_EQ(c.samples, (std::vector<int16_t>{-32767, 32767, 0}));
}

TEST(SynthKit, RngSkipsDrawsAsIfDrawingThem) {
    for (std::uint32_t n : {0u, 1u, 2u, 7u, 1000u, 65537u}) {
        sound::synth::Rng drawn(134), skipped(134);
        for (std::uint32_t k = 0; k < n; ++k)
            drawn.next();
        skipped.discard(n);
        EXPECT_EQ(drawn.next(), skipped.next()) << n;
    }
}

TEST(SynthKit, AWindowKeepsOnlyItsFramesOfAnEventAcrossTheSeam) {
    // A loop of 100 frames; the window holds frames 10 to 19.
    sound::synth::Track w = sound::synth::Track::window(1000, 100, 0.1f, 10, 10);
    struct Case {
        int first, frames, begin, end; // end <= begin: nothing kept
    };
    for (const Case& c : {Case{0, 5, 0, 0}, Case{5, 10, 5, 10}, Case{12, 3, 0, 3}, Case{15, 30, 0, 5},
                          Case{20, 50, 0, 0}, Case{-5, 20, 15, 20}, Case{95, 30, 15, 25}, Case{105, 10, 5, 10},
                          Case{60, 45, 0, 0}, Case{60, 60, 50, 60}, Case{85, 40, 25, 35}, Case{3, 100, 0, 100}}) {
        SCOPED_TRACE(testing::Message() << c.first << " +" << c.frames);
        const auto kept = w.kept(c.first, c.frames);
        if (c.end <= c.begin) {
            EXPECT_TRUE(kept.empty());
            continue;
        }
        EXPECT_EQ(kept.begin, c.begin);
        EXPECT_EQ(kept.end, c.end);
    }
    // Writes land in the window only, wrapped like those of the whole loop (each of its frames is hit by
    // four of these).
    for (int i = -120; i < 220; ++i)
        w.add(i, 1.0f);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(w[i], 4.0f) << i;
    EXPECT_EQ(w.samples().size(), 10u);
}

TEST(GameSounds, MusicMadeInBlocksIsTheWholeLoop) {
    // Blocks that divide the loop and blocks that do not, blocks shorter than its notes, one block: every
    // frame the same float as the whole loop's, the seam included (the notes that ring past the end and the
    // room's tail land in the first block).
    struct Case {
        int rate;
        float blockSeconds;
    };
    for (const Case& c : {Case{8000, 0.37f}, Case{8000, 0.05f}, Case{11025, 2.0f}, Case{8000, 32.0f}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.blockSeconds << " s");
        const int frames = static_cast<int>(std::lround(sound::kMusicLoopSeconds * c.rate));
        const float period = static_cast<float>(frames) / static_cast<float>(c.rate);
        sound::synth::Track whole(c.rate, frames, true, period);
        sound::synth::Rng rng(134);
        sound::renderMusicLoop(whole, rng);

        sound::MusicLoopBlocks blocks(c.rate, frames, period, 134, static_cast<int>(c.blockSeconds * c.rate));
        std::vector<float> mix;
        for (int pass = 0; pass < 2; ++pass) { // and again the same after a rewind
            mix.clear();
            blocks.rewind();
            for (const std::vector<float>* b = &blocks.next(); !b->empty(); b = &blocks.next())
                mix.insert(mix.end(), b->begin(), b->end());
            ASSERT_EQ(mix.size(), static_cast<std::size_t>(frames));
        }
        float peak = 0.0f;
        for (float v : mix)
            peak = std::max(peak, std::abs(v));
        int differing = 0, firstDiffering = -1;
        for (int i = 0; i < frames; ++i)
            if (sound::glueMusic(mix[static_cast<std::size_t>(i)], peak) != whole[i]) {
                ++differing;
                if (firstDiffering < 0) firstDiffering = i;
            }
        EXPECT_EQ(differing, 0) << "first at frame " << firstDiffering;
    }
}

TEST(GameSounds, MusicClipIsTheWholeLoopsSamplesRounded) {
    // The bank's music is made a block at a time; its sixteen-bit samples and scale are those of the whole
    // loop's floats rounded, at the rates a device may ask for.
    const ClipSource& source = sound::gameClips();
    const auto& names = source.clipNames();
    const int music = static_cast<int>(std::find(names.begin(), names.end(), "music") - names.begin());
    ASSERT_LT(music, static_cast<int>(names.size()));
    for (int rate : {11025, 22050, 48000}) {
        SCOPED_TRACE(rate);
        const Samples16 whole = quantise16(source.render(music, rate)), blocks = source.render16(music, rate);
        ASSERT_EQ(blocks.samples.size(), whole.samples.size());
        EXPECT_EQ(blocks.scale, whole.scale);
        std::size_t differing = 0;
        int worst = 0;
        for (std::size_t i = 0; i < whole.samples.size(); ++i) {
            const int d = std::abs(int(blocks.samples[i]) - int(whole.samples[i]));
            differing += d != 0;
            worst = std::max(worst, d);
        }
        EXPECT_EQ(differing, 0u) << "worst by " << worst << " steps";
        EXPECT_EQ(blocks.samples.front(), whole.samples.front());
        EXPECT_EQ(blocks.samples.back(), whole.samples.back());
    }
}

TEST(GameSounds, TheMusicStreamedIsTheWholeClipRoundAfterRound) {
    // Where the bank streams the music, every sample the mixer reads from its ring is the whole clip's,
    // across the seam and on the second time round.
    const ClipSource& source = sound::gameClips();
    const auto& names = source.clipNames();
    const int music = static_cast<int>(std::find(names.begin(), names.end(), "music") - names.begin());
    ASSERT_LT(music, static_cast<int>(names.size()));
    std::unique_ptr<ClipStream> stream = source.stream(music, 11025);
    if (!kSoundBankRendersInBackground) {
        EXPECT_EQ(stream, nullptr) << "without threads the music is made whole";
        return;
    }
    ASSERT_NE(stream, nullptr);
    const Samples16 whole = source.render16(music, 11025);
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = 11025;
    clip->stream = std::make_shared<StreamRing>(std::move(stream), source.frameCount(music, 11025));
    clip->scale = clip->stream->scale();
    EXPECT_EQ(clip->scale, whole.scale);
    ASSERT_EQ(clip->frameCount(), whole.samples.size());
    Mixer m;
    ASSERT_GT(m.play(clip, 1.0f, true), 0);
    const std::size_t n = whole.samples.size(), fade = 60; // the loop's fade-in: 5 ms
    std::size_t differing = 0, at = 0;
    while (at < n + n / 3) {
        clip->stream->fill();
        for (float v : mixLeft(m, 1024, 11025)) {
            if (at >= fade && v != float(whole.samples[at % n]) * whole.scale) ++differing;
            ++at;
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST(GameSounds, UnknownNamesGiveNothingAndClipsAreCached) {
    SoundBank& bank = sharedBank();
    for (const char* bad : {"", "Coin", "coin ", "musics"}) {
        EXPECT_EQ(bank.clip(bad), nullptr) << '"' << bad << '"';
        EXPECT_EQ(bank.clipDuration(bad), 0.0f);
        EXPECT_FALSE(bank.isLoopable(bad));
    }
    EXPECT_EQ(bank.clip("coin"), bank.clip("coin"));
}

// ---- Mixer ---------------------------------------------------------------------------------------

TEST(Mixer, QuietVoicesPassUnchangedAndVolumeScalesThem) {
    Mixer m;
    m.play(constantClip(0.2f, 4096), 1.0f, false);
    m.play(constantClip(0.3f, 4096), 0.5f, false);
    for (float v : mixLeft(m, 512))
        EXPECT_NEAR(v, 0.2f + 0.15f, 1e-6f);
}

TEST(Mixer, AVoiceWaitingForItsClipIsSilentUntilItComesThenPlaysItFromItsStart) {
    Mixer m;
    const int waiting = m.playLater(0.5f, false);
    ASSERT_GT(waiting, 0);
    EXPECT_TRUE(m.isPlaying(waiting));
    EXPECT_EQ(mixLeft(m, 64), std::vector<float>(64, 0.0f));
    EXPECT_TRUE(m.isPlaying(waiting)) << "a voice without its clip does not end";

    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[static_cast<std::size_t>(i)] = 0.001f * static_cast<float>(i + 1);
    const auto clip = makeClip(ramp);
    m.supply(waiting, clip);
    m.supply(waiting, constantClip(0.3f, 100)); // it has its clip: ignored
    const std::vector<float> out = mixLeft(m, 120);
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(out[static_cast<std::size_t>(i)], 0.5f * clip->sample(static_cast<std::size_t>(i)), 1e-6f) << i;
    EXPECT_EQ(out[110], 0.0f);
    EXPECT_FALSE(m.isPlaying(waiting)) << "a one-shot frees itself at its clip's end";

    // Stopped before its clip comes: freed, and the clip is not played.
    const int stopped = m.playLater(1.0f, true);
    m.stop(stopped);
    mixLeft(m, 16);
    EXPECT_EQ(m.voiceCount(), 0);
    m.supply(stopped, clip);
    EXPECT_EQ(mixLeft(m, 16), std::vector<float>(16, 0.0f));
}

TEST(Mixer, ZeroVolumesAreSilent) {
    {
        Mixer m;
        m.play(constantClip(0.8f, 4096), 0.0f, false);
        m.play(constantClip(0.8f, 4096), 0.0f, true);
        for (float v : mixLeft(m, 1024))
            EXPECT_EQ(v, 0.0f);
    }
    {
        Mixer m;
        m.setListenerVolume(0.0f);
        m.play(constantClip(0.8f, 44100), 1.0f, true);
        mixLeft(m, 1024); // the listener volume glides down first
        for (float v : mixLeft(m, 1024))
            EXPECT_EQ(v, 0.0f);
    }
}

TEST(Mixer, VolumeChangesGlideInsteadOfStepping) {
    Mixer m;
    int id = m.play(constantClip(0.5f, 44100), 1.0f, false);
    mixLeft(m, 256);
    m.setVolume(id, 0.0f);
    std::vector<float> out = mixLeft(m, 1024);
    // 5 ms for a full step at 44.1 kHz: no sample moves by more than 0.5 / 220.
    float prev = 0.5f;
    for (float v : out) {
        EXPECT_LE(std::abs(v - prev), 0.5f / 200.0f);
        prev = v;
    }
    EXPECT_GT(out[50], 0.3f);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_TRUE(m.isPlaying(id)) << "volume 0 does not stop a voice";
}

struct LengthCase {
    int clipRate, outputRate, clipFrames, expectedOutputFrames;
};

class MixerLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(MixerLength, OneShotEndsAfterItsResampledLengthAndFreesItself) {
    const LengthCase c = GetParam();
    Mixer m;
    int id = m.play(constantClip(0.25f, c.clipFrames, c.clipRate), 1.0f, false);
    std::vector<float> out = mixLeft(m, c.expectedOutputFrames - 1, c.outputRate);
    EXPECT_TRUE(m.isPlaying(id));
    EXPECT_GT(out.back(), 0.2f);
    out = mixLeft(m, 4, c.outputRate);
    EXPECT_FALSE(m.isPlaying(id));
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(m.voiceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, MixerLength,
                         ::testing::Values(LengthCase{44100, 44100, 1000, 1000},
                                           LengthCase{22050, 44100, 1000, 2000},
                                           LengthCase{48000, 24000, 1000, 500}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) {
                             return std::to_string(info.param.clipRate) + "HzTo" +
                                    std::to_string(info.param.outputRate) + "Hz";
                         });

TEST(Mixer, ResamplesLinearly) {
    // 151 steps up to the peak: each is 217 of the clip's 16-bit steps (32767 = 151 * 217), so the ramp
    // is held exactly.
    std::vector<float> ramp(152);
    for (int i = 0; i < 152; ++i)
        ramp[static_cast<std::size_t>(i)] = 0.004f * static_cast<float>(i);
    Mixer m;
    m.play(makeClip(ramp, 22050), 1.0f, false);
    std::vector<float> out = mixLeft(m, 150);
    for (int k : {0, 1, 2, 3, 77, 149})
        EXPECT_NEAR(out[static_cast<std::size_t>(k)], 0.002f * static_cast<float>(k), 1e-6f);
}

TEST(Mixer, LoopKeepsPlayingUntilLoopIsSwitchedOff) {
    Mixer m;
    int id = m.play(constantClip(0.25f, 1000), 1.0f, true);
    std::vector<float> out = mixLeft(m, 10000);
    EXPECT_TRUE(m.isPlaying(id));
    EXPECT_NEAR(out.back(), 0.25f, 1e-6f);
    m.setLoop(id, false);
    mixLeft(m, 1001);
    EXPECT_FALSE(m.isPlaying(id));
    EXPECT_EQ(m.voiceCount(), 0);
}

TEST(Mixer, ManyLoudVoicesStayWithinFullScale) {
    SoundBank& bank = sharedBank();
    std::vector<float> square(4410);
    for (std::size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 ? 0.9f : -0.9f;
    Mixer m;
    for (int k = 0; k < 8; ++k)
        m.play(makeClip(square), 1.0f, true); // all in phase: the worst case
    for (const char* name :
         {"glass_break", "brakes", "level_complete", "water_jet", "engine", "coins", "sticker", "wall_knock"})
        m.play(bank.clip(name), 1.0f, true);
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block) {
        std::vector<float> out(2 * 512);
        m.mix(out.data(), 512, 44100);
        for (float v : out) {
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LE(std::abs(v), 1.0f);
            peak = std::max(peak, std::abs(v));
        }
    }
    EXPECT_GT(peak, 0.5f) << "the limiter should tame the sum, not mute it";
}

TEST(Mixer, PauseHoldsEveryVoicesPosition) {
    Mixer m;
    int id = m.play(constantClip(0.5f, 1000), 1.0f, false);
    mixLeft(m, 500);
    m.setPaused(true);
    std::vector<float> paused = mixLeft(m, 5000);
    EXPECT_GT(paused.front(), 0.0f) << "pausing fades out rather than cutting";
    EXPECT_EQ(paused.back(), 0.0f);
    EXPECT_TRUE(m.isPlaying(id));

    m.setPaused(false);
    std::vector<float> resumed = mixLeft(m, 499);
    EXPECT_TRUE(m.isPlaying(id)) << "500 frames were left when the mixer paused";
    EXPECT_LT(resumed.front(), 0.1f) << "resuming fades back in";
    EXPECT_NEAR(resumed.back(), 0.5f, 1e-6f);
    mixLeft(m, 2);
    EXPECT_FALSE(m.isPlaying(id));
}

TEST(Mixer, StopEndsAVoiceAtOnceButFadesItsSound) {
    Mixer m;
    int keep = m.play(constantClip(0.2f, 44100), 1.0f, true);
    int id = m.play(constantClip(0.4f, 44100), 1.0f, true);
    mixLeft(m, 1024);
    m.stop(id);
    EXPECT_FALSE(m.isPlaying(id));
    EXPECT_TRUE(m.isPlaying(keep));
    std::vector<float> out = mixLeft(m, 1024);
    EXPECT_GT(out.front(), 0.5f);
    EXPECT_NEAR(out.back(), 0.2f, 1e-6f);
    EXPECT_EQ(m.voiceCount(), 1);
    m.stop(id); // stopping twice, or an unknown id, is harmless
    m.stop(9999);
    m.setVolume(9999, 1.0f);
    EXPECT_FALSE(m.isPlaying(9999));
}

TEST(Mixer, RejectsMissingClipsAndNeverReusesIds) {
    Mixer m;
    EXPECT_EQ(m.play(nullptr, 1.0f, false), 0);
    EXPECT_EQ(m.play(makeClip({}), 1.0f, false), 0);
    std::set<int> ids;
    for (int k = 0; k < 100; ++k) {
        int id = m.play(constantClip(0.01f, 10), 1.0f, false);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(ids.insert(id).second);
        mixLeft(m, 20);
    }
}

TEST(Mixer, TooManyVoicesStopTheOldestOneShotFirst) {
    Mixer m;
    int loop = m.play(constantClip(0.001f, 1000), 1.0f, true);
    std::vector<int> ids;
    for (int k = 0; k < Mixer::kMaxVoices + 5; ++k)
        ids.push_back(m.play(constantClip(0.001f, 44100), 1.0f, false));
    EXPECT_TRUE(m.isPlaying(loop));
    EXPECT_TRUE(m.isPlaying(ids.back()));
    int playing = 0;
    for (int id : ids)
        playing += m.isPlaying(id) ? 1 : 0;
    EXPECT_EQ(playing + 1, Mixer::kMaxVoices);
    EXPECT_FALSE(m.isPlaying(ids.front()));
}

TEST(Mixer, GameThreadCallsAreSafeWhileTheDeviceMixes) {
    Mixer m;
    auto clip = constantClip(0.1f, 300);
    std::atomic<bool> done{false};
    std::thread device([&] {
        std::vector<float> out(2 * 256);
        while (!done.load()) {
            m.mix(out.data(), 256, 48000);
            for (float v : out)
                ASSERT_LE(std::abs(v), 1.0f);
            std::this_thread::yield(); // a real device waits for its next buffer here
        }
    });
    for (int k = 0; k < 500; ++k) {
        int id = m.play(clip, 0.5f, k % 3 == 0);
        m.setVolume(id, 0.8f);
        if (k % 2 == 0) m.stop(id);
        m.setPaused(k % 50 == 0);
        (void)m.isPlaying(id);
    }
    m.setPaused(false);
    done.store(true);
    device.join();
}

} // namespace
} // namespace cw
